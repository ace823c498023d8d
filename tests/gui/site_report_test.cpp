// Fichier > Rapport du site writes the audit as an HTML page where the user
// says, then opens it with the program the system has for it; F1 opens the
// help page beside the program the same way.
#include <gtest/gtest.h>

#include <string>

#include "site_driver.h"
#include "site_resource.h"

namespace {

TEST(SiteWindowReport, WritesTheAuditPageAndOpensIt) {
    const std::string folder = MakeTempFolder("zelvoria-report");
    const MarkerFile marker(folder + "ouvert.txt");
    const StandInOpensHtmPages pages;
    ASSERT_TRUE(pages.ok());
    const std::string site = MakeSampleSite();
    WriteSiteFile(site, ".brouillon.htm", "<title>x</title>");  // hidden: the walk leaves it out, the report says so
    SiteWindow window;
    ASSERT_TRUE(window.Start(site));
    ASSERT_TRUE(window.WaitForRows(8));
    window.Command(IDM_SITE_REPORT);
    ASSERT_TRUE(window.AnswerFileDialog(folder + "rapport.htm"));
    const std::string opened = LowerCase(marker.WaitForContents());
    EXPECT_NE(opened.find(LowerCase(" " + folder + "rapport.htm\n")), std::string::npos) << opened;
    const std::string report = ReadFileBytes(folder + "rapport.htm");
    EXPECT_NE(report.find("8 pages"), std::string::npos);
    EXPECT_NE(report.find("contact.htm"), std::string::npos);
    EXPECT_TRUE(window.app.OtherDialogs().empty());
    // The list's report is extraire's, word for word, on the same site.
    // casse.htm is refused: extraire says so with its exit code 1.
    ASSERT_EQ(RunLot("extraire " + QuotedFolder(site) + " -o tableau.csv --rapport rapport-lot.htm", folder), 1);
    EXPECT_EQ(report, ReadFileBytes(folder + "rapport-lot.htm"));
}

TEST(SiteWindowHelp, F1OpensTheHelpPageBesideTheProgram) {
    const MarkerFile marker(MakeTempFolder("zelvoria-help") + "ouvert.txt");
    const StandInOpensHtmPages pages;
    ASSERT_TRUE(pages.ok());
    SiteWindow window;
    ASSERT_TRUE(window.Start(MakeSampleSite()));
    PostMessageW(window.List(), WM_KEYDOWN, VK_F1, 0x003B0001);
    PostMessageW(window.List(), WM_KEYUP, VK_F1, 0xC03B0001);
    const std::string opened = LowerCase(marker.WaitForContents());
    EXPECT_NE(opened.find(LowerCase(" " + ProgramFolder() + "aide.htm\n")), std::string::npos) << opened;
    EXPECT_TRUE(window.app.OtherDialogs().empty());
}

}  // namespace
