// zelvoria-lot appliquer --txt: for each row, the text file the window saves, all files or none.
#include <iostream>
#include <map>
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
    // Only a dot after the last slash counts, so a dotted folder name is kept: "a.b/page" becomes
    // "a.b/page.txt" and "site/index.html" becomes "site/index.txt".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return name + ".txt";
}

// The window's file for a row: its cuts, Windows-1252, CR LF; nothing when a character does not fit.
std::optional<std::string> WindowFileOf(const PageForm& form, std::string* problem, std::vector<std::string>* notes) {
    // The window's cuts come first, then the Windows-1252 encoding; notes and problem are handed
    // through to those two steps.
    const std::optional<PageForm> encoded =
        EncodeForm(CutToWindowBounds(form, notes), Encoding::Windows1252, false, problem);
    // If encoding fails there is no block at all; the caller sees only the nullopt and, when it
    // passed one, the problem.
    if (!encoded) return std::nullopt;
    return BuildMetaBlock(*encoded);
}

// Whether bytes are a file the window's Save (or this command) wrote: one block, nothing around it.
bool IsBlockFile(std::string_view bytes) {
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
    // Trailing line ends are dropped first. The size must exceed two credit comments, so a file
    // holding only one credit, or two back to back, does not count.
    return bytes.size() > 2 * kCreditComment.size() && bytes.substr(0, kCreditComment.size()) == kCreditComment &&
           bytes.substr(bytes.size() - kCreditComment.size()) == kCreditComment;
}

// Why a row's text file may not be written where it lands, or empty: never
// the table, never through a link to something else, never a file this
// program did not write.
std::string TextFileProblem(const PagePlace& place, const FileInfo& tableInfo) {
    // An empty answer lets the row write its file; a file that does not exist yet is always
    // allowed.
    if (place.info.kind == FileKind::Missing) return "";
    // The same volume and file index means the same file as the table, even under another name or
    // through a link.
    if (place.info.volume == tableInfo.volume && place.info.index == tableInfo.index) {
        return "c'est le tableau lu : rien n'est \xC3\xA9" "crit par-dessus";
    }
    std::string extension = Utf8FromPath(place.resolved.extension());
    // The check uses the resolved path, so a .txt name that links to a file of another kind is
    // refused.
    if (AsciiLower(extension) != ".txt") return "un lien m\xC3\xA8ne \xC3\xA0 un fichier qui n'est pas un .txt : " +
                                                Guillemets(Utf8FromPath(place.resolved.filename()));
    std::string bytes;
    std::string error;
    // A file that cannot be read is refused with the read error as the reason.
    if (!ReadRegularFile(place.resolved, bytes, error)) return error;
    // Only a file that looks like a saved block may be replaced; any other file is kept.
    if (!IsBlockFile(bytes)) {
        return "ce fichier existe et n'est pas un bloc de meta-tags : rien n'est \xC3\xA9" "crit par-dessus";
    }
    return "";
}

// The table's rows, each naming its text file rather than its page.
RowSource TextRows(const LoadedTable& table) {
    // Each row is copied with only its page replaced by the text file's name, so NameFailures
    // reports .txt names.
    return [&table](const std::function<void(const PageRow&)>& onRow) {
        table.Rows()([&onRow](const PageRow& row) {
            PageRow text = row;
            text.page = TextFileOf(row.page);
            onRow(text);
        });
    };
}

}  // namespace

// Makes two passes over the table. The first checks every row and writes nothing if any row fails.
// The second stages each file, and only after that does the job commit.
int ApplyAsText(const std::string& tableName, const std::string& folderName) {
    const std::optional<LoadedTable> table = LoadTable(tableName, TableUse::WindowFiles);
    if (!table) return kUsage;
    std::string error;
    // The output folder is created before it is opened, so a new folder name works.
    if (!CreateFolders(PathFromUtf8(folderName), error)) {
        Complain(folderName, "cr\xC3\xA9" "ation du dossier impossible : " + error);
        return kUsage;
    }
    SiteFolder folder;
    if (!OpenSiteOrComplain(folderName, folder)) return kUsage;
    SiteJob job;
    bool busy = false;
    // The folder stays locked for the whole run, checks included.
    if (!job.Begin(folder, busy, error)) {
        Complain(folderName, busy ? SiteBusyMessage() : "verrouillage du dossier impossible : " + error);
        return kUsage;
    }
    FileInfo tableInfo;
    // Identifies the table's own file, so that no row can write over it.
    InspectFile(PathFromUtf8(tableName), tableInfo, error);
    bool ok = table->problems.empty();
    std::size_t refused = 0;
    // One map keys targets by resolved name, the other by volume and file index. Both map to the
    // first row's line, so a later row aiming at the same name or the same file is refused with
    // that line.
    std::unordered_map<fs::path::string_type, int> targets;
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> files;
    // First every row is checked, then the files are written: a table with any problem writes none.
    table->Rows()([&](const PageRow& row) {
        std::string why;
        const std::optional<PagePlace> place = PlacePage(folder, TextFileOf(row.page), PlaceRule::MayBeNew, why);
        if (place) {
            // One file under two names (a hard link) is one target too.
            const bool exists = place->info.kind != FileKind::Missing;
            const auto [previous, added] = targets.emplace(NameKey(place->resolved), row.line);
            // A missing file has no index yet, so it counts as newly added and only the name check
            // applies.
            const auto [sameFile, fileAdded] =
                exists ? files.emplace(std::make_pair(place->info.volume, place->info.index), row.line)
                       : std::make_pair(files.end(), true);
            if (!added || !fileAdded) {
                why = "m\xC3\xAAme fichier .txt que la ligne " + std::to_string(!added ? previous->second : sameFile->second);
            }
            // The existing file is inspected only after both duplicate checks pass.
            if (why.empty()) why = TextFileProblem(*place, tableInfo);
        }
        std::vector<std::string> notes;
        // Builds the row's file here only to find encoding problems; the second pass builds the
        // bytes again.
        if (why.empty()) WindowFileOf(row.form, &why, &notes);
        for (const std::string& note : notes) {
            Complain(tableName + ", ligne " + std::to_string(row.line), "avertissement : " + note);
        }
        // A row with no problem prints only its notes.
        if (why.empty()) return;
        // A problem with a new file is reported on the table line. Any other problem, including a
        // failed placement, is reported on the file's shown path, with the line in brackets.
        if (place && place->info.kind == FileKind::Missing) {
            Complain(tableName + ", ligne " + std::to_string(row.line), why);
        } else {
            Complain(ShownPath(folder, TextFileOf(row.page)), why + " (ligne " + std::to_string(row.line) + ")");
        }
        ++refused;
        ok = false;
    });
    // Stops before anything is staged when any row was refused or the table has problems.
    if (!ok) {
        PrintLine(std::cerr, "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : corrigez les probl\xC3\xA8mes ci-dessus.");
        PrintSummary(0, 0, refused, false);
        return kProblems;
    }
    std::size_t unchanged = 0;
    std::vector<WriteFailure> failures;
    Progress progress("\xC3\x89" "criture des fichiers", targets.size());
    std::size_t index = 0;
    table->Rows()([&](const PageRow& row) {
        const std::size_t rowIndex = index++;
        // The progress total is the number of distinct targets, which the duplicate check made
        // equal to the row count.
        progress.Step(rowIndex);
        // Once one file fails, the remaining rows are skipped.
        if (!failures.empty()) return;
        std::string why;
        const std::optional<PagePlace> place = PlacePage(folder, TextFileOf(row.page), PlaceRule::MayBeNew, why);
        // The first pass accepted every row, so the bytes are present here.
        const std::optional<std::string> bytes = WindowFileOf(row.form, nullptr, nullptr);
        if (place) job.Tidy(place->resolved);
        std::string existing;
        // A file that already holds exactly these bytes is counted unchanged and is not staged.
        if (place && place->info.kind == FileKind::Regular && ReadRegularFile(place->resolved, existing, why) &&
            existing == *bytes) {
            ++unchanged;
            return;
        }
        // Drops any read error, so the failure reason comes only from creating folders or staging.
        why.clear();
        // An existing regular file is passed as the file the job expects to replace; a new file
        // passes null.
        const FileInfo* expected = place && place->info.kind == FileKind::Regular ? &place->info : nullptr;
        if (place && CreateFolders(place->resolved.parent_path(), why) &&
            job.Stage(rowIndex, place->resolved, *bytes, expected, why)) {
            return;
        }
        failures.push_back({ShownPath(folder, TextFileOf(row.page)), why});
    });
    for (const fs::path& removed : job.Leftovers()) {
        Complain(Utf8FromPath(removed), "fichier temporaire d'une ex\xC3\xA9" "cution interrompue, supprim\xC3\xA9");
    }
    // A single staging failure aborts the whole job, so no file changes.
    if (!failures.empty()) {
        job.Abort();
        for (const WriteFailure& failure : failures) Complain(failure.shown, failure.reason);
        PrintLine(std::cerr, "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : aucun fichier n'a chang\xC3\xA9.");
        PrintSummary(0, unchanged, failures.size(), false);
        return kProblems;
    }
    // Taken before Commit, so the summary's refused count is the number of staged files that were
    // not written.
    const std::size_t staged = job.Staged();
    const JobOutcome outcome = job.Commit();
    std::vector<JobFailure> named = outcome.failures;
    for (const WriteFailure& failure : NameFailures(folder, TextRows(*table), named)) Complain(failure.shown, failure.reason);
    if (!named.empty() && outcome.beforeRename) {
        PrintLine(std::cerr, "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : aucun fichier n'a chang\xC3\xA9.");
    } else if (!named.empty()) {
        PrintLine(std::cerr, "Certains fichiers n'ont pas pu \xC3\xAAtre remplac\xC3\xA9s : relancez la commande pour finir.");
    }
    // Example: 5 staged and 3 written print 3 written and 2 refused, beside the unchanged count.
    PrintSummary(outcome.written, unchanged, staged - outcome.written, false);
    return named.empty() ? kDone : kProblems;
}
