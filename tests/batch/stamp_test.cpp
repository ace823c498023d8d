// Writing the block into pages: where it goes, what it replaces and removes,
// the page's encoding and line ends, its title element, XHTML pages, and that
// no other byte changes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract.h"
#include "form_fields.h"
#include "meta_block.h"
#include "stamp.h"

namespace {

// Title with the two characters that must be escaped in an attribute.
PageForm SampleForm() {
    // The title holds '&' and '"', the two characters that need escaping in an attribute. Every
    // other field keeps PageForm's default, which the Author case below treats as an empty column.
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
    // In an attribute, both '&' and '"' are escaped, so "Tom & \"Jerry\"" becomes "Tom &amp;
    // &quot;Jerry&quot;".
    lines.push_back("<meta name=\"Title\" content=\"Tom &amp; &quot;Jerry&quot;\">");
    lines.push_back("<meta name=\"Identifier-url\" content=\"http://www.a.fr\">");
    lines.push_back("<meta name=\"Description\" content=\"Une page\">");
    lines.push_back("<meta name=\"keywords\" content=\"k\">");
    lines.push_back(std::string(kCreditComment));
    std::string block;
    for (const std::string& line : lines) block += line + std::string(eol);
    return block;
}

// The sample form's title as the page's <title> element says it.
const std::string kTitle = "<title>Tom &amp; \"Jerry\"</title>";

// The block, then the <title> a page without one gets on the next line.
std::string BlockTitled(std::string_view charset, std::string_view eol = "\n") {
    // For pages without a title: the new <title> goes on the line after the block, ended by the
    // same eol.
    return Block(charset, eol) + kTitle + std::string(eol);
}

// stamped is empty for Unchanged outcomes. removed holds the tags taken out of the page, as the
// result reports them. Warnings are only counted.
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
        // ASSERT inside this helper returns from the whole helper, so a wrong outcome leaves the
        // remaining cases of that list unchecked.
        ASSERT_EQ(result.outcome, c.outcome) << c.name << ": " << ::testing::PrintToString(result.problems);
        EXPECT_EQ(result.page, c.stamped) << c.name;
        EXPECT_EQ(result.removed, c.removed) << c.name;
        EXPECT_EQ(result.warnings.size(), c.warnings) << c.name << ": " << ::testing::PrintToString(result.warnings);
        // The second stamp must change nothing. For an Unchanged case, stamped is empty, so the
        // original page is stamped again instead.
        const StampResult again = StampPage(c.stamped.empty() ? c.page : c.stamped, form);
        EXPECT_EQ(again.outcome, StampOutcome::Unchanged) << c.name << " (stamped again)";
    }
}

// The block goes right after the head start tag and its line end. If nothing but spaces follows
// the tag on its line, a line end is added so the block starts its own line. It goes after the
// page's own encoding declaration when there is one, with no content-type line of its own then. It
// replaces an old block in place. Line ends copy the page's, and the block declares iso-8859-1
// unless the page is UTF-8, as after a BOM.
TEST(StampPage, WhereTheBlockGoes) {
    // An old block holding only a Title meta. Replacing it, the new block takes the whole span
    // between and including the two credit comments.
    const std::string old = std::string(kCreditComment) + "\n<meta name=\"Title\" content=\"Ancien\">\n" +
                            std::string(kCreditComment);
    // In the second case, "\n" is inserted after <head>, and the two spaces before the title stay
    // in front of it. The title's text changes in every case but the last. With no line end after
    // the old block, the new block still ends with "\n", and a title is added after it.
    ExpectStamped({
        {"after <head> and its line end", "<html>\n<head lang=fr>\n<title>T</title>\n</head>",
         StampOutcome::NewBlock, "<html>\n<head lang=fr>\n" + Block("iso-8859-1") + kTitle + "\n</head>", {}, 0},
        {"on its own line after <head>", "<html><head>  <title>T</title></head>", StampOutcome::NewBlock,
         "<html><head>\n" + Block("iso-8859-1") + "  " + kTitle + "</head>", {}, 0},
        {"after the page's own meta charset", "<head>\n<title>T</title>\n<meta charset=\"utf-8\">\n<link rel=x>\n",
         StampOutcome::NewBlock, "<head>\n" + kTitle + "\n<meta charset=\"utf-8\">\n" + Block("") + "<link rel=x>\n", {},
         0},
        {"after the page's own content-type", "<head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                              "charset=windows-1252\"><title>T</title>",
         StampOutcome::NewBlock,
         "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n" + Block("") + kTitle,
         {}, 0},
        {"CR LF page", "<head>\r\n<title>T</title>\r\n</head>\r\n", StampOutcome::NewBlock,
         "<head>\r\n" + Block("iso-8859-1", "\r\n") + kTitle + "\r\n</head>\r\n", {}, 0},
        {"UTF-8 page by its BOM", "\xEF\xBB\xBF<head>\n", StampOutcome::NewBlock,
         "\xEF\xBB\xBF<head>\n" + BlockTitled("utf-8"), {}, 0},
        {"old block replaced in place", "<head>\n<title>T</title>\n" + old + "\n<link rel=x>\n",
         StampOutcome::Replaced, "<head>\n" + kTitle + "\n" + Block("iso-8859-1") + "<link rel=x>\n", {}, 0},
        {"old block at the end of the page without line end", "<head>" + old, StampOutcome::Replaced,
         "<head>" + BlockTitled("iso-8859-1"), {}, 0},
        {"block and title already right", "<head>\n" + BlockTitled("iso-8859-1") + "</head>", StampOutcome::Unchanged, "",
         {}, 0},
    });
}

// Metas naming a column of the block are removed and listed in removed. The whole line goes, with
// its blanks, when the meta is alone on it; only the element goes beside other markup. Other
// names, the page's own charset declaration, metas of the body and a cache meta the row leaves
// unset all stay. Listed tags are shown on one line and in UTF-8.
TEST(StampPage, PagesOwnTagsTakenOver) {
    // In "empty column", the Author meta goes although the sample form has no author, and that
    // gives the one warning. A content-type naming no charset is removed and listed, unless the
    // page declares its encoding by another meta; inside an old block it goes unlisted. The
    // multi-line description is listed with each line end and indentation as a single space.
    ExpectStamped({
        {"alone on its line: the whole line goes",
         "<head>\n<title>T</title>\n \t<meta name=\"description\" content=\"old\">\t\n<link rel=x>\n",
         StampOutcome::NewBlock, "<head>\n" + Block("iso-8859-1") + kTitle + "\n<link rel=x>\n",
         {"<meta name=\"description\" content=\"old\">"}, 0},
        {"beside other markup: the element only",
         "<head>\n<title>T</title><META NAME=KEYWORDS CONTENT=x> <link rel=x>\n", StampOutcome::NewBlock,
         "<head>\n" + Block("iso-8859-1") + kTitle + " <link rel=x>\n", {"<META NAME=KEYWORDS CONTENT=x>"}, 0},
        {"empty column: a warning; a cache choice left unset keeps the page's own",
         "<head>\n<meta name=Author content=Moi>\n<meta http-equiv=pragma content=no-cache>\n", StampOutcome::NewBlock,
         "<head>\n" + BlockTitled("iso-8859-1") + "<meta http-equiv=pragma content=no-cache>\n",
         {"<meta name=Author content=Moi>"}, 1},
        {"other tags and the encoding declaration stay",
         "<head>\n<meta name=robots content=all>\n<meta name=viewport content=x>\n<meta charset=utf-8 name=Title>\n",
         StampOutcome::NewBlock,
         "<head>\n<meta name=robots content=all>\n<meta name=viewport content=x>\n<meta charset=utf-8 name=Title>\n" +
             BlockTitled(""),
         {}, 0},
        {"a meta of the body stays", "<head>\n</head><body><meta name=Description content=x>\n", StampOutcome::NewBlock,
         "<head>\n" + BlockTitled("iso-8859-1") + "</head><body><meta name=Description content=x>\n", {}, 0},
        {"after </head>, still the head's", "<head>\n</head>\n<meta name=Title content=x>\n<body>",
         StampOutcome::NewBlock, "<head>\n" + BlockTitled("iso-8859-1") + "</head>\n<body>", {"<meta name=Title content=x>"},
         0},
        {"named in the page's encoding, reported in UTF-8", "<head>\n<meta name=Reply-to content=\"\xE9t\xE9\">\n",
         StampOutcome::NewBlock, "<head>\n" + BlockTitled("iso-8859-1"),
         {"<meta name=Reply-to content=\"\xC3\xA9t\xC3\xA9\">"}, 1},
        {"a content-type naming no charset gives way to the block's",
         "<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html\">\n<title>T</title>\n", StampOutcome::NewBlock,
         "<head>\n" + Block("iso-8859-1") + kTitle + "\n", {"<meta http-equiv=\"Content-Type\" content=\"text/html\">"},
         0},
        {"one in the old block goes unsaid",
         "<head>\n" + std::string(kCreditComment) + "\n<meta http-equiv=content-type content=text/html>\n" +
             std::string(kCreditComment) + "\n",
         StampOutcome::Replaced, "<head>\n" + BlockTitled("iso-8859-1"), {}, 0},
        {"it stays when the page declares its encoding itself",
         "<head>\n<meta charset=utf-8>\n<meta http-equiv=content-type content=text/html>\n", StampOutcome::NewBlock,
         "<head>\n<meta charset=utf-8>\n" + BlockTitled("") + "<meta http-equiv=content-type content=text/html>\n", {}, 0},
        {"a value over several lines is a long value",
         "<head>\n<meta name=\"description\"\n  content=\"Une longue\n  description\">\n<title>T</title>\n",
         StampOutcome::NewBlock, "<head>\n" + Block("iso-8859-1") + kTitle + "\n",
         {"<meta name=\"description\" content=\"Une longue description\">"}, 0},
    });
}

// Which value seems unclosed and what goes with it: lines are warned of; other tags, which would be
// lost with it, refuse the page.
TEST(StampPage, UnclosedValueWarned) {
    const struct {
        const char* name;
        std::string page;
        std::string warning;
    } cases[] = {
        {"over lines and tags",
         "<head>\n<META NAME=\"Keywords\" CONTENT=\"a, b>\n<meta name=\"author\" content=\"Moi\">\n<title>T</title>",
         "<META NAME=\"Keywords\" CONTENT=\"a, b> <meta name=\"author\" content=\"Moi\"> : la valeur de "
         "\xC2\xAB content \xC2\xBB semble non ferm\xC3\xA9" "e (guillemet manquant) : elle s'\xC3\xA9tend sur 2 lignes "
         "et englobe d'autres balises, qui dispara\xC3\xAEtraient avec elle ; fermez le guillemet"},
        {"on one line", "<head><meta name='description' content='x><link rel=icon href='i.ico'>",
         "<meta name='description' content='x><link rel=icon href='i.ico'> : la valeur de \xC2\xAB content \xC2\xBB "
         "semble non ferm\xC3\xA9" "e (guillemet manquant) : elle englobe d'autres balises, qui dispara\xC3\xAEtraient "
         "avec elle ; fermez le guillemet"},
        {"over lines only", "<head>\r\n<meta name=keywords content=\"a>\r\nb\r\nc\">\r\n",
         "<meta name=keywords content=\"a> b c\"> : la valeur de \xC2\xAB content \xC2\xBB semble non ferm\xC3\xA9" "e "
         "(guillemet manquant) : elle s'\xC3\xA9tend sur 3 lignes, qui disparaissent avec elle"},
    };
    for (const auto& c : cases) {
        const StampResult result = StampPage(c.page, SampleForm());
        // Whether the page is refused is read from the expected message: those asking to close the
        // quote, where the value swallows other tags, are refusals. The lines-only message is a
        // warning and the page is stamped.
        const bool refused = c.warning.find("fermez le guillemet") != std::string::npos;
        EXPECT_EQ(result.outcome == StampOutcome::Refused, refused) << c.name;
        // Exactly one message, in problems when refused and in warnings otherwise. The message
        // shows the tag with its line ends as spaces and counts the lines the value spans: 2 and 3
        // here.
        EXPECT_EQ(refused ? result.problems : result.warnings, std::vector<std::string>{c.warning}) << c.name;
    }
}

// Pages as old sites hold them: upper-case tags, CR LF, Windows-1252, no head
// tag, pages saved by site copiers, credit comments in footers, blocks edited by hand.
TEST(StampPage, OldSites) {
    const std::string c(kCreditComment);
    // With no head tag, the block goes after the first tag kept in the head the parser opens: here
    // the title, whose upper-case tags stay while its text changes. On the copier's page, it goes
    // after the leading meta charset, before <html><head>, and the keywords meta inside that head
    // is removed. When the first tag is taken over, the block moves after the next kept one, and
    // the removed tag's line end stays at the start of the page.
    ExpectStamped({
        {"upper case, CR LF, Windows-1252, no head tag: after the first tag kept",
         "<HTML>\r\n<TITLE>Caf\xE9</TITLE>\r\n<META NAME=\"Description\" CONTENT=\"Vieille\">\r\n<BODY BGCOLOR=white>\r\n"
         "<P>cr\xE8me</P>\r\n</BODY>\r\n</HTML>\r\n",
         StampOutcome::NewBlock,
         "<HTML>\r\n<TITLE>Tom &amp; \"Jerry\"</TITLE>\r\n" + Block("iso-8859-1", "\r\n") +
             "<BODY BGCOLOR=white>\r\n<P>cr\xE8me</P>\r\n</BODY>\r\n</HTML>\r\n",
         {"<META NAME=\"Description\" CONTENT=\"Vieille\">"}, 0},
        {"saved by a site copier: after its declaration, before <html><head>",
         "<meta charset=\"utf-8\"><title>\xC3\x89t\xC3\xA9</title><html><head>\n<meta name=\"keywords\" content=\"vieux\">\n"
         "</head><body>x</body></html>\n",
         StampOutcome::NewBlock,
         "<meta charset=\"utf-8\">\n" + Block("") + kTitle + "<html><head>\n</head><body>x</body></html>\n",
         {"<meta name=\"keywords\" content=\"vieux\">"}, 0},
        {"a head tag the parser ignores, after a title: after it",
         "<title>T</title>\n<html>\n<head>\n<link rel=stylesheet href=s.css>\n</head>\n<body>x", StampOutcome::NewBlock,
         kTitle + "\n<html>\n<head>\n" + Block("iso-8859-1") + "<link rel=stylesheet href=s.css>\n</head>\n<body>x",
         {}, 0},
        {"no head tag, its first tag taken over: after the next one",
         "<meta name=Title content=Vieux>\n<link rel=icon href=i.ico>\n<body>", StampOutcome::NewBlock,
         "\n<link rel=icon href=i.ico>\n" + BlockTitled("iso-8859-1") + "<body>", {"<meta name=Title content=Vieux>"}, 0},
        {"taken-over tags only before <html><head>: the head tag counts once they go",
         "<meta name=keywords content=x>\n<html><head>\n<title>T</title>", StampOutcome::NewBlock,
         "\n<html><head>\n" + Block("iso-8859-1") + kTitle, {"<meta name=keywords content=x>"}, 0},
        {"the first tag taken over leaves its line end: no XML declaration comes first",
         "<meta name=Title content=x><?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<html><head>\n<title>T</title>",
         StampOutcome::NewBlock, "\r\n<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<html><head>\n" +
             Block("iso-8859-1", "\r\n") + kTitle,
         {"<meta name=Title content=x>"}, 0},
        {"the first line end in the title does not count, as the title changes",
         "<title>A\r\nB</title>\n<meta charset=utf-8>\n<p>x", StampOutcome::NewBlock,
         kTitle + "\n<meta charset=utf-8>\n" + Block("") + "<p>x", {}, 0},
        {"a credit comment in the footer stays where it is",
         "<html><head>\n<title>T</title>\n</head>\n<body>\n<p>x</p>\n<div class=pied>" + c + "</div>\n</body></html>",
         StampOutcome::NewBlock,
         "<html><head>\n" + Block("iso-8859-1") + kTitle + "\n</head>\n<body>\n<p>x</p>\n<div class=pied>" + c +
             "</div>\n</body></html>",
         {}, 0},
        {"the head's block replaced, a pair in the footer left alone",
         "<head>\n" + c + "\n<meta name=\"Title\" content=\"Ancien\">\n" + c + "\n</head>\n<body>" + c +
             "\n<p>Fait avec Zelvoria</p>\n" + c + "\n",
         StampOutcome::Replaced,
         "<head>\n" + BlockTitled("iso-8859-1") + "</head>\n<body>" + c + "\n<p>Fait avec Zelvoria</p>\n" + c + "\n", {},
         0},
        {"credit comments after </head> are not the block; a meta there is the head's",
         "<head>\n</head>\n" + c + "\n<meta name=Title content=x>\n" + c + "\n<body>", StampOutcome::NewBlock,
         "<head>\n" + BlockTitled("iso-8859-1") + "</head>\n" + c + "\n" + c + "\n<body>", {"<meta name=Title content=x>"},
         0},
        {"metas added by hand in the block: those of a changed column go, listed; others stay after it",
         "<head>\n" + c + "\n<meta name=\"Title\" content=\"Ancien\">\n<meta name=\"Author\" content=\"Moi\">\n"
             "<meta name=\"viewport\" content=\"width=device-width\">\n<meta name=\"Title\" content=\"Doublon\">\n" + c +
             "\n</head>",
         StampOutcome::Replaced,
         "<head>\n" + Block("iso-8859-1") + "<meta name=\"viewport\" content=\"width=device-width\">\n" + kTitle +
             "\n</head>",
         {"<meta name=\"Author\" content=\"Moi\">", "<meta name=\"Title\" content=\"Doublon\">"},
         1},
    });
}

// The <title>'s text alone changes to the row's title; one that already says it, as a browser shows it, stays.
TEST(StampPage, TitleElement) {
    const std::string right = "<head>\n" + Block("iso-8859-1");
    const struct {
        const char* name;
        std::string page;
        std::string title;  // the row's
        StampOutcome outcome;
        std::string stamped;
        // The pair holds the old text as shown and the row's title. "Ancien  titre" is reported as
        // "Ancien titre", "&lt;b&gt;" as "<b>", and a missing or empty title as "". nullopt means
        // the title was left as it was.
        std::optional<std::pair<std::string, std::string>> change;
    } cases[] = {
        {"already says it, references and white space as written",
         right + "<title>\n  Tom  &amp;\r\n\t&quot;Jerry&#34; </title>", "Tom & \"Jerry\"", StampOutcome::Unchanged, "",
         std::nullopt},
        {"already says it with other references", right + "<title>Tom&#32;&amp;&#x20;&QUOT;Jerry&#x22;</title>",
         "Tom & \"Jerry\"", StampOutcome::Unchanged, "", std::nullopt},
        {"the row's spacing does not count", right + "<title>Tom &amp; \"Jerry\"</title>", "Tom & \"Jerry\"",
         StampOutcome::Unchanged, "", std::nullopt},
        {"block right, title not: its text only", right + "<TITLE lang=fr>Ancien  titre</TITLE>\n</head>",
         "Tom & \"Jerry\"", StampOutcome::TitleChanged, right + "<TITLE lang=fr>Tom &amp; \"Jerry\"</TITLE>\n</head>",
         std::pair<std::string, std::string>{"Ancien titre", "Tom & \"Jerry\""}},
        {"block right, no title: one after the block", right + "</head>", "Tom & \"Jerry\"", StampOutcome::TitleChanged,
         right + kTitle + "\n</head>", std::pair<std::string, std::string>{"", "Tom & \"Jerry\""}},
        {"an empty title filled", right + "<title></title>", "Tom & \"Jerry\"", StampOutcome::TitleChanged,
         right + kTitle, std::pair<std::string, std::string>{"", "Tom & \"Jerry\""}},
        {"a new block and a new title text", "<head>\r\n<title>T</title>\r\n", "Tom & \"Jerry\"",
         StampOutcome::NewBlock, "<head>\r\n" + Block("iso-8859-1", "\r\n") + kTitle + "\r\n",
         std::pair<std::string, std::string>{"T", "Tom & \"Jerry\""}},
        {"the first title of the head only", right + "<title>Un</title>\n<title>Deux</title>", "Tom & \"Jerry\"",
         StampOutcome::TitleChanged, right + kTitle + "\n<title>Deux</title>",
         std::pair<std::string, std::string>{"Un", "Tom & \"Jerry\""}},
        {"markup in the title text written as text", right + "<title>&lt;b&gt;</title>", "Tom & \"Jerry\"",
         StampOutcome::TitleChanged, right + kTitle, std::pair<std::string, std::string>{"<b>", "Tom & \"Jerry\""}},
    };
    for (const auto& c : cases) {
        PageForm form = SampleForm();
        // Each case sets its own row title on a fresh sample form; the rest of the form stays the
        // sample's.
        form.title = c.title;
        const StampResult result = StampPage(c.page, form);
        ASSERT_EQ(result.outcome, c.outcome) << c.name << ": " << ::testing::PrintToString(result.problems);
        EXPECT_EQ(result.page, c.stamped) << c.name;
        EXPECT_EQ(result.titleChange, c.change) << c.name;
        // Stamping the result again, or the page itself when it was Unchanged, must change
        // nothing.
        EXPECT_EQ(StampPage(c.stamped.empty() ? c.page : c.stamped, form).outcome, StampOutcome::Unchanged) << c.name;
    }
    // Named references and accents, in either encoding: the title's bytes stay as written.
    const struct {
        std::string titleElement;
        std::string title;
    } same[] = {
        {"<title>Caf&eacute; cr&#232;me</title>", "Caf\xC3\xA9 cr\xC3\xA8me"},
        {"<title>\n  L\xE9" "a &amp;\n  Tom\n</title>", "L\xC3\xA9" "a & Tom"},
        {"<title>\xC3\x89t\xC3\xA9</title>", "\xC3\x89t\xC3\xA9"},
    };
    // These pages have no block, so the outcome is NewBlock. A nullopt change shows the title
    // already matched: "&eacute;" and "&#232;" decode to the accents, and the byte 0xE9 of an
    // undeclared page without UTF-8 reads as Windows-1252. The element must still be found byte
    // for byte.
    for (const auto& c : same) {
        PageForm form = SampleForm();
        form.title = c.title;
        const StampResult result = StampPage("<head>\n" + c.titleElement + "\n</head>", form);
        EXPECT_EQ(result.outcome, StampOutcome::NewBlock) << c.titleElement;
        EXPECT_EQ(result.titleChange, std::nullopt) << c.titleElement;
        EXPECT_NE(result.page.find(c.titleElement), std::string::npos) << c.titleElement;
    }
}

// The title's text as the page's encoding holds it; '<' and '&' as references, in XHTML too.
TEST(StampPage, TitleTextEscapedAndEncoded) {
    PageForm form = SampleForm();
    // The row's title in UTF-8. On the Windows-1252 page, é becomes the byte 0xE9 and € the byte
    // 0x80. '<' and '&' become references. '>' stays raw in HTML but is written &gt; in XHTML,
    // where the page has no title, so one is added before </head>.
    form.title = "Caf\xC3\xA9 <cr\xC3\xA8me> & th\xC3\xA9 \xE2\x82\xAC";
    const struct {
        const char* name;
        std::string page;
        std::string title;  // as the stamped page holds it
    } cases[] = {
        {"Windows-1252", "<head>\n<title>x</title>\n", "<title>Caf\xE9 &lt;cr\xE8me> &amp; th\xE9 \x80</title>"},
        {"UTF-8", "<head>\n<meta charset=utf-8>\n<title>x</title>\n",
         "<title>Caf\xC3\xA9 &lt;cr\xC3\xA8me> &amp; th\xC3\xA9 \xE2\x82\xAC</title>"},
        {"XHTML, none yet", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><head>\n</head>",
         "<title>Caf\xC3\xA9 &lt;cr\xC3\xA8me&gt; &amp; th\xC3\xA9 \xE2\x82\xAC</title>\n</head>"},
    };
    for (const auto& c : cases) {
        const StampResult result = StampPage(c.page, form);
        EXPECT_NE(result.page.find(c.title), std::string::npos) << c.name << ": " << result.page;
        // Reading the stamped page back must give the row's UTF-8 title, taken from the <title>
        // element, so the escaping and encoding round-trip.
        const ExtractedPage read = ExtractPage(result.page);
        EXPECT_EQ(read.form.title, form.title) << c.name;
        EXPECT_TRUE(read.titleFromElement) << c.name;
        EXPECT_EQ(StampPage(result.page, form).outcome, StampOutcome::Unchanged) << c.name;
    }
}

// Robots and Robot, in any case, are one tag: the page's own go when the row sets robots, stay when it does not.
TEST(StampPage, RobotsTakenOverOnlyWhenTheRowSetsThem) {
    PageForm robots = SampleForm();
    // AllPages is written as "index,follow,all", the robots line of the expected block below.
    robots.robots = RobotsChoice::AllPages;
    const std::string frontPage = "<html><head>\r\n<meta name=\"GENERATOR\" content=\"Microsoft FrontPage 4.0\">\r\n"
                                  "<META NAME=\"ROBOTS\" CONTENT=\"NOINDEX\">\r\n<meta name=robot content=all>\r\n";
    const std::string c(kCreditComment);
    const std::string robotsLine = "<meta name=\"robots\" content=\"index,follow,all\">";
    // The CR LF block with the robots line after keywords, then the new title. The page's own
    // title is absent, so the title follows the block.
    const std::string newBlock = c + "\r\n<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">\r\n"
                                     "<meta name=\"Title\" content=\"Tom &amp; &quot;Jerry&quot;\">\r\n"
                                     "<meta name=\"Identifier-url\" content=\"http://www.a.fr\">\r\n"
                                     "<meta name=\"Description\" content=\"Une page\">\r\n"
                                     "<meta name=\"keywords\" content=\"k\">\r\n" +
                                 robotsLine + "\r\n" + c + "\r\n" + kTitle + "\r\n";
    // The sample form leaves robots unset, so the page's ROBOTS and robot metas stay after the
    // block, as does the generator meta.
    ExpectStamped({
        {"the row sets none: the page's own stay", frontPage, StampOutcome::NewBlock,
         "<html><head>\r\n" + BlockTitled("iso-8859-1", "\r\n") +
             "<meta name=\"GENERATOR\" content=\"Microsoft FrontPage 4.0\">\r\n<META NAME=\"ROBOTS\" "
             "CONTENT=\"NOINDEX\">\r\n<meta name=robot content=all>\r\n",
         {}, 0},
    });
    // With robots set, both names are removed whatever their case and listed in page order. An old
    // block's Robot line is replaced without being listed.
    ExpectStamped(
        {
            {"the row sets them: both names go, listed", frontPage, StampOutcome::NewBlock,
             "<html><head>\r\n" + newBlock + "<meta name=\"GENERATOR\" content=\"Microsoft FrontPage 4.0\">\r\n",
             {"<META NAME=\"ROBOTS\" CONTENT=\"NOINDEX\">", "<meta name=robot content=all>"}, 0},
            {"an old block's Robot line gives way to robots unsaid",
             "<html><head>\r\n" + c + "\r\n<meta name=\"Robot\" content=\"index,follow,all\">\r\n" + c + "\r\n" +
                 kTitle + "\r\n",
             StampOutcome::Replaced, "<html><head>\r\n" + newBlock, {}, 0},
        },
        robots);
}

// XHTML pages keep well-formed: self-closed tags, no raw '<' in a value, an end tag going with its meta.
TEST(StampPage, XhtmlPages) {
    PageForm form = SampleForm();
    form.title = "libfoo <b> & co";
    form.description = "a < b";
    // FirstPageOnly is written as "index,nofollow" in the block.
    form.robots = RobotsChoice::FirstPageOnly;
    const std::string c(kCreditComment);
    // The XHTML form of the block: each meta self-closed with " />", '<' in a value written &lt;,
    // '>' left raw, and the charset line only when charset is non-empty.
    const auto block = [&](std::string_view charset) {
        std::string lines = c + "\n";
        if (!charset.empty())
            lines += "<meta http-equiv=\"content-type\" content=\"text/html; charset=" + std::string(charset) + "\" />\n";
        return lines +
               "<meta name=\"Title\" content=\"libfoo &lt;b> &amp; co\" />\n"
               "<meta name=\"Identifier-url\" content=\"http://www.a.fr\" />\n"
               "<meta name=\"Description\" content=\"a &lt; b\" />\n<meta name=\"keywords\" content=\"k\" />\n"
               "<meta name=\"robots\" content=\"index,nofollow\" />\n" +
               c + "\n";
    };
    // In XHTML title text, both '<' and '>' are escaped, as well as '&'.
    const std::string title = "<title>libfoo &lt;b&gt; &amp; co</title>";
    const std::string doctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n";
    const std::string body = "<body>\n<p>x</p>\n</body></html>\n";
    // The page's own self-closed Content-Type, like the "text/xhtml;charset=UTF-8" one, counts as
    // its declaration, so the block follows it with no content-type line. An XML declaration alone
    // makes the block declare utf-8. A meta closed by </meta> goes together with its end tag but
    // is listed as its start tag only. A block already self-closed keeps the page XHTML, so it
    // stays Unchanged.
    ExpectStamped(
        {
            {"XML declaration, XHTML doctype, the page's own declaration self-closed",
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + doctype +
                 "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
                 "content=\"text/html; charset=ISO-8859-1\" /><style type=\"text/css\">\nTD {font-family: Verdana}\n"
                 "</style><title>libfoo</title></head>" + body,
             StampOutcome::NewBlock,
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + doctype +
                 "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
                 "content=\"text/html; charset=ISO-8859-1\" />\n" + block("") +
                 "<style type=\"text/css\">\nTD {font-family: Verdana}\n</style>" + title + "</head>" + body,
             {}, 0},
            {"generated documentation: XHTML doctype, text/xhtml declaration",
             doctype + "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/xhtml;charset=UTF-8\"/>\n"
                       "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=9\"/>\n"
                       "<meta name=\"generator\" content=\"Doxygen 1.8.13\"/>\n<title>libfoo: Main Page</title>\n</head>" + body,
             StampOutcome::NewBlock,
             doctype + "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/xhtml;charset=UTF-8\"/>\n" + block("") +
                 "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=9\"/>\n"
                 "<meta name=\"generator\" content=\"Doxygen 1.8.13\"/>\n" + title + "\n</head>" + body,
             {}, 0},
            {"XML declaration only, no title: a well-formed one",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n</head>" +
                 body,
             StampOutcome::NewBlock,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n" +
                 block("utf-8") + title + "\n</head>" + body,
             {}, 0},
            {"self-closed tags of its own head, and a meta closed by an end tag going whole",
             "<!DOCTYPE html>\n<html><head>\n<link rel=\"stylesheet\" href=\"s.css\" />\n"
             "<meta name=\"keywords\" content=\"vieux\"></meta>\n<title>x</title>\n</head>" + body,
             StampOutcome::NewBlock,
             "<!DOCTYPE html>\n<html><head>\n" + block("iso-8859-1") + "<link rel=\"stylesheet\" href=\"s.css\" />\n" +
                 title + "\n</head>" + body,
             {"<meta name=\"keywords\" content=\"vieux\">"}, 0},
            {"an old block written as HTML, rewritten self-closed",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head>\n" + c +
                 "\n<meta name=\"Title\" content=\"libfoo\">\n" + c + "\n" + title + "\n</head>" + body,
             StampOutcome::Replaced,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head>\n" + block("utf-8") + title + "\n</head>" + body, {},
             0},
            {"a page XHTML by its self-closed block alone stays so",
             "<html><head>\n" + block("iso-8859-1") + title + "\n</head>" + body, StampOutcome::Unchanged, "", {}, 0},
        },
        form);
}

// Values longer than the window takes are written whole, read back whole, and stamp to the same page.
TEST(StampPage, LongValuesWrittenWholeAndReadBack) {
    PageForm form = SampleForm();
    // 22 characters of prefix plus 278 make a 300-character URL.
    form.url = "http://www.exemple.fr/" + std::string(278, 'u');  // 300 characters
    form.author = "L\xC3\xA9" "a " + std::string(77, 'a');        // 80 characters
    form.category = std::string(45, 'c');
    form.email = std::string(60, 'e') + "@exemple.fr";
    form.copyright = "\xC2\xA9 " + std::string(150, 'r');
    form.revisitDays = "1234567890123";
    form.robots = RobotsChoice::FirstPageOnly;
    form.language = LanguageChoice::English;
    // A page declared UTF-8, an upper-case CR LF page with Windows-1252 bytes, a head the parser
    // opens with a UTF-8 title, and a page holding an old block.
    const std::string pages[] = {
        "<head>\n<meta charset=\"utf-8\">\n<title>T</title>\n",
        "<HTML>\r\n<HEAD><TITLE>Caf\xE9</TITLE></HEAD>\r\n",
        "<html>\n<title>\xC3\xA9t\xC3\xA9</title>\n<body>",
        "<head>\n" + Block("iso-8859-1"),
    };
    for (const std::string& page : pages) {
        const StampResult stamped = StampPage(page, form);
        ASSERT_NE(stamped.outcome, StampOutcome::Refused) << page << ::testing::PrintToString(stamped.problems);
        const ExtractedPage extracted = ExtractPage(stamped.page);
        // The stamped page must read back without problems, and its values must come from the
        // block rather than from elsewhere in the page.
        ASSERT_TRUE(extracted.problems.empty()) << page;
        EXPECT_TRUE(extracted.fromBlock) << page;
        // kFormTextFields pairs each text field's member pointer with its column name. Each field
        // is read through .* on both forms, and the column names the field in a failure.
        for (const FormTextField& field : kFormTextFields) {
            EXPECT_EQ(extracted.form.*field.member, form.*field.member) << page << ": " << field.column;
        }
        // Robots and language are choices compared apart from the text-field table.
        EXPECT_EQ(extracted.form.robots, form.robots) << page;
        EXPECT_EQ(extracted.form.language, form.language) << page;
        // Long values must also stamp the same way twice, so reading them back gives exactly what
        // was written.
        EXPECT_EQ(StampPage(stamped.page, form).outcome, StampOutcome::Unchanged) << page;
    }
}

TEST(StampPage, ValuesInThePagesEncoding) {
    PageForm form = SampleForm();
    form.description = "\xC3\x89t\xC3\xA9 \xE2\x82\xAC \xC5\x92uvre";  // Été € Œuvre
    // The same description in Windows-1252 bytes: É as 0xC9, é as 0xE9, € as 0x80 and Œ as 0x8C.
    const std::string windows = "\xC9t\xE9 \x80 \x8Cuvre";
    const std::string latin1 = "\xC9t\xE9 &#8364; &#338;uvre";  // what an XML reader of ISO-8859-1 reads back
    const struct {
        const char* name;
        std::string page;
        std::string description;  // as the stamped page holds it
        std::string_view charset;  // on the block's content-type line, empty when it has none
    } cases[] = {
        {"nothing declared: Windows-1252", "<head>\n", windows, "iso-8859-1"},
        {"iso-8859-1 declared: Windows-1252", "<head>\n<meta charset=iso-8859-1>\n", windows, ""},
        {"utf-8 declared", "<head>\n<meta charset=utf-8>\n", form.description, ""},
        {"BOM", "\xEF\xBB\xBF<head>\n", form.description, "utf-8"},
        {"nothing declared, UTF-8 accents: UTF-8", "<head>\n<title>\xC3\xA9t\xC3\xA9</title>\n", form.description,
         "utf-8"},
        {"nothing declared, a UTF-8 sign in the body: UTF-8", "<head>\n</head><p>\xE2\x82\xAC</p>", form.description,
         "utf-8"},
        {"nothing declared, Windows-1252 accents: Windows-1252", "<head>\n<title>\xE9t\xE9</title>\n", windows,
         "iso-8859-1"},
        {"nothing declared, bytes that are no UTF-8: Windows-1252", "<head>\n<title>\xE9t\xE9</title>\n",
         windows, "iso-8859-1"},
        // A browser reads these as HTML, ignoring the XML declaration: the block declares the same.
        {"XML declaration utf-8, ASCII only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head>\n",
         form.description, "utf-8"},
        {"XML declaration iso-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html><head>\n", latin1,
         "iso-8859-1"},
        {"XML declaration and a meta declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html><head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\" />\n", latin1, ""},
        {"XML declaration windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<html><head>\n", windows,
         "iso-8859-1"},
    };
    // The block's content-type line starts in lower case. find is case-sensitive, so a page's own
    // "Content-Type" meta never matches it.
    const std::string contentType = "<meta http-equiv=\"content-type\" content=\"text/html; charset=";
    for (const auto& c : cases) {
        const StampResult result = StampPage(c.page, form);
        ASSERT_EQ(result.outcome, StampOutcome::NewBlock) << c.name;
        EXPECT_NE(result.page.find("<meta name=\"Description\" content=\"" + c.description + "\""), std::string::npos)
            << c.name;
        // An empty charset means the page declares its encoding itself, so the stamped page must
        // hold no block content-type line.
        if (c.charset.empty()) {
            EXPECT_EQ(result.page.find(contentType), std::string::npos) << c.name;
        } else {
            // Otherwise the block declares the charset. A page whose XML declaration says
            // windows-1252 gets iso-8859-1, like an undeclared page, while its values stay in
            // Windows-1252 bytes.
            EXPECT_NE(result.page.find(contentType + std::string(c.charset) + "\""), std::string::npos) << c.name;
        }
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
        {"UTF-8 characters beside bytes that are no UTF-8, nothing declared", "<head>\n<title>\xC3\xA9t\xE9</title>\n",
         SampleForm(), "encodage incertain : d\xC3\xA9" "clarez-le dans la page"},
        {"a byte that is no UTF-8 in the block of a page declared UTF-8",
         "<head><meta charset=utf-8>\n" + std::string(kCreditComment) + "\n<meta name=\"Author\" content=\"Z\xE9\">\n" +
             std::string(kCreditComment) + "\n",
         SampleForm(), "octet 0xE9 invalide en UTF-8, ligne 3"},
        {"a title that holds the head's end", "<head>\n<title>A\n</head><body><p>B</title>\n", SampleForm(),
         "contient \xC2\xAB </head> \xC2\xBB"},
        {"a template instance without an editable head region",
         "<html><!-- InstanceBegin template=\"/Templates/m.dwt\" -->\n<head>\n<title>T</title>\n</head>", SampleForm(),
         "r\xC3\xA9gion modifiable"},
        {"unsupported declared encoding", "<head><meta charset=\"shift_jis\">", SampleForm(), "shift_jis"},
        {"no head", "<p>Bonjour</p>", SampleForm(), "<head>"},
        {"unclosed block", "<head>\n" + std::string(kCreditComment) + "\n", SampleForm(), "non ferm"},
        {"a link added by hand in the block",
         "<head>\n" + std::string(kCreditComment) + "\n<meta name=\"Title\" content=\"T\">\n<LINK REL=stylesheet "
         "HREF=\"site.css\">\n" + std::string(kCreditComment) + "\n</head>",
         SampleForm(), "contient \xC2\xAB <LINK REL=stylesheet HREF=\"site.css\"> \xC2\xBB"},
        {"a block holding markup that ends the head",
         "<head>\n" + std::string(kCreditComment) + "\n<p>\n" + std::string(kCreditComment) +
             "\n<meta name=Copyright content=x>\n",
         SampleForm(), "qui se termine \xC3\xA0 \xC2\xAB <p> \xC2\xBB"},
        {"the head closed inside the block",
         "<head>\n" + std::string(kCreditComment) + "\n</head>\n" + std::string(kCreditComment) + "\n<body>",
         SampleForm(), "\xC2\xAB </head> \xC2\xBB"},
        {"a template instance without a head tag, its only tag before the editable region taken over",
         "<html><!-- InstanceBegin template=\"/Templates/m.dwt\" -->\n<meta name=\"author\" content=\"X\">\n"
         "<!-- InstanceBeginEditable name=\"head\" -->"
         "<!-- InstanceEndEditable -->\n<title>T</title>\n",
         SampleForm(), "le bloc commencerait hors de la t\xC3\xAAte"},
        {"no head tag, and nothing kept in the head the parser opens",
         "<meta name=Description content=x>\n<p>Texte</p>", SampleForm(), "ajoutez <head>"},
        {"UTF-16", std::string("\xFE\xFF\0<\0h\0e\0a\0d\0>", 14), SampleForm(),
         "page en UTF-16 : encodage non pris en charge (enregistrez-la en UTF-8)"},
        {"a title the page never closes", "<head>\n<title>Accueil\n</head><body><p>Bonjour</p>", SampleForm(),
         "\xC3\xA9l\xC3\xA9ment <title> non ferm\xC3\xA9 : pour le navigateur, tout le reste de la page est le titre ; "
         "ajoutez </title>"},
        {"an XML declaration in an encoding not handled", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<head>\n",
         SampleForm(), "\xC2\xAB utf-16 \xC2\xBB non pris en charge"},
    };
    // Every refusal leaves result.page empty and gives exactly one problem, which must contain the
    // case's text. In the UTF-8 case, "ligne 3" counts from 1: the head and its charset meta, the
    // credit comment, then the Author meta.
    for (const auto& c : cases) {
        const StampResult result = StampPage(c.page, c.form);
        EXPECT_EQ(result.outcome, StampOutcome::Refused) << c.name;
        EXPECT_TRUE(result.page.empty()) << c.name;
        ASSERT_EQ(result.problems.size(), 1u) << c.name;
        EXPECT_NE(result.problems[0].find(c.problem), std::string::npos) << c.name << ": " << result.problems[0];
    }
    // On a page with a BOM, UTF-8 can hold the arrow, so a character missing from Windows-1252 is
    // no refusal.
    EXPECT_EQ(StampPage("\xEF\xBB\xBF<head>\n", outside).outcome, StampOutcome::NewBlock);
    // A character the page's encoding lacks is a reference; in XHTML declared ISO-8859-1, so are € and œ.
    const StampResult referenced = StampPage("<head>\n", outside);
    EXPECT_NE(referenced.page.find("content=\"&#8594; Z\xE9\""), std::string::npos) << referenced.page;
    PageForm euro = SampleForm();
    euro.title = "\xE2\x82\xAC \xC5\x93 \xC3\xA9";
    // XHTML declared ISO-8859-1 gets € and œ as numeric references, while é is written as the byte
    // 0xE9.
    const StampResult latin1 = StampPage("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html><head>\n", euro);
    EXPECT_NE(latin1.page.find("<title>&#8364; &#339; \xE9</title>"), std::string::npos) << latin1.page;
}

// Pages on which a second stamp used to change the page again, or where the block left the head.
TEST(StampPage, StampingTwiceChangesNothing) {
    const std::string c(kCreditComment);
    PageForm markInTitle = SampleForm();
    // The row's title holds the opening of a template mark. The expected Title meta shows it
    // written raw into the attribute, and the second stamp must not take it for a template
    // instance.
    markInTitle.title = "<!-- InstanceBegin template=";
    const struct {
        const char* name;
        std::string page;
        PageForm form;
        std::string holds;  // in the stamped page
    } cases[] = {
        {"an HTML <title/> is a start tag: its text is replaced, the tag kept",
         "<html><head><title/>Ancien</title></head><body>x</body></html>", SampleForm(),
         "<title/>Tom &amp; \"Jerry\"</title></head>"},
        {"a template's mark inside a value is no mark", "<html><head>\n<title>T</title>\n</head>", markInTitle,
         "<meta name=\"Title\" content=\"<!-- InstanceBegin template=\">"},
        {"a head opened by a tag taken over: the block moves after the first tag kept",
         "<meta http-equiv=\"Content-Type\" content=\"text/html\">\n" + c + "\n<meta name=\"Title\" content=\"x\">\n" + c +
             "\n<title>T</title>\n<body>",
         SampleForm(), "<title>Tom &amp; \"Jerry\"</title>\n" + c},
        {"a declaration after the block: the block keeps declaring the encoding",
         "<head>\n" + c + "\n<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">\n" + c +
             "\n<meta charset=\"windows-1252\">\n<title>T</title>",
         SampleForm(), c + "\n<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">"},
    };
    for (const auto& c : cases) {
        const StampResult first = StampPage(c.page, c.form);
        // The message streamed after the ASSERT is evaluated only when the assertion fails, so
        // front() is reached only when problems is non-empty.
        ASSERT_TRUE(first.problems.empty()) << c.name << ": " << first.problems.front();
        EXPECT_NE(first.page.find(c.holds), std::string::npos) << c.name << ": " << first.page;
        // Each first stamp must already be final: stamping its result changes nothing.
        EXPECT_EQ(StampPage(first.page, c.form).outcome, StampOutcome::Unchanged) << c.name << ": " << first.page;
    }
    // An XHTML page, by its XML declaration, with two self-closed titles in the head must give
    // exactly one problem, and that problem must contain "second".
    const StampResult secondTitle =
        StampPage("<?xml version=\"1.0\"?>\n<html><head>\n<title/>\n<title/>\n</head><body></body></html>", SampleForm());
    ASSERT_EQ(secondTitle.problems.size(), 1u);
    EXPECT_NE(secondTitle.problems[0].find("second"), std::string::npos) << secondTitle.problems[0];
}

}  // namespace
