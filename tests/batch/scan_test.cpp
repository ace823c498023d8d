// The page scanner on tricky heads, each checked against gumbo for the head
// start tag, the head's metas and credit comments, and where the body starts
// (heads the parser opens itself included); the page facts drawn from the scan.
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

// The largest value a size_t holds, so it can stand for "no offset" without clashing with a real
// byte index of any test page. Folding the optional results into it lets one EXPECT_EQ compare the
// scanner, gumbo and the expected value.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// One page with what the scanner and gumbo must both find in it. Offsets are byte indexes into
// page and ends are exclusive. In "plain", the 15-byte doctype, a newline, "<html>", a newline and
// "<head>" put the head tag's end at 15 + 1 + 6 + 1 + 6 = 29.
struct ScanCase {
    const char* name;
    std::string_view page;
    std::size_t headTagEnd;                    // kNone when the parser takes no head start tag from the page
    // In "no head tag at all", the doctype and its newline take 16 bytes, the comment 14, then a
    // newline, "<HTML>" and a newline, so <TITLE> begins at 38. The parser opens the head there.
    std::size_t impliedHead;                   // where the parser opens the head itself, kNone when it does not
    std::vector<std::string_view> metaNames;   // the head's metas, by their name attribute
    std::optional<std::string_view> title;     // the head's first title text
    std::size_t headEnd;                       // where the body starts
};

// The name attribute of each meta, "" when it has none.
std::vector<std::string_view> NamesOf(const std::vector<HtmlTag>& metas) {
    std::vector<std::string_view> names;
    // Attribute returns nullopt when the meta has no such attribute. value_or turns that into an
    // empty view over a literal, which outlives the vector.
    for (const HtmlTag& meta : metas) names.push_back(meta.Attribute("name").value_or(""));
    return names;
}

// The name attribute of each meta gumbo puts in the head, "" when it has none.
std::vector<std::string> NamesOf(const std::vector<OracleMeta>& metas) {
    std::vector<std::string> names;
    for (const OracleMeta& meta : metas) {
        std::string name;
        for (const OracleAttribute& attribute : meta.attributes) {
            // Each matching attribute overwrites name, so the last match is the one kept. A meta
            // with no name attribute leaves "".
            if (attribute.name == "name") name = attribute.value;
        }
        names.push_back(name);
    }
    return names;
}

// Each case is checked twice with the same expected values, once on the scanner and once on gumbo,
// so passing both shows the two agree on that page. The implied head and the title text are
// checked on the scanner only. The title count is checked only against gumbo's.
TEST(ScanPage, TrickyHeadsAgreeWithGumbo) {
    // Examples: "&#32;&Tab;\n" is 11 bytes of white space, so <head> still counts and ends at 17.
    // "&amp;" is text, which opens the body at 0, so nothing after it belongs to the head. In
    // "<header> before head", <header> is no head tag and starts the body at 0. In "comment
    // holding <head>", the 15-byte comment and the 6-byte tag give 21, and the 13-byte meta ends
    // the page at 34.
    const ScanCase cases[] = {
        {"plain", "<!DOCTYPE html>\n<html>\n<head>\n<title>T</title>\n<meta name=a>\n</head>", 29, kNone, {"a"}, "T", 68},
        {"comment holding <head>", "<!-- <head> --><head><meta name=a>", 21, kNone, {"a"}, std::nullopt, 34},
        {"<header> before head", "<header></header><head><meta name=a>", kNone, kNone, {}, std::nullopt, 0},
        {"upper case", "<HTML><HEAD><META NAME=a></HEAD>", 12, kNone, {"a"}, std::nullopt, 32},
        {"'>' in quoted attributes", "<html><head data-a=\"x>y\" data-b='>'><meta name=a>", 36, kNone, {"a"},
         std::nullopt, 49},
        {"BOM and CR LF", "\xEF\xBB\xBF<html>\r\n<head>\r\n<title>A\r\nB</title>\r\n", 17, kNone, {}, "A\r\nB", 40},
        {"no head", "<html><body><meta name=a>", kNone, kNone, {}, std::nullopt, 6},
        {"text implies the head", "Bonjour <head><meta name=a>", kNone, kNone, {}, std::nullopt, 0},
        {"a reference to a space is white space", "&#32;&Tab;\n<head><meta name=a>", 17, kNone, {"a"}, std::nullopt,
         30},
        {"a reference to a letter is text", "&amp;<head><meta name=a>", kNone, kNone, {}, std::nullopt, 0},
        {"title holding markup", "<head><title><head></head></title><meta name=a>", 6, kNone, {"a"}, "<head></head>", 47},
        {"script holding </head>", "<head><script>if (a</head>b) x();</script><meta name=a>", 6, kNone, {"a"},
         std::nullopt, 55},
        {"script holding <!--", "<head><script><!-- x</script><meta name=a>", 6, kNone, {"a"}, std::nullopt, 42},
        {"script holding a script in a comment",
         "<head><script><!-- w('<script></head></script>'); --></script><meta name=a>", 6, kNone, {"a"}, std::nullopt,
         75},
        {"style holding </head>", "<head><style>/* </head> */</style><meta name=a>", 6, kNone, {"a"}, std::nullopt, 47},
        {"template content is not the head's", "<head><template><meta name=t></template><meta name=a>", 6, kNone, {"a"},
         std::nullopt, 53},
        {"meta after </head> still goes into the head", "<head></head>\n<meta name=a><body><meta name=b>", 6, kNone,
         {"a"}, std::nullopt, 27},
        {"text in the head ends it", "<head><meta name=a>x<meta name=b>", 6, kNone, {"a"}, std::nullopt, 19},
        {"white space before the text stays in the head", "<head><meta name=a> &#32;\n x", 6, kNone, {"a"},
         std::nullopt, 27},
        {"a tag of the body ends the head", "<head><meta name=a><div><meta name=b>", 6, kNone, {"a"}, std::nullopt, 19},
        {"</html> in the head ends it", "<head>  </html> x", 6, kNone, {}, std::nullopt, 8},
        {"first title only", "<head><title>Un</title><title>Deux</title>", 6, kNone, {}, "Un", 42},
        {"tag cut by the end of the page", "<html><head", kNone, kNone, {}, std::nullopt, 6},
        // Heads the parser opens itself, at their first element.
        {"meta before the head tag opens the head", "<meta name=a><head><meta name=b>", kNone, 0, {"a", "b"},
         std::nullopt, 32},
        {"saved by a site copier", "<meta charset=\"utf-8\"><title>T</title><html><head><meta name=a></head><body>x",
         kNone, 0, {"", "a"}, "T", 70},
        {"no head tag at all", "<!DOCTYPE html>\n<!-- saved -->\n<HTML>\n<TITLE>T</TITLE>\n<META NAME=a>\n<BODY>x",
         kNone, 38, {"a"}, "T", 69},
        {"a comment does not open it", "<!-- c --><html><!-- d --><link rel=x><meta name=a><p>", kNone, 26, {"a"},
         std::nullopt, 51},
        {"body text first: nothing of the head", "<p>Bonjour</p><meta name=a>", kNone, kNone, {}, std::nullopt, 0},
        {"</head> first: an empty head the parser still fills", "</head><meta name=a><body>", kNone, kNone, {"a"},
         std::nullopt, 20},
    };
    // Each EXPECT names its case, and " (gumbo)" marks the checks against the oracle, so a failure
    // shows which side disagrees with the table.
    for (const ScanCase& c : cases) {
        const PageScan scan = ScanPage(c.page);
        const OracleHead oracle = ParseHeadWithOracle(c.page);
        // headTag is optional, and its range end is one past the '>'. That is why "<HTML><HEAD>"
        // in "upper case" expects 6 + 6 = 12.
        EXPECT_EQ(scan.headTag ? scan.headTag->range.end : kNone, c.headTagEnd) << c.name;
        EXPECT_EQ(oracle.hasStartTag ? oracle.startTagEnd : kNone, c.headTagEnd) << c.name << " (gumbo)";
        // Only the scanner reports where the parser opens the head itself: the byte where the
        // first element that opens it begins. In "a comment does not open it", the two 10-byte
        // comments and the 6-byte <html> come first, so <link> opens the head at 26.
        EXPECT_EQ(scan.impliedHead.value_or(kNone), c.impliedHead) << c.name;
        EXPECT_EQ(NamesOf(scan.metas), c.metaNames) << c.name;
        // oracleNames is a named local, so the string_views built from it on the next line stay
        // valid through the comparison.
        const std::vector<std::string> oracleNames = NamesOf(oracle.metas);
        EXPECT_EQ(std::vector<std::string_view>(oracleNames.begin(), oracleNames.end()), c.metaNames)
            << c.name << " (gumbo)";
        std::optional<std::string_view> title;
        // titleText is a half-open byte range into the page, so the text comes out as written:
        // undecoded, with its CR LF kept. That is why "BOM and CR LF" expects "A\r\nB".
        if (scan.titleText) title = c.page.substr(scan.titleText->begin, scan.titleText->end - scan.titleText->begin);
        EXPECT_EQ(title, c.title) << c.name;
        // The table holds no title count. The scanner's count need only equal what gumbo's parse
        // counts, for example on "first title only", where just the first title's text is
        // expected.
        EXPECT_EQ(scan.titleCount, oracle.titleCount) << c.name << " (gumbo)";
        // headEnd is where the body starts. In "white space before the text stays in the head",
        // the 19 bytes of "<head>" and the meta are followed by a space, "&#32;", a newline and a
        // space. These stay in the head, so the body begins at the x, at 27.
        EXPECT_EQ(scan.headEnd, c.headEnd) << c.name;
        EXPECT_EQ(oracle.bodyStart, c.headEnd) << c.name << " (gumbo)";
    }
}

// With scripting on, a noscript in the head holds raw text. Its meta n is not a meta of the head,
// and its <p> does not end the head. The closer then begins after 6 + 10 + 13 + 3 + 11 + 13 = 56
// bytes, at "</head>".
TEST(ScanPage, NoscriptInTheHeadIsTextAsWithScriptsOn) {
    // gumbo parses with scripts off, so this one is not compared with it.
    const PageScan scan = ScanPage("<head><noscript><meta name=n><p></noscript><meta name=a></head>");
    EXPECT_EQ(NamesOf(scan.metas), std::vector<std::string_view>{"a"});
    EXPECT_EQ(scan.headCloser.begin, 56u);
}

// Attribute lookup: the upper-case NAME matches "name", spaces around '=' are allowed, and the
// first of the two name attributes wins. Values come back as written, with quotes of the other
// kind kept and references such as &amp; left undecoded. An attribute the tag lacks gives nullopt.
TEST(ScanPage, AttributesAsWritten) {
    const PageScan scan = ScanPage("<head><meta NAME = \"Description\" name=x CONTENT='a \"b\" &amp; c' data-z=u>");
    // ASSERT ends the test before metas[0] is read if the scan did not find exactly one meta.
    ASSERT_EQ(scan.metas.size(), 1u);
    const HtmlTag& meta = scan.metas[0];
    EXPECT_EQ(meta.Attribute("name"), std::optional<std::string_view>("Description"));
    EXPECT_EQ(meta.Attribute("content"), std::optional<std::string_view>("a \"b\" &amp; c"));
    EXPECT_EQ(meta.Attribute("data-z"), std::optional<std::string_view>("u"));
    EXPECT_EQ(meta.Attribute("charset"), std::nullopt);
}

// The credit comments the scan takes for the block's are exactly those gumbo makes children of the head.
TEST(ScanPage, CreditCommentsOfTheHeadOnly) {
    const std::string c(kCreditComment);
    // Each page gives the number of credit comments the scan must take as the head's. A comment
    // inside script or title text is text. One after </head> or in the body belongs to neither.
    // One in a template of the head is template content. One before a head the parser opens itself
    // is outside it.
    const struct {
        const char* name;
        std::string page;
        std::size_t credits;
    } cases[] = {
        {"in the head, not in script or title text",
         "<head>" + c + "\n<script>'" + c + "'</script><title>" + c + "</title>\n" + c + "<body>" + c, 2},
        {"after </head>, beside the head", "<head>" + c + "</head>\n" + c + "<meta name=a>", 1},
        {"in a footer", "<html><head><title>T</title></head><body><p>x</p>\n<div id=pied>" + c + c + "</div>", 0},
        {"pasted into the body text", "<head>\n" + c + "\n<meta name=a>\n<p>Voir " + c + "</p>", 1},
        {"in a template of the head", "<head><template>" + c + "</template>" + c, 1},
        {"before a head the parser opens itself", c + "\n<meta name=a>\n" + c + "\n<title>T</title>", 1},
        {"inside a head the parser opens itself", "<html><title>T</title>" + c + "<meta name=a>" + c + "<body>", 2},
        {"upper-case markup around it", "<HTML><HEAD>\r\n" + c + "\r\n<META NAME=a>\r\n" + c + "\r\n</HEAD>", 2},
    };
    for (const auto& k : cases) {
        const PageScan scan = ScanPage(k.page);
        // The count is checked first. Then each range must cover exactly the comment's bytes, from
        // "<!--" through "-->".
        EXPECT_EQ(scan.creditComments.size(), k.credits) << k.name;
        std::vector<std::size_t> offsets;
        for (const ByteRange& credit : scan.creditComments) {
            EXPECT_EQ(k.page.substr(credit.begin, credit.end - credit.begin), c) << k.name;
            // Offsets are kept in the scan's order, so the comparison with gumbo also checks that
            // they come in the same order.
            offsets.push_back(credit.begin);
        }
        if (k.page.find('\r') != std::string::npos) continue;  // gumbo counts offsets without CR
        std::vector<std::size_t> oracleOffsets;
        // The oracle gives each comment's inner text. Wrapping it in "<!--" and "-->" rebuilds the
        // whole comment, so only credit comments are kept and other comments drop out before the
        // offsets are compared.
        for (const OracleComment& comment : ParseHeadWithOracle(k.page).comments) {
            if ("<!--" + comment.text + "-->" == c) oracleOffsets.push_back(comment.offset);
        }
        EXPECT_EQ(offsets, oracleOffsets) << k.name << " (gumbo)";
    }
}

// XHTML by its XML declaration, its doctype, or the head's void elements written self-closed.
TEST(ExaminePage, XhtmlPages) {
    // In "href=i/>", the unquoted value runs to the '>' and takes the '/', so nothing is
    // self-closed. A '/' followed by a space does not self-close either. A self-closed script does
    // not count because script is not void. Self-closed tags in the body or in a template of the
    // head do not count, and neither does a doctype inside a comment.
    const struct {
        const char* name;
        std::string_view page;
        bool xhtml;
    } cases[] = {
        {"XML declaration", "<?xml version=\"1.0\"?>\n<html><head>", true},
        {"XHTML 1.0 doctype",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
         "\n<html><head>",
         true},
        {"XHTML 1.1 doctype, lower case", "<!doctype html public \"-//w3c//dtd xhtml 1.1//en\" \"x\">\n<head>", true},
        {"HTML 4 doctype", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head><meta name=a>",
         false},
        {"a self-closed meta", "<!DOCTYPE html>\n<head><meta charset=\"utf-8\" />", true},
        {"a self-closed link, no space", "<head><link rel=\"icon\" href=\"i.ico\"/>", true},
        {"a self-closed meta after </head>", "<head></head><meta name=\"a\"/><body>", true},
        {"a '/' ending an unquoted value is the value's", "<head><link rel=icon href=i/>", false},
        {"a '/' then a space is no self-closing", "<head><meta name=a / >", false},
        {"self-closed but not void", "<head><script src=\"s.js\"/></script>", false},
        {"self-closed in the body", "<head><meta name=a></head><body><br/><meta name=\"b\"/>", false},
        {"self-closed in a template of the head", "<head><template><meta name=\"a\"/></template>", false},
        {"a doctype in a comment", "<!-- <!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\"> -->\n<head>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ExaminePage(c.page).xhtml, c.xhtml) << c.name;
}

// The expected results show the charset trimmed and lower-cased, whether it comes from a charset
// attribute or from the charset= part of a content attribute. In the second form, http-equiv is
// matched in any case and the value may be quoted. A meta named "charset" is no http-equiv, and a
// content-type without charset= gives nullopt.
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
        // Each page holds exactly one meta, and this guard stops the iteration before metas[0] is
        // read if the scan finds a different number.
        ASSERT_EQ(scan.metas.size(), 1u) << c.page;
        EXPECT_EQ(DeclaredCharset(scan.metas[0]), c.charset) << c.page;
    }
}

// The expectations show the encoding rules. A BOM gives UTF-8, and a meta declaration wins over
// the bytes. latin1 and iso-8859-1 both read as Windows-1252. With nothing declared, a page is
// UTF-8 only when it holds non-ASCII bytes that are valid UTF-8. A block is two credit comments of
// the head with only metas and white space between them; one, three or four comments refuse the
// page.
TEST(ExaminePage, EncodingBlockAndRefusals) {
    const std::string c(kCreditComment);
    const struct {
        const char* name;
        // A std::string rather than a view, because pages are built by concatenating
        // kCreditComment. The UTF-16 pages also hold NUL bytes, so they are built with their
        // explicit length of 14; a plain literal would stop at the first NUL.
        std::string page;
        Encoding encoding;
        std::string problem;  // the whole reason the page is refused, empty when it is not
        bool block;
    } cases[] = {
        {"nothing declared", "<head>", Encoding::Windows1252, "", false},
        {"BOM", "\xEF\xBB\xBF<head>", Encoding::Utf8, "", false},
        {"utf-8 declared", "<head><meta charset=utf-8>", Encoding::Utf8, "", false},
        {"latin1 declared", "<head><meta http-equiv=Content-Type content=\"text/html; charset=latin1\">",
         Encoding::Windows1252, "", false},
        {"latin1 declared over UTF-8 bytes", "<head><meta charset=latin1><title>\xC3\xA9t\xC3\xA9</title>",
         Encoding::Windows1252, "", false},
        {"undeclared, valid UTF-8 with accents", "<head><title>\xC3\xA9t\xC3\xA9</title>", Encoding::Utf8, "", false},
        {"undeclared, Windows-1252 accents", "<head><title>\xE9t\xE9</title>", Encoding::Windows1252, "", false},
        {"undeclared, ASCII only", "<head><title>ete</title>", Encoding::Windows1252, "", false},
        {"other encoding refused", "<head><meta charset=shift_jis>", Encoding::Windows1252,
         "encodage \xC2\xAB shift_jis \xC2\xBB non pris en charge (seuls utf-8 et windows-1252 / iso-8859-1)", false},
        {"a head the parser opens itself", "<html>\n<title>T</title>\n<body>x", Encoding::Windows1252, "", false},
        {"body first: no head", "<html><body><p>x", Encoding::Windows1252,
         "pas de balise <head> ni de balise de t\xC3\xAAte avant \xC2\xAB <body> \xC2\xBB", false},
        {"text first: no head", "<P>Pas de\r\n   t\xEAte ici.</P>", Encoding::Windows1252,
         "pas de balise <head> ni de balise de t\xC3\xAAte avant \xC2\xAB <P> \xC2\xBB", false},
        {"nothing at all", "<!-- vide -->\n", Encoding::Windows1252, "pas de balise <head> ni de balise de t\xC3\xAAte",
         false},
        {"one block", "<head>\n" + c + "\n" + c + "\n", Encoding::Windows1252, "", true},
        {"a block in a head the parser opens itself", "<title>T</title>\n" + c + "\n<meta name=a>\n" + c + "\n",
         Encoding::Windows1252, "", true},
        {"credit comments in a footer are page content", "<head>\n</head><body><div>" + c + "x" + c + "</div>",
         Encoding::Windows1252, "", false},
        {"the head's block, and one more in a footer", "<head>\n" + c + "\n" + c + "\n</head><body>" + c,
         Encoding::Windows1252, "", true},
        {"unclosed block refused", "<head>\n" + c + "\n</head><body><p>x</p>" + c, Encoding::Windows1252,
         "bloc Zelvoria non ferm\xC3\xA9 : un seul commentaire de cr\xC3\xA9" "dit dans la t\xC3\xAAte, qui se "
         "termine \xC3\xA0 \xC2\xAB </head> \xC2\xBB",
         false},
        {"unclosed block at the end of the page", "<head>\n" + c + "\n", Encoding::Windows1252,
         "bloc Zelvoria non ferm\xC3\xA9 : un seul commentaire de cr\xC3\xA9" "dit dans la t\xC3\xAAte", false},
        {"text in the block ends the head before its end", "<head>\n" + c + "\n\xC9t\xE9 2024\n" + c,
         Encoding::Windows1252,
         "bloc Zelvoria non ferm\xC3\xA9 : un seul commentaire de cr\xC3\xA9" "dit dans la t\xC3\xAAte, qui se "
         "termine \xC3\xA0 \xC2\xAB \xC3\x89t\xC3\xA9 2024 \xC2\xBB",
         false},
        {"two blocks refused", "<head>\n" + c + c + c + c, Encoding::Windows1252,
         "plusieurs blocs Zelvoria dans la t\xC3\xAAte (4 commentaires de cr\xC3\xA9" "dit, un bloc en a deux)", false},
        {"three credit comments refused", "<head>\n" + c + c + c, Encoding::Windows1252,
         "plusieurs blocs Zelvoria dans la t\xC3\xAAte (3 commentaires de cr\xC3\xA9" "dit, un bloc en a deux)", false},
        {"a link in the block", "<head>\n" + c + "\n<meta name=Title content=T>\n<link rel=\"stylesheet\" href=\"s.css\">\n" + c,
         Encoding::Windows1252,
         "le bloc Zelvoria contient \xC2\xAB <link rel=\"stylesheet\" href=\"s.css\"> \xC2\xBB : seules des balises "
         "<meta> y ont leur place",
         false},
        {"a comment in the block", "<head>\n" + c + "\n<!-- \xE0 garder -->\n" + c, Encoding::Windows1252,
         "le bloc Zelvoria contient \xC2\xAB <!-- \xC3\xA0 garder --> \xC2\xBB : seules des balises <meta> y ont leur "
         "place",
         false},
        {"a long script in the block, shown cut on one line",
         "<head>\n" + c + "\n<SCRIPT type=\"text/javascript\"\r\n        src=\"" + std::string(100, 'j') +
             ".js\"></SCRIPT>\n" + c,
         Encoding::Windows1252,
         "le bloc Zelvoria contient \xC2\xAB <SCRIPT type=\"text/javascript\" src=\"" + std::string(44, 'j') +
             "\xE2\x80\xA6 \xC2\xBB : seules des balises <meta> y ont leur place",
         false},
        {"metas and white space only", "<head>\n" + c + "\n<meta name=viewport content=x>\n  &#32;\n" + c,
         Encoding::Windows1252, "", true},
        // An XML declaration counts when no meta declares the encoding.
        {"XML declaration, utf-8, ASCII only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head><title>T</title>",
         Encoding::Utf8, "", false},
        {"XML declaration, iso-8859-1, over bytes that read as UTF-8",
         "<?xml version='1.0' encoding = 'ISO-8859-1' ?>\r\n<html><head><title>\xC3\xA9</title>", Encoding::Windows1252,
         "", false},
        {"XML declaration naming no encoding: UTF-8", "<?xml version=\"1.0\"?>\n<html><head>", Encoding::Utf8, "", false},
        {"XML declaration naming no encoding, bytes that are no UTF-8", "<?xml version=\"1.0\"?>\n<head><title>\xE9</title>",
         Encoding::Windows1252, "", false},
        {"XML declaration after a BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><head>",
         Encoding::Utf8, "", false},
        {"a meta declaration wins over the XML declaration",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<head><meta http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=windows-1252\" />",
         Encoding::Windows1252, "", false},
        {"an XML declaration not at the start is none", "\n<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<head>",
         Encoding::Windows1252, "", false},
        {"XML declaration in another encoding refused", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<head>",
         Encoding::Windows1252,
         "encodage \xC2\xAB shift_jis \xC2\xBB non pris en charge (seuls utf-8 et windows-1252 / iso-8859-1)", false},
        // UTF-16 is refused before anything is read of it.
        {"UTF-16, little-endian", std::string("\xFF\xFE<\0h\0t\0m\0l\0>\0", 14), Encoding::Windows1252,
         "page en UTF-16 : encodage non pris en charge (enregistrez-la en UTF-8)", false},
        {"UTF-16, big-endian", std::string("\xFE\xFF\0<\0h\0e\0a\0d\0>", 14), Encoding::Windows1252,
         "page en UTF-16 : encodage non pris en charge (enregistrez-la en UTF-8)", false},
        {"control characters shown visibly",
         "<head>\n" + c + "\n<!-- \x1B[2J " + std::string(1, '\0') + " \x81 -->\n" + c, Encoding::Windows1252,
         "le bloc Zelvoria contient \xC2\xAB <!-- \xEF\xBF\xBD[2J \xEF\xBF\xBD \xEF\xBF\xBD --> \xC2\xBB : seules "
         "des balises <meta> y ont leur place",
         false},
    };
    for (const auto& k : cases) {
        const PageFacts facts = ExaminePage(k.page);
        // An empty problem only requires the page not to be refused. On failure, the problems
        // found are printed.
        if (k.problem.empty()) {
            EXPECT_FALSE(facts.Refused()) << k.name << ": " << ::testing::PrintToString(facts.problems);
        } else {
            // A refusal must give exactly one message, compared whole, so its wording is part of
            // the expectation. In the long-script case, the tag is shown on one line, its CR LF
            // and indentation as a single space. It is cut after 80 characters (36 before the j's,
            // then 44 j's) and ended with an ellipsis. Control bytes are shown as U+FFFD, and the
            // page's Windows-1252 byte 0xE0 appears converted to UTF-8.
            EXPECT_EQ(facts.problems, std::vector<std::string>{k.problem}) << k.name;
        }
        // The encoding is checked on refused pages too. The Shift_JIS and UTF-16 refusals still
        // report Windows1252.
        EXPECT_EQ(facts.encoding, k.encoding) << k.name;
        // A block exists only on pages that are not refused. A second pair of credit comments in a
        // footer leaves the head's block in place, and a footer pair alone gives none.
        EXPECT_EQ(facts.block.has_value(), k.block) << k.name;
    }
}

}  // namespace
