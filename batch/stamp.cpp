#include "stamp.h"

#include <algorithm>
#include <cctype>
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

// A text escaped for an element's content, such as the title's; in XML "]]>" may not stand in text.
std::string EscapeForText(std::string_view text, Escaping escaping) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>' && escaping == Escaping::Xhtml) {
            out += "&gt;";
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

// A meta with the end tag XHTML pages may give it, white space between them.
ByteRange WithEndTag(std::string_view page, const HtmlTag& meta) {
    ByteRange tag = meta.range;
    if (meta.selfClosing) return tag;
    std::size_t end = tag.end;
    while (end < page.size() && (IsBlank(page[end]) || page[end] == '\n' || page[end] == '\r')) ++end;
    if (EqualsIgnoringAsciiCase(page.substr(end, 6), "</meta")) {
        std::size_t close = end + 6;
        while (close < page.size() && IsBlank(page[close])) ++close;
        if (close < page.size() && page[close] == '>') tag.end = close + 1;
    }
    return tag;
}

// What removing a meta takes: an end tag right after it (XHTML), its whole line when it stands alone there.
ByteRange RemovalOf(std::string_view page, const HtmlTag& meta) {
    const ByteRange tag = WithEndTag(page, meta);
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
        bool holdsTags = false;
        for (std::size_t at = value.find('<'); at != std::string_view::npos && !holdsTags; at = value.find('<', at + 1)) {
            const char next = at + 1 < value.size() ? value[at + 1] : '\0';
            holdsTags = std::isalpha(static_cast<unsigned char>(next)) != 0 || next == '/' || next == '!';
        }
        // A line break alone is a long value; with a '>' the tag's own end went into it.
        const bool holdsLines = lines > 1 && value.find('>') != std::string_view::npos;
        if (!holdsTags && !holdsLines) continue;
        std::string extent;
        if (lines > 1) extent = "s'\xC3\xA9tend sur " + std::to_string(lines) + " lignes";
        if (holdsTags) extent += std::string(extent.empty() ? "" : " et ") + "englobe d'autres balises";
        // Tags taken with it would be lost, and the page would read otherwise: it is refused.
        return Describe(page, meta, encoding) + " : la valeur de " + Guillemets(ShownMarkup(attribute.name, encoding)) +
               " semble non ferm\xC3\xA9" "e (guillemet manquant) : elle " + extent +
               (holdsTags ? ", qui dispara\xC3\xAEtraient avec elle ; fermez le guillemet"
                          : ", qui disparaissent avec elle");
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

// The form's texts in the encoding, escaped as asked; nothing when a character cannot be held. In a
// page a character its encoding lacks is a numeric reference (latin1Only: those of 0x80 to 0x9F too).
std::optional<PageForm> EncodeValues(const PageForm& form, Encoding encoding, Escaping escaping, std::string* problem,
                                     bool latin1Only = false) {
    PageForm encoded = form;
    for (const FormTextField& field : kFormTextFields) {
        const std::string& value = form.*field.member;
        if (escaping != Escaping::None && encoding == Encoding::Windows1252) {
            encoded.*field.member = Utf8ToWindows1252WithReferences(EscapeForAttribute(value, escaping), latin1Only);
            continue;
        }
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
        const bool removed = facts.InBlock(element) || std::any_of(goes.begin(), goes.end(), [&](const ByteRange& tag) {
                                 return tag.begin == element.begin;
                             });
        if (!removed) return element.end;
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The row's value of a column, as a text to compare: a choice as the block would write it.
std::string ColumnValue(const PageForm& form, std::string_view column) {
    for (const FormTextField& field : kFormTextFields) {
        if (field.column == column) return form.*field.member;
    }
    if (column == "robots") return std::to_string(static_cast<int>(form.robots));
    if (column == "langue") return std::to_string(static_cast<int>(form.language));
    if (column == "sans-cache") return form.noCache ? "1" : "";
    return form.noCacheNoHistory ? "1" : "";
}

// Whether two forms say the same for a column, as their ColumnValue compare, without making either text.
bool SameColumnValue(const PageForm& a, const PageForm& b, std::string_view column) {
    for (const FormTextField& field : kFormTextFields) {
        if (field.column == column) return a.*field.member == b.*field.member;
    }
    if (column == "robots") return a.robots == b.robots;
    if (column == "langue") return a.language == b.language;
    if (column == "sans-cache") return a.noCache == b.noCache;
    return a.noCacheNoHistory == b.noCacheNoHistory;
}

bool IsChoiceColumn(std::string_view column) {
    return column == "robots" || column == "langue" || column == "sans-cache" || column == "sans-historique";
}

std::string Digits(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

// The value a page's tag says for its column, compared as the row's (NormalValue); nothing for a choice the
// table cannot say.
std::optional<std::string> TagColumnValue(const BlockTag& tag, const std::string& value) {
    PageForm form;
    if (tag.column == "robots") {
        const std::optional<RobotsChoice> choice = RobotsChoiceOf(value);
        if (!choice) return std::nullopt;
        form.robots = *choice;
    } else if (tag.column == "langue") {
        const std::optional<LanguageChoice> choice = LanguageChoiceOf(value);
        if (!choice) return std::nullopt;
        form.language = *choice;
    } else if (tag.column == "sans-cache" || tag.column == "sans-historique") {
        if (!IsNoCacheValue(value)) return std::nullopt;
        form.noCache = form.noCacheNoHistory = true;
    } else if (tag.column == "revisite") {
        return Digits(value);
    } else {
        return CollapseWhitespace(value);
    }
    return ColumnValue(form, tag.column);
}

// The row's value of a tag's column, compared as TagColumnValue's.
std::string NormalValue(const PageForm& form, const BlockTag& tag) {
    const std::string value = ColumnValue(form, tag.column);
    return IsChoiceColumn(tag.column) ? value : *TagColumnValue(tag, value);
}

// Leaves a column out of the form: the block does not write it.
void Blank(PageForm& form, std::string_view column) {
    for (const FormTextField& field : kFormTextFields) {
        if (field.column == column) form.*field.member = std::string();
    }
    if (column == "robots") form.robots = RobotsChoice::None;
    if (column == "langue") form.language = LanguageChoice::None;
    if (column == "sans-cache") form.noCache = false;
    if (column == "sans-historique") form.noCacheNoHistory = false;
}

}  // namespace

StampResult StampPage(std::string_view page, const PageForm& form, std::string room) {
    StampResult result;
    const PageFacts facts = ExaminePage(page);
    result.problems = facts.problems;
    if (facts.Refused()) return result;
    if (facts.templateInstance && !facts.templateHead) {
        result.problems.emplace_back(
            "page faite d'un mod\xC3\xA8le, sans r\xC3\xA9gion modifiable \xC2\xAB head \xC2\xBB dans sa t\xC3\xAAte : "
            "la prochaine mise \xC3\xA0 jour du mod\xC3\xA8le effacerait le bloc ; ajoutez au mod\xC3\xA8le "
            "<!-- InstanceBeginEditable name=\"head\" --><!-- InstanceEndEditable --> dans sa t\xC3\xAAte");
        return result;
    }
    if (facts.xhtml) {
        // XML has no place for these characters, even as references.
        for (const FormTextField& field : kFormTextFields) {
            const auto found = FirstNonCharacter(form.*field.member);
            if (!found) continue;
            static const char kHex[] = "0123456789ABCDEF";
            std::string code;
            for (char32_t c = found->first; c != 0 || code.size() < 4; c >>= 4) code.insert(code.begin(), kHex[c & 0xF]);
            result.problems.push_back("colonne " + Guillemets(field.column) + " : le caract\xC3\xA8re U+" + code +
                                      " (caract\xC3\xA8re " + std::to_string(found->second) +
                                      ") n'est pas permis dans une page XHTML");
            return result;
        }
    }

    const PageValues values = ReadPageValues(page, facts);
    const ExtractedPage current = ExtractValues(page, facts, values);
    // The title is what the <title> element says: a page with only a Title meta gets one.
    const std::string rowTitle = CollapseWhitespace(form.title);
    const auto changed = [&](std::string_view column) {
        if (column == "titre" && values.title != rowTitle) return true;
        return !SameColumnValue(form, current.form, column);
    };
    bool anyChanged = false;
    for (const BlockTag& tag : kBlockTags) anyChanged = anyChanged || changed(tag.column);
    // What extraire read, given back: the page stays as it is, its block and its own tags alike.
    if (facts.block && !anyChanged) {
        result.outcome = StampOutcome::Unchanged;
        return result;
    }

    // The block writes the row's values, but an optional one the row leaves as the page's own tag
    // says it: that tag keeps saying it, outside the block.
    PageForm blockForm = form;
    if (facts.block) {
        for (std::size_t i = 0; i < std::size(kBlockTags); ++i) {
            const std::string_view column = kBlockTags[i].column;
            const bool alwaysWritten =
                column == "titre" || column == "url" || column == "description" || column == "mots-cles";
            const PageTagValue* read = ValueRead(values, i);
            if (!changed(column) && !alwaysWritten && read != nullptr && !read->inBlock) Blank(blockForm, column);
        }
    }
    const Escaping escaping = facts.xhtml ? Escaping::Xhtml : Escaping::Html;
    std::string problem;
    const std::optional<PageForm> encoded =
        EncodeValues(blockForm, facts.encoding, escaping, &problem, facts.latin1Only);
    if (!encoded) {
        result.problems.push_back(problem + " (encodage de la page)");
        return result;
    }
    std::string block = PageBlock(*encoded, facts);

    std::vector<Edit> edits;
    // The head's first title says the row's title, as a browser shows it; a page without one gets one after the block.
    const std::string escapedTitle = EscapeForText(form.title, escaping);
    const std::string titleText = facts.encoding == Encoding::Utf8
                                      ? escapedTitle
                                      : Utf8ToWindows1252WithReferences(escapedTitle, facts.latin1Only);
    std::string titleLine;
    const std::string& oldTitle = values.title;
    if (const std::optional<ByteRange>& title = facts.scan.titleText) {
        if (oldTitle != rowTitle) {
            if (facts.scan.titleEmptyElement) {
                edits.push_back({*facts.scan.titleTag, "<title>" + titleText + "</title>"});
            } else {
                edits.push_back({*title, titleText});
            }
        }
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
    // A tag that goes is listed, with a warning when its value seems to run on.
    std::vector<std::string> swallowing;  // tags taken over whose unclosed value holds other tags
    const auto listRemoved = [&](const HtmlTag& meta) {
        result.removed.push_back(Describe(page, meta, facts.encoding));
        if (auto warning = UnclosedValueWarning(page, meta, facts.encoding)) {
            (warning->find("fermez le guillemet") != std::string::npos ? swallowing : result.warnings)
                .push_back(std::move(*warning));
        }
    };
    const auto readOf = [&](const HtmlTag& meta, const BlockTag* tag) -> const PageTagValue* {
        if (tag == nullptr) return nullptr;
        for (const PageTagValue& read : values.tags[static_cast<std::size_t>(tag - kBlockTags)]) {
            if (read.meta == &meta) return &read;
        }
        return nullptr;
    };
    std::string carried;  // tags of the old block the new one does not write, kept as they were after it
    // The block's content-type line takes over the page's own content-types that name no charset.
    const bool writesContentType = !facts.declarationEnd;
    bool blockTagSeen[std::size(kBlockTags)] = {};
    bool declarationSeen = false;
    for (const HtmlTag& meta : facts.scan.metas) {
        const BlockTag* tag = BlockTagOf(meta);
        const PageTagValue* read = readOf(meta, tag);
        const bool bareContentType = writesContentType && IsContentTypeWithoutCharset(meta);
        const bool declaration = DeclaredCharset(meta).has_value() || bareContentType;
        if (facts.InBlock(meta.range)) {
            // The old block goes as a whole, the new one writes its tags again. A declaration it
            // holds twice goes; a tag whose column the row changes goes, named; any other tag the
            // new block does not write (added by hand, or a value the table cannot say) stays.
            if (declaration) {
                if (declarationSeen) listRemoved(meta);
                declarationSeen = true;
                continue;
            }
            if (tag != nullptr) {
                const std::size_t index = static_cast<std::size_t>(tag - kBlockTags);
                const bool first = !blockTagSeen[index];
                blockTagSeen[index] = true;
                const bool rewritten =
                    first && !ColumnIsEmpty(blockForm, tag->column) && TagColumnValue(*tag, read->value);
                if (rewritten) continue;
                // A second tag saying what the new block says goes: it would only say it twice.
                const bool repeated = !ColumnIsEmpty(blockForm, tag->column) &&
                                      TagColumnValue(*tag, read->value) == NormalValue(blockForm, *tag);
                if (changed(tag->column) || repeated) {
                    listRemoved(meta);
                    lostWithEmptyColumn(meta, *tag);
                    continue;
                }
            }
            const ByteRange kept = WithEndTag(page, meta);
            carried += std::string(page.substr(kept.begin, kept.end - kept.begin)) + std::string(facts.lineEnd);
            continue;
        }
        // The page's encoding declaration stays, whatever other attribute it has.
        if (!bareContentType && (tag == nullptr || declaration)) continue;
        if (tag != nullptr) {
            // A choice the row leaves unset keeps the page's own tags; a value the row leaves as the
            // page says it keeps them too, unless the block, written anew, says the very same.
            if (IsChoiceColumn(tag->column) && ColumnIsEmpty(form, tag->column)) continue;
            const bool takenOver = !ColumnIsEmpty(blockForm, tag->column) &&
                                   TagColumnValue(*tag, read->value) == NormalValue(blockForm, *tag);
            if (!changed(tag->column) && !takenOver) continue;
        }
        goes.push_back(meta.range);
        // What stood first leaves a line end: an XML declaration after it must not become the page's
        // start, nor its first line end change.
        const ByteRange removal = RemovalOf(page, meta);
        const bool first = removal.begin == (facts.scan.hasBom ? kUtf8Bom.size() : 0);
        edits.push_back({removal, first ? std::string(facts.lineEnd) : std::string()});
        listRemoved(meta);
        if (tag != nullptr) lostWithEmptyColumn(meta, *tag);
    }
    block += carried;
    if (!swallowing.empty()) {
        StampResult refused;
        refused.problems = std::move(swallowing);
        return refused;
    }

    bool blockStays = false;
    // In a page made from a template the block belongs in the head's editable region.
    const bool blockOutsideRegion =
        facts.block && facts.templateHead &&
        (facts.block->begin < *facts.templateHead ||
         page.substr(*facts.templateHead, facts.block->begin - *facts.templateHead).find("InstanceEndEditable") !=
             std::string_view::npos);
    // A head the parser opens itself at a tag that goes opens at the next one kept: a block before
    // that would stand outside it, so it moves after it, as a new block would.
    const auto kept = [&](const ByteRange& element) {
        return std::none_of(goes.begin(), goes.end(), [&](const ByteRange& tag) { return tag.begin == element.begin; });
    };
    const bool headOpensAfterBlock =
        facts.block && !facts.scan.headTag && facts.scan.impliedHead &&
        std::none_of(facts.scan.headElements.begin(), facts.scan.headElements.end(),
                     [&](const ByteRange& element) { return element.begin < facts.block->begin && kept(element); });
    if (facts.block && !blockOutsideRegion && !headOpensAfterBlock) {
        // The line end the block was written with, even a lone CR before the page's own LF.
        std::size_t end = facts.block->end;
        end += page.compare(end, facts.lineEnd.size(), facts.lineEnd) == 0 ? facts.lineEnd.size()
                                                                            : LineEndLength(page, end);
        blockStays = goes.empty() && page.compare(facts.block->begin, end - facts.block->begin, block) == 0;
        edits.push_back({{facts.block->begin, end}, block + titleLine});
    } else {
        if (facts.block) {
            std::size_t end = facts.block->end;
            end += LineEndLength(page, end);
            edits.push_back({{facts.block->begin, end}, std::string()});
        }
        const std::optional<std::size_t> anchor = facts.templateHead ? facts.templateHead : Anchor(facts, goes);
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

    std::string stamped = std::move(room);
    stamped.clear();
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
    // A head the parser opens itself starts at its first element: the template's own tags before its editable
    // region all taken over, the block's first comment would come before the head opens, outside it.
    if (facts.templateHead && !facts.scan.headTag) {
        const PageFacts after = ExaminePage(stamped);
        if (!after.block || after.Refused()) {
            result.problems.emplace_back(
                "page faite d'un mod\xC3\xA8le, sans balise <head> : le bloc commencerait hors de la t\xC3\xAAte ; "
                "ajoutez <head> au d\xC3\xA9" "but de sa t\xC3\xAAte");
            return result;
        }
    }
    if (blockStays) {
        result.outcome = StampOutcome::TitleChanged;
    } else {
        result.outcome = facts.block ? StampOutcome::Replaced : StampOutcome::NewBlock;
    }
    result.page = std::move(stamped);
    return result;
}
