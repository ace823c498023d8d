// One run's writing into a folder (a site's pages, or the window's .txt
// files): the folder held by this run alone, each new file staged beside the
// one it replaces, then every file put in place, or none. zelvoria-lot and
// the site window write through this and nothing else.
#ifndef ZELVORIA_SITE_SITE_JOB_H
#define ZELVORIA_SITE_SITE_JOB_H

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "change_set.h"
#include "site_folder.h"

// A file of the job that did not reach its place, and why (French).
struct JobFailure {
    static constexpr std::size_t kWholeJob = static_cast<std::size_t>(-1);
    std::size_t row = kWholeJob;  // the row whose file it is; kWholeJob when it concerns them all
    std::string reason;
    std::string shown;            // set for another name of the row's page (a hard link), as messages name it
};

struct JobOutcome {
    std::size_t written = 0;
    bool beforeRename = true;  // nothing at all was replaced
    bool stopped = false;      // a stop asked before the first rename: nothing replaced
    std::vector<JobFailure> failures;
};

class SiteJob {
public:
    SiteJob() = default;
    SiteJob(const SiteJob&) = delete;
    SiteJob& operator=(const SiteJob&) = delete;
    // Removes whatever is still staged, then the journal; the lock goes with the job.
    ~SiteJob() { Abort(); }

    // Takes the folder for this run alone: no other run may write in it, nor
    // in a folder inside or around it. False with a French reason; busy when
    // another run holds it.
    bool Begin(const SiteFolder& site, bool& busy, std::string& error);

    // Once per folder, finds the journals ended runs left in the folder of
    // target and removes the files they staged (see Leftovers): the lock keeps
    // out every run that could still own one.
    void Tidy(const fs::path& target);

    // Stages the row's new bytes beside target (placed in the folder, links
    // followed), tidying its folder first; the folder goes in the job's
    // journal. expected, when given, is what target was when it was read: it
    // must be so still when the job commits.
    bool Stage(std::size_t row, const fs::path& target, std::string_view bytes, const FileInfo* expected,
               std::string& error);

    // A page with other names (hard links) gets the same new bytes under each
    // of its names the site holds, each replaced by its own rename: every name
    // shows the new block, and a name outside the site (a backup made of hard
    // links) keeps the old page. Walks the site only when such a page was
    // staged. False with the name (as messages show it) and the reason when one cannot be staged.
    bool StageOtherNames(const SiteFolder& site, std::string& shown, std::string& error);

    // Puts every staged file in place (see ChangeSet::Commit); failures by row.
    // The job is spent; the lock stays until the job goes.
    JobOutcome Commit(const std::function<bool()>& stopRequested = {});

    // Removes every staged file; nothing is replaced.
    void Abort();

    std::size_t Staged() const { return changes_.Size(); }
    void Reserve(std::size_t count);
    // Staged temporaries of ended runs this job removed.
    const std::vector<fs::path>& Leftovers() const { return leftovers_; }

private:
    // A staged page that has other names, waiting for StageOtherNames.
    struct LinkedPage {
        std::size_t row;
        FileInfo info;
        fs::path::string_type target;
        std::string bytes;
    };
    void RemoveJournal();

    FolderLock lock_;
    bool held_ = false;
    fs::path root_;
    std::string run_;
    OutputFile journal_;
    fs::path journalPath_;
    std::size_t stagedCount_ = 0;  // for the temporaries' names
    ChangeSet changes_;
    std::vector<std::size_t> rowOfStaged_;  // in the change set's order
    std::set<fs::path::string_type> tidiedFolders_;
    std::set<fs::path::string_type> journalFolders_;
    std::vector<LinkedPage> linked_;
    std::vector<std::pair<std::size_t, std::string>> otherNames_;  // staged index, the name as messages show it
    std::vector<fs::path> leftovers_;
};

// The French words for a folder another run holds.
std::string SiteBusyMessage();

#endif
