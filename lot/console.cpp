/*
 * Prints the batch commands' messages. Each printed line passes through Escaped, so control
 * characters taken from a table or a page cannot disturb the terminal. Each print first clears any
 * progress line. One shared progressWidth, set by Progress::Step and reset by ClearProgress,
 * records how much of the current line the progress text covers. LoadTable reads and checks the
 * page table, prints its warnings and then its errors, and keeps the errors for the commands.
 */
#include "console.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "page_table.h"
#include "text.h"

namespace {

// Width of the progress line now on the terminal, 0 when none: any other
// output clears it first, so that no message lands at its end.
std::size_t progressWidth = 0;

// The text with each control character shown as \xHH (its code point for C1,
// the byte itself when it is not part of a UTF-8 character); line feeds are
// kept when they are the program's own. The caller owns the result.
std::string Escaped(std::string_view text, bool keepLineFeeds) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        unsigned code = byte;
        // A tab always passes and a line feed passes only with keepLineFeeds; DEL and every other
        // C0 byte are shown by value, so a carriage return prints as \x0D.
        bool control = byte == 0x7F || (byte < 0x20 && byte != '\t' && !(keepLineFeeds && byte == '\n'));
        if (byte >= 0x80) {
            length = Utf8CharacterLength(text, at);
            // In UTF-8 a C1 control is 0xC2 followed by 0x80–0x9F, so the second byte is the code
            // point shown: 0xC2 0x85 prints as \x85.
            const bool c1 = byte == 0xC2 && length == 2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
            if (c1) code = static_cast<unsigned char>(text[at + 1]);
            // A length of 0 means the byte starts no valid character; it is escaped alone, and the
            // next byte is examined on its own.
            control = length == 0 || c1;
            length = std::max<std::size_t>(length, 1);
        }
        if (control) {
            shown += "\\x";
            shown += kHex[code >> 4];
            shown += kHex[code & 0xF];
        } else {
            shown.append(text.substr(at, length));
        }
        at += length;
    }
    return shown;
}

}  // namespace

void PrintLine(std::ostream& out, std::string_view line) {
    ClearProgress();
    out << Escaped(line, false) << "\n";
}

void PrintText(std::ostream& out, std::string_view text) {
    ClearProgress();
    out << Escaped(text, true);
}

void ClearProgress() {
    // Blanks rather than an escape sequence, which older Windows consoles print as is.
    if (progressWidth == 0) return;
    // Overwrites the progress text with spaces and returns to the start of the line.
    std::cerr << "\r" << std::string(progressWidth, ' ') << "\r" << std::flush;
    progressWidth = 0;
}

void Complain(const std::string& where, const std::string& what) { PrintLine(std::cerr, where + " : " + what); }

Progress::Progress(const char* what, std::size_t total) : what_(what), total_(total), shown_(StderrIsTerminal()) {}

Progress::~Progress() { ClearProgress(); }

void Progress::Step(std::size_t done) {
    // Nothing is drawn when stderr is not a terminal, so redirected output carries no progress.
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // A step within 100 ms of the last one drawn is skipped, so a fast loop does not flood the
    // terminal.
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const std::string line = std::string(what_) + " " + std::to_string(done) + "/" + std::to_string(total_);
    // The width only grows, so ClearProgress blanks the longest text drawn even after a shorter
    // redraw.
    progressWidth = std::max(progressWidth, line.size());
    std::cerr << "\r" << line << std::flush;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    // Zero and one both take the singular: 0 page, 1 page, 2 pages.
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

void PrintSummary(std::size_t written, std::size_t unchanged, std::size_t refused, bool trial) {
    PrintLine(std::cerr, std::string(trial ? "Essai : " : "") +
                             Plural(written, trial ? "page \xC3\xA0 \xC3\xA9" "crire" : "page \xC3\xA9" "crite",
                                    trial ? "pages \xC3\xA0 \xC3\xA9" "crire" : "pages \xC3\xA9" "crites") +
                             ", " + Plural(unchanged, "inchang\xC3\xA9" "e", "inchang\xC3\xA9" "es") + ", " +
                             Plural(refused, "refus\xC3\xA9" "e", "refus\xC3\xA9" "es") + ".");
}

RowSource LoadedTable::Rows() const {
    return [this](const std::function<void(const PageRow&)>& onRow) {
        // Visits rows in table order; the source refers to this table, so the LoadedTable must
        // outlive it.
        for (std::size_t i = 0; i < checked.RowCount(); ++i) onRow(checked.Row(i));
    };
}

RowAt LoadedTable::RowAtIndex() const {
    return [this](std::size_t index) { return checked.Row(index); };
}

std::optional<LoadedTable> LoadTable(const std::string& tableName, TableUse use) {
    std::string bytes;
    std::string error;
    if (!ReadRegularFile(PathFromUtf8(tableName), bytes, error)) {
        Complain(tableName, error);
        return std::nullopt;
    }
    std::vector<TableMessage> problems;
    std::vector<TableMessage> notes;
    // The checker flags each message, which sorts it into errors or warnings.
    CheckedTable checked(std::move(bytes), use, [&](const TableMessage& message, bool isError) {
        (isError ? problems : notes).push_back(message);
    });
    // A fatal message makes the table unusable, and its warnings and errors are then not printed.
    if (!checked.Fatal().empty()) {
        Complain(tableName, checked.Fatal());
        return std::nullopt;
    }
    for (const TableMessage& note : notes) {
        Complain(tableName + ", ligne " + std::to_string(note.line), "avertissement : " + note.text);
    }
    for (const TableMessage& problem : problems) {
        Complain(tableName + ", ligne " + std::to_string(problem.line), problem.text);
    }
    // The errors stay in the result so that commands can refuse to write when there are any.
    return LoadedTable{std::move(checked), std::move(problems)};
}
