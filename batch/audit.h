// The site audit: what a webmaster should fix in the pages' titles, descriptions and keywords.
#ifndef ZELVORIA_BATCH_AUDIT_H
#define ZELVORIA_BATCH_AUDIT_H

#include <cstddef>
#include <string>
#include <vector>

#include "text.h"

// What the audit keeps of one page: a few hundred bytes, whatever the page's size.
struct AuditEntry {
    std::string page;                    // as the table names it
    std::vector<std::string> problems;   // why the page was refused (no head, two blocks, encoding...)
    std::string title;                   // UTF-8
    std::string description;             // UTF-8
    std::size_t keywordsLength = 0;      // in characters
    std::vector<std::string> unmapped;   // robots or language values the table cannot say
};

// The report in French for the console, UTF-8; the caller owns it.
std::string AuditText(const std::vector<AuditEntry>& entries);

// The same report as a self-contained HTML page in the encoding, with bar charts
// of the titles' and descriptions' lengths; the caller owns it.
std::string AuditHtml(const std::vector<AuditEntry>& entries, Encoding encoding);

#endif
