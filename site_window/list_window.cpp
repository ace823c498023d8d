// The list window: every page of the site in a virtual list, its filter and
// search above, its counts below, and the one command dispatcher.
#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "site_resource.h"
#include "site_window.h"
#include "worker.h"

#include <commctrl.h>  // after <windows.h>, which site_window.h brings
#include <commdlg.h>
#include <shellapi.h>
#include <shobjidl.h>

#include "audit.h"
#include "text.h"
#include "zelvoria_version.h"

namespace {

// Opens the folder named at start once the window shows (wParam: nothing; the folder is kept below).
constexpr UINT kOpenStartFolder = WM_APP + 20;

constexpr wchar_t kProgramName[] = L"Zelvoria Site";
constexpr wchar_t kCaptionPrefix[] = L"Zelvoria Site :: ";
// Ends the message for a work that cannot start.
constexpr wchar_t kNoThread[] = L" ne peut pas commencer : le syst\u00E8me refuse un nouveau fil d'ex\u00E9cution.";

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
    L"Pages refus\u00E9es",
    L"Pages modifi\u00E9es",
};
static_assert(std::size(kFilterNames) == kSiteFilterCount, "one name for each filter");

// The columns in the order of SiteColumn: title, width at 96 dots per inch, numbers to the right.
struct ColumnLook {
    const wchar_t* title;
    int width;
    bool numeric;
};
constexpr ColumnLook kColumns[] = {
    {L"Page", 150, false},        {L"Titre", 200, false},         {L"Titre (px)", 70, true},
    {L"Description", 240, false}, {L"Description (px)", 105, true}, {L"Mots-cl\u00E9s", 140, false},
    {L"\u00C9tat", 140, false},
};
static_assert(std::size(kColumns) == kSiteColumnCount, "one look for each column");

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

// What the worker is doing for the window.
enum class Work { None, Reading, Planning, Writing, Discarding };
// What to do once the edits are written, when the user applied them on the way out.
enum class AfterApply { Nothing, Close, OpenFolder };

// The one list window and what it shows; all of it is touched on the window's thread only.
HWND listWindow = nullptr;
HWND pagesList = nullptr;
HWND statusBar = nullptr;
SiteModel model;
std::shared_ptr<SiteFolder> site;  // null until a site is opened
std::wstring siteFolder;           // as the user named it
Work work = Work::None;
AfterApply afterApply = AfterApply::Nothing;
std::wstring folderAfterApply;
std::wstring startFolder;  // the folder to open once the window shows
int listDpi = 96;  // the dots per inch the list's column widths are set for
SiteColumn sortColumn = SiteColumn::Page;
bool sortAscending = true;
// Made once, when the list first has a font; the system reclaims it at exit.
HFONT boldFont = nullptr;

// The model index of a visible row, or PageCount() when the row is gone.
std::size_t ModelIndexOfRow(int row) {
    const std::vector<std::size_t>& visible = model.Visible();
    return row >= 0 && static_cast<std::size_t>(row) < visible.size() ? visible[static_cast<std::size_t>(row)]
                                                                        : model.PageCount();
}

// The model indexes of the selected rows, in row order; the caller owns them.
std::vector<std::size_t> SelectedPages() {
    std::vector<std::size_t> pages;
    for (int row = ListView_GetNextItem(pagesList, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(pagesList, row, LVNI_SELECTED)) {
        const std::size_t index = ModelIndexOfRow(row);
        if (index < model.PageCount()) pages.push_back(index);
    }
    return pages;
}

// The text of the activity part of the status bar.
void ShowActivity(const std::wstring& text) {
    SendMessageW(statusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

// Counts of the whole site in the first part of the status bar.
void ShowCounts() {
    std::wstring counts;
    if (site) {
        counts = Counted(model.PageCount(), L"page", L"pages") + L", " + FrenchNumber(model.Count(SiteFilter::ToFix)) +
                 L" \u00E0 corriger, " +
                 Counted(model.Count(SiteFilter::Edited), L"modifi\u00E9e", L"modifi\u00E9es");
    } else {
        counts = L"Aucun site ouvert";
    }
    SendMessageW(statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(counts.c_str()));
}

// The selected and focused pages, by model index, kept across a change of the model's view.
struct KeptSelection {
    std::vector<bool> selected;
    std::size_t focused = static_cast<std::size_t>(-1);
};

// The pages selected now, read before the model's view changes the rows; the caller owns them.
KeptSelection KeepSelection() {
    KeptSelection kept;
    kept.selected.assign(model.PageCount(), false);
    for (const std::size_t index : SelectedPages()) kept.selected[index] = true;
    kept.focused = ModelIndexOfRow(ListView_GetNextItem(pagesList, -1, LVNI_FOCUSED));
    return kept;
}

// Shows the model's view again with the kept pages selected and focused (none kept: none selected).
void RefreshList(const KeptSelection& kept) {
    const std::vector<std::size_t>& visible = model.Visible();
    ListView_SetItemState(pagesList, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(pagesList, static_cast<int>(visible.size()), LVSICF_NOSCROLL);
    for (std::size_t row = 0; row < visible.size(); ++row) {
        const std::size_t index = visible[row];
        UINT state = index < kept.selected.size() && kept.selected[index] ? LVIS_SELECTED : 0;
        if (index == kept.focused) state |= LVIS_FOCUSED;
        if (state != 0) ListView_SetItemState(pagesList, static_cast<int>(row), state, LVIS_SELECTED | LVIS_FOCUSED);
    }
    InvalidateRect(pagesList, nullptr, FALSE);
    ShowCounts();
}

// Marks the sorted column's header with its direction.
void ShowSortArrow() {
    HWND header = ListView_GetHeader(pagesList);
    for (int column = 0; column < static_cast<int>(kSiteColumnCount); ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, column, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (column == static_cast<int>(sortColumn)) item.fmt |= sortAscending ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, column, &item);
    }
}

// The window's caption: the program and the site folder's last name.
void ShowCaption() {
    std::wstring caption = kProgramName;
    if (site) {
        std::filesystem::path folder(siteFolder);
        while (!folder.empty() && !folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
        const std::wstring name = folder.has_filename() ? folder.filename().wstring() : siteFolder;
        caption = kCaptionPrefix + name;
    }
    SetWindowTextW(listWindow, caption.c_str());
}

// Says that the command waits for the running work, and does nothing else.
bool RefuseWhileWorking() {
    if (!WorkRunning()) return false;
    MessageBeep(MB_ICONWARNING);
    ShowActivity(L"Un travail est en cours : attendez sa fin, ou \u00C9chap pour l'arr\u00EAter.");
    return true;
}

// Says that a site must be opened first, and does nothing else.
bool RefuseWithoutSite() {
    if (site) return false;
    MessageBoxW(listWindow, L"Ouvrez d'abord un site : Fichier > Ouvrir un site\u2026 (Ctrl+O).", kProgramName,
                MB_OK | MB_ICONINFORMATION);
    return true;
}

// Asks for a folder with the system's folder picker; empty when the user cancels.
std::wstring PickFolder(HWND owner) {
    std::wstring chosen;
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
        ShowError(owner, L"Le s\u00E9lecteur de dossier du syst\u00E8me ne s'ouvre pas.");
        return chosen;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(L"Ouvrir un site");
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&item))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            chosen = path;
            CoTaskMemFree(path);
        }
        item->Release();
    }
    dialog->Release();
    return chosen;
}

// Asks for a file with the system's open or save dialog; empty when the user cancels.
std::wstring AskFileName(HWND owner, bool saving, const wchar_t* title, const wchar_t* filter,
                         const wchar_t* extension, const std::wstring& suggested) {
    std::wstring name(32768, L'\0');
    suggested.copy(name.data(), std::min<std::size_t>(suggested.size(), name.size() - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = title;
    dialog.lpstrDefExt = extension;
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                   (saving ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST);
    const BOOL chosen = saving ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen) {
        if (CommDlgExtendedError() != 0) ShowError(owner, L"La bo\u00EEte de choix du fichier ne s'ouvre pas.");
        return L"";
    }
    name.resize(wcsnlen(name.c_str(), name.size()));
    return name;
}

// Writes bytes to path through a temporary file that then takes its name; false once the user is told why.
bool WriteWholeFile(const std::wstring& path, std::string_view bytes, const wchar_t* what) {
    fs::path resolved;
    const std::wstring problem = site ? WideFromUtf8(OutputProblem(*site, fs::path(path), resolved)) : L"";
    std::string error;
    OutputFile output;
    const bool written = problem.empty() && output.Open(fs::path(path), error) && output.Append(bytes, error) &&
                         output.Finish(error);
    if (!written) {
        ShowError(listWindow, std::wstring(L"Impossible d'\u00E9crire ") + what + L" \u00AB\u00A0" + path +
                                  L"\u00A0\u00BB :\n" + (problem.empty() ? WideFromUtf8(error) : problem));
    }
    return written;
}

// Opens the site in folder: its pages are read on the worker while the window keeps answering.
void OpenFolder(const std::wstring& folder);

// Starts planning the edits on the worker; false when nothing was started (the user is told why).
bool StartApplying() {
    std::vector<PageEdit> edits = model.Edits();
    if (edits.empty()) {
        MessageBoxW(listWindow, L"Aucune page n'est modifi\u00E9e : il n'y a rien \u00E0 appliquer.", kProgramName,
                    MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!StartPlanning(listWindow, site, std::move(edits))) {
        ShowError(listWindow, std::wstring(L"Le travail") + kNoThread);
        return false;
    }
    work = Work::Planning;
    ShowActivity(L"Pr\u00E9paration des pages\u2026");
    return true;
}

// Asks what to do with edits not applied before leaving the site; true when the caller may go on now.
bool SettleUnappliedEdits(AfterApply then, const std::wstring& folder) {
    const std::size_t edited = model.Count(SiteFilter::Edited);
    if (edited == 0) return true;
    switch (AskAboutUnapplied(listWindow, edited)) {
    case UnappliedAnswer::Apply:
        if (StartApplying()) {
            afterApply = then;
            folderAfterApply = folder;
        }
        return false;
    case UnappliedAnswer::Discard:
        return true;
    default:
        return false;
    }
}

// Edits not applied settled first; a folder that cannot be opened leaves the list as it was.
void OpenFolder(const std::wstring& folder) {
    if (RefuseWhileWorking() || !SettleUnappliedEdits(AfterApply::OpenFolder, folder)) return;
    auto opened = std::make_shared<SiteFolder>();
    std::string error;
    if (!OpenSiteFolder(Utf8FromWide(folder), *opened, error)) {
        ShowError(listWindow, L"Le dossier \u00AB\u00A0" + folder + L"\u00A0\u00BB ne peut pas \u00EAtre ouvert :\n" +
                                  WideFromUtf8(error));
        return;
    }
    if (!StartReading(listWindow, opened)) {
        ShowError(listWindow, std::wstring(L"La lecture") + kNoThread);
        return;
    }
    site = std::move(opened);
    siteFolder = folder;
    work = Work::Reading;
    model.Load({});
    RefreshList(KeptSelection());
    ShowCaption();
    ShowActivity(L"Lecture : recherche des pages\u2026");
}

// Fichier > Ouvrir un site: the folder the user picks opens.
void OpenSiteCommand(HWND hwnd) {
    if (RefuseWhileWorking()) return;
    const std::wstring folder = PickFolder(hwnd);
    if (!folder.empty()) OpenFolder(folder);
}

// Fichier > Exporter le tableau: the table extraire would write, edits included, where the user says.
void ExportTableCommand(HWND hwnd) {
    if (RefuseWithoutSite() || RefuseWhileWorking()) return;
    const std::wstring path = AskFileName(hwnd, true, L"Exporter le tableau",
                                          L"Tableau CSV (*.csv)\0*.csv\0Tous les fichiers (*.*)\0*.*\0", L"csv",
                                          L"tableau.csv");
    if (path.empty()) return;
    if (WriteWholeFile(path, ExportTable(model), L"le tableau")) ShowActivity(L"Tableau export\u00E9 : " + path);
}

// Fichier > Importer un tableau: its rows become one step of edits; rows left out are listed.
void ImportTableCommand(HWND hwnd) {
    if (RefuseWithoutSite() || RefuseWhileWorking()) return;
    const std::wstring path =
        AskFileName(hwnd, false, L"Importer un tableau",
                    L"Tableaux (*.csv, *.txt)\0*.csv;*.txt\0Tous les fichiers (*.*)\0*.*\0", L"csv", L"");
    if (path.empty()) return;
    std::string bytes;
    std::string error;
    if (!ReadRegularFile(fs::path(path), bytes, error)) {
        ShowError(hwnd, L"Le tableau \u00AB\u00A0" + path + L"\u00A0\u00BB ne peut pas \u00EAtre lu :\n" +
                            WideFromUtf8(error));
        return;
    }
    const TableImport imported = ImportTable(model, bytes);
    if (!imported.fatal.empty()) {
        ShowError(hwnd, L"Le tableau \u00AB\u00A0" + path + L"\u00A0\u00BB ne peut pas \u00EAtre repris :\n" +
                            WideFromUtf8(imported.fatal));
        return;
    }
    const KeptSelection kept = KeepSelection();
    model.EditMany(imported.edits);
    RefreshList(kept);
    const std::wstring summary = L"Tableau import\u00E9 : " + Counted(imported.edits.size(), L"ligne reprise",
                                                                        L"lignes reprises") +
                                 L", " + Counted(model.Count(SiteFilter::Edited), L"page modifi\u00E9e",
                                                 L"pages modifi\u00E9es") + L" en tout.";
    ShowActivity(summary);
    if (!imported.messages.empty()) {
        ShowMessageList(hwnd, L"Importer un tableau", summary + L"\nLignes non reprises et remarques :",
                        imported.messages);
    }
}

// Fichier > Rapport du site: the audit as an HTML page where the user says, then opened.
void SiteReportCommand(HWND hwnd) {
    if (RefuseWithoutSite() || RefuseWhileWorking()) return;
    const std::wstring path = AskFileName(hwnd, true, L"Rapport du site",
                                          L"Page HTML (*.htm)\0*.htm;*.html\0Tous les fichiers (*.*)\0*.*\0", L"htm",
                                          L"rapport.htm");
    if (path.empty()) return;
    // The pages as the list shows them, edits included: the report is the list's, on paper.
    const std::vector<AuditEntry> entries = ReportEntries(model);
    AuditOptions options;
    fs::path reportFolder;
    std::string ignored;
    if (ResolvePath(fs::path(path).parent_path(), reportFolder, ignored) == ResolveFailure::None) {
        options.linkPrefix = ReportLinkPrefix(*site, reportFolder);
    }
    if (!WriteWholeFile(path, AuditHtml(entries, Encoding::Utf8, options), L"le rapport")) return;
    ShowActivity(L"Rapport \u00E9crit : " + path);
    const auto opened = reinterpret_cast<INT_PTR>(ShellExecuteW(hwnd, nullptr, path.c_str(), nullptr, nullptr,
                                                                SW_SHOWNORMAL));
    if (opened <= 32) ShowError(hwnd, L"Le rapport est \u00E9crit mais ne s'ouvre pas :\n" + path);
}

// Fichier > Quitter: closes as the close box does, asking about edits not applied.
void QuitCommand(HWND hwnd) { PostMessageW(hwnd, WM_CLOSE, 0, 0); }

// Édition > Modifier la page: the focused page in its form; OK marks it edited.
void EditPageCommand(HWND hwnd) {
    if (RefuseWithoutSite() || RefuseWhileWorking()) return;
    int row = ListView_GetNextItem(pagesList, -1, LVNI_FOCUSED | LVNI_SELECTED);
    if (row < 0) row = ListView_GetNextItem(pagesList, -1, LVNI_SELECTED);
    const std::size_t index = ModelIndexOfRow(row);
    if (index >= model.PageCount()) {
        MessageBoxW(hwnd, L"S\u00E9lectionnez d'abord la page \u00E0 modifier.", kProgramName,
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    const SitePage& page = model.Page(index);
    if (!page.problems.empty()) {
        std::string reasons;
        for (const std::string& problem : page.problems) reasons += (reasons.empty() ? "" : " ; ") + problem;
        ShowError(hwnd, L"La page \u00AB\u00A0" + WideFromUtf8(page.page) + L"\u00A0\u00BB est refus\u00E9e : " +
                            WideFromUtf8(reasons) + L"\nElle ne peut pas \u00EAtre modifi\u00E9e ici.");
        return;
    }
    PageForm form = model.Form(index);
    if (!EditPageInForm(hwnd, page.page, form)) return;
    const KeptSelection kept = KeepSelection();
    ShowActivity(model.Edit(index, form) ? L"Page modifi\u00E9e : " + WideFromUtf8(page.page)
                                         : L"Aucune valeur de la page n'a chang\u00E9.");
    RefreshList(kept);
}

// Édition > Remplir: one column set on every selected page, one undo step.
void FillCommand(HWND hwnd) {
    if (RefuseWithoutSite() || RefuseWhileWorking()) return;
    const std::vector<std::size_t> pages = SelectedPages();
    if (pages.empty()) {
        MessageBoxW(hwnd, L"S\u00E9lectionnez d'abord les pages \u00E0 remplir.", kProgramName,
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    FillColumn column = FillColumn::Author;
    PageForm values;
    if (!AskFill(hwnd, pages.size(), column, values)) return;
    // The model leaves refused pages as they are: the status bar says how many.
    std::size_t refused = 0;
    for (const std::size_t index : pages) refused += model.State(index) == PageState::Refused ? 1 : 0;
    const KeptSelection kept = KeepSelection();
    std::wstring said = model.Fill(pages, column, values) ? L"Colonne remplie." : L"Aucune valeur n'a chang\u00E9.";
    if (refused == 1) said += L" 1 page refus\u00E9e laiss\u00E9e telle quelle.";
    if (refused > 1) said += L" " + FrenchNumber(refused) + L" pages refus\u00E9es laiss\u00E9es telles quelles.";
    ShowActivity(said);
    RefreshList(kept);
}

// Édition > Annuler: the search box's own typing when it has the focus, else the last edit of the pages.
void UndoCommand(HWND hwnd) {
    HWND search = GetDlgItem(hwnd, IDC_SEARCH);
    if (GetFocus() == search) {
        SendMessageW(search, WM_UNDO, 0, 0);
        return;
    }
    if (RefuseWhileWorking()) return;
    const KeptSelection kept = KeepSelection();
    if (!model.Undo()) {
        MessageBeep(MB_ICONWARNING);
        ShowActivity(L"Rien \u00E0 annuler.");
        return;
    }
    ShowActivity(L"Derni\u00E8re modification annul\u00E9e.");
    RefreshList(kept);
}

// Édition > Tout sélectionner: the search box's text when it has the focus, else every row.
void SelectAllCommand(HWND hwnd) {
    HWND search = GetDlgItem(hwnd, IDC_SEARCH);
    if (GetFocus() == search) {
        SendMessageW(search, EM_SETSEL, 0, -1);
        return;
    }
    ListView_SetItemState(pagesList, -1, LVIS_SELECTED, LVIS_SELECTED);
}

// Édition > Rechercher: the focus goes to the search box, its text selected.
void FindCommand(HWND hwnd) {
    HWND search = GetDlgItem(hwnd, IDC_SEARCH);
    SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(search), TRUE);
    SendMessageW(search, EM_SETSEL, 0, -1);
}

// Site > Appliquer: the edits planned on the worker, then confirmed and written.
void ApplyCommand(HWND) {
    if (RefuseWithoutSite() || RefuseWhileWorking()) return;
    afterApply = AfterApply::Nothing;
    StartApplying();
}

// Site > Arrêter (Échap): the running work stops at its next check.
void StopCommand(HWND) {
    if (!WorkRunning()) return;
    RequestStop();
    ShowActivity(work == Work::Writing ? L"Arr\u00EAt demand\u00E9 : rien n'est \u00E9crit s'il vient avant le "
                                         L"premier remplacement\u2026"
                                       : L"Arr\u00EAt demand\u00E9\u2026");
}

// ? > À propos: the program's name, version and maker.
void AboutCommand(HWND hwnd) {
    MessageBoxW(hwnd,
                L"Zelvoria Site, version " ZELVORIA_VERSION_SHORT L"\nLes balises meta de toutes les pages d'un site."
                L"\n\nDravenel",
                L"\u00C0 propos de Zelvoria Site", MB_OK | MB_ICONINFORMATION);
}

// ? > Aide: the help page installed beside the program (never one from the current folder), in the browser.
void HelpCommand(HWND hwnd) {
    wchar_t exe[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring page =
        length == 0 || length >= MAX_PATH ? std::wstring() : (fs::path(exe).parent_path() / L"aide.htm").wstring();
    const auto opened = page.empty() ? 0 : reinterpret_cast<INT_PTR>(ShellExecuteW(hwnd, nullptr, page.c_str(),
                                                                                      nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) ShowError(hwnd, L"L'aide ne s'ouvre pas :\n" + page);
}

using CommandAction = void (*)(HWND);
constexpr int kFirstCommand = IDM_OPEN_SITE;
constexpr int kLastCommand = IDM_HELP;

// Every command of the list window, indexed by identifier - kFirstCommand.
constexpr std::array<CommandAction, kLastCommand - kFirstCommand + 1> MakeCommandTable() {
    std::array<CommandAction, kLastCommand - kFirstCommand + 1> table{};
    table[IDM_OPEN_SITE - kFirstCommand] = OpenSiteCommand;
    table[IDM_EXPORT_TABLE - kFirstCommand] = ExportTableCommand;
    table[IDM_IMPORT_TABLE - kFirstCommand] = ImportTableCommand;
    table[IDM_SITE_REPORT - kFirstCommand] = SiteReportCommand;
    table[IDM_QUIT - kFirstCommand] = QuitCommand;
    table[IDM_EDIT_PAGE - kFirstCommand] = EditPageCommand;
    table[IDM_FILL - kFirstCommand] = FillCommand;
    table[IDM_UNDO - kFirstCommand] = UndoCommand;
    table[IDM_SELECT_ALL - kFirstCommand] = SelectAllCommand;
    table[IDM_FIND - kFirstCommand] = FindCommand;
    table[IDM_APPLY - kFirstCommand] = ApplyCommand;
    table[IDM_STOP - kFirstCommand] = StopCommand;
    table[IDM_ABOUT - kFirstCommand] = AboutCommand;
    table[IDM_HELP - kFirstCommand] = HelpCommand;
    return table;
}
constexpr auto kCommandTable = MakeCommandTable();

// Runs the command with this identifier; unknown identifiers do nothing.
void DispatchCommand(int commandId, HWND hwnd) {
    if (commandId < kFirstCommand || commandId > kLastCommand) return;
    const CommandAction action = kCommandTable[static_cast<std::size_t>(commandId - kFirstCommand)];
    if (action != nullptr) action(hwnd);
}

// Enter from the dialog manager: opens the focused page from the list, else goes to the list.
void AnswerEnter(HWND hwnd) {
    if (GetFocus() == pagesList) {
        EditPageCommand(hwnd);
    } else {
        SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pagesList), TRUE);
    }
}

// Puts the controls in their places for the window's client size.
void LayOut(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessageW(statusBar, WM_SIZE, 0, 0);
    RECT status;
    GetWindowRect(statusBar, &status);
    const int statusHeight = status.bottom - status.top;
    const int parts[] = {std::max(200, static_cast<int>(client.right * 2 / 5)), -1};
    SendMessageW(statusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    RECT margins = {7, 26, 7, 4};  // dialog units: sides, top of the list, gap above the status bar
    MapDialogRect(hwnd, &margins);
    MoveWindow(pagesList, margins.left, margins.top, std::max(0L, client.right - margins.left - margins.right),
               std::max(0L, client.bottom - statusHeight - margins.top - margins.bottom), TRUE);
}

// Scales a rectangle's width and height by to / from, its top left corner kept: a size kept at 96 dots per inch.
void ScaleSize(RECT& rect, int to, int from) {
    rect.right = rect.left + MulDiv(rect.right - rect.left, to, from);
    rect.bottom = rect.top + MulDiv(rect.bottom - rect.top, to, from);
}

// Makes a window's rectangle no larger than the work area of the screen it is mostly on.
void FitOnItsScreen(RECT& rect) {
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &screen)) return;
    rect.right = rect.left + std::min(rect.right - rect.left, screen.rcWork.right - screen.rcWork.left);
    rect.bottom = rect.top + std::min(rect.bottom - rect.top, screen.rcWork.bottom - screen.rcWork.top);
}

// Sets up the list's columns (with the widths saved last time), the filter and the status bar.
void InitListWindow(HWND hwnd, const std::wstring* folder) {
    listWindow = hwnd;
    pagesList = GetDlgItem(hwnd, IDC_PAGES);
    statusBar = GetDlgItem(hwnd, IDC_STATUS);
    SetClassLongPtrW(hwnd, GCLP_HICON,
                     reinterpret_cast<LONG_PTR>(LoadIconW(hSiteInstance, MAKEINTRESOURCEW(IDI_SITE_APP))));
    ListView_SetExtendedListViewStyle(pagesList, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    const WindowSettings settings = LoadSettings();
    HDC screen = GetDC(hwnd);
    listDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(hwnd, screen);
    for (std::size_t i = 0; i < kSiteColumnCount; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = kColumns[i].numeric ? LVCFMT_RIGHT : LVCFMT_LEFT;
        const int width = settings.columnWidths.empty() ? kColumns[i].width : settings.columnWidths[i];
        column.cx = MulDiv(width, listDpi, 96);
        column.pszText = const_cast<wchar_t*>(kColumns[i].title);
        column.iSubItem = static_cast<int>(i);
        ListView_InsertColumn(pagesList, static_cast<int>(i), &column);
    }
    ShowSortArrow();
    HWND filter = GetDlgItem(hwnd, IDC_FILTER);
    for (const wchar_t* name : kFilterNames) SendMessageW(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(filter, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageW(hwnd, IDC_SEARCH, EM_SETCUEBANNER, TRUE,
                        reinterpret_cast<LPARAM>(L"page, titre ou description"));
    if (boldFont == nullptr) {
        LOGFONTW look{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(pagesList, WM_GETFONT, 0, 0)), sizeof look, &look);
        look.lfWeight = FW_BOLD;
        boldFont = CreateFontIndirectW(&look);
    }
    DragAcceptFiles(hwnd, TRUE);
    ShowCounts();
    LayOut(hwnd);
    if (settings.placement.length == sizeof(WINDOWPLACEMENT)) {
        WINDOWPLACEMENT placement = settings.placement;
        ScaleSize(placement.rcNormalPosition, listDpi, 96);
        FitOnItsScreen(placement.rcNormalPosition);
        if (placement.showCmd != SW_SHOWMAXIMIZED) placement.showCmd = SW_SHOWNORMAL;
        SetWindowPlacement(hwnd, &placement);
    }
    // The folder named on the command line, else the last site when it still exists.
    startFolder = folder != nullptr ? *folder : L"";
    if (startFolder.empty() && !settings.folder.empty()) {
        const DWORD attributes = GetFileAttributesW(settings.folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            startFolder = settings.folder;
        }
    }
    if (!startFolder.empty()) PostMessageW(hwnd, kOpenStartFolder, 0, 0);
}

// Keeps the last site, the window's place and the column widths for the next run.
void SaveListWindowSettings(HWND hwnd) {
    WindowSettings settings;
    settings.folder = siteFolder;
    settings.placement.length = sizeof settings.placement;
    if (!GetWindowPlacement(hwnd, &settings.placement)) settings.placement.length = 0;
    ScaleSize(settings.placement.rcNormalPosition, 96, listDpi);
    for (std::size_t i = 0; i < kSiteColumnCount; ++i) {
        settings.columnWidths.push_back(MulDiv(ListView_GetColumnWidth(pagesList, static_cast<int>(i)), 96, listDpi));
    }
    if (!SaveSettings(settings)) {
        ShowError(hwnd, L"Les r\u00E9glages de la fen\u00EAtre (dernier site, place, colonnes) n'ont pas pu \u00EAtre "
                        L"enregistr\u00E9s : la prochaine ouverture prendra ceux par d\u00E9faut.");
    }
}

// Gives the list view a cell's text from the model.
void AnswerCellText(NMLVDISPINFOW* info) {
    LVITEMW& item = info->item;
    if ((item.mask & LVIF_TEXT) == 0 || item.cchTextMax <= 0) return;
    const std::size_t index = ModelIndexOfRow(item.iItem);
    if (index >= model.PageCount() || item.iSubItem < 0 || item.iSubItem >= static_cast<int>(kSiteColumnCount)) {
        item.pszText[0] = L'\0';
        return;
    }
    const std::wstring text = WideFromUtf8(model.CellText(index, static_cast<SiteColumn>(item.iSubItem)));
    lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
}

// Colours problem cells and sets edited rows in bold; the list's custom-draw answer.
LRESULT DrawRow(NMLVCUSTOMDRAW* draw) {
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYSUBITEMDRAW;  // one value: each row, then each of its cells
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const std::size_t index = ModelIndexOfRow(static_cast<int>(draw->nmcd.dwItemSpec));
        if (index >= model.PageCount() || draw->iSubItem < 0 || draw->iSubItem >= static_cast<int>(kSiteColumnCount)) {
            return CDRF_DODEFAULT;
        }
        draw->clrTextBk = ProblemColour(model.Problem(index, static_cast<SiteColumn>(draw->iSubItem)));
        draw->clrText = GetSysColor(COLOR_WINDOWTEXT);
        const bool edited = model.State(index) == PageState::Edited;
        SelectObject(draw->nmcd.hdc, edited ? boldFont : reinterpret_cast<HFONT>(SendMessageW(pagesList, WM_GETFONT,
                                                                                               0, 0)));
        return CDRF_NEWFONT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

// Sorts by the clicked column; the same column again reverses the order.
void SortByColumn(int column) {
    if (column < 0 || column >= static_cast<int>(kSiteColumnCount)) return;
    const auto clicked = static_cast<SiteColumn>(column);
    sortAscending = clicked == sortColumn ? !sortAscending : true;
    sortColumn = clicked;
    const KeptSelection kept = KeepSelection();
    model.SetSort(sortColumn, sortAscending);
    ShowSortArrow();
    RefreshList(kept);
}

// The list's notifications: texts, colours, sorting, opening a page.
LRESULT AnswerListNotification(HWND hwnd, NMHDR* header) {
    switch (header->code) {
    case LVN_GETDISPINFOW:
        AnswerCellText(reinterpret_cast<NMLVDISPINFOW*>(header));
        return 0;
    case NM_CUSTOMDRAW:
        return DrawRow(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    case LVN_COLUMNCLICK:
        SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        return 0;
    case NM_DBLCLK:
        if (reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0) EditPageCommand(hwnd);
        return 0;
    default:
        return 0;
    }
}

// The filter combo or the search box changed: the list shows the pages they let through.
void AnswerViewChange(HWND hwnd, int id) {
    const KeptSelection kept = KeepSelection();
    if (id == IDC_FILTER) {
        const LRESULT chosen = SendDlgItemMessageW(hwnd, IDC_FILTER, CB_GETCURSEL, 0, 0);
        if (chosen < 0 || chosen >= static_cast<LRESULT>(kSiteFilterCount)) return;
        model.SetFilter(static_cast<SiteFilter>(chosen));
    } else {
        model.SetSearch(Utf8FromWide(ControlText(hwnd, IDC_SEARCH)));
    }
    RefreshList(kept);
}

// The worker's count of pages, in the activity part of the status bar.
void ShowProgress() {
    const WorkCount count = LatestProgress();
    const wchar_t* what = work == Work::Reading ? L"Lecture" : work == Work::Planning ? L"Pr\u00E9paration"
                                                                                       : L"\u00C9criture";
    ShowActivity(std::wstring(what) + L" : " + FrenchNumber(count.done) + L" / " +
                 Counted(count.total, L"page", L"pages"));
}

// A reading finished: its pages replace the list's; problems and notes are shown.
void TakeReading(HWND hwnd, std::unique_ptr<SiteReading> reading) {
    work = Work::None;
    model.Load(std::move(reading->pages));
    RefreshList(KeptSelection());
    ShowActivity(reading->stopped ? L"Lecture arr\u00EAt\u00E9e : " + Counted(model.PageCount(), L"page lue",
                                                                              L"pages lues") + L"."
                                  : L"");
    std::vector<std::string> lines = reading->problems;
    lines.insert(lines.end(), reading->notes.begin(), reading->notes.end());
    if (!lines.empty()) {
        ShowMessageList(hwnd, L"Lecture du site",
                        L"Des dossiers n'ont pas pu \u00EAtre lus, ou des pages ont deux noms :", lines);
    }
}

// A plan finished: the user confirms it, then the worker writes it.
void TakePlan(HWND hwnd, std::unique_ptr<EditsPlan> plan) {
    work = Work::None;
    const AfterApply then = afterApply;
    afterApply = AfterApply::Nothing;
    if (plan->stopped) {
        ShowActivity(L"Pr\u00E9paration arr\u00EAt\u00E9e : rien n'a \u00E9t\u00E9 \u00E9crit.");
        return;
    }
    if (!ConfirmApply(hwnd, *plan, model)) {
        if (StartDiscarding(hwnd, std::move(plan))) {
            work = Work::Discarding;
            ShowActivity(L"Rien n'a \u00E9t\u00E9 \u00E9crit : les pages pr\u00E9par\u00E9es sont retir\u00E9es\u2026");
        } else {
            plan.reset();  // here, then: slower, but nothing staged is left behind
            ShowActivity(L"Rien n'a \u00E9t\u00E9 \u00E9crit.");
        }
        return;
    }
    if (!StartWriting(hwnd, site, std::move(plan))) {
        ShowError(hwnd, std::wstring(L"L'\u00E9criture") + kNoThread);
        return;
    }
    afterApply = then;
    work = Work::Writing;
    ShowActivity(L"\u00C9criture des pages\u2026");
}

// A writing finished: the pages read again replace theirs; failures are shown; a pending close or open goes on.
void TakeWriting(HWND hwnd, std::unique_ptr<WritingDone> done) {
    work = Work::None;
    const KeptSelection kept = KeepSelection();
    model.Applied(std::move(done->readAgain.pages), done->written.writtenAsEdited);
    RefreshList(kept);
    const JobOutcome& outcome = done->written.outcome;
    if (outcome.stopped && outcome.beforeRename) {
        ShowActivity(L"\u00C9criture arr\u00EAt\u00E9e : rien n'a \u00E9t\u00E9 \u00E9crit.");
    } else {
        ShowActivity(Counted(outcome.written, L"page \u00E9crite.", L"pages \u00E9crites."));
    }
    const AfterApply then = afterApply;
    afterApply = AfterApply::Nothing;
    std::vector<std::string> lines;
    for (const WriteFailure& failure : done->written.failures) lines.push_back(failure.shown + " : " + failure.reason);
    if (!done->readAgain.problems.empty()) {
        ShowMessageList(hwnd, L"Appliquer les modifications",
                        L"Des pages \u00E9crites n'ont pas pu \u00EAtre relues : la liste peut ne pas dire ce qu'elles "
                        L"contiennent.",
                        done->readAgain.problems);
    }
    if (!outcome.failures.empty()) {
        ShowMessageList(hwnd, L"Appliquer les modifications",
                        outcome.beforeRename ? L"Rien n'a \u00E9t\u00E9 \u00E9crit : aucune page n'a chang\u00E9."
                                             : L"Certaines pages n'ont pas pu \u00EAtre remplac\u00E9es : appliquez "
                                               L"\u00E0 nouveau pour finir.",
                        lines);
        return;
    }
    if (outcome.stopped || model.Count(SiteFilter::Edited) != 0) return;
    if (then == AfterApply::Close) DestroyWindow(hwnd);
    if (then == AfterApply::OpenFolder) OpenFolder(folderAfterApply);
}

// The worker failed outright (memory...): the user is told, the list stays as it was.
void TakeFailure(HWND hwnd, std::unique_ptr<std::string> reason) {
    work = Work::None;
    afterApply = AfterApply::Nothing;
    ShowActivity(L"");
    ShowError(hwnd, L"Le travail s'est arr\u00EAt\u00E9 sur une erreur :\n" + WideFromUtf8(*reason));
}

// Closing: a writing finishes first; other work stops; edits not applied are asked about.
void AnswerClose(HWND hwnd) {
    if (work == Work::Writing && WorkRunning()) {
        MessageBeep(MB_ICONWARNING);
        ShowActivity(L"L'\u00E9criture des pages se termine avant la fermeture.");
        return;
    }
    if (WorkRunning()) {
        StopWorkerAndDiscard(hwnd);
        work = Work::None;
        ShowActivity(L"");
    }
    if (SettleUnappliedEdits(AfterApply::Close, L"")) DestroyWindow(hwnd);
}

// A folder dropped on the window opens; anything else is refused with a word.
void AnswerDrop(HDROP drop) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, 0, path.data(), length + 1);
    path.resize(length);
    DragFinish(drop);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ShowError(listWindow, L"D\u00E9posez le dossier d'un site : \u00AB\u00A0" + path +
                                  L"\u00A0\u00BB n'est pas un dossier.");
        return;
    }
    OpenFolder(path);
}

// Greys the menu items that cannot run now.
void UpdateMenu(HMENU menu) {
    const bool idle = !WorkRunning();
    const auto enable = [menu](int id, bool on) {
        EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    for (const int id : {IDM_EXPORT_TABLE, IDM_IMPORT_TABLE, IDM_SITE_REPORT, IDM_EDIT_PAGE, IDM_FILL}) {
        enable(id, idle && site != nullptr);
    }
    enable(IDM_OPEN_SITE, idle);
    enable(IDM_UNDO, idle && model.CanUndo());
    enable(IDM_APPLY, idle && model.Count(SiteFilter::Edited) != 0);
    enable(IDM_STOP, !idle);
}

}  // namespace

HWND CreateListWindow(const std::wstring& folder) {
    return CreateDialogParamW(hSiteInstance, MAKEINTRESOURCEW(IDD_SITE_LIST), nullptr, ListDialogProc,
                              reinterpret_cast<LPARAM>(&folder));
}

HACCEL ListWindowAccelerators() {
    static HACCEL accelerators = LoadAcceleratorsW(hSiteInstance, MAKEINTRESOURCEW(IDR_SITE_ACCELERATORS));
    return accelerators;
}

// The list window: its layout, the list's notifications, the worker's messages, and every command to the dispatcher.
INT_PTR CALLBACK ListDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitListWindow(hwnd, reinterpret_cast<const std::wstring*>(lParam));
        SetFocus(pagesList);
        return FALSE;  // the focus is on the list
    case kOpenStartFolder:
        OpenFolder(startFolder);
        return TRUE;
    case WM_SIZE:
        LayOut(hwnd);
        return TRUE;
    case WM_GETMINMAXINFO: {
        RECT smallest = {0, 0, 300, 120};
        MapDialogRect(hwnd, &smallest);
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {smallest.right, smallest.bottom};
        return TRUE;
    }
    case WM_DPICHANGED: {
        // The columns keep their width on the page: the same text fits them on the new screen.
        const int newDpi = LOWORD(wParam);
        for (int i = 0; i < static_cast<int>(kSiteColumnCount); ++i) {
            ListView_SetColumnWidth(pagesList, i, MulDiv(ListView_GetColumnWidth(pagesList, i), newDpi, listDpi));
        }
        listDpi = newDpi;
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->idFrom != IDC_PAGES) return FALSE;
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, AnswerListNotification(hwnd, header));
        return TRUE;
    }
    case WM_INITMENUPOPUP:
        UpdateMenu(reinterpret_cast<HMENU>(wParam));
        return TRUE;
    case WM_DROPFILES:
        AnswerDrop(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case kWorkProgress:
        ShowProgress();
        return TRUE;
    case kReadingDone:
        TakeReading(hwnd, TakeWorkResult<SiteReading>(lParam));
        return TRUE;
    case kPlanningDone:
        TakePlan(hwnd, TakeWorkResult<EditsPlan>(lParam));
        return TRUE;
    case kWritingDone:
        TakeWriting(hwnd, TakeWorkResult<WritingDone>(lParam));
        return TRUE;
    case kDiscardDone:
        work = Work::None;
        ShowActivity(L"Rien n'a \u00E9t\u00E9 \u00E9crit.");
        return TRUE;
    case kWorkFailed:
        TakeFailure(hwnd, TakeWorkResult<std::string>(lParam));
        return TRUE;
    case WM_COMMAND:
        if ((LOWORD(wParam) == IDC_FILTER && HIWORD(wParam) == CBN_SELCHANGE) ||
            (LOWORD(wParam) == IDC_SEARCH && HIWORD(wParam) == EN_CHANGE)) {
            AnswerViewChange(hwnd, LOWORD(wParam));
        } else if (LOWORD(wParam) == IDOK) {
            AnswerEnter(hwnd);
        } else if (LOWORD(wParam) == IDCANCEL) {
            StopCommand(hwnd);
        } else {
            DispatchCommand(LOWORD(wParam), hwnd);
        }
        return TRUE;
    case WM_CLOSE:
        AnswerClose(hwnd);
        return TRUE;
    case WM_DESTROY:
        StopWorkerAndDiscard(hwnd);
        SaveListWindowSettings(hwnd);
        PostQuitMessage(0);
        return TRUE;
    default:
        return FALSE;
    }
}
