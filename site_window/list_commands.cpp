// The list window's commands: one table of what each does and when it can
// run, which the menu and the dispatcher both read.
#include <filesystem>
#include <string>
#include <vector>

#include "list_window.h"
#include "site_resource.h"
#include "worker.h"

#include <commctrl.h>  // after <windows.h>, which site_window.h brings
#include <shellapi.h>

#include "audit.h"
#include "zelvoria_version.h"

namespace {

// What a command needs to run now.
enum Needs : unsigned {
    kNothing = 0,
    kSite = 1,     // a site is open
    kIdle = 2,     // no work runs on the worker
    kEdits = 4,    // some page is edited
    kUndo = 8,     // an edit can be taken back
    kWorking = 16, // a work runs (to stop it)
};

// Fichier > Ouvrir un site: the folder the user picks opens.
void OpenSiteCommand(ListWindow& w) {
    const std::wstring folder = PickFolder(w.window);
    if (!folder.empty()) OpenFolder(w, folder);
}

// Fichier > Exporter le tableau: the table extraire would write, edits included, where the user says.
void ExportTableCommand(ListWindow& w) {
    const std::wstring path = AskFileName(w.window, true, L"Exporter le tableau",
                                          L"Tableau CSV (*.csv)\0*.csv\0Tous les fichiers (*.*)\0*.*\0", L"csv",
                                          L"tableau.csv");
    if (path.empty()) return;
    if (WriteWholeFile(w.window, w.site.get(), path, ExportTable(w.model), L"le tableau")) {
        ShowActivity(w, L"Tableau export\u00E9 : " + path);
    }
}

// Fichier > Importer un tableau: its rows become one step of edits; rows left out are listed.
void ImportTableCommand(ListWindow& w) {
    const std::wstring path =
        AskFileName(w.window, false, L"Importer un tableau",
                    L"Tableaux (*.csv, *.txt)\0*.csv;*.txt\0Tous les fichiers (*.*)\0*.*\0", L"csv", L"");
    if (!path.empty()) ImportTableFile(w, path);
}

// Fichier > Rapport du site: the audit as an HTML page where the user says, then opened.
void SiteReportCommand(ListWindow& w) {
    const std::wstring path = AskFileName(w.window, true, L"Rapport du site",
                                          L"Page HTML (*.htm)\0*.htm;*.html\0Tous les fichiers (*.*)\0*.*\0", L"htm",
                                          L"rapport.htm");
    if (path.empty()) return;
    // The pages as the list shows them, edits included: the report is the list's, on paper.
    const std::vector<AuditEntry> entries = ReportEntries(w.model);
    AuditOptions options;
    options.skipped = w.skipped;
    fs::path reportFolder;
    std::string ignored;
    if (ResolvePath(fs::path(path).parent_path(), reportFolder, ignored) == ResolveFailure::None) {
        options.linkPrefix = ReportLinkPrefix(*w.site, reportFolder);
    }
    if (!WriteWholeFile(w.window, w.site.get(), path, AuditHtml(entries, Encoding::Utf8, options), L"le rapport")) {
        return;
    }
    ShowActivity(w, L"Rapport \u00E9crit : " + path);
    const auto opened = reinterpret_cast<INT_PTR>(ShellExecuteW(w.window, nullptr, path.c_str(), nullptr, nullptr,
                                                                SW_SHOWNORMAL));
    if (opened <= 32) ShowError(w.window, L"Le rapport est \u00E9crit mais ne s'ouvre pas :\n" + path);
}

// Fichier > Quitter: closes as the close box does, asking about edits not applied.
void QuitCommand(ListWindow& w) { PostMessageW(w.window, WM_CLOSE, 0, 0); }

// Édition > Modifier la page: the focused page in its form; OK marks it edited, and it stays shown and selected.
void EditPageCommand(ListWindow& w) {
    int row = ListView_GetNextItem(w.pages, -1, LVNI_FOCUSED | LVNI_SELECTED);
    if (row < 0) row = ListView_GetNextItem(w.pages, -1, LVNI_SELECTED);
    const std::size_t index = ModelIndexOfRow(w, row);
    if (index >= w.model.PageCount()) {
        MessageBoxW(w.window, L"S\u00E9lectionnez d'abord la page \u00E0 modifier.", kProgramName,
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::string page(w.model.PageName(index));
    if (!w.model.Problems(index).empty()) {
        std::string reasons;
        for (const std::string& problem : w.model.Problems(index)) reasons += (reasons.empty() ? "" : " ; ") + problem;
        ShowError(w.window, L"La page \u00AB\u00A0" + WideFromUtf8(page) + L"\u00A0\u00BB est refus\u00E9e : " +
                                WideFromUtf8(reasons) + L"\nElle ne peut pas \u00EAtre modifi\u00E9e ici.");
        return;
    }
    PageForm form = w.model.Form(index);
    if (!EditPageInForm(w.window, page, form)) return;
    const KeptSelection kept = KeepSelection(w);
    ShowActivity(w, w.model.Edit(index, form) ? L"Page modifi\u00E9e : " + WideFromUtf8(page)
                                              : L"Aucune valeur de la page n'a chang\u00E9.");
    w.model.KeepShown({index});
    RefreshList(w, kept);
}

// Édition > Remplir: one column set on every selected page, one undo step.
void FillCommand(ListWindow& w) {
    const std::vector<std::size_t> pages = SelectedPages(w);
    if (pages.empty()) {
        MessageBoxW(w.window, L"S\u00E9lectionnez d'abord les pages \u00E0 remplir.", kProgramName,
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    FillColumn column = FillColumn::Author;
    PageForm values;
    if (!AskFill(w.window, pages.size(), column, values)) return;
    // The model leaves refused pages as they are, and an address fills only pages without one: the status bar
    // says how many.
    std::size_t refused = 0;
    std::size_t withAddress = 0;
    for (const std::size_t index : pages) {
        refused += w.model.State(index) == PageState::Refused ? 1 : 0;
        withAddress += column == FillColumn::Url && w.model.State(index) != PageState::Refused &&
                               !w.model.Text(index, &PageForm::url).empty()
                           ? 1
                           : 0;
    }
    const KeptSelection kept = KeepSelection(w);
    std::wstring said = w.model.Fill(pages, column, values) ? L"Colonne remplie." : L"Aucune valeur n'a chang\u00E9.";
    if (refused == 1) said += L" 1 page refus\u00E9e laiss\u00E9e telle quelle.";
    if (refused > 1) said += L" " + FrenchNumber(refused) + L" pages refus\u00E9es laiss\u00E9es telles quelles.";
    if (withAddress == 1) said += L" 1 page garde son adresse.";
    if (withAddress > 1) said += L" " + FrenchNumber(withAddress) + L" pages gardent leur adresse.";
    ShowActivity(w, said);
    w.model.KeepShown(pages);
    RefreshList(w, kept);
}

// Édition > Annuler: the last edit of the pages.
void UndoCommand(ListWindow& w) {
    const KeptSelection kept = KeepSelection(w);
    w.model.Undo();
    ShowActivity(w, L"Derni\u00E8re modification annul\u00E9e.");
    RefreshList(w, kept);
}

// Édition > Tout sélectionner: every row.
void SelectAllCommand(ListWindow& w) { ListView_SetItemState(w.pages, -1, LVIS_SELECTED, LVIS_SELECTED); }

// Édition > Rechercher: the focus goes to the search box, its text selected.
void FindCommand(ListWindow& w) {
    HWND search = GetDlgItem(w.window, IDC_SEARCH);
    SendMessageW(w.window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(search), TRUE);
    SendMessageW(search, EM_SETSEL, 0, -1);
}

// Site > Appliquer: the edits planned on the worker, then confirmed and written.
void ApplyCommand(ListWindow& w) {
    w.afterApply = AfterApply::Nothing;
    StartApplying(w);
}

// Site > Relire: every page read again, edits kept as what the user changed.
void ReloadCommand(ListWindow& w) { ReadSiteAgain(w); }

// Site > Arrêter (Échap): the running work stops at its next check.
void StopCommand(ListWindow& w) {
    RequestStop();
    ShowActivity(w, w.work == Work::Writing ? L"Arr\u00EAt demand\u00E9 : rien n'est \u00E9crit s'il vient avant le "
                                              L"premier remplacement\u2026"
                                            : L"Arr\u00EAt demand\u00E9\u2026");
}

// ? > À propos: the program's name, version and maker.
void AboutCommand(ListWindow& w) {
    MessageBoxW(w.window,
                L"Zelvoria Site, version " ZELVORIA_VERSION_SHORT L"\nLes balises meta de toutes les pages d'un site."
                L"\n\nDravenel",
                L"\u00C0 propos de Zelvoria Site", MB_OK | MB_ICONINFORMATION);
}

// ? > Aide: the help page installed beside the program (never one from the current folder), in the browser.
void HelpCommand(ListWindow& w) {
    wchar_t exe[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring page =
        length == 0 || length >= MAX_PATH ? std::wstring() : (fs::path(exe).parent_path() / L"aide.htm").wstring();
    const auto opened = page.empty() ? 0 : reinterpret_cast<INT_PTR>(ShellExecuteW(w.window, nullptr, page.c_str(),
                                                                                      nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) ShowError(w.window, L"L'aide ne s'ouvre pas :\n" + page);
}

// One command: its identifier, what it does, and what it needs to run now.
struct Command {
    int id;
    void (*run)(ListWindow& w);
    unsigned needs;
};
constexpr Command kCommands[] = {
    {IDM_OPEN_SITE, OpenSiteCommand, kIdle},
    {IDM_EXPORT_TABLE, ExportTableCommand, kSite | kIdle},
    {IDM_IMPORT_TABLE, ImportTableCommand, kSite | kIdle},
    {IDM_SITE_REPORT, SiteReportCommand, kSite | kIdle},
    {IDM_QUIT, QuitCommand, kNothing},
    {IDM_EDIT_PAGE, EditPageCommand, kSite | kIdle},
    {IDM_FILL, FillCommand, kSite | kIdle},
    {IDM_UNDO, UndoCommand, kSite | kIdle | kUndo},
    {IDM_SELECT_ALL, SelectAllCommand, kNothing},
    {IDM_FIND, FindCommand, kNothing},
    {IDM_APPLY, ApplyCommand, kSite | kIdle | kEdits},
    {IDM_RELOAD, ReloadCommand, kSite | kIdle},
    {IDM_STOP, StopCommand, kWorking},
    {IDM_ABOUT, AboutCommand, kNothing},
    {IDM_HELP, HelpCommand, kNothing},
};

// The command with this identifier, or null.
const Command* CommandOf(int id) {
    for (const Command& command : kCommands) {
        if (command.id == id) return &command;
    }
    return nullptr;
}

// What the command lacks to run now, among what it needs.
unsigned Missing(const ListWindow& w, const Command& command) {
    unsigned have = 0;
    if (w.site) have |= kSite;
    if (w.work == Work::None) have |= kIdle;
    if (w.model.Count(SiteFilter::Edited) != 0) have |= kEdits;
    if (w.model.CanUndo()) have |= kUndo;
    if (w.work != Work::None) have |= kWorking;
    return command.needs & ~have;
}

// Says why the command cannot run now (Échap with nothing to stop says nothing).
void SayWhyNot(const ListWindow& w, unsigned missing) {
    if ((missing & kSite) != 0) {
        MessageBoxW(w.window, L"Ouvrez d'abord un site : Fichier > Ouvrir un site\u2026 (Ctrl+O).", kProgramName,
                    MB_OK | MB_ICONINFORMATION);
    } else if ((missing & kIdle) != 0) {
        MessageBeep(MB_ICONWARNING);
        ShowActivity(w, L"Un travail est en cours : attendez sa fin, ou \u00C9chap pour l'arr\u00EAter.");
    } else if ((missing & kEdits) != 0) {
        MessageBoxW(w.window, L"Aucune page n'est modifi\u00E9e : il n'y a rien \u00E0 appliquer.", kProgramName,
                    MB_OK | MB_ICONINFORMATION);
    } else if ((missing & kUndo) != 0) {
        MessageBeep(MB_ICONWARNING);
        ShowActivity(w, L"Rien \u00E0 annuler.");
    }
}

}  // namespace

bool CanRun(const ListWindow& w, int commandId) {
    const Command* command = CommandOf(commandId);
    return command != nullptr && Missing(w, *command) == 0;
}

void DispatchCommand(ListWindow& w, int commandId) {
    // Ctrl+Z and Ctrl+A belong to the search box while it has the focus.
    HWND search = GetDlgItem(w.window, IDC_SEARCH);
    if (GetFocus() == search && (commandId == IDM_UNDO || commandId == IDM_SELECT_ALL)) {
        if (commandId == IDM_UNDO) SendMessageW(search, WM_UNDO, 0, 0);
        if (commandId == IDM_SELECT_ALL) SendMessageW(search, EM_SETSEL, 0, -1);
        return;
    }
    const Command* command = CommandOf(commandId);
    if (command == nullptr) return;
    const unsigned missing = Missing(w, *command);
    if (missing != 0) {
        SayWhyNot(w, missing);
        return;
    }
    command->run(w);
}

void UpdateMenu(const ListWindow& w, HMENU menu) {
    for (const Command& command : kCommands) {
        EnableMenuItem(menu, command.id, MF_BYCOMMAND | (Missing(w, command) == 0 ? MF_ENABLED : MF_GRAYED));
    }
}

void AnswerEnter(ListWindow& w) {
    if (GetFocus() == w.pages) {
        DispatchCommand(w, IDM_EDIT_PAGE);
    } else {
        SendMessageW(w.window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w.pages), TRUE);
    }
}
