// Fichier > Importer un tableau: the rows that name pages of the site become
// edits, the others are listed with their line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site_driver.h"
#include "site_resource.h"

namespace {

TEST(SiteWindowImport, EditsThePagesTheTableNamesAndListsTheRowsLeftOut) {
    SiteWindow window;
    ASSERT_TRUE(window.Start(MakeSampleSite()));
    ASSERT_TRUE(window.WaitForRows(8));
    // The table goes in its own temporary folder, not under the site being edited.
    const std::string folder = MakeTempFolder("zelvoria-import");
    WriteFileBytes(folder + "tableau.csv",
                   "page;titre;url;description;mots-cles\r\n"
                   "index.html;Accueil neuf;http://www.exemple.fr;La cuisine;cuisine\r\n"
                   "absente.htm;T;http://www.exemple.fr;D;K\r\n"
                   "casse.htm;T;http://www.exemple.fr;D;K\r\n");
    window.Command(IDM_IMPORT_TABLE);
    ASSERT_TRUE(window.AnswerFileDialog(folder + "tableau.csv"));
    HWND messages = window.WaitForDialog(L"Importer un tableau");
    ASSERT_NE(messages, nullptr);
    // Only the index.html row is taken, so one row and one page are counted.
    EXPECT_EQ(WideText(GetDlgItem(messages, IDC_MESSAGES_INTRO)),
              L"Tableau import\u00E9 : 1 ligne reprise, 1 page modifi\u00E9e en tout.\nLignes non reprises et "
              L"remarques :");
    // A row naming a page that is absent and a row naming a refused page are each ignored with
    // their own reason.
    EXPECT_EQ(window.ListBoxLines(messages, IDC_MESSAGES_LIST),
              (std::vector<std::wstring>{
                  L"ligne 3 : la page \u00AB absente.htm \u00BB n'est pas dans le site : ligne ignor\u00E9e",
                  L"ligne 4 : la page \u00AB casse.htm \u00BB est refus\u00E9e : ligne ignor\u00E9e"}));
    window.Press(messages, IDOK);
    EXPECT_EQ(window.Cell(3, 1), L"Accueil neuf");
    EXPECT_EQ(window.Cell(3, ColumnAt("etat")), L"modifi\u00E9e");
    // Only one page counts as modified, since the other two rows were ignored.
    EXPECT_EQ(window.Status(0), L"8 pages, 6 \u00E0 corriger, 1 modifi\u00E9e");
}

}  // namespace
