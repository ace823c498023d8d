// Édition > Remplir sets one column on every selected page at once, and
// Édition > Annuler takes the edits back one step at a time.
#include <gtest/gtest.h>

#include <string>

#include "site_driver.h"
#include "site_resource.h"

namespace {

TEST(SiteWindowFill, FillsTheSelectedPagesAndUndoTakesEachStepBack) {
    SiteWindow window;
    ASSERT_TRUE(window.Start(MakeSampleSite()));
    ASSERT_TRUE(window.WaitForRows(8));
    window.Select({0, 1, 3});  // ancien.htm, casse.htm (refused: left as it is), index.html
    window.Fill(0, L"L\u00E9a");  // Auteur
    EXPECT_TRUE(WaitFor([&] { return window.Status(0) == L"8 pages, 6 \u00E0 corriger, 2 modifi\u00E9es"; }, 5000))
        << window.Status(0).size();
    EXPECT_EQ(window.Cell(0, ColumnAt("etat")), L"modifi\u00E9e");
    EXPECT_EQ(window.Cell(1, ColumnAt("etat")).rfind(L"refus\u00E9e", 0), 0u);
    EXPECT_EQ(window.Cell(3, ColumnAt("etat")), L"modifi\u00E9e");

    window.Select({2});  // contact.htm
    window.Fill(4, L"", 1);  // Robots: toutes les pages
    EXPECT_TRUE(WaitFor([&] { return window.Cell(2, ColumnAt("etat")) == L"modifi\u00E9e"; }, 5000));

    window.Command(IDM_UNDO);
    EXPECT_TRUE(WaitFor([&] { return window.Cell(2, ColumnAt("etat")) == L"sans bloc"; }, 5000));
    EXPECT_EQ(window.Cell(3, ColumnAt("etat")), L"modifi\u00E9e");
    window.Command(IDM_UNDO);  // the whole fill at once
    EXPECT_TRUE(WaitFor([&] { return window.Status(0) == L"8 pages, 6 \u00E0 corriger, 0 modifi\u00E9e"; }, 5000));
    window.Command(IDM_UNDO);  // nothing left: said in the status bar
    EXPECT_TRUE(WaitFor([&] { return window.Status(1) == L"Rien \u00E0 annuler."; }, 5000));
    EXPECT_TRUE(window.app.OtherDialogs().empty());
}

}  // namespace
