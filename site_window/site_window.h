// What the windows of ZelvoriaSite.exe share: the module, the text conversions
// and one entry point per window.
#ifndef ZELVORIA_SITE_WINDOW_SITE_WINDOW_H
#define ZELVORIA_SITE_WINDOW_SITE_WINDOW_H

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "site_edits.h"
#include "site_model.h"

// The module instance, set by wWinMain before any window opens.
extern HINSTANCE hSiteInstance;

// UTF-16 text of UTF-8 bytes, and back; the caller owns the result.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
// UTF-16 text of Windows-1252 bytes (the core's messages); the caller owns it.
std::wstring WideFrom1252(std::string_view text);
// A number with a no-break space between thousands, as French writes it.
std::wstring FrenchNumber(std::size_t number);
// "N noun" with the noun's plural from 2 on, as French counts.
std::wstring Counted(std::size_t number, const wchar_t* singular, const wchar_t* plural);

// The whole text of a control of a dialog; the caller owns it.
std::wstring ControlText(HWND dialog, int id);

// Shows an error box owned by owner; the texts are UTF-16.
void ShowError(HWND owner, const std::wstring& text);

// What the list window keeps from one run to the next, in the user's part of the registry.
struct WindowSettings {
    std::wstring folder;          // the last site opened; empty when none
    WINDOWPLACEMENT placement{};  // its normal size at 96 dots per inch; length 0 when none was saved
    std::vector<std::pair<std::string, int>> columnWidths;  // by column key, in pixels at 96 dots per inch
};
// Reads the settings; what is missing or damaged is left empty. The caller owns the result.
WindowSettings LoadSettings();
// Writes the settings; false when the registry refuses them.
bool SaveSettings(const WindowSettings& settings);

// Creates the list window (hidden until shown by the caller) for the folder
// given on the command line, or the last one, or none.
HWND CreateListWindow(const std::wstring& folder);
// Accelerators of the list window, loaded once.
HACCEL ListWindowAccelerators();
INT_PTR CALLBACK ListDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Opens the form of one page over owner with its values; true with form set
// to the values the user confirmed, false when cancelled.
bool EditPageInForm(HWND owner, const std::string& page, PageForm& form);

// Asks which column to set on count pages, and its value; false when cancelled.
bool AskFill(HWND owner, std::size_t count, FillColumn& column, PageForm& values);

// Shows what applying will do, pages named as model names them; true when the user confirms a plan that may be written.
bool ConfirmApply(HWND owner, const EditsPlan& plan, const SiteModel& model);

// Puts lines in a list box, wide enough to scroll to the end of the longest.
void FillListBox(HWND listBox, const std::vector<std::wstring>& lines);

// Shows messages one a line under an introduction, until the user closes the box.
void ShowMessageList(HWND owner, const std::wstring& caption, const std::wstring& intro,
                     const std::vector<std::string>& utf8Lines);

// What to do with edits not applied when the site is left.
enum class UnappliedAnswer { Apply, Discard, Cancel };
UnappliedAnswer AskAboutUnapplied(HWND owner, std::size_t editedPages);

#endif
