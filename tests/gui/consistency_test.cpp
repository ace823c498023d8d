// The window and zelvoria-lot agree: one form typed into the window and saved,
// and the same form as a row of zelvoria-lot's table written with --txt, give
// the same file byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "app_test.h"
#include "resource.h"

namespace {

// A Windows-1252 text as UTF-8, the encoding of zelvoria-lot's tables.
std::string Utf8(const std::string& text) {
    // An empty text is returned as it is, which keeps zero lengths away from the two conversion
    // calls.
    if (text.empty()) return text;
    // Code page 1252 turns each byte into one UTF-16 unit, so a buffer as long as the text holds
    // the whole conversion.
    std::wstring wide(text.size(), L'\0');
    const int wideLength = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                               static_cast<int>(wide.size()));
    // One UTF-16 unit takes at most three UTF-8 bytes, so three times the wide length always fits:
    // a 4-byte text gets a 12-byte buffer, then is resized to the length actually written.
    std::string utf8(static_cast<std::size_t>(wideLength) * 3, '\0');
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0],
                                           static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(length));
    return utf8;
}

using WindowAndLot = ProgramInFreshFolder;

TEST_F(WindowAndLot, SaveAndLotTextFileAreTheSameBytes) {
    PageForm form = AccentedForm();
    form.title = "Caf\xE9 de l'\xE9t\xE9";
    form.category = "Cat\xE9gorie";
    form.author = "J\xE9r\xF4me";
    form.email = "jerome@exemple.fr";
    form.copyright = "\xA9 J\xE9r\xF4me 2024";
    form = WithEveryChoice(form);
    app.TypeTexts(form);
    // These four clicks are what the row's last four fields, premiere;en;oui;oui, state for the
    // lot.
    for (const int id : {IDC_ROBOTS_FIRST, IDC_LANG_EN, IDC_NO_CACHE, IDC_NO_CACHE_HISTORY}) app.Click(id);
    app.Command(IDC_GENERATE);
    ASSERT_EQ(app.Text(IDC_OUTPUT), BuildMetaBlock(form));
    ASSERT_TRUE(app.SaveAs(folder + "fenetre.txt"));
    const std::string saved = ReadFileBytes(folder + "fenetre.txt");
    ASSERT_EQ(saved, BuildMetaBlock(form));

    // The fields follow the header's column order, and the text fields go through Utf8 because the
    // table is UTF-8 while the form holds Windows-1252 bytes.
    const std::string row = "accueil;" + Utf8(form.title) + ";" + Utf8(form.url) + ";" + Utf8(form.description) +
                            ";" + Utf8(form.keywords) + ";" + Utf8(form.category) + ";" + Utf8(form.author) + ";" +
                            Utf8(form.email) + ";" + Utf8(form.copyright) + ";" + form.revisitDays +
                            ";premiere;en;oui;oui\r\n";
    WriteFileBytes(folder + "tableau.csv",
                   "page;titre;url;description;mots-cles;categorie;auteur;email;copyright;revisite;robots;langue;"
                   "sans-cache;sans-historique\r\n" + row);
    CreateDirectoryA((folder + "textes").c_str(), nullptr);
    ASSERT_EQ(RunLot("appliquer tableau.csv --txt textes", folder), 0u);
    // The file is expected under the row's page name, accueil, and must hold exactly the bytes the
    // window saved.
    EXPECT_EQ(ReadFileBytes(folder + "textes\\accueil.txt"), saved);
}

}  // namespace
