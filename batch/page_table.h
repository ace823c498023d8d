// A table of pages: one row per page, the window's form in columns.
#ifndef ZELVORIA_BATCH_PAGE_TABLE_H
#define ZELVORIA_BATCH_PAGE_TABLE_H

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"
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
    PageForm form;     // UTF-8 texts, whole (CutToWindowBounds gives the window's)
};

// A problem of one row, or a note about it; text in French, UTF-8.
struct TableMessage {
    int line = 0;
    std::string text;
    std::string page;  // the row's page, as its cell gives it
};

struct PageTable {
    std::string fatal;  // the table cannot be used at all; French, UTF-8
    std::vector<PageRow> rows;
    std::vector<TableMessage> errors;  // rows in error, each with its reason
    std::vector<TableMessage> notes;   // remarks on rows that are still used
};

// What a table is read for. A page takes every value whole, so a title,
// description or keywords longer than the window's bound is only a warning
// (with its length) for pages; the window's text files keep its check, which
// refuses such a row with the window's message.
enum class TableUse { Pages, WindowFiles };

// Reads and checks a table row by row as the window would check each form,
// holding no row, values kept whole: onRow sees each row that passed every
// check, onMessage each row's problems (true) and notes (false). Returns why the
// table cannot be used at all (French, UTF-8: an encoding it cannot decode, a
// bad header, a value in a column the header leaves unnamed...), empty when it
// could; rows and messages seen before such a reason must then be ignored.
// layout, when given, is what the table's bytes were found to be, for reading them again in pieces.
struct TableLayout {
    bool byPieces = false;   // an 8-bit table; a UTF-16 one is decoded whole and cannot be read in pieces
    std::size_t start = 0;   // the length of its BOM, which the pieces skip
    char separator = ',';
    TableEncoding encoding = TableEncoding::Utf8;
};
std::string ForEachPageRow(std::string_view bytes, TableUse use, const std::function<void(const PageRow&)>& onRow,
                           const std::function<void(const TableMessage&, bool)>& onMessage,
                           TableLayout* layout = nullptr);

// The same for a table ForEachPageRow found usable and laid out so, its bytes given again a piece at a time:
// more appends the next piece of the file's bytes, from its start, and says false once it has none. A table
// of tens of megabytes need not be held beside what its rows become.
std::string ForEachPageRowInPieces(const TableLayout& layout, const std::function<bool(std::string&)>& more,
                                   TableUse use, const std::function<void(const PageRow&)>& onRow,
                                   const std::function<void(const TableMessage&, bool)>& onMessage);

// Reads and checks a whole table into memory; the caller owns the result.
PageTable ReadPageTable(std::string_view bytes, TableUse use = TableUse::Pages);

// A table read and checked once (as ForEachPageRow reads it), whose good rows
// are then read again one at a time, from any number of threads at once: only
// where each good row starts is held, a few bytes a row, never the rows.
class CheckedTable {
public:
    // Takes the table's bytes and reads it through: onMessage sees each row's
    // problems (true) and notes (false), as ForEachPageRow gives them.
    CheckedTable(std::string bytes, TableUse use, const std::function<void(const TableMessage&, bool)>& onMessage);
    CheckedTable(CheckedTable&&) noexcept;
    CheckedTable& operator=(CheckedTable&&) noexcept;
    ~CheckedTable();

    // Why the table cannot be used at all (as ForEachPageRow says it), empty when it can; then there is no row.
    const std::string& Fatal() const;
    // How many rows passed every check.
    std::size_t RowCount() const;
    // The good row at index (below RowCount()), as ForEachPageRow gave it; the caller owns it.
    PageRow Row(std::size_t index) const;

private:
    struct Reading;
    // Held apart, so that the views into the bytes stay put when the table moves.
    std::unique_ptr<Reading> reading_;
};

// Why a page path may not be used, or empty when it may: relative, '/' between
// folders, no empty, '.' or '..' part, no drive.
std::string PagePathProblem(std::string_view page);

// The form with the texts the window cuts (url, categorie, auteur, email,
// copyright, revisite) cut to its bounds, never inside a character; one French
// note per cut text is appended to notes (when given). The caller owns the result.
PageForm CutToWindowBounds(const PageForm& form, std::vector<std::string>* notes);

// The table's cell texts for a form: the choices written as the table reads them.
std::vector<std::string> RowCells(const std::string& page, const PageForm& form);

// The start of every table this program writes: the UTF-8 BOM and the header
// line naming every column; built once, it lives as long as the program.
const std::string& TableStart();

// Appends a page's row to a table that starts with TableStart().
void AppendTableRow(std::string& out, const std::string& page, const PageForm& form);

#endif
