// The list window's view: the columns of the model's table, their cells and
// colours, sorting, the filter and the search, the status bar.
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "list_window.h"
#include "site_resource.h"

#include <commctrl.h>  // after <windows.h>, which site_window.h brings

namespace {

// The filters in the order of SiteFilter, as the combo offers them.
constexpr const wchar_t* kFilterNames[] = {
    L"Toutes les pages",
    L"\u00C0 corriger",
    L"Sans titre",
    L"Titres partag\u00E9s",
    L"Titres coup\u00E9s dans les r\u00E9sultats",
    L"Sans description",
    L"Descriptions partag\u00E9es",
    L"Descriptions coup\u00E9es",
    L"Sans mots-cl\u00E9s",
    L"Adresse manquante",
    L"Pages refus\u00E9es",
    L"Pages modifi\u00E9es",
};
// AnswerViewChange casts the combo's index to SiteFilter, so these names must stay in the enum's
// order, one for each filter.
static_assert(std::size(kFilterNames) == kSiteFilterCount, "one name for each filter");

// ShowCaption appends the last name of the site folder to this prefix.
constexpr wchar_t kCaptionPrefix[] = L"Zelvoria Site :: ";

// The background of a cell for what it is coloured for.
COLORREF ProblemColour(CellProblem problem) {
    switch (problem) {
    case CellProblem::Missing:
        return RGB(255, 196, 196);
    case CellProblem::OverBound:
        return RGB(255, 208, 140);
    case CellProblem::OverPixels:
        return RGB(255, 240, 150);
    case CellProblem::Shared:
        return RGB(200, 222, 255);
    case CellProblem::Refused:
        return RGB(210, 210, 210);
    default:
        return GetSysColor(COLOR_WINDOW);
    }
}

// The saved width of a column at 96 dots per inch, or its own when none was saved.
int SavedWidth(const WindowSettings& settings, const SiteColumn& column) {
    for (const auto& [key, width] : settings.columnWidths) {
        if (key == column.key && width > 0) return width;
    }
    return column.width;
}

// Marks the sorted column's header with its direction.
void ShowSortArrow(const ListWindow& w) {
    HWND header = ListView_GetHeader(w.pages);
    for (std::size_t column = 0; column < SiteColumns().size(); ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        // Read first so that only the sort flags change and the column's alignment format is kept.
        Header_GetItem(header, static_cast<int>(column), &item);
        // Both flags are cleared on every column, so the arrow leaves the column that was sorted
        // before.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (column == w.sortColumn) item.fmt |= w.sortAscending ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, static_cast<int>(column), &item);
    }
}

// Gives the list view a cell's text from the model.
void AnswerCellText(const ListWindow& w, NMLVDISPINFOW* info) {
    LVITEMW& item = info->item;
    if ((item.mask & LVIF_TEXT) == 0 || item.cchTextMax <= 0) return;
    // The list is virtual: its row is a place in the model's visible order, mapped here to a page
    // index, with PageCount meaning no page.
    const std::size_t index = ModelIndexOfRow(w, item.iItem);
    if (index >= w.model.PageCount() || item.iSubItem < 0 ||
        static_cast<std::size_t>(item.iSubItem) >= SiteColumns().size()) {
        // A row or column past the model's end gets an empty cell rather than whatever the buffer
        // held.
        item.pszText[0] = L'\0';
        return;
    }
    const std::wstring text = WideFromUtf8(w.model.CellText(index, static_cast<std::size_t>(item.iSubItem)));
    // Cut to the list's buffer, terminator included.
    lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
}

// The whole text of a row's cells, for the tip over a row whose cells the columns cut.
void AnswerTip(const ListWindow& w, NMLVGETINFOTIPW* tip) {
    const std::size_t index = ModelIndexOfRow(w, tip->iItem);
    // With no page, the tip buffer is left as the list gave it.
    if (index >= w.model.PageCount() || tip->cchTextMax <= 0) return;
    std::wstring text;
    for (std::size_t column = 0; column < SiteColumns().size(); ++column) {
        const std::string cell = w.model.CellText(index, column);
        // Empty cells are left out, so a row with two filled cells gives two lines, each 'column
        // title : text'.
        if (cell.empty()) continue;
        text += (text.empty() ? L"" : L"\n") + WideFromUtf8(SiteColumns()[column].title) + L" : " + WideFromUtf8(cell);
    }
    lstrcpynW(tip->pszText, text.c_str(), tip->cchTextMax);
}

// Colours problem cells and sets edited rows in bold; the list's custom-draw answer.
LRESULT DrawRow(const ListWindow& w, NMLVCUSTOMDRAW* draw) {
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYSUBITEMDRAW;  // one value: each row, then each of its cells
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const std::size_t index = ModelIndexOfRow(w, static_cast<int>(draw->nmcd.dwItemSpec));
        if (index >= w.model.PageCount() || draw->iSubItem < 0 ||
            static_cast<std::size_t>(draw->iSubItem) >= SiteColumns().size()) {
            return CDRF_DODEFAULT;
        }
        // Set for every cell, so a problem colour from one cell never carries over to the next
        // cell on the same DC.
        draw->clrTextBk = ProblemColour(w.model.Problem(index, static_cast<std::size_t>(draw->iSubItem)));
        draw->clrText = GetSysColor(COLOR_WINDOWTEXT);
        const bool edited = w.model.State(index) == PageState::Edited;
        // The list's own font is put back on each unedited cell. Otherwise the bold chosen for an
        // edited row would stay selected in the shared DC and carry on into later rows.
        // CDRF_NEWFONT tells the list that a font was changed.
        SelectObject(draw->nmcd.hdc,
                     edited ? w.boldFont : reinterpret_cast<HFONT>(SendMessageW(w.pages, WM_GETFONT, 0, 0)));
        return CDRF_NEWFONT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

// Sorts by the clicked column; the same column again reverses the order.
void SortByColumn(ListWindow& w, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= SiteColumns().size()) return;
    const auto clicked = static_cast<std::size_t>(column);
    // For example, when sorted ascending on column 2, clicking 2 again gives descending, and
    // clicking 3 gives ascending on 3.
    w.sortAscending = clicked == w.sortColumn ? !w.sortAscending : true;
    w.sortColumn = clicked;
    // Captured before SetSort, while rows still map through the old order, so the same pages stay
    // selected after resorting.
    const KeptSelection kept = KeepSelection(w);
    w.model.SetSort(w.sortColumn, w.sortAscending);
    ShowSortArrow(w);
    RefreshList(w, kept);
}

}  // namespace

void InitColumns(ListWindow& w, const WindowSettings& settings) {
    ListView_SetExtendedListViewStyle(w.pages,
                                      LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    for (std::size_t i = 0; i < SiteColumns().size(); ++i) {
        const SiteColumn& info = SiteColumns()[i];
        const std::wstring title = WideFromUtf8(info.title);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = info.alignRight ? LVCFMT_RIGHT : LVCFMT_LEFT;
        // Saved at 96 dpi and scaled to the window's dpi: 100 saved at 144 dpi gives 150 pixels.
        column.cx = MulDiv(SavedWidth(settings, info), w.dpi, 96);
        // The title string lives until after the insert that reads it.
        column.pszText = const_cast<wchar_t*>(title.c_str());
        column.iSubItem = static_cast<int>(i);
        ListView_InsertColumn(w.pages, static_cast<int>(i), &column);
    }
    ShowSortArrow(w);
    // Made once from the list's font with only the weight changed; the null test keeps a second
    // call from making another.
    if (w.boldFont == nullptr) {
        LOGFONTW look{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w.pages, WM_GETFONT, 0, 0)), sizeof look, &look);
        look.lfWeight = FW_BOLD;
        w.boldFont = CreateFontIndirectW(&look);
    }
}

void SaveColumnWidths(const ListWindow& w, WindowSettings& settings) {
    for (std::size_t i = 0; i < SiteColumns().size(); ++i) {
        // Converts back to 96 dpi, the reverse of InitColumns: 150 pixels at 144 dpi saves 100.
        // The pairs are appended to whatever the settings already hold.
        settings.columnWidths.emplace_back(SiteColumns()[i].key,
                                           MulDiv(ListView_GetColumnWidth(w.pages, static_cast<int>(i)), 96, w.dpi));
    }
}

void ScaleColumns(ListWindow& w, int newDpi) {
    // The columns keep their width on the page: the same text fits them on the new screen.
    for (int i = 0; i < static_cast<int>(SiteColumns().size()); ++i) {
        // For example, 120 pixels at 96 dpi become 180 at 144.
        ListView_SetColumnWidth(w.pages, i, MulDiv(ListView_GetColumnWidth(w.pages, i), newDpi, w.dpi));
    }
    // Updated after the loop, since each width is scaled from the old dpi; SaveColumnWidths then
    // divides by the new one.
    w.dpi = newDpi;
}

void InitFilter(ListWindow& w) {
    HWND filter = GetDlgItem(w.window, IDC_FILTER);
    // Added in the names' order, so the combo's index is the SiteFilter value. The first filter,
    // every page, starts selected.
    for (const wchar_t* name : kFilterNames) SendMessageW(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(filter, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageW(w.window, IDC_SEARCH, EM_SETCUEBANNER, TRUE,
                        reinterpret_cast<LPARAM>(L"page, titre ou description"));
}

LRESULT AnswerListNotification(ListWindow& w, NMHDR* header) {
    switch (header->code) {
    case LVN_GETDISPINFOW:
        AnswerCellText(w, reinterpret_cast<NMLVDISPINFOW*>(header));
        return 0;
    case LVN_GETINFOTIPW:
        AnswerTip(w, reinterpret_cast<NMLVGETINFOTIPW*>(header));
        return 0;
    case NM_CUSTOMDRAW:
        // Its return value is the draw stage's answer; every other case returns 0.
        return DrawRow(w, reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    case LVN_COLUMNCLICK:
        SortByColumn(w, reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        return 0;
    case NM_DBLCLK:
        // A double click on empty space gives iItem -1 and does nothing. A click on a row goes
        // through DispatchCommand, so the edit still needs an open site and no work running.
        if (reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0) DispatchCommand(w, IDM_EDIT_PAGE);
        return 0;
    default:
        return 0;
    }
}

void AnswerViewChange(ListWindow& w, int id) {
    // Taken before the model changes its visible rows, while row numbers still map to the old
    // ones.
    const KeptSelection kept = KeepSelection(w);
    if (id == IDC_FILTER) {
        const LRESULT chosen = SendDlgItemMessageW(w.window, IDC_FILTER, CB_GETCURSEL, 0, 0);
        // With no valid selection, nothing changes and the list is not refreshed.
        if (chosen < 0 || chosen >= static_cast<LRESULT>(kSiteFilterCount)) return;
        w.model.SetFilter(static_cast<SiteFilter>(chosen));
    } else {
        w.model.SetSearch(Utf8FromWide(ControlText(w.window, IDC_SEARCH)));
    }
    RefreshList(w, kept);
}

std::size_t ModelIndexOfRow(const ListWindow& w, int row) {
    const std::vector<std::size_t>& visible = w.model.Visible();
    // Out of range, as row -1 when nothing is focused, gives PageCount, which every caller tests
    // as meaning no page.
    return row >= 0 && static_cast<std::size_t>(row) < visible.size() ? visible[static_cast<std::size_t>(row)]
                                                                        : w.model.PageCount();
}

std::vector<std::size_t> SelectedPages(const ListWindow& w) {
    std::vector<std::size_t> pages;
    // Walks the selected rows in order starting from -1, so the result is model indices in row
    // order.
    for (int row = ListView_GetNextItem(w.pages, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(w.pages, row, LVNI_SELECTED)) {
        const std::size_t index = ModelIndexOfRow(w, row);
        if (index < w.model.PageCount()) pages.push_back(index);
    }
    return pages;
}

KeptSelection KeepSelection(const ListWindow& w) {
    KeptSelection kept;
    // One flag per page, indexed by model index, so it holds through any change in row order.
    kept.selected.assign(w.model.PageCount(), false);
    for (const std::size_t index : SelectedPages(w)) kept.selected[index] = true;
    // PageCount when no row has the focus; RefreshList then focuses no row.
    kept.focused = ModelIndexOfRow(w, ListView_GetNextItem(w.pages, -1, LVNI_FOCUSED));
    return kept;
}

void RefreshList(ListWindow& w, const KeptSelection& kept) {
    const std::vector<std::size_t>& visible = w.model.Visible();
    // Every row's state is cleared first, so only pages set again below stay selected. Pages now
    // filtered out lose their selection.
    ListView_SetItemState(w.pages, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // NOSCROLL keeps the scroll position when the count changes.
    ListView_SetItemCountEx(w.pages, static_cast<int>(visible.size()), LVSICF_NOSCROLL);
    for (std::size_t row = 0; row < visible.size(); ++row) {
        const std::size_t index = visible[row];
        UINT state = index < kept.selected.size() && kept.selected[index] ? LVIS_SELECTED : 0;
        if (index == kept.focused) state |= LVIS_FOCUSED;
        if (state != 0) ListView_SetItemState(w.pages, static_cast<int>(row), state, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // The list keeps no cell texts, so a full repaint asks the model again for every cell shown.
    InvalidateRect(w.pages, nullptr, FALSE);
    ShowCounts(w);
}

void ShowActivity(const ListWindow& w, const std::wstring& text) {
    // Part 1 of the status bar; ShowCounts writes part 0.
    SendMessageW(w.status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

void ShowCounts(const ListWindow& w) {
    std::wstring counts = L"Aucun site ouvert";
    if (w.site) {
        counts = Counted(w.model.PageCount(), L"page", L"pages");
        // The shown count appears only when the filter or search hides some pages.
        if (w.model.Visible().size() != w.model.PageCount()) {
            counts += L", " + Counted(w.model.Visible().size(), L"affich\u00E9e", L"affich\u00E9es");
        }
        counts += L", " + FrenchNumber(w.model.Count(SiteFilter::ToFix)) + L" \u00E0 corriger, " +
                  Counted(w.model.Count(SiteFilter::Edited), L"modifi\u00E9e", L"modifi\u00E9es");
    }
    SendMessageW(w.status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(counts.c_str()));
}

void ShowCaption(const ListWindow& w) {
    std::wstring caption = kProgramName;
    if (w.site) {
        std::filesystem::path folder(w.siteFolder);
        while (!folder.empty() && !folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
        // A root gives no filename, so the whole folder text is shown.
        const std::wstring name = folder.has_filename() ? folder.filename().wstring() : w.siteFolder;
        caption = kCaptionPrefix + name;
    }
    SetWindowTextW(w.window, caption.c_str());
}
