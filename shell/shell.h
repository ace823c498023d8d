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

INT_PTR CALLBACK ContactDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Opens the Contact window and returns when it ends.
void OpenContactWindow(HWND hwnd);
// Paints an owner-drawn button: caption centred on the face colour, raised or, while pressed, sunken.
void DrawLinkButton(const DRAWITEMSTRUCT* drawItem, const char* caption, COLORREF faceColour, COLORREF textColour);

// Writes what the output box of main window hwnd shows to a file the user picks.
void SaveOutputToFile(HWND hwnd);

// The Generate and Clear commands, and the reading of the form, over the main window's controls.
void GenerateMetaTags(HWND hwnd);
void ClearPageForm(HWND hwnd);
PageForm ReadPageForm(HWND hwnd);

#endif
