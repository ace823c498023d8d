// Reading a large site runs on the worker: the status bar counts the pages
// read, the window keeps answering, and Échap stops the reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "site_driver.h"
#include "site_resource.h"

namespace {

// Enough pages that reading them takes seconds under Wine, when the first count shows within a fraction of one.
constexpr int kPages = 6000;
const std::wstring kOfAllPages = L" / 6\u00A0000 pages";

// The pages read that the status bar's "Lecture : N / 6 000 pages" counts; -1 when it says something else.
int PagesRead(std::wstring status) {
    if (status.rfind(L"Lecture : ", 0) != 0 || status.find(kOfAllPages) == std::wstring::npos) return -1;
    status.erase(std::remove(status.begin(), status.end(), L'\u00A0'), status.end());
    return std::stoi(status.substr(std::wstring(L"Lecture : ").size()));
}

TEST(SiteWindowReading, CountsThePagesKeepsAnsweringAndEscapeStops) {
    const std::string site = MakeTempFolder("zelvoria-large");
    for (int i = 0; i < kPages; ++i) {
        const std::string name = "rubrique-" + std::to_string(i % 20) + "/page-" + std::to_string(i) + ".htm";
        WriteSiteFile(site, name, "<html><head><title>Page " + std::to_string(i) + "</title></head></html>\n");
    }
    SiteWindow window;
    ASSERT_TRUE(window.Start(site));
    // "Lecture : N / 6 000 pages", N counting up; Échap comes once a few pages are read, long before the end.
    ASSERT_TRUE(WaitFor([&] { return PagesRead(window.Status(1)) >= 100; }, 30000)) << window.Status(1).size();
    const std::wstring progress = window.Status(1);
    EXPECT_EQ(progress.rfind(L"Lecture : ", 0), 0u);
    EXPECT_EQ(progress.substr(progress.size() - kOfAllPages.size()), kOfAllPages);

    // The window answers while the worker reads: its answer comes before the reading ends, however slow the machine.
    DWORD_PTR ignored = 0;
    ASSERT_NE(SendMessageTimeoutW(window.app.main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored), 0);
    EXPECT_EQ(window.Status(1).rfind(L"Lecture : ", 0), 0u);

    PostMessageW(window.List(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageW(window.List(), WM_KEYUP, VK_ESCAPE, 0xC0010001);
    ASSERT_TRUE(WaitFor([&] { return window.Status(1).rfind(L"Lecture arr\u00EAt\u00E9e : ", 0) == 0; }, 30000))
        << window.RowCount();
    const int rows = window.RowCount();
    EXPECT_GE(rows, 100);
    EXPECT_LT(rows, kPages);
    std::wstring counts = window.Status(0);  // the pages read, thousands apart
    counts.erase(std::remove(counts.begin(), counts.end(), L'\u00A0'), counts.end());
    EXPECT_EQ(counts.rfind(std::to_wstring(rows) + L" pages, ", 0), 0u) << rows;
}

}  // namespace
