#include "text_width.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text.h"

namespace {

// One character of the font and its advance in font units.
struct GlyphWidth {
    std::uint32_t codePoint;
    std::uint16_t units;
};

#include "glyph_widths.inc"

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// The code point of the well-formed UTF-8 character of length bytes at text[at].
char32_t DecodeAt(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&text, at](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    switch (length) {
    case 1: return byte(0);
    case 2: return static_cast<char32_t>(((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu));
    case 3: return static_cast<char32_t>(((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu));
    default:
        return static_cast<char32_t>(((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) |
                                     (byte(3) & 0x3Fu));
    }
}

// Advance of one code point in font units, by search of the font's table; one em when the font lacks it.
std::uint32_t SearchUnits(char32_t codePoint) {
    const GlyphWidth* end = kGlyphWidths + kGlyphWidthCount;
    const GlyphWidth* found = std::lower_bound(
        kGlyphWidths, end, codePoint, [](const GlyphWidth& glyph, char32_t code) { return glyph.codePoint < code; });
    if (found == end || found->codePoint != codePoint) return kGlyphUnitsPerEm;
    return found->units;
}

// The code points below this are looked up directly: Latin, Greek, Cyrillic and punctuation.
constexpr char32_t kDirectLimit = 0x2200;

// Advance of one code point in font units; one em when the font lacks it.
std::uint32_t UnitsOf(char32_t codePoint) {
    static const std::vector<std::uint16_t> direct = [] {
        std::vector<std::uint16_t> table(kDirectLimit);
        for (char32_t c = 0; c < kDirectLimit; ++c) table[c] = static_cast<std::uint16_t>(SearchUnits(c));
        return table;
    }();
    return codePoint < kDirectLimit ? direct[codePoint] : SearchUnits(codePoint);
}

// The character at text[at]: its length in bytes (1 for a byte that is not UTF-8) and its advance.
std::size_t NextCharacter(std::string_view text, std::size_t at, std::uint32_t& units) {
    const std::size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : Utf8CharacterLength(text, at);
    if (length == 0) {
        units = kGlyphUnitsPerEm;
        return 1;
    }
    units = UnitsOf(DecodeAt(text, at, length));
    return length;
}

// Width in font units of the whole text.
std::uint64_t TextUnits(std::string_view text) {
    std::uint64_t total = 0;
    std::uint32_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        at += NextCharacter(text, at, units);
        total += units;
    }
    return total;
}

// Font units as pixels at pixelSize.
double UnitsToPixels(std::uint64_t units, double pixelSize) {
    return static_cast<double>(units) * pixelSize / kGlyphUnitsPerEm;
}

// True for the bytes HTML counts as white space.
bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

double TextWidthPixels(std::string_view utf8, double pixelSize) { return UnitsToPixels(TextUnits(utf8), pixelSize); }

std::string ShownOnOneLine(std::string_view utf8) {
    // Most texts are so already: words between single spaces.
    bool plain = true;
    for (std::size_t at = 0; at < utf8.size() && plain; ++at) {
        if (IsHtmlSpace(utf8[at])) plain = utf8[at] == ' ' && at > 0 && at + 1 < utf8.size() && utf8[at + 1] != ' ';
    }
    if (plain) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    bool space = false;
    for (const char c : utf8) {
        if (IsHtmlSpace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

double TitleWidthPixels(std::string_view utf8) {
    return TextWidthPixels(ShownOnOneLine(utf8), ResultWidths::kTitlePixelSize);
}

double DescriptionWidthPixels(std::string_view utf8) {
    return TextWidthPixels(ShownOnOneLine(utf8), ResultWidths::kDescriptionPixelSize);
}

long WholePixels(double pixels) { return static_cast<long>(std::ceil(pixels)); }

namespace {

// The text's whole width, and the text cut to maxPixels as CutToWidth cuts it.
TextInResults SetInResults(std::string utf8, double pixelSize, double maxPixels) {
    // One pass: the whole width, and where the characters that fit with "…" end.
    const double room = maxPixels - TextWidthPixels(kEllipsis, pixelSize);
    std::uint64_t total = 0;
    std::uint32_t units = 0;
    std::size_t end = 0;
    bool fits = true;
    for (std::size_t at = 0; at < utf8.size();) {
        at += NextCharacter(utf8, at, units);
        total += units;
        fits = fits && UnitsToPixels(total, pixelSize) <= room;
        if (fits) end = at;
    }
    TextInResults set;
    set.pixels = UnitsToPixels(total, pixelSize);
    if (set.pixels <= maxPixels) {
        set.shown = std::move(utf8);
        return set;
    }
    while (end > 0 && IsHtmlSpace(utf8[end - 1])) --end;
    utf8.resize(end);
    set.shown = std::move(utf8) + std::string(kEllipsis);
    return set;
}

}  // namespace

std::string CutToWidth(std::string_view utf8, double pixelSize, double maxPixels) {
    return SetInResults(std::string(utf8), pixelSize, maxPixels).shown;
}

std::string TitleInResults(std::string_view utf8) { return TitleSetInResults(utf8).shown; }

std::string DescriptionInResults(std::string_view utf8) { return DescriptionSetInResults(utf8).shown; }

TextInResults TitleSetInResults(std::string_view utf8) {
    return SetInResults(ShownOnOneLine(utf8), ResultWidths::kTitlePixelSize, ResultWidths::kTitleCut);
}

TextInResults DescriptionSetInResults(std::string_view utf8) {
    return SetInResults(ShownOnOneLine(utf8), ResultWidths::kDescriptionPixelSize, ResultWidths::kDescriptionCut);
}
