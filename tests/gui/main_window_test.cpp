// The real Zelvoria.exe, started and used from outside as a person would.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app_driver.h"
#include "meta_block.h"
#include "resource.h"
#include "sample_forms.h"

namespace {

// The box shown for a missing required field lists all four required fields, whichever one is
// absent, as the cases below expect.
const char kMissingText[] =
    "Il manque les informations principales.\n\n\t- Le titre\n\t- La description\n\t- Les mots-cl\xE9s\n\t- Ou "
    "l'url.";
// Texts of the length-limit boxes: title over 100, description over 200 and keywords over 1000
// characters, matching the 101, 201 and 1001 character cases below.
const char kTitleText[] = "Le titre ne doit pas faire plus de 100 caract\xE8res.";
const char kDescriptionText[] = "La description ne doit pas faire plus de 200 caract\xE8res.";
const char kKeywordsText[] = "Les mots-cl\xE9s ne doit pas faire plus de 1000 caract\xE8res.";

const int kTextBoxes[] = {IDC_TITLE,  IDC_DESCRIPTION, IDC_KEYWORDS,  IDC_CATEGORY,
                          IDC_AUTHOR, IDC_EMAIL,       IDC_COPYRIGHT, IDC_REVISIT_DAYS};
const int kChoiceButtons[] = {IDC_ROBOTS_ALL, IDC_ROBOTS_FIRST, IDC_LANG_FR, IDC_LANG_EN, IDC_NO_CACHE,
                              IDC_NO_CACHE_HISTORY};

// A copy of the program in a folder of its own, beside a stand-in updater.
class MainWindow : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every test reuses the same copied program and folder; the
    // updater is copied under the name mise-a-jour.exe.
    static void SetUpTestSuite() {
        folder = MakeTempFolder("zelvoria-app");
        CopyFileA((ProgramFolder() + "Zelvoria.exe").c_str(), (folder + "Zelvoria.exe").c_str(), FALSE);
        CopyFileA((ProgramFolder() + "stub_updater.exe").c_str(), (folder + "mise-a-jour.exe").c_str(), FALSE);
    }
    // Each test starts its own process from the shared folder.
    void SetUp() override { ASSERT_TRUE(app.Start(folder + "Zelvoria.exe", folder)); }

    // Types the four required texts of a valid form, leaving the other boxes as they are.
    PageForm FillRequired() {
        const PageForm form = AccentedForm();
        app.SetText(IDC_TITLE, form.title);
        app.SetText(IDC_URL, form.url);
        app.SetText(IDC_DESCRIPTION, form.description);
        app.SetText(IDC_KEYWORDS, form.keywords);
        return form;
    }

    // Shared by every test of the suite, so files a test writes there, such as garder.txt, remain
    // for later tests.
    static std::string folder;
    RunningApp app;
};
std::string MainWindow::folder;

TEST_F(MainWindow, OpensWithTheEmptyForm) {
    EXPECT_EQ(app.Text(IDC_URL), "http://");
    for (int id : kTextBoxes) EXPECT_EQ(app.Text(id), "") << id;
    EXPECT_EQ(app.Text(IDC_OUTPUT), "");
    for (int id : kChoiceButtons) EXPECT_FALSE(app.Checked(id)) << id;
    // The labels reach the window as Windows-1252 text.
    EXPECT_EQ(app.Text(IDC_GENERATE), "&G\xE9n\xE9rer les Meta-tags");
    EXPECT_EQ(app.Text(IDC_ROBOTS_FIRST), "&Seulement la premi\xE8re page");
    // A minimize box, but no maximize box and no sizing frame, so the window keeps one size.
    const LONG style = GetWindowLongA(app.main, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(app.OtherDialogs().empty());
}

TEST_F(MainWindow, ValidationBoxesComeInOrderAndGenerateNothing) {
    struct Case {
        const char* name;
        std::string title, url, description, keywords;
        std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
    };
    // Each case sets the four required fields and lists its boxes in the order they come: title,
    // description and keyword length errors first, the missing-field box last.
    const Case cases[] = {
        {"all empty", "", "", "", "", {{"Erreur...", kMissingText}}},
        {"only http://", "t", "http://", "d", "k", {{"Erreur...", kMissingText}}},
        {"title 101", std::string(101, 't'), "http://x", "d", "k", {{"Erreur dans le titre", kTitleText}}},
        {"title 101, no description",
         std::string(101, 't'),
         "http://x",
         "",
         "k",
         {{"Erreur dans le titre", kTitleText}, {"Erreur...", kMissingText}}},
        {"every check fails",
         std::string(101, 't'),
         "http://",
         std::string(201, 'd'),
         std::string(1001, 'k'),
         {{"Erreur dans le titre", kTitleText},
          {"Erreur dans la description", kDescriptionText},
          {"Erreur dans la liste des mots-cl\xE9s.", kKeywordsText},
          {"Erreur...", kMissingText}}},
    };
    // A valid block is generated first, so each failing case can show that a refused Generate
    // leaves it in place.
    FillRequired();
    app.Command(IDC_GENERATE);
    const std::string shown = app.Text(IDC_OUTPUT);
    ASSERT_NE(shown, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.SetText(IDC_TITLE, c.title);
        app.SetText(IDC_URL, c.url);
        app.SetText(IDC_DESCRIPTION, c.description);
        app.SetText(IDC_KEYWORDS, c.keywords);
        const std::vector<Box> boxes = app.GenerateExpectingBoxes(c.boxes.size());
        ASSERT_EQ(boxes.size(), c.boxes.size());
        // The boxes are compared one by one against the case, in the order they appeared.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].caption, c.boxes[i].first);
            EXPECT_EQ(boxes[i].text, c.boxes[i].second);
            // Every box, whatever its text, carries the error icon.
            EXPECT_TRUE(boxes[i].errorIcon);
        }
        EXPECT_EQ(app.Text(IDC_OUTPUT), shown);  // the previous block stays
    }
}

TEST_F(MainWindow, GeneratesTheWholeFormByteForByte) {
    PageForm form = FillRequired();
    // Quotes, angle brackets, an ampersand and a trailing space: BuildMetaBlock decides how they
    // appear, and the window must give exactly the same bytes.
    form.title = "Caf\xE9 \"<&>\" ";
    form.category = "Informatique";
    form.author = "Jean";
    form.email = "jean@exemple.fr";
    form.copyright = "\xA9 Jean";
    form = WithEveryChoice(form);
    app.TypeTexts(form);
    app.Click(IDC_ROBOTS_ALL);
    app.Click(IDC_ROBOTS_FIRST);  // the group keeps one button checked
    app.Click(IDC_LANG_EN);
    app.Click(IDC_NO_CACHE);
    app.Click(IDC_NO_CACHE_HISTORY);
    app.Command(IDC_GENERATE);
    EXPECT_EQ(app.Text(IDC_OUTPUT), BuildMetaBlock(form));
    // Only written out; no check reads the picture.
    SaveWindowPicture(app.main, ProgramFolder() + "main-window.bmp");

    // A second Generate after editing shows only the new block.
    form.author.clear();
    // The form changes mirror the cleared author box and the French click below, so BuildMetaBlock
    // sees the same form as the window.
    form.language = LanguageChoice::French;
    app.SetText(IDC_AUTHOR, "");
    app.Click(IDC_LANG_FR);
    app.Command(IDC_GENERATE);
    EXPECT_EQ(app.Text(IDC_OUTPUT), BuildMetaBlock(form));
    EXPECT_TRUE(app.OtherDialogs().empty());
}

TEST_F(MainWindow, LongTextsAreCutToTheirBoundsSilently) {
    PageForm form = FillRequired();
    struct Cut {
        int id;
        // Points into form, so the loop writes each cut expectation straight into the field
        // BuildMetaBlock will read.
        std::string* kept;
        std::string typed;
        std::size_t bound;
    };
    // Each typed text keeps only its first bound characters: the URL, a 22-character prefix plus
    // 30, is 52 long and keeps 40; the email, 60 plus 5, keeps 50.
    const Cut cuts[] = {
        {IDC_TITLE, &form.title, std::string(100, 'T'), 100},  // at the bound: whole
        {IDC_URL, &form.url, "http://www.example.fr/" + std::string(30, 'u'), 40},
        {IDC_CATEGORY, &form.category, std::string(35, 'c'), 30},
        {IDC_AUTHOR, &form.author, "Jean-Baptiste Poquelin", 20},
        {IDC_EMAIL, &form.email, std::string(60, 'e') + "@x.fr", 50},
        {IDC_COPYRIGHT, &form.copyright, std::string(105, 'r'), 100},
        {IDC_REVISIT_DAYS, &form.revisitDays, "000000000000", 10},  // zeros stay text
    };
    for (const Cut& cut : cuts) {
        // Text typed past a bound must be dropped without any box, which the empty OtherDialogs
        // check after Generate confirms.
        app.SetText(cut.id, cut.typed);
        *cut.kept = cut.typed.substr(0, cut.bound);
    }
    app.Command(IDC_GENERATE);
    EXPECT_EQ(app.Text(IDC_OUTPUT), BuildMetaBlock(form));
    EXPECT_TRUE(app.OtherDialogs().empty());
}

TEST_F(MainWindow, ClearKeepsRevisitDaysAndChoices) {
    PageForm form = FillRequired();
    app.SetText(IDC_AUTHOR, "Jean");
    app.SetText(IDC_REVISIT_DAYS, "7");
    app.Click(IDC_ROBOTS_ALL);
    app.Click(IDC_LANG_FR);
    app.Click(IDC_NO_CACHE);
    app.Command(IDC_GENERATE);
    // Clear comes right after a Generate, so the output box is one of the boxes it must empty.
    app.Command(IDC_CLEAR);
    EXPECT_EQ(app.Text(IDC_URL), "http://");
    for (int id : {IDC_TITLE, IDC_DESCRIPTION, IDC_KEYWORDS, IDC_CATEGORY, IDC_AUTHOR, IDC_EMAIL, IDC_COPYRIGHT,
                   IDC_OUTPUT}) {
        EXPECT_EQ(app.Text(id), "") << id;
    }
    // Revisit days and every choice button survive Clear; the history box was never clicked and
    // stays unchecked.
    EXPECT_EQ(app.Text(IDC_REVISIT_DAYS), "7");
    EXPECT_TRUE(app.Checked(IDC_ROBOTS_ALL));
    EXPECT_TRUE(app.Checked(IDC_LANG_FR));
    EXPECT_TRUE(app.Checked(IDC_NO_CACHE));
    EXPECT_FALSE(app.Checked(IDC_NO_CACHE_HISTORY));

    // The required texts are typed again because Clear emptied them; the form then takes over the
    // kept revisit days and choices.
    form = FillRequired();
    form.revisitDays = "7";
    form.robots = RobotsChoice::AllPages;
    form.language = LanguageChoice::French;
    form.noCache = true;
    app.Command(IDC_GENERATE);
    EXPECT_EQ(app.Text(IDC_OUTPUT), BuildMetaBlock(form));
}

TEST_F(MainWindow, OtherIdentifiersDoNothing) {
    FillRequired();
    app.Command(IDC_GENERATE);
    const std::string shown = app.Text(IDC_OUTPUT);
    // Each identifier is posted, given 20 ms and a Sync, and must open no window.
    for (int id : {0, IDOK, 105, 108, 109, 112, 115, 116, 120, 123, 125, 129, 200, 0xFFFF}) {
        app.PostCommand(id);
        Sleep(20);
        app.Sync();
        EXPECT_TRUE(app.OtherDialogs().empty()) << id;
    }
    EXPECT_EQ(app.Text(IDC_OUTPUT), shown);
    EXPECT_EQ(app.Text(IDC_TITLE), "Mon site");
    // A zero wait returning STILL_ACTIVE means the process is still running.
    EXPECT_EQ(app.WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
}

TEST_F(MainWindow, CommandsSentToTheContactWindowDoNothing) {
    FillRequired();
    app.Command(IDC_GENERATE);
    const std::string shown = app.Text(IDC_OUTPUT);
    // A file with known bytes: any save dialog that comes up is pointed at it, and its bytes
    // afterwards show whether anything was written.
    const std::string kept = folder + "garder.txt";
    WriteFileBytes(kept, "precious");
    const MarkerFile marker(folder + "started.txt");
    app.PostCommand(IDM_CONTACT);
    Box contact = app.WaitForBox();
    ASSERT_EQ(contact.caption, "Contact");
    const std::string heading = WindowText(GetDlgItem(contact.hwnd, IDC_CONTACT_HEADING));

    // Every command of the main window, Quit last, sent to the Contact window
    // from a worker thread: a command that opens a box only returns once the
    // box is gone, so each box that comes is noted and answered (a save dialog
    // with a file that must keep its bytes).
    std::vector<int> commands;
    // From IDM_QUIT + 1 up to IDM_UPDATE, then Quit, kept last so that, if it did end the program,
    // every other command has already been checked.
    for (int id = IDM_QUIT + 1; id <= IDM_UPDATE; ++id) commands.push_back(id);
    commands.push_back(IDM_QUIT);
    for (const int id : commands) {
        std::atomic<bool> returned{false};
        // SendMessageTimeoutA blocks until the Contact window has handled the command, so it runs
        // on its own thread while this one watches for boxes.
        std::thread sender([&] {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(contact.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0, SMTO_NORMAL, 30000, &ignored);
            returned = true;
        });
        std::vector<std::string> boxes;
        // 6000 rounds of 5 ms match the 30 s send time-out, so the watch ends once the send
        // returns or gives up.
        for (int i = 0; i < 6000 && !returned; ++i) {
            for (HWND box : app.OtherDialogs()) {
                // The Contact window itself is among the dialogs and is not counted as a new box.
                if (box == contact.hwnd) continue;
                boxes.push_back(WindowText(box));
                if (GetDlgItem(box, kSaveDialogNameBox) != nullptr) {
                    Box dialog;
                    dialog.hwnd = box;
                    app.AnswerSaveDialog(dialog, kept);
                } else {
                    app.Dismiss(box, IDCANCEL);
                }
            }
            Sleep(5);
        }
        sender.join();
        EXPECT_TRUE(boxes.empty()) << id << " opened " << boxes.front();
        // An ASSERT here ends the loop as soon as a command has ended the program, since later
        // sends would reach no window.
        ASSERT_EQ(app.WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE)) << id;
    }
    EXPECT_EQ(ReadFileBytes(kept), "precious");
    EXPECT_EQ(WindowText(GetDlgItem(contact.hwnd, IDC_CONTACT_HEADING)), heading);
    EXPECT_TRUE(IsWindowVisible(contact.hwnd));
    EXPECT_EQ(app.Text(IDC_OUTPUT), shown);
    EXPECT_EQ(ReadFileBytes(marker.path), "<missing>");  // no updater started
    app.Dismiss(contact.hwnd, IDCANCEL);
}

TEST_F(MainWindow, VersionBoxNamesSiteAndForum) {
    app.PostCommand(IDM_VERSION);
    const Box box = app.WaitForBox();
    ASSERT_NE(box.hwnd, nullptr);
    EXPECT_EQ(box.caption, "Versions et license");
    EXPECT_TRUE(box.informationIcon);
    EXPECT_EQ(box.text,
              "Version 2.2\nFreeware\nSite:\thttp://www.zelvoria.example\nForums:\thttp://forum.zelvoria.example");
    app.Dismiss(box.hwnd);
    EXPECT_TRUE(app.OtherDialogs().empty());
}

TEST_F(MainWindow, UpdateStartsTheUpdaterBesideTheProgramNotInTheCurrentFolder) {
    // Started from another folder that holds an updater of its own.
    const std::string elsewhere = MakeTempFolder("zelvoria-cwd");
    // The current folder holds its own updater copy, so starting that one instead of the one
    // beside the program would show in the marker.
    CopyFileA((ProgramFolder() + "stub_updater.exe").c_str(), (elsewhere + "mise-a-jour.exe").c_str(), FALSE);
    const MarkerFile marker(elsewhere + "started.txt");
    RunningApp other;
    ASSERT_TRUE(other.Start(folder + "Zelvoria.exe", elsewhere));
    other.PostCommand(IDM_UPDATE);
    marker.WaitForContents();  // one updater has run, so the command has begun
    other.Sync();              // the command is over: any second updater has been started too
    ASSERT_TRUE(WaitForProcessesStartedBy(other.process.dwProcessId));  // and has written its line
    // The marker must name the updater beside the program; both sides are lower-cased because
    // Windows paths may differ only in case.
    EXPECT_EQ(LowerCase(ReadFileBytes(marker.path)), LowerCase(folder + "mise-a-jour.exe\n"));
    EXPECT_TRUE(other.OtherDialogs().empty());
}

}  // namespace
