// A table of pages: one row per page, the window's form in columns.
#ifndef ZELVORIA_BATCH_PAGE_TABLE_H
#define ZELVORIA_BATCH_PAGE_TABLE_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "page_form.h"

inline constexpr std::string_view kPageColumn = "page";
inline constexpr std::string_view kRobotsColumn = "robots";
inline constexpr std::string_view kLanguageColumn = "langue";
inline constexpr std::string_view kNoCacheColumn = "sans-cache";
inline constexpr std::string_view kNoHistoryColumn = "sans-historique";

// Every column, in the order this program writes them.
std::vector<std::string_view> TableColumns();

// One row that passed every check.
struct PageRow {
    int line = 0;
    std::string page;  // relative, '/' between folders
    PageForm form;     // UTF-8 texts, cut where the window cuts
};

// A problem of one row, or a note about it; text in French, UTF-8.
struct TableMessage {
    int line = 0;
    std::string text;
};

struct PageTable {
    std::string fatal;  // the table cannot be used at all; French, UTF-8
    std::vector<PageRow> rows;
    std::vector<TableMessage> errors;  // rows in error, each with its reason
    std::vector<TableMessage> notes;   // values cut to the window's bound
};

// Reads and checks a table row by row as the window would check each form,
// holding no row: onRow sees each row that passed every check, onMessage each
// row's problems (true) and notes (false). Returns why the table cannot be used
// at all (French, UTF-8), empty when it could; rows seen before such a reason
// must then be ignored.
std::string ForEachPageRow(std::string_view bytes, const std::function<void(const PageRow&)>& onRow,
                           const std::function<void(const TableMessage&, bool)>& onMessage);

// Reads and checks a whole table into memory; the caller owns the result.
PageTable ReadPageTable(std::string_view bytes);

// Why a page path may not be used, or empty when it may: relative, '/' between
// folders, no empty, '.' or '..' part, no drive.
std::string PagePathProblem(std::string_view page);

// The table's cell texts for a form: the choices written as the table reads them.
std::vector<std::string> RowCells(const std::string& page, const PageForm& form);

#endif
