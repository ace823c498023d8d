// ZelvoriaSite.exe opens the folder named on its command line (the list shows
// extraire's rows, and the table it exports is extraire's, byte for byte) or
// picked in the system's dialog; started again, it opens the last site where
// the window was left.
#include <gtest/gtest.h>

#include <string>

#include "site_driver.h"

#include <commctrl.h>  // after <windows.h>, which site_driver.h brings

#include "site_resource.h"

namespace {

// The name box of the system's folder picker.
constexpr int kPickerNameBox = 1152;

TEST(SiteWindowOpening, ShowsExtrairesRowsForTheFolderOnTheCommandLine) {
    const std::string site = MakeSampleSite();
    SiteWindow window;
    ASSERT_TRUE(window.Start(site));
    ASSERT_TRUE(window.WaitForRows(8)) << window.RowCount();
    EXPECT_EQ(WideText(window.app.main), L"Zelvoria Site :: monsite");
    EXPECT_EQ(window.Column(0), kSamplePages);
    EXPECT_EQ(window.Cell(3, 1), L"Accueil de L\u00E9a");
    EXPECT_EQ(window.Cell(0, 1), L"Caf\u00E9");  // a Windows-1252 page
    EXPECT_EQ(window.Cell(1, ColumnAt("etat")).rfind(L"refus\u00E9e : ", 0), 0u) << window.Cell(1, ColumnAt("etat"));
    EXPECT_EQ(window.Status(0), L"8 pages, 6 \u00E0 corriger, 0 modifi\u00E9e");

    const std::string folder = MakeTempFolder("zelvoria-export");
    window.Command(IDM_EXPORT_TABLE);
    ASSERT_TRUE(window.AnswerFileDialog(folder + "fenetre.csv"));
    ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(folder + "fenetre.csv") != "<missing>"; }));
    EXPECT_EQ(RunLot("extraire " + QuotedFolder(site) + " -o lot.csv", folder), 1u);  // casse.htm is refused
    EXPECT_EQ(ReadFileBytes(folder + "fenetre.csv"), ReadFileBytes(folder + "lot.csv"));
    EXPECT_TRUE(window.app.OtherDialogs().empty());
}

TEST(SiteWindowOpening, OpenPicksAFolderInTheSystemsDialogAndThatSiteOpensAgainAtStartAsItWasLeft) {
    const std::string other = MakeStampedSite();
    ASSERT_FALSE(other.empty());
    {
        SiteWindow window;
        ASSERT_TRUE(window.Start(MakeSampleSite()));
        ASSERT_TRUE(window.WaitForRows(8));
        window.Command(IDM_OPEN_SITE);
        HWND picker = window.WaitForDialog(L"Ouvrir un site");
        ASSERT_NE(picker, nullptr);
        const std::wstring folder(other.begin(), other.end() - 1);  // ASCII, without its final backslash
        window.SetDialogText(picker, kPickerNameBox, folder);
        window.Press(picker, IDOK);
        ASSERT_TRUE(window.WaitForRows(4));
        EXPECT_EQ(WideText(window.app.main), L"Zelvoria Site :: site");
        SetWindowPos(window.app.main, nullptr, 40, 50, 900, 500, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(window.List(), LVM_SETCOLUMNWIDTH, 1, 333);
        PostMessageW(window.app.main, WM_CLOSE, 0, 0);  // nothing edited: no question
        ASSERT_EQ(window.app.WaitForExit(), 0u);
    }
    // Started with no folder: the last site, where the window was, with its columns as they were.
    SiteWindow again;
    ASSERT_TRUE(again.Start(""));
    ASSERT_TRUE(again.WaitForRows(4));
    EXPECT_EQ(WideText(again.app.main), L"Zelvoria Site :: site");
    RECT placed{};
    GetWindowRect(again.app.main, &placed);
    EXPECT_EQ(placed.left, 40);
    EXPECT_EQ(placed.top, 50);
    EXPECT_EQ(placed.right - placed.left, 900);
    EXPECT_EQ(placed.bottom - placed.top, 500);
    EXPECT_EQ(SendMessageW(again.List(), LVM_GETCOLUMNWIDTH, 1, 0), 333);
}

}  // namespace
