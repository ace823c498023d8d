// Reads arbitrary pages the way extraction does and checks every decoded meta
// attribute, the title text and the count of title elements against a complete
// HTML5 parser, and that a page declaring no other encoding gives its title
// element's text, as UTF-8, whatever its metas say.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "extract.h"
#include "gumbo_oracle.h"
#include "page.h"
#include "text.h"

namespace {

[[noreturn]] void Fail(const std::string& what, std::string_view page) {
    std::fprintf(stderr, "fuzz_extract.cpp: %s\npage: %.*s\n", what.c_str(), static_cast<int>(page.size()), page.data());
    std::abort();
}

// Inputs where the parser used as a reference knowingly differs from browsers.
bool OutsideTheReference(std::string_view page) {
    if (!IsValidUtf8(page) || page.find('\0') != std::string_view::npos || page.find('\r') != std::string_view::npos)
        return true;  // the reference turns these into other text first
    if (AsciiLower(page).find("<noscript") != std::string::npos) return true;  // it parses with scripting off
    // It replaces control characters and noncharacters, which browsers keep.
    const std::string text = DecodeToUtf8(page, Encoding::Utf8);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\f') || c == 0x7F) return true;
        if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0) return true;
        if (c == 0xEF && text.compare(at, 2, "\xEF\xB7") == 0) return true;
        if (c == 0xEF && text.compare(at, 3, "\xEF\xBF\xBE") == 0) return true;
        if (c == 0xEF && text.compare(at, 3, "\xEF\xBF\xBF") == 0) return true;
    }
    // It wraps numeric references beyond 32 bits.
    for (std::size_t at = page.find("&#"); at != std::string_view::npos; at = page.find("&#", at + 1)) {
        std::size_t digits = 0;
        const std::size_t first = at + 2 < page.size() && (page[at + 2] == 'x' || page[at + 2] == 'X') ? at + 3 : at + 2;
        for (std::size_t i = first; i < page.size() && std::isxdigit(static_cast<unsigned char>(page[i])); ++i) ++digits;
        if (digits > 6) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(bytes), size);
    const ExtractedPage extracted = ExtractPage(page);  // must never fail on any bytes
    (void)extracted;
    if (OutsideTheReference(page)) return 0;

    const PageScan scan = ScanPage(page);
    const OracleHead oracle = ParseHeadWithOracle(page);
    // Heads the parser opens itself too: their metas and title are read all the same.
    if (scan.metas.size() != oracle.metas.size()) {
        Fail("meta count " + std::to_string(scan.metas.size()) + " vs " + std::to_string(oracle.metas.size()), page);
    }
    for (std::size_t i = 0; i < scan.metas.size(); ++i) {
        for (const OracleAttribute& attribute : oracle.metas[i].attributes) {
            const std::optional<std::string_view> raw = scan.metas[i].Attribute(attribute.name);
            if (!raw) Fail("meta " + std::to_string(i) + " lacks attribute " + attribute.name, page);
            const std::string value = DecodeHtmlValue(*raw, Encoding::Utf8, true);
            if (value != attribute.value) {
                Fail("meta " + std::to_string(i) + " " + attribute.name + ": [" + value + "] vs [" + attribute.value + "]",
                     page);
            }
        }
    }
    if (oracle.hasTitle != scan.titleText.has_value()) Fail("title found by one parser only", page);
    if (oracle.titleCount != scan.titleCount) {
        Fail("title elements " + std::to_string(scan.titleCount) + " vs " + std::to_string(oracle.titleCount), page);
    }
    if (oracle.hasTitle) {
        const std::string title = DecodeHtmlValue(
            page.substr(scan.titleText->begin, scan.titleText->end - scan.titleText->begin), Encoding::Utf8, false);
        if (title != oracle.titleText) Fail("title [" + title + "] vs [" + oracle.titleText + "]", page);
    }

    // A page that declares no other encoding is read as UTF-8, as the reference reads it; the title
    // element's text is the title, the block's or a Title meta only giving it their spacing.
    if (!extracted.problems.empty()) return 0;
    // XML reads an XHTML <title/> as an empty title, an HTML parser as the start of a text; and
    // control characters are read as spaces, which the reference keeps.
    const PageFacts facts = ExaminePage(page);
    if (facts.scan.titleEmptyElement) return 0;
    const auto holdsControls = [](std::string_view text) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            const auto c = static_cast<unsigned char>(text[at]);
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return true;
            if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0) return true;
            if (text.compare(at, 3, "\xEF\xBF\xBD") == 0) return true;
        }
        return false;
    };
    if (holdsControls(oracle.titleText)) return 0;
    if (extracted.titleElements != oracle.titleCount) Fail("titleElements", page);
    // In XHTML a CDATA section of the title is its text, as an XML parser reads it, not this reference.
    if (facts.xhtml && oracle.titleText.find("<![CDATA[") != std::string::npos) return 0;
    const std::string& titleText = oracle.titleText;
    const std::string shown = CollapseWhitespace(titleText);
    if (extracted.titleFromElement != !shown.empty()) Fail("titleFromElement", page);
    const std::optional<std::string> xml = ExaminePage(page).xmlEncoding;
    if (xml && !xml->empty() && EncodingOfLabel(*xml) != Encoding::Utf8) return 0;
    for (const HtmlTag& meta : scan.metas) {
        const std::optional<std::string> label = DeclaredCharset(meta);
        if (label && EncodingOfLabel(*label) != Encoding::Utf8) return 0;
    }
    if (!shown.empty() && CollapseWhitespace(extracted.form.title) != shown) {
        Fail("extracted title [" + extracted.form.title + "] vs [" + titleText + "]", page);
    }
    return 0;
}
