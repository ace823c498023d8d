// The table of pages: CSV quoting and separators, encodings, the header, and
// every value the reader refuses, with the table's line numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"
#include "page_table.h"
#include "sample_forms.h"
#include "text.h"
#include "utf16_bytes.h"

namespace {

// Checks the CSV reader and writer, the page-table reader built on them, the cutting of values to
// the window's bounds, and the UTF-8 and ordering helpers, each test running a list of cases
// through one entry point. The helpers above the tests build tables in memory and turn messages
// into strings so that a failing comparison prints every message. Tests share no state. In the
// pieces test, ForEachPageRow must first fill a TableLayout, and ForEachPageRowInPieces is then
// called with that layout.
constexpr std::string_view kHeader = "page;titre;url;description;mots-cles";
// The four required texts after the page cell, in the header's order
// titre;url;description;mots-cles, each short enough and, for the url, long enough to pass the
// checks that WindowChecksAndMessages exercises.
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
    // Each message becomes "line: text" so that tests compare whole vectors of strings, and gtest
    // prints every message when one differs.
    std::vector<std::string> texts;
    for (const TableMessage& m : messages) texts.push_back(std::to_string(m.line) + ": " + m.text);
    return texts;
}

// A count of zero or less gives an empty string. A multibyte piece makes a value whose length in
// characters differs from its length in bytes, for example Repeat("\xC3\xA9", 100) is 200 bytes
// long.
std::string Repeat(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// The records read, line and fields, against those expected; a failure names the case and the record.
void ExpectRecords(const std::vector<CsvRecord>& read, const std::vector<CsvRecord>& expected, const char* name) {
    // An ASSERT inside a void helper returns only from the helper, so the loop below never indexes
    // read past its end when the sizes differ.
    ASSERT_EQ(read.size(), expected.size()) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read[i].line, expected[i].line) << name << " record " << i;
        EXPECT_EQ(read[i].fields, expected[i].fields) << name << " record " << i;
    }
}

// One ReadCsv case: the bytes, the separator the reader should choose, and the records, each with
// the line on which it starts.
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
    // Every case here must read without error. The separator is checked as well as the records,
    // because a wrong choice could still split some lines the same way.
    for (const CsvCase& c : cases) {
        const CsvTable table = ReadCsv(c.bytes);
        EXPECT_EQ(table.error, "") << c.name;
        EXPECT_EQ(table.separator, c.separator) << c.name;
        ExpectRecords(table.records, c.records, c.name);
    }
}

// A value a spreadsheet would run as a formula is written after a ', which the
// reader takes away: every value reads back as it was.
TEST(Csv, FormulaCellsAreWrittenAsTextAndReadBack) {
    // The writer puts a ' before a value that starts with =, +, -, @, a tab or a CR. It puts one
    // more before a value whose leading 's are followed by such a character. Reading removes
    // exactly one, so "'=x" is written "''=x". A value of only 's, or of 's before anything else,
    // is written unchanged. Values holding a quote, ';' or CR are also put in quotes.
    const struct {
        std::string value;
        std::string written;  // the record's bytes, before its CR LF
    } cases[] = {
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"+33 1 23", "'+33 1 23"},
        {"-5", "'-5"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\r=x", "\"'\r=x\""},
        {"'=x", "''=x"},
        {"''-x", "'''-x"},
        {"'abc", "'abc"},  // a value that starts with ' and no formula stays as it is
        {"'", "'"},
        {"''", "''"},
        {"a=b", "a=b"},
        {"caf\xC3\xA9 = th\xC3\xA9", "caf\xC3\xA9 = th\xC3\xA9"},
    };
    // Each value is written with a second cell "x". The expected bytes check the ';' separator and
    // the CR LF end, and then the written record must read back to the same two fields.
    for (const auto& c : cases) {
        std::string table;
        AppendCsvRecord(table, {c.value, "x"});
        EXPECT_EQ(table, c.written + ";x\r\n") << c.value;
        const CsvTable read = ReadCsv(table);
        ASSERT_EQ(read.records.size(), 1u) << c.value << read.error;
        EXPECT_EQ(read.records[0].fields, (std::vector<std::string>{c.value, "x"})) << c.value;
    }
    // A cell typed with its own ' before a letter keeps it; a formula's ' goes, in every encoding.
    EXPECT_EQ(ReadCsv("'Bonjour;'=1\r\n").records[0].fields, (std::vector<std::string>{"'Bonjour", "=1"}));
    // This line is not valid UTF-8, so it is read as Windows-1252 and its fields come back in
    // UTF-8. The same ' rule applies after the conversion: it stays before a letter and goes
    // before '-'.
    EXPECT_EQ(ReadCsv("'\xE9t\xE9;'-\xE9\r\n").records[0].fields,
              (std::vector<std::string>{"'\xC3\xA9t\xC3\xA9", "-\xC3\xA9"}));
}

TEST(Csv, BrokenQuotingIsFatalAndNamesTheLine) {
    EXPECT_NE(ReadCsv("a;b\r\nc;\"open\r\nstill\r\n").error.find("ligne 2"), std::string::npos);
    EXPECT_NE(ReadCsv("a;b\r\n\"x\r\ny\"z;b\r\n").error.find("ligne 3"), std::string::npos);
}

// The fixed end of every message that refuses a table for its encoding, so each expected message
// is built from it.
constexpr std::string_view kEncodingsRead = "les tableaux se lisent en UTF-8, Windows-1252 ou UTF-16 avec BOM";

TEST(Csv, EncodingsReadOrRefused) {
    // A spreadsheet's "Unicode text": tabs, a quoted field over two lines, a character beyond the first plane.
    const std::string unicodeText =
        "page\ttitre\r\na.html\t\"Caf\xC3\xA9\r\n\xC5\x93uf\"\r\nb.html\t\xE2\x82\xAC \xF0\x9F\x98\x80; x\r\n";
    const std::vector<CsvRecord> unicodeRecords = {{1, {"page", "titre"}},
                                                   {2, {"a.html", "Caf\xC3\xA9\r\n\xC5\x93uf"}},
                                                   {4, {"b.html", "\xE2\x82\xAC \xF0\x9F\x98\x80; x"}}};
    // The start common to the messages that name a line whose encoding differs from the rest of
    // the table.
    const std::string mixed = "encodage m\xC3\xA9lang\xC3\xA9 : cette ligne ";
    // Without a BOM, the table takes one encoding, and the line that breaks it is named, with an
    // earlier line given as an example. With one line of each kind, the later one is named. A line
    // that mixes valid UTF-8 with a stray byte counts as Windows-1252. UTF-16 needs its BOM. NUL
    // bytes and lone or cut-off UTF-16 halves are refused at the line where they occur.
    const struct {
        const char* name;
        std::string bytes;
        TableEncoding encoding;
        char separator;
        std::vector<CsvRecord> records;  // when read
        std::string error;               // when refused
    } cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9;x\r\n\xE2\x82\xAC;y", TableEncoding::Utf8, ';',
         {{1, {"\xC3\xA9t\xC3\xA9", "x"}}, {2, {"\xE2\x82\xAC", "y"}}}, ""},
        {"UTF-8 without BOM", "\xE2\x82\xAC;x", TableEncoding::Utf8, ';', {{1, {"\xE2\x82\xAC", "x"}}}, ""},
        {"Windows-1252", "\xE9t\xE9 \x80 \x9C;x\n\xC3;\xA9\xE8", TableEncoding::Windows1252, ';',
         {{1, {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xC5\x93", "x"}}, {2, {"\xC3\x83", "\xC2\xA9\xC3\xA8"}}}, ""},
        {"UTF-8 BOM, a Windows-1252 byte in a field over lines 3 and 4",
         "\xEF\xBB\xBFp;t\r\na;\xC3\xA9\r\n\"b\r\n\xE9t\xE9\";c\r\n", TableEncoding::Utf8, ';', {},
         "ligne 4 : " + mixed + "n'est pas en UTF-8, alors que le tableau commence par la marque de l'UTF-8 (BOM) ; "
                                "elle semble en Windows-1252"},
        {"UTF-8 lines, then one in Windows-1252", "p;t\na;\xC3\xA9\nb;\xC3\xA8\n\"c\n\";\xE9t\xE9\nd;\xC3\xA0\n",
         TableEncoding::Windows1252, ';', {},
         "ligne 5 : " + mixed + "n'est pas en UTF-8 comme le reste du tableau (ligne 2 par exemple), elle semble en "
                                "Windows-1252"},
        {"Windows-1252 lines, one in UTF-8", "p;t\na;\xE9\nb;\xC3\xA9\nc;\xE8\n", TableEncoding::Windows1252, ';', {},
         "ligne 3 : " + mixed + "est en UTF-8, alors que le reste du tableau est en Windows-1252 (ligne 2 par exemple)"},
        {"one line of each: the later one is named", "p;t\r\na;\xE9\r\nb;\xC3\xA9\r\n", TableEncoding::Windows1252, ';',
         {}, "ligne 3 : " + mixed + "est en UTF-8, alors que le reste du tableau est en Windows-1252 (ligne 2 par exemple)"},
        {"UTF-8 and a stray byte on the same line", "p;t\na;\xC3\xA9\nb;\xC3\xA9\xE9\n", TableEncoding::Windows1252, ';',
         {}, "ligne 3 : " + mixed + "n'est pas en UTF-8 comme le reste du tableau (ligne 2 par exemple), elle semble en "
                                    "Windows-1252"},
        {"UTF-16 LE with BOM", Utf16WithBom(unicodeText, false), TableEncoding::Utf16Le, '\t', unicodeRecords, ""},
        {"UTF-16 BE with BOM", Utf16WithBom(unicodeText, true), TableEncoding::Utf16Be, '\t', unicodeRecords, ""},
        {"UTF-16 with ';' and no tab", Utf16WithBom("a;b\r\n", false), TableEncoding::Utf16Le, ';', {{1, {"a", "b"}}},
         ""},
        {"UTF-16 LE without BOM", Utf16WithBom(unicodeText, false).substr(2), TableEncoding::Utf8, ',', {},
         "tableau illisible : il semble en UTF-16 sans BOM ; " + std::string(kEncodingsRead)},
        {"UTF-16 BE without BOM", Utf16WithBom(unicodeText, true).substr(2), TableEncoding::Utf8, ',', {},
         "tableau illisible : il semble en UTF-16 sans BOM ; " + std::string(kEncodingsRead)},
        {"UTF-16 with half a character on line 2", Utf16WithBom("a\tb\r\n", false) + std::string("\x00\xD8\n\x00", 4),
         TableEncoding::Utf16Le, '\t', {}, "ligne 2 : UTF-16 invalide (moiti\xC3\xA9 de caract\xC3\xA8re isol\xC3\xA9" "e) ; " +
                                               std::string(kEncodingsRead)},
        {"UTF-16 cut inside a character", Utf16WithBom("a\tb\n", true) + std::string(1, '\0'), TableEncoding::Utf16Be, '\t', {},
         "ligne 2 : UTF-16 invalide (le tableau s'arr\xC3\xAAte au milieu d'un caract\xC3\xA8re) ; " +
             std::string(kEncodingsRead)},
        {"NUL byte on line 2", std::string("a;b\r\nc\0;d\r\n", 11), TableEncoding::Utf8, ';', {},
         "ligne 2 : tableau illisible : caract\xC3\xA8re nul, ce n'est pas un tableau texte ; " +
             std::string(kEncodingsRead)},
        {"UTF-16 NUL character", Utf16WithBom(std::string("a\tb\n\0", 5), false), TableEncoding::Utf16Le, '\t', {},
         "ligne 2 : tableau illisible : caract\xC3\xA8re nul, ce n'est pas un tableau texte ; " +
             std::string(kEncodingsRead)},
    };
    // Encoding and separator are compared only for tables that read, because a refused case's
    // values there are placeholders. Records are compared for every case, so a refused table must
    // give none.
    for (const auto& c : cases) {
        const CsvTable table = ReadCsv(c.bytes);
        EXPECT_EQ(table.error, c.error) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(table.encoding, c.encoding) << c.name;
            EXPECT_EQ(table.separator, c.separator) << c.name;
        }
        ExpectRecords(table.records, c.records, c.name);
    }
}

// An encoding the table cannot be read in stops it before any row is handed on.
TEST(PageTable, UndecodableTableIsFatalBeforeAnyRow) {
    const std::string table = TableOf({ValidRow("a.html"), ValidRow("\xC3\xA9t\xC3\xA9.html"), ValidRow("\xE9t\xE9.html")});
    int rows = 0;
    int messages = 0;
    // ForEachPageRow returns the fatal text, which is empty when the table can be used. The
    // counters show that the encoding check runs before any row or message is passed to a
    // callback.
    const std::string fatal = ForEachPageRow(
        table, TableUse::Pages, [&rows](const PageRow&) { ++rows; }, [&messages](const TableMessage&, bool) { ++messages; });
    // rfind with position 0 matches only at the start, so this checks that the fatal text begins
    // with the line number and the mixed-encoding wording.
    EXPECT_EQ(fatal.rfind("ligne 4 : encodage m\xC3\xA9lang\xC3\xA9 :", 0), 0u) << fatal;
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(messages, 0);

    // The same table as a spreadsheet's Unicode text reads whole, accents kept.
    std::string tabs = TableOf({ValidRow("a.html"), ValidRow("\xC3\xA9t\xC3\xA9.html")});
    // The valid cells hold no ';', so replacing every ';' with a tab changes only the separators
    // and gives the tab-separated form a spreadsheet writes as Unicode text.
    for (char& c : tabs) c = c == ';' ? '\t' : c;
    const PageTable unicode = ReadPageTable(Utf16WithBom(tabs, false));
    ASSERT_EQ(unicode.fatal, "");
    ASSERT_EQ(MessagesOf(unicode.errors), std::vector<std::string>{});
    ASSERT_EQ(unicode.rows.size(), 2u);
    EXPECT_EQ(unicode.rows[1].page, "\xC3\xA9t\xC3\xA9.html");
    EXPECT_EQ(unicode.rows[1].form.keywords, "meta, tags");
}

// Each good row read again alone is the row the table's reading gave, whatever the encoding and
// whatever rows in error, quoted line breaks or formula quotes stand before it.
TEST(PageTable, CheckedTableReadsEachGoodRowAgainAlone) {
    // Lines: 2 is a good row, 3-4 is refused for a line break in a value, 5 has a quoted page with
    // doubled quotes, a formula quote and a quoted ';', 6 is empty, 7 repeats a.html and is
    // refused, and 8 fills every optional column. That gives three good rows and two error
    // messages.
    const std::string utf8 = TableOf({
        ValidRow("a.html"),
        "b.html;\"Deux\r\nlignes\";http://www.exemple.fr;Une page;meta",  // refused: a line break in a value
        "\"c \"\"cit\xC3\xA9\"\".html\";'=Titre;http://www.caf\xC3\xA9.fr;\"Une;page\";meta",
        "",
        ValidRow("a.html"),  // refused: given above
        "d.html;Titre \xE2\x82\xAC;http://www.exemple.fr;Une page;meta;Loisirs;Moi;;;7;toutes;fr;oui;",
    }, std::string(kHeader) + ";categorie;auteur;email;copyright;revisite;robots;langue;sans-cache;sans-historique");
    // The dereference relies on the conversion succeeding for every character of utf8.
    const std::string windows1252 = *Utf8ToWindows1252(utf8);
    const struct {
        const char* name;
        std::string bytes;
    } tables[] = {
        {"UTF-8", utf8},
        {"UTF-8 with BOM", std::string(kUtf8Bom) + utf8},
        {"Windows-1252", windows1252},
        {"UTF-16", Utf16WithBom(utf8, true)},
    };
    for (const auto& table : tables) {
        std::vector<PageRow> rows;
        std::vector<std::string> messages;
        // The error flag is written as 0 or 1 in each string, so the comparisons tell errors from
        // notes.
        const auto onMessage = [&messages](const TableMessage& m, bool error) {
            messages.push_back(std::to_string(error) + " " + std::to_string(m.line) + ": " + m.text);
        };
        const std::string fatal =
            ForEachPageRow(table.bytes, TableUse::Pages, [&rows](const PageRow& row) { rows.push_back(row); }, onMessage);
        // The streaming pass's messages are kept and the list emptied, so that what CheckedTable
        // reports during its construction can be compared with them.
        const std::vector<std::string> first = messages;
        messages.clear();
        const CheckedTable checked(table.bytes, TableUse::Pages, onMessage);
        ASSERT_EQ(fatal, "") << table.name;
        EXPECT_EQ(checked.Fatal(), "") << table.name;
        EXPECT_EQ(messages, first) << table.name;
        EXPECT_EQ(first.size(), 2u) << table.name;
        ASSERT_EQ(checked.RowCount(), 3u) << table.name;
        ASSERT_EQ(rows.size(), 3u) << table.name;
        // From the last: nothing read before counts.
        for (std::size_t i = rows.size(); i-- > 0;) {
            const PageRow again = checked.Row(i);
            EXPECT_EQ(again.line, rows[i].line) << table.name << " row " << i;
            EXPECT_EQ(again.page, rows[i].page) << table.name << " row " << i;
            EXPECT_EQ(FormValues(again.form), FormValues(rows[i].form)) << table.name << " row " << i;
        }
        // The doubled quotes inside the quoted page are read as single quotes, and the title's
        // formula quote is removed.
        EXPECT_EQ(checked.Row(1).page, "c \"cit\xC3\xA9\".html") << table.name;
        EXPECT_EQ(checked.Row(1).form.title, "=Titre") << table.name;
        EXPECT_EQ(checked.Row(2).line, 8) << table.name;
    }
    // A table that cannot be used has no row, and no message of its rows reaches the caller: quoting
    // broken at its end, or a Windows-1252 line after rows in error in a table marked as UTF-8.
    const std::string unusable[] = {
        TableOf({ValidRow("a.html"), "\"b.html;x"}),
        std::string(kUtf8Bom) + TableOf({ValidRow("a.html"), "b.html;;;;", ValidRow("\xE9t\xE9.html")}),
    };
    for (const std::string& bytes : unusable) {
        std::vector<std::string> messages;
        const CheckedTable broken(bytes, TableUse::Pages, [&messages](const TableMessage& m, bool) {
            messages.push_back(m.text);
        });
        // The streaming reader's fatal text is the reference that CheckedTable must report
        // unchanged.
        const std::string fatal = ForEachPageRow(bytes, TableUse::Pages, [](const PageRow&) {}, [](const TableMessage&, bool) {});
        EXPECT_NE(fatal, "");
        EXPECT_EQ(broken.Fatal(), fatal);
        EXPECT_EQ(broken.RowCount(), 0u);
        // Only for the encoding case must the refused row's message be held back. The
        // broken-quoting case's messages are not checked.
        if (fatal.find("encodage") != std::string::npos) {
            EXPECT_EQ(messages, std::vector<std::string>{});
        }
    }
}

TEST(PageTable, HeaderInAnyOrderCaseAndWithAccents) {
    // The header uses other case, accents, a space and an underscore in place of '-', and an order
    // that is not the usual one, and it must still map each column. The values are
    // case-insensitive too: the robots value becomes FirstPageOnly, the language value French,
    // "Oui" true and "non" false.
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
        {TableOf({}, "page;;titre;url;description;mots-cles"), "colonne sans nom (colonne 2 de l'en-t\xC3\xAAte)"},
        {"\r\n\r\n", "tableau vide"},
        // Empty cells at the header's end name no column: a value under one is refused, naming its line.
        {TableOf({ValidRow("a.html") + ";;", ValidRow("b.html") + ";;x"}, std::string(kHeader) + ";;"),
         "ligne 3 : la colonne 7 n'a pas de nom dans l'en-t\xC3\xAAte mais une valeur ici, \xC2\xAB x \xC2\xBB ; "
         "nommez la colonne ou videz-la"},
    };
    // Every bad header stops the table: no row is returned, and the fatal text must hold the part
    // that names the column or the cause.
    for (const auto& c : cases) {
        const PageTable table = ReadPageTable(c.table);
        EXPECT_NE(table.fatal.find(c.named), std::string::npos) << table.fatal;
        EXPECT_TRUE(table.rows.empty());
    }
}

// Spreadsheets end the header with a separator when a column after the last
// named one was ever touched: the empty column is ignored.
TEST(PageTable, EmptyCellsAtTheHeaderEndAreIgnored) {
    for (const std::string& header : {std::string(kHeader) + ";", std::string(kHeader) + "; ;"}) {
        const PageTable table = ReadPageTable(
            TableOf({ValidRow("a.html") + ";", ValidRow("b.html"), ValidRow("c.html") + ";;", ValidRow("d.html") + ";;;x"},
                    header));
        ASSERT_EQ(table.fatal, "") << header;
        EXPECT_EQ(MessagesOf(table.errors),
                  std::vector<std::string>{"5: plus de champs que de colonnes dans l'en-t\xC3\xAAte"})
            << header;
        EXPECT_EQ(table.rows.size(), 3u) << header;
    }
}

TEST(PageTable, EachBadValueNamesLineColumnAndValue) {
    const std::string header = std::string(kHeader) + ";robots;langue;sans-cache;sans-historique;revisite";
    // Each of the first five rows has one bad optional value and is refused with one message
    // giving the column and the value. The last row shows that values are trimmed and
    // case-insensitive, and that leading zeros pass the digits-only check for revisite.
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
    ASSERT_EQ(table.errors.size(), 2u) << ::testing::PrintToString(MessagesOf(table.errors));
    EXPECT_EQ(table.errors[0].line, 2);
    EXPECT_NE(table.errors[0].text.find("retour \xC3\xA0 la ligne"), std::string::npos);
    EXPECT_EQ(table.errors[1].line, 5);
    EXPECT_NE(table.errors[1].text.find("Il manque les informations principales"), std::string::npos);
}

// A table read again in pieces, whatever their size and wherever they cut a field, a doubled quote, a line end
// or the BOM, gives the rows and messages it gave whole, line numbers included.
TEST(PageTable, ATableReadInPiecesGivesWhatItGivesWhole) {
    const std::string bom = "\xEF\xBB\xBF";
    // The cases are a BOM table whose quoted fields, doubled quotes and line ends can fall on a
    // piece's edge, a Windows-1252 table using commas with LF and lone-CR line ends, a last line
    // with no end, and a header alone with no line end.
    const std::vector<std::pair<const char*, std::string>> tables = {
        {"quoted lines, doubled quotes, a bad row, a page twice, empty lines",
         bom + TableOf({"a.html;\"Titre \"\"cit\xC3\xA9\"\"\";http://www.exemple.fr;\"Une\r\npage\";meta",
                        "", "b.html;;http://www.exemple.fr;Une page;meta", ValidRow("c.html"), ValidRow("a.html"),
                        "\"d.html\";T;http://www.exemple.fr;\"x;y\"\"\";\"\""})},
        {"Windows-1252 without BOM, LF and lone CR ends",
         "page,titre,url,description,mots-cles\n\"\xE9t\xE9.html\",\xC9t\xE9,http://a.fr,Une page,m\rb.html,T,"
         "http://a.fr,D,k"},
        {"a last line without its end", bom + TableOf({ValidRow("a.html")}) + ValidRow("z.html")},
        {"a header only", bom + std::string(kHeader)},
    };
    // Both callbacks append to the same string, so rows and messages are recorded in the order
    // they arrive, and comparing the two strings checks that order as well as the contents. "!"
    // marks an error and "~" a note.
    const auto said = [](std::string& out) {
        return std::pair<std::function<void(const PageRow&)>, std::function<void(const TableMessage&, bool)>>(
            [&out](const PageRow& row) { out += std::to_string(row.line) + " " + row.page + " " + row.form.title + " " +
                                                row.form.description + "\n"; },
            [&out](const TableMessage& message, bool error) {
                out += std::to_string(message.line) + (error ? " ! " : " ~ ") + message.text + "\n";
            });
    };
    for (const auto& table : tables) {
        const char* name = table.first;
        const std::string& bytes = table.second;
        std::string whole;
        TableLayout layout;
        const auto [onRow, onMessage] = said(whole);
        // The whole-table pass also fills layout. byPieces must be true for each of these tables
        // before reading in pieces is tried.
        ASSERT_EQ(ForEachPageRow(bytes, TableUse::Pages, onRow, onMessage, &layout), "") << name;
        ASSERT_TRUE(layout.byPieces) << name;
        // Pieces of one byte split every multibyte character, every doubled quote, every CR LF and
        // the BOM. 100000 is larger than any of these tables, so the table arrives in a single
        // piece.
        for (const std::size_t size : {1, 2, 3, 5, 16, 100000}) {
            std::string inPieces;
            const auto [onPieceRow, onPieceMessage] = said(inPieces);
            std::size_t at = 0;
            // Each call appends at most size more bytes and moves at forward, never past the end,
            // and returns false once every byte has been given. The reader gets the bytes from the
            // first one, BOM and header included.
            const auto more = [&](std::string& text) {
                if (at == bytes.size()) return false;
                text += bytes.substr(at, size);
                at = std::min(bytes.size(), at + size);
                return true;
            };
            EXPECT_EQ(ForEachPageRowInPieces(layout, more, TableUse::Pages, onPieceRow, onPieceMessage), "")
                << name << ", pieces of " << size;
            EXPECT_EQ(inPieces, whole) << name << ", pieces of " << size;
        }
    }
    // A UTF-16 table reads whole, but its layout has byPieces false, so the tables above are all
    // UTF-8 or Windows-1252.
    TableLayout utf16;
    ForEachPageRow(Utf16WithBom(TableOf({ValidRow("a.html")}), false), TableUse::Pages, [](const PageRow&) {},
                   [](const TableMessage&, bool) {}, &utf16);
    EXPECT_FALSE(utf16.byPieces);
}

// The table keeps values whole for the pages; only the window's text file cuts them.
TEST(PageTable, ValuesAreReadWholeAndCutOnlyForTheWindow) {
    // The url is past the window's bound of 40 characters, the author's 25 three-byte characters
    // are past 20, and the 11 digits of revisite are past 10.
    const std::string url = "http://www.caf\xC3\xA9-\xC3\xA9t\xC3\xA9.fr/" + Repeat("\xC3\xA9", 30);  // 51 characters
    const std::string author = Repeat("\xE2\x82\xAC", 25);
    const PageTable table = ReadPageTable(TableOf(
        {"a.html;Titre;" + url + ";Une page;meta;" + author + ";12345678901"}, std::string(kHeader) + ";auteur;revisite"));
    ASSERT_EQ(table.rows.size(), 1u) << ::testing::PrintToString(MessagesOf(table.errors));
    EXPECT_EQ(table.rows[0].form.url, url);
    EXPECT_EQ(table.rows[0].form.author, author);
    EXPECT_EQ(table.rows[0].form.revisitDays, "12345678901");
    // For the pages, these three over-long values are kept whole and give no note.
    EXPECT_EQ(MessagesOf(table.notes), std::vector<std::string>{});

    std::vector<std::string> notes;
    // CutToWindowBounds counts characters, not bytes, and adds one note per column it cuts, each
    // note holding the kept text.
    const PageForm cut = CutToWindowBounds(table.rows[0].form, &notes);
    EXPECT_EQ(cut.url, std::string(FirstCharacters(url, 40)));
    EXPECT_EQ(cut.author, Repeat("\xE2\x82\xAC", 20));
    EXPECT_EQ(cut.revisitDays, "1234567890");
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "colonne \xC2\xAB url \xC2\xBB coup\xC3\xA9" "e \xC3\xA0 40 caract\xC3\xA8res, comme dans la "
                         "fen\xC3\xAAtre : \xC2\xAB " + std::string(FirstCharacters(url, 40)) + " \xC2\xBB",
                         "colonne \xC2\xAB auteur \xC2\xBB coup\xC3\xA9" "e \xC3\xA0 20 caract\xC3\xA8res, comme dans la "
                         "fen\xC3\xAAtre : \xC2\xAB " + Repeat("\xE2\x82\xAC", 20) + " \xC2\xBB",
                         "colonne \xC2\xAB revisite \xC2\xBB coup\xC3\xA9" "e \xC3\xA0 10 caract\xC3\xA8res, comme dans "
                         "la fen\xC3\xAAtre : \xC2\xAB 1234567890 \xC2\xBB",
                     }));
}

TEST(PageTable, CutToWindowBoundsKeepsWholeCharacters) {
    const struct {
        const char* name;
        std::string PageForm::*member;
        std::string value;
        std::string cut;  // what the window keeps
    } cases[] = {
        {"two-byte character at the bound", &PageForm::url, Repeat("a", 39) + "\xC3\xA9x", Repeat("a", 39) + "\xC3\xA9"},
        {"four-byte character at the bound", &PageForm::author, Repeat("a", 19) + "\xF0\x9F\x98\x80" "b",
         Repeat("a", 19) + "\xF0\x9F\x98\x80"},
        {"three-byte character past the bound", &PageForm::category, Repeat("c", 30) + "\xE2\x82\xAC",
         Repeat("c", 30)},
        {"exactly at the bound, in multibyte characters", &PageForm::email, Repeat("\xE2\x82\xAC", 50),
         Repeat("\xE2\x82\xAC", 50)},
        {"copyright one over", &PageForm::copyright, Repeat("\xC2\xA9", 101), Repeat("\xC2\xA9", 100)},
        {"a checked text is never cut", &PageForm::title, Repeat("t", 150), Repeat("t", 150)},
        {"nor the description", &PageForm::description, Repeat("d", 250), Repeat("d", 250)},
    };
    for (const auto& c : cases) {
        PageForm form;
        // The pointer to member sets only the field under test. Every other field keeps its
        // default, so only that column can be cut or noted.
        form.*c.member = c.value;
        std::vector<std::string> notes;
        const PageForm cut = CutToWindowBounds(form, &notes);
        EXPECT_EQ(cut.*c.member, c.cut) << c.name;
        // Exactly one note when the value changed, none when it fits. The call with nullptr for
        // notes must cut the same way.
        EXPECT_EQ(notes.size(), c.cut == c.value ? 0u : 1u) << c.name;
        EXPECT_EQ(CutToWindowBounds(form, nullptr).*c.member, c.cut) << c.name;
    }
}

TEST(PageTable, WindowChecksAndMessages) {
    // Expected texts of the window's checks, copied as the window writes them, since the test
    // compares the exact strings.
    const std::string title = "Le titre ne doit pas faire plus de 100 caract\xC3\xA8res.";
    const std::string description = "La description ne doit pas faire plus de 200 caract\xC3\xA8res.";
    const std::string keywords = "Les mots-cl\xC3\xA9s ne doit pas faire plus de 1000 caract\xC3\xA8res.";
    const std::string missing = "Il manque les informations principales. (";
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
        {"url of 7 characters", "t;http://;d;k",
         {missing + "url trop courte : \xC2\xAB http:// \xC2\xBB, 8 caract\xC3\xA8res au moins)"}},
        {"url of 8 characters", "t;http://a;d;k", {}},
        {"title too long and keywords empty", Repeat("t", 101) + ";http://www.a.fr;d;",
         {title, missing + "colonne vide : \xC2\xAB mots-cles \xC2\xBB)"}},
        {"url empty", "t;;d;k", {missing + "colonne vide : \xC2\xAB url \xC2\xBB)"}},
        {"title and url empty", ";;d;k", {missing + "colonnes vides : \xC2\xAB titre \xC2\xBB, \xC2\xAB url \xC2\xBB)"}},
        {"all four empty", ";;;",
         {missing + "colonnes vides : \xC2\xAB titre \xC2\xBB, \xC2\xAB url \xC2\xBB, \xC2\xAB description \xC2\xBB, "
                    "\xC2\xAB mots-cles \xC2\xBB)"}},
        {"description empty and url short", "t;http;;k",
         {missing + "colonne vide : \xC2\xAB description \xC2\xBB ; url trop courte : \xC2\xAB http \xC2\xBB, 8 "
                    "caract\xC3\xA8res au moins)"}},
        {"a space is not empty, as in the window", " ;http://a; ; ", {}},
    };
    // With TableUse::WindowFiles, a title over 100 characters, a description over 200 or keywords
    // over 1000 is an error, and so is a url under 8 characters. Empty columns and a short url are
    // joined in one message. A row with any message is refused, and a space counts as a value.
    for (const auto& c : cases) {
        const PageTable table = ReadPageTable(TableOf({"a.html;" + c.cells}), TableUse::WindowFiles);
        std::vector<std::string> expected;
        for (const std::string& m : c.messages) expected.push_back("2: " + m);
        EXPECT_EQ(MessagesOf(table.errors), expected) << c.name;
        EXPECT_EQ(table.rows.size(), c.messages.empty() ? 1u : 0u) << c.name;
    }
}

// A page takes its values whole: a text over the window's bound is a warning
// with its length, and only a missing text refuses the row.
TEST(PageTable, PagesWarnOfTextsOverTheWindowsBounds) {
    const auto over = [](const char* column, int length, int bound) {
        return "2: colonne \xC2\xAB " + std::string(column) + " \xC2\xBB : " + std::to_string(length) +
               " caract\xC3\xA8res, plus que les " + std::to_string(bound) +
               " de la fen\xC3\xAAtre (la page re\xC3\xA7oit la valeur enti\xC3\xA8re)";
    };
    const struct {
        const char* name;
        std::string cells;  // titre;url;description;mots-cles
        std::vector<std::string> notes;
        std::vector<std::string> errors;
    } cases[] = {
        {"title of 100", Repeat("\xC3\xA9", 100) + ";http://www.a.fr;d;k", {}, {}},
        {"title of 150 accented characters, description of 300",
         Repeat("\xC3\xA9", 150) + ";http://www.a.fr;" + Repeat("d", 300) + ";k",
         {over("titre", 150, 100), over("description", 300, 200)}, {}},
        {"keywords of 1001", "t;http://www.a.fr;d;" + Repeat("k", 1001), {over("mots-cles", 1001, 1000)}, {}},
        {"title of 101 and keywords empty", Repeat("t", 101) + ";http://www.a.fr;d;",
         {over("titre", 101, 100)},
         {"2: Il manque les informations principales. (colonne vide : \xC2\xAB mots-cles \xC2\xBB)"}},
    };
    // For the pages, lengths over the bounds are only notes and the row keeps its values whole. An
    // empty required text is an error that refuses the row.
    for (const auto& c : cases) {
        const std::string bytes = TableOf({"a.html;" + c.cells});
        const PageTable table = ReadPageTable(bytes, TableUse::Pages);
        EXPECT_EQ(MessagesOf(table.notes), c.notes) << c.name;
        EXPECT_EQ(MessagesOf(table.errors), c.errors) << c.name;
        ASSERT_EQ(table.rows.size(), c.errors.empty() ? 1u : 0u) << c.name;
        if (!table.rows.empty()) {
            // The title is the cells up to the first ';', so the kept title must equal the whole
            // value given.
            EXPECT_EQ(table.rows[0].form.title, c.cells.substr(0, c.cells.find(';'))) << c.name;  // whole
        }
        // The window's files refuse every such row.
        EXPECT_EQ(ReadPageTable(bytes, TableUse::WindowFiles).rows.size(), c.notes.empty() ? 1u : 0u) << c.name;
    }
}

TEST(PageTable, PagePaths) {
    // Refused paths: absolute ones, ones with a drive, '..' or '.' segments, an empty segment, a
    // trailing '/' and a backslash. '..' counts only as a whole segment, so "..a.html" and
    // "a..b/c.d.html" are accepted.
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

// A table written by this program reads back to the same rows: every value of the forms, each set in one
// row and left unset in the other, so that a value the writing or the reading loses is seen.
TEST(PageTable, RowCellsReadBack) {
    // first sets every text column, with ';', quotes, a comma and accents in the title. second
    // sets the choices first leaves unset. Each value thus goes through writing and reading at
    // least once.
    PageForm first;
    first.title = "Tom; \"Jerry\", caf\xC3\xA9";
    first.url = "http://www.exemple.fr";
    first.description = "Une page";
    first.keywords = "a, b";
    first.category = "Cuisine";
    first.author = "L\xC3\xA9" "a";
    first.email = "moi@exemple.fr";
    first.copyright = "\xC2\xA9 2024";
    first.revisitDays = "15";
    first.robots = RobotsChoice::FirstPageOnly;
    first.language = LanguageChoice::English;
    first.noCacheNoHistory = true;
    PageForm second;
    second.title = "Deux";
    second.url = "http://www.exemple.fr/deux";
    second.description = "Une autre page";
    second.keywords = "c";
    second.robots = RobotsChoice::AllPages;
    second.language = LanguageChoice::French;
    second.noCache = true;
    std::string text;
    std::vector<std::string> header;
    // The header is written from TableColumns, so the written names must be ones the reader
    // accepts.
    for (std::string_view column : TableColumns()) header.emplace_back(column);
    AppendCsvRecord(text, header);
    AppendCsvRecord(text, RowCells("a/b.html", first));
    AppendCsvRecord(text, RowCells("c.htm", second));
    const PageTable table = ReadPageTable(text);
    ASSERT_EQ(table.rows.size(), 2u) << table.fatal << ::testing::PrintToString(MessagesOf(table.errors));
    EXPECT_EQ(table.rows[0].page, "a/b.html");
    EXPECT_EQ(FormValues(table.rows[0].form), FormValues(first));
    EXPECT_EQ(table.rows[1].page, "c.htm");
    EXPECT_EQ(FormValues(table.rows[1].form), FormValues(second));
}

// Well-formed UTF-8 or not, and where the first bad byte stands. IsValidUtf8 passes over ASCII eight bytes
// at a time, so some cases put the fault past a run of eight, or a character across the eighth byte.
TEST(Text, Utf8Validity) {
    using namespace std::string_view_literals;
    const struct {
        const char* name;
        std::string_view bytes;
        std::optional<std::size_t> firstInvalid;  // nothing: well-formed
    } cases[] = {
        {"empty", "", {}},
        {"ASCII, NUL included", "a\0b"sv, {}},
        {"two bytes: U+0080, \u00E9, U+07FF", "\xC2\x80 \xC3\xA9 \xDF\xBF", {}},
        {"three bytes: U+0800, \u20AC, U+D7FF, U+E000, U+FFFF", "\xE0\xA0\x80\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", {}},
        {"four bytes: U+10000, an emoji, U+10FFFF (F4 8F BF BF)", "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", {}},
        {"a character across the eighth byte", "1234567\xE2\x82\xAC", {}},
        {"overlong two bytes, C0", "a\xC0\x80", 1},
        {"overlong two bytes, C1", "\xC1\xBF", 0},
        {"overlong three bytes (U+07FF)", "\xE0\x9F\xBF", 0},
        {"overlong four bytes (U+FFFF)", "\xF0\x8F\xBF\xBF", 0},
        {"surrogate U+D800", "ab\xED\xA0\x80", 2},
        {"surrogate U+DFFF", "\xED\xBF\xBF", 0},
        {"a surrogate pair written as two characters", "\xED\xA0\xBD\xED\xB8\x80", 0},
        {"past U+10FFFF (F4 90 80 80)", "\xF4\x90\x80\x80", 0},
        {"lead bytes F5 to FF", "\xF5\x80\x80\x80", 0},
        {"a five-byte form", "\xF8\x88\x80\x80\x80", 0},
        {"FF", "x\xFF", 1},
        {"truncated at the end: two bytes", "abc\xC3", 3},
        {"truncated at the end: three bytes", "\xE2\x82", 0},
        {"truncated at the end: four bytes", "\xF0\x9F\x98", 0},
        {"truncated before ASCII", "\xE2\x82" "a", 0},
        {"lone continuation byte", "\x80", 0},
        {"one continuation byte too many", "\xC3\xA9\xA9", 2},
        {"a bad byte as the eighth of nine", "1234567\x80" "9", 7},
        {"a bad byte after eight ASCII ones", "12345678\x80", 8},
        {"truncated after eight ASCII ones", "abcdefgh\xE2\x82", 8},
        {"a bad byte between two runs of eight", "abcdefgh\xC0\xAFijklmnop", 8},
    };
    // IsValidUtf8 must agree with FirstInvalidUtf8 giving no position. The position is the first
    // byte of the bad or cut sequence, so "abc\xC3" gives 3, and an extra continuation byte after
    // a full character gives that byte's own index.
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), !c.firstInvalid.has_value()) << c.name;
        EXPECT_EQ(FirstInvalidUtf8(c.bytes), c.firstInvalid) << c.name;
    }
}

// The conversions pass over runs of ASCII whole, or eight bytes at a time: characters just before, across
// and after such a run.
TEST(Text, CharactersAroundRunsOfAscii) {
    // HoldsMultibyteUtf8 is true when the bytes contain at least one well-formed multibyte
    // sequence, even next to invalid bytes as in the last case. It is false for a lone high byte
    // or a cut sequence. Decoding as UTF-8 puts the same three-byte replacement sequence for each
    // invalid byte. Decoding as Windows-1252 converts every byte, including those that would form
    // valid UTF-8.
    const struct {
        std::string_view bytes;
        bool multibyte;           // HoldsMultibyteUtf8
        std::string_view utf8;    // DecodeToUtf8, as UTF-8
        std::string_view latin;   // DecodeToUtf8, as Windows-1252
    } cases[] = {
        {"", false, "", ""},
        {"abcdefgh", false, "abcdefgh", "abcdefgh"},
        {"abcdefgh\xC3\xA9", true, "abcdefgh\xC3\xA9", "abcdefgh\xC3\x83\xC2\xA9"},
        {"1234567\xC3\xA9z", true, "1234567\xC3\xA9z", "1234567\xC3\x83\xC2\xA9z"},
        {"\xE9t\xE9 abcdefgh\x80", false, "\xEF\xBF\xBDt\xEF\xBF\xBD abcdefgh\xEF\xBF\xBD",
         "\xC3\xA9t\xC3\xA9 abcdefgh\xE2\x82\xAC"},
        {"abcdefgh\xE2\x82", false, "abcdefgh\xEF\xBF\xBD\xEF\xBF\xBD", "abcdefgh\xC3\xA2\xE2\x80\x9A"},
        {"\x81\xFF" "abcdefghijklmnop\xC2\xA0", true, "\xEF\xBF\xBD\xEF\xBF\xBD" "abcdefghijklmnop\xC2\xA0",
         "\xC2\x81\xC3\xBF" "abcdefghijklmnop\xC3\x82\xC2\xA0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HoldsMultibyteUtf8(c.bytes), c.multibyte) << c.bytes;
        EXPECT_EQ(DecodeToUtf8(c.bytes, Encoding::Utf8), c.utf8) << c.bytes;
        EXPECT_EQ(DecodeToUtf8(c.bytes, Encoding::Windows1252), c.latin) << c.bytes;
    }
}

// Runs of digits compare by value, with no size limit. When two values are equal, the bytes
// decide, so "page02" comes before "page2" and "0" before "00". Other bytes compare as unsigned
// bytes, so 'Z' comes before 'a', '-' before a digit and a digit before ':'.
TEST(Text, NaturalLess) {
    const struct {
        std::string_view a;
        std::string_view b;
        bool less;
    } cases[] = {
        {"page2", "page10", true},
        {"page10", "page2", false},
        {"page 2.html", "page 10.html", true},
        {"a9b", "a10a", true},
        {"page02", "page2", true},  // the same number: bytes decide, so that the order is strict
        {"page2", "page02", false},
        {"0", "00", true},
        {"a", "a1", true},
        {"a1", "a1b", true},
        {"a", "a", false},
        {"", "a", true},
        {"a-1", "a1", true},  // bytes around a number compare as bytes with its digits
        {"a1", "a:", true},
        {"x99999999999999999999999", "x100000000000000000000000", true},  // beyond 64 bits
        {"x100000000000000000000000", "x99999999999999999999999", false},
        {"Z", "a", true},
        {"z", "\xC3\xA9", true},  // bytes past ASCII compare unsigned
    };
    for (const auto& c : cases) EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;

    // A strict weak order (here total): std::sort relies on it.
    const std::vector<std::string> pages = {"page10.html", "page2.html", "page1.html", "page02.html", "Page3.html",
                                            "page.html",   "page2b.html", "page2a.html", "page002.html", "p/1.htm",
                                            "p/01.htm",    "p1.htm",      "",            "10",           "9"};
    // Over these 15 strings, no string is less than itself, exactly one of a<b, b<a or a==b holds
    // for each pair, and every chain a<b<c gives a<c. That is 3375 triples.
    for (const std::string& a : pages) {
        EXPECT_FALSE(NaturalLess(a, a)) << a;
        for (const std::string& b : pages) {
            EXPECT_EQ(static_cast<int>(NaturalLess(a, b)) + static_cast<int>(NaturalLess(b, a)) + static_cast<int>(a == b), 1)
                << a << " " << b;
            for (const std::string& c : pages) {
                if (NaturalLess(a, b) && NaturalLess(b, c)) {
                    EXPECT_TRUE(NaturalLess(a, c)) << a << " " << b << " " << c;
                }
            }
        }
    }
    std::vector<std::string> sorted = {"page10.html", "page2.html", "page1.html", "page02.html",
                                       "Page3.html",  "page.html",  "page2b.html", "page2a.html"};
    // 'P' sorts before 'p', and '.' before any digit, so "Page3" and then "page.html" come first.
    // page1 comes before page02 by value, and page02 before page2 by the byte tie-break.
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    EXPECT_EQ(sorted, (std::vector<std::string>{"Page3.html", "page.html", "page1.html", "page02.html", "page2.html",
                                                "page2a.html", "page2b.html", "page10.html"}));
}

}  // namespace
