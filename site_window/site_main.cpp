// Program entry of ZelvoriaSite.exe: the common controls, COM for the folder picker, the list window and its loop.
#include "site_window.h"

#include <commctrl.h>  // after <windows.h>, which site_window.h brings
#include <objbase.h>
#include <shellapi.h>

HINSTANCE hSiteInstance = nullptr;

namespace {

// The folder named on the command line, made absolute; empty when none is named.
std::wstring FolderOnCommandLine() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return L"";
    std::wstring folder = count > 1 ? arguments[1] : L"";
    LocalFree(arguments);
    if (folder.empty()) return folder;
    // "C:\site\" quoted reaches here as C:\site": a name holds no quote, so it was the final backslash.
    if (folder.back() == L'"') folder.back() = L'\\';
    const DWORD length = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    std::wstring absolute(length, L'\0');
    const DWORD written = GetFullPathNameW(folder.c_str(), length, absolute.data(), nullptr);
    if (written == 0 || written >= length) return folder;
    absolute.resize(written);
    return absolute;
}

// Whether a message goes to the list window or one of its controls, where its accelerators apply.
bool ForListWindow(HWND window, const MSG& message) {
    return message.hwnd == window || IsChild(window, message.hwnd);
}

}  // namespace

// Opens the list window and runs its messages until it ends.
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int nShowCmd) {
    hSiteInstance = hInstance;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HWND window = CreateListWindow(FolderOnCommandLine());
    if (window == nullptr) {
        MessageBoxW(nullptr, L"La fen\u00EAtre de Zelvoria Site ne s'ouvre pas.", L"Zelvoria Site",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    if (!IsWindowVisible(window)) ShowWindow(window, nShowCmd);
    HACCEL accelerators = ListWindowAccelerators();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (ForListWindow(window, message) && TranslateAcceleratorW(window, accelerators, &message)) continue;
        if (IsWindow(window) && IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return static_cast<int>(message.wParam);
}
