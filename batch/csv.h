// Tables as spreadsheets save them: RFC 4180 fields separated by ',' or ';'.
#ifndef ZELVORIA_BATCH_CSV_H
#define ZELVORIA_BATCH_CSV_H

#include <string>
#include <string_view>
#include <vector>

#include "text.h"

// One line of the table (a quoted field may span several lines of the file).
struct CsvRecord {
    int line = 0;  // the file's line on which the record starts, from 1
    std::vector<std::string> fields;  // UTF-8
};

struct CsvTable {
    std::vector<CsvRecord> records;  // empty lines left out
    char separator = ',';
    Encoding encoding = Encoding::Utf8;
    std::string error;  // French; empty when the table was read
};

// Reads a table record by record, without holding them: UTF-8 with or without
// BOM, else Windows-1252; the separator is the one of ',' and ';' that the first
// line uses most. onRecord sees each record that is not empty (its fields are
// reused for the next one). Returns the French reason when the table is
// malformed, empty when it was read to its end.
template <class OnRecord>
std::string ForEachCsvRecord(std::string_view bytes, OnRecord&& onRecord);

// Reads a whole table into memory; the caller owns the result.
CsvTable ReadCsv(std::string_view bytes);

// Appends one record in the form this program writes: fields quoted when they
// must be, separator ';', CR LF at the end.
void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields);

namespace csv_detail {
// What ForEachCsvRecord needs to know before the first record.
struct Format {
    std::string_view text;  // after the BOM
    char separator = ',';
    Encoding encoding = Encoding::Utf8;
};
Format DetectFormat(std::string_view bytes);
// Reads the record at `at` into record, moving `at` and `line` past it; false with error set when malformed.
bool NextRecord(const Format& format, std::size_t& at, int& line, CsvRecord& record, std::string& error);
bool IsAllEmpty(const std::vector<std::string>& fields);
}  // namespace csv_detail

template <class OnRecord>
std::string ForEachCsvRecord(std::string_view bytes, OnRecord&& onRecord) {
    const csv_detail::Format format = csv_detail::DetectFormat(bytes);
    std::size_t at = 0;
    int line = 1;
    CsvRecord record;
    std::string error;
    while (at < format.text.size()) {
        if (!csv_detail::NextRecord(format, at, line, record, error)) return error;
        if (!csv_detail::IsAllEmpty(record.fields)) onRecord(record);
    }
    return "";
}

#endif
