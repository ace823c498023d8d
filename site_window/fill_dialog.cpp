// The fill dialog: one column set to one value for every selected page.
#include <iterator>
#include <string>

#include "site_resource.h"
#include "site_window.h"

#include <commctrl.h>  // after <windows.h>, which site_window.h brings

namespace {

// The column choices in the order of FillColumn; a text column has its box (pages take whole values), a choice
// column its list.
struct FillLook {
    // Shown in the column combo, whose index is the FillColumn value itself.
    const wchar_t* name;
    // True: the value is typed in IDC_FILL_TEXT; false: it is picked in IDC_FILL_CHOICE, which
    // ShowValueControl fills.
    bool text;
};
// The combo and FillColumn share this order, because ChosenColumn casts the combo's selection
// straight to the enum. Moving an entry changes which member ConfirmFill writes.
constexpr FillLook kFillColumns[] = {
    {L"Auteur", true},   {L"Copyright", true},
    {L"Cat\u00E9gorie", true}, {L"Langage", false},
    {L"Robots", false},  {L"Robot revient dans (jours)", true},
    {L"Cache", false},   {L"Adresse (URL) : celle du site + chemin de la page", true},
};
static_assert(std::size(kFillColumns) == static_cast<std::size_t>(FillColumn::Url) + 1, "one look per column");
// ConfirmFill reads these by position: 1 is French, 2 English, and any other position None.
constexpr const wchar_t* kLanguageChoices[] = {L"Non pr\u00E9cis\u00E9", L"fr", L"en"};
// Read by position: 1 is AllPages, 2 FirstPageOnly, and any other position None.
constexpr const wchar_t* kRobotsChoices[] = {L"Non pr\u00E9cis\u00E9", L"Toutes les pages",
                                             L"Seulement la premi\u00E8re page"};
// The four positions stand for two check boxes: 1 sets noCache, 2 noCacheNoHistory, 3 both, 0
// neither.
constexpr const wchar_t* kCachingChoices[] = {
    L"Aucune des deux cases",
    L"Ne pas mettre la page en cache",
    L"Ne pas mettre la page en cache ni dans l'historique",
    L"Les deux cases",
};

// What the dialog is handed and gives back.
struct FillRequest {
    // Used only in the dialog's heading line.
    std::size_t count;
    // Both point at AskFill's caller's variables and are written only when OK ends the dialog with
    // an accepted value. The request lives on AskFill's stack for the whole modal run.
    FillColumn* column;
    PageForm* values;
};

// The column chosen in the combo.
FillColumn ChosenColumn(HWND hwnd) {
    // CB_ERR (-1) when nothing is selected, which falls back to Author.
    const LRESULT chosen = SendDlgItemMessageW(hwnd, IDC_FILL_COLUMN, CB_GETCURSEL, 0, 0);
    return chosen < 0 || chosen >= static_cast<LRESULT>(std::size(kFillColumns)) ? FillColumn::Author
                                                                                  : static_cast<FillColumn>(chosen);
}

// Shows the text box or the list of choices that the chosen column takes.
void ShowValueControl(HWND hwnd) {
    const FillLook& look = kFillColumns[static_cast<std::size_t>(ChosenColumn(hwnd))];
    HWND text = GetDlgItem(hwnd, IDC_FILL_TEXT);
    HWND choice = GetDlgItem(hwnd, IDC_FILL_CHOICE);
    ShowWindow(text, look.text ? SW_SHOW : SW_HIDE);
    ShowWindow(choice, look.text ? SW_HIDE : SW_SHOW);
    // An empty banner for the other columns clears the example left by an earlier choice of the
    // address column.
    SendMessageW(text, EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(ChosenColumn(hwnd) == FillColumn::Url ? L"https://www.exemple.fr/" : L""));
    if (look.text) return;
    // The list is refilled on every change of column; without the reset, the choices of each
    // column picked would pile up.
    SendMessageW(choice, CB_RESETCONTENT, 0, 0);
    const FillColumn column = ChosenColumn(hwnd);
    const auto add = [choice](const auto& names) {
        for (const wchar_t* name : names) SendMessageW(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    };
    if (column == FillColumn::Language) add(kLanguageChoices);
    if (column == FillColumn::Robots) add(kRobotsChoices);
    if (column == FillColumn::Caching) add(kCachingChoices);
    // The first choice, the 'not set' one, starts selected.
    SendMessageW(choice, CB_SETCURSEL, 0, 0);
}

// Names the pages, offers the columns, the first chosen.
void InitFillDialog(HWND hwnd, const FillRequest& request) {
    // ConfirmFill finds the request here. The pointer stays valid because DialogBoxParamW returns
    // only after the dialog ends.
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(&request));
    const std::wstring pages =
        L"Une valeur pour " +
        Counted(request.count, L"page s\u00E9lectionn\u00E9e", L"pages s\u00E9lectionn\u00E9es") + L" :";
    SetDlgItemTextW(hwnd, IDC_FILL_PAGES, pages.c_str());
    HWND columns = GetDlgItem(hwnd, IDC_FILL_COLUMN);
    for (const FillLook& look : kFillColumns) {
        SendMessageW(columns, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(look.name));
    }
    // Selecting in code sends no CBN_SELCHANGE, so the value control is set up by hand next.
    SendMessageW(columns, CB_SETCURSEL, 0, 0);
    ShowValueControl(hwnd);
}

// OK: the value goes back in the member of the form the column sets; a days count must be digits.
void ConfirmFill(HWND hwnd) {
    const auto* request = reinterpret_cast<const FillRequest*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    const FillColumn column = ChosenColumn(hwnd);
    // Read whatever the column; the choice columns leave it unused, and the hidden box may still
    // hold an earlier text.
    const std::string text = Utf8FromWide(ControlText(hwnd, IDC_FILL_TEXT));
    // CB_ERR (-1) with no selection. Each choice case maps it to its 'none' value, or to both
    // caching flags off.
    const auto choice = SendDlgItemMessageW(hwnd, IDC_FILL_CHOICE, CB_GETCURSEL, 0, 0);
    PageForm& values = *request->values;
    switch (column) {
    case FillColumn::Author:
        values.author = text;
        break;
    case FillColumn::Copyright:
        values.copyright = text;
        break;
    case FillColumn::Category:
        values.category = text;
        break;
    case FillColumn::Revisit:
        // An empty box has no non-digit, so it passes and sets an empty count; '12 ' with a
        // trailing space is refused.
        if (text.find_first_not_of("0123456789") != std::string::npos) {
            ShowError(hwnd, L"Le nombre de jours ne s'\u00E9crit qu'avec des chiffres.");
            // The dialog stays open with nothing written, so the user can correct the value.
            return;
        }
        values.revisitDays = text;
        break;
    case FillColumn::Language:
        // For example, choice 2 gives English, while -1 or 0 give None.
        values.language = choice == 1 ? LanguageChoice::French : choice == 2 ? LanguageChoice::English
                                                                             : LanguageChoice::None;
        break;
    case FillColumn::Robots:
        values.robots = choice == 1 ? RobotsChoice::AllPages : choice == 2 ? RobotsChoice::FirstPageOnly
                                                                           : RobotsChoice::None;
        break;
    case FillColumn::Caching:
        values.noCache = choice == 1 || choice == 3;
        values.noCacheNoHistory = choice == 2 || choice == 3;
        break;
    case FillColumn::Url:
        if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) {
            ShowError(hwnd, L"L'adresse du site commence par http:// ou https://, par exemple "
                            L"https://www.exemple.fr/ : chaque page sans adresse prend celle-ci suivie de son chemin.");
            return;
        }
        values.url = text;
        break;
    }
    *request->column = column;
    EndDialog(hwnd, IDOK);
}

// Fill dialog: the column chosen changes the value control; OK hands column and value back.
INT_PTR CALLBACK FillDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitFillDialog(hwnd, *reinterpret_cast<const FillRequest*>(lParam));
        // TRUE lets the system put the focus on the first control.
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_FILL_COLUMN:
            // Other combo notifications, such as focus changes, leave the controls as they are.
            if (HIWORD(wParam) == CBN_SELCHANGE) ShowValueControl(hwnd);
            return TRUE;
        case IDOK:
            ConfirmFill(hwnd);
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

bool AskFill(HWND owner, std::size_t count, FillColumn& column, PageForm& values) {
    FillRequest request{count, &column, &values};
    const INT_PTR ended = DialogBoxParamW(hSiteInstance, MAKEINTRESOURCEW(IDD_FILL), owner, FillDialogProc,
                                          reinterpret_cast<LPARAM>(&request));
    // -1 when the dialog cannot be created; the caller then gets false, as on Annuler.
    if (ended == -1) ShowError(owner, L"La bo\u00EEte Remplir ne s'ouvre pas.");
    // IDOK comes only from ConfirmFill, after a value was accepted.
    return ended == IDOK;
}
