// Writing the block into pages: where it goes, what it replaces and removes,
// the page's encoding and line ends, and that no other byte changes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "meta_block.h"
#include "stamp.h"

namespace {

// Title with the two characters that must be escaped in an attribute.
PageForm SampleForm() {
    PageForm form;
    form.title = "Tom & \"Jerry\"";
    form.url = "http://www.a.fr";
    form.description = "Une page";
    form.keywords = "k";
    return form;
}

// The sample form's block as a page holds it: charset line when given, then eol after every line.
std::string Block(std::string_view charset, std::string_view eol = "\n") {
    std::vector<std::string> lines{std::string(kCreditComment)};
    if (!charset.empty())
        lines.push_back("<meta http-equiv=\"content-type\" content=\"text/html; charset=" + std::string(charset) + "\">");
    lines.push_back("<meta name=\"Title\" content=\"Tom &amp; &quot;Jerry&quot;\">");
    lines.push_back("<meta name=\"Identifier-url\" content=\"http://www.a.fr\">");
    lines.push_back("<meta name=\"Description\" content=\"Une page\">");
    lines.push_back("<meta name=\"keywords\" content=\"k\">");
    lines.push_back(std::string(kCreditComment));
    std::string block;
    for (const std::string& line : lines) block += line + std::string(eol);
    return block;
}

struct StampCase {
    const char* name;
    std::string page;
    StampOutcome outcome;
    std::string stamped;
    std::vector<std::string> removed;
    std::size_t warnings;
};

// Stamps each page, compares every byte, then checks that stamping again changes nothing.
void ExpectStamped(const std::vector<StampCase>& cases, const PageForm& form = SampleForm()) {
    for (const StampCase& c : cases) {
        const StampResult result = StampPage(c.page, form);
        ASSERT_EQ(result.outcome, c.outcome) << c.name << ": " << ::testing::PrintToString(result.problems);
        EXPECT_EQ(result.page, c.stamped) << c.name;
        EXPECT_EQ(result.removed, c.removed) << c.name;
        EXPECT_EQ(result.warnings.size(), c.warnings) << c.name << ": " << ::testing::PrintToString(result.warnings);
        const StampResult again = StampPage(c.stamped.empty() ? c.page : c.stamped, form);
        EXPECT_EQ(again.outcome, StampOutcome::Unchanged) << c.name << " (stamped again)";
    }
}

TEST(StampPage, WhereTheBlockGoes) {
    const std::string old = std::string(kCreditComment) + "\n<meta name=\"Title\" content=\"Ancien\">\n" +
                            std::string(kCreditComment);
    ExpectStamped({
        {"after <head> and its line end", "<html>\n<head lang=fr>\n<title>T</title>\n</head>",
         StampOutcome::NewBlock, "<html>\n<head lang=fr>\n" + Block("iso-8859-1") + "<title>T</title>\n</head>", {}, 0},
        {"on its own line after <head>", "<html><head>  <title>T</title></head>", StampOutcome::NewBlock,
         "<html><head>\n" + Block("iso-8859-1") + "  <title>T</title></head>", {}, 0},
        {"after the page's own meta charset", "<head>\n<title>T</title>\n<meta charset=\"utf-8\">\n<link rel=x>\n",
         StampOutcome::NewBlock, "<head>\n<title>T</title>\n<meta charset=\"utf-8\">\n" + Block("") + "<link rel=x>\n", {},
         0},
        {"after the page's own content-type", "<head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                              "charset=windows-1252\"><title>T</title>",
         StampOutcome::NewBlock,
         "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n" + Block("") +
             "<title>T</title>",
         {}, 0},
        {"CR LF page", "<head>\r\n<title>T</title>\r\n</head>\r\n", StampOutcome::NewBlock,
         "<head>\r\n" + Block("iso-8859-1", "\r\n") + "<title>T</title>\r\n</head>\r\n", {}, 0},
        {"UTF-8 page by its BOM", "\xEF\xBB\xBF<head>\n", StampOutcome::NewBlock,
         "\xEF\xBB\xBF<head>\n" + Block("utf-8"), {}, 0},
        {"old block replaced in place", "<head>\n<title>T</title>\n" + old + "\n<link rel=x>\n",
         StampOutcome::Replaced, "<head>\n<title>T</title>\n" + Block("iso-8859-1") + "<link rel=x>\n", {}, 0},
        {"old block at the end of the page without line end", "<head>" + old, StampOutcome::Replaced,
         "<head>" + Block("iso-8859-1"), {}, 0},
        {"block already right", "<head>\n" + Block("iso-8859-1") + "</head>", StampOutcome::Unchanged, "", {}, 0},
    });
}

TEST(StampPage, PagesOwnTagsTakenOver) {
    const std::string old = std::string(kCreditComment) + "\n<p>\n" + std::string(kCreditComment) + "\n";
    ExpectStamped({
        {"alone on its line: the whole line goes",
         "<head>\n<title>T</title>\n \t<meta name=\"description\" content=\"old\">\t\n<link rel=x>\n",
         StampOutcome::NewBlock, "<head>\n" + Block("iso-8859-1") + "<title>T</title>\n<link rel=x>\n",
         {"<meta name=\"description\" content=\"old\">"}, 0},
        {"beside other markup: the element only",
         "<head>\n<title>T</title><META NAME=KEYWORDS CONTENT=x> <link rel=x>\n", StampOutcome::NewBlock,
         "<head>\n" + Block("iso-8859-1") + "<title>T</title> <link rel=x>\n", {"<META NAME=KEYWORDS CONTENT=x>"}, 0},
        {"empty column: a warning", "<head>\n<meta name=Author content=Moi>\n<meta http-equiv=pragma content=no-cache>\n",
         StampOutcome::NewBlock, "<head>\n" + Block("iso-8859-1"),
         {"<meta name=Author content=Moi>", "<meta http-equiv=pragma content=no-cache>"}, 2},
        {"other tags and the encoding declaration stay",
         "<head>\n<meta name=robots content=all>\n<meta name=viewport content=x>\n<meta charset=utf-8 name=Title>\n",
         StampOutcome::NewBlock,
         "<head>\n<meta name=robots content=all>\n<meta name=viewport content=x>\n<meta charset=utf-8 name=Title>\n" +
             Block(""),
         {}, 0},
        {"a meta of the body stays", "<head>\n</head><body><meta name=Description content=x>\n", StampOutcome::NewBlock,
         "<head>\n" + Block("iso-8859-1") + "</head><body><meta name=Description content=x>\n", {}, 0},
        {"after </head>, still the head's", "<head>\n</head>\n<meta name=Title content=x>\n<body>",
         StampOutcome::NewBlock, "<head>\n" + Block("iso-8859-1") + "</head>\n<body>", {"<meta name=Title content=x>"}, 0},
        {"an old block that ended the head early", "<head>\n" + old + "<meta name=Copyright content=x>\n",
         StampOutcome::Replaced, "<head>\n" + Block("iso-8859-1"), {"<meta name=Copyright content=x>"}, 1},
        {"named in the page's encoding, reported in UTF-8", "<head>\n<meta name=Reply-to content=\"\xE9t\xE9\">\n",
         StampOutcome::NewBlock, "<head>\n" + Block("iso-8859-1"), {"<meta name=Reply-to content=\"\xC3\xA9t\xC3\xA9\">"},
         1},
    });
}

TEST(StampPage, ValuesInThePagesEncoding) {
    PageForm form = SampleForm();
    form.description = "\xC3\x89t\xC3\xA9 \xE2\x82\xAC \xC5\x92uvre";  // Été € Œuvre
    const struct {
        const char* name;
        std::string page;
        std::string description;  // as the stamped page holds it
    } cases[] = {
        {"nothing declared: Windows-1252", "<head>\n", "\xC9t\xE9 \x80 \x8Cuvre"},
        {"iso-8859-1 declared: Windows-1252", "<head>\n<meta charset=iso-8859-1>\n", "\xC9t\xE9 \x80 \x8Cuvre"},
        {"utf-8 declared", "<head>\n<meta charset=utf-8>\n", form.description},
        {"BOM", "\xEF\xBB\xBF<head>\n", form.description},
    };
    for (const auto& c : cases) {
        const StampResult result = StampPage(c.page, form);
        ASSERT_EQ(result.outcome, StampOutcome::NewBlock) << c.name;
        EXPECT_NE(result.page.find("<meta name=\"Description\" content=\"" + c.description + "\">"), std::string::npos)
            << c.name;
        EXPECT_EQ(StampPage(result.page, form).outcome, StampOutcome::Unchanged) << c.name;
    }
}

TEST(StampPage, Refusals) {
    PageForm outside = SampleForm();
    outside.author = "\xE2\x86\x92 Z\xC3\xA9";  // an arrow, not in Windows-1252
    const struct {
        const char* name;
        std::string page;
        PageForm form;
        std::string_view problem;
    } cases[] = {
        {"character outside Windows-1252", "<head>\n", outside, "\xC2\xAB auteur \xC2\xBB"},
        {"unsupported declared encoding", "<head><meta charset=\"shift_jis\">", SampleForm(), "shift_jis"},
        {"no head", "<p>Bonjour</p>", SampleForm(), "<head>"},
        {"unclosed block", "<head>\n" + std::string(kCreditComment) + "\n", SampleForm(), "non ferm"},
    };
    for (const auto& c : cases) {
        const StampResult result = StampPage(c.page, c.form);
        EXPECT_EQ(result.outcome, StampOutcome::Refused) << c.name;
        EXPECT_TRUE(result.page.empty()) << c.name;
        ASSERT_EQ(result.problems.size(), 1u) << c.name;
        EXPECT_NE(result.problems[0].find(c.problem), std::string::npos) << c.name << ": " << result.problems[0];
    }
    EXPECT_EQ(StampPage("\xEF\xBB\xBF<head>\n", outside).outcome, StampOutcome::NewBlock);
}

}  // namespace
