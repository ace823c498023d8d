// The main window: the page form, its commands and the one command dispatcher.
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "form_controls.h"
#include "meta_block.h"
#include "resource.h"
#include "shell.h"
#include "site.h"

#include <shellapi.h>  // after <windows.h>, which shell.h brings
#include "validation.h"
#include "zelvoria_version.h"

namespace {

// The URL box's opening text, as the C string the controls take.
const std::string urlPrefix(kUrlPrefix);
const char kHelpPage[] = "aide.htm";
const char kUpdater[] = "mise-a-jour.exe";
const char kVersionCaption[] = "Versions et license";
const char kVersionText[] =
    "Version " ZELVORIA_VERSION_SHORT "\nFreeware\nSite:\t" ZELVORIA_SITE_URL "\nForums:\t" ZELVORIA_FORUM_URL;

// The last generated block; the output box keeps its own copy.
std::string currentBlock;
// The window the commands act on; other windows' commands are ignored.
HWND mainWindow = nullptr;

// Ends the process at once, main window still open.
void QuitProgram(HWND) { std::exit(0); }

// Opens fileName from the program's own folder with its default verb. The
// current directory is not searched: it may be any folder, and could hold a
// planted updater.
void OpenBesideProgram(const char* fileName) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;  // no trustworthy folder to look in
    std::string target(path, length);
    target.erase(target.find_last_of('\\') + 1);
    target += fileName;
    ShellExecuteA(nullptr, nullptr, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void OpenHelp(HWND) { OpenBesideProgram(kHelpPage); }
void RunUpdater(HWND) { OpenBesideProgram(kUpdater); }

// Shows the version, site and forum box, owned by hwnd.
void ShowVersion(HWND hwnd) { MessageBoxA(hwnd, kVersionText, kVersionCaption, MB_ICONINFORMATION); }

// Reads at most maxChars characters of a control's text.
std::string ReadControlText(HWND hwnd, int id, int maxChars) {
    std::vector<char> buffer(static_cast<std::size_t>(maxChars) + 1);
    const UINT copied = GetDlgItemTextA(hwnd, id, buffer.data(), maxChars + 1);
    return std::string(buffer.data(), copied);
}

int TextLength(HWND hwnd, int id) { return GetWindowTextLengthA(GetDlgItem(hwnd, id)); }

bool IsChecked(HWND hwnd, int id) { return SendDlgItemMessageA(hwnd, id, BM_GETCHECK, 0, 0) != 0; }

using CommandAction = void (*)(HWND);
constexpr int kFirstCommand = IDM_QUIT;
constexpr int kLastCommand = IDM_UPDATE;

// Every command of the program, indexed by identifier - kFirstCommand; an
// empty entry does nothing.
constexpr std::array<CommandAction, kLastCommand - kFirstCommand + 1> MakeCommandTable() {
    std::array<CommandAction, kLastCommand - kFirstCommand + 1> table{};
    table[IDM_QUIT - kFirstCommand] = QuitProgram;
    table[IDM_CONTACT - kFirstCommand] = OpenContactWindow;
    table[IDM_HELP - kFirstCommand] = OpenHelp;
    table[IDM_VERSION - kFirstCommand] = ShowVersion;
    table[IDC_GENERATE - kFirstCommand] = GenerateMetaTags;
    table[IDC_SAVE - kFirstCommand] = SaveOutputToFile;
    table[IDC_CLEAR - kFirstCommand] = ClearPageForm;
    table[IDM_UPDATE - kFirstCommand] = RunUpdater;
    return table;
}
constexpr auto kCommandTable = MakeCommandTable();
static_assert(kCommandTable.size() == 23);

// Puts the window in its opening state and gives the program its icon.
void InitMainWindow(HWND hwnd) {
    mainWindow = hwnd;
    SetDlgItemTextA(hwnd, IDC_URL, urlPrefix.c_str());
    SendDlgItemMessageA(hwnd, IDC_REVISIT_DAYS, EM_SETLIMITTEXT, PageFormBounds::kRevisitDays, 0);
    SetClassLongPtrA(hwnd, GCLP_HICON,
                     reinterpret_cast<LONG_PTR>(LoadIconA(hAppInstance, MAKEINTRESOURCEA(IDI_APP))));
}

// Keeps the days box to the digits the form keeps: anything else that reaches
// it (a paste, a program setting its text) is dropped at once, with a beep.
void KeepRevisitDaysDigits(HWND hwnd) {
    HWND box = GetDlgItem(hwnd, IDC_REVISIT_DAYS);
    const int length = GetWindowTextLengthA(box);
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    GetWindowTextA(box, text.data(), length + 1);
    std::string digits;
    for (int i = 0; i < length; ++i) {
        if (text[i] >= '0' && text[i] <= '9' && digits.size() < PageFormBounds::kRevisitDays) digits += text[i];
    }
    if (static_cast<int>(digits.size()) == length) return;
    MessageBeep(MB_OK);
    SetWindowTextA(box, digits.c_str());
    const auto end = static_cast<LPARAM>(digits.size());
    SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(end), end);
}

}  // namespace

void DispatchCommand(int commandId, HWND hwnd) {
    if (hwnd != mainWindow) return;  // the Contact window passes its commands on too
    if (commandId < kFirstCommand || commandId > kLastCommand) return;
    const CommandAction action = kCommandTable[commandId - kFirstCommand];
    if (action != nullptr) action(hwnd);
}

void GenerateMetaTags(HWND hwnd) {
    FieldLengths lengths;
    lengths.title = TextLength(hwnd, IDC_TITLE);
    lengths.description = TextLength(hwnd, IDC_DESCRIPTION);
    lengths.keywords = TextLength(hwnd, IDC_KEYWORDS);
    lengths.url = TextLength(hwnd, IDC_URL);
    const ValidationOutcome outcome = ValidatePageLengths(lengths);
    for (const ValidationMessage& message : outcome.messages) {
        MessageBoxA(hwnd, message.text, message.caption, MB_ICONERROR);
    }
    if (!outcome.mayGenerate) return;
    currentBlock = BuildMetaBlock(ReadPageForm(hwnd));
    SetDlgItemTextA(hwnd, IDC_OUTPUT, currentBlock.c_str());
}

PageForm ReadPageForm(HWND hwnd) {
    PageForm form;
    // A checked text is read after its length check passed, so its bound cuts nothing.
    for (std::size_t i = 0; i < kFormTextFieldCount; ++i) {
        const FormTextField& field = kFormTextFields[i];
        form.*field.member = ReadControlText(hwnd, kFormTextControls[i], field.bound);
    }

    if (IsChecked(hwnd, IDC_ROBOTS_ALL)) {
        form.robots = RobotsChoice::AllPages;
    } else if (IsChecked(hwnd, IDC_ROBOTS_FIRST)) {
        form.robots = RobotsChoice::FirstPageOnly;
    }
    if (IsChecked(hwnd, IDC_LANG_FR)) {
        form.language = LanguageChoice::French;
    } else if (IsChecked(hwnd, IDC_LANG_EN)) {
        form.language = LanguageChoice::English;
    }
    form.noCache = IsDlgButtonChecked(hwnd, IDC_NO_CACHE) == BST_CHECKED;
    form.noCacheNoHistory = IsDlgButtonChecked(hwnd, IDC_NO_CACHE_HISTORY) == BST_CHECKED;
    return form;
}

void ClearPageForm(HWND hwnd) {
    for (const int id : kFormTextControls) {
        if (id == IDC_REVISIT_DAYS) continue;  // kept, like the choices
        SetDlgItemTextA(hwnd, id, id == IDC_URL ? urlPrefix.c_str() : "");
    }
    SetDlgItemTextA(hwnd, IDC_OUTPUT, "");
}

// Main window: opening state, then every command goes to the dispatcher.
INT_PTR CALLBACK MainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        InitMainWindow(hwnd);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_REVISIT_DAYS && HIWORD(wParam) == EN_CHANGE) KeepRevisitDaysDigits(hwnd);
        DispatchCommand(LOWORD(wParam), hwnd);
        if (LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, 0);
        return TRUE;
    default:
        return FALSE;
    }
}
