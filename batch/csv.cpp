// Written by hand: the table's line numbers must reach the messages, which the
// packaged CSV readers do not report for quoted fields, and a table's encoding
// is decided from all its lines before the first record.
#include "csv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kEncodingsRead = "les tableaux se lisent en UTF-8, Windows-1252 ou UTF-16 avec BOM";

// A message about one line of the table; the caller owns it.
std::string AtLine(int line, std::string_view text) { return "ligne " + std::to_string(line) + " : " + std::string(text); }

// The separator the header line (the first one not empty) uses most, quoted
// parts left out: the tab when tabs may separate and the line has one.
char FindSeparator(std::string_view text, bool tabs) {
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
    int commas = 0;
    int semicolons = 0;
    int tabCount = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        commas += c == ',' ? 1 : 0;
        semicolons += c == ';' ? 1 : 0;
        tabCount += c == '\t' ? 1 : 0;
    }
    if (tabs && tabCount > 0) return '\t';
    return semicolons > commas ? ';' : ',';
}

// Decodes UTF-16 (after its BOM) into out as UTF-8; the French reason when it cannot be.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian, std::string& out) {
    const std::size_t count = bytes.size() / 2;
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (char32_t{first} << 8) | second : (char32_t{second} << 8) | first;
    };
    out.reserve(bytes.size());
    int line = 1;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = unit(i);
        if (c == 0) {
            return AtLine(line, "tableau illisible : caract\xC3\xA8re nul, ce n'est pas un tableau texte ; " +
                                    std::string(kEncodingsRead));
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return AtLine(line, "UTF-16 invalide (moiti\xC3\xA9 de caract\xC3\xA8re isol\xC3\xA9" "e) ; " +
                                    std::string(kEncodingsRead));
        }
        if (c == '\n' || (c == '\r' && (i + 1 >= count || unit(i + 1) != '\n'))) ++line;
        AppendUtf8(out, c);
    }
    if (bytes.size() % 2 != 0) {
        return AtLine(line, "UTF-16 invalide (le tableau s'arr\xC3\xAAte au milieu d'un caract\xC3\xA8re) ; " +
                                std::string(kEncodingsRead));
    }
    return "";
}

// What the lines of an 8-bit table say of its encoding.
struct LineEncodings {
    int utf8Lines = 0;   // lines with UTF-8 characters beyond ASCII and no other non-ASCII byte
    int latinLines = 0;  // lines with a non-ASCII byte that is not part of a UTF-8 character
    int firstUtf8 = 0;   // the first line of each kind, 0 when there is none
    int firstLatin = 0;
    int firstNul = 0;  // the first line with a NUL byte
};

// Sorts the table's lines, counted as the reader counts them, by the encoding their bytes fit.
LineEncodings ScanLines(std::string_view text) {
    LineEncodings seen;
    int line = 1;
    bool utf8 = false;
    bool latin = false;
    const auto endLine = [&] {
        if (latin) {
            ++seen.latinLines;
            if (seen.firstLatin == 0) seen.firstLatin = line;
        } else if (utf8) {
            ++seen.utf8Lines;
            if (seen.firstUtf8 == 0) seen.firstUtf8 = line;
        }
        utf8 = false;
        latin = false;
        ++line;
    };
    const std::size_t size = text.size();
    for (std::size_t at = 0; at < size;) {
        // Runs of ASCII without a line end or NUL, the common case, eight bytes at a time.
        std::uint64_t eight = 0;
        if (at + 8 <= size && (std::memcpy(&eight, text.data() + at, 8),
                               ((eight | (eight - 0x0E0E0E0E0E0E0E0Eu)) & 0x8080808080808080u) == 0)) {
            at += 8;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const std::size_t length = Utf8CharacterLength(text, at);
            utf8 = utf8 || length != 0;
            latin = latin || length == 0;
            at += std::max<std::size_t>(length, 1);
            continue;
        }
        if (byte == 0 && seen.firstNul == 0) seen.firstNul = line;
        if (byte == '\n' || (byte == '\r' && (at + 1 >= size || text[at + 1] != '\n'))) endLine();
        ++at;
    }
    endLine();
    return seen;
}

// Whether the first bytes look like UTF-16 without its BOM: a NUL byte in half
// the pairs or more (the header's ASCII names), nearly always on the same side.
bool LooksLikeUtf16(std::string_view bytes) {
    const std::size_t pairs = std::min<std::size_t>(bytes.size(), 256) / 2;
    std::size_t even = 0;
    std::size_t odd = 0;
    for (std::size_t i = 0; i < 2 * pairs; ++i) {
        if (bytes[i] == '\0') ++(i % 2 == 0 ? even : odd);
    }
    const std::size_t side = std::max(even, odd);
    return pairs > 0 && 2 * side >= pairs && 8 * std::min(even, odd) <= side;
}

// Why an 8-bit table cannot be decoded, or empty; sets format.encoding when it can.
std::string CheckEightBitEncoding(std::string_view bytes, bool utf8Bom, csv_detail::Format& format) {
    // Most tables: UTF-8 throughout, with no NUL byte, which needs no look line by line.
    if (bytes.find('\0') == std::string_view::npos && IsValidUtf8(bytes)) {
        format.encoding = TableEncoding::Utf8;
        return "";
    }
    const LineEncodings seen = ScanLines(bytes);
    if (seen.firstNul != 0) {
        if (!utf8Bom && LooksLikeUtf16(bytes)) return "tableau illisible : il semble en UTF-16 sans BOM ; " + std::string(kEncodingsRead);
        return AtLine(seen.firstNul, "tableau illisible : caract\xC3\xA8re nul, ce n'est pas un tableau texte ; " +
                                         std::string(kEncodingsRead));
    }
    format.encoding = TableEncoding::Utf8;
    if (seen.latinLines == 0) return "";
    if (utf8Bom) {
        return AtLine(seen.firstLatin, "encodage m\xC3\xA9lang\xC3\xA9 : cette ligne n'est pas en UTF-8, alors que le "
                                       "tableau commence par la marque de l'UTF-8 (BOM) ; elle semble en Windows-1252");
    }
    format.encoding = TableEncoding::Windows1252;
    if (seen.utf8Lines == 0) return "";
    // Both kinds of lines: the kind most lines share (on a tie, the first seen) sets what the others are measured by.
    const bool mostlyUtf8 = seen.utf8Lines > seen.latinLines ||
                            (seen.utf8Lines == seen.latinLines && seen.firstUtf8 < seen.firstLatin);
    if (mostlyUtf8) {
        return AtLine(seen.firstLatin, "encodage m\xC3\xA9lang\xC3\xA9 : cette ligne n'est pas en UTF-8 comme le reste "
                                       "du tableau (ligne " + std::to_string(seen.firstUtf8) +
                                           " par exemple), elle semble en Windows-1252");
    }
    return AtLine(seen.firstUtf8, "encodage m\xC3\xA9lang\xC3\xA9 : cette ligne est en UTF-8, alors que le reste du "
                                  "tableau est en Windows-1252 (ligne " + std::to_string(seen.firstLatin) +
                                      " par exemple)");
}

// Whether a cell's first character makes a spreadsheet take it for a formula
// (or, for a tab or a carriage return, drop what a value starts with).
bool StartsFormula(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// Whether a value is written with one ' more before it: a formula's first
// character, after any number of ' (so that the value "'=x", written "''=x",
// still reads back as it was).
bool TakesFormulaQuote(std::string_view value) {
    const std::size_t first = value.find_first_not_of('\'');
    return first != std::string_view::npos && StartsFormula(value[first]);
}

}  // namespace

namespace csv_detail {

bool IsAllEmpty(const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
        if (!field.empty()) return false;
    }
    return true;
}

Format DetectFormat(std::string_view bytes) {
    Format format;
    const bool littleEndian = bytes.substr(0, kUtf16LeBom.size()) == kUtf16LeBom;
    if (littleEndian || bytes.substr(0, kUtf16BeBom.size()) == kUtf16BeBom) {
        format.encoding = littleEndian ? TableEncoding::Utf16Le : TableEncoding::Utf16Be;
        format.error = DecodeUtf16(bytes.substr(kUtf16LeBom.size()), !littleEndian, format.utf16);
        format.separator = FindSeparator(format.utf16, true);
        return format;
    }
    if (HasUtf8Bom(bytes)) {
        format = FormatAfterUtf8Bom(bytes);
        format.error = Utf8BomProblem(bytes);
        return format;
    }
    format.bytes = bytes;
    format.separator = FindSeparator(bytes, false);
    format.error = CheckEightBitEncoding(bytes, false, format);
    return format;
}

bool HasUtf8Bom(std::string_view bytes) { return bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom; }

Format FormatAfterUtf8Bom(std::string_view bytes) {
    Format format;
    format.bytes = bytes.substr(kUtf8Bom.size());
    format.separator = FindSeparator(format.bytes, false);
    format.encoding = TableEncoding::Utf8;
    return format;
}

std::string Utf8BomProblem(std::string_view bytes) {
    Format checked;
    return CheckEightBitEncoding(bytes.substr(kUtf8Bom.size()), true, checked);
}

bool NextRecord(const Format& format, std::size_t& at, int& line, CsvRecord& record, std::string& error) {
    // The separators and quotes are ASCII in both encodings: fields are cut from
    // the bytes as they are, and only a Windows-1252 field is converted.
    const std::string_view text = format.Text();
    const std::size_t size = text.size();
    const char separator = format.separator;
    record.line = line;
    record.start = at;
    std::size_t count = 0;
    // Where the line an unquoted field stands on ends (its first CR or LF): looked for once a line,
    // and again only after a quoted field that ran past it.
    std::size_t lineEnd = at;
    bool lineEndFound = false;
    for (;;) {
        if (record.fields.size() <= count) record.fields.emplace_back();
        std::string& field = record.fields[count++];
        field.clear();
        if (at < size && text[at] == '"') {
            const int openedOn = line;
            ++at;
            for (;;) {
                const std::size_t quote = text.find('"', at);
                if (quote == std::string_view::npos) {
                    error = "guillemet non ferm\xC3\xA9 (champ ouvert \xC3\xA0 la ligne " + std::to_string(openedOn) + ")";
                    return false;
                }
                const std::string_view piece = text.substr(at, quote - at);
                const bool lineEnds = piece.find('\n') != std::string_view::npos || piece.find('\r') != std::string_view::npos;
                for (std::size_t i = 0; lineEnds && i < piece.size(); ++i) {
                    if (piece[i] == '\n' || (piece[i] == '\r' && (i + 1 >= piece.size() || piece[i + 1] != '\n')))
                        ++line;
                }
                field.append(piece);
                at = quote + 1;
                if (at < size && text[at] == '"') {
                    field += '"';
                    ++at;
                    continue;
                }
                break;
            }
            if (at < size && text[at] != separator && text[at] != '\r' && text[at] != '\n') {
                error = "texte apr\xC3\xA8s un guillemet fermant, ligne " + std::to_string(line) +
                        " (un guillemet dans un champ s'\xC3\xA9" "crit \"\")";
                return false;
            }
        } else {
            // The field ends at the first separator or line end: each looked for on its own, as a search
            // for one byte goes many bytes at a time.
            const std::size_t start = at;
            if (!lineEndFound || lineEnd < start) {
                lineEnd = std::min(text.find('\n', start), size);
                lineEnd = std::min(lineEnd, text.substr(0, lineEnd).find('\r', start));
                lineEndFound = true;
            }
            at = std::min(text.substr(0, lineEnd).find(separator, start), lineEnd);
            field.assign(text.substr(start, at - start));
        }
        if (format.encoding == TableEncoding::Windows1252) field = Windows1252ToUtf8(field);
        // The ' this program puts before a formula's first character goes again.
        if (!field.empty() && field.front() == '\'' && TakesFormulaQuote(std::string_view(field).substr(1))) {
            field.erase(0, 1);
        }
        if (at < size && text[at] == separator) {
            ++at;
            continue;
        }
        // The line end (CR LF, LF or a lone CR) that closes the record.
        if (at < size && text[at] == '\r') ++at;
        if (at < size && text[at] == '\n') ++at;
        ++line;
        break;
    }
    record.fields.resize(count);
    return true;
}

std::string ForEachRecordInPieces(Format format, const std::function<bool(std::string&)>& more,
                                  const std::function<void(const CsvRecord&)>& onRecord) {
    std::string text;
    std::size_t at = 0;
    bool ended = false;
    // Lets go of the records read, then takes the next piece.
    const auto readMore = [&]() {
        text.erase(0, at);
        at = 0;
        const std::size_t held = text.size();
        ended = !more(text) || text.size() == held;
    };
    readMore();
    int line = 1;
    CsvRecord record;
    std::string error;
    while (at < text.size()) {
        format.bytes = text;
        std::size_t next = at;
        int nextLine = line;
        const bool read = NextRecord(format, next, nextLine, record, error);
        // Cut at the piece's end, a field, a doubled quote or a CR LF may go on in the next piece.
        if (!ended && (!read || next == text.size())) {
            readMore();
            continue;
        }
        if (!read) return error;
        at = next;
        line = nextLine;
        if (!IsAllEmpty(record.fields)) onRecord(record);
    }
    return "";
}

}  // namespace csv_detail

CsvTable ReadCsv(std::string_view bytes) {
    CsvTable table;
    const csv_detail::Format format = csv_detail::DetectFormat(bytes);
    table.separator = format.separator;
    table.encoding = format.encoding;
    table.error = csv_detail::ForEachRecord(format, [&table](const CsvRecord& record) { table.records.push_back(record); });
    return table;
}

void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields, char separator) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) out += separator;
        AppendCsvField(out, fields[i], separator);
    }
    out += "\r\n";
}

void AppendCsvField(std::string& out, std::string_view field, char separator) {
    // A spreadsheet shows such a cell as text, never runs it (a page's title "=HYPERLINK(...)").
    const std::string_view formulaQuote = TakesFormulaQuote(field) ? "'" : "";
    // Each character looked for on its own: a search for one byte goes many bytes at a time.
    const char quoted[] = {';', ',', '"', '\r', '\n', separator};
    if (std::none_of(std::begin(quoted), std::end(quoted),
                     [&field](char c) { return field.find(c) != std::string_view::npos; })) {
        out += formulaQuote;
        out += field;
        return;
    }
    out += '"';
    out += formulaQuote;
    // Each quote written twice.
    for (std::size_t at = 0;;) {
        const std::size_t quote = field.find('"', at);
        out.append(field.substr(at, quote == std::string_view::npos ? std::string_view::npos : quote + 1 - at));
        if (quote == std::string_view::npos) break;
        out += '"';
        at = quote + 1;
    }
    out += '"';
}
