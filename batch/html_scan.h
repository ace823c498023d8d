// Finds, in a page's bytes, what the program reads and rewrites in its head,
// the way an HTML parser tokenizes a document and builds its head: the one it
// opens at a <head> tag, or by itself at a head element before any.
#ifndef ZELVORIA_BATCH_HTML_SCAN_H
#define ZELVORIA_BATCH_HTML_SCAN_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A byte range [begin, end) of the page.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct HtmlAttribute {
    std::string name;            // lower case
    std::string_view rawValue;   // as written in the page, character references not decoded
};

// A start tag: from its '<' to its '>'.
struct HtmlTag {
    ByteRange range;
    std::string name;  // lower case
    std::vector<HtmlAttribute> attributes;  // a repeated name keeps its first value, as parsers do
    bool selfClosing = false;  // written "<meta ... />": a '/' right before the '>', outside any value

    // The raw value of an attribute, or nothing when the tag has none of that name.
    std::optional<std::string_view> Attribute(std::string_view wanted) const;
};

struct PageScan {
    bool hasBom = false;                 // the page starts with a UTF-8 byte order mark
    std::optional<HtmlTag> headTag;      // the head start tag, when the parser takes one from the page
    std::optional<std::size_t> impliedHead;  // where the parser opens the head itself: at the head's first element
    std::optional<HtmlTag> ignoredHeadTag;   // a head start tag in a head the parser opened itself: ignored
    std::vector<ByteRange> headElements; // the head's elements before </head>, start tag to end tag, closed ones only
    std::vector<HtmlTag> metas;          // meta tags of the head, in order (those after </head> too)
    std::optional<ByteRange> titleText;  // text of the head's first title element
    std::optional<ByteRange> titleTag;   // start tag of the head's first title element
    bool titleSelfClosed = false;        // written "<title/>": empty in XHTML, the start of a text in HTML
    bool laterTitleSelfClosed = false;   // a title after the first is written so
    bool titleEmptyElement = false;      // that "<title/>", read as XML reads it: an empty element, no text
    std::size_t titleCount = 0;          // how many title elements the head holds
    std::optional<HtmlTag> htmlTag;      // the first html start tag before the body
    std::optional<ByteRange> doctype;    // the first doctype before the body (the parser reads only one
                                         // before any element, but a tag taken over must not make it count)
    bool selfClosedVoid = false;         // a void element of the head (meta, link, base...) is written self-closed
    std::vector<ByteRange> creditComments;  // the block's credit comments that are the head's own comments
    std::vector<ByteRange> commentsBeforeHead;  // comments before the head opens (a template's mark among them)
    std::vector<ByteRange> headOthers;   // what else the head holds before </head>: tags but metas, other comments
    ByteRange headCloser;                // what ends the head's own content: its </head> tag, else what starts the body
                                         // (its first byte that is not white space, for text); empty at the page's end
    std::size_t headEnd = 0;             // where the body starts; when it never does, the page's end (or
                                         // the start of a tag the end cuts short)
};

// Scans a whole page (the bytes must outlive the result's views); the caller owns the result. An XML
// parser reads "<title/>" as an empty title, an HTML one as the start of a text up to "</title>".
PageScan ScanPage(std::string_view page, bool selfClosedTitleIsEmpty = false);

// The encoding label a meta tag declares (charset, or http-equiv content-type), or nothing.
std::optional<std::string> DeclaredCharset(const HtmlTag& meta);

#endif
