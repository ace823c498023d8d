// The question asked when the site is left with edits not applied: Appliquer, Ne pas appliquer, Annuler.
#include "site_resource.h"
#include "site_window.h"

namespace {

// Says how many pages hold edits not written yet.
void InitUnapplied(HWND hwnd, std::size_t editedPages) {
    const std::wstring text =
        (editedPages > 1 ? FrenchNumber(editedPages) + L" pages modifi\u00E9es ne sont pas encore \u00E9crites"
                         : std::wstring(L"1 page modifi\u00E9e n'est pas encore \u00E9crite")) +
        L" dans le site.\nAppliquer les modifications avant de continuer ?";
    SetDlgItemTextW(hwnd, IDC_UNAPPLIED_TEXT, text.c_str());
}

// Unapplied-edits question: each button ends it with its own answer.
INT_PTR CALLBACK UnappliedDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitUnapplied(hwnd, static_cast<std::size_t>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDC_UNAPPLIED_APPLY:
            EndDialog(hwnd, IDC_UNAPPLIED_APPLY);
            return TRUE;
        case IDC_UNAPPLIED_DISCARD:
            EndDialog(hwnd, IDC_UNAPPLIED_DISCARD);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

}  // namespace

UnappliedAnswer AskAboutUnapplied(HWND owner, std::size_t editedPages) {
    const INT_PTR answer = DialogBoxParamW(hSiteInstance, MAKEINTRESOURCEW(IDD_UNAPPLIED), owner,
                                           UnappliedDialogProc, static_cast<LPARAM>(editedPages));
    if (answer == -1) {
        ShowError(owner, L"La question sur les modifications ne s'affiche pas : rien n'est fait.");
        return UnappliedAnswer::Cancel;
    }
    return answer == IDC_UNAPPLIED_APPLY     ? UnappliedAnswer::Apply
           : answer == IDC_UNAPPLIED_DISCARD ? UnappliedAnswer::Discard
                                             : UnappliedAnswer::Cancel;
}
