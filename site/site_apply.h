// Writing a table's blocks into a site's pages: planned page by page, then
// written all together or not at all, one run at a time.
#ifndef ZELVORIA_SITE_SITE_APPLY_H
#define ZELVORIA_SITE_SITE_APPLY_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "change_set.h"
#include "page_table.h"
#include "site_folder.h"
#include "stamp.h"

// Hands each good row of a table to the function given, in table order; the
// table is read again each time, so that no row is held.
using RowSource = std::function<void(const std::function<void(const PageRow&)>&)>;

// What the caller is told as the work goes; every member may be left empty.
struct SiteEvents {
    std::function<void(std::size_t done, std::size_t total)> progress;
    std::function<bool()> stopRequested;  // checked between pages, and last just before the first rename
};

// One site held by this run alone (see FolderLock).
class SiteLock {
public:
    // Takes the site; false with a French reason, busy when another run holds it.
    bool Take(const SiteFolder& site, bool& busy, std::string& error);

private:
    FolderLock lock_;
};

// The French words for a site another run holds.
std::string SiteBusyMessage();

// What the plan decided for one page of the table.
struct PagePlanned {
    const PageRow* row = nullptr;
    std::string shown;          // the page as messages name it
    StampResult result;         // outcome, problems, tags taken over; the new bytes, only while onPage runs
};

// A page that could not be written, and why (French).
struct WriteFailure {
    std::string shown;
    std::string reason;
};

// A page to write.
struct PlannedWrite {
    std::size_t row = 0;  // index among the good rows
};

struct SitePlan {
    std::vector<PlannedWrite> writes;            // in the order they were staged
    std::vector<WriteFailure> stagingFailures;   // pages that could not be staged (when staging)
    std::size_t unchanged = 0;
    std::size_t refused = 0;
    bool stopped = false;
};

// Plans every page of the table: reads and stamps each in memory and tells
// onPage what would happen to it. Nothing is written, unless stage is given:
// then each new page goes at once into a temporary file beside its page, so
// that each page is read and stamped once; the caller commits or aborts the
// change set.
SitePlan PlanSite(const SiteFolder& site, const RowSource& rows, std::size_t rowCount,
                  const std::function<void(const PagePlanned&)>& onPage, const SiteEvents& events = {},
                  ChangeSet* stage = nullptr);

struct WriteOutcome {
    std::size_t written = 0;
    bool beforeRename = true;  // nothing at all was replaced
    bool stopped = false;
    std::vector<WriteFailure> failures;
};

// Puts the pages a plan staged in place (see ChangeSet::Commit): a failure
// before the first rename, or a stop asked by then, leaves every page as it
// was. The change set is spent.
WriteOutcome CommitStaged(const SiteFolder& site, const RowSource& rows, const SitePlan& plan, ChangeSet& staged,
                          const SiteEvents& events = {});

// The commit failures of a plan's staged pages, each named as the table names its page.
std::vector<WriteFailure> NameFailures(const SiteFolder& site, const RowSource& rows, const SitePlan& plan,
                                       const std::vector<ChangeSet::Failure>& failures);

// The folders where the table's pages live (existing ones only), for leftover temporaries.
std::vector<fs::path> FoldersOfRows(const SiteFolder& site, const RowSource& rows);

#endif
