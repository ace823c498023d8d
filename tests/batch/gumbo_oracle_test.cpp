// The oracle's view of a page head, checked on heads whose parse is known.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gumbo_oracle.h"

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Holds the expected values of the OracleHead fields ExpectHeads compares; comments, children,
// titleCount and bodyStart are not checked by these cases.
struct HeadCase {
    const char* name;
    std::string_view document;
    bool hasStartTag;
    // Expected to be 0 whenever hasStartTag is false, since the oracle leaves the field at its
    // default then.
    std::size_t startTagEnd;
    std::vector<Attributes> metas;
    bool hasTitle;
    std::string titleText;
};

// The metas as name/value pairs, so a whole head compares in one line.
std::vector<Attributes> PairsOf(const std::vector<OracleMeta>& metas) {
    // Plain pairs compare directly with brace-written expectations, and gtest can print both sides
    // when they differ.
    std::vector<Attributes> result;
    for (const OracleMeta& meta : metas) {
        Attributes attributes;
        for (const OracleAttribute& a : meta.attributes) attributes.emplace_back(a.name, a.value);
        result.push_back(attributes);
    }
    return result;
}

// Checks every field of the head each case names.
void ExpectHeads(const std::vector<HeadCase>& cases) {
    for (const HeadCase& c : cases) {
        // Each document is parsed on its own, so cases share no state.
        const OracleHead head = ParseHeadWithOracle(c.document);
        EXPECT_EQ(head.hasStartTag, c.hasStartTag) << c.name;
        EXPECT_EQ(head.startTagEnd, c.startTagEnd) << c.name;
        EXPECT_EQ(PairsOf(head.metas), c.metas) << c.name;
        EXPECT_EQ(head.hasTitle, c.hasTitle) << c.name;
        EXPECT_EQ(head.titleText, c.titleText) << c.name;
    }
}

// Where the head start tag is, and when the parser only implied one.
TEST(GumboOracle, HeadStartTag) {
    // The offsets are worked out in bytes. "<!DOCTYPE html>" (15) plus "<html>" (6) plus "<head>"
    // (6) gives 27, just past '>'. With the BOM, 3 + 6 + 2 for CR LF + 6 gives 17, so the skipped
    // mark still counts. A body element such as <header>, or text, opens head and body by itself,
    // so a later <head> is ignored and its metas fall into the body.
    ExpectHeads({
        {"plain", "<!DOCTYPE html><html><head><title>T</title></head><body></body></html>", true, 27, {}, true, "T"},
        {"upper case with attribute", "<HTML><HEAD lang=\"fr\">\n<META NAME=\"Keywords\" CONTENT=\"A,B\">", true, 22,
         {{{"name", "Keywords"}, {"content", "A,B"}}}, false, ""},
        {"'>' inside a quoted attribute", "<html><head data-x=\"a>b\"><meta charset=utf-8>", true, 25,
         {{{"charset", "utf-8"}}}, false, ""},
        {"commented-out head first", "<!-- <head> --><head><meta name=a content=b>", true, 21,
         {{{"name", "a"}, {"content", "b"}}}, false, ""},
        {"header implies head and body", "<header><head><meta name=a content=b></head>", false, 0, {}, false, ""},
        {"text implies head and body", "Hello<head><meta name=a content=b><title>T</title>", false, 0, {}, false, ""},
        {"BOM and CR LF", "\xEF\xBB\xBF<html>\r\n<head>\r\n<title>A\r\nB</title>", true, 17, {}, true, "A\nB"},
        {"no head tag: head still implied around metas", "<title>T</title><meta name=a content=b><p>x", false, 0,
         {{{"name", "a"}, {"content", "b"}}}, true, "T"},
        {"empty document", "", false, 0, {}, false, ""},
        {"unterminated head tag", "<head", false, 0, {}, false, ""},
    });
}

// What the head holds: metas in order with decoded values, the first title's text.
TEST(GumboOracle, HeadContent) {
    // <head> opens each document, so startTagEnd is always 6. A repeated NAME is dropped in favor
    // of the first, <link> is left out of metas, a meta after </head> goes back into the head, and
    // one inside <body> is not the head's.
    ExpectHeads({
        {"values decoded", "<head><meta name=\"description\" content=\"Caf&eacute; &amp; th&#233; &#x80;\">", true, 6,
         {{{"name", "description"}, {"content", "Caf\xC3\xA9 & th\xC3\xA9 \xE2\x82\xAC"}}}, false, ""},
        {"legacy name kept before '=' in a value", "<head><meta name=x content=\"a?b=1&copy=2&copy 3\">", true, 6,
         {{{"name", "x"}, {"content", "a?b=1&copy=2\xC2\xA9 3"}}}, false, ""},
        {"repeated attribute keeps the first", "<head><meta name=a NAME=b content=c>", true, 6,
         {{{"name", "a"}, {"content", "c"}}}, false, ""},
        {"several metas in order", "<head><meta charset=utf-8><link rel=x><meta name=b content=2>", true, 6,
         {{{"charset", "utf-8"}}, {{"name", "b"}, {"content", "2"}}}, false, ""},
        {"meta after </head> goes back into head", "<head><title>T</title></head>\n<meta name=late content=1><body>",
         true, 6, {{{"name", "late"}, {"content", "1"}}}, true, "T"},
        {"meta in body is not the head's", "<head></head><body><meta name=b content=1>", true, 6, {}, false, ""},
        {"title decoded, spaces and tags as written", "<head><title>  Caf&eacute;  &lt;b&gt; <i>x</i> </title>", true, 6,
         {}, true, "  Caf\xC3\xA9  <b> <i>x</i> "},
        {"first title only", "<head><title>One</title><title>Two</title>", true, 6, {}, true, "One"},
        {"empty title", "<head><title></title>", true, 6, {}, true, ""},
    });
}

}  // namespace
