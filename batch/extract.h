// Reading a page's current tags back into a row of the table.
#ifndef ZELVORIA_BATCH_EXTRACT_H
#define ZELVORIA_BATCH_EXTRACT_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html_scan.h"
#include "page.h"
#include "page_form.h"
#include "text.h"

struct ExtractedPage {
    std::vector<std::string> problems;   // why the page gives no row; French, UTF-8
    PageForm form;                       // UTF-8 texts, whole, never cut
    bool fromBlock = false;              // the page has a block
    std::vector<std::string> unmapped;   // robots, language or cache values the table cannot say, robots
                                         // tags that disagree
    std::vector<std::string> conflicts;  // the page's own tags that say otherwise than the value read
    std::vector<std::string> notes;      // how values were read: control characters made spaces
    std::string closedToEngines;         // the tag that keeps search engines from indexing the page, if any
    std::size_t titleElements = 0;       // how many <title> elements the head holds
    bool titleFromElement = false;       // form.title says what the head's first <title> says, which is not empty
};

// One meta tag of a page that says a value the block writes, as read.
struct PageTagValue {
    const HtmlTag* meta = nullptr;  // in the facts' scan
    std::string value;              // decoded; line breaks and control characters made spaces
    bool inBlock = false;
};

// What a page's tags say for each tag the block writes, in page order.
struct PageValues {
    std::vector<PageTagValue> tags[std::size(kBlockTags)];
    std::string title;           // the head's first title as a browser shows it; empty without one
    bool controls = false;       // a value held control characters, read as spaces
};

// The tags of an examined page (not refused) that the block writes; the caller owns the result.
PageValues ReadPageValues(std::string_view page, const PageFacts& facts);

// The row a page gives, field by field: from its block's tag, else from the page's own; the caller owns the result.
ExtractedPage ExtractPage(std::string_view page);

// The same for a page already examined and read.
ExtractedPage ExtractValues(std::string_view page, const PageFacts& facts, const PageValues& values);

// The value the page says for a tag the block writes: its block's first, else its own first; null when none.
const PageTagValue* ValueRead(const PageValues& values, std::size_t tagIndex);

// The table's choice for a cache tag's value (no-cache), or nothing.
bool IsNoCacheValue(std::string_view value);

// The text of a title element as a browser shows it (CDATA read as text in XHTML).
std::string TitleText(std::string_view text, Encoding encoding, bool xhtml);

// An attribute value or element text as the parser reads it: decoded to UTF-8,
// line ends made LF, NUL made U+FFFD, character references replaced.
std::string DecodeHtmlValue(std::string_view raw, Encoding encoding, bool inAttributeValue);

// Runs of HTML spaces made one space, none at either end.
std::string CollapseWhitespace(std::string_view text);

// A language value's choice: fr or en, any case or spacing; else nothing.
std::optional<LanguageChoice> LanguageChoiceOf(std::string_view value);

// A robots value's choice: all, or index and follow (all or not), or index and nofollow, any order; else nothing.
std::optional<RobotsChoice> RobotsChoiceOf(std::string_view value);

#endif
