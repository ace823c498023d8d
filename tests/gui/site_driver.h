// Drives ZelvoriaSite.exe from outside, as a person would: open a site, read
// the list and the status bar, select rows, answer its dialogs. Its texts are
// UTF-16; a list view's or a status bar's are read through memory lent in the
// program's process.
#ifndef ZELVORIA_TESTS_GUI_SITE_DRIVER_H
#define ZELVORIA_TESTS_GUI_SITE_DRIVER_H

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_driver.h"

// Polls until the predicate holds or the time is up; whether it held.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs = 10000);

// A window's text across processes, as UTF-16.
std::wstring WideText(HWND hwnd);

// Writes UTF-8 bytes to a file, making its folders first.
void WriteSiteFile(const std::string& root, const std::string& page, const std::string& bytes);

// Every file under root (relative, '\'), with its bytes, in name order: a site's state to compare.
std::vector<std::pair<std::string, std::string>> FilesUnder(const std::string& root);

// A folder as one argument of a command line: quoted, without the final backslash that would escape the quote.
std::string QuotedFolder(std::string folder);

// A small site in a new temporary folder (its path returned, with a final backslash): eight pages,
// one a problem of each kind: contact.htm without description, recettes/tarte.htm and
// recettes/soupe.htm sharing a title, recettes/page10.htm's title too wide, recettes/page2.htm
// without keywords, casse.htm in an encoding refused, ancien.htm in Windows-1252.
std::string MakeSampleSite();
// The sample site's pages in the list's first order (natural order of their names).
inline const std::vector<std::wstring> kSamplePages = {
    L"ancien.htm",         L"casse.htm",          L"contact.htm",        L"index.html",
    L"recettes/page2.htm", L"recettes/page10.htm", L"recettes/soupe.htm", L"recettes/tarte.htm",
};

// A site whose four pages already hold their block (zelvoria-lot wrote it), with every principal value, in a
// new temporary folder; its path with a final backslash, empty when zelvoria-lot failed. index.html has a
// robots "noindex" tag of its own, a/deux.htm is Windows-1252, b/trois.html has CR LF line ends.
std::string MakeStampedSite();
// Copies every file under from into to, folders made as needed.
void CopyFolder(const std::string& from, const std::string& to);

// The place of a column of the list, by its key in the program's column table.
int ColumnAt(const char* key);

// The folder of the native (Linux) zelvoria-lot and zelvoria-lot-pannes, which the tests run beside the Windows
// programs under Wine (ZELVORIA_NATIVE_BIN_DIR, a Unix path); empty when they are not there, or outside Wine.
std::string NativeProgramFolder();
// A Windows path as Wine's Unix file system names it; empty outside Wine.
std::string UnixPath(const std::string& windowsPath);
// A text as one word of the Unix shell: in single quotes.
std::string ShellWord(const std::string& text);

// A command line of the Unix shell started through Wine, which gives no process to wait for: the shell writes
// the command's exit status to a file of its own once it ends.
class UnixCommand {
public:
    // Starts the command (its output goes to a file, shown by Output); false when Wine could not start the shell.
    bool Start(const std::string& command);
    // Waits for the command to end; its exit status, or nothing on time-out.
    std::optional<int> Wait(DWORD timeoutMs = 60000) const;
    std::string Output() const { return ReadFileBytes(folder_ + "sortie.txt"); }

private:
    std::string folder_;
};

// One running ZelvoriaSite.exe, its list window as main.
class SiteWindow {
public:
    // Starts the program on folder (none: no argument) and waits for its list window.
    bool Start(const std::string& folder);
    // Waits for the reading to end with this many rows in the list.
    bool WaitForRows(int rows, DWORD timeoutMs = 20000) const;

    HWND List() const { return GetDlgItem(app.main, 302); }
    int RowCount() const;
    // A cell's text, read from the program's list.
    std::wstring Cell(int row, int column) const;
    // The texts of one column, row by row.
    std::vector<std::wstring> Column(int column) const;
    // A part of the status bar: 0 the counts, 1 the activity.
    std::wstring Status(int part) const;
    // The selected rows, in order.
    std::vector<int> SelectedRows() const;
    // Selects exactly these rows, the first one focused.
    void Select(const std::vector<int>& rows) const;
    // Clicks a column's header with the mouse's messages.
    void ClickHeader(int column) const;
    // Chooses a filter as the combo does: its selection, then the change notification.
    void ChooseFilter(int filter) const;
    // Types a search text into the search box.
    void Search(const std::wstring& text) const;
    // A cell's rectangle on the screen.
    RECT CellOnScreen(int row, int column) const;

    // Posts a command and returns once the program has taken it.
    void Command(int id) const { app.PostCommand(id); }
    // Waits for a dialog of the program with this caption (any when empty); null on time-out.
    HWND WaitForDialog(const std::wstring& caption = L"", DWORD timeoutMs = 10000) const;
    // Sets a dialog control's text.
    void SetDialogText(HWND dialog, int id, const std::wstring& text) const;
    // Presses a dialog's button and waits for the dialog to go.
    void Press(HWND dialog, int id) const { app.Dismiss(dialog, id); }
    // Fills a column of the selected rows through Édition > Remplir: the column's place in the
    // dialog's list, then its text (a text column) or its choice (a column of choices).
    void Fill(int column, const std::wstring& text, int choice = 0) const;
    // The lines of a list of a dialog: a list box, or a virtual list view.
    std::vector<std::wstring> ListBoxLines(HWND dialog, int id) const;
    // Saves or opens path through the file dialog the last command opened; false when none came.
    bool AnswerFileDialog(const std::string& path) const;

    RunningApp app;

private:
    // Memory in the program's process, freed with the object.
    class Lent;
};

#endif
