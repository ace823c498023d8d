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

bool SiteLock::Take(const SiteFolder& site, bool& busy, std::string& error) {
    return lock_.Take(site.resolved, busy, error);
}

std::string SiteBusyMessage() {
    // The other may be zelvoria-lot or the site window, whose plan holds the site while the user confirms it.
    return "zelvoria-lot ou Zelvoria Site \xC3\xA9" "crit d\xC3\xA9j\xC3\xA0 dans ce dossier ; "
           "attendez que ce soit fini, puis recommencez";
}

SitePlan PlanSite(const SiteFolder& site, const RowSource& rows, std::size_t rowCount,
                  const std::function<void(const PagePlanned&)>& onPage, const SiteEvents& events,
                  ChangeSet* stage) {
    SitePlan plan;
    plan.writes.reserve(rowCount);
    if (stage != nullptr) stage->Reserve(rowCount);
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
        if (place && why.empty()) ReadPage(*place, bytes, why);
        if (why.empty()) {
            planned.result = StampPage(bytes, row.form);
        } else {
            planned.result.problems.push_back(why);
        }
        switch (planned.result.outcome) {
        case StampOutcome::Refused:
            ++plan.refused;
            break;
        case StampOutcome::Unchanged:
            ++plan.unchanged;
            break;
        default:
            if (stage != nullptr) {
                std::string error;
                if (plan.stagingFailures.empty() && !stage->Stage(place->resolved, planned.result.page, place->info, error)) {
                    plan.stagingFailures.push_back({planned.shown, error});
                }
            }
            plan.writes.push_back({rowIndex});
            break;
        }
        if (onPage) onPage(planned);
    });
    return plan;
}

WriteOutcome CommitStaged(const SiteFolder& site, const RowSource& rows, const SitePlan& plan, ChangeSet& staged,
                          const SiteEvents& events) {
    WriteOutcome outcome;
    const std::size_t count = staged.Size();
    bool beforeRename = true;
    const std::vector<ChangeSet::Failure> failures = staged.Commit(beforeRename, events.stopRequested);
    outcome.beforeRename = beforeRename;
    outcome.stopped = beforeRename && failures.empty();
    outcome.failures = NameFailures(site, rows, plan, failures);
    std::size_t failedRenames = 0;
    for (const ChangeSet::Failure& failure : failures) failedRenames += failure.index != ChangeSet::kNotOneFile ? 1 : 0;
    outcome.written = beforeRename ? 0 : count - failedRenames;
    return outcome;
}

std::vector<WriteFailure> NameFailures(const SiteFolder& site, const RowSource& rows, const SitePlan& plan,
                                       const std::vector<ChangeSet::Failure>& failures) {
    // Failures are few: the table is read again to name them rather than keeping every name.
    std::unordered_map<std::size_t, std::string> pageOfRow;
    for (const ChangeSet::Failure& failure : failures) {
        if (failure.index < plan.writes.size()) pageOfRow.emplace(plan.writes[failure.index].row, std::string());
    }
    if (!pageOfRow.empty()) {
        std::size_t index = 0;
        rows([&](const PageRow& row) {
            const auto wanted = pageOfRow.find(index++);
            if (wanted != pageOfRow.end()) wanted->second = ShownPath(site, row.page);
        });
    }
    std::vector<WriteFailure> named;
    for (const ChangeSet::Failure& failure : failures) {
        const bool onePage = failure.index < plan.writes.size();
        named.push_back({onePage ? pageOfRow[plan.writes[failure.index].row] : site.shown, failure.reason});
    }
    return named;
}

std::vector<fs::path> FoldersOfRows(const SiteFolder& site, const RowSource& rows) {
    std::set<fs::path> folders;
    rows([&](const PageRow& row) { folders.insert((site.root / PathFromUtf8(row.page)).parent_path()); });
    std::vector<fs::path> existing;
    for (const fs::path& folder : folders) {
        FileInfo info;
        std::string error;
        if (InspectFile(folder, info, error) && info.kind == FileKind::Folder) existing.push_back(folder);
    }
    return existing;
}
