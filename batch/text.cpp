/*
 * Converts and checks text between UTF-8 and Windows-1252, and supplies small string helpers for
 * the batch: counting, trimming, case folding, percent-encoding, French digit grouping, hashing
 * and natural ordering. DecodeOne is the one strict UTF-8 reader that validation, conversion and
 * character stepping rely on, so what it rejects is what every caller treats as malformed. Both
 * directions of the Windows-1252 conversion use kHighControls, so a byte decoded and then encoded
 * again comes back as the same byte. When decoding, malformed input becomes U+FFFD; when encoding,
 * a missing character either stops the work or becomes a numeric reference, as the caller chooses.
 */
#include "text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Code points of the bytes 0x80 to 0x9F in Windows-1252; the five unassigned
// bytes keep their C1 control code point, as browsers decode them.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Reads one UTF-8 character at text[at]; returns its length, 0 when malformed.
std::size_t DecodeOne(std::string_view text, std::size_t at, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // minimum is the smallest code point that needs this many bytes, so a longer encoding of a
    // smaller value (an overlong form) fails the range check at the end.
    std::size_t length = 0;
    char32_t minimum = 0;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5 up would
    // exceed 0x10FFFF, so they fall to the malformed branch along with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, so the loop never reads past the
    // view.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: for C3 A9 the lead gives 0x03, then (0x03 << 6) |
        // 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    // E0 80 80 builds 0, which is below 0x800 and is refused; F4 90 80 80 passes the lead check
    // but builds 0x110000; ED A0 80 builds a surrogate.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

// Whether the eight bytes at text[at] are there and all ASCII: runs of ASCII, the common case, go eight bytes at a time.
bool EightAscii(std::string_view text, std::size_t at) {
    std::uint64_t eight = 0;
    // The mask keeps only each byte's high bit, so a zero result means all eight bytes are ASCII;
    // memcpy reads them whatever the pointer's alignment.
    return at + 8 <= text.size() && (std::memcpy(&eight, text.data() + at, 8), (eight & 0x8080808080808080u) == 0);
}

}  // namespace

// Empty input has no invalid position and so counts as valid.
bool IsValidUtf8(std::string_view bytes) { return !FirstInvalidUtf8(bytes); }

// Returns 0 for a malformed sequence, so a caller that steps with this length must handle 0 itself
// or it will not advance.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at) {
    char32_t codePoint = 0;
    return DecodeOne(text, at, codePoint);
}

// The length is chosen from c's range: 0xE9 gives C3 A9, and 0x20AC gives three bytes.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Every byte from 0x80 up grows to two or three UTF-8 bytes, so some extra room is reserved.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t at = 0; at < bytes.size();) {
        // Runs of ASCII go whole.
        const std::size_t start = at;
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
        out.append(bytes.substr(start, at - start));
        if (at == bytes.size()) break;
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        // Bytes 0x80 to 0x9F are looked up by offset (0x80 is index 0); for bytes 0xA0 to 0xFF the
        // byte value is the code point.
        AppendUtf8(out, byte < 0xA0 ? char32_t{kHighControls[byte - 0x80]} : char32_t{byte});
    }
    return out;
}

namespace {

// The Windows-1252 byte of a code point, when it has one.
std::optional<char> Windows1252ByteOf(char32_t c) {
    // ASCII and 0xA0 to 0xFF map to themselves; any other character has a byte only if it is in
    // the table, where index + 0x80 is that byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

// UTF-8 as Windows-1252; each character it lacks goes to onUnmapped (code point
// and its UTF-8 bytes), which appends its stand-in or returns false to give up.
template <class OnUnmapped>
std::optional<std::string> ToWindows1252(std::string_view utf8, OnUnmapped&& onUnmapped) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        std::size_t length = DecodeOne(utf8, at, c);
        if (length == 0) {
            // A malformed byte is skipped on its own as U+FFFD, which has no Windows-1252 byte, so
            // onUnmapped receives it along with that single byte.
            length = 1;
            c = 0xFFFD;
        }
        if (const std::optional<char> byte = Windows1252ByteOf(c)) {
            out += *byte;
        } else if (!onUnmapped(c, utf8.substr(at, length), out)) {
            return std::nullopt;
        }
        at += length;
    }
    return out;
}

}  // namespace

// Stops at the first character that has no byte; when unmapped is given, it receives that
// character's UTF-8 bytes, or the lone byte if the input was malformed there.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8, std::string* unmapped) {
    return ToWindows1252(utf8, [unmapped](char32_t, std::string_view character, std::string&) {
        if (unmapped != nullptr) *unmapped = std::string(character);
        return false;
    });
}

std::string Utf8ToWindows1252WithReferences(std::string_view utf8, bool latin1Only) {
    // The callback always returns true, so the optional always holds a value here.
    std::string out = *ToWindows1252(utf8, [](char32_t c, std::string_view, std::string& text) {
        // Decimal references: U+0100 becomes &#256;, and a malformed byte becomes &#65533;.
        text += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
        return true;
    });
    // latin1Only then rewrites bytes 0x80 to 0x9F as references to their Windows-1252 code points,
    // because ISO-8859-1 reads those bytes as C1 controls; the references already written are
    // ASCII and pass through unchanged.
    if (!latin1Only) return out;
    std::string latin1;
    latin1.reserve(out.size());
    for (const char byte : out) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x80 && b <= 0x9F) {
            latin1 += "&#" + std::to_string(static_cast<unsigned long>(kHighControls[b - 0x80])) + ";";
        } else {
            latin1 += byte;
        }
    }
    return latin1;
}

std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) {
    char32_t codePoint = 0;
    const std::size_t size = bytes.size();
    for (std::size_t at = 0; at < size;) {
        // A block of eight ASCII bytes is skipped whole; otherwise the inner loop works through
        // the block, and it may stop a few bytes past end when a multibyte character crosses it.
        if (EightAscii(bytes, at)) {
            at += 8;
            continue;
        }
        // Some of these eight bytes are not ASCII: they are read a character at a time before runs of
        // ASCII are looked for again.
        for (const std::size_t end = std::min(at + 8, size); at < end;) {
            const auto lead = static_cast<unsigned char>(bytes[at]);
            if (lead < 0x80) {
                ++at;
                continue;
            }
            // Accented Latin letters, two bytes each, are most of what is not ASCII: no code point to build.
            if (lead >= 0xC2 && lead <= 0xDF && at + 1 < size &&
                (static_cast<unsigned char>(bytes[at + 1]) & 0xC0) == 0x80) {
                // Leads C2 to DF with one continuation byte can be neither overlong nor a
                // surrogate, so this shortcut accepts exactly what DecodeOne would.
                at += 2;
                continue;
            }
            const std::size_t length = DecodeOne(bytes, at, codePoint);
            // The result is the byte offset of the lead of the first bad sequence.
            if (length == 0) return at;
            at += length;
        }
    }
    return std::nullopt;
}

bool HoldsMultibyteUtf8(std::string_view bytes) {
    char32_t codePoint = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // at += 7 together with the loop's ++at moves past all eight ASCII bytes.
        if (EightAscii(bytes, at)) {
            at += 7;
            continue;
        }
        // A character of two bytes or more goes on with a continuation byte (10xxxxxx).
        if (static_cast<unsigned char>(bytes[at]) >= 0xC2 && at + 1 < bytes.size() &&
            (static_cast<unsigned char>(bytes[at + 1]) & 0xC0) == 0x80 && DecodeOne(bytes, at, codePoint) > 1) {
            // Only a valid character of two bytes or more counts; stray continuation bytes and
            // malformed sequences are passed over one byte at a time, so text that is merely
            // invalid gives false.
            return true;
        }
    }
    return false;
}

std::optional<std::pair<char32_t, std::size_t>> FirstNonCharacter(std::string_view utf8) {
    char32_t c = 0;
    std::size_t position = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = DecodeOne(utf8, at, c);
        if (length == 0) length = 1;
        ++position;
        // position counts characters from 1. Noncharacters are U+FDD0 to U+FDEF and any code point
        // whose last four hex digits are FFFE or FFFF, such as U+1FFFF.
        if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return std::make_pair(c, position);
        at += length;
    }
    return std::nullopt;
}

std::string FrenchDigits(std::size_t number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    // A no-break space: the narrow one is missing from the usual dialog and console fonts, which show a box for it.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes before each digit that starts a group of three counted from the right:
        // 1234567 becomes 1 234 567, and 999 gets none.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += "\xC2\xA0";
        grouped += digits[i];
    }
    return grouped;
}

std::string Guillemets(std::string_view text) { return "\xC2\xAB " + std::string(text) + " \xC2\xBB"; }

std::string DecodeToUtf8(std::string_view bytes, Encoding encoding) {
    // Windows-1252 input always converts. Valid UTF-8 is copied unchanged; otherwise each
    // malformed byte becomes U+FFFD and valid characters are kept.
    if (encoding == Encoding::Windows1252) return Windows1252ToUtf8(bytes);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeOne(bytes, at, c);
        if (length == 0) {
            AppendUtf8(out, 0xFFFD);
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::optional<std::string> EncodeFromUtf8(std::string_view utf8, Encoding encoding, std::string* unmapped) {
    // Only Windows-1252 needs conversion; for any other encoding the UTF-8 comes back unchanged
    // and never fails.
    if (encoding == Encoding::Windows1252) return Utf8ToWindows1252(utf8, unmapped);
    return std::string(utf8);
}

std::size_t CountCharacters(std::string_view utf8) {
    std::size_t count = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), so é (C3 A9) counts once.
    for (const char b : utf8) count += (static_cast<unsigned char>(b) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

std::string_view FirstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < utf8.size(); ++at) {
        // Stops at the lead byte of the character at zero-based index count, so the cut never
        // splits a character: count 0 gives an empty view, and a count past the end gives the
        // whole text.
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && seen++ == count) break;
    }
    return utf8.substr(0, at);
}

std::string PercentEncodePath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Unreserved URL characters and '/' stay as they are; every other byte, including each
        // byte of a UTF-8 character, becomes %XX in uppercase hex, so a space becomes %20.
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view TrimAsciiSpace(std::string_view text) {
    // Only ASCII white space is removed; a no-break space stays.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::uint64_t HashText(std::string_view text, std::uint64_t before) {
    // Passing the previous hash in lets several texts be chained into one value; each byte is
    // XORed in and then multiplied, wrapping modulo 2^64.
    std::uint64_t hash = before;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the runs of digits at a[i] and b[j] by value and moves both past
// them: negative, zero or positive.
int CompareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
    while (i + 1 < a.size() && a[i] == '0' && IsDigit(a[i + 1])) ++i;
    while (j + 1 < b.size() && b[j] == '0' && IsDigit(b[j + 1])) ++j;
    // Leading zeros were skipped while keeping the last digit, so the runs 007 and 7 both start at
    // 7, and 0 still has one digit.
    const std::size_t startA = i;
    const std::size_t startB = j;
    while (i < a.size() && IsDigit(a[i])) ++i;
    while (j < b.size() && IsDigit(b[j])) ++j;
    // A longer run of significant digits is the larger number (12 beats 9); runs of equal length
    // compare as text (12 beats 10).
    if (i - startA != j - startB) return i - startA < j - startB ? -1 : 1;
    return a.substr(startA, i - startA).compare(b.substr(startB, j - startB));
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Equal numbers go on past both runs, so file2 sorts before file10.
            const int order = CompareNumbers(a, i, b, j);
            if (order != 0) return order < 0;
            continue;
        }
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[j]);
        if (x != y) return x < y;
        ++i;
        ++j;
    }
    // If one string ends first, it is the smaller one; if both end together they can differ only
    // by leading zeros, and the plain comparison puts a07 before a7.
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;
}
