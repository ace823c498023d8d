#include "site_job.h"

#include <algorithm>

namespace {

// The first line of a run's journal, which tells it from a user's file of the same name.
std::string JournalHeader(std::string_view run) { return "zelvoria journal " + std::string(run) + "\n"; }

// A journal names folders: one longer than this is no journal (and is not read whole).
constexpr std::uint64_t kLongestJournal = 64u << 20;

// Removes what the ended run whose journal this is staged, then the journal.
// The journal's second line is that run's folder, and each folder it lists is
// found again under the folder the journal is in now (the site may have moved
// since); a folder that, links followed, is not that one inside the site is
// no run's and is left alone. The removed files go in removed.
void FinishEndedRun(const fs::path& root, const fs::path& journal, const std::string& run,
                    std::vector<fs::path>& removed) {
    // Only a regular file that begins as this program begins its journals is
    // one: any other is a user's, and stays.
    FileInfo info;
    std::string lines;
    std::string error;
    if (IsLinkName(journal) || !InspectFile(journal, info, error) || info.size > kLongestJournal ||
        !ReadRegularFile(journal, lines, error) || lines.compare(0, JournalHeader(run).size(), JournalHeader(run)) != 0) {
        return;
    }
    const SiteFolder site{root, "", '/', root, {}};
    const fs::path here = FolderOf(journal);
    fs::path runRoot;
    bool fromWindows = false;
    bool everyFolderRead = true;
    std::vector<FolderEntry> entries;
    for (std::size_t start = JournalHeader(run).size(); start < lines.size();) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        std::string line = lines.substr(start, end - start);
        start = end + 1;
        // A journal of the Windows build (a site written under Wine too) names
        // its folders from a drive (Z:\site\a), with '\' between them, which
        // POSIX takes as part of a name: it is read with '/', which both take.
        if (runRoot.empty()) fromWindows = line.rfind('/', 0) != 0;
        if (fromWindows) std::replace(line.begin(), line.end(), '\\', '/');
        const fs::path listed = PathFromUtf8(line);
        if (runRoot.empty()) {
            runRoot = listed;
            continue;
        }
        const fs::path relative = listed.lexically_relative(runRoot);
        if (relative.empty() || *relative.begin() == "..") continue;
        const fs::path candidate = relative == "." ? here : (here / relative).lexically_normal();
        fs::path folder;
        if (ResolvePath(candidate, folder, error) != ResolveFailure::None || NameKey(folder) != NameKey(candidate) ||
            (NameKey(folder) != NameKey(root) && !InsideSite(site, folder))) {
            continue;
        }
        if (!ListFolder(folder, entries, error)) {
            everyFolderRead = false;
            continue;
        }
        for (const FolderEntry& entry : entries) {
            if (entry.kind != EntryKind::File || !IsStagedTemporaryOf(entry.name, run)) continue;
            if (RemoveFile(folder / entry.name)) removed.push_back(folder / entry.name);
        }
    }
    // A folder that could not be read keeps the journal, for a later run to finish.
    if (everyFolderRead) RemoveFile(journal);
}

}  // namespace

bool SiteJob::Begin(const SiteFolder& site, bool& busy, std::string& error) {
    held_ = lock_.Take(site.resolved, busy, error);
    if (!held_) return false;
    root_ = site.resolved;
    run_ = NewRunId();
    journalPath_ = root_ / JournalName(run_);
    Tidy(root_ / "x");
    return true;
}

void SiteJob::Reserve(std::size_t count) {
    changes_.Reserve(count);
    rowOfStaged_.reserve(count);
}

void SiteJob::Tidy(const fs::path& target) {
    // The lock keeps out every run on this folder and on any folder inside or
    // around the site: a journal found in the site is an ended run's.
    const fs::path folder = FolderOf(target);
    if (!held_ || !tidiedFolders_.insert(NameKey(folder)).second) return;
    std::vector<FolderEntry> entries;
    std::string error;
    if (!ListFolder(folder, entries, error)) return;
    for (const FolderEntry& entry : entries) {
        const std::string run = entry.kind == EntryKind::File ? RunOfJournal(entry.name) : std::string();
        if (!run.empty() && run != run_) FinishEndedRun(root_, folder / entry.name, run, leftovers_);
    }
}

bool SiteJob::Stage(std::size_t row, const fs::path& target, std::string_view bytes, const FileInfo* expected,
                    std::string& error) {
    if (!held_) {
        error = "dossier non verrouill\xC3\xA9 : rien n'est \xC3\xA9" "crit";
        return false;
    }
    Tidy(target);
    const fs::path folder = FolderOf(target);
    // The journal names the folder before anything is staged in it, so that a
    // later run can finish what this one leaves if it is killed.
    if (journalFolders_.insert(NameKey(folder)).second) {
        if (journalFolders_.size() == 1 && !journal_.Create(journalPath_, error)) {
            journalFolders_.clear();  // nothing made: nothing to remove
            error = "journal de l'ex\xC3\xA9" "cution : " + error;
            return false;
        }
        if (journalFolders_.size() == 1 && !journal_.Append(JournalHeader(run_) + Utf8FromPath(root_) + "\n", error)) {
            RemoveJournal();
            error = "journal de l'ex\xC3\xA9" "cution : " + error;
            return false;
        }
        if (!journal_.Append(Utf8FromPath(folder) + "\n", error)) {
            error = "journal de l'ex\xC3\xA9" "cution : " + error;
            return false;
        }
    }
    const std::optional<FileInfo> was = expected != nullptr ? std::optional<FileInfo>(*expected) : std::nullopt;
    if (!changes_.Stage(target, run_, stagedCount_++, bytes, was, error)) return false;
    rowOfStaged_.push_back(row);
    if (expected != nullptr && expected->links > 1) linked_.push_back({row, *expected, target.native(), std::string(bytes)});
    return true;
}

bool SiteJob::StageOtherNames(const SiteFolder& site, std::string& shown, std::string& error) {
    if (linked_.empty()) return true;
    std::set<fs::path::string_type> staged;
    for (const LinkedPage& page : linked_) staged.insert(NameKey(page.target));
    const std::vector<LinkedPage> linked = std::move(linked_);
    linked_.clear();
    const SiteWalk walk = WalkSite(site);
    // A folder the walk could not read may hold another name: nothing is written without it.
    if (!walk.problems.empty()) {
        shown = site.shown;
        error = "autres noms d'une page (liens physiques) : " + walk.problems.front();
        return false;
    }
    for (const std::string& name : walk.pages) {
        std::string why;
        const std::optional<PagePlace> place = PlacePage(site, name, PlaceRule::MustExist, why);
        if (!place || place->info.links < 2 || staged.count(NameKey(place->resolved)) != 0) continue;
        const auto same = std::find_if(linked.begin(), linked.end(), [&](const LinkedPage& page) {
            return page.info.volume == place->info.volume && page.info.index == place->info.index;
        });
        if (same == linked.end()) continue;
        staged.insert(NameKey(place->resolved));
        if (!Stage(same->row, place->resolved, same->bytes, &place->info, error)) {
            shown = ShownPath(site, name);
            return false;
        }
        otherNames_.emplace_back(changes_.Size() - 1, ShownPath(site, name));
    }
    linked_.clear();  // the other names were staged as pages of their own
    return true;
}

JobOutcome SiteJob::Commit(const std::function<bool()>& stopRequested) {
    JobOutcome outcome;
    const std::size_t count = changes_.Size();
    const std::vector<ChangeSet::Failure> failures = changes_.Commit(outcome.beforeRename, stopRequested);
    outcome.stopped = outcome.beforeRename && failures.empty() && count > 0;
    std::size_t failedFiles = 0;
    for (const ChangeSet::Failure& failure : failures) {
        const bool oneFile = failure.index < rowOfStaged_.size();
        failedFiles += oneFile && !outcome.beforeRename ? 1 : 0;
        outcome.failures.push_back({oneFile ? rowOfStaged_[failure.index] : JobFailure::kWholeJob, failure.reason, {}});
        for (const auto& [index, name] : otherNames_) {
            if (index != failure.index || outcome.beforeRename) continue;
            // The page under its table's name is new now, and this name a file of its own: a run finishes it only
            // from a row of its own.
            outcome.failures.back().shown = name;
            outcome.failures.back().reason += " : cet autre nom de la page garde l'ancienne version ; "
                                              "ajoutez-le au tableau pour l'\xC3\xA9" "crire aussi";
        }
    }
    outcome.written = outcome.beforeRename ? 0 : count - failedFiles;
    rowOfStaged_.clear();
    linked_.clear();
    otherNames_.clear();
    RemoveJournal();
    return outcome;
}

void SiteJob::Abort() {
    changes_.Abort();
    rowOfStaged_.clear();
    linked_.clear();
    otherNames_.clear();
    RemoveJournal();
}

void SiteJob::RemoveJournal() {
    if (journalFolders_.empty()) return;
    journal_.Close();
    RemoveFile(journalPath_);
    journalFolders_.clear();
}

std::string SiteBusyMessage() {
    // The other may be zelvoria-lot or the site window, whose plan holds the site while the user confirms it.
    return "zelvoria-lot ou Zelvoria Site \xC3\xA9" "crit d\xC3\xA9j\xC3\xA0 dans ce dossier, ou dans un dossier "
           "qui le contient ou qu'il contient ; attendez que ce soit fini, puis recommencez";
}
