// The site audit: what it reports, and its HTML page in either encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit.h"

namespace {

std::vector<AuditEntry> SampleSite() {
    std::vector<AuditEntry> entries;
    entries.push_back(MakeAuditEntry("a.htm", "Accueil \xD0\x96", "Une page", "k"));
    entries.push_back(MakeAuditEntry("b.htm", "Accueil \xD0\x96", "", "k"));
    entries.push_back(MakeAuditEntry("c/d.htm", std::string(101, 't'), "Autre \xD0\x96", ""));
    entries.push_back(MakeAuditEntry("e.htm", "", "", ""));
    entries.back().problems.push_back("pas de balise <head>");
    entries.push_back(MakeAuditEntry("f.htm", "F", "Une page", "k"));
    entries.back().unmapped.push_back("Robot \xC2\xAB noindex \xC2\xBB");
    return entries;
}

TEST(Audit, EachFindingNamesItsPages) {
    const std::string text = AuditText(SampleSite());
    for (const char* line : {
             "Audit du site : 5 pages, dont 1 refus\xC3\xA9" "e.\n",
             "Pages sans description (1) :\n  b.htm\n",
             "Pages sans mots-cl\xC3\xA9s (1) :\n  c/d.htm\n",
             "Titres de plus de 100 caract\xC3\xA8res (1) :\n  c/d.htm (101 caract\xC3\xA8res)\n",
             "Titres partag\xC3\xA9s par plusieurs pages (1) :\n  \xC2\xAB Accueil \xD0\x96 \xC2\xBB : a.htm, b.htm\n",
             "Descriptions partag\xC3\xA9" "es par plusieurs pages (1) :\n  \xC2\xAB Une page \xC2\xBB : a.htm, f.htm\n",
             "  e.htm : pas de balise <head>\n",
             "  f.htm : Robot \xC2\xAB noindex \xC2\xBB\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    }
    // A refused page is counted once, as refused, not as lacking a title.
    EXPECT_EQ(text.find("Pages sans titre"), std::string::npos) << text;
    const std::string clean = AuditText({MakeAuditEntry("a.htm", "T", "D", "K")});
    EXPECT_EQ(clean.substr(clean.size() - 18), "Rien \xC3\xA0 signaler.\n") << clean;
}

TEST(Audit, HtmlReportInEitherEncoding) {
    const std::string utf8 = AuditHtml(SampleSite(), Encoding::Utf8);
    const std::string windows = AuditHtml(SampleSite(), Encoding::Windows1252);
    EXPECT_NE(utf8.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(utf8.find("Accueil \xD0\x96"), std::string::npos);
    EXPECT_NE(windows.find("<meta charset=\"windows-1252\">"), std::string::npos);
    // What Windows-1252 lacks becomes a character reference; the rest its own byte.
    EXPECT_NE(windows.find("Accueil &#1046;"), std::string::npos);
    EXPECT_NE(windows.find("caract\xE8res"), std::string::npos);
    EXPECT_NE(windows.find("&lt;head&gt;"), std::string::npos);
    for (const std::string* page : {&utf8, &windows}) {
        EXPECT_EQ(page->find("<script"), std::string::npos);
        EXPECT_EQ(page->find("src="), std::string::npos);
        // Four bar charts (characters and pixels of titles and descriptions), the buckets past each bound drawn apart.
        std::size_t charts = 0;
        for (std::size_t at = page->find("<svg"); at != std::string::npos; at = page->find("<svg", at + 1)) ++charts;
        EXPECT_EQ(charts, 4u);
        EXPECT_NE(page->find("#c0392b"), std::string::npos);
    }
}

// Every list names its pages in natural order, whatever the order they were read in.
TEST(Audit, ListsAreInNaturalOrder) {
    std::vector<AuditEntry> entries;
    for (const char* page : {"page10.htm", "b/page2.htm", "page2.htm", "page1.htm", "b/page10.htm"}) {
        entries.push_back(MakeAuditEntry(page, "Accueil", "", "k"));
    }
    entries.push_back(MakeAuditEntry("page9.htm", "", "", ""));
    entries.back().problems.push_back("pas de balise <head>");
    entries.push_back(MakeAuditEntry("page11.htm", "", "", ""));
    entries.back().problems.push_back("deux blocs");
    const std::string text = AuditText(entries);
    for (const char* part : {
             "Pages sans description (5) :\n  b/page2.htm\n  b/page10.htm\n  page1.htm\n  page2.htm\n  page10.htm\n",
             "\xC2\xAB Accueil \xC2\xBB : b/page2.htm, b/page10.htm, page1.htm, page2.htm, page10.htm\n",
             "  page9.htm : pas de balise <head>\n  page11.htm : deux blocs\n",
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
    }
    const std::string html = AuditHtml(entries, Encoding::Utf8);
    std::string list;
    for (const char* page : {"b/page2.htm", "b/page10.htm", "page1.htm", "page2.htm", "page10.htm"}) {
        list += std::string("<li><a href=\"") + page + "\">" + page + "</a></li>\n";
    }
    EXPECT_NE(html.find(list), std::string::npos) << html;
    // The previews too.
    std::size_t last = 0;
    for (const char* page : {"b/page2.htm", "b/page10.htm", "page1.htm", "page2.htm", "page10.htm"}) {
        const std::size_t at = html.find(std::string("<h3><a href=\"") + page + "\">");
        ASSERT_NE(at, std::string::npos) << page;
        EXPECT_GT(at, last) << page;
        last = at;
    }
}

const std::string kEllipsis = "\xE2\x80\xA6";

// The console names the first ten pages of each finding and counts the others
// (past a thousand, grouped by a no-break space); the report names every page.
TEST(Audit, TheConsoleNamesTheFirstPagesOfEachFinding) {
    // 1,012 pages without a description, the first eleven without keywords too; the first
    // 1,010 share a title, the last two another; and exactly ten pages refused.
    std::vector<AuditEntry> entries;
    for (std::size_t n = 1; n <= 1012; ++n) {
        entries.push_back(MakeAuditEntry("p" + std::to_string(n) + ".htm", n <= 1010 ? "Accueil" : "Contact", "",
                                         n <= 11 ? "" : "k"));
    }
    for (std::size_t n = 1; n <= 10; ++n) {
        entries.push_back(MakeAuditEntry("r" + std::to_string(n) + ".htm", "", "", ""));
        entries.back().problems.push_back("pas de balise <head>");
    }
    std::string firstLines;
    std::string firstList;
    for (std::size_t n = 1; n <= 10; ++n) {
        firstLines += "  p" + std::to_string(n) + ".htm\n";
        firstList += (n > 1 ? ", p" : "p") + std::to_string(n) + ".htm";
    }
    AuditOptions options;
    options.pagesNamed = 10;
    const std::string text = AuditText(entries, options);
    for (const std::string& part : {
             "Pages sans description (1012) :\n" + firstLines + "  " + kEllipsis +
                 " et 1\xC2\xA0" "002 autres (voir --rapport)\nPages sans mots-cl\xC3\xA9s (11) :\n" + firstLines + "  " +
                 kEllipsis + " et 1 autre (voir --rapport)\n",
             // A line naming more pages than are left is cut; the lines after it are counted.
             "Titres partag\xC3\xA9s par plusieurs pages (2) :\n  \xC2\xAB Accueil \xC2\xBB : " + firstList + " " +
                 kEllipsis + " et 1\xC2\xA0" "000 autres\n  " + kEllipsis + " et 1 autre (voir --rapport)\n",
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
    }
    // Ten pages exactly: all named, nothing more said.
    const std::string refused = "Pages refus";
    ASSERT_NE(text.find(refused), std::string::npos) << text;
    EXPECT_EQ(text.find(kEllipsis, text.find(refused)), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 33), "  r10.htm : pas de balise <head>\n") << text;

    const std::string whole = AuditText(entries);
    EXPECT_EQ(whole.find(kEllipsis), std::string::npos);
    EXPECT_NE(whole.find("  p1012.htm\nPages sans mots"), std::string::npos);
    EXPECT_EQ(AuditHtml(entries, Encoding::Utf8, options), AuditHtml(entries, Encoding::Utf8));
}

// A text made of count copies of piece.
std::string Repeat(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// Titles over 580 px (at 20 px) and descriptions over 920 px (at 14 px) are
// named with their widths, rounded up; a width equal to the limit is not.
// 31 W are 585.19 px, 29 ellipses 580 px exactly, 66 ellipses at 14 px 924 px.
TEST(Audit, WidthsAndTitleElements) {
    std::vector<AuditEntry> entries;
    entries.push_back(MakeAuditEntry("large10.htm", Repeat("W", 31), Repeat(kEllipsis, 66), "k"));
    entries.push_back(MakeAuditEntry("large9.htm", Repeat(kEllipsis, 29) + ".", "D", "k"));
    entries.push_back(MakeAuditEntry("juste.htm", Repeat(kEllipsis, 29), Repeat(kEllipsis, 65), "k"));
    entries.push_back(MakeAuditEntry("deux.htm", "T", "D", "k"));
    entries.back().titleElements = 2;
    entries.push_back(MakeAuditEntry("vide.htm", "", "D", "k"));
    entries.back().titleElements = 0;
    const std::string text = AuditText(entries);
    for (const char* part : {
             "Titres coup\xC3\xA9s dans les r\xC3\xA9sultats (plus de 580 px) (2) :\n  large9.htm (586 px)\n"
             "  large10.htm (586 px)\n",
             "Descriptions coup\xC3\xA9" "es (plus de 920 px) (1) :\n  large10.htm (924 px)\n",
             "Pages avec plusieurs \xC3\xA9l\xC3\xA9ments <title> (1) :\n"
             "  deux.htm (2 \xC3\xA9l\xC3\xA9ments <title>)\n",
             "Pages sans titre (1) :\n  vide.htm\n",
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
    }
    EXPECT_EQ(text.find("juste.htm"), std::string::npos) << text;

    // The preview shows each page as a results page does: the title cut with "…" where 580 px run out.
    const std::string html = AuditHtml(entries, Encoding::Utf8);
    EXPECT_NE(html.find("<div class=\"titre\">" + Repeat("W", 29) + kEllipsis + "</div>"), std::string::npos);
    EXPECT_NE(html.find("<div class=\"description\">" + Repeat(kEllipsis, 65) + "</div>"), std::string::npos);
    EXPECT_NE(html.find("titre coup\xC3\xA9 dans les r\xC3\xA9sultats (586 px) ; description coup\xC3\xA9" "e dans "
                        "les r\xC3\xA9sultats (924 px)"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("<a href=\"juste.htm\">"), std::string::npos);
    for (const char* limit : {"coup\xC3\xA9 au-del\xC3\xA0 de 580 px", "coup\xC3\xA9 au-del\xC3\xA0 de 920 px",
                              "limite : 100 caract\xC3\xA8res", "limite : 200 caract\xC3\xA8res"}) {
        EXPECT_NE(html.find(limit), std::string::npos) << limit;
    }
}

// A chart's bucket ends at its bound: a length equal to the limit counts below it.
TEST(Audit, ChartBucketsEndAtTheirBounds) {
    std::vector<AuditEntry> entries;
    for (const std::size_t length : {100, 100, 101, 5}) {
        entries.push_back(MakeAuditEntry("p" + std::to_string(length) + ".htm", std::string(length, 'i'), "D", "k"));
    }
    const std::string html = AuditHtml(entries, Encoding::Utf8);
    for (const char* bar : {"<title>90\xE2\x80\x93" "100 caract\xC3\xA8res : 2 pages</title>",
                            "<title>100\xE2\x80\x93" "110 caract\xC3\xA8res : 1 page</title>",
                            "<title>0\xE2\x80\x93" "10 caract\xC3\xA8res : 1 page</title>",
                            "<title>plus de 120 caract\xC3\xA8res : 0 page</title>"}) {
        EXPECT_NE(html.find(bar), std::string::npos) << bar;
    }
}

TEST(Audit, SummaryAndSkippedEntries) {
    AuditOptions options;
    options.skipped = 3;
    const std::string text = AuditText(SampleSite(), options);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "Audit du site : 5 pages, dont 1 refus\xC3\xA9" "e ; 3 dossiers ou fichiers ignor\xC3\xA9s.\n");
    options.skipped = 1;
    const std::string one = AuditText(SampleSite(), options);
    EXPECT_EQ(one.substr(0, one.find('\n') + 1),
              "Audit du site : 5 pages, dont 1 refus\xC3\xA9" "e ; 1 dossier ou fichier ignor\xC3\xA9.\n");
    const std::string html = AuditHtml(SampleSite(), Encoding::Utf8, options);
    EXPECT_NE(html.find("<p class=\"lues\">5 pages lues, dont 1 refus\xC3\xA9" "e ; 1 dossier ou fichier "
                        "ignor\xC3\xA9.</p>"),
              std::string::npos);
    // Each finding with the pages it names, each once; those naming none greyed.
    for (const std::string& row : {
             std::string("\">Titres partag\xC3\xA9s par plusieurs pages</a></td><td class=\"n\">2</td>"),
             std::string("\">Pages sans description</a></td><td class=\"n\">1</td>"),
             std::string("\">Valeurs robots, langue ou cache non reprises dans le tableau</a></td><td class=\"n\">1</td>"),
             std::string("<tr class=\"zero\"><td>Pages sans titre</td><td class=\"n\">0</td>"),
         }) {
        EXPECT_NE(html.find(row), std::string::npos) << row;
    }
    // A summary link leads to its finding.
    const std::size_t link = html.find("\">Pages sans description</a>");
    const std::size_t anchor = html.rfind("href=\"#", link);
    const std::string id = html.substr(anchor + 7, link - anchor - 7);
    EXPECT_NE(html.find("<h2 id=\"" + id + "\">Pages sans description (1)</h2>"), std::string::npos) << id;
}

// Every page named is a link to it from the report's folder: the prefix, then the path percent-encoded.
TEST(Audit, PagesAreRelativeLinks) {
    std::vector<AuditEntry> entries;
    entries.push_back(MakeAuditEntry("\xC3\xA9t\xC3\xA9 2/a&b #1?.htm", "", "D", "k"));
    entries.push_back(MakeAuditEntry("b/100%.htm", "", "", "", ""));
    entries.back().problems.push_back("pas de balise <head>");
    const struct {
        const char* prefix;
        const char* first;
        const char* second;
    } cases[] = {
        {"", "%C3%A9t%C3%A9%202/a%26b%20%231%3F.htm", "b/100%25.htm"},
        {"../site/", "../site/%C3%A9t%C3%A9%202/a%26b%20%231%3F.htm", "../site/b/100%25.htm"},
        {"../mon%20site", "../mon%20site/%C3%A9t%C3%A9%202/a%26b%20%231%3F.htm", "../mon%20site/b/100%25.htm"},
    };
    for (const auto& c : cases) {
        AuditOptions options;
        options.linkPrefix = c.prefix;
        for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
            const std::string html = AuditHtml(entries, encoding, options);
            EXPECT_NE(html.find(std::string("<a href=\"") + c.first + "\">"), std::string::npos) << c.prefix << html;
            EXPECT_NE(html.find(std::string("<li><a href=\"") + c.second + "\">b/100%.htm</a> : pas de balise"),
                      std::string::npos)
                << c.prefix;
        }
    }
}

// The Windows-1252 report is the UTF-8 one, byte for byte, once decoded.
TEST(Audit, WindowsReportIsTheSamePage) {
    std::vector<AuditEntry> entries;
    entries.push_back(MakeAuditEntry("caf\xC3\xA9.htm", "Caf\xC3\xA9 \xC2\xAB cr\xC3\xA8me \xC2\xBB " + Repeat("W", 30),
                                     "Th\xC3\xA9 \xE2\x82\xAC", "", "http://exemple.fr/caf\xC3\xA9"));
    entries.push_back(MakeAuditEntry("th\xC3\xA9.htm", "", "Th\xC3\xA9 \xE2\x82\xAC", "k"));
    entries.back().unmapped.push_back("Robot \xC2\xAB noindex \xC2\xBB");
    AuditOptions options;
    options.skipped = 2;
    options.linkPrefix = "site/";
    std::string utf8 = AuditHtml(entries, Encoding::Utf8, options);
    const std::string windows = AuditHtml(entries, Encoding::Windows1252, options);
    EXPECT_NE(windows.find("Caf\xE9 \xAB cr\xE8me \xBB"), std::string::npos);
    EXPECT_NE(windows.find("W\x85</div>"), std::string::npos);  // the title cut, its ellipsis one byte
    utf8.replace(utf8.find("utf-8"), 5, "windows-1252");
    EXPECT_EQ(Windows1252ToUtf8(windows), utf8);
}

TEST(Audit, WidthNotesForATableRow) {
    PageForm form;
    form.title = Repeat("W", 31);
    form.description = Repeat(kEllipsis, 66);
    const std::vector<std::string> notes = WidthNotes(form);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "titre de 586 px : coup\xC3\xA9 dans les r\xC3\xA9sultats au-del\xC3\xA0 de 580 px");
    EXPECT_EQ(notes[1], "description de 924 px : coup\xC3\xA9" "e dans les r\xC3\xA9sultats au-del\xC3\xA0 de 920 px");
    form.title = Repeat(kEllipsis, 29);
    form.description = Repeat(kEllipsis, 65);
    EXPECT_TRUE(WidthNotes(form).empty());
}

}  // namespace
