#include "stamp.h"

#include <algorithm>

#include "form_fields.h"
#include "meta_block.h"
#include "page.h"

namespace {

// One change to the page: the bytes of range give way to text.
struct Edit {
    ByteRange range;
    std::string text;
};

std::string EscapeForAttribute(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            out += c;
        }
    }
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Length of the line end at `at` (CR LF, LF or CR), 0 when none.
std::size_t LineEndLength(std::string_view page, std::size_t at) {
    if (page.substr(at, 2) == "\r\n") return 2;
    return at < page.size() && (page[at] == '\n' || page[at] == '\r') ? 1 : 0;
}

// What removing a meta tag takes: its whole line when nothing but blanks stands beside it.
ByteRange RemovalOf(std::string_view page, const ByteRange& tag) {
    std::size_t lineStart = tag.begin;
    while (lineStart > 0 && IsBlank(page[lineStart - 1])) --lineStart;
    const bool aloneBefore = lineStart == 0 || page[lineStart - 1] == '\n' || page[lineStart - 1] == '\r';
    std::size_t lineEnd = tag.end;
    while (lineEnd < page.size() && IsBlank(page[lineEnd])) ++lineEnd;
    const std::size_t endLength = LineEndLength(page, lineEnd);
    if (aloneBefore && (endLength > 0 || lineEnd == page.size())) return {lineStart, lineEnd + endLength};
    return tag;
}

// Whether the form leaves the column that feeds a tag empty.
bool ColumnIsEmpty(const PageForm& form, std::string_view column) {
    for (const FormTextField& field : kFormTextFields) {
        if (field.column == column) return (form.*field.member).empty();
    }
    if (column == "robots") return form.robots == RobotsChoice::None;
    if (column == "langue") return form.language == LanguageChoice::None;
    if (column == "sans-cache") return !form.noCache;
    return !form.noCacheNoHistory;
}

// The tag as the report shows it, such as <meta name="Description">, in UTF-8.
std::string Describe(std::string_view page, const HtmlTag& meta, Encoding encoding) {
    std::string text = DecodeToUtf8(page.substr(meta.range.begin, meta.range.end - meta.range.begin), encoding);
    constexpr std::size_t kShown = 80;
    if (CountCharacters(text) > kShown) text = std::string(FirstCharacters(text, kShown)) + "\xE2\x80\xA6";
    return text;
}

}  // namespace

std::string_view OutcomeWords(StampOutcome outcome) {
    switch (outcome) {
    case StampOutcome::NewBlock:
        return "nouveau bloc";
    case StampOutcome::Replaced:
        return "bloc remplac\xC3\xA9";
    case StampOutcome::Unchanged:
        return "inchang\xC3\xA9";
    default:
        return "refus\xC3\xA9";
    }
}

std::optional<PageForm> EncodeForm(const PageForm& form, Encoding encoding, bool escapeForHtml, std::string* problem) {
    PageForm encoded = form;
    for (const FormTextField& field : kFormTextFields) {
        const std::string& value = form.*field.member;
        std::string unmapped;
        std::optional<std::string> bytes = EncodeFromUtf8(escapeForHtml ? EscapeForAttribute(value) : value, encoding,
                                                          &unmapped);
        if (!bytes) {
            if (problem != nullptr) {
                *problem = "colonne " + Guillemets(field.column) + " : le caract\xC3\xA8re " + Guillemets(unmapped) +
                           " n'existe pas en Windows-1252";
            }
            return std::nullopt;
        }
        encoded.*field.member = std::move(*bytes);
    }
    return encoded;
}

namespace {

// One pass of StampPage: the block in, the head's own tags out, as the page is scanned now.
// headEndedInBlock tells whether the head ended inside the page's old block.
StampResult StampOnce(std::string_view page, const PageForm& form, bool& headEndedInBlock) {
    StampResult result;
    const PageFacts facts = ExaminePage(page);
    headEndedInBlock = facts.block && facts.scan.headEnd >= facts.block->begin && facts.scan.headEnd < facts.block->end;
    result.problems = facts.problems;
    if (facts.Refused()) return result;

    std::string problem;
    const std::optional<PageForm> encoded = EncodeForm(form, facts.encoding, true, &problem);
    if (!encoded) {
        result.problems.push_back(problem + " (encodage de la page)");
        return result;
    }
    const std::string_view charset = facts.declarationEnd ? ""
                                     : facts.encoding == Encoding::Utf8 ? "utf-8"
                                                                        : "iso-8859-1";
    std::string block = BuildMetaBlock(*encoded, charset);
    if (facts.lineEnd != "\r\n") {
        // No value holds a line break, so every CR LF of the block is one of its line ends.
        std::string converted;
        converted.reserve(block.size());
        std::size_t from = 0;
        for (std::size_t at; (at = block.find("\r\n", from)) != std::string::npos; from = at + 2) {
            converted.append(block, from, at - from);
            converted += facts.lineEnd;
        }
        converted.append(std::string_view(block).substr(from));
        block = std::move(converted);
    }
    block += facts.lineEnd;

    std::vector<Edit> edits;
    if (facts.block) {
        const std::size_t end = facts.block->end + LineEndLength(page, facts.block->end);
        edits.push_back({{facts.block->begin, end}, block});
    } else {
        const std::size_t anchor = facts.declarationEnd.value_or(facts.scan.headTag->range.end);
        std::size_t after = anchor;
        while (after < page.size() && IsBlank(page[after])) ++after;
        const std::size_t endLength = LineEndLength(page, after);
        if (endLength > 0) {
            edits.push_back({{after + endLength, after + endLength}, block});
        } else {
            edits.push_back({{anchor, anchor}, std::string(facts.lineEnd) + block});
        }
    }
    for (const HtmlTag& meta : facts.scan.metas) {
        const BlockTag* tag = BlockTagOf(meta);
        // The page's encoding declaration stays, whatever other attribute it has.
        if (tag == nullptr || facts.InBlock(meta.range) || DeclaredCharset(meta)) continue;
        edits.push_back({RemovalOf(page, meta.range), ""});
        result.removed.push_back(Describe(page, meta, facts.encoding));
        if (ColumnIsEmpty(form, tag->column)) {
            result.warnings.push_back(Describe(page, meta, facts.encoding) + " dispara\xC3\xAEt alors que la colonne " +
                                      Guillemets(tag->column) + " est vide : sa valeur sera perdue");
        }
    }
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.range.begin != b.range.begin ? a.range.begin < b.range.begin : a.range.end < b.range.end;
    });

    std::string stamped;
    stamped.reserve(page.size() + block.size());
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        const std::size_t begin = std::max(edit.range.begin, at);  // a removed line may hold the anchor's end
        stamped.append(page.substr(at, begin - at));
        stamped += edit.text;
        at = std::max(at, edit.range.end);
    }
    stamped.append(page.substr(at));

    if (stamped == page) {
        result.outcome = StampOutcome::Unchanged;
    } else {
        result.outcome = facts.block ? StampOutcome::Replaced : StampOutcome::NewBlock;
        result.page = std::move(stamped);
    }
    return result;
}

}  // namespace

StampResult StampPage(std::string_view page, const PageForm& form) {
    bool headEndedInBlock = false;
    StampResult result = StampOnce(page, form, headEndedInBlock);
    if (result.outcome != StampOutcome::Replaced || !headEndedInBlock) return result;
    // The old block held markup that ended the head early; with the new block
    // in its place more of the page is head, whose tags the block takes over too.
    StampResult again = StampOnce(result.page, form, headEndedInBlock);
    if (again.outcome == StampOutcome::Replaced) {
        result.page = std::move(again.page);
        result.removed.insert(result.removed.end(), again.removed.begin(), again.removed.end());
        result.warnings.insert(result.warnings.end(), again.warnings.begin(), again.warnings.end());
    }
    return result;
}
