#include "extract.h"

#include <optional>

#include "char_refs.h"
#include "form_fields.h"
#include "page.h"

namespace {

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The value of a tag the block writes, from the first meta of that kind.
struct TagValues {
    std::optional<std::string> values[std::size(kBlockTags)];
};

std::size_t IndexOf(const BlockTag* tag) { return static_cast<std::size_t>(tag - kBlockTags); }

}  // namespace

std::string DecodeHtmlValue(std::string_view raw, Encoding encoding, bool inAttributeValue) {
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

std::string CollapseWhitespace(std::string_view text) {
    std::string out;
    bool pendingSpace = false;
    for (const char c : text) {
        if (IsHtmlSpace(c)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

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

ExtractedPage ExtractPage(std::string_view page) {
    ExtractedPage extracted;
    const PageFacts facts = ExaminePage(page);
    extracted.problems = facts.problems;
    if (facts.Refused()) return extracted;
    extracted.fromBlock = facts.block.has_value();

    TagValues found;
    for (const HtmlTag& meta : facts.scan.metas) {
        if (facts.InBlock(meta.range) != extracted.fromBlock) continue;
        const BlockTag* tag = BlockTagOf(meta);
        if (tag == nullptr || found.values[IndexOf(tag)]) continue;
        const std::string content = DecodeHtmlValue(meta.Attribute("content").value_or(""), facts.encoding, true);
        // A line break means nothing in a meta value, and a row holds none.
        std::string flat;
        for (const char c : content) flat += (c == '\n') ? ' ' : c;
        found.values[IndexOf(tag)] = flat;
    }
    const auto value = [&](std::string_view column) -> std::optional<std::string> {
        for (std::size_t i = 0; i < std::size(kBlockTags); ++i) {
            if (kBlockTags[i].column == column) return found.values[i];
        }
        return std::nullopt;
    };

    PageForm& form = extracted.form;
    for (const FormTextField& field : kFormTextFields) {
        if (const std::optional<std::string> text = value(field.column)) form.*field.member = *text;
    }
    // The title is the <title> element's, the Title meta's only when the element says nothing. A
    // Title meta saying the same but for white space keeps its spacing, which the block wrote as the row gave it.
    extracted.titleElements = facts.scan.titleCount;
    if (facts.scan.titleText) {
        const ByteRange& range = *facts.scan.titleText;
        const std::string title = CollapseWhitespace(
            DecodeHtmlValue(page.substr(range.begin, range.end - range.begin), facts.encoding, false));
        extracted.titleFromElement = !title.empty();
        if (extracted.titleFromElement && CollapseWhitespace(form.title) != title) form.title = title;
    }
    std::string digits;
    for (const char c : form.revisitDays) {
        if (c >= '0' && c <= '9') digits += c;
    }
    form.revisitDays = digits;

    if (const std::optional<std::string> robots = value("robots")) {
        if (const std::optional<RobotsChoice> choice = RobotsChoiceOf(*robots)) {
            form.robots = *choice;
        } else {
            extracted.unmapped.push_back("robots " + Guillemets(ShownText(*robots)));
        }
    }
    if (const std::optional<std::string> language = value("langue")) {
        const std::string folded = AsciiLower(TrimAsciiSpace(*language));
        if (folded == "fr") {
            form.language = LanguageChoice::French;
        } else if (folded == "en") {
            form.language = LanguageChoice::English;
        } else {
            extracted.unmapped.push_back("language " + Guillemets(ShownText(*language)));
        }
    }
    const auto noCache = [&](std::string_view column) {
        const std::optional<std::string> text = value(column);
        return text && EqualsIgnoringAsciiCase(TrimAsciiSpace(*text), "no-cache");
    };
    form.noCache = noCache("sans-cache");
    form.noCacheNoHistory = noCache("sans-historique");
    return extracted;
}
