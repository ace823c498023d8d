// The floor for start-up and size figures: the same main window template and
// resources, shown by a program that does nothing else.
#include <windows.h>

#include "resource.h"

// Ends on Esc or the close box, like the real program.
INT_PTR CALLBACK EmptyDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(hwnd, 0);
        return TRUE;
    }
    return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, EmptyDialogProc, 0);
    return 0;
}
