// zelvoria-lot: the meta blocks of a whole site from one table of pages.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <set>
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

// Prints a problem on stderr.
void Complain(const std::string& where, const std::string& what) { std::cerr << where << " : " << what << "\n"; }

// A progress line on stderr for long runs, only when a person watches it.
class Progress {
public:
    Progress(const char* what, std::size_t total) : what_(what), total_(total), shown_(StderrIsTerminal()) {}
    ~Progress() {
        if (drawn_) std::cerr << "\r\x1B[K" << std::flush;
    }
    void Step(std::size_t done) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        drawn_ = true;
        std::cerr << "\r" << what_ << " " << done << "/" << total_ << std::flush;
    }

private:
    const char* what_;
    std::size_t total_;
    bool shown_;
    bool drawn_ = false;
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
    std::cerr << (trial ? "Essai : " : "") << Plural(counts.written, trial ? "page \xC3\xA0 \xC3\xA9" "crire" : "page \xC3\xA9" "crite",
                                               trial ? "pages \xC3\xA0 \xC3\xA9" "crire" : "pages \xC3\xA9" "crites")
              << ", " << Plural(counts.unchanged, "inchang\xC3\xA9" "e", "inchang\xC3\xA9" "es") << ", "
              << Plural(counts.refused, "refus\xC3\xA9" "e", "refus\xC3\xA9" "es") << ".\n";
}

// Reads the table; nothing when it cannot be used (the reason is printed).
std::optional<PageTable> LoadTable(const std::string& tableName) {
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(PathFromUtf8(tableName), bytes, error)) {
        Complain(tableName, error);
        return std::nullopt;
    }
    PageTable table = ReadPageTable(bytes);
    if (!table.fatal.empty()) {
        Complain(tableName, table.fatal);
        return std::nullopt;
    }
    for (const TableMessage& note : table.notes) {
        Complain(tableName + ", ligne " + std::to_string(note.line), "avertissement : " + note.text);
    }
    for (const TableMessage& problem : table.errors) {
        Complain(tableName + ", ligne " + std::to_string(problem.line), problem.text);
    }
    return table;
}

// Where a page of the table lives, once checked to stay inside the folder.
struct PagePlace {
    fs::path path;      // the page as the table names it
    fs::path resolved;  // the file really written, links followed
};

// Finds a row's file under root; nothing, with a reason, when it may not be used.
std::optional<PagePlace> PlacePage(const fs::path& root, const std::string& page, bool mustExist, std::string& why) {
    PagePlace place;
    place.path = root / PathFromUtf8(page);
    std::error_code code;
    if (mustExist && !fs::is_regular_file(place.path, code)) {
        why = fs::exists(place.path, code) ? "ce n'est pas un fichier" : "page introuvable";
        return std::nullopt;
    }
    place.resolved = fs::weakly_canonical(place.path, code);
    const fs::path canonicalRoot = fs::weakly_canonical(root, code);
    if (code) {
        why = "chemin illisible : " + code.message();
        return std::nullopt;
    }
    const auto [rootEnd, pathEnd] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), place.resolved.begin(),
                                                  place.resolved.end());
    if (rootEnd != canonicalRoot.end() || pathEnd == place.resolved.end()) {
        why = "un lien m\xC3\xA8ne hors du dossier : page refus\xC3\xA9" "e";
        return std::nullopt;
    }
    return place;
}

// What the plan decided for one page.
struct PlannedPage {
    const PageRow* row;
    PagePlace place;
    StampOutcome outcome;
};

// Reads one page and stamps it in memory; prints what goes wrong.
StampResult StampFile(const PagePlace& place, const PageRow& row) {
    std::string bytes;
    std::string error;
    StampResult result;
    if (!ReadWholeFile(place.resolved, bytes, error)) {
        result.problems.push_back(error);
        return result;
    }
    result = StampPage(bytes, row.form);
    return result;
}

// The --site plan: each page read and stamped in memory, problems printed; the pages to write.
bool PlanSite(const PageTable& table, const fs::path& root, bool listEachPage,
              std::vector<PlannedPage>& plan, Counts& counts, std::vector<AuditEntry>* audit = nullptr) {
    bool ok = table.errors.empty();
    std::set<fs::path> seen;
    Progress progress("Lecture des pages", table.rows.size());
    for (const PageRow& row : table.rows) {
        progress.Step(plan.size());
        const std::string shown = Utf8FromPath(root / PathFromUtf8(row.page));
        std::string why;
        const std::optional<PagePlace> place = PlacePage(root, row.page, true, why);
        if (place && !seen.insert(place->resolved).second) why = "m\xC3\xAAme fichier qu'une page plus haut";
        if (place && why.empty() && IsReadOnly(place->resolved)) why = "page en lecture seule";
        if (audit != nullptr) {
            audit->push_back({row.page, {}, row.form.title, row.form.description, CountCharacters(row.form.keywords), {}});
        }
        if (!why.empty() || !place) {
            Complain(shown, why + " (ligne " + std::to_string(row.line) + ")");
            if (audit != nullptr) audit->back().problems.push_back(why);
            ++counts.refused;
            ok = false;
            continue;
        }
        const StampResult result = StampFile(*place, row);
        if (audit != nullptr) audit->back().problems = result.problems;
        for (const std::string& problem : result.problems) {
            Complain(shown, problem + " (ligne " + std::to_string(row.line) + ")");
        }
        if (result.outcome == StampOutcome::Refused) {
            ++counts.refused;
            ok = false;
            continue;
        }
        if (listEachPage) {
            std::cout << shown << " : " << OutcomeWords(result.outcome) << "\n";
            for (const std::string& removed : result.removed) std::cout << "  balise retir\xC3\xA9" "e : " << removed << "\n";
        }
        for (const std::string& warning : result.warnings) Complain(shown, "avertissement : " + warning);
        (result.outcome == StampOutcome::Unchanged ? counts.unchanged : counts.written) += 1;
        if (result.outcome != StampOutcome::Unchanged) plan.push_back({&row, *place, result.outcome});
    }
    return ok;
}

// Writes every staged file's bytes durably, then gives each its name; returns false when one failed.
bool CommitAll(std::vector<StagedFile>& staged, Counts& counts) {
    bool ok = true;
    std::string error;
    if (!FlushStagedFiles(staged, error)) {
        for (const StagedFile& file : staged) {
            Complain(Utf8FromPath(file.target), error + " : page laiss\xC3\xA9" "e telle quelle");
            fs::remove(file.temporary);
        }
        counts.written -= staged.size();
        counts.refused += staged.size();
        return false;
    }
    std::vector<StagedFile> committed;
    for (const StagedFile& file : staged) {
        if (CommitStagedFile(file, error)) {
            committed.push_back(file);
        } else {
            Complain(Utf8FromPath(file.target), error + " : page laiss\xC3\xA9" "e telle quelle");
            --counts.written;
            ++counts.refused;
            ok = false;
        }
    }
    if (!FlushFolders(committed, error)) {
        Complain("dossier", error);
        ok = false;
    }
    return ok;
}

int CheckCommand(const std::string& tableName, const std::optional<std::string>& site) {
    const std::optional<PageTable> table = LoadTable(tableName);
    if (!table) return kUsage;
    bool ok = table->errors.empty();
    if (site) {
        std::vector<PlannedPage> plan;
        Counts counts;
        std::vector<AuditEntry> audit;
        ok = PlanSite(*table, PathFromUtf8(*site), true, plan, counts, &audit) && ok;
        PrintSummary(counts, true);
        std::cerr << AuditText(audit);
    }
    std::cerr << (ok ? "Aucun probl\xC3\xA8me.\n" : "Des probl\xC3\xA8mes sont signal\xC3\xA9s ci-dessus.\n");
    return ok ? kDone : kProblems;
}

int ApplyToSite(const std::string& tableName, const std::string& site, bool trial) {
    const std::optional<PageTable> table = LoadTable(tableName);
    if (!table) return kUsage;
    const fs::path root = PathFromUtf8(site);
    std::error_code code;
    if (!fs::is_directory(root, code)) {
        Complain(site, "dossier du site introuvable");
        return kUsage;
    }
    if (!trial) {
        // Temporary files of an interrupted run, in the folders this table writes to.
        std::set<fs::path> folders;
        for (const PageRow& row : table->rows) folders.insert((root / PathFromUtf8(row.page)).parent_path());
        for (const fs::path& folder : folders) {
            for (const fs::path& removed : RemoveLeftoverTemporaries(folder)) {
                Complain(Utf8FromPath(removed), "fichier temporaire d'une ex\xC3\xA9" "cution interrompue, supprim\xC3\xA9");
            }
        }
    }
    std::vector<PlannedPage> plan;
    Counts counts;
    const bool planned = PlanSite(*table, root, trial, plan, counts);
    if (trial || !planned) {
        if (!planned && !trial) {
            std::cerr << "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : corrigez les probl\xC3\xA8mes ci-dessus.\n";
            counts.written = 0;
        }
        PrintSummary(counts, trial);
        return planned ? kDone : kProblems;
    }

    bool ok = true;
    std::vector<StagedFile> staged;
    Progress progress("\xC3\x89" "criture des pages", plan.size());
    for (const PlannedPage& planned_page : plan) {
        progress.Step(staged.size());
        const std::string shown = Utf8FromPath(planned_page.place.path);
        const StampResult result = StampFile(planned_page.place, *planned_page.row);
        std::string error;
        StagedFile file;
        if (result.outcome == StampOutcome::Refused || result.outcome == StampOutcome::Unchanged) {
            error = "la page a chang\xC3\xA9 pendant l'ex\xC3\xA9" "cution";
        } else if (StageFile(planned_page.place.resolved, result.page, file, error)) {
            staged.push_back(file);
            continue;
        }
        Complain(shown, error + " : page laiss\xC3\xA9" "e telle quelle");
        --counts.written;
        ++counts.refused;
        ok = false;
    }
    ok = CommitAll(staged, counts) && ok;
    PrintSummary(counts, false);
    return ok ? kDone : kProblems;
}

int ApplyAsText(const std::string& tableName, const std::string& folder) {
    const std::optional<PageTable> table = LoadTable(tableName);
    if (!table) return kUsage;
    const fs::path root = PathFromUtf8(folder);
    bool ok = table->errors.empty();
    Counts counts;
    struct TextFile {
        PagePlace place;
        std::string bytes;
    };
    std::vector<TextFile> files;
    std::map<fs::path, int> targets;
    for (const PageRow& row : table->rows) {
        std::string page = row.page;
        const std::size_t slash = page.rfind('/');
        const std::size_t dot = page.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) page.erase(dot);
        page += ".txt";
        const std::string where = tableName + ", ligne " + std::to_string(row.line);
        std::string why;
        std::optional<PagePlace> place = PlacePage(root, page, false, why);
        if (place) {
            const auto [previous, added] = targets.emplace(place->resolved, row.line);
            if (!added) why = "m\xC3\xAAme fichier .txt que la ligne " + std::to_string(previous->second);
        }
        std::string problem;
        const std::optional<PageForm> encoded = EncodeForm(row.form, Encoding::Windows1252, false, &problem);
        if (!encoded) why = problem;
        if (!why.empty() || !place) {
            Complain(where, why);
            ++counts.refused;
            ok = false;
            continue;
        }
        files.push_back({*place, BuildMetaBlock(*encoded)});
    }
    if (!ok) {
        std::cerr << "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : corrigez les probl\xC3\xA8mes ci-dessus.\n";
        PrintSummary(counts, false);
        return kProblems;
    }
    std::vector<StagedFile> staged;
    Progress progress("\xC3\x89" "criture des fichiers", files.size());
    for (const TextFile& file : files) {
        progress.Step(staged.size() + counts.unchanged);
        std::string existing;
        std::string error;
        std::error_code code;
        if (fs::exists(file.place.resolved, code) && ReadWholeFile(file.place.resolved, existing, error) &&
            existing == file.bytes) {
            ++counts.unchanged;
            continue;
        }
        fs::create_directories(file.place.resolved.parent_path(), code);
        StagedFile stagedFile;
        if (!code && StageFile(file.place.resolved, file.bytes, stagedFile, error)) {
            staged.push_back(stagedFile);
            ++counts.written;
            continue;
        }
        Complain(Utf8FromPath(file.place.path), code ? code.message() : error);
        ++counts.refused;
        ok = false;
    }
    ok = CommitAll(staged, counts) && ok;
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
            written = written && std::fwrite(buffer.data(), 1, buffer.size(), stdout) == buffer.size();
        }
        buffer.clear();
    };

    std::vector<AuditEntry> audit;
    Progress progress("Lecture des pages", pages.size());
    for (const std::string& page : pages) {
        progress.Step(audit.size());
        const std::string shown = Utf8FromPath(root / PathFromUtf8(page));
        std::string why;
        std::string bytes;
        const std::optional<PagePlace> place = PlacePage(root, page, true, why);
        if (place && !ReadWholeFile(place->resolved, bytes, why)) bytes.clear();
        ExtractedPage extracted;
        if (!why.empty() || !place) {
            extracted.problems.push_back(why);
        } else {
            extracted = ExtractPage(bytes);
        }
        audit.push_back({page, extracted.problems, extracted.form.title, extracted.form.description,
                         CountCharacters(extracted.form.keywords), extracted.unmapped});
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
