// Fuzzes the table reader: arbitrary bytes must not crash it, a table written
// record by record reads back to the same fields on the same lines, and a row
// written from a form reads back to that form.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "csv.h"
#include "form_fields.h"
#include "page_table.h"
#include "text.h"

namespace {

// Line breaks in text as the reader counts them: LF, CR LF, or a lone CR.
int LineBreaks(const std::string& text) {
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

// Writes random records (at least two fields on the first line, so that ';' is
// found) and checks that they read back, empty ones left out.
void CheckRecordsRoundTrip(FuzzedDataProvider& data) {
    std::string table;
    std::vector<CsvRecord> expected;
    const int recordCount = data.ConsumeIntegralInRange(1, 6);
    for (int r = 0; r < recordCount; ++r) {
        CsvRecord record;
        record.line = 1 + LineBreaks(table);
        const int fieldCount = data.ConsumeIntegralInRange(r == 0 ? 2 : 1, 5);
        for (int f = 0; f < fieldCount; ++f) record.fields.push_back(data.ConsumeRandomLengthString(40));
        AppendCsvRecord(table, record.fields);
        if (!AllEmpty(record.fields)) expected.push_back(std::move(record));
    }
    if (table.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) return;  // the reader drops a leading BOM
    const bool utf8 = IsValidUtf8(table);
    const CsvTable read = ReadCsv(table);
    CHECK(read.error.empty());
    CHECK(read.separator == ';');
    CHECK(read.encoding == (utf8 ? Encoding::Utf8 : Encoding::Windows1252));
    CHECK(read.records.size() == expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        CHECK(read.records[r].line == expected[r].line);
        CHECK(read.records[r].fields.size() == expected[r].fields.size());
        for (std::size_t f = 0; f < expected[r].fields.size(); ++f) {
            const std::string& field = expected[r].fields[f];
            CHECK(read.records[r].fields[f] == (utf8 ? field : Windows1252ToUtf8(field)));
        }
    }
}

// A text of plain characters, with an accent or two, of up to bound characters.
std::string CellText(FuzzedDataProvider& data, int bound) {
    static const char* const kPieces[] = {"a", "Z", "1", " ", "-", ",", ";", "\"", "&", "\xC3\xA9", "\xE2\x82\xAC"};
    std::string text;
    const int length = data.ConsumeIntegralInRange(0, bound);
    for (int i = 0; i < length; ++i) text += kPieces[data.ConsumeIntegralInRange<std::size_t>(0, 10)];
    return text;
}

// Writes a header and one row made from a random form; a row the reader accepts
// must give back the same cells.
void CheckRowRoundTrip(FuzzedDataProvider& data) {
    PageForm form;
    for (const FormTextField& field : kFormTextFields) form.*field.member = CellText(data, field.bound);
    if (data.ConsumeBool()) form.revisitDays = std::to_string(data.ConsumeIntegralInRange(0, 999));
    form.robots = data.PickValueInArray({RobotsChoice::None, RobotsChoice::AllPages, RobotsChoice::FirstPageOnly});
    form.language = data.PickValueInArray({LanguageChoice::None, LanguageChoice::French, LanguageChoice::English});
    form.noCache = data.ConsumeBool();
    form.noCacheNoHistory = data.ConsumeBool();
    const std::string page = data.PickValueInArray({"index.html", "a/b.htm", "caf\xC3\xA9.html", "a;b.html"});

    std::vector<std::string> header;
    for (std::string_view column : TableColumns()) header.emplace_back(column);
    std::string table;
    AppendCsvRecord(table, header);
    const std::vector<std::string> cells = RowCells(page, form);
    AppendCsvRecord(table, cells);
    const PageTable read = ReadPageTable(table);
    CHECK(read.fatal.empty());
    if (!read.errors.empty()) return;
    CHECK(read.rows.size() == 1);
    CHECK(read.rows[0].line == 2);
    CHECK(RowCells(read.rows[0].page, read.rows[0].form) == cells);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const PageTable table = ReadPageTable(bytes);
    CHECK(table.fatal.empty() || (table.rows.empty() && table.errors.empty()));
    for (const PageRow& row : table.rows) CHECK(PagePathProblem(row.page).empty());

    FuzzedDataProvider provider(data, size);
    CheckRecordsRoundTrip(provider);
    CheckRowRoundTrip(provider);
    return 0;
}
