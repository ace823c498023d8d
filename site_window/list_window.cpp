// The list window: every page of the site in a virtual list, its filter and
// search above, its counts below. This file is the window itself: its state,
// its layout, its settings, and each message handed to the room that answers it.
#include <algorithm>
#include <string>

#include "list_window.h"
#include "site_resource.h"
#include "worker.h"

#include <commctrl.h>  // after <windows.h>, which site_window.h brings
#include <shellapi.h>

namespace {

// Opens the folder named at start once the window shows (wParam: nothing; the folder is kept in the state).
constexpr UINT kOpenStartFolder = WM_APP + 20;

// The window's state, kept in the dialog's user data from its first message to its last.
ListWindow* StateOf(HWND hwnd) { return reinterpret_cast<ListWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER)); }

// Puts the controls in their places for the window's client size.
void LayOut(const ListWindow& w) {
    RECT client;
    GetClientRect(w.window, &client);
    SendMessageW(w.status, WM_SIZE, 0, 0);
    RECT status;
    GetWindowRect(w.status, &status);
    const int statusHeight = status.bottom - status.top;
    const int parts[] = {std::max(200, static_cast<int>(client.right * 2 / 5)), -1};
    SendMessageW(w.status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    RECT margins = {7, 26, 7, 4};  // dialog units: sides, top of the list, gap above the status bar
    MapDialogRect(w.window, &margins);
    MoveWindow(w.pages, margins.left, margins.top, std::max(0L, client.right - margins.left - margins.right),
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

// Sets up the list's columns (with the widths saved last time), the filter and the status bar, and the place
// the window had; the folder named on the command line, else the last site, opens once the window shows.
void InitListWindow(ListWindow& w, const std::wstring* folder) {
    w.pages = GetDlgItem(w.window, IDC_PAGES);
    w.status = GetDlgItem(w.window, IDC_STATUS);
    SetClassLongPtrW(w.window, GCLP_HICON,
                     reinterpret_cast<LONG_PTR>(LoadIconW(hSiteInstance, MAKEINTRESOURCEW(IDI_SITE_APP))));
    const WindowSettings settings = LoadSettings();
    HDC screen = GetDC(w.window);
    w.dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(w.window, screen);
    InitColumns(w, settings);
    InitFilter(w);
    DragAcceptFiles(w.window, TRUE);
    ShowCounts(w);
    LayOut(w);
    if (settings.placement.length == sizeof(WINDOWPLACEMENT)) {
        WINDOWPLACEMENT placement = settings.placement;
        ScaleSize(placement.rcNormalPosition, w.dpi, 96);
        FitOnItsScreen(placement.rcNormalPosition);
        if (placement.showCmd != SW_SHOWMAXIMIZED) placement.showCmd = SW_SHOWNORMAL;
        SetWindowPlacement(w.window, &placement);
    }
    w.startFolder = folder != nullptr ? *folder : L"";
    if (w.startFolder.empty() && !settings.folder.empty()) {
        const DWORD attributes = GetFileAttributesW(settings.folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            w.startFolder = settings.folder;
        }
    }
    PostMessageW(w.window, kOpenStartFolder, 0, 0);
}

// Once the window shows: edits kept at the last session's end are offered, then the start folder opens.
void OpenStartFolder(ListWindow& w) {
    OfferRecoveredEdits(w);
    if (!w.startFolder.empty()) OpenFolder(w, w.startFolder);
}

// Keeps the last site, the window's place and the column widths for the next run.
void SaveListWindowSettings(const ListWindow& w) {
    WindowSettings settings;
    settings.folder = w.siteFolder;
    settings.placement.length = sizeof settings.placement;
    if (!GetWindowPlacement(w.window, &settings.placement)) settings.placement.length = 0;
    ScaleSize(settings.placement.rcNormalPosition, 96, w.dpi);
    SaveColumnWidths(w, settings);
    if (!SaveSettings(settings)) {
        ShowError(w.window, L"Les r\u00E9glages de la fen\u00EAtre (dernier site, place, colonnes) n'ont pas pu "
                            L"\u00EAtre enregistr\u00E9s : la prochaine ouverture prendra ceux par d\u00E9faut.");
    }
}

// Whether one of the window's boxes is open (it disables the window): the code that opened it is waiting for
// its answer, with the window's state in hand (the confirmation, its plan), and nothing may change that state.
bool BoxOpen(const ListWindow& w) { return !IsWindowEnabled(w.window); }

// Closing: a box open is answered first; a writing finishes first; other work stops; edits not applied are asked
// about.
void AnswerClose(ListWindow& w) {
    if (BoxOpen(w)) {
        MessageBeep(MB_ICONWARNING);
        return;
    }
    if (!StopWorkBeforeLeaving(w)) return;
    if (SettleUnappliedEdits(w, AfterApply::Close, L"")) DestroyWindow(w.window);
}

// A folder dropped on the window opens; anything else is refused with a word.
void AnswerDrop(ListWindow& w, HDROP drop) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, 0, path.data(), length + 1);
    path.resize(length);
    DragFinish(drop);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ShowError(w.window, L"D\u00E9posez le dossier d'un site : \u00AB\u00A0" + path +
                                L"\u00A0\u00BB n'est pas un dossier.");
        return;
    }
    if (CanRun(w, IDM_OPEN_SITE)) {
        OpenFolder(w, path);
    } else {
        DispatchCommand(w, IDM_OPEN_SITE);  // which says why not
    }
}

// Sets a dialog procedure's answer to a message that has one.
INT_PTR Answer(HWND hwnd, LRESULT result) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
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

// The list window: each message to the room that answers it.
INT_PTR CALLBACK ListDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* state = new ListWindow;
        state->window = hwnd;
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
        InitListWindow(*state, reinterpret_cast<const std::wstring*>(lParam));
        SetFocus(state->pages);
        return FALSE;  // the focus is on the list
    }
    ListWindow* state = StateOf(hwnd);
    if (state == nullptr) return FALSE;  // the messages before WM_INITDIALOG
    ListWindow& w = *state;
    switch (message) {
    case kOpenStartFolder:
        OpenStartFolder(w);
        return TRUE;
    case WM_SIZE:
        LayOut(w);
        return TRUE;
    case WM_GETMINMAXINFO: {
        RECT smallest = {0, 0, 300, 120};
        MapDialogRect(hwnd, &smallest);
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {smallest.right, smallest.bottom};
        return TRUE;
    }
    case WM_DPICHANGED: {
        ScaleColumns(w, LOWORD(wParam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->idFrom != IDC_PAGES) return FALSE;
        return Answer(hwnd, AnswerListNotification(w, header));
    }
    case WM_INITMENUPOPUP:
        UpdateMenu(w, reinterpret_cast<HMENU>(wParam));
        return TRUE;
    case WM_DROPFILES:
        AnswerDrop(w, reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case kWorkProgress:
        ShowProgress(w);
        return TRUE;
    case kWorkDone:
        HandleWorkDone(w, lParam);
        return TRUE;
    case WM_COMMAND:
        if (BoxOpen(w)) return TRUE;  // only another program's: the user reaches no menu nor key of it now
        if ((LOWORD(wParam) == IDC_FILTER && HIWORD(wParam) == CBN_SELCHANGE) ||
            (LOWORD(wParam) == IDC_SEARCH && HIWORD(wParam) == EN_CHANGE)) {
            AnswerViewChange(w, LOWORD(wParam));
        } else if (LOWORD(wParam) == IDOK) {
            AnswerEnter(w);
        } else if (LOWORD(wParam) == IDCANCEL) {
            if (CanRun(w, IDM_STOP)) DispatchCommand(w, IDM_STOP);
        } else {
            DispatchCommand(w, LOWORD(wParam));
        }
        return TRUE;
    case WM_QUERYENDSESSION:
        return Answer(hwnd, MaySessionEnd(w) ? TRUE : FALSE);
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            KeepEditsAtSessionEnd(w);
            SaveListWindowSettings(w);
        } else {
            ShutdownBlockReasonDestroy(hwnd);
        }
        return Answer(hwnd, 0);
    case WM_CLOSE:
        AnswerClose(w);
        return TRUE;
    case WM_DESTROY:
        StopWorkerAndDiscard(hwnd);
        SaveListWindowSettings(w);
        PostQuitMessage(0);
        return TRUE;
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        delete state;
        return TRUE;
    default:
        return FALSE;
    }
}
