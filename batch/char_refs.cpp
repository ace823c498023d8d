// Character references decoded as the HTML tokenizer does: longest named match,
// numeric references with the browsers' repairs.
#include "char_refs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

struct NamedCharRef {
    std::string_view name;  // without the '&', with the ';' if the reference has one
    std::string_view utf8;  // one or two code points
};

#include "named_char_refs.inc"

// True when the generated table is in strictly increasing byte order; the search relies on it.
constexpr bool TableIsSorted() {
    for (std::size_t i = 1; i < kNamedCharRefCount; ++i) {
        if (!(kNamedCharRefs[i - 1].name < kNamedCharRefs[i].name)) return false;
    }
    return true;
}
static_assert(TableIsSorted(), "named_char_refs.inc must be sorted; run scripts/make_named_char_refs.py");

// What a numeric reference to 0x80-0x9F means: the page was written in
// Windows-1252, so browsers read these as its characters. 0 marks the five
// bytes that code page leaves unassigned; those stay as C1 controls.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;
// Above the last code point; digit runs stop growing here so they never overflow.
constexpr std::uint32_t kPastLastCodePoint = 0x110000;

// True for ASCII letters and digits (no locale: a page's bytes, not the user's language).
bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The value of an ASCII hexadecimal digit, or -1 for any other byte.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends the UTF-8 bytes of a code point (surrogates never reach here).
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The character a numeric reference stands for, repaired as browsers do.
char32_t RepairNumeric(std::uint32_t value) {
    // NUL, surrogates and values past U+10FFFF cannot be text; noncharacters
    // and the other controls are errors browsers report but keep.
    if (value == 0 || value >= kPastLastCodePoint) return kReplacement;
    if (value >= 0xD800 && value <= 0xDFFF) return kReplacement;
    if (value >= 0x80 && value <= 0x9F && kWindows1252High[value - 0x80] != 0) return kWindows1252High[value - 0x80];
    return static_cast<char32_t>(value);
}

// Appends the character of the "&#..." reference text starts with; returns the bytes used, 0 if none.
std::size_t DecodeNumeric(std::string_view text, std::string& out) {
    std::size_t pos = 2;
    const bool hex = pos < text.size() && (text[pos] == 'x' || text[pos] == 'X');
    if (hex) ++pos;
    const std::uint32_t base = hex ? 16 : 10;
    const std::size_t firstDigit = pos;
    std::uint32_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = hex ? HexValue(text[pos]) : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
        if (digit < 0) break;
        value = std::min(value * base + static_cast<std::uint32_t>(digit), kPastLastCodePoint);
    }
    if (pos == firstDigit) return 0;
    if (pos < text.size() && text[pos] == ';') ++pos;
    AppendUtf8(out, RepairNumeric(value));
    return pos;
}

// The longest name of the table that starts text (the bytes after '&'), or nullptr; the table owns it.
const NamedCharRef* LongestNamedMatch(std::string_view text) {
    // Names are letters and digits with an optional final ';': only such a run can match.
    std::size_t candidate = 0;
    while (candidate < text.size() && candidate < kLongestNamedCharRef && IsAsciiAlnum(text[candidate])) ++candidate;
    if (candidate < text.size() && candidate < kLongestNamedCharRef && text[candidate] == ';') ++candidate;

    const NamedCharRef* first = std::begin(kNamedCharRefs);
    const NamedCharRef* last = std::end(kNamedCharRefs);
    const NamedCharRef* best = nullptr;
    // The names sharing a prefix are a contiguous run of the sorted table, and
    // the prefix itself, if it is a name, comes first in it: narrow byte by byte.
    for (std::size_t length = 1; length <= candidate && first != last; ++length) {
        const std::string_view prefix = text.substr(0, length);
        first = std::lower_bound(first, last, prefix,
                                 [](const NamedCharRef& ref, std::string_view p) { return ref.name < p; });
        last = std::partition_point(first, last, [prefix](const NamedCharRef& ref) {
            return ref.name.substr(0, prefix.size()) == prefix;
        });
        if (first != last && first->name.size() == length) best = first;
    }
    return best;
}

// Appends the text of the "&name" reference text starts with; returns the bytes used, 0 if left as written.
std::size_t DecodeNamed(std::string_view text, bool inAttributeValue, std::string& out) {
    const NamedCharRef* ref = LongestNamedMatch(text.substr(1));
    if (ref == nullptr) return 0;
    const std::size_t end = 1 + ref->name.size();
    // Old pages put "&copy=2" in query strings of links; browsers leave such
    // names alone in attributes unless the ';' says they are references.
    if (inAttributeValue && ref->name.back() != ';' && end < text.size() &&
        (text[end] == '=' || IsAsciiAlnum(text[end]))) {
        return 0;
    }
    out += ref->utf8;
    return end;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view utf8, bool inAttributeValue) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t amp = utf8.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(utf8.substr(pos));
            break;
        }
        out.append(utf8.substr(pos, amp - pos));
        const std::string_view rest = utf8.substr(amp);
        std::size_t used = 0;
        if (rest.size() > 1 && rest[1] == '#') {
            used = DecodeNumeric(rest, out);
        } else if (rest.size() > 1 && IsAsciiAlnum(rest[1])) {
            used = DecodeNamed(rest, inAttributeValue, out);
        }
        // Not a reference: the '&' is text, and so is what follows it
        // (no '&' among the bytes looked at, so scanning on from here is safe).
        if (used == 0) {
            out += '&';
            used = 1;
        }
        pos = amp + used;
    }
    return out;
}
