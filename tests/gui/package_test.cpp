// The unpacked portable ZIP: every menu item does something real. The test
// run unpacks the ZIP into an empty folder and names it in ZELVORIA_PACKAGE_DIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app_driver.h"
#include "resource.h"

namespace {

// Points a registry command at the stand-in that notes what it was asked to open.
class HandlerOverride {
public:
    HandlerOverride(const char* key, const std::string& command) {
        RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        previousSize_ = sizeof previous_;
        hadPrevious_ = RegQueryValueExA(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(previous_),
                                        &previousSize_) == ERROR_SUCCESS;
        RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1));
    }
    ~HandlerOverride() {
        if (hadPrevious_) RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<BYTE*>(previous_), previousSize_);
        RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
    char previous_[1024] = "";
    DWORD previousSize_ = 0;
    bool hadPrevious_ = false;
};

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
    const std::string marker = MakeTempFolder("zelvoria-help") + "opened.txt";
    SetEnvironmentVariableA("ZELVORIA_TEST_MARKER", marker.c_str());
    HandlerOverride htm(".htm", "htmlfile");
    HandlerOverride open("htmlfile\\shell\\open\\command", "\"" + ProgramFolder() + "stub_updater.exe\" \"%1\"");
    RunningApp helped;
    ASSERT_TRUE(helped.Start(folder + "Zelvoria.exe", MakeTempFolder("zelvoria-elsewhere")));
    SetEnvironmentVariableA("ZELVORIA_TEST_MARKER", nullptr);
    helped.PostCommand(IDM_HELP);
    std::string opened;
    for (int i = 0; i < 1000 && (opened = ReadFileBytes(marker)) == "<missing>"; ++i) Sleep(10);
    std::string expected = " " + folder + "aide.htm\n";
    CharLowerA(&opened[0]);
    CharLowerA(&expected[0]);
    EXPECT_NE(opened.find(expected), std::string::npos) << opened;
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
    app.Dismiss(version);

    app.PostCommand(IDM_CONTACT);
    const Box contact = app.WaitForBox();
    EXPECT_EQ(contact.caption, "Contact");
    app.Dismiss(contact, IDCANCEL);

    app.PostCommand(IDM_QUIT);
    EXPECT_EQ(app.WaitForExit(), 0u);
}

}  // namespace
