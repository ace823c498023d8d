// A page's form, opened with Enter on the list: the main window's checks and
// their boxes, live counters and preview, and OK marks the row as edited.
#include <gtest/gtest.h>

#include <string>

#include "site_driver.h"
#include "site_resource.h"

namespace {

TEST(SiteWindowForm, EnterOpensTheFormWhichAsksForThePrincipalTextsTakesWholeValuesAndMarksTheRow) {
    SiteWindow window;
    ASSERT_TRUE(window.Start(MakeSampleSite()));
    ASSERT_TRUE(window.WaitForRows(8));
    window.Select({3});  // index.html
    PostMessageW(window.app.main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(window.List()), TRUE);
    PostMessageW(window.List(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(window.List(), WM_KEYUP, VK_RETURN, 0xC01C0001);
    HWND form = window.WaitForDialog(L"Modifier la page");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(WideText(GetDlgItem(form, IDC_FORM_PAGE)), L"index.html");
    EXPECT_EQ(WideText(GetDlgItem(form, IDC_FORM_TITLE)), L"Accueil de L\u00E9a");
    EXPECT_EQ(WideText(GetDlgItem(form, IDC_FORM_URL)), L"http://");
    EXPECT_EQ(WideText(GetDlgItem(form, IDC_FORM_TITLE_COUNT)), L"14 / 100 car. \u00B7 132 / 580 px");
    EXPECT_EQ(WideText(GetDlgItem(form, IDC_FORM_PREVIEW_TITLE)), L"Accueil de L\u00E9a");
    SaveWindowPicture(form, ProgramFolder() + "site-form.bmp");

    // An empty title: the main window's box, and the form stays.
    window.SetDialogText(form, IDC_FORM_TITLE, L"");
    EXPECT_EQ(WideText(GetDlgItem(form, IDC_FORM_TITLE_COUNT)), L"0 / 100 car. \u00B7 0 / 580 px");
    PostMessageW(form, WM_COMMAND, IDOK, 0);
    HWND box = window.WaitForDialog(L"Erreur...");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WideText(GetDlgItem(box, 0xFFFF)),
              L"Il manque les informations principales.\n\n\t- Le titre\n\t- La description\n\t- Les "
              L"mots-cl\u00E9s\n\t- Ou l'url.");
    window.Press(box, IDOK);
    EXPECT_TRUE(IsWindowVisible(form));
    EXPECT_EQ(window.Cell(3, ColumnAt("etat")), L"sans bloc");

    // A title over 100 characters: a page takes it whole, its counter says it is long.
    window.SetDialogText(form, IDC_FORM_URL, L"http://www.exemple.fr/une-adresse-de-plus-de-quarante-caracteres.htm");
    const std::wstring longTitle(101, L'\u00E9');
    window.SetDialogText(form, IDC_FORM_TITLE, longTitle);
    EXPECT_EQ(WideText(GetDlgItem(form, IDC_FORM_TITLE_COUNT)).rfind(L"101 / 100 car.", 0), 0u);
    window.Press(form, IDOK);
    EXPECT_TRUE(WaitFor([&] { return window.Cell(3, ColumnAt("etat")) == L"modifi\u00E9e"; }, 5000))
        << window.Cell(3, ColumnAt("etat"));
    EXPECT_EQ(window.Cell(3, 1), longTitle);
    EXPECT_EQ(window.Cell(3, ColumnAt("url")), L"http://www.exemple.fr/une-adresse-de-plus-de-quarante-caracteres.htm");
    EXPECT_EQ(window.Status(0), L"8 pages, 7 \u00E0 corriger, 1 modifi\u00E9e");
    EXPECT_TRUE(window.app.OtherDialogs().empty());
}

}  // namespace
