// The compiled resources of Zelvoria.exe against their layout tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_driver.h"
#include "resource.h"

namespace {

// Resources are found only under this language; one tagged with another language counts as
// missing.
const WORD kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);

// One control of a template, in the same shape for what is read and what is expected; the tables
// use -1 as the id of controls with no identifier.
struct ControlRow {
    int id;
    const char* className;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const char* text;  // Windows-1252; "#n" for a bitmap by number
};

// Reads a compiled dialog template, either layout.
class TemplateReader {
public:
    // Reads forward from data with no end mark, so callers must ask only for fields the template
    // holds, in template order.
    explicit TemplateReader(const void* data) : at_(static_cast<const BYTE*>(data)) {}
    // memcpy reads from any address, since fields that follow a string need not be aligned.
    WORD Word() { WORD w; std::memcpy(&w, at_, 2); at_ += 2; return w; }
    DWORD Dword() { DWORD d; std::memcpy(&d, at_, 4); at_ += 4; return d; }
    BYTE Byte() { return *at_++; }
    // Steps the cursor to the next offset from base divisible by 4, where each control record
    // starts: offset 38 becomes 40.
    void AlignDword(const void* base) {
        while ((at_ - static_cast<const BYTE*>(base)) % 4 != 0) ++at_;
    }
    // A name or a number: numbers come back as "#n", names as Windows-1252.
    std::string NameOrNumber() {
        WORD first;
        std::memcpy(&first, at_, 2);
        // A first word of 0xFFFF marks a number held in the next word: 0xFFFF followed by 128
        // gives "#128".
        if (first == 0xFFFF) {
            at_ += 2;
            return "#" + std::to_string(Word());
        }
        return String();
    }
    std::string String() {
        std::wstring wide;
        // Reads UTF-16 units up to and including the terminating zero, so the cursor ends just
        // past the string.
        for (WORD w; (w = Word()) != 0;) wide += static_cast<wchar_t>(w);
        if (wide.empty()) return "";
        char narrow[1024] = "";
        const int n = WideCharToMultiByte(1252, 0, wide.c_str(), static_cast<int>(wide.size()), narrow,
                                          sizeof narrow, nullptr, nullptr);
        // With an explicit input length the output has no terminating zero, so n sets the length;
        // a failed conversion, such as one longer than 1024 bytes, returns 0 and gives an empty
        // string.
        return std::string(narrow, n);
    }
    void Skip(WORD bytes) { at_ += bytes; }

private:
    const BYTE* at_;
};

struct ParsedDialog {
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, caption, font;
    WORD pointSize = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::vector<ControlRow> controls;
    // The controls' className and text point into these strings, so copying a ParsedDialog leaves
    // the copy's rows pointing into the original's strings.
    std::vector<std::string> classes, texts;  // owners of the strings the rows point to
};

// Loads a resource of Zelvoria.exe tagged French; empty when it is missing.
class ExeResources : public ::testing::Test {
protected:
    // Loaded as a data file, so resources can be read without running any of the program's code.
    static void SetUpTestSuite() {
        module = LoadLibraryExA((ProgramFolder() + "Zelvoria.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static const void* Find(LPCSTR type, int id) {
        HRSRC found = FindResourceExA(module, type, MAKEINTRESOURCEA(id), kFrench);
        return found ? LockResource(LoadResource(module, found)) : nullptr;
    }
    static ParsedDialog ParseDialog(int id) {
        ParsedDialog d;
        // A missing template leaves every field at its default, so the header and control checks
        // fail field by field instead of crashing.
        const void* base = Find(reinterpret_cast<LPCSTR>(RT_DIALOG), id);
        if (base == nullptr) return d;
        TemplateReader r(base);
        // An extended template opens with version 1 and signature 0xFFFF; anything else is read as
        // the classic layout.
        const bool extended = Word0(base) == 1 && Word1(base) == 0xFFFF;
        WORD count;
        if (extended) {
            // Skips those two words; the extended layout then puts the help id and extended style
            // before the style, while the classic one has the style first.
            r.Skip(4);
            r.Dword();  // help id
            d.exStyle = r.Dword();
            d.style = r.Dword();
        } else {
            d.style = r.Dword();
            d.exStyle = r.Dword();
        }
        count = r.Word();
        d.x = static_cast<short>(r.Word());
        d.y = static_cast<short>(r.Word());
        d.cx = static_cast<short>(r.Word());
        d.cy = static_cast<short>(r.Word());
        d.menu = r.NameOrNumber();
        r.NameOrNumber();  // window class
        d.caption = r.String();
        // Font fields exist only when the style has DS_SETFONT; the extended layout adds weight,
        // italic and charset between the size and the face name.
        if (d.style & DS_SETFONT) {
            d.pointSize = r.Word();
            if (extended) {
                d.weight = r.Word();
                d.italic = r.Byte();
                d.charset = r.Byte();
            }
            d.font = r.String();
        }
        // Reserving count places lets push_back add strings without moving earlier ones, so the
        // pointers taken into them stay valid.
        d.classes.reserve(count);
        d.texts.reserve(count);
        for (WORD i = 0; i < count; ++i) {
            // Alignment is counted from the template's start, not from the current address.
            r.AlignDword(base);
            ControlRow row{};
            if (extended) {
                r.Dword();  // help id
                row.exStyle = r.Dword();
                row.style = r.Dword();
            } else {
                row.style = r.Dword();
                row.exStyle = r.Dword();
            }
            row.x = static_cast<short>(r.Word());
            row.y = static_cast<short>(r.Word());
            row.cx = static_cast<short>(r.Word());
            row.cy = static_cast<short>(r.Word());
            // The id is a DWORD in the extended layout and a WORD in the classic one; going
            // through short turns 0xFFFF into -1, the value the tables use, as the int cast does
            // for 0xFFFFFFFF.
            row.id = extended ? static_cast<int>(r.Dword()) : static_cast<short>(r.Word());
            d.classes.push_back(r.NameOrNumber());
            d.texts.push_back(r.NameOrNumber());
            // A word gives the size of the creation data, which is skipped.
            r.Skip(r.Word());
            row.className = d.classes.back().c_str();
            row.text = d.texts.back().c_str();
            d.controls.push_back(row);
        }
        return d;
    }
    static WORD Word0(const void* p) { return static_cast<const WORD*>(p)[0]; }
    static WORD Word1(const void* p) { return static_cast<const WORD*>(p)[1]; }
    static HMODULE module;
};
HMODULE ExeResources::module = nullptr;

// Predefined classes may be stored by name or by their system number.
std::string ClassName(const std::string& stored) {
    // Templates may store predefined classes by number; 128, 129 and 130 map to the button, edit
    // and static names, and any other name is upper-cased so "Button" equals "BUTTON".
    if (stored == "#128") return "BUTTON";
    if (stored == "#129") return "EDIT";
    if (stored == "#130") return "STATIC";
    std::string upper = stored;
    // toupper gets an unsigned char value, since a negative char is outside the range it accepts.
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return upper;
}

// What a template says of the dialog itself.
struct DialogHeader {
    DWORD style, exStyle;
    short cx, cy;
    const char* caption;
    const char* font;
    WORD pointSize;
};

void ExpectHeader(const ParsedDialog& d, const DialogHeader& e) {
    EXPECT_EQ(d.style, e.style) << std::hex << d.style;
    EXPECT_EQ(d.exStyle, e.exStyle);
    EXPECT_EQ(d.cx, e.cx);
    EXPECT_EQ(d.cy, e.cy);
    EXPECT_EQ(d.caption, e.caption);
    EXPECT_EQ(d.font, e.font);
    EXPECT_EQ(d.pointSize, e.pointSize);
    // Weight and italic must always be zero; the charset is left to the callers that check it.
    EXPECT_EQ(d.weight, 0);
    EXPECT_EQ(d.italic, 0);
}

void ExpectControls(const std::vector<ControlRow>& actual, const std::vector<ControlRow>& expected) {
    // The size is asserted first so the loop never indexes past the end of actual; controls are
    // compared in template order.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ControlRow& a = actual[i];
        const ControlRow& e = expected[i];
        SCOPED_TRACE("control #" + std::to_string(i + 1) + " \"" + e.text + "\"");
        EXPECT_EQ(a.id, e.id);
        EXPECT_EQ(ClassName(a.className), e.className);
        EXPECT_EQ(a.style, e.style) << std::hex << a.style << " vs " << e.style;
        EXPECT_EQ(a.exStyle, e.exStyle);
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.cx, e.cx);
        EXPECT_EQ(a.cy, e.cy);
        EXPECT_EQ(std::string(a.text), e.text);
    }
}

TEST_F(ExeResources, MainWindowTemplate) {
    const ParsedDialog d = ParseDialog(IDD_MAIN);
    ExpectHeader(d, {0x00CA0844, 0, 305, 302, "Zelvoria :: www.zelvoria.example", "Times New Roman", 10});
    // The menu is named by number, in the "#n" form NameOrNumber gives.
    EXPECT_EQ(d.menu, "#103");
    EXPECT_EQ(d.charset, 1);
    const char* E = "EDIT";
    const char* B = "BUTTON";
    const char* S = "STATIC";
    // Rows follow the template's order, which is also the tab order; the -1 rows are labels, group
    // boxes and the picture.
    ExpectControls(d.controls, {
        {116, E, 0x50810080, 0x20, 51, 8, 96, 12, ""},
        {117, E, 0x50810080, 0x20, 185, 8, 99, 12, ""},
        {118, E, 0x50810080, 0x20, 51, 21, 233, 12, ""},
        {119, E, 0x50810080, 0x20, 51, 34, 233, 12, ""},
        {121, E, 0x50810080, 0x20, 51, 57, 96, 12, ""},
        {122, E, 0x50810080, 0x20, 51, 73, 96, 12, ""},
        {123, E, 0x50810080, 0x20, 193, 57, 91, 12, ""},
        {120, E, 0x50810080, 0x20, 193, 73, 91, 12, ""},
        {138, B, 0x50020009, 0, 35, 97, 21, 10, "&fr"},
        {139, B, 0x50000009, 0, 69, 97, 23, 10, "&en"},
        {129, E, 0x50812080, 0x20, 209, 94, 24, 12, ""},
        {130, B, 0x50030009, 0x20, 9, 121, 65, 10, "&Toute les pages"},
        {131, B, 0x50010009, 0x20, 9, 133, 98, 10, "&Seulement la premi\xE8re page"},
        {132, B, 0x50010003, 0x20, 130, 121, 110, 10, "&Ne pas mettre la page en cache"},
        {133, B, 0x50010003, 0x20, 130, 133, 164, 10, "N&e pas mettre la page en cache ni dans l'historique"},
        {124, B, 0x50010000, 0x20, 54, 155, 200, 14, "&G\xE9n\xE9rer les Meta-tags"},
        {125, E, 0x50B10884, 0x220, 49, 174, 210, 102, ""},
        {127, B, 0x50010000, 0x20, 114, 279, 32, 14, "E&ffacer"},
        {126, B, 0x50010000, 0x20, 148, 279, 42, 14, "&Enregistrer"},
        {-1, B, 0x50000007, 0, 125, 113, 173, 31, "Bonus"},
        {-1, B, 0x50000007, 0, 5, 113, 115, 31, "Indexation"},
        {-1, S, 0x50020000, 0x20, 140, 97, 61, 8, "&Robot revient dans:"},
        {-1, S, 0x50020000, 0x20, 240, 97, 18, 8, "jours."},
        {-1, S, 0x50020000, 0x20, 6, 35, 39, 8, "* &Mots-cl\xE9s:"},
        {-1, S, 0x50020000, 0x20, 6, 22, 44, 8, "* &Description:"},
        {-1, S, 0x50020000, 0x20, 154, 57, 34, 8, "&Copyright:"},
        {-1, S, 0x50020000, 0x20, 6, 9, 23, 8, "* &Titre:"},
        {-1, S, 0x50020000, 0x20, 154, 9, 22, 8, "* UR&L:"},
        {-1, S, 0x5000000E, 0, 0, 149, 304, 153, "#115"},
        {-1, S, 0x50020000, 0x20, 154, 73, 32, 8, "Cat\xE9&gorie:"},
        {-1, S, 0x50020000, 0x20, 12, 59, 24, 8, "Auteu&r:"},
        {-1, S, 0x50020000, 0x20, 13, 75, 21, 8, "E-mai&l:"},
        {-1, B, 0x50000007, 0, 7, 88, 114, 23, "Langage:"},
    });
}

TEST_F(ExeResources, SplashTemplate) {
    const ParsedDialog d = ParseDialog(IDD_SPLASH);
    // The splash has no menu and one picture control covering the whole 171 by 108 dialog.
    ExpectHeader(d, {0x800008C0, 0, 171, 108, "", "MS Sans Serif", 8});
    EXPECT_EQ(d.menu, "");
    ExpectControls(d.controls, {{-1, "STATIC", 0x5000000E, 0, 0, 0, 171, 108, "#108"}});
}

TEST_F(ExeResources, ContactTemplate) {
    const ParsedDialog d = ParseDialog(IDD_CONTACT);
    ExpectHeader(d, {0x80C808C0, 0x200, 189, 122, "Contact", "MS Sans Serif", 8});
    EXPECT_EQ(d.charset, 1);
    ExpectControls(d.controls, {
        {116, "STATIC", 0x50020001, 0, 0, 10, 189, 24, "Zelvoria\nprogramm\xE9 par Tovren (Dravenel)"},
        {208, "STATIC", 0x50020001, 0, 6, 81, 176, 20, "Un probleme?\nVisitez le forum : http://forum.zelvoria.example"},
        {209, "BUTTON", 0x5001000B, 0, 29, 55, 131, 14, "http://www.zelvoria.example"},
    });
}

// Menu items as "popup/item=id" lines, read from the compiled menu.
std::vector<std::string> MenuLines(const void* base) {
    // A classic menu template: a 4-byte header, then for each popup a flags word and its text,
    // followed by its items as flags, id and text.
    TemplateReader r(base);
    r.Skip(4);  // version and header size
    std::vector<std::string> lines;
    std::string popup;
    bool lastPopup = false;
    while (!lastPopup) {
        const WORD popupFlags = r.Word();
        popup = r.String();
        // MF_END on a popup's flags marks the last popup; on an item's flags it marks the popup's
        // last item and ends the inner loop.
        lastPopup = (popupFlags & MF_END) != 0;
        for (bool lastItem = false; !lastItem;) {
            const WORD flags = r.Word();
            const WORD id = r.Word();
            const std::string text = r.String();
            lastItem = (flags & MF_END) != 0;
            // Any flag besides MF_END is added after the id, so a changed flag shows in the
            // compared lines; "&Fichier/&Quitter=106" has none.
            lines.push_back(popup + "/" + text + "=" + std::to_string(id) +
                            ((flags & ~MF_END) != 0 ? " flags " + std::to_string(flags & ~MF_END) : ""));
        }
    }
    return lines;
}

TEST_F(ExeResources, MenuIconBitmapsAndVersionAreFrench) {
    const void* menu = Find(reinterpret_cast<LPCSTR>(RT_MENU), IDR_MAINMENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuLines(menu), (std::vector<std::string>{
                                   "&Fichier/&Quitter=106",
                                   "&?/&Aide=110",
                                   "&?/&Contact Auteur=107",
                                   "&?/&Version et Licence=111",
                                   "&?/&Mise \xE0 jour=128",
                               }));
    EXPECT_NE(Find(reinterpret_cast<LPCSTR>(RT_GROUP_ICON), IDI_APP), nullptr);
    EXPECT_NE(Find(reinterpret_cast<LPCSTR>(RT_VERSION), 1), nullptr);
    // A bitmap resource starts with its BITMAPINFOHEADER, so size, bit depth and compression are
    // read straight from it; BI_RGB means uncompressed.
    for (const auto& [id, width, height] : {std::tuple{IDB_SPLASH, 257, 175}, std::tuple{IDB_BANNER, 532, 286}}) {
        const auto* header = static_cast<const BITMAPINFOHEADER*>(Find(reinterpret_cast<LPCSTR>(RT_BITMAP), id));
        ASSERT_NE(header, nullptr) << id;
        EXPECT_EQ(header->biWidth, width);
        EXPECT_EQ(header->biHeight, height);
        EXPECT_EQ(header->biBitCount, 24);
        EXPECT_EQ(header->biCompression, static_cast<DWORD>(BI_RGB));
    }
}

TEST(VersionBlock, NamesTheProgramAndItsMaker) {
    const std::string exe = ProgramFolder() + "Zelvoria.exe";
    DWORD ignored = 0;
    // A zero size, as for a file with no version block, leaves data empty and stops the test.
    std::vector<char> data(GetFileVersionInfoSizeA(exe.c_str(), &ignored));
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, static_cast<DWORD>(data.size()), data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    // The root path "\\" gives the fixed part of the version block.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &size));
    // The high word holds the major number and the low word the minor: 0x00020002 is 2.2, as in
    // the "2, 2, 0, 0" strings below.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020002u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020002u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    const std::pair<const char*, const char*> strings[] = {
        {"Comments", "Generateur de meta tags, outils webmaster"},
        {"CompanyName", "Dravenel http://www.zelvoria.example"},
        {"FileDescription", "Zelvoria"},
        {"FileVersion", "2, 2, 0, 0"},
        {"InternalName", "Zelvoria"},
        {"OriginalFilename", "Zelvoria.exe"},
        {"ProductName", "Zelvoria par Dravenel"},
        {"ProductVersion", "2, 2, 0, 0"},
    };
    for (const auto& [name, value] : strings) {
        char* text = nullptr;
        // Strings are looked up only in the language and code-page block named in the path; a file
        // with only another block fails here.
        const std::string path = std::string("\\StringFileInfo\\040C04B0\\") + name;
        ASSERT_TRUE(VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&text), &size)) << name;
        EXPECT_STREQ(text, value);
    }
}

}  // namespace
