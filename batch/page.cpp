#include "page.h"

namespace {

// Labels browsers take for the two encodings the program writes.
constexpr std::string_view kUtf8Labels[] = {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8",
                                            "unicode20utf8", "x-unicode20utf8"};
constexpr std::string_view kWindows1252Labels[] = {
    "windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987",
    "latin1", "l1", "ascii", "us-ascii", "ansi_x3.4-1968", "cp819", "ibm819", "csisolatin1", "iso-ir-100"};

std::string_view FirstLineEnd(std::string_view page) {
    const std::size_t at = page.find_first_of("\r\n");
    if (at == std::string_view::npos) return "\n";
    if (page[at] == '\n') return "\n";
    return page.substr(at + 1, 1) == "\n" ? "\r\n" : "\r";
}

}  // namespace

bool PageFacts::InBlock(const ByteRange& range) const {
    return block && range.begin >= block->begin && range.end <= block->end;
}

std::optional<Encoding> EncodingOfLabel(std::string_view label) {
    const std::string lower = AsciiLower(TrimAsciiSpace(label));
    for (std::string_view known : kUtf8Labels) {
        if (lower == known) return Encoding::Utf8;
    }
    for (std::string_view known : kWindows1252Labels) {
        if (lower == known) return Encoding::Windows1252;
    }
    return std::nullopt;
}

PageFacts ExaminePage(std::string_view page) {
    PageFacts facts;
    facts.scan = ScanPage(page);
    facts.lineEnd = FirstLineEnd(page);
    if (!facts.scan.headTag) facts.problems.push_back("pas de balise <head> (ou du contenu avant elle)");

    const std::size_t credits = facts.scan.creditComments.size();
    if (credits == 2) {
        facts.block = ByteRange{facts.scan.creditComments[0].begin, facts.scan.creditComments[1].end};
    } else if (credits % 2 == 1) {
        facts.problems.push_back("bloc Zelvoria non ferm\xC3\xA9 (" + std::to_string(credits) +
                                 " commentaires de cr\xC3\xA9" "dit)");
    } else if (credits > 2) {
        facts.problems.push_back("plusieurs blocs Zelvoria (" + std::to_string(credits / 2) + ")");
    }

    std::optional<std::string> declared;
    for (const HtmlTag& meta : facts.scan.metas) {
        const std::optional<std::string> label = DeclaredCharset(meta);
        if (!label) continue;
        if (!declared) declared = label;
        if (!facts.InBlock(meta.range) && !facts.declarationEnd) facts.declarationEnd = meta.range.end;
    }
    if (facts.scan.hasBom) {
        facts.encoding = Encoding::Utf8;
    } else if (declared) {
        if (const std::optional<Encoding> encoding = EncodingOfLabel(*declared)) {
            facts.encoding = *encoding;
        } else {
            facts.problems.push_back("encodage " + Guillemets(*declared) +
                                     " non pris en charge (seuls utf-8 et windows-1252 / iso-8859-1)");
        }
    }
    return facts;
}

const BlockTag* BlockTagOf(const HtmlTag& meta) {
    for (const BlockTag& tag : kBlockTags) {
        const std::optional<std::string_view> value = meta.Attribute(tag.attribute);
        if (value && EqualsIgnoringAsciiCase(TrimAsciiSpace(*value), tag.value)) return &tag;
    }
    return nullptr;
}
