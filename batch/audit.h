// The site audit: what a webmaster should fix in the pages' titles, descriptions and keywords.
#ifndef ZELVORIA_BATCH_AUDIT_H
#define ZELVORIA_BATCH_AUDIT_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "extract.h"
#include "page_form.h"
#include "text.h"

// What the audit keeps of one page: a few hundred bytes, whatever the page's size.
struct AuditEntry {
    std::string page;                    // as the table names it
    std::vector<std::string> problems;   // why the page was refused (no head, two blocks, encoding...)
    std::size_t titleLength = 0;         // in characters
    std::size_t descriptionLength = 0;
    std::size_t keywordsLength = 0;
    double titlePixels = 0;              // as a results page sets them (text_width.h)
    double descriptionPixels = 0;
    std::size_t titleElements = 1;       // <title> elements in the page's head
    std::uint64_t titleHash = 0;         // shared texts are found by their hashes
    std::uint64_t descriptionHash = 0;
    std::string titleShown;              // the texts' first characters, for the report
    std::string descriptionShown;
    std::string urlShown;                // the page's address (its url value), its first characters
    std::string titleInResults;          // the texts as a results page shows them, cut with "…"
    std::string descriptionInResults;
    std::vector<std::string> unmapped;   // robots, language or cache values the table cannot say
    std::string closedBy;                // the tag keeping search engines from indexing the page, if any
    std::vector<std::string> conflicts;  // the page's own tags that say otherwise than the value read
};

// What the audit is told besides the pages.
struct AuditOptions {
    std::size_t skipped = 0;   // folders or files the walk of the site left out
    std::string linkPrefix;    // relative URL from the report's folder to the site's, percent-encoded; may be empty
    // How many pages each finding of the console's report names at most, the others counted; the HTML
    // report names them all.
    std::size_t pagesNamed = std::numeric_limits<std::size_t>::max();
};

// The entry of a page with these texts (UTF-8), url its address; the caller owns it.
AuditEntry MakeAuditEntry(std::string page, const std::string& title, const std::string& description,
                          const std::string& keywords, const std::string& url = std::string());

// The entry of a page as read by ExtractPage; a title only a Title meta gives is no title for browsers
// and search engines. The caller owns it.
AuditEntry AuditEntryOf(std::string page, const ExtractedPage& extracted);

// The report in French for the console, UTF-8, its lists in natural order (page2 before page10), each
// cut after options.pagesNamed pages; the caller owns it.
std::string AuditText(const std::vector<AuditEntry>& entries, const AuditOptions& options = AuditOptions());

// The same report as a self-contained, printable HTML page in the encoding; the caller owns it.
std::string AuditHtml(const std::vector<AuditEntry>& entries, Encoding encoding,
                      const AuditOptions& options = AuditOptions());

// French notes on a row's title and description cut by a results page for their widths; the caller owns them.
std::vector<std::string> WidthNotes(const PageForm& form);

#endif
