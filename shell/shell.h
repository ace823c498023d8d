// What the windows of the program share.
#ifndef ZELVORIA_SHELL_SHELL_H
#define ZELVORIA_SHELL_SHELL_H

#include <windows.h>

#include "page_form.h"

// The module instance, set by WinMain before any window opens.
extern HINSTANCE hAppInstance;

// Runs the command with this identifier for window hwnd; unknown identifiers do nothing.
void DispatchCommand(int commandId, HWND hwnd);

INT_PTR CALLBACK MainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SplashDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The Generate and Clear commands, and the reading of the form, over the main window's controls.
void GenerateMetaTags(HWND hwnd);
void ClearPageForm(HWND hwnd);
PageForm ReadPageForm(HWND hwnd);

#endif
