// The site audit: what a webmaster should fix in the pages' titles, descriptions and keywords.
#ifndef ZELVORIA_BATCH_AUDIT_H
#define ZELVORIA_BATCH_AUDIT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text.h"

// What the audit keeps of one page: a few hundred bytes, whatever the page's size.
struct AuditEntry {
    std::string page;                    // as the table names it
    std::vector<std::string> problems;   // why the page was refused (no head, two blocks, encoding...)
    std::size_t titleLength = 0;         // in characters
    std::size_t descriptionLength = 0;
    std::size_t keywordsLength = 0;
    std::uint64_t titleHash = 0;         // shared texts are found by their hashes
    std::uint64_t descriptionHash = 0;
    std::string titleShown;              // the texts' first characters, for the report
    std::string descriptionShown;
    std::vector<std::string> unmapped;   // robots or language values the table cannot say
};

// The entry of a page with these texts (UTF-8); the caller owns it.
AuditEntry MakeAuditEntry(std::string page, const std::string& title, const std::string& description,
                          const std::string& keywords);

// The report in French for the console, UTF-8, its lists with their pages in
// natural order (page2 before page10); the caller owns it.
std::string AuditText(const std::vector<AuditEntry>& entries);

// The same report as a self-contained HTML page in the encoding, with bar charts
// of the titles' and descriptions' lengths; the caller owns it.
std::string AuditHtml(const std::vector<AuditEntry>& entries, Encoding encoding);

#endif
