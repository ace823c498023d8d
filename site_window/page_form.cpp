// The page form: one page's values with the main window's fields, bounds and
// validation messages, live counters and a preview of the search result.
#include <algorithm>
#include <iterator>
#include <string>

#include "site_resource.h"
#include "site_window.h"

#include "form_fields.h"
#include "text.h"
#include "text_width.h"
#include "validation.h"

namespace {

// The box of each text, in the order of kFormTextFields.
constexpr int kFormTextBoxes[] = {
    IDC_FORM_TITLE,  IDC_FORM_URL,   IDC_FORM_DESCRIPTION, IDC_FORM_KEYWORDS,     IDC_FORM_CATEGORY,
    IDC_FORM_AUTHOR, IDC_FORM_EMAIL, IDC_FORM_COPYRIGHT,   IDC_FORM_REVISIT_DAYS,
};
static_assert(std::size(kFormTextBoxes) == kFormTextFieldCount, "one box for each text of the form");

// The preview's colours, as results pages show a title, an address and a description.
constexpr COLORREF kPreviewTitleColour = RGB(26, 13, 171);
constexpr COLORREF kPreviewUrlColour = RGB(0, 102, 33);
constexpr COLORREF kPreviewDescriptionColour = RGB(77, 81, 86);
constexpr COLORREF kOverLimitColour = RGB(200, 0, 0);

// What the dialog is handed and gives back.
struct FormRequest {
    const std::string* page;
    PageForm* form;
};

// Arial at a results page's size in pixels, for this screen; the caller keeps it for the program's life.
HFONT PreviewFont(HWND hwnd, double pixelSize) {
    HDC screen = GetDC(hwnd);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(hwnd, screen);
    return CreateFontW(-MulDiv(static_cast<int>(pixelSize), dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                       L"Arial");
}
// The preview title's font, made at the first form.
HFONT TitlePreviewFont(HWND hwnd) {
    static HFONT font = PreviewFont(hwnd, ResultWidths::kTitlePixelSize);
    return font;
}
// The preview address's and description's font, made at the first form.
HFONT DescriptionPreviewFont(HWND hwnd) {
    static HFONT font = PreviewFont(hwnd, ResultWidths::kDescriptionPixelSize);
    return font;
}

// A box's text as UTF-8; the caller owns it.
std::string BoxText(HWND hwnd, int id) { return Utf8FromWide(ControlText(hwnd, id)); }

// Characters of a box's text, as the table's checks count them.
int CharacterCount(HWND hwnd, int id) { return static_cast<int>(CountCharacters(BoxText(hwnd, id))); }

// Whether a counter shows a text over one of its limits, kept in the counter's user data for its colour.
void MarkCounter(HWND hwnd, int id, bool over) {
    SetWindowLongPtrW(GetDlgItem(hwnd, id), GWLP_USERDATA, over ? 1 : 0);
    InvalidateRect(GetDlgItem(hwnd, id), nullptr, TRUE);
}

// "n / bound car. · w / cut px" beside a box: characters and pixels against their limits.
void ShowCounter(HWND hwnd, int box, int counter, int bound, double pixels, double cut) {
    const int characters = CharacterCount(hwnd, box);
    const long wholePixels = WholePixels(pixels);
    const std::wstring text = FrenchNumber(static_cast<std::size_t>(characters)) + L" / " +
                              FrenchNumber(static_cast<std::size_t>(bound)) + L" car. \u00B7 " +
                              FrenchNumber(static_cast<std::size_t>(wholePixels)) + L" / " +
                              FrenchNumber(static_cast<std::size_t>(cut)) + L" px";
    SetDlgItemTextW(hwnd, counter, text.c_str());
    MarkCounter(hwnd, counter, characters > bound || pixels > cut);
}

// The counters and the preview, for the title, address and description as typed now.
void ShowMeasures(HWND hwnd) {
    const std::string title = BoxText(hwnd, IDC_FORM_TITLE);
    const std::string description = BoxText(hwnd, IDC_FORM_DESCRIPTION);
    ShowCounter(hwnd, IDC_FORM_TITLE, IDC_FORM_TITLE_COUNT, PageFormBounds::kTitle, TitleWidthPixels(title),
                ResultWidths::kTitleCut);
    ShowCounter(hwnd, IDC_FORM_DESCRIPTION, IDC_FORM_DESCRIPTION_COUNT, PageFormBounds::kDescription,
                DescriptionWidthPixels(description), ResultWidths::kDescriptionCut);
    SetDlgItemTextW(hwnd, IDC_FORM_PREVIEW_TITLE, WideFromUtf8(TitleInResults(title)).c_str());
    SetDlgItemTextW(hwnd, IDC_FORM_PREVIEW_URL, ControlText(hwnd, IDC_FORM_URL).c_str());
    SetDlgItemTextW(hwnd, IDC_FORM_PREVIEW_DESCRIPTION, WideFromUtf8(DescriptionInResults(description)).c_str());
}

// The radio button of a robots choice.
int RobotsButton(RobotsChoice choice) {
    return choice == RobotsChoice::AllPages        ? IDC_FORM_ROBOTS_ALL
           : choice == RobotsChoice::FirstPageOnly ? IDC_FORM_ROBOTS_FIRST
                                                   : IDC_FORM_ROBOTS_NONE;
}
// The radio button of a language choice.
int LanguageButton(LanguageChoice choice) {
    return choice == LanguageChoice::French    ? IDC_FORM_LANG_FR
           : choice == LanguageChoice::English ? IDC_FORM_LANG_EN
                                               : IDC_FORM_LANG_NONE;
}

// Fills the boxes with the page's values, each taking a whole value (a page holds it whole; the counters say
// what is long).
void InitPageForm(HWND hwnd, const FormRequest& request) {
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(&request));
    SetDlgItemTextW(hwnd, IDC_FORM_PAGE, WideFromUtf8(*request.page).c_str());
    const PageForm& form = *request.form;
    for (std::size_t i = 0; i < kFormTextFieldCount; ++i) {
        const FormTextField& field = kFormTextFields[i];
        std::wstring text = WideFromUtf8(form.*field.member);
        if (field.member == &PageForm::url && text.empty()) text = WideFromUtf8(kUrlPrefix);
        SetDlgItemTextW(hwnd, kFormTextBoxes[i], text.c_str());
        SendDlgItemMessageW(hwnd, kFormTextBoxes[i], EM_SETLIMITTEXT, 0, 0);  // the system's largest
    }
    CheckRadioButton(hwnd, IDC_FORM_ROBOTS_NONE, IDC_FORM_ROBOTS_FIRST, RobotsButton(form.robots));
    CheckRadioButton(hwnd, IDC_FORM_LANG_NONE, IDC_FORM_LANG_EN, LanguageButton(form.language));
    CheckDlgButton(hwnd, IDC_FORM_NO_CACHE, form.noCache ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_FORM_NO_CACHE_HISTORY, form.noCacheNoHistory ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageW(hwnd, IDC_FORM_PREVIEW_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(TitlePreviewFont(hwnd)), 0);
    for (const int id : {IDC_FORM_PREVIEW_URL, IDC_FORM_PREVIEW_DESCRIPTION}) {
        SendDlgItemMessageW(hwnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(DescriptionPreviewFont(hwnd)), 0);
    }
    ShowMeasures(hwnd);
}

// Keeps the days box to digits, as the main window does: anything else that reaches it is dropped, with a beep.
void KeepRevisitDaysDigits(HWND hwnd) {
    const std::wstring text = ControlText(hwnd, IDC_FORM_REVISIT_DAYS);
    std::wstring digits;
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9') digits += c;
    }
    if (digits.size() == text.size()) return;
    MessageBeep(MB_OK);
    SetDlgItemTextW(hwnd, IDC_FORM_REVISIT_DAYS, digits.c_str());
    SendDlgItemMessageW(hwnd, IDC_FORM_REVISIT_DAYS, EM_SETSEL, digits.size(), static_cast<LPARAM>(digits.size()));
}

// OK: the main window's check that the principal texts are there; when it passes, the values go back and the
// form ends. A text past the main window's bound is no refusal here: a page takes it whole, its counter red.
void ConfirmPageForm(HWND hwnd) {
    FieldLengths lengths;
    lengths.title = std::min(CharacterCount(hwnd, IDC_FORM_TITLE), PageFormBounds::kTitle);
    lengths.url = CharacterCount(hwnd, IDC_FORM_URL);
    lengths.description = std::min(CharacterCount(hwnd, IDC_FORM_DESCRIPTION), PageFormBounds::kDescription);
    lengths.keywords = std::min(CharacterCount(hwnd, IDC_FORM_KEYWORDS), PageFormBounds::kKeywords);
    const ValidationOutcome outcome = ValidatePageLengths(lengths);
    for (const ValidationMessage& message : outcome.messages) {
        MessageBoxW(hwnd, WideFrom1252(message.text).c_str(), WideFrom1252(message.caption).c_str(), MB_ICONERROR);
    }
    if (!outcome.mayGenerate) return;
    const auto* request = reinterpret_cast<const FormRequest*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    PageForm& form = *request->form;
    for (std::size_t i = 0; i < kFormTextFieldCount; ++i) {
        form.*kFormTextFields[i].member = BoxText(hwnd, kFormTextBoxes[i]);
    }
    form.robots = IsDlgButtonChecked(hwnd, IDC_FORM_ROBOTS_ALL) == BST_CHECKED     ? RobotsChoice::AllPages
                  : IsDlgButtonChecked(hwnd, IDC_FORM_ROBOTS_FIRST) == BST_CHECKED ? RobotsChoice::FirstPageOnly
                                                                                   : RobotsChoice::None;
    form.language = IsDlgButtonChecked(hwnd, IDC_FORM_LANG_FR) == BST_CHECKED   ? LanguageChoice::French
                    : IsDlgButtonChecked(hwnd, IDC_FORM_LANG_EN) == BST_CHECKED ? LanguageChoice::English
                                                                                : LanguageChoice::None;
    form.noCache = IsDlgButtonChecked(hwnd, IDC_FORM_NO_CACHE) == BST_CHECKED;
    form.noCacheNoHistory = IsDlgButtonChecked(hwnd, IDC_FORM_NO_CACHE_HISTORY) == BST_CHECKED;
    EndDialog(hwnd, IDOK);
}

// The preview's and the counters' colours; the rest is drawn as the system draws it.
INT_PTR ColourStatic(HDC dc, HWND control) {
    const int id = GetDlgCtrlID(control);
    COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
    if (id == IDC_FORM_PREVIEW_TITLE) colour = kPreviewTitleColour;
    if (id == IDC_FORM_PREVIEW_URL) colour = kPreviewUrlColour;
    if (id == IDC_FORM_PREVIEW_DESCRIPTION) colour = kPreviewDescriptionColour;
    if ((id == IDC_FORM_TITLE_COUNT || id == IDC_FORM_DESCRIPTION_COUNT) &&
        GetWindowLongPtrW(control, GWLP_USERDATA) != 0) {
        colour = kOverLimitColour;
    }
    SetTextColor(dc, colour);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

// Page form: its values in, counters and preview as the user types, OK checked like the main window's Generate.
INT_PTR CALLBACK PageFormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitPageForm(hwnd, *reinterpret_cast<const FormRequest*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_FORM_TITLE:
        case IDC_FORM_URL:
        case IDC_FORM_DESCRIPTION:
            if (HIWORD(wParam) == EN_CHANGE) ShowMeasures(hwnd);
            return TRUE;
        case IDC_FORM_REVISIT_DAYS:
            if (HIWORD(wParam) == EN_CHANGE) KeepRevisitDaysDigits(hwnd);
            return TRUE;
        case IDOK:
            ConfirmPageForm(hwnd);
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

bool EditPageInForm(HWND owner, const std::string& page, PageForm& form) {
    FormRequest request{&page, &form};
    const INT_PTR ended = DialogBoxParamW(hSiteInstance, MAKEINTRESOURCEW(IDD_PAGE_FORM), owner, PageFormProc,
                                          reinterpret_cast<LPARAM>(&request));
    if (ended == -1) ShowError(owner, L"Le formulaire de la page ne s'ouvre pas.");
    return ended == IDOK;
}
