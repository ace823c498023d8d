// What zelvoria-lot prints: problems, the progress line, summaries, and the
// table it reads, with their French words.
#ifndef ZELVORIA_LOT_CONSOLE_H
#define ZELVORIA_LOT_CONSOLE_H

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "site_apply.h"

enum ExitCode { kDone = 0, kProblems = 1, kUsage = 2 };

// Everything zelvoria-lot prints goes through these, the progress line cleared
// first. A value read from a page, a table or a file name may hold control
// characters; each (C0 but the tab, DEL, C1, and a byte that is not part of a
// UTF-8 character) is shown as \xHH, so that none acts on the terminal.

// Prints one line and its line end; a line end inside it is shown as \x0A.
void PrintLine(std::ostream& out, std::string_view line);

// Prints a text this program laid out in lines, each ending with "\n" (the audit, the help).
void PrintText(std::ostream& out, std::string_view text);

// Prints "where : what" on stderr, as one line.
void Complain(const std::string& where, const std::string& what);

// Takes the progress line off the terminal, if one is there.
void ClearProgress();

// A progress line on stderr for long runs, only when a person watches it.
class Progress {
public:
    Progress(const char* what, std::size_t total);
    ~Progress();
    void Step(std::size_t done);

private:
    const char* what_;
    std::size_t total_;
    bool shown_;
    std::chrono::steady_clock::time_point last_{};
};

// "1 page", "2 pages".
std::string Plural(std::size_t n, const char* one, const char* many);

// The closing line of appliquer: pages written (or to write), unchanged, refused.
void PrintSummary(std::size_t written, std::size_t unchanged, std::size_t refused, bool trial);

// A table read and checked whole, its problems and notes printed.
struct LoadedTable {
    CheckedTable checked;
    std::vector<TableMessage> problems;  // of the rows in error, in the table's order
    // How many rows passed every check.
    std::size_t Good() const { return checked.RowCount(); }
    // Hands each good row to the function, reading the table again.
    RowSource Rows() const;
    // Reads one good row again, on any thread.
    RowAt RowAtIndex() const;
};

// Reads the table the user named (UTF-8) for its use; nothing when it cannot be used at all (exit 2).
std::optional<LoadedTable> LoadTable(const std::string& tableName, TableUse use);

#endif
