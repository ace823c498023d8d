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

bool IsAllEmpty(const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
        if (!field.empty()) return false;
    }
    return true;
}

}  // namespace

CsvTable ReadCsv(std::string_view bytes) {
    CsvTable table;
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
    table.encoding = IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Windows1252;
    const std::string text = DecodeToUtf8(bytes, table.encoding);
    table.separator = FindSeparator(text);

    int line = 1;
    std::size_t at = 0;
    const std::size_t size = text.size();
    // Steps over one line end (CR LF, LF or a lone CR) at `at`, if there is one.
    const auto skipLineEnd = [&]() {
        if (at < size && text[at] == '\r') ++at;
        if (at < size && text[at] == '\n') ++at;
        ++line;
    };
    while (at < size) {
        CsvRecord record;
        record.line = line;
        for (;;) {
            std::string field;
            if (at < size && text[at] == '"') {
                const int openedOn = line;
                ++at;
                for (;;) {
                    if (at >= size) {
                        table.error = "guillemet non ferm\xC3\xA9 (champ ouvert \xC3\xA0 la ligne " +
                                      std::to_string(openedOn) + ")";
                        return table;
                    }
                    const char c = text[at++];
                    if (c == '"') {
                        if (at < size && text[at] == '"') {
                            field += '"';
                            ++at;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n' || (c == '\r' && (at >= size || text[at] != '\n'))) ++line;
                    field += c;
                }
                if (at < size && text[at] != table.separator && text[at] != '\r' && text[at] != '\n') {
                    table.error = "texte apr\xC3\xA8s un guillemet fermant, ligne " + std::to_string(line) +
                                  " (un guillemet dans un champ s'\xC3\xA9" "crit \"\")";
                    return table;
                }
            } else {
                while (at < size && text[at] != table.separator && text[at] != '\r' && text[at] != '\n') {
                    field += text[at++];
                }
            }
            record.fields.push_back(std::move(field));
            if (at < size && text[at] == table.separator) {
                ++at;
                continue;
            }
            skipLineEnd();
            break;
        }
        if (!IsAllEmpty(record.fields)) table.records.push_back(std::move(record));
    }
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
