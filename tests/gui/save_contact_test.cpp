// Saving through the system's save dialog, and the Contact window, used from outside.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app_driver.h"
#include "meta_block.h"
#include "resource.h"

namespace {

constexpr int kFileNameBox = 0x47C;  // of the explorer-style save dialog

class SaveAndContact : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempFolder("zelvoria-save");
        ASSERT_TRUE(app.Start(ProgramFolder() + "Zelvoria.exe", folder));
    }

    // Types a valid form and generates; returns the block it must show.
    std::string Generate() {
        PageForm form;
        form.title = "Caf\xE9";
        form.url = "http://www.exemple.fr";
        form.description = "Une page";
        form.keywords = "meta, tags";
        form.author = "Jean";
        form.robots = RobotsChoice::AllPages;
        app.TypeTexts(form);
        app.Click(IDC_ROBOTS_ALL);
        app.Command(IDC_GENERATE);
        return BuildMetaBlock(form);
    }

    // Temporary files the save left in the folder.
    std::vector<std::string> LeftoverFiles() {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "zel*.tmp").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do names.emplace_back(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
        return names;
    }

    std::string folder;
    RunningApp app;
};

TEST_F(SaveAndContact, SavesExactlyWhatTheBoxShows) {
    const std::string block = Generate();
    ASSERT_TRUE(app.SaveAs(folder + "page.txt"));
    const std::string bytes = ReadFileBytes(folder + "page.txt");
    EXPECT_EQ(bytes, block);
    EXPECT_EQ(bytes, app.Text(IDC_OUTPUT));
    EXPECT_EQ(bytes.substr(0, 4), "<!--");  // no byte-order mark
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "//-->");
    EXPECT_TRUE(app.OtherDialogs().empty());

    // The next dialog opens on that file: OK alone writes it again, with what
    // the box shows now, which after Clear is nothing.
    app.Command(IDC_CLEAR);
    const Box again = app.OpenSaveDialog();
    ASSERT_NE(again.hwnd, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(again.hwnd, kFileNameBox)), "page.txt");
    app.AnswerSaveDialog(again, "");
    EXPECT_EQ(ReadFileBytes(folder + "page.txt"), "");
    EXPECT_TRUE(LeftoverFiles().empty());
}

TEST_F(SaveAndContact, EmptyBoxMakesAnEmptyFileAndTheExtensionIsAdded) {
    ASSERT_TRUE(app.SaveAs(folder + "vide"));
    EXPECT_EQ(ReadFileBytes(folder + "vide.txt"), "");
}

TEST_F(SaveAndContact, ShortBlockOverLongerFileLeavesOnlyTheNewBytes) {
    WriteFileBytes(folder + "old.txt", std::string(10000, 'X'));
    const std::string block = Generate();
    ASSERT_TRUE(app.SaveAs(folder + "old.txt"));
    EXPECT_EQ(ReadFileBytes(folder + "old.txt"), block);
}

TEST_F(SaveAndContact, CancelWritesNothing) {
    Generate();
    const Box dialog = app.OpenSaveDialog();
    ASSERT_NE(dialog.hwnd, nullptr);
    app.AnswerSaveDialog(dialog, folder + "cancelled.txt", IDCANCEL);
    EXPECT_EQ(ReadFileBytes(folder + "cancelled.txt"), "<missing>");
    EXPECT_TRUE(app.OtherDialogs().empty());
}

TEST_F(SaveAndContact, FailedSaveIsReportedAndLosesNothing) {
    const std::string shown = (Generate(), app.Text(IDC_OUTPUT));
    // A file another program holds open without sharing, and a folder that does not exist.
    const std::string locked = folder + "locked.txt";
    WriteFileBytes(locked, "precious");
    HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    for (const std::string& path : {locked, folder + "no-such-folder\\page.txt"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(app.SaveAs(path));
        const Box error = app.WaitForBox();
        ASSERT_NE(error.hwnd, nullptr);
        EXPECT_EQ(error.caption, "Erreur d'enregistrement");
        std::string text = error.text, expected = "Impossible d'enregistrer le fichier :\n" + path;
        CharLowerA(&text[0]);
        CharLowerA(&expected[0]);
        EXPECT_EQ(text, expected);
        EXPECT_TRUE(error.errorIcon);
        EXPECT_EQ(GetWindow(error.hwnd, GW_OWNER), app.main);
        app.Dismiss(error);
        EXPECT_EQ(app.Text(IDC_OUTPUT), shown);
    }
    CloseHandle(holder);
    EXPECT_EQ(ReadFileBytes(locked), "precious");
    EXPECT_TRUE(LeftoverFiles().empty());
}

// The Contact windows open now, by their caption.
std::vector<HWND> ContactWindows(const RunningApp& app) {
    std::vector<HWND> found;
    for (HWND hwnd : app.OtherDialogs()) {
        if (WindowText(hwnd) == "Contact") found.push_back(hwnd);
    }
    return found;
}

HWND OpenContact(const RunningApp& app) {
    const std::size_t before = ContactWindows(app).size();
    app.PostCommand(IDM_CONTACT);
    for (int i = 0; i < 500; ++i) {
        const std::vector<HWND> open = ContactWindows(app);
        if (open.size() > before) return open.front();
        Sleep(5);
    }
    return nullptr;
}

void CloseContact(const RunningApp& app, HWND contact) {
    const Box box{contact, "", "", false, false};
    app.Dismiss(box, IDCANCEL);
}

TEST_F(SaveAndContact, ContactWindowShowsItsTextsAndLeavesTheMainWindowUsable) {
    HWND contact = OpenContact(app);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(contact, IDC_CONTACT_HEADING)), "Zelvoria\nprogramm\xE9 par Tovren (Dravenel)");
    EXPECT_EQ(WindowText(GetDlgItem(contact, IDC_CONTACT_FORUM)),
              "Un probleme?\nVisitez le forum : http://forum.zelvoria.example");
    HWND link = GetDlgItem(contact, IDC_SITE_LINK);
    EXPECT_EQ(WindowText(link), "http://www.zelvoria.example");
    EXPECT_EQ(GetWindowLongA(link, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(GetWindow(contact, GW_OWNER), nullptr);
    SaveWindowPicture(contact, ProgramFolder() + "contact-window.bmp");

    // The main window still works, and opens a second Contact window.
    EXPECT_EQ(app.Text(IDC_OUTPUT), "");
    const std::string block = Generate();
    EXPECT_EQ(app.Text(IDC_OUTPUT), block);
    HWND second = OpenContact(app);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ContactWindows(app).size(), 2u);

    // Esc closes one window at a time.
    for (HWND window : ContactWindows(app)) {
        PostMessageA(GetDlgItem(window, IDC_SITE_LINK), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        for (int i = 0; i < 500 && IsWindowVisible(window); ++i) Sleep(5);
        EXPECT_FALSE(IsWindowVisible(window));
    }
    app.Sync();
    EXPECT_TRUE(app.OtherDialogs().empty());
}

TEST_F(SaveAndContact, PressingTheLinkSinksItAndReleasingOpensTheSite) {
    // The browser is a stand-in that notes what it was asked to open.
    const std::string marker = folder + "opened.txt";
    const std::string browser = "\"" + ProgramFolder() + "stub_updater.exe\" \"%1\"";
    HKEY command;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &command, nullptr),
              ERROR_SUCCESS);
    char previous[1024] = "";
    DWORD previousSize = sizeof previous;
    const bool hadPrevious =
        RegQueryValueExA(command, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(previous), &previousSize) ==
        ERROR_SUCCESS;
    RegSetValueExA(command, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(browser.c_str()),
                   static_cast<DWORD>(browser.size() + 1));
    SetEnvironmentVariableA("ZELVORIA_TEST_MARKER", marker.c_str());

    RunningApp withBrowser;
    ASSERT_TRUE(withBrowser.Start(ProgramFolder() + "Zelvoria.exe", folder));
    HWND contact = OpenContact(withBrowser);
    ASSERT_NE(contact, nullptr);
    // Pressed with the mouse: the raised edge turns sunken (its top-left corner
    // goes from light to shadow), and comes back when the button is released.
    HWND link = GetDlgItem(contact, IDC_SITE_LINK);
    RECT rect;
    GetWindowRect(link, &rect);
    const auto cornerBrightness = [&rect] {
        Sleep(300);  // let it repaint
        HDC screen = GetDC(nullptr);
        const COLORREF corner = GetPixel(screen, rect.left, rect.top);
        ReleaseDC(nullptr, screen);
        return GetRValue(corner) + GetGValue(corner) + GetBValue(corner);
    };
    const int raised = cornerBrightness();
    PostMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    const int pressed = cornerBrightness();
    EXPECT_EQ(ReadFileBytes(marker), "<missing>");  // nothing opens before the release
    PostMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_LT(pressed, raised);
    EXPECT_EQ(cornerBrightness(), raised);
    std::string opened;
    for (int i = 0; i < 1000 && (opened = ReadFileBytes(marker)) == "<missing>"; ++i) Sleep(10);
    EXPECT_NE(opened.find(" http://www.zelvoria.example\n"), std::string::npos) << opened;
    EXPECT_TRUE(IsWindowVisible(contact));  // the window stays open
    CloseContact(withBrowser, contact);

    SetEnvironmentVariableA("ZELVORIA_TEST_MARKER", nullptr);
    if (hadPrevious) RegSetValueExA(command, nullptr, 0, REG_SZ, reinterpret_cast<BYTE*>(previous), previousSize);
    RegCloseKey(command);
}

TEST_F(SaveAndContact, OpeningContactRepeatedlyLeaksNoGdiObjects) {
    // GDI handles of a process are reused once freed: a font deleted when its
    // window ends comes back in the same few slots, a leaked one takes a new
    // slot every time. WM_GETFONT does not cross processes under Wine, but the
    // static control keeps its font in its first extra bytes, which do.
    // (Where GetGuiResources works, its count must not move either.)
    const DWORD gdiBefore = GetGuiResources(app.process.hProcess, GR_GDIOBJECTS);
    std::set<DWORD> fontSlots;
    for (int cycle = 0; cycle < 500; ++cycle) {
        HWND contact = OpenContact(app);
        ASSERT_NE(contact, nullptr) << cycle;
        const LONG font = GetWindowLongA(GetDlgItem(contact, IDC_CONTACT_HEADING), 0);
        ASSERT_NE(font, 0) << cycle;
        fontSlots.insert(static_cast<DWORD>(font) & 0xFFFF);
        CloseContact(app, contact);
    }
    EXPECT_LE(fontSlots.size(), 4u);
    EXPECT_EQ(GetGuiResources(app.process.hProcess, GR_GDIOBJECTS), gdiBefore);
}

}  // namespace
