// What the rooms of the list window share: its one state, and what each room
// offers the others. The view (list_view.cpp) shows the model; the commands
// (list_commands.cpp) change it; the work (list_work.cpp) goes to the worker
// and comes back; list_window.cpp is the window itself.
#ifndef ZELVORIA_SITE_WINDOW_LIST_WINDOW_H
#define ZELVORIA_SITE_WINDOW_LIST_WINDOW_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "site_window.h"

// What the worker is doing for the window; the window is busy until it has handled the worker's result.
enum class Work { None, Reading, Rereading, Planning, Writing, Discarding };
// What to do once the edits are written, when the user applied them on the way out.
enum class AfterApply { Nothing, Close, OpenFolder };

// The list window's whole state, touched on the window's thread only.
struct ListWindow {
    HWND window = nullptr;
    HWND pages = nullptr;   // the list
    HWND status = nullptr;  // the status bar
    SiteModel model;
    std::shared_ptr<SiteFolder> site;  // null until a site is opened
    std::wstring siteFolder;           // as the user named it
    std::size_t skipped = 0;           // entries the reading left out (hidden, FrontPage's...), for the report
    Work work = Work::None;
    AfterApply afterApply = AfterApply::Nothing;
    std::wstring folderAfterApply;
    std::wstring startFolder;   // the folder to open once the window shows
    std::wstring recoveryTable; // edits kept when a session ended, to import once their site is read
    std::wstring recoverySite;  // that site's folder: another site opened first takes none of them
    int dpi = 96;               // the dots per inch the list's column widths are set for
    std::size_t sortColumn = 0;
    bool sortAscending = true;
    HFONT boldFont = nullptr;   // made once, when the list first has a font
};

// The program's name, as boxes are captioned.
inline constexpr wchar_t kProgramName[] = L"Zelvoria Site";

// The view.
void InitColumns(ListWindow& w, const WindowSettings& settings);
void SaveColumnWidths(const ListWindow& w, WindowSettings& settings);
void ScaleColumns(ListWindow& w, int newDpi);
void InitFilter(ListWindow& w);
LRESULT AnswerListNotification(ListWindow& w, NMHDR* header);
void AnswerViewChange(ListWindow& w, int id);
// The model index of a visible row, or PageCount() when the row is gone.
std::size_t ModelIndexOfRow(const ListWindow& w, int row);
// The model indexes of the selected rows, in row order; the caller owns them.
std::vector<std::size_t> SelectedPages(const ListWindow& w);
// The selected and focused pages, by model index, kept across a change of the model's view.
struct KeptSelection {
    std::vector<bool> selected;
    std::size_t focused = static_cast<std::size_t>(-1);
};
KeptSelection KeepSelection(const ListWindow& w);
// Shows the model's view again with the kept pages selected and focused (none kept: none selected).
void RefreshList(ListWindow& w, const KeptSelection& kept);
void ShowActivity(const ListWindow& w, const std::wstring& text);
void ShowCounts(const ListWindow& w);
void ShowCaption(const ListWindow& w);

// The commands.
void DispatchCommand(ListWindow& w, int commandId);
void UpdateMenu(const ListWindow& w, HMENU menu);
void AnswerEnter(ListWindow& w);
// Whether the command can run now; the menu greys what cannot, and the dispatcher says why.
bool CanRun(const ListWindow& w, int commandId);

// The work.
void OpenFolder(ListWindow& w, const std::wstring& folder);
// Starts planning the edits on the worker; false when nothing was started (the user is told why).
bool StartApplying(ListWindow& w);
// Asks what to do with edits not applied before leaving the site; true when the caller may go on now.
bool SettleUnappliedEdits(ListWindow& w, AfterApply then, const std::wstring& folder);
// Reads every page of the open site again; the edits stay as what the user changed.
void ReadSiteAgain(ListWindow& w);
// Imports a table's rows as one step of edits; rows left out are listed. False once the user is told why not.
// asRead: the file of the values its edits were made on (ExportReadValues), for edits kept at a session's end.
bool ImportTableFile(ListWindow& w, const std::wstring& path, const std::wstring& asRead = L"");
void ShowProgress(const ListWindow& w);
// The worker's one message for a finished work: the window is idle again, and goes on with its result.
void HandleWorkDone(ListWindow& w, LPARAM result);
// Stops any work but a writing, which must end first; false while a writing runs.
bool StopWorkBeforeLeaving(ListWindow& w);

// The session's end.
// Whether the session may end now: not with edits unapplied or a writing running (the reason goes to the system).
bool MaySessionEnd(ListWindow& w);
// The session ends: the edits not applied go to a table the next start offers to import.
void KeepEditsAtSessionEnd(ListWindow& w);
// At start: offers the edits kept when the last session ended; their site opens and they are imported once read.
void OfferRecoveredEdits(ListWindow& w);
// The edited pages' values as read beside a recovery table (missing when an earlier version kept it).
std::wstring RecoveredReadValues(const std::wstring& table);
// Removes a recovery table once its edits are imported.
void ForgetRecoveredEdits(const std::wstring& table);

// The pickers and whole-file writes.
std::wstring PickFolder(HWND owner);
// Asks for a file with the system's open or save dialog; empty when the user cancels.
std::wstring AskFileName(HWND owner, bool saving, const wchar_t* title, const wchar_t* filter, const wchar_t* extension,
                         const std::wstring& suggested);
// Writes bytes to path through a temporary file that then takes its name, never over a page of site (when given);
// false once the user is told why.
bool WriteWholeFile(HWND owner, const SiteFolder* site, const std::wstring& path, std::string_view bytes,
                    const wchar_t* what);

#endif
