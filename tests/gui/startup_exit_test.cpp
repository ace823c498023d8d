// Starting the real Zelvoria.exe and every way of leaving it.
#include <gtest/gtest.h>

#include <string>

#include "app_test.h"
#include "resource.h"
#include "sample_forms.h"

namespace {

// Polls up to 2000 times, 5 ms apart, for a dialog-class top-level window of the process whose
// first child is a bitmap static control, and takes it as the splash.
TEST(StartUp, SplashWithoutCaptionEndsByItself) {
    RunningApp app;
    ASSERT_TRUE(app.Launch(ProgramFolder() + "Zelvoria.exe", ProgramFolder()));
    HWND splash = nullptr;
    for (int i = 0; i < 2000 && splash == nullptr; ++i) {
        for (HWND hwnd : TopLevelWindows(app.process.dwProcessId, "#32770")) {
            HWND picture = GetWindow(hwnd, GW_CHILD);
            if (picture && (GetWindowLongA(picture, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) splash = hwnd;
        }
        Sleep(5);
    }
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(GetWindowLongA(splash, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(WindowText(splash), "");
    // Nothing is pressed before the main window appears, so the splash must close by itself;
    // afterwards it is destroyed or hidden.
    ASSERT_TRUE(app.WaitForMain());  // nothing was pressed
    EXPECT_FALSE(IsWindow(splash) && IsWindowVisible(splash));
}

struct WayOut {
    const char* name;
    void (*leave)(RunningApp&);
};

class Exit : public ProgramInFreshFolder, public ::testing::WithParamInterface<WayOut> {};

TEST_P(Exit, EndsWithCodeZero) {
    // A form is typed and generated first, so each way out is tried with generated work on screen.
    app.TypeTexts(AccentedForm());
    app.Command(IDC_GENERATE);
    GetParam().leave(app);
    EXPECT_EQ(app.WaitForExit(), 0u);
}

// Each WayOut runs EndsWithCodeZero once, and its name becomes the instance's test name.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, Exit,
    ::testing::Values(
        WayOut{"Quit", [](RunningApp& a) { a.PostCommand(IDM_QUIT); }},
        WayOut{"Escape",
               [](RunningApp& a) {
                   // In the lParam, 1 is the repeat count and 0x01 the scan code; the key up adds
                   // the previous-state and transition bits, 0xC0.
                   PostMessageA(GetDlgItem(a.main, IDC_TITLE), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                   PostMessageA(GetDlgItem(a.main, IDC_TITLE), WM_KEYUP, VK_ESCAPE, 0xC0010001);
               }},
        WayOut{"CloseBox", [](RunningApp& a) { PostMessageA(a.main, WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

TEST(Arguments, AreIgnored) {
    RunningApp app;
    // Unknown switches and a file name are passed; the URL field keeps its default and no other
    // dialog opens.
    ASSERT_TRUE(app.Start(ProgramFolder() + "Zelvoria.exe", ProgramFolder(), "/q --help page.txt"));
    EXPECT_EQ(app.Text(IDC_URL), "http://");
    EXPECT_TRUE(app.OtherDialogs().empty());
    PostMessageA(app.main, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(app.WaitForExit(), 0u);
}

}  // namespace
