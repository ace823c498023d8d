// Character references decoded as browsers do, in text and in attribute values.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

#include "char_refs.h"

namespace {

using namespace std::string_view_literals;

// Holds one input with two expected outputs, because the decoder's second argument switches
// between text rules and attribute-value rules; the name labels the failure message, since each
// array holds many cases.
struct RefCase {
    const char* name;
    std::string_view input;
    std::string_view inText;       // expected between tags
    std::string_view inAttribute;  // expected in an attribute value
};

// Runs every case both ways, naming the failing one.
void ExpectDecoded(const RefCase* first, const RefCase* last) {
    // Walks the half-open range [first, last), so std::begin and std::end of a case array cover
    // every element, and an empty array checks nothing.
    for (const RefCase* c = first; c != last; ++c) {
        // Each input is decoded twice, with false for text and true for attribute values;
        // EXPECT_EQ rather than ASSERT keeps the loop going, so one run reports every failing case
        // in both modes.
        EXPECT_EQ(DecodeCharacterReferences(c->input, false), c->inText) << c->name << " (text)";
        EXPECT_EQ(DecodeCharacterReferences(c->input, true), c->inAttribute) << c->name << " (attribute)";
    }
}

// Both columns agree here, because a full name ended by ';' decodes the same in either mode; names
// must match case exactly, output is never rescanned (so "&amp;lt;" gives "&lt;" and not "<"), and
// unknown names, a bare prefix such as "&frac1", or an alphanumeric run longer than any name are
// copied as written.
TEST(CharRefs, NamedReferences) {
    const RefCase cases[] = {
        {"latin small", "&eacute;", "\xC3\xA9", "\xC3\xA9"},
        {"case matters", "&Eacute;", "\xC3\x89", "\xC3\x89"},
        {"no-break space", "&nbsp;", "\xC2\xA0", "\xC2\xA0"},
        {"three-byte", "caf&eacute; &hellip; 5&euro;", "caf\xC3\xA9 \xE2\x80\xA6 5\xE2\x82\xAC",
         "caf\xC3\xA9 \xE2\x80\xA6 5\xE2\x82\xAC"},
        {"two code points", "&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8", "\xE2\x89\x82\xCC\xB8"},
        {"longest name", "&CounterClockwiseContourIntegral;", "\xE2\x88\xB3", "\xE2\x88\xB3"},
        {"ascii result", "&fjlig;", "fj", "fj"},
        {"several in a row", "a&lt;b&gt;c&amp;&amp;d", "a<b>c&&d", "a<b>c&&d"},
        {"decoded once only", "&amp;lt;", "&lt;", "&lt;"},
        {"numeric after amp", "&amp;#38;", "&#38;", "&#38;"},
        {"unknown name", "&xyz; &Amp;", "&xyz; &Amp;", "&xyz; &Amp;"},
        {"prefix of a name only", "&frac1 &frac13;", "&frac1 \xE2\x85\x93", "&frac1 \xE2\x85\x93"},
        {"alphanumeric run past every name", "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;",
         "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;"},
    };
    // std::begin and std::end give pointers to the first element and one past the last, which is
    // the pointer range ExpectDecoded takes.
    ExpectDecoded(std::begin(cases), std::end(cases));
}

// Names that browsers also know without ';': decoded in text, kept in
// attributes when a letter, digit or '=' follows (query strings).
TEST(CharRefs, LegacyNamesWithoutSemicolon) {
    // The columns differ when a legacy name has no ';'. Text mode takes the longest legacy prefix
    // even before a letter or digit, so "&notit;" gives one character then "it;". Attribute mode
    // keeps the whole reference as written when the next character is alphanumeric or '='. A ';'
    // right after the name, or a longer full name such as "notin;", beats the shorter prefix in
    // both modes.
    const RefCase cases[] = {
        {"at the end", "&eacute", "\xC3\xA9", "\xC3\xA9"},
        {"before a space", "&eacute x", "\xC3\xA9 x", "\xC3\xA9 x"},
        {"before '='", "?a=1&copy=2", "?a=1\xC2\xA9=2", "?a=1&copy=2"},
        {"before a letter", "&copyx", "\xC2\xA9x", "&copyx"},
        {"before a digit", "&copy2000", "\xC2\xA9" "2000", "&copy2000"},
        {"before punctuation", "&copy.", "\xC2\xA9.", "\xC2\xA9."},
        {"semicolon wins", "&copy;x", "\xC2\xA9x", "\xC2\xA9x"},
        {"upper-case legacy", "&AMP &COPY", "& \xC2\xA9", "& \xC2\xA9"},
        {"longest legacy prefix", "&notit;", "\xC2\xACit;", "&notit;"},
        {"full name beats its prefix", "&notin;", "\xE2\x88\x89", "\xE2\x88\x89"},
        {"unterminated longer name", "&notin", "\xC2\xACin", "&notin"},
        {"legacy name then name", "&ampamp;", "&amp;", "&ampamp;"},
        {"query string", "a.php?x=1&lang=fr&ltr=1", "a.php?x=1&lang=fr<r=1", "a.php?x=1&lang=fr&ltr=1"},
        {"non-legacy name needs ';'", "&hellip &euro", "&hellip &euro", "&hellip &euro"},
    };
    ExpectDecoded(std::begin(cases), std::end(cases));
}

// Numeric references are the same in text and attributes.
TEST(CharRefs, NumericReferences) {
    // Numbers outside the allowed range become the replacement character: zero, the surrogate span
    // D800 to DFFF, anything above 10FFFF, and runs too long for any integer. For "huge hex run",
    // a 32-bit accumulator that wrapped would keep only the last eight hex digits, 00000041, and
    // wrongly emit "A". Leading zeros never count against a length limit. Values 0x80 to 0x9F go
    // through the Windows-1252 table, except those it leaves unassigned, such as 0x81, 0x8D and
    // 0x9D, which pass through unchanged.
    const RefCase cases[] = {
        {"decimal", "&#65;&#233;", "A\xC3\xA9", "A\xC3\xA9"},
        {"hex either case", "&#x41;&#X41;&#x4a;&#x4A;", "AAJJ", "AAJJ"},
        {"semicolon optional", "&#65 &#x41g", "A Ag", "A Ag"},
        {"four-byte", "&#x1F600;", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"NUL repaired", "&#0;&#x0;&#00000;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"0x80 is the euro", "&#x80;&#128;", "\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC"},
        {"Windows-1252 range", "&#150;&#x92;&#x9F;", "\xE2\x80\x93\xE2\x80\x99\xC5\xB8",
         "\xE2\x80\x93\xE2\x80\x99\xC5\xB8"},
        {"unassigned C1 kept", "&#x81;&#x8D;&#x9D;", "\xC2\x81\xC2\x8D\xC2\x9D", "\xC2\x81\xC2\x8D\xC2\x9D"},
        {"surrogates repaired", "&#xD800;&#xDFFF;", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"around the surrogates", "&#xD7FF;&#xE000;", "\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},
        {"last code point", "&#1114111;", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"past the last code point", "&#1114112;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"huge decimal run", "&#99999999999999999999999999;x", "\xEF\xBF\xBDx", "\xEF\xBF\xBDx"},
        {"huge hex run must not wrap", "&#xFFFFFFFFFFFFFFFF00000041;", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"many leading zeros", "&#x0000000000000000041;", "A", "A"},
        {"noncharacter kept", "&#xFFFE;&#x10FFFF;", "\xEF\xBF\xBE\xF4\x8F\xBF\xBF", "\xEF\xBF\xBE\xF4\x8F\xBF\xBF"},
        {"controls kept", "&#1;&#x7F;&#13;", "\x01\x7F\r", "\x01\x7F\r"},
    };
    ExpectDecoded(std::begin(cases), std::end(cases));
}

// Ampersands that start no reference, and bytes the decoder must not touch.
TEST(CharRefs, TextLeftAsWritten) {
    // An '&' is copied with what follows unless a name, '#' and a decimal digit, or '#x' and a hex
    // digit follows. Bytes at or above 0x80 never start a name. Invalid UTF-8 passes through
    // unchanged, so the decoder works on bytes. The last case uses sv literals, because a plain
    // const char* would end the view at its first NUL.
    const RefCase cases[] = {
        {"empty", "", "", ""},
        {"bare ampersand", "a & b", "a & b", "a & b"},
        {"at the end", "a&", "a&", "a&"},
        {"doubled", "&&amp;", "&&", "&&"},
        {"semicolon only", "&;", "&;", "&;"},
        {"no decimal digit", "&#;&#a", "&#;&#a", "&#;&#a"},
        {"no hex digit", "&#x;&#X;&#xg;&#x", "&#x;&#X;&#xg;&#x", "&#x;&#X;&#xg;&#x"},
        {"hash at the end", "&#", "&#", "&#"},
        {"non-ASCII after ampersand", "&\xC3\xA9;", "&\xC3\xA9;", "&\xC3\xA9;"},
        {"not UTF-8 passes", "caf\xE9 &amp; th\xE9\xFF", "caf\xE9 & th\xE9\xFF", "caf\xE9 & th\xE9\xFF"},
        {"CR and NUL kept", "a\r\n\0&amp;\0"sv, "a\r\n\0&\0"sv, "a\r\n\0&\0"sv},
    };
    ExpectDecoded(std::begin(cases), std::end(cases));
}

}  // namespace
