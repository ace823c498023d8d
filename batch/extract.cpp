/*
 * Turns a page that ExaminePage has accepted into a filled form. ReadPageValues collects, in page
 * order, the decoded content of each meta of a block tag kind and the text of the <title>.
 * ExtractValues then maps those values onto the form and records what could not be mapped: robots
 * tags that disagree, values outside the known choices, second tags that say something else,
 * control characters read as spaces, and the first meta that keeps engines out. ExtractPage runs
 * both steps. For a refused page the result carries only the page's problems.
 */
#include "extract.h"

#include <algorithm>
#include <array>
#include <optional>

#include "char_refs.h"
#include "form_fields.h"
#include "page.h"

namespace {

// HTML's ASCII white space; a vertical tab is not part of it.
bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The value of a tag the block writes, from the first meta of that kind.
struct TagValues {
    std::optional<std::string> values[std::size(kBlockTags)];
};

// Pointer difference, so the tag must be an element of kBlockTags itself.
std::size_t IndexOf(const BlockTag* tag) { return static_cast<std::size_t>(tag - kBlockTags); }

}  // namespace

std::string DecodeHtmlValue(std::string_view raw, Encoding encoding, bool inAttributeValue) {
    // Most values hold no line end, NUL or reference: only their encoding is read.
    if (raw.find('\r') == std::string_view::npos && raw.find('\0') == std::string_view::npos &&
        raw.find('&') == std::string_view::npos) {
        return DecodeToUtf8(raw, encoding);
    }
    // CR LF and lone CR become one LF, and NUL becomes U+FFFD, before references are decoded:
    // "a\r\nb\rc" gives "a\nb\nc", while "&#13;" still yields a CR, since references come last.
    const std::string utf8 = DecodeToUtf8(raw, encoding);
    std::string normalised;
    normalised.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        if (c == '\r') {
            normalised += '\n';
            if (at + 1 < utf8.size() && utf8[at + 1] == '\n') ++at;
        } else if (c == '\0') {
            normalised += "\xEF\xBF\xBD";
        } else {
            normalised += c;
        }
    }
    return DecodeCharacterReferences(normalised, inAttributeValue);
}

// Returns the text with each run of HTML white space made one space and none at either end: " a
// b\n" gives "a b".
std::string CollapseWhitespace(std::string_view text) {
    // Most texts are so already: words between single spaces, none at either end.
    bool collapsed = true;
    for (std::size_t at = 0; at < text.size() && collapsed; ++at) {
        if (IsHtmlSpace(text[at])) {
            // Each white-space byte must be a single ' ' with text on both sides; a tab, a double
            // space or an edge space sends the text to the rebuild.
            collapsed = text[at] == ' ' && at > 0 && at + 1 < text.size() && text[at + 1] != ' ';
        }
    }
    if (collapsed) return std::string(text);
    std::string out;
    bool pendingSpace = false;
    for (const char c : text) {
        if (IsHtmlSpace(c)) {
            // The space is written only before the next word, so leading and trailing white space
            // never reaches out.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

// Words are split on white space and commas after ASCII lowercasing, and any word besides index,
// follow, all and nofollow gives no choice. So "INDEX, follow" and "all" give AllPages,
// "index,nofollow" gives FirstPageOnly, and "noindex", "all,nofollow", "follow" and an empty value
// give nullopt.
std::optional<RobotsChoice> RobotsChoiceOf(std::string_view value) {
    bool index = false;
    bool follow = false;
    bool all = false;
    bool nofollow = false;
    bool other = false;
    const std::string folded = AsciiLower(value);
    for (std::size_t at = 0; at < folded.size();) {
        if (IsHtmlSpace(folded[at]) || folded[at] == ',') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < folded.size() && !IsHtmlSpace(folded[end]) && folded[end] != ',') ++end;
        const std::string_view word = std::string_view(folded).substr(at, end - at);
        index = index || word == "index";
        follow = follow || word == "follow";
        all = all || word == "all";
        nofollow = nofollow || word == "nofollow";
        other = other || (word != "index" && word != "follow" && word != "all" && word != "nofollow");
        at = end;
    }
    if (other) return std::nullopt;
    if (!nofollow && (all || (index && follow))) return RobotsChoice::AllPages;
    if (index && nofollow && !follow && !all) return RobotsChoice::FirstPageOnly;
    return std::nullopt;
}

namespace {

// How many bytes at text[at] SpaceControls makes one space: a line break, a control character (C0 but tab,
// DEL, C1) or U+FFFD (a NUL, as the parser reads it); 0 for any other character.
std::size_t ControlLength(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c != 0x7F && c != 0xC2 && c != 0xEF) return 0;  // at once for nearly every byte
    if ((c < 0x20 && c != '\t') || c == 0x7F) return 1;
    // C1 controls U+0080 to U+009F are the UTF-8 pairs C2 80 to C2 9F.
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0) return 2;
    return c == 0xEF && text.substr(at, 3) == "\xEF\xBF\xBD" ? 3 : 0;
}

// The bytes at which ControlLength may find something: nearly every byte is looked at once, in a table.
constexpr std::array<bool, 256> kMayStartControl = [] {
    std::array<bool, 256> may{};
    for (std::size_t c = 0; c < 0x20; ++c) may[c] = true;
    may[0x7F] = may[0xC2] = may[0xEF] = true;
    return may;
}();

// Line breaks and control characters made spaces, as a row holds none; true when there was a control character.
bool SpaceControls(std::string& text) {
    std::size_t at = 0;
    while (at < text.size() &&
           (!kMayStartControl[static_cast<unsigned char>(text[at])] || ControlLength(text, at) == 0)) {
        ++at;
    }
    if (at == text.size()) return false;  // most texts: nothing to change
    // Rewritten in place: a space is never longer than what it replaces.
    bool found = false;
    std::size_t kept = at;
    while (at < text.size()) {
        const std::size_t length = ControlLength(text, at);
        if (length == 0) {
            text[kept++] = text[at++];
            continue;
        }
        // Line breaks become spaces without counting as control characters; other C0 bytes, DEL,
        // C1 and U+FFFD do count.
        found = found || (text[at] != '\n' && text[at] != '\r');
        text[kept++] = ' ';
        at += length;
    }
    text.resize(kept);
    return found;
}

// One past the last index of kBlockTags when no tag has that column.
std::size_t IndexOfColumn(std::string_view column) {
    for (std::size_t i = 0; i < std::size(kBlockTags); ++i) {
        if (kBlockTags[i].column == column) return i;
    }
    return std::size(kBlockTags);
}

// Whether a meta tag names robots, or one search engine's robot, and keeps it from indexing the page.
bool ClosesToEngines(const HtmlTag& meta) {
    const std::optional<std::string_view> name = meta.Attribute("name");
    if (!name) return false;
    // The name is compared after trimming and lowercasing, so "GoogleBot" (ends in "bot") and
    // "googlebot-news" (holds "bot-") both count.
    const std::string folded = AsciiLower(TrimAsciiSpace(*name));
    const bool robots = folded == "robots" || folded == "robot" || folded == "slurp" ||
                        (folded.size() >= 3 && folded.compare(folded.size() - 3, 3, "bot") == 0) ||
                        folded.find("bot-") != std::string::npos;
    if (!robots) return false;
    const std::string content = AsciiLower(meta.Attribute("content").value_or(""));
    // Only the words noindex and none close the page; "index,nofollow" does not.
    for (std::size_t at = 0; at < content.size();) {
        if (IsHtmlSpace(content[at]) || content[at] == ',') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < content.size() && !IsHtmlSpace(content[end]) && content[end] != ',') ++end;
        const std::string_view word = std::string_view(content).substr(at, end - at);
        if (word == "noindex" || word == "none") return true;
        at = end;
    }
    return false;
}

}  // namespace

// Only exactly "fr" or "en" after trimming and lowercasing: "fr-FR" gives nullopt.
std::optional<LanguageChoice> LanguageChoiceOf(std::string_view value) {
    const std::string folded = AsciiLower(TrimAsciiSpace(value));
    if (folded == "fr") return LanguageChoice::French;
    if (folded == "en") return LanguageChoice::English;
    return std::nullopt;
}

bool IsNoCacheValue(std::string_view value) { return EqualsIgnoringAsciiCase(TrimAsciiSpace(value), "no-cache"); }

// In XHTML, each CDATA section is taken by its encoding alone, with no reference decoding or CR
// repair, and the text around it is decoded as usual. An unclosed "<![CDATA[" is decoded as plain
// text from there on. The 9 and 3 skip "<![CDATA[" and "]]>".
std::string TitleText(std::string_view text, Encoding encoding, bool xhtml) {
    std::string read;
    for (;;) {
        const std::size_t cdata = xhtml ? text.find("<![CDATA[") : std::string_view::npos;
        read += DecodeHtmlValue(text.substr(0, cdata), encoding, false);
        if (cdata == std::string_view::npos) break;
        const std::size_t end = text.find("]]>", cdata);
        if (end == std::string_view::npos) {
            read += DecodeHtmlValue(text.substr(cdata), encoding, false);  // no section: plain text
            break;
        }
        read += DecodeToUtf8(text.substr(cdata + 9, end - cdata - 9), encoding);
        text.remove_prefix(end + 3);
    }
    SpaceControls(read);
    return CollapseWhitespace(read);
}

PageValues ReadPageValues(std::string_view page, const PageFacts& facts) {
    PageValues values;
    for (const HtmlTag& meta : facts.scan.metas) {
        // Metas not of a block tag kind are skipped; the others are grouped by kind in page order.
        const BlockTag* tag = BlockTagOf(meta);
        if (tag == nullptr) continue;
        PageTagValue read;
        read.meta = &meta;
        read.inBlock = facts.InBlock(meta.range);
        read.value = DecodeHtmlValue(meta.Attribute("content").value_or(""), facts.encoding, true);
        // SpaceControls comes first so it runs on every value; with the flag first, || would skip
        // it once the flag was set.
        values.controls = SpaceControls(read.value) || values.controls;
        values.tags[IndexOf(tag)].push_back(std::move(read));
    }
    if (const std::optional<ByteRange>& title = facts.scan.titleText) {
        const std::string_view text = page.substr(title->begin, title->end - title->begin);
        values.title = TitleText(text, facts.encoding, facts.xhtml);
        // TitleText drops SpaceControls' answer, so the title is decoded once more only to learn
        // whether it held control characters.
        std::string raw = DecodeHtmlValue(text, facts.encoding, false);
        values.controls = SpaceControls(raw) || values.controls;
    }
    return values;
}

// The first tag of the kind inside the block wins, else the page's first of that kind; nullptr
// when the page has none.
const PageTagValue* ValueRead(const PageValues& values, std::size_t tagIndex) {
    const std::vector<PageTagValue>& tags = values.tags[tagIndex];
    for (const PageTagValue& tag : tags) {
        if (tag.inBlock) return &tag;
    }
    return tags.empty() ? nullptr : &tags.front();
}

ExtractedPage ExtractPage(std::string_view page) {
    const PageFacts facts = ExaminePage(page);
    if (facts.Refused()) {
        ExtractedPage extracted;
        extracted.problems = facts.problems;
        return extracted;
    }
    return ExtractValues(page, facts, ReadPageValues(page, facts));
}

ExtractedPage ExtractValues(std::string_view page, const PageFacts& facts, const PageValues& values) {
    ExtractedPage extracted;
    extracted.problems = facts.problems;
    if (facts.Refused()) return extracted;
    extracted.fromBlock = facts.block.has_value();
    const auto value = [&](std::string_view column) -> std::optional<std::string> {
        if (const PageTagValue* read = ValueRead(values, IndexOfColumn(column))) return read->value;
        return std::nullopt;
    };

    PageForm& form = extracted.form;
    for (const FormTextField& field : kFormTextFields) {
        // Each text field with a read value is stored through its member pointer; fields without
        // one keep their defaults.
        if (const std::optional<std::string> text = value(field.column)) form.*field.member = *text;
    }
    // The title is the <title> element's, the Title meta's only when the element says nothing. A
    // Title meta saying the same but for white space keeps its spacing, which the block wrote as the row gave it.
    extracted.titleElements = facts.scan.titleCount;
    if (facts.scan.titleText) {
        extracted.titleFromElement = !values.title.empty();
        // The element's title replaces the meta's only when they differ beyond white space: a meta
        // "A  B" beside an element "A B" keeps "A  B".
        if (extracted.titleFromElement && CollapseWhitespace(form.title) != values.title) form.title = values.title;
    }
    std::string digits;
    // Only ASCII digits are kept: "7 jours" gives "7", and a value without digits gives an empty
    // field.
    for (const char c : form.revisitDays) {
        if (c >= '0' && c <= '9') digits += c;
    }
    form.revisitDays = digits;

    // Robots tags that do not say the same leave the choice to the webmaster.
    const std::vector<PageTagValue>& robots = values.tags[IndexOfColumn("robots")];
    std::optional<std::string> robotsSaid;
    for (const PageTagValue& tag : robots) {
        const std::optional<RobotsChoice> choice = RobotsChoiceOf(tag.value);
        // A mapped value is compared by its choice, so "index,follow" and "all" agree; other
        // values are compared lowercased and collapsed.
        const std::string said = choice ? std::to_string(static_cast<int>(*choice))
                                        : AsciiLower(CollapseWhitespace(tag.value));
        if (!robotsSaid) robotsSaid = said;
        // At the first disagreement every robots value is listed, and robotsSaid is cleared so the
        // robots column stays empty below.
        if (*robotsSaid == said) continue;
        std::string listed;
        for (const PageTagValue& each : robots) {
            listed += (listed.empty() ? "" : " et ") + Guillemets(ShownText(each.value));
        }
        extracted.unmapped.push_back("robots en d\xC3\xA9saccord : " + listed + " (colonne laiss\xC3\xA9" "e vide)");
        robotsSaid.reset();
        break;
    }
    // Only tags that all agree reach here; a value with no choice is reported rather than guessed.
    if (const std::optional<std::string> text = value("robots"); text && robotsSaid) {
        if (const std::optional<RobotsChoice> choice = RobotsChoiceOf(*text)) {
            form.robots = *choice;
        } else {
            extracted.unmapped.push_back("robots " + Guillemets(ShownText(*text)));
        }
    }
    if (const std::optional<std::string> language = value("langue")) {
        if (const std::optional<LanguageChoice> choice = LanguageChoiceOf(*language)) {
            form.language = *choice;
        } else {
            extracted.unmapped.push_back("language " + Guillemets(ShownText(*language)));
        }
    }
    // An absent tag gives false silently; a present value other than "no-cache" gives false and is
    // reported with the tag's name.
    const auto noCache = [&](std::string_view column) {
        const std::size_t index = IndexOfColumn(column);
        const std::optional<std::string> text = value(column);
        if (text && !IsNoCacheValue(*text)) {
            extracted.unmapped.push_back(std::string(kBlockTags[index].value) + " " + Guillemets(ShownText(*text)));
        }
        return text && IsNoCacheValue(*text);
    };
    form.noCache = noCache("sans-cache");
    form.noCacheNoHistory = noCache("sans-historique");

    // A second tag of a kind that says something else (added by hand beside the block) is kept; say so.
    for (std::size_t i = 0; i < std::size(kBlockTags); ++i) {
        // Robots tags were weighed above; here values equal but for white space are not conflicts.
        if (kBlockTags[i].column == "robots") continue;
        const PageTagValue* read = ValueRead(values, i);
        if (read == nullptr) continue;
        for (const PageTagValue& other : values.tags[i]) {
            if (&other == read || CollapseWhitespace(other.value) == CollapseWhitespace(read->value)) continue;
            extracted.conflicts.push_back(
                ShownMarkup(page.substr(other.meta->range.begin, other.meta->range.end - other.meta->range.begin),
                            facts.encoding) +
                " dit " + Guillemets(ShownText(other.value)) + " ; le tableau reprend " +
                Guillemets(ShownText(read->value)) + (read->inBlock ? " (bloc)" : ""));
        }
    }
    if (values.controls) {
        extracted.notes.emplace_back("caract\xC3\xA8res de contr\xC3\xB4le lus comme des espaces");
    }
    for (const HtmlTag& meta : facts.scan.metas) {
        // Only the first meta that closes the page is shown.
        if (!ClosesToEngines(meta)) continue;
        extracted.closedToEngines =
            ShownMarkup(page.substr(meta.range.begin, meta.range.end - meta.range.begin), facts.encoding);
        break;
    }
    return extracted;
}
