// zelvoria-lot's commands, one file each; each returns the program's exit code.
#ifndef ZELVORIA_LOT_COMMANDS_H
#define ZELVORIA_LOT_COMMANDS_H

#include <optional>
#include <string>
#include <vector>

#include "audit.h"
#include "console.h"
#include "text.h"

// threads: how many read the pages at once, 0 for one per core (--fils).
int CheckCommand(const std::string& tableName, const std::optional<std::string>& siteName,
                 const std::vector<std::string>& excluded, unsigned threads);
int ApplyToSite(const std::string& tableName, const std::string& siteName, bool trial, unsigned threads);
int ApplyAsText(const std::string& tableName, const std::string& folderName);
// everyPage: the audit names every page of each finding (--tout), not the first ones alone.
int ExtractCommand(const std::string& siteName, const std::optional<std::string>& output,
                   const std::optional<std::string>& report, Encoding reportEncoding,
                   const std::vector<std::string>& excluded, bool everyPage, unsigned threads);

// Plans the table's pages on the site with threads threads, printing each problem
// (and, when asked, what would happen to each page); audit, when given, receives
// each row's entry; job, when given, stages every new page at once (see PlanSite).
SitePlan PlanAndReport(const SiteFolder& site, const LoadedTable& table, bool listEachPage, unsigned threads,
                       std::vector<AuditEntry>* audit, SiteJob* job = nullptr);

// Opens the site folder the user named; false with the problem printed.
bool OpenSiteOrComplain(const std::string& siteName, SiteFolder& site);

#endif
