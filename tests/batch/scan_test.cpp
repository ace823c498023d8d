// The page scanner on tricky heads, each checked against gumbo for where the
// head start tag ends; the page facts drawn from the scan.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gumbo_oracle.h"
#include "html_scan.h"
#include "meta_block.h"
#include "page.h"

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct ScanCase {
    const char* name;
    std::string_view page;
    std::size_t headEnd;                       // kNone when the page has no head start tag
    std::vector<std::string_view> metaNames;   // the head's metas, by their name attribute
    std::optional<std::string_view> title;     // the head's first title text
};

// The name attribute of each meta, "" when it has none.
std::vector<std::string_view> NamesOf(const std::vector<HtmlTag>& metas) {
    std::vector<std::string_view> names;
    for (const HtmlTag& meta : metas) names.push_back(meta.Attribute("name").value_or(""));
    return names;
}

TEST(ScanPage, TrickyHeadsAgreeWithGumbo) {
    const ScanCase cases[] = {
        {"plain", "<!DOCTYPE html>\n<html>\n<head>\n<title>T</title>\n<meta name=a>\n</head>", 29, {"a"}, "T"},
        {"comment holding <head>", "<!-- <head> --><head><meta name=a>", 21, {"a"}, std::nullopt},
        {"<header> before head", "<header></header><head><meta name=a>", kNone, {}, std::nullopt},
        {"upper case", "<HTML><HEAD><META NAME=a></HEAD>", 12, {"a"}, std::nullopt},
        {"'>' in quoted attributes", "<html><head data-a=\"x>y\" data-b='>'><meta name=a>", 36, {"a"}, std::nullopt},
        {"BOM and CR LF", "\xEF\xBB\xBF<html>\r\n<head>\r\n<title>A\r\nB</title>\r\n", 17, {}, "A\r\nB"},
        {"no head", "<html><body><meta name=a>", kNone, {}, std::nullopt},
        {"text implies the head", "Bonjour <head><meta name=a>", kNone, {}, std::nullopt},
        {"a reference to a space is white space", "&#32;&Tab;\n<head><meta name=a>", 17, {"a"}, std::nullopt},
        {"a reference to a letter is text", "&amp;<head><meta name=a>", kNone, {}, std::nullopt},
        {"meta before the head implies it", "<meta name=a><head>", kNone, {}, std::nullopt},
        {"title holding markup", "<head><title><head></head></title><meta name=a>", 6, {"a"}, "<head></head>"},
        {"script holding </head>", "<head><script>if (a</head>b) x();</script><meta name=a>", 6, {"a"}, std::nullopt},
        {"script holding <!--", "<head><script><!-- x</script><meta name=a>", 6, {"a"}, std::nullopt},
        {"script holding a script in a comment",
         "<head><script><!-- w('<script></head></script>'); --></script><meta name=a>", 6, {"a"}, std::nullopt},
        {"style holding </head>", "<head><style>/* </head> */</style><meta name=a>", 6, {"a"}, std::nullopt},
        {"template content is not the head's", "<head><template><meta name=t></template><meta name=a>", 6, {"a"},
         std::nullopt},
        {"meta after </head> still goes into the head", "<head></head>\n<meta name=a><body><meta name=b>", 6, {"a"},
         std::nullopt},
        {"text in the head ends it", "<head><meta name=a>x<meta name=b>", 6, {"a"}, std::nullopt},
        {"a tag of the body ends the head", "<head><meta name=a><div><meta name=b>", 6, {"a"}, std::nullopt},
        {"first title only", "<head><title>Un</title><title>Deux</title>", 6, {}, "Un"},
        {"tag cut by the end of the page", "<html><head", kNone, {}, std::nullopt},
    };
    for (const ScanCase& c : cases) {
        const PageScan scan = ScanPage(c.page);
        const OracleHead oracle = ParseHeadWithOracle(c.page);
        EXPECT_EQ(scan.headTag ? scan.headTag->range.end : kNone, c.headEnd) << c.name;
        EXPECT_EQ(oracle.hasStartTag ? oracle.startTagEnd : kNone, c.headEnd) << c.name << " (gumbo)";
        EXPECT_EQ(NamesOf(scan.metas), c.metaNames) << c.name;
        if (c.headEnd != kNone) {
            EXPECT_EQ(scan.metas.size(), oracle.metas.size()) << c.name << " (gumbo)";
        }
        std::optional<std::string_view> title;
        if (scan.titleText) title = c.page.substr(scan.titleText->begin, scan.titleText->end - scan.titleText->begin);
        EXPECT_EQ(title, c.title) << c.name;
    }
}

TEST(ScanPage, AttributesAsWritten) {
    const PageScan scan = ScanPage("<head><meta NAME = \"Description\" name=x CONTENT='a \"b\" &amp; c' data-z=u>");
    ASSERT_EQ(scan.metas.size(), 1u);
    const HtmlTag& meta = scan.metas[0];
    EXPECT_EQ(meta.Attribute("name"), std::optional<std::string_view>("Description"));
    EXPECT_EQ(meta.Attribute("content"), std::optional<std::string_view>("a \"b\" &amp; c"));
    EXPECT_EQ(meta.Attribute("data-z"), std::optional<std::string_view>("u"));
    EXPECT_EQ(meta.Attribute("charset"), std::nullopt);
}

TEST(ScanPage, CreditCommentsOnlyAsComments) {
    const std::string credit(kCreditComment);
    const std::string page = "<head>" + credit + "\n<script>'" + credit + "'</script><title>" + credit + "</title>\n" +
                             credit + "<body>" + credit;
    const PageScan scan = ScanPage(page);
    ASSERT_EQ(scan.creditComments.size(), 3u);
    EXPECT_EQ(scan.creditComments[0].begin, 6u);
    EXPECT_EQ(page.substr(scan.creditComments[2].begin), credit);
}

TEST(DeclaredCharset, BothMetaForms) {
    const struct {
        std::string_view page;
        std::optional<std::string> charset;
    } cases[] = {
        {"<head><meta charset=\"UTF-8\">", "utf-8"},
        {"<head><meta charset=' windows-1252 '>", "windows-1252"},
        {"<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">", "iso-8859-1"},
        {"<head><meta HTTP-EQUIV=content-type content='text/html;charset=\"utf-8\"'>", "utf-8"},
        {"<head><meta http-equiv=\"content-type\" content=\"text/html\">", std::nullopt},
        {"<head><meta name=\"charset\" content=\"charset=utf-8\">", std::nullopt},
    };
    for (const auto& c : cases) {
        const PageScan scan = ScanPage(c.page);
        ASSERT_EQ(scan.metas.size(), 1u) << c.page;
        EXPECT_EQ(DeclaredCharset(scan.metas[0]), c.charset) << c.page;
    }
}

TEST(ExaminePage, EncodingBlockAndRefusals) {
    const std::string credit(kCreditComment);
    const struct {
        const char* name;
        std::string page;
        Encoding encoding;
        bool refused;
        bool block;
    } cases[] = {
        {"nothing declared", "<head>", Encoding::Windows1252, false, false},
        {"BOM", "\xEF\xBB\xBF<head>", Encoding::Utf8, false, false},
        {"utf-8 declared", "<head><meta charset=utf-8>", Encoding::Utf8, false, false},
        {"latin1 declared", "<head><meta http-equiv=Content-Type content=\"text/html; charset=latin1\">",
         Encoding::Windows1252, false, false},
        {"other encoding refused", "<head><meta charset=shift_jis>", Encoding::Windows1252, true, false},
        {"no head refused", "<html><body>x", Encoding::Windows1252, true, false},
        {"one block", "<head>\n" + credit + "\n" + credit + "\n", Encoding::Windows1252, false, true},
        {"unclosed block refused", "<head>\n" + credit + "\n", Encoding::Windows1252, true, false},
        {"two blocks refused", "<head>\n" + credit + credit + credit + credit, Encoding::Windows1252, true, false},
    };
    for (const auto& c : cases) {
        const PageFacts facts = ExaminePage(c.page);
        EXPECT_EQ(facts.Refused(), c.refused) << c.name;
        if (!c.refused) {
            EXPECT_EQ(facts.encoding, c.encoding) << c.name;
        }
        EXPECT_EQ(facts.block.has_value(), c.block) << c.name;
    }
}

}  // namespace
