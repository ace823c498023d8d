// zelvoria-lot verifier: the table checked, and with --site every page it names; nothing written.
#include <algorithm>
#include <iostream>

#include "commands.h"

int CheckCommand(const std::string& tableName, const std::optional<std::string>& siteName,
                 const std::vector<std::string>& excluded, unsigned threads) {
    SiteFolder site;
    if (siteName && !OpenSiteOrComplain(*siteName, site)) return kUsage;
    // With a site, the rows are checked as its pages take them; without, as the window's files do.
    const std::optional<LoadedTable> table = LoadTable(tableName, siteName ? TableUse::Pages : TableUse::WindowFiles);
    if (!table) return kUsage;
    bool ok = table->problems.empty();
    // Titles and descriptions a results page would cut: notes, the table stays good.
    table->Rows()([&tableName](const PageRow& row) {
        for (const std::string& note : WidthNotes(row.form)) {
            Complain(tableName + ", ligne " + std::to_string(row.line), "note : " + note);
        }
    });
    if (siteName) {
        std::vector<AuditEntry> audit;
        const SitePlan plan = PlanAndReport(site, *table, true, threads, &audit);
        // A row in error is one of the table's pages too, refused for its problems (they come row by row).
        int lastLine = 0;
        for (const TableMessage& problem : table->problems) {
            const std::string line = "ligne " + std::to_string(problem.line);
            if (problem.line != lastLine) audit.push_back(MakeAuditEntry(problem.page.empty() ? line : problem.page, "", "", ""));
            lastLine = problem.line;
            audit.back().problems.push_back(problem.text + " (" + line + ")");
        }
        // Pages the user leaves out of the site's audit, as extraire does.
        audit.erase(std::remove_if(audit.begin(), audit.end(),
                                   [&](const AuditEntry& entry) { return IsExcluded(excluded, entry.page); }),
                    audit.end());
        ok = plan.refused == 0 && ok;
        PrintSummary(plan.writes.size(), plan.unchanged, plan.refused, true);
        PrintText(std::cerr, AuditText(audit));
    }
    PrintLine(std::cerr, ok ? "Aucun probl\xC3\xA8me." : "Des probl\xC3\xA8mes sont signal\xC3\xA9s ci-dessus.");
    return ok ? kDone : kProblems;
}
