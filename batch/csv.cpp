// Written by hand: a few dozen lines, and the table's line numbers must reach
// the messages, which the packaged CSV readers do not report for quoted fields.
#include "csv.h"

namespace {

// The separator the header line (the first one not empty) uses most, quoted parts left out.
char FindSeparator(std::string_view text) {
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        commas += c == ',' ? 1 : 0;
        semicolons += c == ';' ? 1 : 0;
    }
    return semicolons > commas ? ';' : ',';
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
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
    format.text = bytes;
    format.encoding = IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Windows1252;
    format.separator = FindSeparator(bytes);
    return format;
}

bool NextRecord(const Format& format, std::size_t& at, int& line, CsvRecord& record, std::string& error) {
    // The separators and quotes are ASCII in both encodings: fields are cut from
    // the bytes as they are, and only a Windows-1252 field is converted.
    const std::string_view text = format.text;
    const std::size_t size = text.size();
    const char separator = format.separator;
    record.line = line;
    std::size_t count = 0;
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
                for (std::size_t i = 0; i < piece.size(); ++i) {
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
            const std::size_t start = at;
            while (at < size && text[at] != separator && text[at] != '\r' && text[at] != '\n') ++at;
            field.assign(text.substr(start, at - start));
        }
        if (format.encoding == Encoding::Windows1252) field = Windows1252ToUtf8(field);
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

}  // namespace csv_detail

CsvTable ReadCsv(std::string_view bytes) {
    CsvTable table;
    const csv_detail::Format format = csv_detail::DetectFormat(bytes);
    table.separator = format.separator;
    table.encoding = format.encoding;
    table.error = ForEachCsvRecord(bytes, [&table](const CsvRecord& record) { table.records.push_back(record); });
    return table;
}

void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) out += ';';
        const std::string& field = fields[i];
        if (field.find_first_of(";,\"\r\n") == std::string::npos) {
            out += field;
            continue;
        }
        out += '"';
        for (const char c : field) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}
