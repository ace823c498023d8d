// Text encodings met in tables and pages: UTF-8 and Windows-1252.
#ifndef ZELVORIA_BATCH_TEXT_H
#define ZELVORIA_BATCH_TEXT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

enum class Encoding { Utf8, Windows1252 };

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Length of the well-formed UTF-8 character at text[at] (at < size), 0 when
// the bytes there do not form one.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at);

// Appends the UTF-8 form of one code point to out.
void AppendUtf8(std::string& out, char32_t codePoint);

// Windows-1252 bytes as UTF-8; the caller owns the result.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 as Windows-1252, or nothing when a character has no Windows-1252 form;
// then *unmapped (when given) receives that character in UTF-8.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8, std::string* unmapped = nullptr);

// UTF-8 as Windows-1252 for an HTML page: a character Windows-1252 lacks
// becomes a numeric character reference; the caller owns the result. With
// latin1Only, so do the characters of the bytes 0x80 to 0x9F (€, œ, —...),
// which an XML reader of an ISO-8859-1 page takes as control characters.
std::string Utf8ToWindows1252WithReferences(std::string_view utf8, bool latin1Only = false);

// Where the first byte that is not well-formed UTF-8 stands, or nothing.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes);

// Whether the bytes hold at least one well-formed UTF-8 sequence of two bytes or more.
bool HoldsMultibyteUtf8(std::string_view bytes);

// The first Unicode non-character (U+FDD0 to U+FDEF, U+xFFFE, U+xFFFF) of UTF-8 text, with its
// position in characters from 1, or nothing.
std::optional<std::pair<char32_t, std::size_t>> FirstNonCharacter(std::string_view utf8);

// A text between French quotation marks, « like this », for messages.
std::string Guillemets(std::string_view text);

// The digits of a number as French writes them, a no-break space between thousands ("9 990"), UTF-8.
std::string FrenchDigits(std::size_t number);

// Bytes of a page or table in the given encoding, as UTF-8 (invalid UTF-8
// sequences become U+FFFD); the caller owns the result.
std::string DecodeToUtf8(std::string_view bytes, Encoding encoding);

// UTF-8 text in the given encoding, or nothing when a character cannot be held.
std::optional<std::string> EncodeFromUtf8(std::string_view utf8, Encoding encoding, std::string* unmapped = nullptr);

// Number of characters (code points) of UTF-8 text.
std::size_t CountCharacters(std::string_view utf8);

// The first count characters of UTF-8 text, never cutting one in two.
std::string_view FirstCharacters(std::string_view utf8, std::size_t count);

// A 64-bit hash of the text (FNV-1a), to tell texts apart without keeping them; given the hash of the
// text before it (kEmptyTextHash: none), it hashes a text given in pieces.
inline constexpr std::uint64_t kEmptyTextHash = 0xcbf29ce484222325U;
std::uint64_t HashText(std::string_view text, std::uint64_t before = kEmptyTextHash);

// A path of the site ('/' between folders) as an address's path: every byte but letters, digits, "-._~"
// and '/' percent-encoded. The caller owns it.
std::string PercentEncodePath(std::string_view path);

// ASCII lower case of the text; other bytes unchanged.
std::string AsciiLower(std::string_view text);

// True when the two texts are equal ignoring ASCII case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Natural order: runs of digits compare by their value (page2 before page10),
// other bytes by their value; texts equal that way compare byte by byte, so
// that this is a strict weak order.
bool NaturalLess(std::string_view a, std::string_view b);

// The text without spaces, tabs, CR and LF at either end.
std::string_view TrimAsciiSpace(std::string_view text);

#endif
