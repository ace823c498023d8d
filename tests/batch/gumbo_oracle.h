// The head of a page as a complete HTML5 parser (gumbo) builds it: what the
// batch reader's own scanning is compared with in tests. The bytes are taken as
// UTF-8 (convert Windows-1252 pages first). A leading UTF-8 byte order mark is
// dropped before parsing, as browsers do; offsets still count it.
#ifndef ZELVORIA_TESTS_BATCH_GUMBO_ORACLE_H
#define ZELVORIA_TESTS_BATCH_GUMBO_ORACLE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct OracleAttribute {
    std::string name;   // lower-cased by the parser
    std::string value;  // character references decoded, UTF-8
};

struct OracleMeta {
    std::vector<OracleAttribute> attributes;  // source order; a repeated name keeps its first value
};

struct OracleComment {
    std::size_t offset = 0;  // where its "<!--" stands in the input
    std::string text;        // what it holds, between "<!--" and "-->"
};

struct OracleChild {
    std::string name;        // the element's tag name, "#comment" or "#text"
    std::size_t offset = 0;  // where it starts in the input
};

struct OracleHead {
    bool hasStartTag = false;      // the head element came from a real <head> start tag in the source (not implied)
    std::size_t startTagEnd = 0;   // offset just past that start tag's '>' in the input
    std::vector<OracleMeta> metas; // meta elements that are children of head, in document order
    bool hasTitle = false;         // head has a title element child
    std::string titleText;         // the first one's text, decoded, whitespace as written (CR LF read as LF)
    std::size_t titleCount = 0;    // how many title elements head holds
    std::vector<OracleComment> comments;  // comment children of head, in document order
    std::vector<OracleChild> children;    // every child of head but white space, in document order
    std::size_t bodyStart = 0;     // where the body (or frameset) starts: its start tag, or what made the parser open it
};

// Parses a whole document with the real parser and reports its head; the caller owns the result.
OracleHead ParseHeadWithOracle(std::string_view utf8Document);

#endif
