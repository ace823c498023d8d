// Widths of texts set in Arial, checked against the font's own advance widths
// (Liberation Sans, 2048 units per em), and the cut a results page makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "text.h"
#include "text_width.h"

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

// A text made of count copies of piece.
std::string Repeat(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(TextWidth, SumsOfTheFontsAdvances) {
    // Sums of hmtx advances by hand: A 1366, c 1024, u e 1139, i l 455, Ж 1891, œ 1933,
    // € 1139, space 569, … 2048, f t 569; pixels = units * size / 2048.
    const struct {
        std::string_view text;
        double size;
        double pixels;
    } cases[] = {
        {"", 20, 0},
        {"Accueil", 20, 6602 * 20 / 2048.0},                   // 64.47265625
        {"\xD0\x96\xC5\x93", 14, (1891 + 1933) * 14 / 2048.0},  // Жœ: 26.140625
        {"\xE2\x82\xAC \xE2\x80\xA6", 16, (1139 + 569 + 2048) * 16 / 2048.0},
        {"fit", 10, (569 + 455 + 569) * 10 / 2048.0},
        // What the font lacks counts one em: a CJK character, an emoji, a tab, bytes that are not UTF-8.
        {"\xE4\xB8\xAD", 20, 20},
        {"\xF0\x9F\x98\x80", 14, 14},
        {"\t", 10, 10},
        {"\xFF", 20, 20},
        {"\xC3(", 20, (2048 + 682) * 20 / 2048.0},
        {"\xE2\x80", 20, 40},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TextWidthPixels(c.text, c.size), c.pixels) << c.text;
    }
}

TEST(TextWidth, TitlesAndDescriptionsAsResultsShowThem) {
    // Spaces, tabs and line ends run together, none at the ends.
    EXPECT_DOUBLE_EQ(TitleWidthPixels(" Accueil\r\n\t du  site "), TextWidthPixels("Accueil du site", 20));
    EXPECT_DOUBLE_EQ(DescriptionWidthPixels("Accueil"), 6602 * 14 / 2048.0);
    // 29 ellipses are 580 px exactly, the widest title shown whole.
    EXPECT_DOUBLE_EQ(TitleWidthPixels(Repeat(kEllipsis, 29)), 580);
    EXPECT_EQ(TitleInResults(Repeat(kEllipsis, 29)), Repeat(kEllipsis, 29));
    EXPECT_EQ(WholePixels(580), 580);
    EXPECT_EQ(WholePixels(580.01), 581);
    // 31 W (1933 units) are 585.19 px: cut after 29, as 30 and the ellipsis would not fit.
    EXPECT_EQ(TitleInResults(Repeat("W", 31)), Repeat("W", 29) + kEllipsis);
    EXPECT_EQ(DescriptionInResults(Repeat(kEllipsis, 65)), Repeat(kEllipsis, 65));
    EXPECT_EQ(DescriptionInResults(Repeat(kEllipsis, 66) + "\n"), Repeat(kEllipsis, 65));
    EXPECT_EQ(DescriptionInResults("Caf\xC3\xA9\n  cr\xC3\xA8me"), "Caf\xC3\xA9 cr\xC3\xA8me");
}

TEST(TextWidth, CutWhereTheWidthRunsOut) {
    const struct {
        std::string_view text;
        double maxPixels;  // at 20 px, where … is 20 px
        std::string_view cut;
    } cases[] = {
        {"Accueil", 6602 * 20 / 2048.0, "Accueil"},        // exactly as wide: whole
        {"Accueil", 64, "Acc\xE2\x80\xA6"},                 // A c c = 33.3 px, with u 44.5 > 44
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 40, "\xC3\xA9\xE2\x80\xA6"},  // never half an é
        {"Accueil du site", 95, "Accueil\xE2\x80\xA6"},     // no space before the ellipsis
        {"Accueil", 10, "\xE2\x80\xA6"},                    // no room even for the ellipsis
        {"\xFF\xFE\xFD", 45, "\xFF\xE2\x80\xA6"},           // stray bytes one em each, kept as they were
        {"\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", 59.9, "\xE4\xB8\xAD\xE2\x80\xA6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CutToWidth(c.text, 20, c.maxPixels), c.cut) << c.text << " in " << c.maxPixels << " px";
    }
}

// Any text, any room: the cut is a beginning of the text ending between two
// characters, then "…", and it fits unless it is the ellipsis alone.
TEST(TextWidth, CutKeepsWholeCharactersOfAnyText) {
    const std::string_view pieces[] = {"a", "W", " ", "\n", "\xC3\xA9", "\xD0\x96", "\xE2\x80\xA6",
                                       "\xF0\x9F\x98\x80", "\xC3", "\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const std::size_t length = random() % 24;
        for (std::size_t i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
        const double size = 10 + static_cast<double>(random() % 15);
        const double room = static_cast<double>(random() % 400);
        const std::string cut = CutToWidth(text, size, room);
        if (TextWidthPixels(text, size) <= room) {
            EXPECT_EQ(cut, text);
            continue;
        }
        ASSERT_GE(cut.size(), kEllipsis.size());
        ASSERT_EQ(cut.substr(cut.size() - kEllipsis.size()), kEllipsis) << text;
        const std::string kept = cut.substr(0, cut.size() - kEllipsis.size());
        ASSERT_EQ(text.compare(0, kept.size(), kept), 0) << text;
        std::size_t at = 0;
        while (at < kept.size()) at += std::max<std::size_t>(1, Utf8CharacterLength(text, at));
        EXPECT_EQ(at, kept.size()) << "a character cut in two in " << text;
        if (!kept.empty()) {
            EXPECT_LE(TextWidthPixels(cut, size), room) << text;
        }
    }
}

// Runs of HTML spaces made one, none at the ends; a text already so comes back as it is.
TEST(Width, ShownOnOneLine) {
    const struct {
        std::string_view text;
        std::string_view shown;
    } cases[] = {
        {"", ""},           {" ", ""},          {"a", "a"},         {" a", "a"},
        {"a ", "a"},        {"a  b", "a b"},    {"a\tb", "a b"},    {"a \r\n\fb", "a b"},
        {"a b c", "a b c"}, {"\xC2\xA0" "a\xC2\xA0", "\xC2\xA0" "a\xC2\xA0"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownOnOneLine(c.text), c.shown) << c.text;
}

}  // namespace
