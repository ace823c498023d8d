#include "site_apply.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

// Identity of a file, whatever name reached it.
struct FileIdentity {
    std::uint64_t volume;
    std::uint64_t index;
    bool operator<(const FileIdentity& other) const {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};

// Reads a placed page; false with the reason.
bool ReadPage(const PagePlace& place, std::string& bytes, std::string& why) {
    if (!ReadRegularFile(place.resolved, bytes, why)) return false;
    if (place.info.readOnly) {
        why = "page en lecture seule";
        return false;
    }
    return true;
}

}  // namespace

SitePlan PlanSite(const SiteFolder& site, const RowSource& rows, std::size_t rowCount,
                  const std::function<void(const PagePlanned&)>& onPage, const SiteEvents& events,
                  SiteJob* job, const RowOnPage& rowOnPage) {
    SitePlan plan;
    plan.writes.reserve(rowCount);
    if (job != nullptr) job->Reserve(rowCount);
    std::set<FileIdentity> seen;
    std::size_t index = 0;
    rows([&](const PageRow& row) {
        const std::size_t rowIndex = index++;
        if (plan.stopped || (events.stopRequested && events.stopRequested())) {
            plan.stopped = true;
            return;
        }
        if (events.progress) events.progress(rowIndex, rowCount);
        PagePlanned planned;
        planned.row = &row;
        planned.shown = ShownPath(site, row.page);
        std::string why;
        std::string bytes;
        const std::optional<PagePlace> place = PlacePage(site, row.page, PlaceRule::MustExist, why);
        if (place && !seen.insert({place->info.volume, place->info.index}).second) {
            why = "m\xC3\xAAme fichier qu'une page plus haut (un lien)";
        }
        if (place && job != nullptr) job->Tidy(place->resolved);
        if (place && why.empty()) ReadPage(*place, bytes, why);
        if (why.empty() && rowOnPage) {
            planned.values = rowOnPage(row, bytes, planned.result.problems);
            planned.valuesRefused = !planned.values;
        }
        if (!why.empty()) {
            planned.result.problems.push_back(why);
        } else if (!rowOnPage || planned.values) {
            planned.result = StampPage(bytes, planned.Values());
        }  // else refused with the reasons rowOnPage gave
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
                    !job->Stage(rowIndex, place->resolved, planned.result.page, &place->info, error)) {
                    plan.stagingFailures.push_back({planned.shown, error});
                }
            }
            plan.writes.push_back(rowIndex);
            break;
        }
        if (onPage) onPage(planned);
    });
    std::string shown;
    std::string error;
    if (job != nullptr && !plan.stopped && plan.stagingFailures.empty() && !job->StageOtherNames(site, shown, error)) {
        plan.stagingFailures.push_back({shown, error});
    }
    return plan;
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
