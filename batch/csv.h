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

// Reads a whole table: UTF-8 with or without BOM, else Windows-1252; the separator
// is the one of ',' and ';' that the first line uses most. The caller owns the result.
CsvTable ReadCsv(std::string_view bytes);

// Appends one record in the form this program writes: fields quoted when they
// must be, separator ';', CR LF at the end.
void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields);

#endif
