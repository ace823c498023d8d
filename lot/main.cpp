// zelvoria-lot: the meta blocks of a whole site from one table of pages.
#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "audit.h"
#include "csv.h"
#include "extract.h"
#include "files.h"
#include "meta_block.h"
#include "page.h"
#include "page_table.h"
#include "stamp.h"
#include "text.h"
#include "zelvoria_version.h"

namespace {

enum ExitCode { kDone = 0, kProblems = 1, kUsage = 2 };

const char kHelp[] =
    "zelvoria-lot " ZELVORIA_VERSION_SHORT " \xE2\x80\x94 les balises meta de tout un site, depuis un tableau de pages.\n"
    "\n"
    "Utilisation :\n"
    "  zelvoria-lot verifier TABLEAU.csv [--site DOSSIER]\n"
    "      Lit et contr\xC3\xB4le le tableau (et, avec --site, chaque page qu'il nomme) ; n'\xC3\xA9" "crit rien.\n"
    "  zelvoria-lot appliquer TABLEAU.csv --site DOSSIER [--essai]\n"
    "      \xC3\x89" "crit le bloc de chaque ligne dans la t\xC3\xAAte de la page DOSSIER/<page>.\n"
    "      --essai : n'\xC3\xA9" "crit rien, dit pour chaque page ce qui serait fait.\n"
    "  zelvoria-lot extraire DOSSIER [-o TABLEAU.csv] [--rapport AUDIT.html] [--rapport-encodage utf-8|windows-1252]\n"
    "      Relit chaque page .htm/.html du site et \xC3\xA9" "crit le tableau que lit appliquer (sortie standard\n"
    "      sans -o), puis l'audit du site (sur la sortie d'erreur ; avec --rapport, en page HTML).\n"
    "  zelvoria-lot appliquer TABLEAU.csv --txt DOSSIER\n"
    "      \xC3\x89" "crit pour chaque ligne DOSSIER/<page>.txt, octet pour octet le fichier qu'enregistre la fen\xC3\xAAtre.\n"
    "\n"
    "Le tableau : CSV (s\xC3\xA9parateur , ou ;), UTF-8 ou Windows-1252, une ligne d'en-t\xC3\xAAte nommant\n"
    "les colonnes page, titre, url, description, mots-cles (obligatoires), categorie, auteur, email,\n"
    "copyright, revisite, robots (toutes, premiere), langue (fr, en), sans-cache et sans-historique (oui, non).\n"
    "\n"
    "Code de sortie : 0 tout est fait ; 1 une ligne ou une page pose probl\xC3\xA8me ; 2 ligne de commande\n"
    "ou tableau illisible.\n"
    "\n"
    "Options : -h, --help (cette aide) ; --version.\n";

// Width of the progress line now on the terminal, 0 when none: any other
// output clears it first, so that no message lands at its end.
std::size_t progressWidth = 0;

// Takes the progress line off the terminal, if one is there. Blanks rather than
// an escape sequence, which older Windows consoles print as is.
void ClearProgress() {
    if (progressWidth == 0) return;
    std::cerr << "\r" << std::string(progressWidth, ' ') << "\r" << std::flush;
    progressWidth = 0;
}

// Prints a problem on stderr.
void Complain(const std::string& where, const std::string& what) {
    ClearProgress();
    std::cerr << where << " : " << what << "\n";
}

// A progress line on stderr for long runs, only when a person watches it.
class Progress {
public:
    Progress(const char* what, std::size_t total) : what_(what), total_(total), shown_(StderrIsTerminal()) {}
    ~Progress() { ClearProgress(); }
    void Step(std::size_t done) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        const std::string line = std::string(what_) + " " + std::to_string(done) + "/" + std::to_string(total_);
        progressWidth = std::max(progressWidth, line.size());
        std::cerr << "\r" << line << std::flush;
    }

private:
    const char* what_;
    std::size_t total_;
    bool shown_;
    std::chrono::steady_clock::time_point last_{};
};

struct Counts {
    std::size_t written = 0;
    std::size_t unchanged = 0;
    std::size_t refused = 0;
};

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

void PrintSummary(const Counts& counts, bool trial) {
    ClearProgress();
    std::cerr << (trial ? "Essai : " : "") << Plural(counts.written, trial ? "page \xC3\xA0 \xC3\xA9" "crire" : "page \xC3\xA9" "crite",
                                               trial ? "pages \xC3\xA0 \xC3\xA9" "crire" : "pages \xC3\xA9" "crites")
              << ", " << Plural(counts.unchanged, "inchang\xC3\xA9" "e", "inchang\xC3\xA9" "es") << ", "
              << Plural(counts.refused, "refus\xC3\xA9" "e", "refus\xC3\xA9" "es") << ".\n";
}

// What LoadTable found in a table: how many rows are good and how many in error.
struct TableCounts {
    std::size_t good = 0;
    std::size_t errors = 0;
};

// Reads a table's bytes and checks it whole, printing its problems and notes;
// nothing when it cannot be used at all.
std::optional<std::string> LoadTable(const std::string& tableName, TableCounts& rows) {
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(PathFromUtf8(tableName), bytes, error)) {
        Complain(tableName, error);
        return std::nullopt;
    }
    std::vector<TableMessage> problems;
    std::vector<TableMessage> notes;
    const std::string fatal = ForEachPageRow(
        bytes, [&rows](const PageRow&) { ++rows.good; },
        [&](const TableMessage& message, bool isError) { (isError ? problems : notes).push_back(message); });
    if (!fatal.empty()) {
        Complain(tableName, fatal);
        return std::nullopt;
    }
    for (const TableMessage& note : notes) {
        Complain(tableName + ", ligne " + std::to_string(note.line), "avertissement : " + note.text);
    }
    for (const TableMessage& problem : problems) {
        Complain(tableName + ", ligne " + std::to_string(problem.line), problem.text);
    }
    rows.errors = problems.size();
    return bytes;
}

// Calls onRow for each good row of a table LoadTable accepted.
void ForEachRow(const std::string& table, const std::function<void(const PageRow&)>& onRow) {
    ForEachPageRow(table, onRow, [](const TableMessage&, bool) {});
}

// Where a page of the table lives, once checked to stay inside the folder.
struct PagePlace {
    fs::path path;      // the page as the table names it
    fs::path resolved;  // the file really read and written, links followed
};

// The site's folder, with what is known of its sub-folders so far: each is
// resolved once, however many pages it holds.
struct SiteFolder {
    fs::path root;
    fs::path canonicalRoot;
    std::map<fs::path, std::optional<fs::path>> folders;  // relative folder -> resolved, or none when it leaves
};

SiteFolder OpenSiteFolder(const fs::path& root) {
    std::error_code code;
    SiteFolder site{root, fs::weakly_canonical(root, code), {}};
    if (code) site.canonicalRoot = fs::absolute(root, code);
    return site;
}

// Whether a resolved path lies inside the site's folder.
bool Inside(const SiteFolder& site, const fs::path& resolved) {
    const auto [rootEnd, pathEnd] =
        std::mismatch(site.canonicalRoot.begin(), site.canonicalRoot.end(), resolved.begin(), resolved.end());
    return rootEnd == site.canonicalRoot.end() && pathEnd != resolved.end();
}

// Finds a row's file in the site; nothing, with a reason, when it may not be used.
std::optional<PagePlace> PlacePage(SiteFolder& site, const std::string& page, bool mustExist, std::string& why) {
    const fs::path relative = PathFromUtf8(page);
    PagePlace place{site.root / relative, {}};
    const fs::path folder = relative.parent_path();
    auto known = site.folders.find(folder);
    if (known == site.folders.end()) {
        std::error_code code;
        std::optional<fs::path> resolved = fs::weakly_canonical(site.root / folder, code);
        if (code || (!folder.empty() && !Inside(site, *resolved))) resolved.reset();
        known = site.folders.emplace(folder, resolved).first;
    }
    if (!known->second) {
        why = "un lien m\xC3\xA8ne hors du dossier : page refus\xC3\xA9" "e";
        return std::nullopt;
    }
    place.resolved = *known->second / relative.filename();
    std::error_code code;
    const fs::file_status status = fs::symlink_status(place.resolved, code);
    if (fs::is_symlink(status)) {
        place.resolved = fs::weakly_canonical(place.resolved, code);
        if (code || !Inside(site, place.resolved)) {
            why = "un lien m\xC3\xA8ne hors du dossier : page refus\xC3\xA9" "e";
            return std::nullopt;
        }
    }
    if (mustExist) {
        const fs::file_status target = fs::is_symlink(status) ? fs::status(place.resolved, code) : status;
        if (!fs::is_regular_file(target)) {
            why = fs::exists(target) ? "ce n'est pas un fichier" : "page introuvable";
            return std::nullopt;
        }
    }
    return place;
}

// Reads one page and stamps it in memory; a page that cannot be read is refused.
StampResult StampFile(const PagePlace& place, const PageRow& row) {
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(place.resolved, bytes, error)) {
        StampResult result;
        result.problems.push_back(error);
        return result;
    }
    return StampPage(bytes, row.form);
}

// How much of the new pages the plan keeps for the writing, so that most pages
// are stamped once while memory stays bounded whatever the site's size.
constexpr std::size_t kKeptBytesBudget = std::size_t{8} * 1024 * 1024;

// What the plan decided for the site: which rows to write, and the new bytes it kept.
struct SitePlan {
    std::vector<bool> write;                              // by good row, in table order
    std::unordered_map<std::size_t, std::string> kept;  // new bytes by good row
    std::size_t keptBytes = 0;
};

// Plans every page of the table: reads and stamps each in memory, prints each
// problem (and, when asked, what would happen to each page); false when one is refused.
bool PlanSite(const std::string& table, SiteFolder& site, bool listEachPage, std::size_t rowCount, SitePlan& plan,
              Counts& counts, std::vector<AuditEntry>* audit = nullptr) {
    bool ok = true;
    std::unordered_set<std::uint64_t> seen;  // the resolved paths' hashes
    Progress progress("Lecture des pages", rowCount);
    ForEachRow(table, [&](const PageRow& row) {
        progress.Step(plan.write.size());
        plan.write.push_back(false);
        const std::string shown = Utf8FromPath(site.root / PathFromUtf8(row.page));
        std::string why;
        const std::optional<PagePlace> place = PlacePage(site, row.page, true, why);
        if (place && !seen.insert(HashText(Utf8FromPath(place->resolved))).second) why = "m\xC3\xAAme fichier qu'une page plus haut";
        if (place && why.empty() && IsReadOnly(place->resolved)) why = "page en lecture seule";
        if (audit != nullptr) {
            audit->push_back(MakeAuditEntry(row.page, row.form.title, row.form.description, row.form.keywords));
        }
        StampResult result;
        if (why.empty()) {
            result = StampFile(*place, row);
        } else {
            result.problems.push_back(why);
        }
        for (const std::string& problem : result.problems) {
            Complain(shown, problem + " (ligne " + std::to_string(row.line) + ")");
        }
        if (audit != nullptr) audit->back().problems = result.problems;
        if (result.outcome == StampOutcome::Refused) {
            ++counts.refused;
            ok = false;
            return;
        }
        if (listEachPage) {
            ClearProgress();
            std::cout << shown << " : " << OutcomeWords(result.outcome) << "\n";
            for (const std::string& removed : result.removed) std::cout << "  balise retir\xC3\xA9" "e : " << removed << "\n";
        }
        for (const std::string& warning : result.warnings) Complain(shown, "avertissement : " + warning);
        if (result.outcome == StampOutcome::Unchanged) {
            ++counts.unchanged;
            return;
        }
        ++counts.written;
        plan.write.back() = true;
        if (plan.keptBytes + result.page.size() <= kKeptBytesBudget) {
            plan.keptBytes += result.page.size();
            plan.kept.emplace(plan.write.size() - 1, std::move(result.page));
        }
    });
    return ok;
}

// Hands staged files to the disk in batches: each batch's bytes are flushed
// together, then every file of it takes its name. A batch bounds the memory the
// list of files takes, whatever the site's size.
struct Committer {
    static constexpr std::size_t kBatch = 2048;
    explicit Committer(Counts& totals) : counts(totals) {}
    Counts& counts;
    bool ok = true;
    std::vector<StagedFile> batch;
    std::vector<StagedFile> folders;  // one committed file per folder, to flush the folders at the end
    std::unordered_set<fs::path::string_type> seenFolders;

    void Add(StagedFile file) {
        batch.push_back(std::move(file));
        if (batch.size() >= kBatch) CommitBatch();
    }

    // Flushes the batch, then renames each file; a file that fails is reported and its page left as it was.
    void CommitBatch() {
        if (batch.empty()) return;
        std::string error;
        std::vector<std::string> errors(batch.size());
        if (!FlushStagedFiles(batch, error)) {
            for (std::size_t i = 0; i < batch.size(); ++i) {
                errors[i] = error;
                std::error_code code;
                fs::remove(batch[i].temporary, code);
            }
        } else {
            errors = CommitStagedFiles(batch);
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (errors[i].empty()) {
                if (seenFolders.insert(batch[i].target.parent_path().native()).second) folders.push_back(batch[i]);
                continue;
            }
            Complain(Utf8FromPath(batch[i].target), errors[i] + " : laiss\xC3\xA9 tel quel");
            --counts.written;
            ++counts.refused;
            ok = false;
        }
        batch.clear();
    }

    // Commits what is left and makes the new names durable; false when anything failed.
    bool Finish() {
        CommitBatch();
        std::string error;
        if (!FlushFolders(folders, error)) {
            Complain("dossier", error);
            ok = false;
        }
        return ok;
    }
};

int CheckCommand(const std::string& tableName, const std::optional<std::string>& site) {
    TableCounts rows;
    const std::optional<std::string> table = LoadTable(tableName, rows);
    if (!table) return kUsage;
    bool ok = rows.errors == 0;
    if (site) {
        SitePlan plan;
        Counts counts;
        std::vector<AuditEntry> audit;
        SiteFolder folder = OpenSiteFolder(PathFromUtf8(*site));
        ok = PlanSite(*table, folder, true, rows.good, plan, counts, &audit) && ok;
        PrintSummary(counts, true);
        std::cerr << AuditText(audit);
    }
    std::cerr << (ok ? "Aucun probl\xC3\xA8me.\n" : "Des probl\xC3\xA8mes sont signal\xC3\xA9s ci-dessus.\n");
    return ok ? kDone : kProblems;
}

int ApplyToSite(const std::string& tableName, const std::string& siteName, bool trial) {
    TableCounts rows;
    const std::optional<std::string> table = LoadTable(tableName, rows);
    if (!table) return kUsage;
    const fs::path root = PathFromUtf8(siteName);
    std::error_code code;
    if (!fs::is_directory(root, code)) {
        Complain(siteName, "dossier du site introuvable");
        return kUsage;
    }
    SiteFolder site = OpenSiteFolder(root);
    if (!trial) {
        // Temporary files of an interrupted run, in the folders this table writes to.
        std::set<fs::path> folders;
        ForEachRow(*table, [&](const PageRow& row) { folders.insert((root / PathFromUtf8(row.page)).parent_path()); });
        for (const fs::path& folder : folders) {
            for (const fs::path& removed : RemoveLeftoverTemporaries(folder)) {
                Complain(Utf8FromPath(removed), "fichier temporaire d'une ex\xC3\xA9" "cution interrompue, supprim\xC3\xA9");
            }
        }
    }
    SitePlan plan;
    Counts counts;
    const bool planned = PlanSite(*table, site, trial, rows.good, plan, counts) && rows.errors == 0;
    if (trial || !planned) {
        if (!trial) {
            std::cerr << "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : corrigez les probl\xC3\xA8mes ci-dessus.\n";
            counts.written = 0;
        }
        PrintSummary(counts, trial);
        return planned ? kDone : kProblems;
    }

    bool ok = true;
    Committer committer(counts);
    std::size_t index = 0;
    std::size_t done = 0;
    Progress progress("\xC3\x89" "criture des pages", counts.written);
    ForEachRow(*table, [&](const PageRow& row) {
        const std::size_t rowIndex = index++;
        if (!plan.write[rowIndex]) return;
        progress.Step(done++);
        std::string why;
        const std::optional<PagePlace> place = PlacePage(site, row.page, true, why);
        std::string bytes;
        if (const auto kept = plan.kept.find(rowIndex); kept != plan.kept.end()) {
            bytes = std::move(kept->second);
            plan.kept.erase(kept);
        } else if (place) {
            StampResult result = StampFile(*place, row);
            if (result.outcome == StampOutcome::NewBlock || result.outcome == StampOutcome::Replaced) {
                bytes = std::move(result.page);
            } else {
                why = "la page a chang\xC3\xA9 pendant l'ex\xC3\xA9" "cution";
            }
        }
        StagedFile file;
        if (place && why.empty() && StageFile(place->resolved, bytes, file, why)) {
            committer.Add(std::move(file));
            return;
        }
        Complain(Utf8FromPath(root / PathFromUtf8(row.page)), why + " : page laiss\xC3\xA9" "e telle quelle");
        --counts.written;
        ++counts.refused;
        ok = false;
    });
    ok = committer.Finish() && ok;
    PrintSummary(counts, false);
    return ok ? kDone : kProblems;
}

// The text file's path for a page: its extension replaced by .txt.
std::string TextFileOf(const std::string& page) {
    std::string name = page;
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return name + ".txt";
}

int ApplyAsText(const std::string& tableName, const std::string& folderName) {
    TableCounts rows;
    const std::optional<std::string> table = LoadTable(tableName, rows);
    if (!table) return kUsage;
    const fs::path root = PathFromUtf8(folderName);
    std::error_code code;
    fs::create_directories(root, code);
    SiteFolder folder = OpenSiteFolder(root);
    bool ok = rows.errors == 0;
    Counts counts;
    std::unordered_map<fs::path::string_type, int> targets;
    // First every row is checked, then the files are written: a table with any problem writes none.
    ForEachRow(*table, [&](const PageRow& row) {
        const std::string where = tableName + ", ligne " + std::to_string(row.line);
        std::string why;
        const std::optional<PagePlace> place = PlacePage(folder, TextFileOf(row.page), false, why);
        if (place) {
            const auto [previous, added] = targets.emplace(place->resolved.native(), row.line);
            if (!added) why = "m\xC3\xAAme fichier .txt que la ligne " + std::to_string(previous->second);
        }
        std::string problem;
        if (why.empty() && !EncodeForm(row.form, Encoding::Windows1252, false, &problem)) why = problem;
        if (!why.empty()) {
            Complain(where, why);
            ++counts.refused;
            ok = false;
        }
    });
    if (!ok) {
        std::cerr << "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : corrigez les probl\xC3\xA8mes ci-dessus.\n";
        PrintSummary(counts, false);
        return kProblems;
    }
    Committer committer(counts);
    Progress progress("\xC3\x89" "criture des fichiers", targets.size());
    ForEachRow(*table, [&](const PageRow& row) {
        progress.Step(counts.written + counts.unchanged);
        std::string why;
        const std::optional<PagePlace> place = PlacePage(folder, TextFileOf(row.page), false, why);
        if (!place) return;  // checked in the first pass
        const std::string bytes = BuildMetaBlock(*EncodeForm(row.form, Encoding::Windows1252, false, nullptr));
        std::string existing;
        std::error_code fileCode;
        if (fs::exists(place->resolved, fileCode) && ReadWholeFile(place->resolved, existing, why) &&
            existing == bytes) {
            ++counts.unchanged;
            return;
        }
        why.clear();
        fs::create_directories(place->resolved.parent_path(), fileCode);
        StagedFile file;
        if (!fileCode && StageFile(place->resolved, bytes, file, why)) {
            ++counts.written;
            committer.Add(std::move(file));
            return;
        }
        Complain(Utf8FromPath(place->path), fileCode ? fileCode.message() : why);
        ++counts.refused;
        ok = false;
    });
    ok = committer.Finish() && ok;
    PrintSummary(counts, false);
    return ok ? kDone : kProblems;
}

// Writes a small file whole and durably; false with the reason printed.
bool WriteSmallFile(const std::string& name, std::string_view bytes) {
    StagedFile staged;
    std::string error;
    std::vector<StagedFile> files;
    bool ok = StageFile(PathFromUtf8(name), bytes, staged, error);
    if (ok) files.push_back(staged);
    ok = ok && FlushStagedFiles(files, error) && CommitStagedFile(staged, error) && FlushFolders(files, error);
    if (!ok) Complain(name, error);
    return ok;
}

int ExtractCommand(const std::string& site, const std::optional<std::string>& output,
                   const std::optional<std::string>& report, Encoding reportEncoding) {
    const fs::path root = PathFromUtf8(site);
    std::error_code code;
    if (!fs::is_directory(root, code)) {
        Complain(site, "dossier du site introuvable");
        return kUsage;
    }
    std::vector<std::string> problems;
    const std::vector<std::string> pages = FindPages(root, problems);
    bool ok = problems.empty();
    for (const std::string& problem : problems) Complain(site, problem);

    StreamedFile file;
    std::string error;
    if (output && !OpenStreamedFile(PathFromUtf8(*output), file, error)) {
        Complain(*output, error);
        return kUsage;
    }
    if (!output) SetStdoutBinary();
    std::string buffer(kUtf8Bom);
    std::vector<std::string> header;
    for (const std::string_view column : TableColumns()) header.emplace_back(column);
    AppendCsvRecord(buffer, header);
    bool written = true;
    // Hands the rows so far to the output; the pages' rows are never all held at once.
    const auto flush = [&]() {
        if (output) {
            written = written && AppendStreamedFile(file, buffer, error);
        } else {
            ClearProgress();
            written = written && std::fwrite(buffer.data(), 1, buffer.size(), stdout) == buffer.size();
        }
        buffer.clear();
    };

    std::vector<AuditEntry> audit;
    SiteFolder folder = OpenSiteFolder(root);
    Progress progress("Lecture des pages", pages.size());
    for (const std::string& page : pages) {
        progress.Step(audit.size());
        const std::string shown = Utf8FromPath(root / PathFromUtf8(page));
        std::string why;
        std::string bytes;
        const std::optional<PagePlace> place = PlacePage(folder, page, true, why);
        if (place && !ReadWholeFile(place->resolved, bytes, why)) bytes.clear();
        ExtractedPage extracted;
        if (!why.empty() || !place) {
            extracted.problems.push_back(why);
        } else {
            extracted = ExtractPage(bytes);
        }
        audit.push_back(MakeAuditEntry(page, extracted.form.title, extracted.form.description, extracted.form.keywords));
        audit.back().problems = extracted.problems;
        audit.back().unmapped = extracted.unmapped;
        if (!extracted.problems.empty()) {
            std::string reasons;
            for (const std::string& problem : extracted.problems) reasons += (reasons.empty() ? "" : " ; ") + problem;
            Complain(shown, reasons + " : pas de ligne dans le tableau");
            ok = false;
            continue;
        }
        AppendCsvRecord(buffer, RowCells(page, extracted.form));
        if (buffer.size() > 65536) flush();
    }
    flush();
    if (output) {
        written = FinishStreamedFile(file, error) && written;
    } else {
        written = std::fflush(stdout) == 0 && written;
    }
    if (!written) {
        Complain(output.value_or("sortie standard"), error.empty() ? "\xC3\xA9" "criture impossible" : error);
        return kProblems;
    }
    ClearProgress();
    std::cerr << AuditText(audit);
    if (report && !WriteSmallFile(*report, AuditHtml(audit, reportEncoding))) ok = false;
    return ok ? kDone : kProblems;
}

// The French words for what is wrong with a command line.
std::string UsageProblem(const CLI::ParseError& error) {
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) return "argument en trop : " + what.substr(what.find(':') + 1);
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) return "argument obligatoire manquant";
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) return "valeur manquante apr\xC3\xA8s une option";
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) return "--site et --txt ne vont pas ensemble";
    return "ligne de commande incorrecte (" + what + ")";
}

// Reads the command line and runs the command it names; returns the exit code.
int Run(const std::vector<std::string>& arguments) {
    CLI::App app("zelvoria-lot");
    app.set_help_flag();
    bool help = false;
    bool version = false;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    app.require_subcommand(0, 1);
    app.fallthrough();

    std::string tableName;
    std::optional<std::string> site;
    std::optional<std::string> textFolder;
    bool trial = false;
    CLI::App* check = app.add_subcommand("verifier");
    check->add_option("TABLEAU", tableName)->required();
    check->add_option("--site", site);
    CLI::App* apply = app.add_subcommand("appliquer");
    apply->add_option("TABLEAU", tableName)->required();
    CLI::Option* siteOption = apply->add_option("--site", site);
    CLI::Option* textOption = apply->add_option("--txt", textFolder);
    siteOption->excludes(textOption);
    apply->add_flag("--essai", trial);
    std::string extractSite;
    std::optional<std::string> output;
    std::optional<std::string> report;
    std::string reportEncoding = "utf-8";
    CLI::App* extract = app.add_subcommand("extraire");
    extract->add_option("DOSSIER", extractSite)->required();
    extract->add_option("-o", output);
    extract->add_option("--rapport", report);
    extract->add_option("--rapport-encodage", reportEncoding);
    for (CLI::App* command : {check, apply, extract}) command->fallthrough();

    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - (arguments.empty() ? 0 : 1));
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        std::cerr << "zelvoria-lot : " << UsageProblem(error) << "\nzelvoria-lot --help pour l'aide.\n";
        return kUsage;
    }
    if (help) {
        std::cout << kHelp;
        return kDone;
    }
    if (version) {
        std::cout << "zelvoria-lot " ZELVORIA_VERSION_SHORT "\n";
        return kDone;
    }
    if (check->parsed()) return CheckCommand(tableName, site);
    if (extract->parsed()) {
        const std::optional<Encoding> encoding = EncodingOfLabel(reportEncoding);
        if (!encoding) {
            std::cerr << "zelvoria-lot : --rapport-encodage vaut utf-8 ou windows-1252\n";
            return kUsage;
        }
        return ExtractCommand(extractSite, output, report, *encoding);
    }
    if (apply->parsed()) {
        if (textFolder) {
            if (trial) {
                std::cerr << "zelvoria-lot : --essai va avec --site\n";
                return kUsage;
            }
            return ApplyAsText(tableName, *textFolder);
        }
        if (!site) {
            std::cerr << "zelvoria-lot : appliquer demande --site DOSSIER ou --txt DOSSIER\nzelvoria-lot --help pour l'aide.\n";
            return kUsage;
        }
        return ApplyToSite(tableName, *site, trial);
    }
    std::cerr << "zelvoria-lot : commande manquante (verifier, appliquer, extraire)\nzelvoria-lot --help pour l'aide.\n";
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        PrepareConsole();
        return Run(Utf8Arguments(argc, argv));
    } catch (const std::exception& error) {
        // Out of memory, or a file system failure no step above expected.
        std::cerr << "zelvoria-lot : erreur inattendue, arr\xC3\xAAt : " << error.what() << "\n";
    } catch (...) {
        std::cerr << "zelvoria-lot : erreur inattendue, arr\xC3\xAAt\n";
    }
    return kProblems;
}
