// zelvoria-lot appliquer --txt: for each row, the text file the window saves, all files or none.
#include <iostream>
#include <unordered_map>

#include "commands.h"
#include "meta_block.h"
#include "stamp.h"

namespace {

// The text file's path for a page: its extension replaced by .txt.
std::string TextFileOf(const std::string& page) {
    std::string name = page;
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return name + ".txt";
}

// The window's file for a row: its cuts, Windows-1252, CR LF; nothing when a character does not fit.
std::optional<std::string> WindowFileOf(const PageForm& form, std::string* problem, std::vector<std::string>* notes) {
    const std::optional<PageForm> encoded =
        EncodeForm(CutToWindowBounds(form, notes), Encoding::Windows1252, false, problem);
    if (!encoded) return std::nullopt;
    return BuildMetaBlock(*encoded);
}

}  // namespace

int ApplyAsText(const std::string& tableName, const std::string& folderName) {
    const std::optional<LoadedTable> table = LoadTable(tableName, TableUse::WindowFiles);
    if (!table) return kUsage;
    std::string error;
    if (!CreateFolders(PathFromUtf8(folderName), error)) {
        Complain(folderName, "cr\xC3\xA9" "ation du dossier impossible : " + error);
        return kUsage;
    }
    SiteFolder folder;
    if (!OpenSiteOrComplain(folderName, folder)) return kUsage;
    SiteLock lock;
    bool busy = false;
    if (!lock.Take(folder, busy, error)) {
        Complain(folderName, busy ? SiteBusyMessage() : "verrouillage du dossier impossible : " + error);
        return kUsage;
    }
    bool ok = table->problems.empty();
    std::size_t refused = 0;
    std::unordered_map<fs::path::string_type, int> targets;
    // First every row is checked, then the files are written: a table with any problem writes none.
    table->Rows()([&](const PageRow& row) {
        std::string why;
        const std::optional<PagePlace> place = PlacePage(folder, TextFileOf(row.page), PlaceRule::MayBeNew, why);
        if (place) {
            const auto [previous, added] = targets.emplace(place->resolved.native(), row.line);
            if (!added) why = "m\xC3\xAAme fichier .txt que la ligne " + std::to_string(previous->second);
        }
        std::vector<std::string> notes;
        if (why.empty()) WindowFileOf(row.form, &why, &notes);
        for (const std::string& note : notes) {
            Complain(tableName + ", ligne " + std::to_string(row.line), "avertissement : " + note);
        }
        if (why.empty()) return;
        if (place) {
            Complain(tableName + ", ligne " + std::to_string(row.line), why);
        } else {
            Complain(ShownPath(folder, TextFileOf(row.page)), why + " (ligne " + std::to_string(row.line) + ")");
        }
        ++refused;
        ok = false;
    });
    if (!ok) {
        PrintLine(std::cerr, "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : corrigez les probl\xC3\xA8mes ci-dessus.");
        PrintSummary(0, 0, refused, false);
        return kProblems;
    }
    RemoveLeftoverTemporaries(FoldersOfRows(folder, table->Rows()));
    ChangeSet changes;
    std::size_t unchanged = 0;
    std::vector<std::pair<std::string, std::string>> failures;  // shown path, reason
    std::vector<std::string> shownOf;  // by staging order
    Progress progress("\xC3\x89" "criture des fichiers", targets.size());
    std::size_t done = 0;
    table->Rows()([&](const PageRow& row) {
        progress.Step(done++);
        if (!failures.empty()) return;
        const std::string shown = ShownPath(folder, TextFileOf(row.page));
        std::string why;
        const std::optional<PagePlace> place = PlacePage(folder, TextFileOf(row.page), PlaceRule::MayBeNew, why);
        const std::optional<std::string> bytes = WindowFileOf(row.form, nullptr, nullptr);
        std::string existing;
        if (place && place->info.kind == FileKind::Regular && ReadRegularFile(place->resolved, existing, why) &&
            existing == *bytes) {
            ++unchanged;
            return;
        }
        why.clear();
        if (place && CreateFolders(place->resolved.parent_path(), why) &&
            changes.Stage(place->resolved, *bytes, std::nullopt, why)) {
            shownOf.push_back(shown);
            return;
        }
        failures.emplace_back(shown, why);
    });
    if (!failures.empty()) {
        changes.Abort();
        for (const auto& [shown, why] : failures) Complain(shown, why);
        PrintLine(std::cerr, "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : aucun fichier n'a chang\xC3\xA9.");
        PrintSummary(0, unchanged, failures.size(), false);
        return kProblems;
    }
    const std::size_t staged = changes.Size();
    bool beforeRename = true;
    const std::vector<ChangeSet::Failure> renameFailures = changes.Commit(beforeRename);
    for (const ChangeSet::Failure& failure : renameFailures) {
        Complain(failure.index < shownOf.size() ? shownOf[failure.index] : folderName, failure.reason);
    }
    PrintSummary(beforeRename ? 0 : staged - renameFailures.size(), unchanged, renameFailures.size(), false);
    return renameFailures.empty() ? kDone : kProblems;
}
