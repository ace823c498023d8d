// The unpacked portable ZIP: every menu item does something real. The test
// run unpacks the ZIP into an empty folder and names it in ZELVORIA_PACKAGE_DIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app_driver.h"
#include "resource.h"

namespace {

// A visible top-level window of any process with this caption, or null after the time-out.
HWND WaitForCaption(const std::string& caption, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 10) {
        HWND found = FindWindowA(nullptr, caption.c_str());
        if (found != nullptr && IsWindowVisible(found)) return found;
        Sleep(10);
    }
    return nullptr;
}

class Package : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("ZELVORIA_PACKAGE_DIR");
        if (dir == nullptr) GTEST_SKIP() << "no unpacked package named";
        folder = dir;
        if (folder.back() != '\\') folder += '\\';
        // Started from another folder, as a shortcut may do.
        ASSERT_TRUE(app.Start(folder + "Zelvoria.exe", MakeTempFolder("zelvoria-elsewhere")));
    }
    std::string folder;
    RunningApp app;
};

TEST_F(Package, HelpOpensTheHelpPageBesideTheProgram) {
    const MarkerFile marker(MakeTempFolder("zelvoria-help") + "opened.txt");
    const RegistryValueOverride htm(".htm", "htmlfile");
    const RegistryValueOverride open("htmlfile\\shell\\open\\command",
                                     "\"" + ProgramFolder() + "stub_updater.exe\" \"%1\"");
    RunningApp helped;
    ASSERT_TRUE(helped.Start(folder + "Zelvoria.exe", MakeTempFolder("zelvoria-elsewhere")));
    helped.PostCommand(IDM_HELP);
    const std::string opened = LowerCase(marker.WaitForContents());
    EXPECT_NE(opened.find(LowerCase(" " + folder + "aide.htm\n")), std::string::npos) << opened;
    EXPECT_TRUE(helped.OtherDialogs().empty());
    // The page is there and is the French help.
    EXPECT_NE(ReadFileBytes(folder + "aide.htm").find("Mots-cl\xE9s"), std::string::npos);
}

TEST_F(Package, UpdateShowsTheInstalledVersion) {
    app.PostCommand(IDM_UPDATE);
    HWND updater = WaitForCaption("Mise \xE0 jour de Zelvoria", 10000);
    ASSERT_NE(updater, nullptr);
    const std::string text = WindowText(GetDlgItem(updater, 0xFFFF));
    EXPECT_NE(text.find("Version install\xE9" "e de Zelvoria : 2.2.0.0."), std::string::npos) << text;
    EXPECT_NE(text.find("http://www.zelvoria.example"), std::string::npos) << text;
    DWORD updaterProcess = 0;
    GetWindowThreadProcessId(updater, &updaterProcess);
    EXPECT_NE(updaterProcess, app.process.dwProcessId);
    PostMessageA(updater, WM_COMMAND, IDNO, 0);  // "Non": nothing is opened
    for (int i = 0; i < 500 && IsWindow(updater); ++i) Sleep(10);
    EXPECT_FALSE(IsWindow(updater));
}

TEST_F(Package, VersionContactAndQuitWork) {
    app.PostCommand(IDM_VERSION);
    const Box version = app.WaitForBox();
    EXPECT_EQ(version.caption, "Versions et license");
    app.Dismiss(version.hwnd);

    app.PostCommand(IDM_CONTACT);
    const Box contact = app.WaitForBox();
    EXPECT_EQ(contact.caption, "Contact");
    app.Dismiss(contact.hwnd, IDCANCEL);

    app.PostCommand(IDM_QUIT);
    EXPECT_EQ(app.WaitForExit(), 0u);
}

}  // namespace
