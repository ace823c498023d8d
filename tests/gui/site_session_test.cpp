// Windows ending the session while pages are edited and not written: the
// window asks it to wait, and once the session ends anyway its edits are kept
// for the next start, which offers them back.
#include <gtest/gtest.h>

#include <string>

#include "site_driver.h"
#include "site_resource.h"

namespace {

TEST(SiteWindowSession, EndingTheSessionWithEditsAsksToWaitAndTheNextStartOffersThem) {
    const std::string site = MakeStampedSite();
    ASSERT_FALSE(site.empty());
    const auto before = FilesUnder(site);
    {
        SiteWindow window;
        ASSERT_TRUE(window.Start(site));
        ASSERT_TRUE(window.WaitForRows(4));
        window.Select({1, 2});
        window.Fill(0, L"L\u00E9a");
        ASSERT_TRUE(WaitFor([&] { return window.Status(0) == L"4 pages, 0 \u00E0 corriger, 2 modifi\u00E9es"; }, 5000));
        DWORD_PTR answer = 1;
        ASSERT_NE(SendMessageTimeoutW(window.app.main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                      5000, &answer),
                  0);
        EXPECT_EQ(answer, 0u);  // wait: edits are not written
        ASSERT_NE(SendMessageTimeoutW(window.app.main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                                      &answer),
                  0);
        // The system ends the process once every window has answered.
        TerminateProcess(window.app.process.hProcess, 0);
        window.app.WaitForExit();
    }
    EXPECT_EQ(FilesUnder(site), before);
    // Meanwhile another editor changes a value the user left as it was: the edits come back on top of its change.
    std::string un = ReadFileBytes(site + "a\\un.htm");
    for (std::size_t at = 0; (at = un.find("Page un", at)) != std::string::npos; at += 7) un.insert(at + 7, ", revue");
    WriteSiteFile(site, "a/un.htm", un);
    const auto changed = FilesUnder(site);

    SiteWindow again;
    ASSERT_TRUE(again.Start(""));
    HWND offer = again.WaitForDialog(L"Zelvoria Site");
    ASSERT_NE(offer, nullptr);
    EXPECT_NE(WideText(GetDlgItem(offer, 0xFFFF)).find(L"\u00E9taient modifi\u00E9es sans \u00EAtre \u00E9crites"),
              std::wstring::npos);
    again.Press(offer, IDYES);
    ASSERT_TRUE(WaitFor([&] { return again.Status(0) == L"4 pages, 0 \u00E0 corriger, 2 modifi\u00E9es"; }, 20000))
        << again.Status(0);
    EXPECT_EQ(again.Cell(1, ColumnAt("etat")), L"modifi\u00E9e");
    EXPECT_EQ(again.Cell(1, ColumnAt("description")), L"Page un, revue");
    EXPECT_EQ(FilesUnder(site), changed);

    // Offered once: the next start offers nothing.
    PostMessageW(again.app.main, WM_CLOSE, 0, 0);
    HWND question = again.WaitForDialog(L"Zelvoria Site");
    ASSERT_NE(question, nullptr);
    again.Press(question, IDC_UNAPPLIED_DISCARD);
    again.app.WaitForExit();
    SiteWindow third;
    ASSERT_TRUE(third.Start(site));
    ASSERT_TRUE(third.WaitForRows(4));
    EXPECT_TRUE(third.app.OtherDialogs().empty());
}

// Two windows on two sites when the session ends: each site's edits are kept, and each comes back to its own site.
TEST(SiteWindowSession, TwoWindowsKeepTheEditsOfEachSite) {
    const std::string sites[] = {MakeStampedSite(), MakeStampedSite()};
    const std::wstring authors[] = {L"Premier", L"Second"};
    // Both open before the session ends: a start after a session's end would offer its edits first.
    SiteWindow windows[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(sites[i].empty());
        ASSERT_TRUE(windows[i].Start(sites[i]));
        ASSERT_TRUE(windows[i].WaitForRows(4));
        windows[i].Select({i + 1});
        windows[i].Fill(0, authors[i]);
        ASSERT_TRUE(WaitFor([&] { return windows[i].Status(0) == L"4 pages, 0 \u00E0 corriger, 1 modifi\u00E9e"; },
                            5000));
    }
    for (SiteWindow& window : windows) {
        DWORD_PTR answer = 1;
        ASSERT_NE(SendMessageTimeoutW(window.app.main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                                      &answer),
                  0);
        TerminateProcess(window.app.process.hProcess, 0);
        window.app.WaitForExit();
    }
    // Each start offers one site's edits; taken, they are on that site's page, and the other's come next.
    std::vector<std::wstring> taken;
    for (int i = 0; i < 2; ++i) {
        SiteWindow again;
        ASSERT_TRUE(again.Start(""));
        HWND offer = again.WaitForDialog(L"Zelvoria Site");
        ASSERT_NE(offer, nullptr) << i;
        again.Press(offer, IDYES);
        ASSERT_TRUE(WaitFor([&] { return again.Status(0) == L"4 pages, 0 \u00E0 corriger, 1 modifi\u00E9e"; }, 20000))
            << again.Status(0);
        // The first site's edit is on its second row, the other's on its third.
        const int site = again.Cell(1, ColumnAt("etat")) == L"modifi\u00E9e" ? 0 : 1;
        EXPECT_EQ(again.Cell(site + 1, ColumnAt("etat")), L"modifi\u00E9e");
        taken.push_back(authors[site]);
        PostMessageW(again.app.main, WM_CLOSE, 0, 0);
        HWND question = again.WaitForDialog(L"Zelvoria Site");
        ASSERT_NE(question, nullptr);
        again.Press(question, IDC_UNAPPLIED_DISCARD);
        again.app.WaitForExit();
    }
    EXPECT_NE(taken[0], taken[1]);
}

}  // namespace
