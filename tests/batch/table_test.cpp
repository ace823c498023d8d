// The table of pages: CSV quoting and separators, encodings, the header, and
// every value the reader refuses, with the table's line numbers.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"
#include "page_table.h"
#include "text.h"

namespace {

constexpr std::string_view kHeader = "page;titre;url;description;mots-cles";
constexpr std::string_view kValidCells = "Titre;http://www.exemple.fr;Une page;meta, tags";

// A table with the required header and the given lines after it, CR LF ends.
std::string TableOf(std::initializer_list<std::string_view> lines, std::string_view header = kHeader) {
    std::string table(header);
    table += "\r\n";
    for (std::string_view line : lines) {
        table += line;
        table += "\r\n";
    }
    return table;
}

// A row for page with the four required texts valid.
std::string ValidRow(std::string_view page) { return std::string(page) + ";" + std::string(kValidCells); }

// Every message of the table as "line: text", so a failure shows them all.
std::vector<std::string> MessagesOf(const std::vector<TableMessage>& messages) {
    std::vector<std::string> texts;
    for (const TableMessage& m : messages) texts.push_back(std::to_string(m.line) + ": " + m.text);
    return texts;
}

std::string Repeat(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

struct CsvCase {
    const char* name;
    std::string_view bytes;
    char separator;
    std::vector<CsvRecord> records;
};

TEST(Csv, QuotingSeparatorsAndLineEnds) {
    const CsvCase cases[] = {
        {"separators, quotes and a CR LF inside quotes", "a;\"b;c,\"\"d\"\"\r\ne\";f\r\ng;h\r\n", ';',
         {{1, {"a", "b;c,\"d\"\r\ne", "f"}}, {3, {"g", "h"}}}},
        {"comma separator, LF ends, last line without end", "a,\"b\nc\"\nd,e", ',', {{1, {"a", "b\nc"}}, {3, {"d", "e"}}}},
        {"quoted separators do not count", "\"a;b;c\",d\n", ',', {{1, {"a;b;c", "d"}}}},
        {"the more frequent separator wins", "a,b;c,d\n", ',', {{1, {"a", "b;c", "d"}}}},
        {"empty lines and lines of separators skipped", "a;b\r\n\r\n;\r\n\nc;d\r\n", ';', {{1, {"a", "b"}}, {5, {"c", "d"}}}},
        {"leading empty line before the header", "\r\na;b\r\nc;d\r\n", ';', {{2, {"a", "b"}}, {3, {"c", "d"}}}},
        {"empty quoted field and empty last field", "\"\";x;\n", ';', {{1, {"", "x", ""}}}},
    };
    for (const CsvCase& c : cases) {
        const CsvTable table = ReadCsv(c.bytes);
        EXPECT_EQ(table.error, "") << c.name;
        EXPECT_EQ(table.separator, c.separator) << c.name;
        ASSERT_EQ(table.records.size(), c.records.size()) << c.name;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(table.records[i].line, c.records[i].line) << c.name << " record " << i;
            EXPECT_EQ(table.records[i].fields, c.records[i].fields) << c.name << " record " << i;
        }
    }
}

TEST(Csv, BrokenQuotingIsFatalAndNamesTheLine) {
    EXPECT_NE(ReadCsv("a;b\r\nc;\"open\r\nstill\r\n").error.find("ligne 2"), std::string::npos);
    EXPECT_NE(ReadCsv("a;b\r\n\"x\r\ny\"z;b\r\n").error.find("ligne 3"), std::string::npos);
}

TEST(Csv, Encodings) {
    struct Case {
        const char* name;
        std::string_view bytes;
        Encoding encoding;
        std::string_view field;  // the first field, UTF-8
    } const cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9;x", Encoding::Utf8, "\xC3\xA9t\xC3\xA9"},
        {"UTF-8 without BOM", "\xE2\x82\xAC;x", Encoding::Utf8, "\xE2\x82\xAC"},
        {"Windows-1252", "\xE9t\xE9 \x80 \x9C;x", Encoding::Windows1252, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xC5\x93"},
    };
    for (const Case& c : cases) {
        const CsvTable table = ReadCsv(c.bytes);
        EXPECT_EQ(table.encoding, c.encoding) << c.name;
        ASSERT_EQ(table.records.size(), 1u) << c.name;
        EXPECT_EQ(table.records[0].fields[0], c.field) << c.name;
    }
}

TEST(PageTable, HeaderInAnyOrderCaseAndWithAccents) {
    const PageTable table = ReadPageTable(
        TableOf({"Une page;meta, tags;a.html;http://www.exemple.fr;Titre;Loisirs;15;Premi\xC3\xA8re;FR;Oui;non"},
                "Description;MOTS-CL\xC3\x89S;Page;URL;titre;Cat\xC3\xA9gorie;R\xC3\xA9visite;Robots;Langue;sans cache;"
                "Sans_Historique"));
    ASSERT_EQ(table.fatal, "");
    ASSERT_EQ(MessagesOf(table.errors), std::vector<std::string>{});
    ASSERT_EQ(table.rows.size(), 1u);
    const PageRow& row = table.rows[0];
    EXPECT_EQ(row.line, 2);
    EXPECT_EQ(row.page, "a.html");
    EXPECT_EQ(row.form.title, "Titre");
    EXPECT_EQ(row.form.url, "http://www.exemple.fr");
    EXPECT_EQ(row.form.description, "Une page");
    EXPECT_EQ(row.form.keywords, "meta, tags");
    EXPECT_EQ(row.form.category, "Loisirs");
    EXPECT_EQ(row.form.revisitDays, "15");
    EXPECT_EQ(row.form.robots, RobotsChoice::FirstPageOnly);
    EXPECT_EQ(row.form.language, LanguageChoice::French);
    EXPECT_TRUE(row.form.noCache);
    EXPECT_FALSE(row.form.noCacheNoHistory);
}

TEST(PageTable, BadHeaderIsFatalAndNamesTheColumn) {
    const struct {
        std::string table;
        std::string_view named;
    } cases[] = {
        {TableOf({}, "page;titre;url;description;mots-cles;couleur"), "couleur"},
        {TableOf({}, "page;titre;url;Titre;description;mots-cles"), "en double \xC2\xAB Titre"},
        {TableOf({}, "page;titre;description"), "absente : url, mots-cles"},
        {"\r\n\r\n", "tableau vide"},
    };
    for (const auto& c : cases) {
        const PageTable table = ReadPageTable(c.table);
        EXPECT_NE(table.fatal.find(c.named), std::string::npos) << table.fatal;
        EXPECT_TRUE(table.rows.empty());
    }
}

TEST(PageTable, EachBadValueNamesLineColumnAndValue) {
    const std::string header = std::string(kHeader) + ";robots;langue;sans-cache;sans-historique;revisite";
    const PageTable table = ReadPageTable(TableOf({ValidRow("a.html") + ";parfois;;;;",
                                                   ValidRow("b.html") + ";;de;;;",
                                                   ValidRow("c.html") + ";;;peut-\xC3\xAAtre;;",
                                                   ValidRow("d.html") + ";;;;1;",
                                                   ValidRow("e.html") + ";;;;;12j",
                                                   ValidRow("f.html") + "; toutes ; En ;NON;oui;007"},
                                                  header));
    EXPECT_EQ(MessagesOf(table.errors),
              (std::vector<std::string>{
                  "2: colonne \xC2\xAB robots \xC2\xBB, valeur \xC2\xAB parfois \xC2\xBB : attendu vide, toutes ou "
                  "premi\xC3\xA8re",
                  "3: colonne \xC2\xAB langue \xC2\xBB, valeur \xC2\xAB de \xC2\xBB : attendu vide, fr ou en",
                  "4: colonne \xC2\xAB sans-cache \xC2\xBB, valeur \xC2\xAB peut-\xC3\xAAtre \xC2\xBB : attendu vide, "
                  "oui ou non",
                  "5: colonne \xC2\xAB sans-historique \xC2\xBB, valeur \xC2\xAB 1 \xC2\xBB : attendu vide, oui ou non",
                  "6: colonne \xC2\xAB revisite \xC2\xBB, valeur \xC2\xAB 12j \xC2\xBB : chiffres seulement",
              }));
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].page, "f.html");
    EXPECT_EQ(table.rows[0].form.robots, RobotsChoice::AllPages);
    EXPECT_EQ(table.rows[0].form.language, LanguageChoice::English);
    EXPECT_FALSE(table.rows[0].form.noCache);
    EXPECT_TRUE(table.rows[0].form.noCacheNoHistory);
}

TEST(PageTable, LineNumbersCountLinesInsideQuotedFields) {
    const PageTable table = ReadPageTable(TableOf({
        "a.html;Titre;http://www.exemple.fr;\"Une\r\npage\";meta",  // lines 2-3, a line break in a value
        "",
        "b.html;;http://www.exemple.fr;Une page;meta",  // line 5
    }));
    ASSERT_EQ(table.errors.size(), 3u) << ::testing::PrintToString(MessagesOf(table.errors));
    EXPECT_EQ(table.errors[0].line, 2);
    EXPECT_NE(table.errors[0].text.find("retour \xC3\xA0 la ligne"), std::string::npos);
    EXPECT_EQ(table.errors[2].line, 5);
    EXPECT_NE(table.errors[2].text.find("Il manque les informations principales"), std::string::npos);
}

TEST(PageTable, CutsCountCharactersNotBytes) {
    const std::string url = "http://www.caf\xC3\xA9-\xC3\xA9t\xC3\xA9.fr/" + Repeat("\xC3\xA9", 30);  // 51 characters
    const std::string author = Repeat("\xE2\x82\xAC", 25);
    const PageTable table = ReadPageTable(TableOf(
        {"a.html;Titre;" + url + ";Une page;meta;" + author + ";12345678901"}, std::string(kHeader) + ";auteur;revisite"));
    ASSERT_EQ(table.rows.size(), 1u) << ::testing::PrintToString(MessagesOf(table.errors));
    const PageForm& form = table.rows[0].form;
    EXPECT_EQ(form.url, std::string(FirstCharacters(url, 40)));
    EXPECT_EQ(CountCharacters(form.url), 40u);
    EXPECT_TRUE(IsValidUtf8(form.url));
    EXPECT_EQ(form.author, Repeat("\xE2\x82\xAC", 20));
    EXPECT_EQ(form.revisitDays, "1234567890");
    EXPECT_EQ(table.notes.size(), 3u);
}

TEST(PageTable, WindowChecksAndMessages) {
    const std::string title = "Le titre ne doit pas faire plus de 100 caract\xC3\xA8res.";
    const std::string description = "La description ne doit pas faire plus de 200 caract\xC3\xA8res.";
    const std::string keywords = "Les mots-cl\xC3\xA9s ne doit pas faire plus de 1000 caract\xC3\xA8res.";
    const std::string missing =
        "Il manque les informations principales.\n\n\t- Le titre\n\t- La description\n\t- Les mots-cl\xC3\xA9s\n\t- Ou "
        "l'url.";
    const struct {
        const char* name;
        std::string cells;  // titre;url;description;mots-cles
        std::vector<std::string> messages;
    } cases[] = {
        {"title of 100 accented characters", Repeat("\xC3\xA9", 100) + ";http://www.a.fr;d;k", {}},
        {"title of 101", Repeat("t", 101) + ";http://www.a.fr;d;k", {title}},
        {"description 201, keywords 1001",
         "t;http://www.a.fr;" + Repeat("\xC3\xA0", 201) + ";" + Repeat("k", 1001), {description, keywords}},
        {"description 200, keywords 1000", "t;http://www.a.fr;" + Repeat("d", 200) + ";" + Repeat("k", 1000), {}},
        {"url of 7 characters", "t;http://;d;k", {missing}},
        {"url of 8 characters", "t;http://a;d;k", {}},
        {"title too long and keywords empty", Repeat("t", 101) + ";http://www.a.fr;d;", {title, missing}},
    };
    for (const auto& c : cases) {
        const PageTable table = ReadPageTable(TableOf({"a.html;" + c.cells}));
        std::vector<std::string> expected;
        for (const std::string& m : c.messages) expected.push_back("2: " + m);
        EXPECT_EQ(MessagesOf(table.errors), expected) << c.name;
        EXPECT_EQ(table.rows.size(), c.messages.empty() ? 1u : 0u) << c.name;
    }
}

TEST(PageTable, PagePaths) {
    const char* const refused[] = {"/a.html",   "C:/a.html", "c:a.html",  "../a.html", "a/../b.html",
                                   "./a.html",  "a/./b.html", "a//b.html", "a/",       "a\\b.html"};
    for (const char* page : refused) EXPECT_NE(PagePathProblem(page), "") << page;
    const char* const accepted[] = {"a.html", "dossier/sous/b.htm", "..a.html", "a..b/c.d.html", "caf\xC3\xA9.html"};
    for (const char* page : accepted) EXPECT_EQ(PagePathProblem(page), "") << page;

    const PageTable table = ReadPageTable(TableOf({ValidRow("../a.html"), ValidRow("a.html"), ValidRow(""),
                                                   ValidRow("a.html"), ValidRow("b/a.html")}));
    ASSERT_EQ(table.errors.size(), 3u) << ::testing::PrintToString(MessagesOf(table.errors));
    EXPECT_EQ(table.errors[0].line, 2);
    EXPECT_EQ(table.errors[1].line, 4);
    EXPECT_EQ(table.errors[2].line, 5);
    EXPECT_NE(table.errors[2].text.find("d\xC3\xA9j\xC3\xA0 donn\xC3\xA9"), std::string::npos);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[1].page, "b/a.html");
}

TEST(PageTable, MoreFieldsThanColumnsIsARowError) {
    const PageTable table = ReadPageTable(TableOf({ValidRow("a.html") + ";en trop", ValidRow("b.html") + ";"}));
    ASSERT_EQ(table.errors.size(), 1u) << ::testing::PrintToString(MessagesOf(table.errors));
    EXPECT_EQ(table.errors[0].line, 2);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].page, "b.html");
}

// A table written by this program reads back to the same rows.
TEST(PageTable, RowCellsReadBack) {
    PageForm form;
    form.title = "Tom; \"Jerry\", caf\xC3\xA9";
    form.url = "http://www.exemple.fr";
    form.description = "Une page";
    form.keywords = "a, b";
    form.email = "moi@exemple.fr";
    form.robots = RobotsChoice::FirstPageOnly;
    form.language = LanguageChoice::English;
    form.noCacheNoHistory = true;
    std::string text;
    std::vector<std::string> header;
    for (std::string_view column : TableColumns()) header.emplace_back(column);
    AppendCsvRecord(text, header);
    AppendCsvRecord(text, RowCells("a/b.html", form));
    const PageTable table = ReadPageTable(text);
    ASSERT_EQ(table.rows.size(), 1u) << table.fatal << ::testing::PrintToString(MessagesOf(table.errors));
    EXPECT_EQ(RowCells(table.rows[0].page, table.rows[0].form), RowCells("a/b.html", form));
}

}  // namespace
