// Site > Appliquer: the plan is confirmed, then written; every page on disk is
// then byte for byte what zelvoria-lot appliquer writes with the table the
// window exports. A refused page, or a site another run holds, keeps the
// write button off.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "site.h"
#include "site_driver.h"
#include "site_resource.h"

namespace {

const std::wstring kSiteBusy =
    L"Rien ne peut \u00EAtre \u00E9crit : zelvoria-lot ou Zelvoria Site \u00E9crit d\u00E9j\u00E0 dans ce dossier, ou "
    L"dans un dossier qui le contient ou qu'il contient ; attendez que ce soit fini, puis recommencez.";

// Deletes a file when it goes: a run held until the file goes then ends, whatever the test did.
struct DeletedAtEnd {
    std::string path;
    ~DeletedAtEnd() { DeleteFileA(path.c_str()); }
};

class SiteWindowApply : public ::testing::Test {
protected:
    void SetUp() override {
        site = MakeStampedSite();
        ASSERT_FALSE(site.empty());
        ASSERT_TRUE(window.Start(site));
        ASSERT_TRUE(window.WaitForRows(4));  // a/deux.htm, a/un.htm, b/trois.html, index.html
    }
    // Opens the form of a row and sets its title.
    void EditTitle(int row, const std::wstring& title) {
        window.Select({row});
        window.Command(IDM_EDIT_PAGE);
        HWND form = window.WaitForDialog(L"Modifier la page");
        ASSERT_NE(form, nullptr);
        window.SetDialogText(form, IDC_FORM_TITLE, title);
        window.Press(form, IDOK);
    }
    std::string site;
    SiteWindow window;
};

TEST_F(SiteWindowApply, WritesWhatZelvoriaLotWritesWithTheExportedTable) {
    const std::string copy = MakeTempFolder("zelvoria-copy");
    CopyFolder(site, copy);
    EditTitle(1, L"Un, \u00E0 nouveau");
    window.Select({0, 3});
    window.Fill(0, L"L\u00E9a");  // Auteur, in a Windows-1252 page too
    window.Select({3});
    window.Fill(4, L"", 1);  // Robots: toutes les pages, which takes index.html's noindex over
    ASSERT_TRUE(WaitFor([&] { return window.Status(0) == L"4 pages, 0 \u00E0 corriger, 3 modifi\u00E9es"; }, 5000));

    const std::string folder = MakeTempFolder("zelvoria-apply");
    window.Command(IDM_EXPORT_TABLE);
    ASSERT_TRUE(window.AnswerFileDialog(folder + "tableau.csv"));
    ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(folder + "tableau.csv") != "<missing>"; }));

    window.Command(IDM_APPLY);
    HWND confirm = window.WaitForDialog(L"Appliquer les modifications");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(WideText(GetDlgItem(confirm, IDC_CONFIRM_SUMMARY)),
              L"3 pages \u00E0 \u00E9crire, 0 inchang\u00E9e, 0 refus\u00E9e.\n1 titre chang\u00E9, 1 balise "
              L"retir\u00E9e des pages.");
    EXPECT_EQ(window.ListBoxLines(confirm, IDC_CONFIRM_LIST)[0], L"a/deux.htm : bloc remplac\u00E9");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(confirm, IDOK)));
    window.Press(confirm, IDOK);
    ASSERT_TRUE(WaitFor([&] { return window.Status(1) == L"3 pages \u00E9crites."; }, 20000));
    EXPECT_EQ(window.Status(0), L"4 pages, 0 \u00E0 corriger, 0 modifi\u00E9e");
    EXPECT_EQ(window.Cell(1, 1), L"Un, \u00E0 nouveau");  // read again from the page

    ASSERT_EQ(RunLot("appliquer tableau.csv --site " + QuotedFolder(copy), folder), 0u);
    EXPECT_EQ(FilesUnder(site), FilesUnder(copy));
    EXPECT_NE(ReadFileBytes(site + "a\\deux.htm").find("content=\"L\xE9" "a\""), std::string::npos);
    EXPECT_TRUE(window.app.OtherDialogs().empty());
}

TEST_F(SiteWindowApply, ARefusedPageKeepsTheWriteButtonOffAndNothingIsWritten) {
    EditTitle(0, L"Deux \u2713");
    ASSERT_TRUE(WaitFor([&] { return window.Cell(0, ColumnAt("etat")) == L"modifi\u00E9e"; }, 5000));
    // Meanwhile another editor leaves a/deux.htm with two blocks in its head, which no run may write.
    const std::string credit = "<!-- Zelvoria par Dravenel, " ZELVORIA_SITE_URL "//-->\n";
    WriteSiteFile(site, "a/deux.htm", "<html><head>\n" + credit + credit + credit + "<title>Deux</title>\n</head></html>\n");
    const auto before = FilesUnder(site);
    window.Command(IDM_APPLY);
    HWND confirm = window.WaitForDialog(L"Appliquer les modifications");
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(confirm, IDOK)));
    EXPECT_EQ(WideText(GetDlgItem(confirm, IDC_CONFIRM_WHY)).rfind(L"Une page est refus\u00E9e : rien ne sera", 0), 0u);
    window.Press(confirm, IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return window.Status(1) == L"Rien n'a \u00E9t\u00E9 \u00E9crit."; }, 5000));
    EXPECT_EQ(FilesUnder(site), before);
    // The page shows why with the pages refused, until it is edited again.
    EXPECT_EQ(window.Cell(0, ColumnAt("etat")).rfind(L"refus\u00E9e \u00E0 l'application : la page a chang\u00E9 sur "
                                                     L"le disque depuis la lecture : plusieurs blocs", 0),
              0u)
        << window.Cell(0, ColumnAt("etat"));
    window.ChooseFilter(10);  // Pages refusées
    EXPECT_EQ(window.Column(0), (std::vector<std::wstring>{L"a/deux.htm"}));
    EXPECT_EQ(window.Status(0), L"4 pages, 1 affich\u00E9e, 1 \u00E0 corriger, 1 modifi\u00E9e");
}

// Another editor changes pages after the window read them: a value the user did not touch keeps the
// editor's change; the same value changed on both sides refuses the page with both values.
TEST_F(SiteWindowApply, APageChangedOnDiskKeepsItsChangeAndTheSameValueChangedTwiceIsRefused) {
    window.Select({1});
    window.Fill(0, L"Claire");  // a/un.htm: Auteur
    EditTitle(2, L"Trois ici");  // b/trois.html
    ASSERT_TRUE(WaitFor([&] { return window.Status(0) == L"4 pages, 0 \u00E0 corriger, 2 modifi\u00E9es"; }, 5000));
    const auto replaceOnDisk = [this](const std::string& page, const std::string& from, const std::string& to) {
        std::string bytes = ReadFileBytes(site + page);
        for (std::size_t at = 0; (at = bytes.find(from, at)) != std::string::npos; at += to.size()) {
            bytes.replace(at, from.size(), to);
        }
        WriteSiteFile(site, page, bytes);
    };
    replaceOnDisk("a/un.htm", "Page un", "Page un, revue ailleurs");
    replaceOnDisk("b/trois.html", "Trois", "Trois ailleurs");

    window.Command(IDM_APPLY);
    HWND confirm = window.WaitForDialog(L"Appliquer les modifications");
    ASSERT_NE(confirm, nullptr);
    const std::vector<std::wstring> lines = window.ListBoxLines(confirm, IDC_CONFIRM_LIST);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        L"    chang\u00E9 sur le disque depuis la lecture, gard\u00E9 : description"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        L"b/trois.html : refus\u00E9e : titre : \u00AB Trois ici \u00BB ici, mais \u00AB Trois "
                        L"ailleurs \u00BB sur le disque depuis la lecture"),
              lines.end());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(confirm, IDOK)));
    window.Press(confirm, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return window.Status(1) == L"Rien n'a \u00E9t\u00E9 \u00E9crit."; }, 5000));

    // The user takes the other editor's title: a/un.htm is written with both changes.
    EditTitle(2, L"Trois ailleurs");
    window.Command(IDM_APPLY);
    confirm = window.WaitForDialog(L"Appliquer les modifications");
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(confirm, IDOK)));
    window.Press(confirm, IDOK);
    ASSERT_TRUE(WaitFor([&] { return window.Status(1) == L"1 page \u00E9crite."; }, 20000)) << window.Status(1);
    const std::string un = ReadFileBytes(site + "a/un.htm");
    EXPECT_NE(un.find("content=\"Page un, revue ailleurs\""), std::string::npos);
    EXPECT_NE(un.find("content=\"Claire\""), std::string::npos);
    EXPECT_EQ(window.Cell(1, ColumnAt("description")), L"Page un, revue ailleurs");
    EXPECT_EQ(window.Status(0), L"4 pages, 0 \u00E0 corriger, 0 modifi\u00E9e");
}

// Site > Relire with edits: a page gone takes its edit with it, named; a value another editor changed too keeps
// the user's, named with both values (the plan, which compares with the reading, no longer could).
TEST_F(SiteWindowApply, ReadingAgainNamesTheEditsItLosesAndTheValuesChangedOnBothSides) {
    EditTitle(1, L"Un ici");      // a/un.htm, then gone
    EditTitle(2, L"Trois ici");   // b/trois.html, whose title another editor changes
    ASSERT_TRUE(WaitFor([&] { return window.Status(0) == L"4 pages, 0 \u00E0 corriger, 2 modifi\u00E9es"; }, 5000));
    ASSERT_TRUE(DeleteFileA((site + "a\\un.htm").c_str()));
    std::string trois = ReadFileBytes(site + "b\\trois.html");
    for (std::size_t at = 0; (at = trois.find("Trois", at)) != std::string::npos; at += 5) trois.insert(at + 5, " ailleurs");
    WriteSiteFile(site, "b/trois.html", trois);

    window.Command(IDM_RELOAD);
    HWND lost = window.WaitForDialog(L"Relire le site", 20000);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(window.ListBoxLines(lost, IDC_MESSAGES_LIST), (std::vector<std::wstring>{L"a/un.htm"}));
    window.Press(lost, IDOK);
    HWND both = window.WaitForDialog(L"Relire le site");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(window.ListBoxLines(both, IDC_MESSAGES_LIST),
              (std::vector<std::wstring>{L"b/trois.html : titre : \u00AB Trois ici \u00BB ici, mais \u00AB Trois "
                                         L"ailleurs \u00BB sur le disque depuis la lecture"}));
    window.Press(both, IDOK);
    EXPECT_EQ(window.Status(0), L"3 pages, 0 \u00E0 corriger, 1 modifi\u00E9e");
    EXPECT_EQ(window.Cell(1, 1), L"Trois ici");
}

TEST_F(SiteWindowApply, ASiteHeldByAnotherRunKeepsTheWriteButtonOffWithTheReason) {
    const auto before = FilesUnder(site);
    // What a run of an earlier version holds while it writes: the site's lock file, opened without sharing.
    HANDLE held = CreateFileA((site + ".zelvoria-verrou").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EditTitle(1, L"Un, \u00E0 nouveau");
    window.Command(IDM_APPLY);
    HWND confirm = window.WaitForDialog(L"Appliquer les modifications");
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(confirm, IDOK)));
    EXPECT_EQ(WideText(GetDlgItem(confirm, IDC_CONFIRM_WHY)), kSiteBusy);
    window.Press(confirm, IDCANCEL);
    CloseHandle(held);
    EXPECT_TRUE(WaitFor([&] { return window.Status(1) == L"Rien n'a \u00E9t\u00E9 \u00E9crit."; }, 5000));
    EXPECT_EQ(FilesUnder(site), before);  // nothing staged is left
}

// The native zelvoria-lot (Linux) and the window (under Wine) on one site: while either writes it, the other
// is refused and touches nothing.
TEST_F(SiteWindowApply, TheNativeZelvoriaLotIsRefusedWhileTheConfirmationHoldsTheSite) {
    const std::string native = NativeProgramFolder();
    if (native.empty()) GTEST_SKIP() << "no native zelvoria-lot in ZELVORIA_NATIVE_BIN_DIR";
    const std::string folder = MakeTempFolder("zelvoria-natif");
    WriteFileBytes(folder + "natif.csv", "page;titre;url;description;mots-cles\r\n"
                                         "a/un.htm;Natif;http://www.exemple.fr/un;Page un;un\r\n");
    EditTitle(1, L"Un, \u00E0 nouveau");
    window.Command(IDM_APPLY);
    HWND confirm = window.WaitForDialog(L"Appliquer les modifications");
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(confirm, IDOK)));
    const auto staged = FilesUnder(site);  // the pages, and what the window holds and staged
    ASSERT_TRUE(std::any_of(staged.begin(), staged.end(), [](const auto& file) {
        return file.first.rfind("a\\.zelvoria-", 0) == 0 && file.first.size() > 4 &&
               file.first.compare(file.first.size() - 4, 4, ".tmp") == 0;
    }));

    UnixCommand run;
    ASSERT_TRUE(run.Start(ShellWord(native + "/zelvoria-lot") + " appliquer " + ShellWord(UnixPath(folder + "natif.csv")) +
                          " --site " + ShellWord(UnixPath(site))));
    // Otherwise the window's staged file is gone: the test stops before the window tries to write it.
    ASSERT_EQ(run.Wait(), 2) << run.Output();
    EXPECT_NE(run.Output().find("crit d\xC3\xA9j\xC3\xA0 dans ce dossier"), std::string::npos) << run.Output();
    ASSERT_EQ(FilesUnder(site), staged);  // the window's staged file still there, no page written

    window.Press(confirm, IDOK);
    ASSERT_TRUE(WaitFor([&] { return window.Status(1) == L"1 page \u00E9crite."; }, 20000));
    EXPECT_NE(ReadFileBytes(site + "a\\un.htm").find("Un, \xC3\xA0 nouveau"), std::string::npos);
    const auto after = FilesUnder(site);
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const auto& file) {
        return file.first.find(".zelvoria-") != std::string::npos;
    }));
}

TEST_F(SiteWindowApply, WhileTheNativeZelvoriaLotWritesTheWriteButtonIsOff) {
    const std::string native = NativeProgramFolder();
    if (native.empty()) GTEST_SKIP() << "no native zelvoria-lot in ZELVORIA_NATIVE_BIN_DIR";
    const std::string folder = MakeTempFolder("zelvoria-natif");
    WriteFileBytes(folder + "natif.csv", "page;titre;url;description;mots-cles\r\n"
                                         "a/un.htm;Natif;http://www.exemple.fr/un;Page un;un\r\n");
    const std::string deux = ReadFileBytes(site + "a\\deux.htm");
    // The native run, held once it has staged its page until the marker goes.
    const DeletedAtEnd held{folder + "attente"};
    const std::string& marker = held.path;
    UnixCommand run;
    ASSERT_TRUE(run.Start("ZELVORIA_PANNES= ZELVORIA_ATTENTE=" + ShellWord(UnixPath(marker)) + " " +
                          ShellWord(native + "/zelvoria-lot-pannes") + " appliquer " +
                          ShellWord(UnixPath(folder + "natif.csv")) + " --site " + ShellWord(UnixPath(site))));
    ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(marker) != "<missing>"; }, 60000)) << run.Output();

    EditTitle(0, L"Deux, \u00E0 nouveau");
    window.Command(IDM_APPLY);
    HWND confirm = window.WaitForDialog(L"Appliquer les modifications");
    ASSERT_NE(confirm, nullptr);
    ASSERT_FALSE(IsWindowEnabled(GetDlgItem(confirm, IDOK)));  // the fault itself: nothing below tells more
    EXPECT_EQ(WideText(GetDlgItem(confirm, IDC_CONFIRM_WHY)), kSiteBusy);
    window.Press(confirm, IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return window.Status(1) == L"Rien n'a \u00E9t\u00E9 \u00E9crit."; }, 5000));

    DeleteFileA(marker.c_str());
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_NE(ReadFileBytes(site + "a\\un.htm").find("Natif"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(site + "a\\deux.htm"), deux);
    EXPECT_EQ(window.Cell(0, ColumnAt("etat")), L"modifi\u00E9e");  // the window's edit, still to write
}

TEST(SiteWindowApplyStop, EscapeWhileThePagesAreStagedWritesNothing) {
    constexpr int kPages = 3000;  // staged one by one for seconds under Wine: Échap comes long before the last
    const std::string site = MakeTempFolder("zelvoria-stop");
    for (int i = 0; i < kPages; ++i) {
        const std::string n = std::to_string(i);
        WriteSiteFile(site, "rubrique-" + std::to_string(i % 10) + "/page-" + n + ".htm",
                      "<html><head>\n<title>Page " + n + "</title>\n<meta name=\"Identifier-url\" content=\"http://"
                      "www.exemple.fr/" + n + "\">\n<meta name=\"description\" content=\"Description " + n +
                      "\">\n<meta name=\"keywords\" content=\"page\">\n</head><body></body></html>\n");
    }
    const auto before = FilesUnder(site);
    SiteWindow window;
    ASSERT_TRUE(window.Start(site));
    ASSERT_TRUE(window.WaitForRows(kPages, 60000));
    window.Command(IDM_SELECT_ALL);
    window.Fill(0, L"L\u00E9a");
    ASSERT_TRUE(WaitFor([&] { return window.Status(0) == L"3\u00A0000 pages, 0 \u00E0 corriger, 3\u00A0000 "
                                                         L"modifi\u00E9es"; }));
    window.Command(IDM_APPLY);
    HWND confirm = window.WaitForDialog(L"Appliquer les modifications", 60000);
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(confirm, IDOK)));
    window.Press(confirm, IDOK);
    PostMessageW(window.List(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageW(window.List(), WM_KEYUP, VK_ESCAPE, 0xC0010001);
    ASSERT_TRUE(WaitFor([&] { return window.Status(1) == L"\u00C9criture arr\u00EAt\u00E9e : rien n'a \u00E9t\u00E9 "
                                                         L"\u00E9crit."; }, 60000));
    EXPECT_EQ(window.Status(0), L"3\u00A0000 pages, 0 \u00E0 corriger, 3\u00A0000 modifi\u00E9es");
    EXPECT_TRUE(FilesUnder(site) == before);  // no page changed, no temporary left
}

}  // namespace
