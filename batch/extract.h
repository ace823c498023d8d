// Reading a page's current tags back into a row of the table.
#ifndef ZELVORIA_BATCH_EXTRACT_H
#define ZELVORIA_BATCH_EXTRACT_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html_scan.h"
#include "page_form.h"
#include "text.h"

struct ExtractedPage {
    std::vector<std::string> problems;   // why the page gives no row; French, UTF-8
    PageForm form;                       // UTF-8 texts, whole, never cut
    bool fromBlock = false;              // the values come from the page's block
    std::vector<std::string> unmapped;   // robots or language values the table cannot say
    std::size_t titleElements = 0;       // how many <title> elements the head holds
    bool titleFromElement = false;       // form.title says what the head's first <title> says, which is not empty
};

// The row a page gives: from its block when it has one, else from its own tags; the caller owns the result.
ExtractedPage ExtractPage(std::string_view page);

// An attribute value or element text as the parser reads it: decoded to UTF-8,
// line ends made LF, NUL made U+FFFD, character references replaced.
std::string DecodeHtmlValue(std::string_view raw, Encoding encoding, bool inAttributeValue);

// Runs of HTML spaces made one space, none at either end.
std::string CollapseWhitespace(std::string_view text);

// A robots value's choice: all, or index and follow (all or not), or index and nofollow, any order; else nothing.
std::optional<RobotsChoice> RobotsChoiceOf(std::string_view value);

#endif
