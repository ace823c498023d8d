// Fuzzes the table reader: arbitrary bytes (UTF-16 included) must not crash it
// and an accepted table gives only valid UTF-8; read again in pieces of any
// size, an accepted table gives the same rows and messages; a table written record by record
// in any encoding it reads gives back the same fields on the same lines; a
// Windows-1252 byte slipped into a UTF-8 table is refused naming the right line;
// a row written from a form reads back whole, and cutting it for the window
// keeps whole characters; a table checked once reads each good row again alone
// as reading it whole gave it.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "csv.h"
#include "form_fields.h"
#include "page_table.h"
#include "sample_forms.h"
#include "text.h"
#include "utf16_bytes.h"

namespace {

// Line breaks in text as the reader counts them: LF, CR LF, or a lone CR.
int LineBreaks(std::string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++count;
    }
    return count;
}

bool AllEmpty(const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
        if (!field.empty()) return false;
    }
    return true;
}

// Every text of an accepted table, row and message, is valid UTF-8.
void CheckAllUtf8(const PageTable& table) {
    for (const PageRow& row : table.rows) {
        CHECK(PagePathProblem(row.page).empty());
        CHECK(IsValidUtf8(row.page));
        for (const FormTextField& field : kFormTextFields) CHECK(IsValidUtf8(row.form.*field.member));
    }
    for (const TableMessage& message : table.errors) CHECK(IsValidUtf8(message.text));
    for (const TableMessage& note : table.notes) CHECK(IsValidUtf8(note.text));
}

bool SameMessages(const std::vector<TableMessage>& a, const std::vector<TableMessage>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].line != b[i].line || a[i].text != b[i].text || a[i].page != b[i].page) return false;
    }
    return true;
}

// The table checked once and its good rows read again one by one give what reading it whole gave.
void CheckReadAgain(const std::string& bytes, const PageTable& table) {
    std::vector<TableMessage> errors;
    std::vector<TableMessage> notes;
    const CheckedTable checked(bytes, TableUse::Pages, [&](const TableMessage& message, bool isError) {
        (isError ? errors : notes).push_back(message);
    });
    CHECK(checked.Fatal() == table.fatal);
    if (!table.fatal.empty()) {
        CHECK(checked.RowCount() == 0);
        return;
    }
    CHECK(SameMessages(errors, table.errors) && SameMessages(notes, table.notes));
    CHECK(checked.RowCount() == table.rows.size());
    for (std::size_t i = checked.RowCount(); i-- > 0;) {
        const PageRow row = checked.Row(i);
        CHECK(row.line == table.rows[i].line && row.page == table.rows[i].page &&
              FormValues(row.form) == FormValues(table.rows[i].form));
    }
}

enum class Writing { Utf8, Utf8Bom, Windows1252, Utf16Le, Utf16Be };

// A random field that the given encoding can hold, as its bytes (UTF-8 for the UTF-16 ones).
std::string FieldFor(FuzzedDataProvider& data, Writing writing) {
    std::string raw = data.ConsumeRandomLengthString(40);
    if (writing == Writing::Windows1252) {
        // No byte that could start a UTF-8 character, so that no line reads as UTF-8.
        for (char& c : raw) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == 0 || (byte >= 0xC2 && byte <= 0xF4)) c = 'x';
        }
        return raw;
    }
    std::string text = DecodeToUtf8(raw, Encoding::Utf8);
    for (char& c : text) c = c == '\0' ? 'x' : c;
    return text;
}

// Writes random records (at least two fields on the first line, so that the
// separator is found) in a random encoding and checks that they read back,
// empty ones left out. A UTF-8 table may get one Windows-1252 byte slipped in.
void CheckRecordsRoundTrip(FuzzedDataProvider& data) {
    const Writing writing = data.PickValueInArray(
        {Writing::Utf8, Writing::Utf8Bom, Writing::Windows1252, Writing::Utf16Le, Writing::Utf16Be});
    const bool utf16 = writing == Writing::Utf16Le || writing == Writing::Utf16Be;
    const char separator = utf16 ? '\t' : ';';
    std::string table;  // UTF-8 for the UTF-16 writings, before the BOM and the encoding
    std::vector<CsvRecord> expected;
    const int recordCount = data.ConsumeIntegralInRange(1, 6);
    for (int r = 0; r < recordCount; ++r) {
        CsvRecord record;
        record.line = 1 + LineBreaks(table);
        const int fieldCount = data.ConsumeIntegralInRange(r == 0 ? 2 : 1, 5);
        for (int f = 0; f < fieldCount; ++f) record.fields.push_back(FieldFor(data, writing));
        AppendCsvRecord(table, record.fields, separator);
        if (!AllEmpty(record.fields)) expected.push_back(std::move(record));
    }
    // Tables whose first bytes are read as a BOM.
    if (writing == Writing::Utf8 && table.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) return;
    if (writing == Writing::Windows1252 && (table.compare(0, 2, "\xFE\xFF") == 0 || table.compare(0, 2, "\xFF\xFE") == 0))
        return;

    // A byte that is not UTF-8, at a random place of a UTF-8 table.
    std::size_t slipped = std::string::npos;
    if (writing == Writing::Utf8 && data.ConsumeBool()) {
        slipped = data.ConsumeIntegralInRange<std::size_t>(0, table.size());
        while (slipped < table.size() && (static_cast<unsigned char>(table[slipped]) & 0xC0) == 0x80) ++slipped;
        table.insert(slipped, 1, '\xE9');
    }

    const std::string bytes = writing == Writing::Utf8Bom   ? std::string(kUtf8Bom) + table
                              : writing == Writing::Utf16Le ? Utf16WithBom(table, false)
                              : writing == Writing::Utf16Be ? Utf16WithBom(table, true)
                                                            : table;
    const CsvTable read = ReadCsv(bytes);

    if (slipped != std::string::npos) {
        // The other lines with UTF-8 beyond ASCII decide what is named.
        const int slippedLine = 1 + LineBreaks(std::string_view(table).substr(0, slipped));
        int utf8Lines = 0;
        int firstUtf8 = 0;
        int line = 1;
        int lastCounted = 0;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const char c = table[i];
            if (c == '\n' || (c == '\r' && (i + 1 == table.size() || table[i + 1] != '\n'))) ++line;
            if (i == slipped || (static_cast<unsigned char>(c) & 0xC0) != 0xC0 || line == slippedLine) continue;
            if (line != lastCounted) {
                ++utf8Lines;
                lastCounted = line;
                if (firstUtf8 == 0) firstUtf8 = line;
            }
        }
        if (utf8Lines == 0) {
            // Then the table is Windows-1252, whatever UTF-8 shares the line with
            // the byte (which may have broken its quoting).
            CHECK(read.error.find("encodage") == std::string::npos);
            CHECK(read.encoding == TableEncoding::Windows1252);
            for (const CsvRecord& record : read.records) {
                for (const std::string& field : record.fields) CHECK(IsValidUtf8(field));
            }
            return;
        }
        const bool namesSlipped = utf8Lines > 1 || firstUtf8 < slippedLine;
        const std::string prefix =
            "ligne " + std::to_string(namesSlipped ? slippedLine : firstUtf8) + " : encodage m\xC3\xA9lang\xC3\xA9 : ";
        CHECK(read.error.compare(0, prefix.size(), prefix) == 0);
        CHECK(read.records.empty());
        return;
    }

    CHECK(read.error.empty());
    CHECK(read.separator == separator);
    if (utf16) {
        CHECK(read.encoding == (writing == Writing::Utf16Le ? TableEncoding::Utf16Le : TableEncoding::Utf16Be));
    } else if (writing == Writing::Windows1252 && !IsValidUtf8(table)) {
        CHECK(read.encoding == TableEncoding::Windows1252);
    } else {
        CHECK(read.encoding == TableEncoding::Utf8);
    }
    CHECK(read.records.size() == expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        CHECK(read.records[r].line == expected[r].line);
        CHECK(read.records[r].fields.size() == expected[r].fields.size());
        for (std::size_t f = 0; f < expected[r].fields.size(); ++f) {
            const std::string& field = expected[r].fields[f];
            CHECK(read.records[r].fields[f] == (writing == Writing::Windows1252 ? Windows1252ToUtf8(field) : field));
        }
    }
}

// A text of plain characters, with an accent or two, of up to count characters.
std::string CellText(FuzzedDataProvider& data, int count) {
    static const char* const kPieces[] = {"a", "Z", "1", " ", "-", ",", ";", "\"", "&", "\t", "\xC3\xA9",
                                          "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    std::string text;
    const int length = data.ConsumeIntegralInRange(0, count);
    for (int i = 0; i < length; ++i) text += kPieces[data.ConsumeIntegralInRange<std::size_t>(0, 12)];
    return text;
}

// Writes a header and one row made from a random form, texts up to a few
// characters past their bounds, in UTF-8 or UTF-16; a row the reader accepts
// must give back the same cells, whole, and cut for the window to its bounds.
void CheckRowRoundTrip(FuzzedDataProvider& data) {
    PageForm form;
    for (const FormTextField& field : kFormTextFields) form.*field.member = CellText(data, field.bound + 3);
    if (data.ConsumeBool()) form.revisitDays = std::to_string(data.ConsumeIntegral<std::uint64_t>() % 1000000000000u);
    form.robots = data.PickValueInArray({RobotsChoice::None, RobotsChoice::AllPages, RobotsChoice::FirstPageOnly});
    form.language = data.PickValueInArray({LanguageChoice::None, LanguageChoice::French, LanguageChoice::English});
    form.noCache = data.ConsumeBool();
    form.noCacheNoHistory = data.ConsumeBool();
    const std::string page = data.PickValueInArray({"index.html", "a/b.htm", "caf\xC3\xA9.html", "a;b.html"});
    const Writing writing = data.PickValueInArray({Writing::Utf8, Writing::Utf8Bom, Writing::Utf16Le, Writing::Utf16Be});
    const bool utf16 = writing == Writing::Utf16Le || writing == Writing::Utf16Be;

    std::vector<std::string> header;
    for (std::string_view column : TableColumns()) header.emplace_back(column);
    std::string table;
    AppendCsvRecord(table, header, utf16 ? '\t' : ';');
    const std::vector<std::string> cells = RowCells(page, form);
    AppendCsvRecord(table, cells, utf16 ? '\t' : ';');
    const std::string bytes = writing == Writing::Utf8Bom ? std::string(kUtf8Bom) + table
                              : utf16                     ? Utf16WithBom(table, writing == Writing::Utf16Be)
                                                          : table;
    const PageTable read = ReadPageTable(bytes);
    CheckReadAgain(bytes, read);
    CHECK(read.fatal.empty());
    CheckAllUtf8(read);
    if (!read.errors.empty()) return;
    CHECK(read.rows.size() == 1);
    CHECK(read.rows[0].line == 2);
    CHECK(read.rows[0].page == page);
    CHECK(FormValues(read.rows[0].form) == FormValues(form));

    std::vector<std::string> notes;
    const PageForm cut = CutToWindowBounds(read.rows[0].form, &notes);
    std::size_t cuts = 0;
    for (const FormTextField& field : kFormTextFields) {
        const std::string& whole = form.*field.member;
        const std::string& kept = cut.*field.member;
        if (field.rule == BoundRule::Checked || CountCharacters(whole) <= static_cast<std::size_t>(field.bound)) {
            CHECK(kept == whole);
            continue;
        }
        ++cuts;
        CHECK(CountCharacters(kept) == static_cast<std::size_t>(field.bound));
        CHECK(whole.compare(0, kept.size(), kept) == 0);
        CHECK(IsValidUtf8(kept));
    }
    CHECK(notes.size() == cuts);
}

}  // namespace

// Every row and message of the table, in order, as one text.
struct Said {
    std::string text;
    void Row(const PageRow& row) {
        text += std::to_string(row.line) + "|" + row.page;
        for (const FormTextField& field : kFormTextFields) text += "|" + row.form.*field.member;
        text += "\n";
    }
    void Message(const TableMessage& message, bool error) {
        text += std::to_string(message.line) + (error ? "!" : "~") + message.text + "\n";
    }
};

// An accepted 8-bit table read again in pieces of size bytes says what it said whole.
void CheckPiecesReadAsWhole(const std::string& bytes, const PageTable& table, std::size_t size) {
    if (!table.fatal.empty()) return;
    Said whole;
    TableLayout layout;
    CHECK(ForEachPageRow(
              bytes, TableUse::Pages, [&whole](const PageRow& row) { whole.Row(row); },
              [&whole](const TableMessage& message, bool error) { whole.Message(message, error); }, &layout)
              .empty());
    if (!layout.byPieces) return;
    Said inPieces;
    std::size_t at = 0;
    const auto more = [&](std::string& text) {
        if (at == bytes.size()) return false;
        text.append(bytes, at, size);
        at = std::min(bytes.size(), at + size);
        return true;
    };
    CHECK(ForEachPageRowInPieces(
              layout, more, TableUse::Pages, [&inPieces](const PageRow& row) { inPieces.Row(row); },
              [&inPieces](const TableMessage& message, bool error) { inPieces.Message(message, error); })
              .empty());
    CHECK(inPieces.text == whole.text);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const PageTable table = ReadPageTable(bytes);
    if (table.fatal.empty()) {
        CheckAllUtf8(table);
    } else {
        CHECK(table.rows.empty() && table.errors.empty());
        CHECK(IsValidUtf8(table.fatal));
    }
    CheckReadAgain(bytes, table);
    const CsvTable csv = ReadCsv(bytes);
    if (csv.error.empty()) {
        for (const CsvRecord& record : csv.records) {
            for (const std::string& field : record.fields) CHECK(IsValidUtf8(field));
        }
    }

    FuzzedDataProvider provider(data, size);
    CheckPiecesReadAsWhole(bytes, table, provider.ConsumeIntegralInRange<std::size_t>(1, 64));
    CheckRecordsRoundTrip(provider);
    CheckRowRoundTrip(provider);
    return 0;
}
