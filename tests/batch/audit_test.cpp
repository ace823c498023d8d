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
        // Two bar charts, the bucket past each bound drawn apart.
        EXPECT_NE(page->find("<svg", page->find("<svg") + 1), std::string::npos);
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
    EXPECT_NE(html.find("<li>b/page2.htm</li>\n<li>b/page10.htm</li>\n<li>page1.htm</li>\n<li>page2.htm</li>\n"
                        "<li>page10.htm</li>\n"),
              std::string::npos)
        << html;
}

}  // namespace
