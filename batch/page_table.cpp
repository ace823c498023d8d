#include "page_table.h"

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <optional>
#include <unordered_set>

#include "csv.h"
#include "form_fields.h"
#include "text.h"
#include "validation.h"

namespace {

constexpr std::string_view kYes = "oui";
constexpr std::string_view kNo = "non";
constexpr std::string_view kAllPages = "toutes";
constexpr std::string_view kFirstPage = "premi\xC3\xA8re";

// A column name or choice with case, accents, outer spaces, inner spaces and underscores set aside.
std::string FoldColumnName(std::string_view name) {
    // Latin-1 letters U+00C0 to U+00FF without their accents.
    static constexpr std::string_view kBase = "aaaaaaaceeeeiiiidnooooo-ouuuuyts" "aaaaaaaceeeeiiiidnooooo-ouuuuyty";
    std::string folded;
    const std::string_view trimmed = TrimAsciiSpace(name);
    for (std::size_t at = 0; at < trimmed.size(); ++at) {
        const auto byte = static_cast<unsigned char>(trimmed[at]);
        if (byte == 0xC3 && at + 1 < trimmed.size()) {
            const auto next = static_cast<unsigned char>(trimmed[at + 1]);
            if (next >= 0x80 && next <= 0xBF) {
                folded += kBase[next - 0x80];
                ++at;
                continue;
            }
        }
        char c = static_cast<char>(byte);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == ' ' || c == '_') c = '-';
        folded += c;
    }
    return folded;
}

// Where each column stands in the records, or -1.
struct ColumnMap {
    std::vector<std::string_view> names = TableColumns();
    std::vector<int> index = std::vector<int>(names.size(), -1);
    std::size_t named = 0;  // the header's cells up to its last named one
    std::size_t width = 0;  // the header's cells, empty ones at its end included
    // Where each of the form's texts stands (Find of its column), found once for every row.
    std::array<int, kFormTextFieldCount> textAt{};

    int Find(std::string_view name) const {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return index[i];
        }
        return -1;
    }
};

// Maps the header to the known columns, or says why it cannot be used. Empty
// cells at its end (a spreadsheet's trailing separators) name no column.
std::string MapHeader(const CsvRecord& header, ColumnMap& map) {
    map.width = header.fields.size();
    map.named = map.width;
    while (map.named > 0 && FoldColumnName(header.fields[map.named - 1]).empty()) --map.named;
    for (std::size_t at = 0; at < map.named; ++at) {
        const std::string folded = FoldColumnName(header.fields[at]);
        const auto known = std::find(map.names.begin(), map.names.end(), folded);
        if (known == map.names.end()) {
            if (folded.empty()) return "colonne sans nom (colonne " + std::to_string(at + 1) + " de l'en-t\xC3\xAAte)";
            return "colonne inconnue " + Guillemets(header.fields[at]) + " ; colonnes possibles : page, titre, url, "
                   "description, mots-cles, categorie, auteur, email, copyright, revisite, robots, langue, "
                   "sans-cache, sans-historique";
        }
        int& slot = map.index[static_cast<std::size_t>(known - map.names.begin())];
        if (slot != -1) return "colonne en double " + Guillemets(header.fields[at]);
        slot = static_cast<int>(at);
    }
    std::string missing;
    for (std::size_t i = 0; i < map.names.size(); ++i) {
        const bool required = i < 5;  // page and the four principal texts
        if (required && map.index[i] == -1) missing += (missing.empty() ? "" : ", ") + std::string(map.names[i]);
    }
    if (!missing.empty()) return "colonne obligatoire absente : " + missing;
    for (std::size_t i = 0; i < kFormTextFieldCount; ++i) map.textAt[i] = map.Find(kFormTextFields[i].column);
    return "";
}

// One of the four principal texts of a row, as its cell holds it.
struct PrincipalCell {
    std::string_view column;
    std::string_view value;  // the record's cell
};

// The principal cells the window would find missing, in French ("colonne vide
// : « url »"), or empty when none is.
std::string MissingPrincipal(const std::vector<PrincipalCell>& cells) {
    std::string empty;
    std::size_t emptyCount = 0;
    std::string shortUrl;
    for (const PrincipalCell& cell : cells) {
        if (cell.value.empty()) {
            empty += (emptyCount++ == 0 ? "" : ", ") + Guillemets(cell.column);
        } else if (cell.column == "url" && CountCharacters(cell.value) < static_cast<std::size_t>(kMinimumUrlLength)) {
            shortUrl = "url trop courte : " + Guillemets(cell.value) + ", " + std::to_string(kMinimumUrlLength) +
                       " caract\xC3\xA8res au moins";
        }
    }
    std::string text;
    if (emptyCount != 0) text = (emptyCount == 1 ? "colonne vide : " : "colonnes vides : ") + empty;
    if (!shortUrl.empty()) text += (text.empty() ? "" : " ; ") + shortUrl;
    return text;
}

// How much of a row ReadRow looks at: every check and the values, every check but the form's values
// kept (its page is), or only its values, for a row that passed the checks once.
enum class RowReading { Checked, CheckedOnly, KnownGood };

// A cell's length in characters, and whether it holds a line break or another control character but
// the tab, found in one pass over it.
struct CellLook {
    std::size_t characters = 0;
    bool control = false;
};

CellLook LookAt(std::string_view value) {
    // Without a branch for each byte, so that the compiler can take many bytes at once.
    std::size_t characters = 0;
    unsigned control = 0;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        characters += (byte & 0xC0) != 0x80 ? 1 : 0;
        control |= static_cast<unsigned>(byte < 0x20) & static_cast<unsigned>(byte != '\t');
    }
    return {characters, control != 0};
}

// Reads one row into form, its values whole; appends its problems.
void ReadRow(const CsvRecord& record, const ColumnMap& map, TableUse use, PageTable& table, PageRow& row, bool& ok,
             RowReading reading = RowReading::Checked) {
    const bool checked = reading != RowReading::KnownGood;
    static const std::string kEmpty;
    const auto cellAt = [&](int at) -> const std::string& {
        if (at < 0 || static_cast<std::size_t>(at) >= record.fields.size()) return kEmpty;
        return record.fields[static_cast<std::size_t>(at)];
    };
    const auto cell = [&](std::string_view column) -> const std::string& { return cellAt(map.Find(column)); };
    const auto fail = [&](std::string_view column, const std::string& value, const std::string& why) {
        table.errors.push_back({record.line, "colonne " + Guillemets(column) + ", valeur " + Guillemets(value) + " : " + why, {}});
        ok = false;
    };
    if (checked && [&] {
            for (std::size_t i = map.width; i < record.fields.size(); ++i) {
                if (!record.fields[i].empty())
                    return true;
            }
            return false;
        }()) {
        table.errors.push_back({record.line, "plus de champs que de colonnes dans l'en-t\xC3\xAAte", {}});
        ok = false;
    }

    row.line = record.line;
    row.page = cell(kPageColumn);
    if (const std::string why = checked ? PagePathProblem(row.page) : std::string(); !why.empty()) {
        fail(kPageColumn, row.page, why);
    }

    FieldLengths lengths;
    std::vector<PrincipalCell> principal;
    for (std::size_t i = 0; i < kFormTextFieldCount; ++i) {
        const FormTextField& field = kFormTextFields[i];
        const std::string& value = cellAt(map.textAt[i]);
        if (!checked) {
            row.form.*field.member = value;
            continue;
        }
        const CellLook look = LookAt(value);
        const int length = static_cast<int>(look.characters);
        int* const principalLength = field.member == &PageForm::title         ? &lengths.title
                                     : field.member == &PageForm::url         ? &lengths.url
                                     : field.member == &PageForm::description ? &lengths.description
                                     : field.member == &PageForm::keywords    ? &lengths.keywords
                                                                              : nullptr;
        if (principalLength != nullptr) {
            *principalLength = length;
            principal.push_back({field.column, value});
            if (use == TableUse::Pages && field.rule == BoundRule::Checked && length > field.bound) {
                table.notes.push_back({record.line,
                                       "colonne " + Guillemets(field.column) + " : " + std::to_string(length) +
                                           " caract\xC3\xA8res, plus que les " + std::to_string(field.bound) +
                                           " de la fen\xC3\xAAtre (la page re\xC3\xA7oit la valeur enti\xC3\xA8re)",
                                       {}});
                *principalLength = field.bound;  // within the window's check, which then only looks for missing texts
            }
        }
        if (look.control) {
            fail(field.column, value, "retour \xC3\xA0 la ligne ou caract\xC3\xA8re de contr\xC3\xB4le interdit");
            continue;
        }
        if (field.member == &PageForm::revisitDays &&
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            fail(field.column, value, "chiffres seulement");
            continue;
        }
        if (reading == RowReading::Checked) row.form.*field.member = value;
    }

    const std::string robots = FoldColumnName(cell(kRobotsColumn));
    if (robots == kAllPages) {
        row.form.robots = RobotsChoice::AllPages;
    } else if (robots == "premiere") {
        row.form.robots = RobotsChoice::FirstPageOnly;
    } else if (!robots.empty()) {
        fail(kRobotsColumn, cell(kRobotsColumn), "attendu vide, toutes ou premi\xC3\xA8re");
    }
    const std::string language = AsciiLower(TrimAsciiSpace(cell(kLanguageColumn)));
    if (language == "fr") {
        row.form.language = LanguageChoice::French;
    } else if (language == "en") {
        row.form.language = LanguageChoice::English;
    } else if (!language.empty()) {
        fail(kLanguageColumn, cell(kLanguageColumn), "attendu vide, fr ou en");
    }
    const auto flag = [&](std::string_view column, bool& target) {
        const std::string value = AsciiLower(TrimAsciiSpace(cell(column)));
        if (value == kYes) {
            target = true;
        } else if (!value.empty() && value != kNo) {
            fail(column, cell(column), "attendu vide, oui ou non");
        }
    };
    flag(kNoCacheColumn, row.form.noCache);
    flag(kNoHistoryColumn, row.form.noCacheNoHistory);
    if (!checked) return;

    const ValidationOutcome outcome = ValidatePageLengths(lengths);
    const std::string missing = MissingPrincipal(principal);
    // The window's message for a missing principal text is the one that no
    // longer shows once the principal texts are there.
    FieldLengths complete = lengths;
    complete.title = std::max(complete.title, 1);
    complete.url = std::max(complete.url, kMinimumUrlLength);
    complete.description = std::max(complete.description, 1);
    complete.keywords = std::max(complete.keywords, 1);
    const std::vector<ValidationMessage> others = ValidatePageLengths(complete).messages;
    for (const ValidationMessage& message : outcome.messages) {
        const bool isMissing = std::none_of(others.begin(), others.end(), [&](const ValidationMessage& other) {
            return other.text == message.text;
        });
        if (isMissing && !missing.empty()) {
            // Its first sentence, then the columns; the window's list of the four texts is left out.
            const std::string_view text = message.text;
            table.errors.push_back({record.line, Windows1252ToUtf8(text.substr(0, text.find('\n'))) + " (" + missing + ")", {}});
        } else {
            table.errors.push_back({record.line, Windows1252ToUtf8(message.text), {}});
        }
    }
    if (!outcome.mayGenerate) ok = false;
}

// Whether a record fills a column that the header leaves without a name: the
// French reason, or empty.
std::string UnnamedColumnFilled(const CsvRecord& record, const ColumnMap& map) {
    for (std::size_t at = map.named; at < map.width && at < record.fields.size(); ++at) {
        if (record.fields[at].empty()) continue;
        return "ligne " + std::to_string(record.line) + " : la colonne " + std::to_string(at + 1) +
               " n'a pas de nom dans l'en-t\xC3\xAAte mais une valeur ici, " + Guillemets(record.fields[at]) +
               " ; nommez la colonne ou videz-la";
    }
    return "";
}

}  // namespace

std::vector<std::string_view> TableColumns() {
    std::vector<std::string_view> columns{kPageColumn};
    for (const FormTextField& field : kFormTextFields) columns.push_back(field.column);
    columns.insert(columns.end(), {kRobotsColumn, kLanguageColumn, kNoCacheColumn, kNoHistoryColumn});
    return columns;
}

std::string PagePathProblem(std::string_view page) {
    if (page.empty()) return "chemin de page vide";
    if (page.find('\\') != std::string_view::npos) return "s\xC3\xA9parez les dossiers par / et non par \\";
    if (page.front() == '/') return "chemin absolu interdit : la page doit \xC3\xAAtre relative au dossier du site";
    if (page.size() >= 2 && page[1] == ':') return "lecteur interdit : la page doit \xC3\xAAtre relative au dossier du site";
    if (std::any_of(page.begin(), page.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return "caract\xC3\xA8re de contr\xC3\xB4le dans le chemin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = page.find('/', start);
        const std::string_view part = page.substr(start, slash == std::string_view::npos ? page.npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return "chemin refus\xC3\xA9 : pas de partie vide, . ou .. (rien hors du dossier du site)";
        if (slash == std::string_view::npos) return "";
        start = slash + 1;
    }
}

PageForm CutToWindowBounds(const PageForm& form, std::vector<std::string>* notes) {
    PageForm cut = form;
    for (const FormTextField& field : kFormTextFields) {
        std::string& value = cut.*field.member;
        if (field.rule != BoundRule::Cut || CountCharacters(value) <= static_cast<std::size_t>(field.bound)) continue;
        value.resize(FirstCharacters(value, static_cast<std::size_t>(field.bound)).size());
        if (notes != nullptr) {
            notes->push_back("colonne " + Guillemets(field.column) + " coup\xC3\xA9" "e \xC3\xA0 " +
                             std::to_string(field.bound) + " caract\xC3\xA8res, comme dans la fen\xC3\xAAtre : " +
                             Guillemets(value));
        }
    }
    return cut;
}

namespace {

// Hands each of a row's cells to onCell in the table's order, the choices written as the table reads them.
template <class OnCell>
void ForEachRowCell(std::string_view page, const PageForm& form, OnCell&& onCell) {
    onCell(page);
    for (const FormTextField& field : kFormTextFields) onCell(std::string_view(form.*field.member));
    onCell(form.robots == RobotsChoice::AllPages        ? kAllPages
           : form.robots == RobotsChoice::FirstPageOnly ? kFirstPage
                                                        : std::string_view());
    onCell(form.language == LanguageChoice::French    ? std::string_view("fr")
           : form.language == LanguageChoice::English ? std::string_view("en")
                                                      : std::string_view());
    onCell(form.noCache ? kYes : std::string_view());
    onCell(form.noCacheNoHistory ? kYes : std::string_view());
}

}  // namespace

std::vector<std::string> RowCells(const std::string& page, const PageForm& form) {
    std::vector<std::string> cells;
    ForEachRowCell(page, form, [&cells](std::string_view cell) { cells.emplace_back(cell); });
    return cells;
}

const std::string& TableStart() {
    static const std::string start = [] {
        std::string text(kUtf8Bom);
        std::vector<std::string> header;
        for (const std::string_view column : TableColumns()) header.emplace_back(column);
        AppendCsvRecord(text, header);
        return text;
    }();
    return start;
}

void AppendTableRow(std::string& out, const std::string& page, const PageForm& form) {
    // The cells written where they are, none copied first.
    bool first = true;
    ForEachRowCell(page, form, [&](std::string_view cell) {
        if (!first) out += ';';
        first = false;
        AppendCsvField(out, cell);
    });
    out += "\r\n";
}

namespace {

// Reads and checks the records of a table, as ForEachPageRow says: onRow sees each good row
// with its record, map receives the header's columns.
// forEachRecord hands each record to its argument, and says why the records could not all be read.
template <class ForEachRecordOf, class OnRow>
std::string ReadRows(ForEachRecordOf&& forEachRecord, TableUse use, RowReading reading, ColumnMap& map, OnRow&& onRow,
                     const std::function<void(const TableMessage&, bool)>& onMessage) {
    bool headerSeen = false;
    std::string headerProblem;
    std::unordered_set<std::uint64_t> seen;  // the pages' hashes, so the table's size alone sets the memory
    PageTable messages;  // one row's errors and notes, handed on at once
    std::string malformed = forEachRecord([&](const CsvRecord& record) {
        if (!headerSeen) {
            headerSeen = true;
            headerProblem = MapHeader(record, map);
            if (!headerProblem.empty()) headerProblem = "ligne " + std::to_string(record.line) + " : " + headerProblem;
            return;
        }
        if (!headerProblem.empty()) return;
        headerProblem = UnnamedColumnFilled(record, map);
        if (!headerProblem.empty()) return;
        PageRow row;
        bool ok = true;
        ReadRow(record, map, use, messages, row, ok, reading);
        if (!row.page.empty() && !seen.insert(HashText(row.page)).second) {
            messages.errors.push_back(
                {row.line, "page " + Guillemets(row.page) + " d\xC3\xA9j\xC3\xA0 donn\xC3\xA9" "e plus haut", {}});
            ok = false;
        }
        for (TableMessage& error : messages.errors) {
            error.page = row.page;
            onMessage(error, true);
        }
        for (TableMessage& note : messages.notes) {
            note.page = row.page;
            onMessage(note, false);
        }
        messages.errors.clear();
        messages.notes.clear();
        if (ok) onRow(row, record);
    });
    if (!malformed.empty()) return malformed;
    if (!headerSeen) return "tableau vide : il faut une ligne d'en-t\xC3\xAAte nommant les colonnes";
    return headerProblem;
}

// The records of a whole decoded table, for ReadRows.
auto RecordsOf(const csv_detail::Format& format) {
    return [&format](const auto& take) { return csv_detail::ForEachRecord(format, take); };
}

}  // namespace

std::string ForEachPageRow(std::string_view bytes, TableUse use, const std::function<void(const PageRow&)>& onRow,
                           const std::function<void(const TableMessage&, bool)>& onMessage, TableLayout* layout) {
    const csv_detail::Format format = csv_detail::DetectFormat(bytes);
    if (layout != nullptr) {
        layout->byPieces = format.encoding == TableEncoding::Utf8 || format.encoding == TableEncoding::Windows1252;
        layout->start = layout->byPieces ? bytes.size() - format.bytes.size() : 0;
        layout->separator = format.separator;
        layout->encoding = format.encoding;
    }
    ColumnMap map;
    return ReadRows(
        RecordsOf(format), use, RowReading::Checked, map,
        [&onRow](const PageRow& row, const CsvRecord&) { onRow(row); }, onMessage);
}

std::string ForEachPageRowInPieces(const TableLayout& layout, const std::function<bool(std::string&)>& more,
                                   TableUse use, const std::function<void(const PageRow&)>& onRow,
                                   const std::function<void(const TableMessage&, bool)>& onMessage) {
    if (!layout.byPieces) return "tableau en UTF-16 : il ne se lit pas par morceaux";
    csv_detail::Format format;
    format.separator = layout.separator;
    format.encoding = layout.encoding;
    // The BOM comes in the first piece, or the first few.
    std::size_t bomLeft = layout.start;
    const auto afterBom = [&more, &bomLeft](std::string& text) {
        const std::size_t held = text.size();
        while (more(text)) {
            const std::size_t skipped = std::min(bomLeft, text.size() - held);
            text.erase(held, skipped);
            bomLeft -= skipped;
            if (text.size() > held) return true;
        }
        return false;
    };
    ColumnMap map;
    return ReadRows(
        [&format, &afterBom](const auto& take) {
            return csv_detail::ForEachRecordInPieces(format, afterBom, take);
        },
        use, RowReading::Checked, map, [&onRow](const PageRow& row, const CsvRecord&) { onRow(row); }, onMessage);
}

PageTable ReadPageTable(std::string_view bytes, TableUse use) {
    PageTable table;
    table.fatal = ForEachPageRow(
        bytes, use, [&table](const PageRow& row) { table.rows.push_back(row); },
        [&table](const TableMessage& message, bool error) {
            (error ? table.errors : table.notes).push_back(message);
        });
    if (!table.fatal.empty()) {
        table.rows.clear();
        table.errors.clear();
        table.notes.clear();
    }
    return table;
}

struct CheckedTable::Reading {
    // Where a good row's record starts in the format's text.
    struct Start {
        std::size_t at;
        int line;
    };
    std::string bytes;
    csv_detail::Format format;  // its views are into bytes
    TableUse use = TableUse::Pages;
    ColumnMap map;
    std::string fatal;
    std::vector<Start> starts;
};

CheckedTable::CheckedTable(std::string bytes, TableUse use,
                           const std::function<void(const TableMessage&, bool)>& onMessage)
    : reading_(std::make_unique<Reading>()) {
    Reading& reading = *reading_;
    reading.bytes = std::move(bytes);
    reading.use = use;
    const auto keepStart = [&reading](const PageRow&, const CsvRecord& record) {
        reading.starts.push_back({record.start, record.line});
    };
    if (csv_detail::HasUtf8Bom(reading.bytes)) {
        // Such a table is UTF-8 or nothing: its rows are read while another core looks at every byte,
        // and their messages are handed on once it is known to be read at all.
        const std::string_view text = reading.bytes;
        std::future<std::string> problem =
            std::async(std::launch::async, [text]() { return csv_detail::Utf8BomProblem(text); });
        reading.format = csv_detail::FormatAfterUtf8Bom(reading.bytes);
        std::vector<std::pair<TableMessage, bool>> messages;
        reading.fatal = ReadRows(RecordsOf(reading.format), use, RowReading::CheckedOnly, reading.map, keepStart,
                                 [&messages](const TableMessage& message, bool isError) {
                                     messages.emplace_back(message, isError);
                                 });
        reading.format.error = problem.get();
        if (reading.format.error.empty()) {
            for (const auto& [message, isError] : messages) onMessage(message, isError);
        } else {
            reading.fatal = reading.format.error;
        }
    } else {
        reading.format = csv_detail::DetectFormat(reading.bytes);
        reading.fatal = ReadRows(RecordsOf(reading.format), use, RowReading::CheckedOnly, reading.map, keepStart, onMessage);
    }
    if (!reading.fatal.empty()) reading.starts.clear();
    reading.starts.shrink_to_fit();
}

CheckedTable::CheckedTable(CheckedTable&&) noexcept = default;
CheckedTable& CheckedTable::operator=(CheckedTable&&) noexcept = default;
CheckedTable::~CheckedTable() = default;

const std::string& CheckedTable::Fatal() const { return reading_->fatal; }

std::size_t CheckedTable::RowCount() const { return reading_->starts.size(); }

PageRow CheckedTable::Row(std::size_t index) const {
    const Reading& reading = *reading_;
    std::size_t at = reading.starts[index].at;
    int line = reading.starts[index].line;
    // Each thread's record keeps its fields' room from row to row, as a whole reading does.
    thread_local CsvRecord record;
    std::string error;
    // Read and checked whole already: the record reads again as it did, and only its values are taken.
    csv_detail::NextRecord(reading.format, at, line, record, error);
    PageTable messages;
    PageRow row;
    bool ok = true;
    ReadRow(record, reading.map, reading.use, messages, row, ok, RowReading::KnownGood);
    return row;
}
