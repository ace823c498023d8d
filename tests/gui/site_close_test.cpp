// Closing the window with edits not applied asks: Annuler keeps it open,
// Ne pas appliquer leaves the pages as they are, Appliquer writes them first.
#include <gtest/gtest.h>

#include <string>

#include "site_driver.h"
#include "site_resource.h"

namespace {

class SiteWindowClose : public ::testing::Test {
protected:
    void SetUp() override {
        site = MakeStampedSite();
        ASSERT_FALSE(site.empty());
        before = FilesUnder(site);
        ASSERT_TRUE(window.Start(site));
        ASSERT_TRUE(window.WaitForRows(4));
        window.Select({1, 2});
        window.Fill(0, L"L\u00E9a");
        ASSERT_TRUE(WaitFor([&] { return window.Status(0) == L"4 pages, 0 \u00E0 corriger, 2 modifi\u00E9es"; }, 5000));
    }
    // Asks the window to close and waits for its question.
    HWND Close() {
        PostMessageW(window.app.main, WM_CLOSE, 0, 0);
        HWND question = window.WaitForDialog(L"Zelvoria Site");
        if (question != nullptr && GetDlgItem(question, IDC_UNAPPLIED_TEXT) == nullptr) return nullptr;
        return question;
    }
    std::string site;
    std::vector<std::pair<std::string, std::string>> before;
    SiteWindow window;
};

TEST_F(SiteWindowClose, AsksThenCancelKeepsTheWindowAndDiscardWritesNothing) {
    HWND question = Close();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(WideText(GetDlgItem(question, IDC_UNAPPLIED_TEXT)),
              L"2 pages modifi\u00E9es ne sont pas encore \u00E9crites dans le site.\nAppliquer les modifications "
              L"avant de continuer ?");
    window.Press(question, IDCANCEL);
    EXPECT_EQ(window.app.WaitForExit(500), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(window.Status(0), L"4 pages, 0 \u00E0 corriger, 2 modifi\u00E9es");

    question = Close();
    ASSERT_NE(question, nullptr);
    window.Press(question, IDC_UNAPPLIED_DISCARD);
    EXPECT_EQ(window.app.WaitForExit(), 0u);
    EXPECT_EQ(FilesUnder(site), before);
}

TEST_F(SiteWindowClose, ApplyWritesThePagesThenCloses) {
    HWND question = Close();
    ASSERT_NE(question, nullptr);
    window.Press(question, IDC_UNAPPLIED_APPLY);
    HWND confirm = window.WaitForDialog(L"Appliquer les modifications");
    ASSERT_NE(confirm, nullptr);
    window.Press(confirm, IDOK);
    EXPECT_EQ(window.app.WaitForExit(20000), 0u);
    EXPECT_NE(ReadFileBytes(site + "a\\un.htm").find("<meta name=\"Author\" content=\"L\xC3\xA9" "a\">"),
              std::string::npos);
    EXPECT_NE(FilesUnder(site), before);
}

// Once the writing's result is in, nothing is left to ask about: a close that comes at any moment after the
// confirmation either waits for the writing or ends the window, never asking about edits just written.
TEST_F(SiteWindowClose, ClosingRightAfterAnApplyAsksNothing) {
    window.Command(IDM_APPLY);
    HWND confirm = window.WaitForDialog(L"Appliquer les modifications");
    ASSERT_NE(confirm, nullptr);
    window.Press(confirm, IDOK);
    bool asked = false;
    const bool ended = WaitFor(
        [&] {
            if (GetDlgItem(window.WaitForDialog(L"Zelvoria Site", 0), IDC_UNAPPLIED_TEXT) != nullptr) asked = true;
            PostMessageW(window.app.main, WM_CLOSE, 0, 0);
            return asked || window.app.WaitForExit(5) != static_cast<DWORD>(STILL_ACTIVE);
        },
        20000);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(asked);
    EXPECT_NE(FilesUnder(site), before);  // the pages were written
}

// A close (the taskbar's, another program's) while a box of the window is open waits for the box: closing then
// would ask about the edits under the confirmation, plan them a second time, or end the window under it.
TEST_F(SiteWindowClose, ACloseWhileTheConfirmationIsOpenWaitsForItsAnswer) {
    window.Command(IDM_APPLY);
    HWND confirm = window.WaitForDialog(L"Appliquer les modifications");
    ASSERT_NE(confirm, nullptr);
    PostMessageW(window.app.main, WM_CLOSE, 0, 0);
    window.Command(IDM_UNDO);  // nor does a command change the edits the confirmation shows
    HWND question = window.WaitForDialog(L"Zelvoria Site", 1000);
    EXPECT_EQ(GetDlgItem(question, IDC_UNAPPLIED_TEXT), nullptr);
    if (question != nullptr) window.Press(question, IDC_UNAPPLIED_DISCARD);
    ASSERT_TRUE(IsWindow(confirm));
    EXPECT_EQ(window.Status(0), L"4 pages, 0 \u00E0 corriger, 2 modifi\u00E9es");
    window.Press(confirm, IDOK);
    ASSERT_TRUE(WaitFor([&] { return window.Status(1) == L"2 pages \u00E9crites."; }, 20000)) << window.Status(1);
    EXPECT_EQ(window.Status(0), L"4 pages, 0 \u00E0 corriger, 0 modifi\u00E9e");
    EXPECT_NE(ReadFileBytes(site + "a\\un.htm").find("<meta name=\"Author\" content=\"L\xC3\xA9" "a\">"),
              std::string::npos);
    PostMessageW(window.app.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(window.app.WaitForExit(), 0u);
}

}  // namespace
