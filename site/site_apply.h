// Writing a table's blocks into a site's pages: planned page by page, then
// written all together or not at all, one run at a time.
#ifndef ZELVORIA_SITE_SITE_APPLY_H
#define ZELVORIA_SITE_SITE_APPLY_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page_table.h"
#include "site_folder.h"
#include "site_job.h"
#include "stamp.h"

// Hands each good row of a table to the function given, in table order; the
// table is read again each time, so that no row is held.
using RowSource = std::function<void(const std::function<void(const PageRow&)>&)>;

// What the caller is told as the work goes, every member of which may be left
// empty, and how many threads read the pages.
struct SiteEvents {
    std::function<void(std::size_t done, std::size_t total)> progress;
    std::function<bool()> stopRequested;  // checked between pages, and last just before the first rename
    unsigned threads = 0;                 // pages read at once; 0: one per core (see ordered_work.h)
};

// The values a row writes on its page as the page is now, or nothing with the reasons the page is refused
// (for example a value the row changes that the page's own changed too). It may run on any thread for
// any page: it touches nothing shared. index: the row's place among the good rows; row is a copy.
using RowOnPage = std::function<std::optional<PageForm>(std::size_t index, const PageRow& row, std::string_view page,
                                                        std::vector<std::string>& problems)>;

// What the plan decided for one page of the table.
struct PagePlanned {
    std::size_t index = 0;      // the row's place among the good rows
    const PageRow* row = nullptr;  // a copy of the row, while onPage runs
    std::string shown;          // the page as messages name it
    StampResult result;         // outcome, problems, tags taken over; the new bytes, only while onPage runs
    std::optional<PageForm> values;  // what the page was stamped with, when RowOnPage gave it
    bool valuesRefused = false;      // RowOnPage refused the page
    const PageForm& Values() const { return values ? *values : row->form; }
};

// A page that could not be written, and why (French).
struct WriteFailure {
    std::string shown;
    std::string reason;
};

struct SitePlan {
    std::vector<std::size_t> writes;             // the pages to write, by index among the good rows
    std::vector<WriteFailure> stagingFailures;   // pages that could not be staged (when staging)
    std::size_t unchanged = 0;
    std::size_t refused = 0;
    bool stopped = false;
};

// Plans every page of the table: reads and stamps each in memory and tells
// onPage what would happen to it, row after row in the table's order, on the
// calling thread; the pages are read and stamped on events.threads threads
// (see ordered_work.h). Nothing is written, unless job is given:
// then each new page goes at once into the job (staged beside its page), so
// that each page is read and stamped once; the caller commits or aborts it.
// Staging stops at the first failure. rowOnPage, when given, says what each
// row writes on its page as read now; else the row's values are written.
SitePlan PlanSite(const SiteFolder& site, const RowSource& rows, std::size_t rowCount,
                  const std::function<void(const PagePlanned&)>& onPage, const SiteEvents& events = {},
                  SiteJob* job = nullptr, const RowOnPage& rowOnPage = {});

// The good row of a table at index (its place among them), read on whichever thread asks: any number of
// calls may run at once. The caller owns the row.
using RowAt = std::function<PageRow(std::size_t index)>;

// The same plan, each row read by rowAt on the pool that reads its page, rowCount rows: the calling
// thread only hands out the indexes and takes the results.
SitePlan PlanSite(const SiteFolder& site, const RowAt& rowAt, std::size_t rowCount,
                  const std::function<void(const PagePlanned&)>& onPage, const SiteEvents& events = {},
                  SiteJob* job = nullptr, const RowOnPage& rowOnPage = {});

// The job's failures, each named as the table names its page (a failure of
// the whole job by the site's name). Failures are few: the table is read
// again for their names rather than every name being kept.
std::vector<WriteFailure> NameFailures(const SiteFolder& site, const RowSource& rows,
                                       const std::vector<JobFailure>& failures);

#endif
