#include "site_job.h"

bool SiteJob::Begin(const SiteFolder& site, bool& busy, std::string& error) {
    held_ = lock_.Take(site.resolved, busy, error);
    return held_;
}

void SiteJob::Reserve(std::size_t count) {
    changes_.Reserve(count);
    rowOfStaged_.reserve(count);
}

void SiteJob::Tidy(const fs::path& target) {
    // The lock keeps out every other run that stages in this folder: a staged
    // temporary found here was left by a run that ended before its commit.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!held_ || !cleanedFolders_.insert(NameKey(folder)).second) return;
    for (fs::path& removed : RemoveLeftoverTemporaries(folder)) leftovers_.push_back(std::move(removed));
}

bool SiteJob::Stage(std::size_t row, const fs::path& target, std::string_view bytes, const FileInfo* expected,
                    std::string& error) {
    if (!held_) {
        error = "dossier non verrouill\xC3\xA9 : rien n'est \xC3\xA9" "crit";
        return false;
    }
    Tidy(target);
    const std::optional<FileInfo> was = expected != nullptr ? std::optional<FileInfo>(*expected) : std::nullopt;
    if (!changes_.Stage(target, bytes, was, error)) return false;
    rowOfStaged_.push_back(row);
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
        outcome.failures.push_back({oneFile ? rowOfStaged_[failure.index] : JobFailure::kWholeJob, failure.reason});
    }
    outcome.written = outcome.beforeRename ? 0 : count - failedFiles;
    rowOfStaged_.clear();
    return outcome;
}

void SiteJob::Abort() {
    changes_.Abort();
    rowOfStaged_.clear();
}

std::string SiteBusyMessage() {
    // The other may be zelvoria-lot or the site window, whose plan holds the site while the user confirms it.
    return "zelvoria-lot ou Zelvoria Site \xC3\xA9" "crit d\xC3\xA9j\xC3\xA0 dans ce dossier, ou dans un dossier "
           "qui le contient ou qu'il contient ; attendez que ce soit fini, puis recommencez";
}
