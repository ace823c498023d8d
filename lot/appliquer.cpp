// zelvoria-lot appliquer --site: each row's block written into its page, all pages or none.
#include <iostream>
#include <set>

#include "commands.h"

// Each command reports a folder that cannot be opened the same way, named as the user typed it.
bool OpenSiteOrComplain(const std::string& siteName, SiteFolder& site) {
    std::string error;
    if (OpenSiteFolder(siteName, site, error)) return true;
    Complain(siteName, "dossier du site inutilisable : " + error);
    return false;
}

SitePlan PlanAndReport(const SiteFolder& site, const LoadedTable& table, bool listEachPage, unsigned threads,
                       std::vector<AuditEntry>* audit, SiteJob* job) {
    Progress progress("Lecture des pages", table.Good());
    SiteEvents events;
    events.threads = threads;
    // Counts pages done against the table's good rows; the callback's second count is not used.
    events.progress = [&progress](std::size_t done, std::size_t) { progress.Step(done); };
    return PlanSite(
        site, table.RowAtIndex(), table.Good(),
        [&](const PagePlanned& planned) {
            // Runs once for each planned row; each stamp problem is printed with the row's table
            // line.
            const StampResult& result = planned.result;
            for (const std::string& problem : result.problems) {
                Complain(planned.shown, problem + " (ligne " + std::to_string(planned.row->line) + ")");
            }
            // The entry copies the row's four principal texts and its problems, so refused rows
            // are audited too.
            if (audit != nullptr) {
                audit->push_back(MakeAuditEntry(planned.row->page, planned.row->form.title,
                                                planned.row->form.description, planned.row->form.keywords,
                                                planned.row->form.url));
                audit->back().problems = result.problems;
            }
            // A refused row prints no outcome, details or warnings.
            if (result.outcome == StampOutcome::Refused) return;
            // ApplyToSite asks for this per-page listing only on a trial run: the outcome, any
            // title change as old → new, and each removed tag.
            if (listEachPage) {
                PrintLine(std::cout, planned.shown + " : " + std::string(OutcomeWords(result.outcome)));
                if (result.titleChange) {
                    PrintLine(std::cout, "  titre : " + Guillemets(result.titleChange->first) + " \xE2\x86\x92 " +
                                             Guillemets(result.titleChange->second));
                }
                for (const std::string& removed : result.removed) {
                    PrintLine(std::cout, "  balise retir\xC3\xA9" "e : " + removed);
                }
            }
            for (const std::string& warning : result.warnings) Complain(planned.shown, "avertissement : " + warning);
        },
        events, job);
}

// Returns kUsage when the folder, the table or the lock cannot be used, kProblems when anything
// was refused or not written, and kDone otherwise.
int ApplyToSite(const std::string& tableName, const std::string& siteName, bool trial, unsigned threads) {
    SiteFolder site;
    if (!OpenSiteOrComplain(siteName, site)) return kUsage;
    const std::optional<LoadedTable> table = LoadTable(tableName, TableUse::Pages);
    if (!table) return kUsage;
    // A trial plans and reports without locking the folder or staging anything; its summary counts
    // the pages that would be written.
    if (trial) {
        const SitePlan plan = PlanAndReport(site, *table, true, threads, nullptr);
        PrintSummary(plan.writes.size(), plan.unchanged, plan.refused, true);
        // A table problem makes a trial fail too, even when every page planned cleanly.
        return plan.refused == 0 && table->problems.empty() ? kDone : kProblems;
    }
    SiteJob job;
    bool busy = false;
    std::string error;
    // busy tells a folder locked by another run apart from a lock that could not be made.
    if (!job.Begin(site, busy, error)) {
        Complain(siteName, busy ? SiteBusyMessage() : "verrouillage du dossier impossible : " + error);
        return kUsage;
    }
    // Each new page is staged as soon as it is planned: every page is read and
    // stamped once, and nothing replaces a page before every one is staged.
    const SitePlan plan = PlanAndReport(site, *table, false, threads, nullptr, table->problems.empty() ? &job : nullptr);
    // Leftovers are temporary files from an interrupted earlier run; each one removed is reported.
    for (const fs::path& removed : job.Leftovers()) {
        Complain(Utf8FromPath(removed), "fichier temporaire d'une ex\xC3\xA9" "cution interrompue, supprim\xC3\xA9");
    }
    // Any refused row or table problem aborts the job, so no staged page replaces its original.
    if (plan.refused > 0 || !table->problems.empty()) {
        job.Abort();
        PrintLine(std::cerr, "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : corrigez les probl\xC3\xA8mes ci-dessus.");
        PrintSummary(0, plan.unchanged, plan.refused, false);
        return kProblems;
    }
    // Failures from staging during planning are reported like commit failures, but they lead to an
    // abort instead of a commit.
    std::vector<WriteFailure> failures = plan.stagingFailures;
    JobOutcome outcome;
    if (failures.empty()) {
        outcome = job.Commit();
        // Commit failures carry row indexes; NameFailures turns them into shown page names.
        failures = NameFailures(site, table->Rows(), outcome.failures);
    } else {
        job.Abort();
    }
    for (const WriteFailure& failure : failures) {
        // The suffix saying the page was left as it was is added only when outcome.beforeRename is
        // false.
        Complain(failure.shown, failure.reason + (outcome.beforeRename ? "" : " : page laiss\xC3\xA9" "e telle quelle"));
    }
    // A failure before any rename means no page changed, so the summary counts zero written and
    // every failure as refused.
    if (!failures.empty() && outcome.beforeRename) {
        PrintLine(std::cerr, "Rien n'a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit : aucune page n'a chang\xC3\xA9.");
        PrintSummary(0, plan.unchanged, failures.size(), false);
        return kProblems;
    }
    // Past this point some pages may already be replaced; running the command again finishes the
    // rest.
    if (!failures.empty()) {
        PrintLine(std::cerr, "Certaines pages n'ont pas pu \xC3\xAAtre remplac\xC3\xA9" "es : relancez la commande pour finir.");
    }
    // Counted by row: a page's other names (hard links) are written with it.
    std::set<std::size_t> failedRows;
    // A row with several failures counts once, and the whole-job marker is not a row. Example: 10
    // planned writes with failures on rows 2 and 5 give 8 written and 2 refused.
    for (const JobFailure& failure : outcome.failures) failedRows.insert(failure.row);
    failedRows.erase(JobFailure::kWholeJob);
    PrintSummary(plan.writes.size() - failedRows.size(), plan.unchanged, failedRows.size(), false);
    return failures.empty() ? kDone : kProblems;
}
