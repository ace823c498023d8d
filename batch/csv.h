// Tables as spreadsheets save them: RFC 4180 fields separated by ',' or ';',
// or by tabs in a UTF-16 table.
#ifndef ZELVORIA_BATCH_CSV_H
#define ZELVORIA_BATCH_CSV_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

// One line of the table (a quoted field may span several lines of the file).
struct CsvRecord {
    int line = 0;  // the file's line on which the record starts, from 1
    std::vector<std::string> fields;  // UTF-8
    std::size_t start = 0;  // where it starts in the text read (after any BOM; for a UTF-16 table, its UTF-8)
};

// The encodings a table may be saved in.
enum class TableEncoding { Utf8, Windows1252, Utf16Le, Utf16Be };

struct CsvTable {
    std::vector<CsvRecord> records;  // empty lines left out
    char separator = ',';
    TableEncoding encoding = TableEncoding::Utf8;
    std::string error;  // French; empty when the table was read
};

// Reads a table record by record, without holding them. A table with a UTF-8
// BOM is UTF-8; one with a UTF-16 BOM (LE or BE) is UTF-16; one without BOM is
// UTF-8 when all of it is, Windows-1252 when none of its non-ASCII bytes form
// UTF-8, and refused when its lines mix both. The separator is the one of ','
// and ';' that the first line uses most, the tab in a UTF-16 table whose first
// line has one. onRecord sees each record that is not empty (its fields, UTF-8,
// are reused for the next one). Returns the French reason when the table cannot
// be decoded or is malformed (then onRecord has seen nothing, or only records
// before a quoting error), empty when it was read to its end. The ' that
// AppendCsvRecord puts before a formula is taken away again.
template <class OnRecord>
std::string ForEachCsvRecord(std::string_view bytes, OnRecord&& onRecord);

// Reads a whole table into memory; the caller owns the result.
CsvTable ReadCsv(std::string_view bytes);

// Appends one record in the form this program writes: fields quoted when they
// must be, separator ';' (or the one given), CR LF at the end. A field that
// starts with =, +, -, @, a tab or a carriage return, after any number of ',
// gets one ' more before it, so that a spreadsheet shows it as text.
void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields, char separator = ';');

// Appends one field of such a record, without the separator before it.
void AppendCsvField(std::string& out, std::string_view field, char separator = ';');

namespace csv_detail {
// What ForEachCsvRecord needs to know before the first record.
struct Format {
    std::string_view bytes;  // the table after its BOM, when read as it is
    std::string utf16;       // a UTF-16 table, as UTF-8
    char separator = ',';
    TableEncoding encoding = TableEncoding::Utf8;
    std::string error;  // French, UTF-8: why the table cannot be decoded; empty when it can

    // The text the records are cut from; it lives as long as this format.
    std::string_view Text() const {
        return encoding == TableEncoding::Utf16Le || encoding == TableEncoding::Utf16Be ? std::string_view(utf16) : bytes;
    }
};
// Finds the table's encoding and separator, decoding a UTF-16 table; the caller owns the result.
Format DetectFormat(std::string_view bytes);
// Whether the table starts with the UTF-8 BOM: then it is UTF-8, or it cannot be read at all.
bool HasUtf8Bom(std::string_view bytes);
// What DetectFormat finds for such a table but for the look at every byte, which Utf8BomProblem takes.
Format FormatAfterUtf8Bom(std::string_view bytes);
// Why such a table cannot be read (French), or empty: DetectFormat's error for it.
std::string Utf8BomProblem(std::string_view bytes);
// Reads the record at `at` into record, moving `at` and `line` past it; false with error set when malformed.
bool NextRecord(const Format& format, std::size_t& at, int& line, CsvRecord& record, std::string& error);
bool IsAllEmpty(const std::vector<std::string>& fields);

// Reads the records of an 8-bit table (UTF-8 or Windows-1252) given a piece at a time, whose whole bytes were
// found to have format's encoding and separator: more appends the next piece of the text after the BOM and
// says false once it has none. Records are read as ForEachRecord reads them from the whole text, a record
// that runs to the end of the pieces held waiting for the next piece; only a piece and a record are held.
std::string ForEachRecordInPieces(Format format, const std::function<bool(std::string&)>& more,
                                  const std::function<void(const CsvRecord&)>& onRecord);

// Reads the records of a decoded table; the French reason when one is malformed.
template <class OnRecord>
std::string ForEachRecord(const Format& format, OnRecord&& onRecord) {
    if (!format.error.empty()) return format.error;
    const std::size_t size = format.Text().size();
    std::size_t at = 0;
    int line = 1;
    CsvRecord record;
    std::string error;
    while (at < size) {
        if (!NextRecord(format, at, line, record, error)) return error;
        if (!IsAllEmpty(record.fields)) onRecord(record);
    }
    return "";
}
}  // namespace csv_detail

template <class OnRecord>
std::string ForEachCsvRecord(std::string_view bytes, OnRecord&& onRecord) {
    return csv_detail::ForEachRecord(csv_detail::DetectFormat(bytes), onRecord);
}

#endif
