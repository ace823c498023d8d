#include "page.h"

#include <algorithm>
#include <cctype>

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

// Where the first CR or LF of the page between from and end stands, or npos.
std::size_t FirstLineBreak(std::string_view page, std::size_t from, std::size_t end) {
    for (std::size_t at = from; at < std::min(end, page.size()); ++at) {
        if (page[at] == '\r' || page[at] == '\n') return at;
    }
    return std::string_view::npos;
}

// The page's first line end outside the skipped ranges (in order), "\n" when there is none.
std::string_view FirstLineEnd(std::string_view page, const std::vector<ByteRange>& skipped) {
    std::size_t from = 0;
    std::size_t at = std::string_view::npos;
    for (const ByteRange& range : skipped) {
        if (range.begin > from) at = FirstLineBreak(page, from, range.begin);
        if (at != std::string_view::npos) break;
        from = std::max(from, range.end);
    }
    if (at == std::string_view::npos) at = FirstLineBreak(page, from, page.size());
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

namespace {

// Whether the page says it is XHTML before its head: an XHTML doctype or the XHTML namespace.
bool XhtmlSigns(std::string_view page, const PageScan& scan) {
    if (scan.doctype &&
        AsciiLower(page.substr(scan.doctype->begin, scan.doctype->end - scan.doctype->begin)).find("xhtml") !=
            std::string::npos) {
        return true;
    }
    const std::optional<std::string_view> xmlns = scan.htmlTag ? scan.htmlTag->Attribute("xmlns") : std::nullopt;
    // A namespace is case-sensitive to XML, but one written "W3.ORG" still says its author wrote XHTML, and
    // the self-closed tags that keep it well-formed are nothing to an HTML reader.
    return xmlns && EqualsIgnoringAsciiCase(TrimAsciiSpace(*xmlns), "http://www.w3.org/1999/xhtml");
}

// The line, from 1, of a byte of the page.
std::size_t LineOf(std::string_view page, std::size_t at) {
    return 1 + static_cast<std::size_t>(std::count(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// A comment as its words, white space made single spaces.
std::string CommentWords(std::string_view comment) {
    std::string words;
    for (const char c : comment) {
        if (IsSpace(c)) {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += c;
        }
    }
    return words;
}

// Labels that name ISO-8859-1 itself, not the Windows-1252 browsers read for it.
bool NamesLatin1(std::string_view label) {
    return label != "windows-1252" && label != "cp1252" && label != "x-cp1252" &&
           EncodingOfLabel(label) == Encoding::Windows1252;
}

}  // namespace

PageFacts ExaminePage(std::string_view page) {
    PageFacts facts;
    // Its bytes would read as nothing the scan knows, NUL bytes among them.
    if (HasUtf16Bom(page)) {
        facts.lineEnd = FirstLineEnd(page, {});
        facts.problems.emplace_back("page en UTF-16 : encodage non pris en charge (enregistrez-la en UTF-8)");
        return facts;
    }
    facts.scan = ScanPage(page);
    facts.xmlEncoding = XmlDeclaredEncoding(page);
    // An XML parser reads <title/> as an empty title; read as HTML it would take the page up to
    // the next </title>, an SVG's in the body perhaps, as its text.
    if (facts.scan.titleSelfClosed && (facts.xmlEncoding || XhtmlSigns(page, facts.scan))) {
        facts.scan = ScanPage(page, true);
    }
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
    if (!declared && facts.xmlEncoding && !facts.xmlEncoding->empty()) declared = facts.xmlEncoding;
    // Every byte is read only to tell the encoding of a page that declares none: the text of
    // the others is checked below, where it is read back.
    const bool validUtf8 = !declared && IsValidUtf8(page);
    // XML reads a page that declares nothing as UTF-8.
    const bool xmlUtf8 = !declared && (facts.xmlEncoding || XhtmlSigns(page, scan)) && validUtf8;
    // A page that declares nothing but whose bytes beyond ASCII all read as UTF-8 is UTF-8; one
    // that holds UTF-8 characters beside bytes that are not is neither, and a declaration
    // given for it would change how part of its text shows.
    const bool undeclaredUtf8 =
        !declared && validUtf8 && std::any_of(page.begin(), page.end(), [](char c) { return (c & 0x80) != 0; });
    if (scan.hasBom || undeclaredUtf8 || xmlUtf8) {
        facts.encoding = Encoding::Utf8;
    } else if (declared) {
        if (const std::optional<Encoding> encoding = EncodingOfLabel(*declared)) facts.encoding = *encoding;
    } else if (HoldsMultibyteUtf8(page)) {
        facts.problems.emplace_back("encodage incertain : d\xC3\xA9" "clarez-le dans la page (des caract\xC3\xA8res "
                                    "UTF-8 y c\xC3\xB4toient des octets qui n'en sont pas, en Windows-1252 "
                                    "peut-\xC3\xAAtre)");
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

    facts.xhtml = facts.xmlEncoding.has_value() || XhtmlSigns(page, scan) || scan.selfClosedVoid;
    if (const std::optional<ByteRange>& title = scan.titleText) {
        // The parser makes the rest of the page the title's text: setting it would take the page with it.
        const std::string_view text = page.substr(title->begin, title->end - title->begin);
        std::size_t tag = std::string_view::npos;
        for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
            const char next = at + 1 < text.size() ? text[at + 1] : '\0';
            const char after = at + 2 < text.size() ? text[at + 2] : '\0';
            // In XHTML a CDATA section is the title's own text.
            if (facts.xhtml && text.substr(at, 9) == "<![CDATA[") {
                const std::size_t end = text.find("]]>", at);
                if (end == std::string_view::npos) break;
                at = end;
                continue;
            }
            if (std::isalpha(static_cast<unsigned char>(next)) != 0 || next == '!' ||
                (next == '/' && std::isalpha(static_cast<unsigned char>(after)) != 0)) {
                tag = at;
                break;
            }
        }
        if (title->end == page.size()) {
            facts.problems.emplace_back("\xC3\xA9l\xC3\xA9ment <title> non ferm\xC3\xA9 : pour le navigateur, tout le "
                                        "reste de la page est le titre ; ajoutez </title>");
        } else if (tag != std::string_view::npos) {
            const std::size_t close = text.find('>', tag);
            const ByteRange shownTag{title->begin + tag,
                                     close == std::string_view::npos ? title->end : title->begin + close + 1};
            facts.problems.push_back("le texte de l'\xC3\xA9l\xC3\xA9ment <title> (ligne " +
                                     std::to_string(LineOf(page, title->begin)) + ") contient " + shown(shownTag) +
                                     " : pour le navigateur c'est du texte, jusqu'au prochain </title> ; fermez le "
                                     "titre par </title>");
        }
    }
    // Read as XML it is empty, as HTML (as browsers read most XHTML) a title running to the next
    // </title>: the two readings of the head differ, so nothing in it can be set safely.
    if (scan.laterTitleSelfClosed) {
        facts.problems.emplace_back("un second \xC3\xA9l\xC3\xA9ment <title/> dans la t\xC3\xAAte : lu en HTML, il ouvre "
                                    "un titre qui court jusqu'au prochain </title> ; retirez-le");
    }
    if (declared && !scan.hasBom && !EncodingOfLabel(*declared)) {
        facts.problems.push_back("encodage " + Guillemets(ShownMarkup(*declared, facts.encoding)) +
                                 " non pris en charge (seuls utf-8 et windows-1252 / iso-8859-1)");
    }
    // What the program reads back or rewrites must be text in the page's encoding: a byte
    // that is not would come back as U+FFFD.
    if (facts.encoding == Encoding::Utf8 && !validUtf8) {
        std::vector<ByteRange> read;
        if (facts.block) read.push_back(*facts.block);
        if (scan.titleText) read.push_back(*scan.titleText);
        for (const HtmlTag& meta : scan.metas) {
            if (!facts.InBlock(meta.range)) read.push_back(meta.range);  // else read with the block
        }
        for (const ByteRange& range : read) {
            const std::optional<std::size_t> bad = FirstInvalidUtf8(page.substr(range.begin, range.end - range.begin));
            if (!bad) continue;
            static const char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(page[range.begin + *bad]);
            facts.problems.push_back(std::string("octet 0x") + kHex[byte >> 4] + kHex[byte & 0x0F] +
                                     " invalide en UTF-8, ligne " + std::to_string(LineOf(page, range.begin + *bad)) +
                                     ", dans " + shown(range) + " : corrigez-le ou d\xC3\xA9" "clarez le bon encodage");
            break;
        }
    }
    facts.latin1Only = facts.xmlEncoding && NamesLatin1(*facts.xmlEncoding) && facts.encoding == Encoding::Windows1252;
    for (const HtmlTag& meta : scan.metas) {
        // Only before </head> does what follows a tag stay in the head.
        if (meta.range.end > scan.headCloser.begin || facts.InBlock(meta.range) || !DeclaredCharset(meta)) continue;
        // One after the block is not the page's first: the block keeps declaring the encoding itself.
        if (facts.block && meta.range.begin > facts.block->begin) break;
        facts.declarationEnd = meta.range.end;
        break;
    }
    // A page made from a template keeps only what its editable regions hold when the template changes.
    // Its mark is a comment, never text a value, a title or another tag may hold.
    constexpr std::string_view kInstanceMark = "<!-- InstanceBegin template=";
    for (const std::vector<ByteRange>* comments : {&scan.commentsBeforeHead, &scan.headOthers}) {
        for (const ByteRange& comment : *comments) {
            facts.templateInstance = facts.templateInstance || page.substr(comment.begin, kInstanceMark.size()) == kInstanceMark;
        }
    }
    if (facts.templateInstance) {
        for (const ByteRange& other : scan.headOthers) {
            const std::string words = CommentWords(page.substr(other.begin, other.end - other.begin));
            if (words == "<!-- InstanceBeginEditable name=\"head\" -->") {
                facts.templateHead = other.end;
                break;
            }
        }
    }
    return facts;
}

bool IsContentTypeWithoutCharset(const HtmlTag& meta) {
    const auto httpEquiv = meta.Attribute("http-equiv");
    return httpEquiv && EqualsIgnoringAsciiCase(TrimAsciiSpace(*httpEquiv), "content-type") && !DeclaredCharset(meta);
}

const BlockTag* BlockTagOf(const HtmlTag& meta) {
    const std::optional<std::string_view> name = meta.Attribute("name");
    const std::optional<std::string_view> httpEquiv = meta.Attribute("http-equiv");
    for (const BlockTag& tag : kBlockTags) {
        const std::optional<std::string_view> value = tag.attribute == "name" ? name : httpEquiv;
        if (!value) continue;
        const std::string_view trimmed = TrimAsciiSpace(*value);
        if (EqualsIgnoringAsciiCase(trimmed, tag.value)) return &tag;
        if (!tag.otherValue.empty() && EqualsIgnoringAsciiCase(trimmed, tag.otherValue)) return &tag;
    }
    return nullptr;
}
