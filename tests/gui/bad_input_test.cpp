// Input no one should type, at the real window: the program stays up, says
// what is wrong in its own words, and cuts or keeps the texts as it should.
// The saves that fail are in save_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_test.h"
#include "form_controls.h"
#include "meta_block.h"
#include "resource.h"

namespace {

// Puts text on the clipboard and pastes it into a box, as Ctrl+V does.
void Paste(const RunningApp& app, int id, const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
    SendMessageA(GetDlgItem(app.main, id), WM_PASTE, 0, 0);
}

using BadInput = ProgramInFreshFolder;

// Captions of the boxes a Generate shows, each dismissed.
std::vector<std::string> GenerateCaptions(const RunningApp& app, std::size_t expected) {
    std::vector<std::string> captions;
    for (const Box& box : app.GenerateExpectingBoxes(expected)) captions.push_back(box.caption);
    return captions;
}

TEST_F(BadInput, HugePasteIntoEveryBox) {
    const std::string huge(100000, '7');  // digits, so the days box takes it too
    for (const int id : kFormTextControls) Paste(app, id, huge);
    EXPECT_EQ(GenerateCaptions(app, 3), (std::vector<std::string>{"Erreur dans le titre", "Erreur dans la description",
                                                             "Erreur dans la liste des mots-cl\xE9s."}));
    EXPECT_EQ(app.Text(IDC_OUTPUT), "");

    // With the required texts back within bounds, the other boxes are cut.
    PageForm form;
    form.title = "t";
    form.description = "d";
    form.keywords = "k";
    form.url = huge.substr(0, 40);
    form.category = huge.substr(0, 30);
    form.author = huge.substr(0, 20);
    form.email = huge.substr(0, 50);
    form.copyright = huge.substr(0, 100);
    form.revisitDays = huge.substr(0, 10);
    app.SetText(IDC_TITLE, "t");
    app.SetText(IDC_DESCRIPTION, "d");
    app.SetText(IDC_KEYWORDS, "k");
    app.Command(IDC_GENERATE);
    EXPECT_EQ(app.Text(IDC_OUTPUT), BuildMetaBlock(form));
    EXPECT_EQ(app.WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
}

TEST_F(BadInput, CharactersOutsideTheCodePageAndControlCharacters) {
    // Typed as Unicode: what Windows-1252 lacks comes back as '?', the rest as its byte.
    const wchar_t title[] = L"\x65E5\x672C \x2013 \x2603 caf\xE9";
    SendMessageW(GetDlgItem(app.main, IDC_TITLE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title));
    char expectedTitle[64];
    const int length = WideCharToMultiByte(1252, 0, title, -1, expectedTitle, sizeof expectedTitle, nullptr, nullptr);
    PageForm form;
    form.title.assign(expectedTitle, length - 1);
    ASSERT_EQ(form.title, "?? \x96 ? caf\xE9");
    form.url = "http://x.fr";
    form.description = "tab\there, bell\x07, escape\x1B";
    form.keywords = "\x01\x02\x7F";
    app.SetText(IDC_URL, form.url);
    app.SetText(IDC_DESCRIPTION, form.description);
    app.SetText(IDC_KEYWORDS, form.keywords);
    app.Command(IDC_GENERATE);
    EXPECT_EQ(app.Text(IDC_OUTPUT), BuildMetaBlock(form));
    EXPECT_TRUE(app.OtherDialogs().empty());
}

TEST_F(BadInput, OnlyDigitsReachTheRevisitBox) {
    // Pasted (the box takes digits only when typed) or set: what is not a digit
    // is dropped as it comes, and the box keeps the 10 digits the form keeps.
    struct DaysInput {
        const char* name;
        std::string text;
        std::string kept;
    };
    const DaysInput inputs[] = {
        {"letters", "abc", ""},
        {"a sign", "-5", "5"},
        {"spaces", " 1 2 ", "12"},
        {"digits and letters", "3j0urs", "30"},
        {"twelve digits", "123456789012", "1234567890"},
    };
    PageForm form = RequiredOnlyForm();
    app.TypeTexts(form);
    for (const DaysInput& input : inputs) {
        SCOPED_TRACE(input.name);
        app.SetText(IDC_REVISIT_DAYS, "");
        Paste(app, IDC_REVISIT_DAYS, input.text);
        EXPECT_EQ(app.Text(IDC_REVISIT_DAYS), input.kept);
        app.Command(IDC_GENERATE);
        form.revisitDays = input.kept;
        EXPECT_EQ(app.Text(IDC_OUTPUT), BuildMetaBlock(form));
    }
    // Set by a program rather than pasted, the same holds.
    app.SetText(IDC_REVISIT_DAYS, "x-123456789012");
    EXPECT_EQ(app.Text(IDC_REVISIT_DAYS), "1234567890");
    EXPECT_TRUE(app.OtherDialogs().empty());
}

}  // namespace
