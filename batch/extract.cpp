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
    if (!value("titre") && facts.scan.titleText) {
        const ByteRange& range = *facts.scan.titleText;
        form.title = CollapseWhitespace(
            DecodeHtmlValue(page.substr(range.begin, range.end - range.begin), facts.encoding, false));
    }
    std::string digits;
    for (const char c : form.revisitDays) {
        if (c >= '0' && c <= '9') digits += c;
    }
    form.revisitDays = digits;

    if (const std::optional<std::string> robots = value("robots")) {
        const std::string folded = AsciiLower(TrimAsciiSpace(*robots));
        if (folded == "index,follow,all") {
            form.robots = RobotsChoice::AllPages;
        } else if (folded == "index,nofollow") {
            form.robots = RobotsChoice::FirstPageOnly;
        } else {
            extracted.unmapped.push_back("Robot " + Guillemets(*robots));
        }
    }
    if (const std::optional<std::string> language = value("langue")) {
        const std::string folded = AsciiLower(TrimAsciiSpace(*language));
        if (folded == "fr") {
            form.language = LanguageChoice::French;
        } else if (folded == "en") {
            form.language = LanguageChoice::English;
        } else {
            extracted.unmapped.push_back("language " + Guillemets(*language));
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
