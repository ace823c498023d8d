// What the program promises about a page, written as properties that hold for
// any page and any row: the gtest runs them over the corpus of real-looking
// pages and their mutations, the fuzzer over whatever libFuzzer makes of them.
// Each check appends its failures, each naming where (the page, its mutation and
// the row), so that one run lists every broken promise.
#ifndef ZELVORIA_TESTS_PROPS_PAGE_PROPERTIES_H
#define ZELVORIA_TESTS_PROPS_PAGE_PROPERTIES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "page.h"
#include "page_form.h"

// The properties, by the names failures are filed under.
inline constexpr std::string_view kRoundTrip = "round trip";                // extraire then appliquer writes nothing
inline constexpr std::string_view kOnlyAllowedBytes = "only allowed bytes";  // block, title text, taken-over tags
inline constexpr std::string_view kValuesReadBack = "values read back";      // as a real parser reads them
inline constexpr std::string_view kXhtmlWellFormed = "XHTML well-formed";
inline constexpr std::string_view kNothingLost = "nothing lost";   // a value the table does not hold stays
inline constexpr std::string_view kAuditSeesClosed = "audit sees closed pages";  // noindex under any robots name

struct PropertyFailure {
    std::string_view property;
    std::string message;  // where, then what
};

struct PropertyReport {
    std::vector<PropertyFailure> failures;
    std::size_t pages = 0;           // pages checked
    std::size_t refusedPages = 0;    // pages extraction refuses: only the audit is checked
    std::size_t stamps = 0;          // rows stamped into a page
    std::size_t refusedStamps = 0;   // of those, refused by the stamping (allowed)
    std::size_t rowsRefusedByTable = 0;  // edited rows the table does not accept: not stamped
};

// A row to stamp, named for messages.
struct NamedRow {
    std::string name;
    PageForm form;
};

// How many rows a page is stamped with: all the edits, or a few telling ones (for mutated pages and fuzzing).
enum class RowSet { All, Few };

// The unedited row and its edits: each field changed, each choice, values past
// the window's bounds, characters outside Windows-1252, formula-like starts...
std::vector<NamedRow> RowsFor(const PageForm& unedited, RowSet set);

// The row as `extraire` writes it into a table and `appliquer` reads it back;
// false (and why) when the table does not accept it.
bool ThroughTable(const PageForm& form, PageForm& read, std::string& why);

// The page as a real parser must read it to see what its author meant: an XHTML <title/> (which the
// program reads as an empty title) written <title></title>, where an HTML parser would take what follows,
// up to an SVG's </title> perhaps, as the title's text.
std::string AsItsAuthorMeantIt(std::string_view page, const PageFacts& facts);

// Every property over one page and its rows; where names the page (fixture and mutation).
void CheckPage(const std::string& where, std::string_view page, RowSet set, PropertyReport& report);

#endif
