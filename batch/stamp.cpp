#include "stamp.h"

#include <algorithm>
#include <iterator>

#include "extract.h"
#include "form_fields.h"
#include "meta_block.h"
#include "page.h"

namespace {

// One change to the page: the bytes of range give way to text.
struct Edit {
    ByteRange range;
    std::string text;
};

// How the values are written: as the window writes them, or escaped for a page's HTML or XHTML.
enum class Escaping { None, Html, Xhtml };

// A value escaped for a double-quoted attribute; XML wants no raw '<' there either.
std::string EscapeForAttribute(std::string_view value, Escaping escaping) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '<' && escaping == Escaping::Xhtml) {
            out += "&lt;";
        } else {
            out += c;
        }
    }
    return out;
}

// A text escaped for an element's content, such as the title's.
std::string EscapeForText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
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

// What removing a meta takes: an end tag right after it (XHTML), its whole line when it stands alone there.
ByteRange RemovalOf(std::string_view page, const HtmlTag& meta) {
    ByteRange tag = meta.range;
    if (!meta.selfClosing && EqualsIgnoringAsciiCase(page.substr(tag.end, 6), "</meta")) {
        std::size_t close = tag.end + 6;
        while (close < page.size() && IsBlank(page[close])) ++close;
        if (close < page.size() && page[close] == '>') tag.end = close + 1;
    }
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
    return ShownMarkup(page.substr(meta.range.begin, meta.range.end - meta.range.begin), encoding);
}

// A warning when a value of a tag taken over seems unclosed, holding other lines or tags that go with it.
std::optional<std::string> UnclosedValueWarning(std::string_view page, const HtmlTag& meta, Encoding encoding) {
    for (const HtmlAttribute& attribute : meta.attributes) {
        const std::string_view value = attribute.rawValue;
        std::size_t lines = 1;
        for (std::size_t at = 0; at < value.size(); ++at) {
            if (value[at] == '\n' || (value[at] == '\r' && value.substr(at + 1, 1) != "\n")) ++lines;
        }
        const bool holdsTags = value.find('<') != std::string_view::npos;
        // A line break alone is a long value; with a '>' the tag's own end went into it.
        const bool holdsLines = lines > 1 && value.find('>') != std::string_view::npos;
        if (!holdsTags && !holdsLines) continue;
        std::string extent;
        if (lines > 1) extent = "s'\xC3\xA9tend sur " + std::to_string(lines) + " lignes";
        if (holdsTags) extent += std::string(extent.empty() ? "" : " et ") + "englobe d'autres balises";
        return Describe(page, meta, encoding) + " : la valeur de " + Guillemets(ShownMarkup(attribute.name, encoding)) +
               " semble non ferm\xC3\xA9" "e (guillemet manquant) : elle " + extent +
               ", qui disparaissent avec elle";
    }
    return std::nullopt;
}

}  // namespace

std::string_view OutcomeWords(StampOutcome outcome) {
    switch (outcome) {
    case StampOutcome::NewBlock:
        return "nouveau bloc";
    case StampOutcome::Replaced:
        return "bloc remplac\xC3\xA9";
    case StampOutcome::TitleChanged:
        return "bloc inchang\xC3\xA9, titre modifi\xC3\xA9";
    case StampOutcome::Unchanged:
        return "inchang\xC3\xA9";
    default:
        return "refus\xC3\xA9";
    }
}

namespace {

// The form's texts in the encoding, escaped as asked; nothing when a character cannot be held.
std::optional<PageForm> EncodeValues(const PageForm& form, Encoding encoding, Escaping escaping, std::string* problem) {
    PageForm encoded = form;
    for (const FormTextField& field : kFormTextFields) {
        const std::string& value = form.*field.member;
        std::string unmapped;
        std::optional<std::string> bytes = EncodeFromUtf8(
            escaping == Escaping::None ? value : EscapeForAttribute(value, escaping), encoding, &unmapped);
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

}  // namespace

std::optional<PageForm> EncodeForm(const PageForm& form, Encoding encoding, bool escapeForHtml, std::string* problem) {
    return EncodeValues(form, encoding, escapeForHtml ? Escaping::Html : Escaping::None, problem);
}

namespace {

// The new block as the page holds it (its encoding, line ends and tag style, one line end after); caller owns it.
std::string PageBlock(const PageForm& encoded, const PageFacts& facts) {
    MetaBlockStyle style;
    style.charset = facts.declarationEnd ? "" : facts.encoding == Encoding::Utf8 ? "utf-8" : "iso-8859-1";
    style.robotsName = "robots";
    style.selfClosing = facts.xhtml;
    std::string block = BuildMetaBlock(encoded, style);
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
    return block;
}

// Where a new block goes, or nothing: after the encoding declaration, the head tag, or the head's first kept element.
std::optional<std::size_t> Anchor(const PageFacts& facts, const std::vector<ByteRange>& goes) {
    if (facts.declarationEnd) return facts.declarationEnd;
    if (facts.scan.headTag) return facts.scan.headTag->range.end;
    // The parser opened the head itself: a comment before its first element would
    // stand outside it, so the block goes after the head tag the parser ignored
    // there, else after the first element the page keeps.
    if (facts.scan.ignoredHeadTag) return facts.scan.ignoredHeadTag->range.end;
    for (const ByteRange& element : facts.scan.headElements) {
        const bool removed = std::any_of(goes.begin(), goes.end(),
                                         [&](const ByteRange& tag) { return tag.begin == element.begin; });
        if (!removed) return element.end;
    }
    return std::nullopt;
}

}  // namespace

StampResult StampPage(std::string_view page, const PageForm& form) {
    StampResult result;
    const PageFacts facts = ExaminePage(page);
    result.problems = facts.problems;
    if (facts.Refused()) return result;

    std::string problem;
    const std::optional<PageForm> encoded =
        EncodeValues(form, facts.encoding, facts.xhtml ? Escaping::Xhtml : Escaping::Html, &problem);
    if (!encoded) {
        result.problems.push_back(problem + " (encodage de la page)");
        return result;
    }
    const std::string block = PageBlock(*encoded, facts);

    std::vector<Edit> edits;
    // The head's first title says the row's title, as a browser shows it; a page without one gets one after the block.
    const std::string escapedTitle = EscapeForText(form.title);
    const std::string titleText =
        facts.encoding == Encoding::Utf8 ? escapedTitle : Utf8ToWindows1252WithReferences(escapedTitle);
    std::string titleLine;
    std::string oldTitle;
    if (const std::optional<ByteRange>& title = facts.scan.titleText) {
        oldTitle = CollapseWhitespace(
            DecodeHtmlValue(page.substr(title->begin, title->end - title->begin), facts.encoding, false));
        if (oldTitle != CollapseWhitespace(form.title)) edits.push_back({*title, titleText});
    } else {
        titleLine = "<title>" + titleText + "</title>" + std::string(facts.lineEnd);
    }
    if (!edits.empty() || !titleLine.empty()) result.titleChange.emplace(ShownText(oldTitle), ShownText(form.title));

    std::vector<ByteRange> goes;  // the page's own tags the block takes over
    const auto lostWithEmptyColumn = [&](const HtmlTag& meta, const BlockTag& tag) {
        if (!ColumnIsEmpty(form, tag.column)) return;
        result.warnings.push_back(Describe(page, meta, facts.encoding) + " dispara\xC3\xAEt alors que la colonne " +
                                  Guillemets(tag.column) + " est vide : sa valeur sera perdue");
    };
    // A tag the block takes over is listed, with a warning when its value seems to run on.
    const auto listRemoved = [&](const HtmlTag& meta) {
        result.removed.push_back(Describe(page, meta, facts.encoding));
        if (auto warning = UnclosedValueWarning(page, meta, facts.encoding)) {
            result.warnings.push_back(std::move(*warning));
        }
    };
    // The block's content-type line takes over the page's own content-types that name no charset.
    const bool writesContentType = !facts.declarationEnd;
    bool blockTagSeen[std::size(kBlockTags)] = {};
    bool declarationSeen = false;
    for (const HtmlTag& meta : facts.scan.metas) {
        const BlockTag* tag = BlockTagOf(meta);
        const bool bareContentType = writesContentType && IsContentTypeWithoutCharset(meta);
        const bool declaration = DeclaredCharset(meta).has_value() || bareContentType;
        if (facts.InBlock(meta.range)) {
            // The old block goes as a whole. A tag the new block writes again goes unsaid;
            // one it drops, or one a block never holds or holds twice (added by hand), is listed.
            bool* seen = declaration ? &declarationSeen
                         : tag != nullptr ? &blockTagSeen[static_cast<std::size_t>(tag - kBlockTags)]
                                          : nullptr;
            const bool firstOfItsKind = seen != nullptr && !*seen;
            if (seen != nullptr) *seen = true;
            if (firstOfItsKind && (tag == nullptr || !ColumnIsEmpty(form, tag->column))) continue;
            listRemoved(meta);
            if (tag != nullptr) {
                lostWithEmptyColumn(meta, *tag);
            } else if (!declaration) {
                result.warnings.push_back(Describe(page, meta, facts.encoding) +
                                          " dispara\xC3\xAEt avec l'ancien bloc, qui n'\xC3\xA9" "crit pas cette "
                                          "balise : sa valeur sera perdue");
            }
            continue;
        }
        // The page's encoding declaration stays, whatever other attribute it has.
        if (!bareContentType && (tag == nullptr || declaration)) continue;
        // The page's own robots tags stay unless the row says what robots should do.
        if (tag != nullptr && tag->column == "robots" && form.robots == RobotsChoice::None) continue;
        goes.push_back(meta.range);
        // What stood first leaves a line end: an XML declaration after it must not become the page's
        // start, nor its first line end change.
        const ByteRange removal = RemovalOf(page, meta);
        const bool first = removal.begin == (facts.scan.hasBom ? kUtf8Bom.size() : 0);
        edits.push_back({removal, first ? std::string(facts.lineEnd) : std::string()});
        listRemoved(meta);
        if (tag != nullptr) lostWithEmptyColumn(meta, *tag);
    }

    bool blockStays = false;
    if (facts.block) {
        // The line end the block was written with, even a lone CR before the page's own LF.
        std::size_t end = facts.block->end;
        end += page.compare(end, facts.lineEnd.size(), facts.lineEnd) == 0 ? facts.lineEnd.size()
                                                                            : LineEndLength(page, end);
        blockStays = goes.empty() && page.compare(facts.block->begin, end - facts.block->begin, block) == 0;
        edits.push_back({{facts.block->begin, end}, block + titleLine});
    } else {
        const std::optional<std::size_t> anchor = Anchor(facts, goes);
        if (!anchor) {
            StampResult refused;
            refused.problems.push_back("pas de balise <head>, et la t\xC3\xAAte que le navigateur ouvre de "
                                       "lui-m\xC3\xAAme ne garde aucune balise apr\xC3\xA8s laquelle placer le "
                                       "bloc : ajoutez <head>");
            return refused;
        }
        std::size_t after = *anchor;
        while (after < page.size() && IsBlank(page[after])) ++after;
        const std::size_t endLength = LineEndLength(page, after);
        if (endLength > 0) {
            edits.push_back({{after + endLength, after + endLength}, block + titleLine});
        } else {
            edits.push_back({{*anchor, *anchor}, std::string(facts.lineEnd) + block + titleLine});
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
        return result;
    }
    if (blockStays) {
        result.outcome = StampOutcome::TitleChanged;
    } else {
        result.outcome = facts.block ? StampOutcome::Replaced : StampOutcome::NewBlock;
    }
    result.page = std::move(stamped);
    return result;
}
