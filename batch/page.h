// What the program needs to know of a page before reading or writing its block.
#ifndef ZELVORIA_BATCH_PAGE_H
#define ZELVORIA_BATCH_PAGE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html_scan.h"
#include "text.h"

struct PageFacts {
    PageScan scan;
    Encoding encoding = Encoding::Windows1252;
    std::vector<std::string> problems;        // why the page is refused; French, UTF-8
    std::optional<std::string> xmlEncoding;   // the label of the XML declaration the page starts with, lower
                                              // case; empty when it names none
    std::optional<ByteRange> block;           // the block, first to last credit comment, both in the head
    std::optional<std::size_t> declarationEnd;  // end of the page's encoding declaration before </head>,
                                                // outside the block
    std::string_view lineEnd = "\n";          // the page's first line end outside its metas and title text
    bool xhtml = false;  // it starts with an XML declaration, declares an XHTML doctype or namespace, or
                         // self-closes its head's tags
    bool latin1Only = false;  // its XML declaration says ISO-8859-1: bytes 0x80 to 0x9F are no characters there
    bool templateInstance = false;           // made from a page template, whose update rewrites its locked parts
    std::optional<std::size_t> templateHead;  // end of the comment opening the head's editable region

    bool Refused() const { return !problems.empty(); }
    // Whether a byte range lies inside the block.
    bool InBlock(const ByteRange& range) const;
};

// Examines a page (the bytes must outlive the result); the caller owns the result.
PageFacts ExaminePage(std::string_view page);

// The encoding an encoding label names, when the program handles it.
std::optional<Encoding> EncodingOfLabel(std::string_view label);

// Bytes of the page as a message shows them: UTF-8, one line, controls visible, 80 characters; caller owns it.
std::string ShownMarkup(std::string_view bytes, Encoding encoding);

// UTF-8 text of a page as a message shows it: control characters (NUL, ESC, C1...) become U+FFFD.
std::string ShownText(std::string_view utf8);

// Whether a meta tag is an http-equiv content-type that names no charset.
bool IsContentTypeWithoutCharset(const HtmlTag& meta);

// A tag the block writes, and the table column it comes from.
struct BlockTag {
    std::string_view attribute;  // "name" or "http-equiv"
    std::string_view value;      // as the window's block writes it; pages may use any case
    std::string_view column;
    std::string_view otherValue = {};  // another value naming the same tag: the one a page's block writes
};

inline constexpr BlockTag kBlockTags[] = {
    {"name", "Title", "titre"},         {"name", "Identifier-url", "url"},
    {"name", "Description", "description"}, {"name", "keywords", "mots-cles"},
    {"name", "Category", "categorie"},  {"name", "Author", "auteur"},
    {"name", "Reply-to", "email"},      {"name", "Copyright", "copyright"},
    {"name", "revisit-after", "revisite"}, {"name", "Robot", "robots", "robots"},
    {"name", "language", "langue"},     {"http-equiv", "Pragma", "sans-cache"},
    {"http-equiv", "Cache-Control", "sans-historique"},
};

// The block's tag that a meta tag of the page stands for, or null.
const BlockTag* BlockTagOf(const HtmlTag& meta);

#endif
