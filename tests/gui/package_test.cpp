// The unpacked portable ZIP: one folder named after the version, and every
// menu item does something real from it. The test run unpacks the ZIP into an
// empty folder and names that folder in ZELVORIA_PACKAGE_DIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_driver.h"
#include "resource.h"

namespace {

// The folder the ZIP holds everything in.
const char kPackageFolder[] = "Zelvoria-2.2.0";

// Names in a folder, "." and ".." left out; folders end with a backslash.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        names.push_back(name + ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "\\" : ""));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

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
        unpacked = dir;
        if (unpacked.back() != '\\') unpacked += '\\';
        folder = unpacked + kPackageFolder + "\\";
        // Started from another folder, as a shortcut may do.
        ASSERT_TRUE(app.Start(folder + "Zelvoria.exe", MakeTempFolder("zelvoria-elsewhere")));
    }
    std::string unpacked;
    std::string folder;
    RunningApp app;
};

TEST_F(Package, UnpacksIntoOneFolderNamedAfterTheVersion) {
    EXPECT_EQ(FolderEntries(unpacked), std::vector<std::string>{std::string(kPackageFolder) + "\\"});
    for (const char* file : {"Zelvoria.exe", "ZelvoriaSite.exe", "mise-a-jour.exe", "zelvoria-lot.exe", "aide.htm",
                             "fenetre-principale.png", "fenetre-site.png"}) {
        const DWORD attributes = GetFileAttributesA((folder + file).c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) << file;
    }
}

TEST_F(Package, HelpOpensTheHelpPageBesideTheProgram) {
    const MarkerFile marker(MakeTempFolder("zelvoria-help") + "opened.txt");
    const StandInOpensHtmPages pages;
    ASSERT_TRUE(pages.ok());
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
