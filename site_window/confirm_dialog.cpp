// The apply confirmation: what writing the edits will do, page by page, before anything is written.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "site_resource.h"
#include "site_window.h"

#include <commctrl.h>  // after <windows.h>, which site_window.h brings

#include "text.h"

namespace {

// What the plan will do, counted for the summary line.
struct PlanCounts {
    std::size_t toWrite = 0;
    std::size_t unchanged = 0;
    std::size_t titleChanges = 0;
    std::size_t tagsRemoved = 0;
};

// What the dialog is handed, and the list's lines: each a place in the plan, its text made when the list shows
// it (a plan of 40,000 pages has some 100,000 lines, which as texts would weigh more than the site's model).
struct ConfirmRequest {
    const EditsPlan* plan;
    const SiteModel* model;
    // One line: the page (its index in the plan), what the line says of it, and which of them.
    enum class Kind : std::uint8_t { Page, Title, KeptFromDisk, Removed, Warning };
    struct Line {
        std::uint32_t page;
        Kind kind;
        std::uint32_t which;
    };
    std::vector<Line> lines;
};

// The lines of the plan, one per page and one per change of it, in the plan's order, counted for the summary.
void IndexLines(ConfirmRequest& request, PlanCounts& counts) {
    using Kind = ConfirmRequest::Kind;
    auto& lines = request.lines;
    const std::vector<PlannedEdit>& pages = request.plan->pages;
    std::size_t count = 0;
    for (const PlannedEdit& planned : pages) {
        count += 1 + (planned.titleChanges ? 1 : 0) + (planned.Count(PlannedText::KeptFromDisk) != 0 ? 1 : 0) +
                 planned.Count(PlannedText::Removed) + planned.Count(PlannedText::Warning);
    }
    lines.reserve(count);  // one block: grown by doubling, a list of 100,000 lines leaves its old blocks as holes
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto page = static_cast<std::uint32_t>(i);
        const PlannedEdit& planned = pages[i];
        lines.push_back({page, Kind::Page, 0});
        if (planned.Refused()) continue;
        ++(planned.outcome == StampOutcome::Unchanged ? counts.unchanged : counts.toWrite);
        if (planned.titleChanges) {
            ++counts.titleChanges;
            lines.push_back({page, Kind::Title, 0});
        }
        if (planned.Count(PlannedText::KeptFromDisk) != 0) lines.push_back({page, Kind::KeptFromDisk, 0});
        for (std::uint32_t r = 0; r < planned.Count(PlannedText::Removed); ++r) {
            ++counts.tagsRemoved;
            lines.push_back({page, Kind::Removed, r});
        }
        for (std::uint32_t w = 0; w < planned.Count(PlannedText::Warning); ++w) {
            lines.push_back({page, Kind::Warning, w});
        }
    }
}

// The texts of one kind joined with a separator, UTF-8; the caller owns them.
std::string Joined(const std::vector<std::string_view>& texts, std::string_view separator) {
    std::string joined;
    for (const std::string_view text : texts) {
        if (!joined.empty()) joined += separator;
        joined += text;
    }
    return joined;
}

// The text of one line of the list; the caller owns it.
std::wstring LineText(const ConfirmRequest& request, const ConfirmRequest::Line& line) {
    const EditsPlan& plan = *request.plan;
    const PlannedEdit& page = plan.pages[line.page];
    switch (line.kind) {
    case ConfirmRequest::Kind::Title: {
        const auto [before, after] = plan.TitleChange(page, *request.model);
        return L"    titre : " + WideFromUtf8(Guillemets(before)) + L" devient " + WideFromUtf8(Guillemets(after));
    }
    case ConfirmRequest::Kind::KeptFromDisk:
        return L"    chang\u00E9 sur le disque depuis la lecture, gard\u00E9 : " +
               WideFromUtf8(Joined(plan.Texts(page, PlannedText::KeptFromDisk), ", "));
    case ConfirmRequest::Kind::Removed:
        return L"    balise retir\u00E9e : " + WideFromUtf8(plan.Texts(page, PlannedText::Removed).at(line.which));
    case ConfirmRequest::Kind::Warning:
        return L"    avertissement : " + WideFromUtf8(plan.Texts(page, PlannedText::Warning).at(line.which));
    default:
        break;
    }
    const std::wstring name = WideFromUtf8(std::string(request.model->PageName(page.index)));
    if (page.Refused()) {
        return name + L" : refus\u00E9e : " + WideFromUtf8(Joined(plan.Texts(page, PlannedText::Problem), " ; "));
    }
    return name + L" : " + WideFromUtf8(OutcomeWords(page.outcome));
}

// Gives the list a line's text when it shows it.
void AnswerLineText(const ConfirmRequest& request, NMLVDISPINFOW* info) {
    LVITEMW& item = info->item;
    if ((item.mask & LVIF_TEXT) == 0 || item.cchTextMax <= 0) return;
    if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= request.lines.size()) {
        item.pszText[0] = L'\0';
        return;
    }
    lstrcpynW(item.pszText, LineText(request, request.lines[static_cast<std::size_t>(item.iItem)]).c_str(),
              item.cchTextMax);
}

// Sets up the list of lines: one column, as wide as the longest of the first lines, for the scroll bar.
void InitLines(HWND hwnd, ConfirmRequest& request, PlanCounts& counts) {
    IndexLines(request, counts);
    HWND list = GetDlgItem(hwnd, IDC_CONFIRM_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    int width = 0;
    for (std::size_t i = 0; i < request.lines.size() && i < 2000; ++i) {
        const std::wstring text = LineText(request, request.lines[i]);
        width = std::max(width, static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                                                              reinterpret_cast<LPARAM>(text.c_str()))));
    }
    RECT client;
    GetClientRect(list, &client);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = std::max(static_cast<int>(client.right), width + 12);
    ListView_InsertColumn(list, 0, &column);
    ListView_SetItemCountEx(list, static_cast<int>(request.lines.size()), LVSICF_NOSCROLL);
}

// Turns the write button off and makes Annuler the default, focused.
void KeepWriteOff(HWND hwnd) {
    EnableWindow(GetDlgItem(hwnd, IDOK), FALSE);
    SendMessageW(hwnd, DM_SETDEFID, IDCANCEL, 0);
    SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hwnd, IDCANCEL)), TRUE);
}

// Fills the summary, the list and the reason; with any refusal, or the site held elsewhere, the write button stays off.
void InitConfirm(HWND hwnd, ConfirmRequest& request) {
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(&request));
    const EditsPlan& plan = *request.plan;
    PlanCounts counts;
    InitLines(hwnd, request, counts);
    const std::wstring summary =
        Counted(counts.toWrite, L"page \u00E0 \u00E9crire", L"pages \u00E0 \u00E9crire") + L", " +
        Counted(counts.unchanged, L"inchang\u00E9e", L"inchang\u00E9es") + L", " +
        Counted(plan.refused, L"refus\u00E9e", L"refus\u00E9es") + L".\n" +
        Counted(counts.titleChanges, L"titre chang\u00E9", L"titres chang\u00E9s") + L", " +
        Counted(counts.tagsRemoved, L"balise retir\u00E9e", L"balises retir\u00E9es") + L" des pages.";
    SetDlgItemTextW(hwnd, IDC_CONFIRM_SUMMARY, summary.c_str());
    std::wstring why;
    if (plan.refused > 0) {
        why = (plan.refused > 1 ? FrenchNumber(plan.refused) + L" pages sont refus\u00E9es"
                                : std::wstring(L"Une page est refus\u00E9e")) +
              L" : rien ne sera \u00E9crit tant que toutes ne passent pas (tout ou rien). Corrigez-les, ou annulez "
              L"leurs modifications.";
        KeepWriteOff(hwnd);
    } else if (!plan.blocked.empty()) {
        why = L"Rien ne peut \u00EAtre \u00E9crit : " + WideFromUtf8(plan.blocked) + L".";
        KeepWriteOff(hwnd);
    } else if (counts.toWrite == 0) {
        why = L"Toutes les pages sont d\u00E9j\u00E0 \u00E0 jour : aucune ne sera r\u00E9\u00E9crite.";
    } else {
        why = L"Les pages sont \u00E9crites toutes ou aucune ; \u00C9chap arr\u00EAte l'\u00E9criture tant qu'aucune "
              L"n'est remplac\u00E9e.";
    }
    SetDlgItemTextW(hwnd, IDC_CONFIRM_WHY, why.c_str());
}

// Apply confirmation: OK (only when nothing is refused) or Annuler.
INT_PTR CALLBACK ConfirmDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitConfirm(hwnd, *reinterpret_cast<ConfirmRequest*>(lParam));
        return FALSE;  // the focus is set there
    case WM_NOTIFY: {
        const auto* request = reinterpret_cast<const ConfirmRequest*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (request == nullptr || header->idFrom != IDC_CONFIRM_LIST || header->code != LVN_GETDISPINFOW) return FALSE;
        AnswerLineText(*request, reinterpret_cast<NMLVDISPINFOW*>(header));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && IsWindowEnabled(GetDlgItem(hwnd, IDOK))) EndDialog(hwnd, IDOK);
        if (LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

bool ConfirmApply(HWND owner, const EditsPlan& plan, const SiteModel& model) {
    ConfirmRequest request{&plan, &model, {}};
    const INT_PTR answer = DialogBoxParamW(hSiteInstance, MAKEINTRESOURCEW(IDD_CONFIRM), owner, ConfirmDialogProc,
                                           reinterpret_cast<LPARAM>(&request));
    if (answer == -1) ShowError(owner, L"La confirmation ne s'affiche pas : rien n'est \u00E9crit.");
    return answer == IDOK && plan.MayWrite();
}
