// The Contact window of the real Zelvoria.exe, used from outside.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app_test.h"
#include "resource.h"

namespace {

using Contact = ProgramInFreshFolder;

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

void CloseContact(const RunningApp& app, HWND contact) { app.Dismiss(contact, IDCANCEL); }

TEST_F(Contact, ContactWindowShowsItsTextsAndLeavesTheMainWindowUsable) {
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
    const std::string block = GenerateSample();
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

TEST_F(Contact, PressingTheLinkSinksItAndReleasingOpensTheSite) {
    // The browser is a stand-in that notes what it was asked to open.
    const MarkerFile marker(folder + "opened.txt");
    const RegistryValueOverride browser("http\\shell\\open\\command", StandInCommand());
    ASSERT_TRUE(browser.ok());

    RunningApp withBrowser;
    ASSERT_TRUE(withBrowser.Start(ProgramFolder() + "Zelvoria.exe", folder));
    HWND contact = OpenContact(withBrowser);
    ASSERT_NE(contact, nullptr);
    // Pressed with the mouse: the raised edge turns sunken (its top-left corner
    // goes from light to shadow), and comes back when the button is released.
    HWND link = GetDlgItem(contact, IDC_SITE_LINK);
    RECT rect;
    GetWindowRect(link, &rect);
    const auto cornerColour = [&rect] {
        HDC screen = GetDC(nullptr);
        const COLORREF corner = GetPixel(screen, rect.left, rect.top);
        ReleaseDC(nullptr, screen);
        return corner;
    };
    // The screen is read until the corner shows the awaited colour (the program
    // paints in its own time, and until then the pixel may be anything), for
    // at most 15 s; returns the last colour read.
    const auto waitForCorner = [&cornerColour](COLORREF awaited) {
        COLORREF colour = cornerColour();
        for (int i = 0; i < 3000 && colour != awaited; ++i) {
            Sleep(5);
            colour = cornerColour();
        }
        return colour;
    };
    // A raised edge starts with the light colour at its top-left corner, a sunken one with the shadow.
    const COLORREF raised = GetSysColor(COLOR_3DLIGHT);
    const COLORREF sunken = GetSysColor(COLOR_3DSHADOW);
    ASSERT_NE(raised, sunken);
    EXPECT_EQ(waitForCorner(raised), raised);
    PostMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(waitForCorner(sunken), sunken);
    EXPECT_EQ(ReadFileBytes(marker.path), "<missing>");  // nothing opens before the release
    PostMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The release opens the site first: the stand-in browser may show a window
    // over the button while it runs, so the edge is read once it is done.
    const std::string opened = marker.WaitForContents();
    EXPECT_NE(opened.find(" http://www.zelvoria.example\n"), std::string::npos) << opened;
    EXPECT_EQ(waitForCorner(raised), raised);
    EXPECT_TRUE(IsWindowVisible(contact));  // the window stays open
    CloseContact(withBrowser, contact);
}

TEST_F(Contact, OpeningContactRepeatedlyLeaksNoGdiObjects) {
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
