// The apply confirmation: what writing the edits will do, page by page, before anything is written.
#include "site_resource.h"
#include "site_window.h"

#include "text.h"

namespace {

// What the plan will do, counted for the summary line.
struct PlanCounts {
    std::size_t toWrite = 0;
    std::size_t unchanged = 0;
    std::size_t titleChanges = 0;
    std::size_t tagsRemoved = 0;
};

// What the dialog is handed.
struct ConfirmRequest {
    const EditsPlan* plan;
    const SiteModel* model;
};

// One line per page and one per change of it, in the plan's order; the caller owns them.
std::vector<std::wstring> PlanLines(const ConfirmRequest& request, PlanCounts& counts) {
    std::vector<std::wstring> lines;
    for (const PlannedEdit& page : request.plan->pages) {
        const StampResult& result = page.result;
        const std::wstring name = WideFromUtf8(request.model->Page(page.index).page);
        if (!result.problems.empty() || result.outcome == StampOutcome::Refused) {
            std::string reasons;
            for (const std::string& problem : result.problems) reasons += (reasons.empty() ? "" : " ; ") + problem;
            lines.push_back(name + L" : refus\u00E9e : " + WideFromUtf8(reasons));
            continue;
        }
        lines.push_back(name + L" : " + WideFromUtf8(OutcomeWords(result.outcome)));
        if (result.outcome == StampOutcome::Unchanged) {
            ++counts.unchanged;
        } else {
            ++counts.toWrite;
        }
        if (result.titleChange) {
            ++counts.titleChanges;
            lines.push_back(L"    titre : " + WideFromUtf8(Guillemets(result.titleChange->first)) + L" devient " +
                            WideFromUtf8(Guillemets(result.titleChange->second)));
        }
        if (!page.keptFromDisk.empty()) {
            std::string columns;
            for (const std::string& column : page.keptFromDisk) columns += (columns.empty() ? "" : ", ") + column;
            lines.push_back(L"    chang\u00E9 sur le disque depuis la lecture, gard\u00E9 : " + WideFromUtf8(columns));
        }
        for (const std::string& removed : result.removed) {
            ++counts.tagsRemoved;
            lines.push_back(L"    balise retir\u00E9e : " + WideFromUtf8(removed));
        }
        for (const std::string& warning : result.warnings) {
            lines.push_back(L"    avertissement : " + WideFromUtf8(warning));
        }
    }
    return lines;
}

// Turns the write button off and makes Annuler the default, focused.
void KeepWriteOff(HWND hwnd) {
    EnableWindow(GetDlgItem(hwnd, IDOK), FALSE);
    SendMessageW(hwnd, DM_SETDEFID, IDCANCEL, 0);
    SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hwnd, IDCANCEL)), TRUE);
}

// Fills the summary, the list and the reason; with any refusal, or the site held elsewhere, the write button stays off.
void InitConfirm(HWND hwnd, const ConfirmRequest& request) {
    const EditsPlan& plan = *request.plan;
    PlanCounts counts;
    FillListBox(GetDlgItem(hwnd, IDC_CONFIRM_LIST), PlanLines(request, counts));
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
        InitConfirm(hwnd, *reinterpret_cast<const ConfirmRequest*>(lParam));
        return FALSE;  // the focus is set there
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
    const ConfirmRequest request{&plan, &model};
    const INT_PTR answer = DialogBoxParamW(hSiteInstance, MAKEINTRESOURCEW(IDD_CONFIRM), owner, ConfirmDialogProc,
                                           reinterpret_cast<LPARAM>(&request));
    if (answer == -1) ShowError(owner, L"La confirmation ne s'affiche pas : rien n'est \u00E9crit.");
    return answer == IDOK && plan.MayWrite();
}
