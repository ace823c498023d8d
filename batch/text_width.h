// How wide a text is set in Arial, and where a search results page cuts a title or a description.
#ifndef ZELVORIA_BATCH_TEXT_WIDTH_H
#define ZELVORIA_BATCH_TEXT_WIDTH_H

#include <string>
#include <string_view>

// How a results page sets a page's title and description, and the widths in
// pixels beyond which it cuts them: the one place these numbers are written.
namespace ResultWidths {
inline constexpr double kTitlePixelSize = 20;
inline constexpr double kDescriptionPixelSize = 14;
inline constexpr double kTitleCut = 580;
inline constexpr double kDescriptionCut = 920;
}  // namespace ResultWidths

// Pixels of UTF-8 text in Arial at pixelSize, no kerning; a character the font lacks, or a stray byte, is one em.
double TextWidthPixels(std::string_view utf8, double pixelSize);

// The text on one line as a page shows it: runs of HTML spaces made one, none at the ends; the caller owns it.
std::string ShownOnOneLine(std::string_view utf8);

// Pixels of a page's title as a results page shows it.
double TitleWidthPixels(std::string_view utf8);

// Pixels of a page's description as a results page shows it.
double DescriptionWidthPixels(std::string_view utf8);

// A width in whole pixels rounded up, so that a width over a limit never reads as the limit.
long WholePixels(double pixels);

// The text if it fits, else its longest beginning of whole characters that fits with "…" (or "…"); caller owns it.
std::string CutToWidth(std::string_view utf8, double pixelSize, double maxPixels);

// The title as a results page shows it, cut with "…" where its width runs out; the caller owns it.
std::string TitleInResults(std::string_view utf8);

// The description as a results page shows it, cut with "…" where its width runs out; the caller owns it.
std::string DescriptionInResults(std::string_view utf8);

// A text as a results page sets it: its whole width and what shows of it.
struct TextInResults {
    double pixels = 0;  // as TitleWidthPixels or DescriptionWidthPixels give it
    std::string shown;  // as TitleInResults or DescriptionInResults give it
};

// Both of the title's at once, its characters measured once.
TextInResults TitleSetInResults(std::string_view utf8);

// Both of the description's at once, its characters measured once.
TextInResults DescriptionSetInResults(std::string_view utf8);

#endif
