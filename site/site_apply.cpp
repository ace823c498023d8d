#include "site_apply.h"

#include <algorithm>
#include <memory_resource>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ordered_work.h"

namespace {

// Identity of a file, whatever name reached it.
struct FileIdentity {
    std::uint64_t volume;
    std::uint64_t index;
    bool operator<(const FileIdentity& other) const {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};

// A row of the table for the pool: a copy of it, as the table hands its rows for the time of a call
// only, or nothing when the pool reads it.
struct RowToPlan {
    std::size_t index;  // among the good rows
    std::optional<PageRow> row;
};

// What the pool made of a row's page: placed, read, and stamped unless refused.
struct RowPlanned {
    std::optional<PageRow> row;  // the row, when the pool read it
    std::optional<PagePlace> place;
    std::string why;      // why the page could not be placed or read, or empty
    PagePlanned planned;  // its row not set yet: the calling thread points it at the row it holds
};

// The new bytes' buffers of pages staged, handed back to the pool to stamp the next pages in: made for each
// page on the pool and freed on the calling thread, tens of thousands of them would leave the heap full of
// holes among what the calling thread keeps (some 9 MB at 40,000 pages under Wine).
class SpareBuffers {
public:
    std::string Take() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.empty()) return {};
        std::string buffer = std::move(spare_.back());
        spare_.pop_back();
        return buffer;
    }
    void Give(std::string&& buffer) {
        // As many as there are pages in flight; a page of many megabytes keeps no room for the others.
        constexpr std::size_t kKept = 256;
        constexpr std::size_t kLargest = std::size_t{1} << 20;
        if (buffer.capacity() > kLargest) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.size() < kKept) spare_.push_back(std::move(buffer));
    }

private:
    std::mutex mutex_;
    std::vector<std::string> spare_;
};

// The plan of both PlanSite: feed hands each row's item to the pool (through the function it is given),
// the items' rows read on the pool by rowAt when they come without one.
SitePlan Plan(const SiteFolder& site, const std::function<void(const std::function<void(RowToPlan)>&)>& feed,
              const RowAt& rowAt, std::size_t rowCount, const std::function<void(const PagePlanned&)>& onPage,
              const SiteEvents& events, SiteJob* job, const RowOnPage& rowOnPage) {
    SitePlan plan;
    plan.writes.reserve(rowCount);
    if (job != nullptr) job->Reserve(rowCount);
    // The files seen, their nodes in one block of their own freed at once: 40,000 small nodes made among the
    // pages' buffers would leave holes the heap keeps.
    std::pmr::monotonic_buffer_resource seenRoom(std::max<std::size_t>(4096, rowCount * 48));
    std::pmr::set<FileIdentity> seen(&seenRoom);
    SpareBuffers spares;
    // Each row's page is placed, read and stamped on the pool; what is shared (the files seen, the
    // job, the counts, onPage) is the calling thread's, row after row in the table's order.
    OrderedWork<RowToPlan, RowPlanned> pages(
        events.threads,
        [&site, &rowAt, &rowOnPage, &spares](const RowToPlan& item) {
            RowPlanned row;
            if (!item.row) row.row = rowAt(item.index);
            const PageRow& pageRow = item.row ? *item.row : *row.row;
            PagePlanned& planned = row.planned;
            planned.index = item.index;
            planned.shown = ShownPath(site, pageRow.page);
            std::string& bytes = PageBuffer();
            if (PlaceAndRead(site, pageRow.page, row.place, bytes, row.why) && row.place->info.readOnly) {
                row.why = "page en lecture seule";
            }
            if (row.why.empty() && rowOnPage) {
                planned.values = rowOnPage(item.index, pageRow, bytes, planned.result.problems);
                planned.valuesRefused = !planned.values;
            }
            if (row.why.empty() && (!rowOnPage || planned.values)) {
                planned.result = StampPage(bytes, planned.values ? *planned.values : pageRow.form, spares.Take());
            }  // else refused with the reasons rowOnPage gave
            return row;
        },
        [&](RowToPlan& item, RowPlanned& row) {
            if (plan.stopped || (events.stopRequested && events.stopRequested())) {
                plan.stopped = true;
                return;
            }
            if (events.progress) events.progress(item.index, rowCount);
            PagePlanned& planned = row.planned;
            planned.row = item.row ? &*item.row : &*row.row;
            const std::optional<PagePlace>& place = row.place;
            // Read already under a name higher up: what the pool made of it goes.
            if (place && !seen.insert({place->info.volume, place->info.index}).second) {
                row.why = "m\xC3\xAAme fichier qu'une page plus haut (un lien)";
                planned.result = StampResult();
                planned.values.reset();
                planned.valuesRefused = false;
            }
            if (place && job != nullptr) job->Tidy(place->resolved);
            if (!row.why.empty()) planned.result.problems.push_back(row.why);
            switch (planned.result.outcome) {
            case StampOutcome::Refused:
                ++plan.refused;
                break;
            case StampOutcome::Unchanged:
                ++plan.unchanged;
                break;
            default:
                if (job != nullptr) {
                    std::string error;
                    if (plan.stagingFailures.empty() &&
                        !job->Stage(item.index, place->resolved, planned.result.page, &place->info, error)) {
                        plan.stagingFailures.push_back({planned.shown, error});
                    }
                }
                plan.writes.push_back(item.index);
                break;
            }
            if (onPage) onPage(planned);
            spares.Give(std::move(planned.result.page));
        });
    feed([&plan, &pages](RowToPlan item) {
        if (!plan.stopped) pages.Add(std::move(item));
    });
    pages.Finish();
    std::string shown;
    std::string error;
    if (job != nullptr && !plan.stopped && plan.stagingFailures.empty() && !job->StageOtherNames(site, shown, error)) {
        plan.stagingFailures.push_back({shown, error});
    }
    return plan;
}

}  // namespace

SitePlan PlanSite(const SiteFolder& site, const RowSource& rows, std::size_t rowCount,
                  const std::function<void(const PagePlanned&)>& onPage, const SiteEvents& events,
                  SiteJob* job, const RowOnPage& rowOnPage) {
    const auto feed = [&rows](const std::function<void(RowToPlan)>& add) {
        std::size_t index = 0;
        rows([&](const PageRow& row) { add({index++, row}); });
    };
    return Plan(site, feed, {}, rowCount, onPage, events, job, rowOnPage);
}

SitePlan PlanSite(const SiteFolder& site, const RowAt& rowAt, std::size_t rowCount,
                  const std::function<void(const PagePlanned&)>& onPage, const SiteEvents& events,
                  SiteJob* job, const RowOnPage& rowOnPage) {
    const auto feed = [rowCount](const std::function<void(RowToPlan)>& add) {
        for (std::size_t index = 0; index < rowCount; ++index) add({index, std::nullopt});
    };
    return Plan(site, feed, rowAt, rowCount, onPage, events, job, rowOnPage);
}

std::vector<WriteFailure> NameFailures(const SiteFolder& site, const RowSource& rows,
                                       const std::vector<JobFailure>& failures) {
    std::unordered_map<std::size_t, std::string> pageOfRow;
    for (const JobFailure& failure : failures) {
        if (failure.row != JobFailure::kWholeJob) pageOfRow.emplace(failure.row, std::string());
    }
    if (!pageOfRow.empty()) {
        std::size_t index = 0;
        rows([&](const PageRow& row) {
            const auto wanted = pageOfRow.find(index++);
            if (wanted != pageOfRow.end()) wanted->second = ShownPath(site, row.page);
        });
    }
    std::vector<WriteFailure> named;
    named.reserve(failures.size());
    for (const JobFailure& failure : failures) {
        named.push_back({!failure.shown.empty()                  ? failure.shown
                         : failure.row == JobFailure::kWholeJob ? site.shown
                                                                : pageOfRow[failure.row],
                         failure.reason});
    }
    return named;
}
