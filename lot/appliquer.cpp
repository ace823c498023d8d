// zelvoria-lot appliquer --site: each row's block written into its page, all pages or none.
#include <iostream>

#include "commands.h"

bool OpenSiteOrComplain(const std::string& siteName, SiteFolder& site) {
    std::string error;
    if (OpenSiteFolder(siteName, site, error)) return true;
    Complain(siteName, "dossier du site inutilisable : " + error);
    return false;
}

SitePlan PlanAndReport(const SiteFolder& site, const LoadedTable& table, bool listEachPage,
                       std::vector<AuditEntry>* audit) {
    Progress progress("Lecture des pages", table.good);
    SiteEvents events;
    events.progress = [&progress](std::size_t done, std::size_t) { progress.Step(done); };
    return PlanSite(
        site, table.Rows(), table.good,
        [&](const PagePlanned& planned) {
            const StampResult& result = planned.result;
            for (const std::string& problem : result.problems) {
                Complain(planned.shown, problem + " (ligne " + std::to_string(planned.row->line) + ")");
            }
            if (audit != nullptr) {
                audit->push_back(MakeAuditEntry(planned.row->page, planned.row->form.title,
                                                planned.row->form.description, planned.row->form.keywords));
                audit->back().problems = result.problems;
            }
            if (result.outcome == StampOutcome::Refused) return;
            if (listEachPage) {
                ClearProgress();
                std::cout << planned.shown << " : " << OutcomeWords(result.outcome) << "\n";
                for (const std::string& removed : result.removed) {
                    std::cout << "  balise retir\xC3\xA9" "e : " << removed << "\n";
                }
            }
            for (const std::string& warning : result.warnings) Complain(planned.shown, "avertissement : " + warning);
        },
        events);
}

int ApplyToSite(const std::string& tableName, const std::string& siteName, bool trial) {
    SiteFolder site;
    if (!OpenSiteOrComplain(siteName, site)) return kUsage;
    const std::optional<LoadedTable> table = LoadTable(tableName);
    if (!table) return kUsage;
    SiteLock lock;
    if (!trial) {
        bool busy = false;
        std::string error;
        if (!lock.Take(site, busy, error)) {
            Complain(siteName, busy ? SiteBusyMessage() : "verrouillage du dossier impossible : " + error);
            return kUsage;
        }
        // Temporary files of an interrupted run, in the folders this table writes to.
        for (const fs::path& removed : RemoveLeftoverTemporaries(FoldersOfRows(site, table->Rows()))) {
            Complain(Utf8FromPath(removed), "fichier temporaire d'une ex\xC3\xA9" "cution interrompue, supprim\xC3\xA9");
        }
    }
    SitePlan plan = PlanAndReport(site, *table, trial, nullptr);
    const bool planned = plan.refused == 0 && table->errors == 0;
    if (trial) {
        PrintSummary(plan.writes.size(), plan.unchanged, plan.refused, true);
        return planned ? kDone : kProblems;
    }
    if (!planned) {
        std::cerr << "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : corrigez les probl\xC3\xA8mes ci-dessus.\n";
        PrintSummary(0, plan.unchanged, plan.refused, false);
        return kProblems;
    }
    Progress progress("\xC3\x89" "criture des pages", plan.writes.size());
    SiteEvents events;
    events.progress = [&progress](std::size_t done, std::size_t) { progress.Step(done); };
    const WriteOutcome outcome = WritePlan(site, table->Rows(), plan, events);
    for (const WriteFailure& failure : outcome.failures) {
        Complain(failure.shown, failure.reason + (outcome.beforeRename ? "" : " : page laiss\xC3\xA9" "e telle quelle"));
    }
    if (!outcome.failures.empty() && outcome.beforeRename) {
        std::cerr << "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : aucune page n'a chang\xC3\xA9.\n";
    } else if (!outcome.failures.empty()) {
        std::cerr << "Certaines pages n'ont pas pu \xC3\xAAtre remplac\xC3\xA9" "es : relancez la commande pour finir.\n";
    }
    const std::size_t failed = outcome.beforeRename ? outcome.failures.size() : plan.writes.size() - outcome.written;
    PrintSummary(outcome.written, plan.unchanged, plan.refused + failed, false);
    return outcome.failures.empty() ? kDone : kProblems;
}
