// Program entry and the splash window shown before the main window.
#include "resource.h"
#include "shell.h"

HINSTANCE hAppInstance = nullptr;

namespace {
constexpr UINT kSplashMilliseconds = 500;
}

// Shows the splash window, then the main window until it ends.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    hAppInstance = hInstance;
    DialogBoxParamA(hAppInstance, MAKEINTRESOURCEA(IDD_SPLASH), nullptr, SplashDialogProc, 0);
    DialogBoxParamA(hAppInstance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
    return 0;
}

// Splash window: ends itself when its timer fires, or when asked to close.
INT_PTR CALLBACK SplashDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SetTimer(hwnd, IDT_SPLASH, kSplashMilliseconds, nullptr);
        return TRUE;
    case WM_TIMER:
        EndDialog(hwnd, 0);
        // Deliberate, not inverted: the splash timer is reported unhandled, any other timer handled.
        return wParam == IDT_SPLASH ? FALSE : TRUE;
    case WM_CLOSE:
        EndDialog(hwnd, 0);
        return TRUE;
    default:
        return FALSE;
    }
}
