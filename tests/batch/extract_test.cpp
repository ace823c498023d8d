// Reading a page's tags back into a row: where each value comes from, how it
// is decoded (checked against gumbo on the same pages), and what is refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "extract.h"
#include "gumbo_oracle.h"
#include "html_scan.h"
#include "page.h"
#include "text.h"

namespace {

// One copy of this comment before a run of metas and one after mark a block, whose values
// ExtractPage prefers to the page's own tags. A lone copy, a block closed after </head>, or a
// block holding other tags makes the page refused. Copies in the body do not count as a block.
const std::string kCredit = "<!-- Zelvoria par Dravenel, http://www.zelvoria.example//-->";

// Pages as old sites write them: references of every kind, odd spacing, CR LF.
const std::string_view kDecodingPages[] = {
    "<html><head><title>  Caf&eacute;\n  cr&#232;me &#xE0; la &laquo;carte&raquo; </title>\r\n"
    "<meta name=\"Description\" content=\"Th&eacute;, tisanes &amp; infusions &#8212; &quot;bio&quot;\">\r\n"
    "<META NAME=keywords CONTENT='caf&eacute;,&#x20AC;,&euro;'></head></html>",
    "<head><meta name=author content=\"&copy=2 &copy &notit; &amp\"><title>A &lt;b&gt; &nbsp;B</title></head>",
    "<head>\n<meta name=\"Title\" content=\"Ligne 1\r\nLigne 2\"><meta name=\"description\" content=\"&#128; &#x92;\">",
    "<meta name=\"Description\" content=\"Caf&eacute;\"><title>Th&eacute;</title><html><head>"
    "<meta name=keywords content='a&amp;b'></head><body>x",
    "<!DOCTYPE html>\n<TITLE> Sans &lt;head&gt; </TITLE>\n<META NAME=Author CONTENT=\"L&eacute;a\">\n<P>texte",
};

// For each page, the scanner's raw attribute bytes and title span, decoded with DecodeHtmlValue,
// must equal what gumbo decoded. Metas are paired by index, so the scanner must find the same
// metas in the same order, even on pages such as the fourth, where tags come before <html><head>.
TEST(ExtractPage, DecodedValuesAgreeWithGumbo) {
    for (const std::string_view page : kDecodingPages) {
        const PageScan scan = ScanPage(page);
        const OracleHead oracle = ParseHeadWithOracle(page);
        // ASSERT ends the whole test on a count mismatch, before oracle.metas[i] could be read
        // past its end.
        ASSERT_EQ(scan.metas.size(), oracle.metas.size()) << page;
        for (std::size_t i = 0; i < scan.metas.size(); ++i) {
            for (const OracleAttribute& attribute : oracle.metas[i].attributes) {
                // The lookup uses gumbo's lower-cased name, so Attribute must ignore case, as the
                // first page's "META NAME=keywords" requires.
                const auto raw = scan.metas[i].Attribute(attribute.name);
                ASSERT_TRUE(raw) << attribute.name;
                // true selects attribute rules, which keep "&copy=2" as written but decode "&copy
                // " in the second page.
                EXPECT_EQ(DecodeHtmlValue(*raw, Encoding::Utf8, true), attribute.value) << page;
            }
        }
        ASSERT_EQ(scan.titleText.has_value(), oracle.hasTitle) << page;
        if (oracle.hasTitle) {
            // titleText is a begin/end byte span into page, so the raw text is cut out here. It is
            // decoded with text rules, and gumbo's title keeps the spacing as written, so this
            // decoding must keep it too; collapsing happens only in ExtractPage.
            const std::string_view raw = page.substr(scan.titleText->begin, scan.titleText->end - scan.titleText->begin);
            EXPECT_EQ(DecodeHtmlValue(raw, Encoding::Utf8, false), oracle.titleText) << page;
        }
    }
}

TEST(ExtractPage, ValuesComeFromTheBlockElseFromThePageOwnTags) {
    // Holds one expected row; unmapped lists values that were read but that the row has no choice
    // for, each as a field name followed by the value set between two marks.
    struct Case {
        const char* name;
        std::string page;
        std::string title, description, keywords, revisit;
        RobotsChoice robots;
        LanguageChoice language;
        bool noCache, noHistory, fromBlock;
        std::vector<std::string> unmapped;
    };
    const Case cases[] = {
        {"own tags, title element collapsed, first of each name",
         "<head><title>\n  Mon   caf&eacute; </title><meta name=DESCRIPTION content=\"un\">"
         "<meta name=description content=\"deux\"><meta name=keywords content=k>"
         "<meta name=revisit-after content=\"15 days\"><meta name=robot content=\"INDEX,NOFOLLOW\">"
         "<meta name=language content=\" EN \"><meta http-equiv=pragma content=no-cache></head>",
         "Mon caf\xC3\xA9", "un", "k", "15", RobotsChoice::FirstPageOnly, LanguageChoice::English, true, false, false,
         {}},
        {"the title element wins over the Title meta", "<head><title>T</title><meta name=title content=\"M\">", "T", "",
         "", "", RobotsChoice::None, LanguageChoice::None, false, false, false, {}},
        {"a block: its values, the page's own tags ignored, but for the title element",
         "<head><meta name=description content=\"vieille\">\n" + kCredit +
             "\n<meta name=\"Title\" content=\"B\">\n<meta name=\"Description\" content=\"bloc\">\n"
             "<meta name=\"Robot\" content=\"index,follow,all\">\n<meta http-equiv=\"Cache-Control\" content=\"no-cache\">\n" +
             kCredit + "\n<title>propre</title>",
         "propre", "bloc", "", "", RobotsChoice::AllPages, LanguageChoice::None, false, true, true, {}},
        {"a head the parser opens itself, upper case",
         "<HTML>\r\n<TITLE>Caf&eacute;</TITLE>\r\n<META NAME=\"Description\" CONTENT=\"D\">\r\n<BODY>x", "Caf\xC3\xA9",
         "D", "", "", RobotsChoice::None, LanguageChoice::None, false, false, false, {}},
        {"a block in a head the parser opens itself",
         "<title>propre</title>\n" + kCredit + "\n<meta name=\"Title\" content=\"B\">\n" + kCredit + "\n<body>",
         "propre", "", "", "", RobotsChoice::None, LanguageChoice::None, false, false, true, {}},
        {"credit comments in the footer: the page's own tags",
         "<head><title>T</title><meta name=description content=\"propre\"></head><body><p>x</p>" + kCredit +
             "<meta name=description content=\"pied\">" + kCredit,
         "T", "propre", "", "", RobotsChoice::None, LanguageChoice::None, false, false, false, {}},
        {"undeclared UTF-8 read as UTF-8", "<head><title>\xC3\x89t\xC3\xA9 \xE2\x82\xAC</title>",
         "\xC3\x89t\xC3\xA9 \xE2\x82\xAC", "", "", "", RobotsChoice::None, LanguageChoice::None, false, false, false,
         {}},
        {"robots and language values the table cannot say are reported",
         "<head><meta name=Robot content=noindex><meta name=language content=de>", "", "", "", "", RobotsChoice::None,
         LanguageChoice::None, false, false, false,
         {"robots \xC2\xAB noindex \xC2\xBB", "language \xC2\xAB de \xC2\xBB"}},
        {"a FrontPage page's robots tag: reported, the cell left empty",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n"
         "<meta name=\"GENERATOR\" content=\"Microsoft FrontPage 4.0\">\r\n<META NAME=\"ROBOTS\" CONTENT=\"NOINDEX\">\r\n"
         "<title>Accueil</title></head>",
         "Accueil", "", "", "", RobotsChoice::None, LanguageChoice::None, false, false, false,
         {"robots \xC2\xAB NOINDEX \xC2\xBB"}},
        {"control characters of a value read as spaces", "<head><meta name=language content=\"d\x1B[31me\">", "", "",
         "", "", RobotsChoice::None, LanguageChoice::None, false, false, false, {"language \xC2\xAB d [31me \xC2\xBB"}},
    };
    // Every field of the row is compared for each case with EXPECT, so one wrong field does not
    // hide the others. An empty problems list means the page was accepted.
    for (const Case& c : cases) {
        const ExtractedPage page = ExtractPage(c.page);
        EXPECT_TRUE(page.problems.empty()) << c.name;
        EXPECT_EQ(page.form.title, c.title) << c.name;
        EXPECT_EQ(page.form.description, c.description) << c.name;
        EXPECT_EQ(page.form.keywords, c.keywords) << c.name;
        EXPECT_EQ(page.form.revisitDays, c.revisit) << c.name;
        EXPECT_EQ(page.form.robots, c.robots) << c.name;
        EXPECT_EQ(page.form.language, c.language) << c.name;
        EXPECT_EQ(page.form.noCache, c.noCache) << c.name;
        EXPECT_EQ(page.form.noCacheNoHistory, c.noHistory) << c.name;
        EXPECT_EQ(page.fromBlock, c.fromBlock) << c.name;
        EXPECT_EQ(page.unmapped, c.unmapped) << c.name;
    }
}

// The title is the <title> element's; a Title meta stands in for an empty one, and gives its spacing to one alike.
TEST(ExtractPage, TitleFromTheTitleElement) {
    // fromElement says whether the title came from the element rather than a Title meta; elements
    // counts the title elements the head holds.
    const struct {
        const char* name;
        std::string page;
        std::string title;
        bool fromElement;
        std::size_t elements;
    } cases[] = {
        {"references decoded, white space collapsed",
         "<head><title>\n  Caf&eacute;   &amp;\r\n\tth&#233; &lt;bio&gt; </title>", "Caf\xC3\xA9 & th\xC3\xA9 <bio>", true,
         1},
        {"the element over a Title meta that says otherwise",
         "<head>\n" + kCredit + "\n<meta name=\"Title\" content=\"Ancien\">\n" + kCredit + "\n<title>Nouveau</title>",
         "Nouveau", true, 1},
        {"a Title meta saying the same keeps its spacing",
         "<head>\n" + kCredit + "\n<meta name=\"Title\" content=\" Tom  &amp; Jerry\">\n" + kCredit +
             "\n<title>Tom &amp; Jerry</title>",
         " Tom  & Jerry", true, 1},
        {"an empty element: the Title meta", "<head><title> \n </title><meta name=Title content=\"M\">", "M", false, 1},
        {"no element: the Title meta", "<head><meta name=Title content=\"M\">", "M", false, 0},
        {"neither", "<head><meta name=description content=d>", "", false, 0},
        {"two elements: the first", "<head><title>Un</title><meta name=x><title>Deux</title>", "Un", true, 2},
        {"one after </head> is still the head's", "<head></head>\n<title>Apr\xC3\xA8s</title><body>", "Apr\xC3\xA8s", true,
         1},
        {"one in the body is not", "<head></head><body><title>Corps</title>", "", false, 0},
        {"Windows-1252", "<head><title>Caf\xE9 \x80</title>", "Caf\xC3\xA9 \xE2\x82\xAC", true, 1},
    };
    for (const auto& c : cases) {
        const ExtractedPage page = ExtractPage(c.page);
        EXPECT_TRUE(page.problems.empty()) << c.name;
        EXPECT_EQ(page.form.title, c.title) << c.name;
        EXPECT_EQ(page.titleFromElement, c.fromElement) << c.name;
        EXPECT_EQ(page.titleElements, c.elements) << c.name;
        // Only the Windows-1252 page here holds the raw byte 0xE9; the UTF-8 "Apr\xC3\xA8s" has
        // none, so it still gets the gumbo check.
        if (c.page.find('\xE9') != std::string::npos) continue;  // gumbo takes UTF-8 only
        // Matching gumbo's titleCount ties the scanner's idea of where the head ends to the real
        // parser's.
        EXPECT_EQ(page.titleElements, ParseHeadWithOracle(c.page).titleCount) << c.name << " (gumbo)";
    }
}

// Tokens are split on commas, trimmed and compared without case, in any order. index with follow,
// or all, or both, gives AllPages, and index with nofollow gives FirstPageOnly. Anything else
// gives nullopt: a lone index, an extra token such as noarchive, a mix like index,nofollow,all, an
// empty value, or ';' used as a separator.
TEST(RobotsChoiceOf, AnyOrderCaseOrSpacing) {
    const struct {
        std::string_view value;
        std::optional<RobotsChoice> choice;
    } cases[] = {
        {"index,follow,all", RobotsChoice::AllPages},
        {"all", RobotsChoice::AllPages},
        {" ALL ", RobotsChoice::AllPages},
        {"index, follow", RobotsChoice::AllPages},
        {"Follow,Index", RobotsChoice::AllPages},
        {"follow , all ,index", RobotsChoice::AllPages},
        {"index,nofollow", RobotsChoice::FirstPageOnly},
        {"NOFOLLOW, INDEX", RobotsChoice::FirstPageOnly},
        {"index", std::nullopt},
        {"follow", std::nullopt},
        {"noindex", std::nullopt},
        {"noindex,nofollow", std::nullopt},
        {"index,nofollow,all", std::nullopt},
        {"index,follow,noarchive", std::nullopt},
        {"none", std::nullopt},
        {"", std::nullopt},
        {"index;follow", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RobotsChoiceOf(c.value), c.choice) << c.value;
}

// A robots tag read as robots or Robot, in any case, from the block or the page's own tags; tags that
// disagree leave the choice to the webmaster.
TEST(ExtractPage, RobotsUnderEitherName) {
    // In the fourth case, the block says index,nofollow (FirstPageOnly) and the own tag says all
    // (AllPages), so the result is None. In the fifth case, both tags mean FirstPageOnly under
    // different names and token order, so FirstPageOnly stands. " Robots " matches after trimming.
    const struct {
        std::string page;
        RobotsChoice robots;
    } cases[] = {
        {"<head><meta name=robots content=\"index, follow\">", RobotsChoice::AllPages},
        {"<head><META NAME=ROBOT CONTENT=ALL>", RobotsChoice::AllPages},
        {"<head><meta name=\" Robots \" content=\"nofollow,index\">", RobotsChoice::FirstPageOnly},
        {"<head>\n" + kCredit + "\n<meta name=\"robots\" content=\"index,nofollow\" />\n" + kCredit +
             "\n<meta name=robots content=all>",
         RobotsChoice::None},
        {"<head>\n" + kCredit + "\n<meta name=\"robots\" content=\"index,nofollow\" />\n" + kCredit +
             "\n<meta name=robot content=\"nofollow, index\">",
         RobotsChoice::FirstPageOnly},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractPage(c.page).form.robots, c.robots) << c.page;
}

// The 150-character title comes back whole, with no length limit applied. In the description, the
// undeclared raw byte 0xE9 and the named reference give the same UTF-8 bytes, so the page is read
// as Windows-1252, as the expectation shows.
TEST(ExtractPage, WindowsPagesDecodedAndLongValuesKeptWhole) {
    const std::string longTitle(150, 'x');
    const ExtractedPage page =
        ExtractPage("<head><title>" + longTitle + "</title><meta name=description content=\"caf\xE9 &eacute;\">");
    EXPECT_EQ(page.form.title, longTitle);
    EXPECT_EQ(page.form.description, "caf\xC3\xA9 \xC3\xA9");
}

TEST(ExtractPage, RefusedPagesGiveNoRow) {
    // These pages are refused: body content before <head>, a charset the reader does not take, a
    // lone credit comment, a block holding a non-meta tag, and a block closed after </head>.
    const std::string pages[] = {
        "<p>pas de t\xEAte</p><head>",
        "<head><meta charset=shift_jis>",
        "<head>" + kCredit,
        "<head>" + kCredit + "\n<meta name=Title content=T>\n<link rel=stylesheet href=s.css>\n" + kCredit,
        "<head>" + kCredit + "\n<meta name=Title content=T>\n</head>" + kCredit,
    };
    for (const std::string& page : pages) {
        EXPECT_FALSE(ExtractPage(page).problems.empty()) << page;
    }
}

}  // namespace
