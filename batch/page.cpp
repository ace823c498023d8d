#include "page.h"

#include <algorithm>

namespace {

// Labels browsers take for the two encodings the program writes.
constexpr std::string_view kUtf8Labels[] = {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8",
                                            "unicode20utf8", "x-unicode20utf8"};
constexpr std::string_view kWindows1252Labels[] = {
    "windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987",
    "latin1", "l1", "ascii", "us-ascii", "ansi_x3.4-1968", "cp819", "ibm819", "csisolatin1", "iso-ir-100"};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The encoding label of the XML declaration the page starts with (lower case, empty when it names none), or nothing.
std::optional<std::string> XmlDeclaredEncoding(std::string_view page) {
    if (page.substr(0, kUtf8Bom.size()) == kUtf8Bom) page.remove_prefix(kUtf8Bom.size());
    if (page.substr(0, 5) != "<?xml" || page.size() < 6 || !IsSpace(page[5])) return std::nullopt;
    const std::size_t close = page.find("?>");
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view declaration = page.substr(5, close - 5);
    for (std::size_t at = declaration.find("encoding"); at != std::string_view::npos;
         at = declaration.find("encoding", at + 1)) {
        std::size_t i = at + 8;
        while (i < declaration.size() && IsSpace(declaration[i])) ++i;
        if (i >= declaration.size() || declaration[i] != '=') continue;
        ++i;
        while (i < declaration.size() && IsSpace(declaration[i])) ++i;
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) continue;
        const std::size_t end = declaration.find(declaration[i], i + 1);
        if (end == std::string_view::npos) break;
        return AsciiLower(TrimAsciiSpace(declaration.substr(i + 1, end - i - 1)));
    }
    return std::string();
}

// Whether the page starts with a byte order mark of UTF-16 (either byte order).
bool HasUtf16Bom(std::string_view page) {
    return page.substr(0, 2) == "\xFF\xFE" || page.substr(0, 2) == "\xFE\xFF";
}

// The page's first line end outside the skipped ranges (in order), "\n" when there is none.
std::string_view FirstLineEnd(std::string_view page, const std::vector<ByteRange>& skipped) {
    std::size_t from = 0;
    std::size_t at = std::string_view::npos;
    for (const ByteRange& range : skipped) {
        if (range.begin > from) at = page.substr(0, range.begin).find_first_of("\r\n", from);
        if (at != std::string_view::npos) break;
        from = std::max(from, range.end);
    }
    if (at == std::string_view::npos) at = page.find_first_of("\r\n", from);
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

std::string ShownText(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto c = static_cast<unsigned char>(utf8[at]);
        const bool c1 = c == 0xC2 && at + 1 < utf8.size() && static_cast<unsigned char>(utf8[at + 1]) < 0xA0;
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F || c1) {
            text += "\xEF\xBF\xBD";
            if (c1) ++at;
        } else {
            text += utf8[at];
        }
    }
    return text;
}

std::string ShownMarkup(std::string_view bytes, Encoding encoding) {
    std::string text;
    bool space = false;
    for (const char c : DecodeToUtf8(bytes, encoding)) {
        if (IsSpace(c)) {
            space = true;
            continue;
        }
        if (space && !text.empty()) text += ' ';
        space = false;
        text += c;
    }
    text = ShownText(text);
    constexpr std::size_t kShown = 80;
    if (CountCharacters(text) > kShown) text = std::string(FirstCharacters(text, kShown)) + "\xE2\x80\xA6";
    return text;
}

PageFacts ExaminePage(std::string_view page) {
    PageFacts facts;
    facts.lineEnd = FirstLineEnd(page, {});

    // Its bytes would read as nothing the scan knows, NUL bytes among them.
    if (HasUtf16Bom(page)) {
        facts.problems.emplace_back("page en UTF-16 : encodage non pris en charge (enregistrez-la en UTF-8)");
        return facts;
    }
    facts.scan = ScanPage(page);
    const PageScan& scan = facts.scan;
    // The title's text and the metas may be rewritten or taken away: their line ends do not count.
    std::vector<ByteRange> rewritten;
    for (const HtmlTag& meta : scan.metas) rewritten.push_back(meta.range);
    if (scan.titleText) rewritten.push_back(*scan.titleText);
    std::sort(rewritten.begin(), rewritten.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    facts.lineEnd = FirstLineEnd(page, rewritten);

    // A meta declaration is what browsers read; an XML declaration counts when there is none,
    // and one that names no encoding declares UTF-8 to XML readers.
    std::optional<std::string> declared;
    for (const HtmlTag& meta : scan.metas) {
        if (!declared) declared = DeclaredCharset(meta);
    }
    facts.xmlEncoding = XmlDeclaredEncoding(page);
    if (!declared && facts.xmlEncoding && !facts.xmlEncoding->empty()) declared = facts.xmlEncoding;
    const bool xmlUtf8 = !declared && facts.xmlEncoding && IsValidUtf8(page);
    // A page that declares nothing but whose bytes beyond ASCII all read as UTF-8 is UTF-8.
    const bool undeclaredUtf8 = !declared && IsValidUtf8(page) &&
                                std::any_of(page.begin(), page.end(), [](char c) { return (c & 0x80) != 0; });
    if (scan.hasBom || undeclaredUtf8 || xmlUtf8) {
        facts.encoding = Encoding::Utf8;
    } else if (declared) {
        if (const std::optional<Encoding> encoding = EncodingOfLabel(*declared)) facts.encoding = *encoding;
    }
    const auto shown = [&](const ByteRange& range) {
        return Guillemets(ShownMarkup(page.substr(range.begin, range.end - range.begin), facts.encoding));
    };

    if (!scan.headTag && !scan.impliedHead) {
        std::string problem = "pas de balise <head> ni de balise de t\xC3\xAAte";
        if (scan.headCloser.end > scan.headCloser.begin) problem += " avant " + shown(scan.headCloser);
        facts.problems.push_back(problem);
    }
    const std::size_t credits = scan.creditComments.size();
    if (credits == 1) {
        std::string problem =
            "bloc Zelvoria non ferm\xC3\xA9 : un seul commentaire de cr\xC3\xA9" "dit dans la t\xC3\xAAte";
        if (scan.headCloser.end > scan.headCloser.begin) {
            problem += ", qui se termine \xC3\xA0 " + shown(scan.headCloser);
        }
        facts.problems.push_back(problem);
    } else if (credits > 2) {
        facts.problems.push_back("plusieurs blocs Zelvoria dans la t\xC3\xAAte (" + std::to_string(credits) +
                                 " commentaires de cr\xC3\xA9" "dit, un bloc en a deux)");
    } else if (credits == 2) {
        const ByteRange block{scan.creditComments[0].begin, scan.creditComments[1].end};
        // Whatever a person put between the two, but metas and white space, would be lost with the old block.
        const auto inside = std::find_if(scan.headOthers.begin(), scan.headOthers.end(), [&](const ByteRange& other) {
            return other.begin > block.begin && other.end < block.end;
        });
        if (inside == scan.headOthers.end()) {
            facts.block = block;
        } else {
            facts.problems.push_back("le bloc Zelvoria contient " + shown(*inside) +
                                     " : seules des balises <meta> y ont leur place");
        }
    }

    // The parser makes the rest of the page the title's text: setting it would take the page with it.
    if (scan.titleText && scan.titleText->end == page.size()) {
        facts.problems.emplace_back("\xC3\xA9l\xC3\xA9ment <title> non ferm\xC3\xA9 : pour le navigateur, tout le "
                                    "reste de la page est le titre ; ajoutez </title>");
    }
    if (declared && !scan.hasBom && !EncodingOfLabel(*declared)) {
        facts.problems.push_back("encodage " + Guillemets(ShownMarkup(*declared, facts.encoding)) +
                                 " non pris en charge (seuls utf-8 et windows-1252 / iso-8859-1)");
    }
    const bool xhtmlDoctype =
        scan.doctype &&
        AsciiLower(page.substr(scan.doctype->begin, scan.doctype->end - scan.doctype->begin)).find("xhtml") !=
            std::string::npos;
    facts.xhtml = facts.xmlEncoding.has_value() || xhtmlDoctype || scan.selfClosedVoid;
    for (const HtmlTag& meta : scan.metas) {
        // Only before </head> does what follows a tag stay in the head.
        if (meta.range.end > scan.headCloser.begin || facts.InBlock(meta.range) || !DeclaredCharset(meta)) continue;
        facts.declarationEnd = meta.range.end;
        break;
    }
    return facts;
}

bool IsContentTypeWithoutCharset(const HtmlTag& meta) {
    const auto httpEquiv = meta.Attribute("http-equiv");
    return httpEquiv && EqualsIgnoringAsciiCase(TrimAsciiSpace(*httpEquiv), "content-type") && !DeclaredCharset(meta);
}

const BlockTag* BlockTagOf(const HtmlTag& meta) {
    for (const BlockTag& tag : kBlockTags) {
        const std::optional<std::string_view> value = meta.Attribute(tag.attribute);
        if (!value) continue;
        const std::string_view trimmed = TrimAsciiSpace(*value);
        if (EqualsIgnoringAsciiCase(trimmed, tag.value)) return &tag;
        if (!tag.otherValue.empty() && EqualsIgnoringAsciiCase(trimmed, tag.otherValue)) return &tag;
    }
    return nullptr;
}
