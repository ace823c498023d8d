// The list's view of the site: a header click sorts (again: reversed), the
// filter and the search box keep the pages they match, and problem cells are
// coloured as the help page's legend says (the screenshot of the window is left
// in the bin folder).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site_driver.h"
#include "site_resource.h"

namespace {

// The colour of the screen's pixel inside a cell, before its text and away from the grid lines.
COLORREF CellColour(const SiteWindow& window, int row, int column) {
    const RECT cell = window.CellOnScreen(row, column);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, cell.left + 3, (cell.top + cell.bottom) / 2);
    ReleaseDC(nullptr, screen);
    return colour;
}

// The colour the help page's legend gives a kind of problem, from its cell <td style="background: #RRGGBB">name</td>.
COLORREF LegendColour(const std::string& help, const std::string& name) {
    const std::string mark = "<td style=\"background: #";
    const std::size_t named = help.find("\">" + name + "</td>");
    const std::size_t start = named == std::string::npos ? std::string::npos : help.rfind(mark, named);
    if (start == std::string::npos || start + mark.size() + 6 != named) return CLR_INVALID;
    const unsigned long rgb = std::stoul(help.substr(start + mark.size(), 6), nullptr, 16);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

class SiteWindowView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Start(MakeSampleSite()));
        ASSERT_TRUE(window.WaitForRows(8));
    }
    SiteWindow window;
};

TEST_F(SiteWindowView, HeaderClicksSortByTheColumnThenReverseAndKeepTheSelectedPages) {
    window.Select({2, 4});  // contact.htm, recettes/page2.htm
    window.ClickHeader(1);  // Titre: case set aside, equal titles in page order
    EXPECT_EQ(window.Column(0), (std::vector<std::wstring>{L"casse.htm", L"index.html", L"ancien.htm", L"contact.htm",
                                                           L"recettes/page2.htm", L"recettes/soupe.htm",
                                                           L"recettes/tarte.htm", L"recettes/page10.htm"}));
    EXPECT_EQ(window.SelectedRows(), (std::vector<int>{3, 4}));  // the same pages, in their new rows
    window.ClickHeader(1);
    EXPECT_EQ(window.Column(0), (std::vector<std::wstring>{L"recettes/page10.htm", L"recettes/soupe.htm",
                                                           L"recettes/tarte.htm", L"recettes/page2.htm",
                                                           L"contact.htm", L"ancien.htm", L"index.html",
                                                           L"casse.htm"}));
    window.ClickHeader(0);
    EXPECT_EQ(window.Column(0), kSamplePages);
}

TEST_F(SiteWindowView, FilterAndSearchKeepTheMatchingPages) {
    struct Case {
        int filter;
        const wchar_t* search;
        std::vector<std::wstring> pages;
    };
    const Case cases[] = {
        {1, L"", {L"casse.htm", L"contact.htm", L"recettes/page2.htm", L"recettes/page10.htm", L"recettes/soupe.htm",
                  L"recettes/tarte.htm"}},                                    // À corriger
        {3, L"", {L"recettes/soupe.htm", L"recettes/tarte.htm"}},           // Titres partagés
        {4, L"", {L"recettes/page10.htm"}},                                 // Titres coupés
        {5, L"", {L"contact.htm"}},                                         // Sans description
        {8, L"", {L"recettes/page2.htm"}},                                  // Sans mots-clés
        {9, L"", {L"ancien.htm", L"contact.htm", L"index.html", L"recettes/page2.htm", L"recettes/page10.htm",
                  L"recettes/soupe.htm", L"recettes/tarte.htm"}},             // Adresse manquante: none has one
        {10, L"", {L"casse.htm"}},                                          // Pages refusées
        {11, L"", {}},                                                      // Pages modifiées
        {0, L"RECETTES", {L"recettes/page2.htm", L"recettes/page10.htm", L"recettes/soupe.htm",
                          L"recettes/tarte.htm"}},
        {0, L"L\u00E9a", {L"index.html"}},
        {3, L"tarte", {L"recettes/tarte.htm"}},
        {0, L"", kSamplePages},
    };
    for (const Case& c : cases) {
        window.ChooseFilter(c.filter);
        window.Search(c.search);
        EXPECT_EQ(window.RowCount(), static_cast<int>(c.pages.size())) << c.filter << " " << c.search;
        EXPECT_EQ(window.Column(0), c.pages) << c.filter;
    }
    EXPECT_EQ(window.Status(0), L"8 pages, 6 \u00E0 corriger, 0 modifi\u00E9e");  // the whole site's counts
}

// A page edited out of the filter's reach stays in view and selected, so that Entrée opens it again, until
// the view changes.
TEST_F(SiteWindowView, ThePageJustEditedStaysShownAndSelectedUntilTheViewChanges) {
    window.ChooseFilter(8);  // Sans mots-clés
    ASSERT_EQ(window.Column(0), (std::vector<std::wstring>{L"recettes/page2.htm"}));
    EXPECT_EQ(window.Status(0), L"8 pages, 1 affich\u00E9e, 6 \u00E0 corriger, 0 modifi\u00E9e");
    window.Select({0});
    window.Command(IDM_EDIT_PAGE);
    HWND form = window.WaitForDialog(L"Modifier la page");
    ASSERT_NE(form, nullptr);
    window.SetDialogText(form, IDC_FORM_KEYWORDS, L"deux");
    window.SetDialogText(form, IDC_FORM_URL, L"http://www.exemple.fr/recettes/page2.htm");
    window.Press(form, IDOK);
    ASSERT_TRUE(WaitFor([&] { return window.Cell(0, ColumnAt("etat")) == L"modifi\u00E9e"; }, 5000));
    EXPECT_EQ(window.Column(0), (std::vector<std::wstring>{L"recettes/page2.htm"}));
    EXPECT_EQ(window.SelectedRows(), (std::vector<int>{0}));
    window.Command(IDM_EDIT_PAGE);  // Entrée's command: the same page again, no "Sélectionnez d'abord"
    form = window.WaitForDialog(L"Modifier la page");
    ASSERT_NE(form, nullptr);
    window.Press(form, IDCANCEL);
    window.ChooseFilter(8);
    EXPECT_TRUE(window.Column(0).empty());
}

TEST_F(SiteWindowView, ProblemCellsAreColouredAsTheHelpPageSays) {
    SaveWindowPicture(window.app.main, ProgramFolder() + "site-window.bmp");
    RECT frame{};
    GetWindowRect(window.app.main, &frame);
    EXPECT_LE(frame.right - frame.left, 1024);  // a 1024 x 768 screen holds the window as it first opens
    EXPECT_LE(frame.bottom - frame.top, 768);
    const std::string help = ReadFileBytes(ProgramFolder() + "aide.htm");
    const COLORREF missing = LegendColour(help, "Manquant");
    ASSERT_NE(missing, CLR_INVALID);
    EXPECT_EQ(CellColour(window, 2, 3), missing);                                   // contact.htm: no description
    EXPECT_EQ(CellColour(window, 5, 2), LegendColour(help, "Trop large"));          // recettes/page10.htm: title too wide
    EXPECT_EQ(CellColour(window, 6, 1), LegendColour(help, "Partag\xE9"));          // recettes/soupe.htm: shared title
    EXPECT_EQ(CellColour(window, 4, 5), missing);                                   // recettes/page2.htm: no keywords
    EXPECT_EQ(CellColour(window, 1, ColumnAt("etat")), LegendColour(help, "Refus\xE9"));  // casse.htm: refused
    EXPECT_EQ(CellColour(window, 3, 1), GetSysColor(COLOR_WINDOW));  // index.html: a good title
}

}  // namespace
