// How wide a text is set in Arial, and where a search results page cuts a title or a description.
#ifndef ZELVORIA_BATCH_TEXT_WIDTH_H
#define ZELVORIA_BATCH_TEXT_WIDTH_H

#include <string>
#include <string_view>

// How a results page sets a page's title and description, and the widths beyond
// which it cuts them: the one place these numbers are written.
namespace ResultWidths {
inline constexpr double kTitlePixelSize = 20;
inline constexpr double kDescriptionPixelSize = 14;
inline constexpr double kTitleCut = 580;
inline constexpr double kDescriptionCut = 920;
}  // namespace ResultWidths

// Width in pixels of UTF-8 text set in Arial at pixelSize, from Liberation
// Sans's advance widths (Arial's metrics), without kerning; a character the
// font lacks, or a byte that is not UTF-8, counts one em.
double TextWidthPixels(std::string_view utf8, double pixelSize);

// The text as a results page shows it: runs of spaces, tabs and line ends made
// one space, none at either end; the caller owns it.
std::string ShownOnOneLine(std::string_view utf8);

// Width in pixels of a page's title as a results page shows it.
double TitleWidthPixels(std::string_view utf8);

// Width in pixels of a page's description as a results page shows it.
double DescriptionWidthPixels(std::string_view utf8);

// Whole pixels of a width, rounded up, so that a width over a limit never
// reads as the limit itself.
long WholePixels(double pixels);

// The text whole when it fits in maxPixels, else its longest beginning that,
// without its trailing spaces and followed by "…", fits (or "…" alone); never
// cuts a UTF-8 character in two. The caller owns it.
std::string CutToWidth(std::string_view utf8, double pixelSize, double maxPixels);

// The title as a results page shows it, cut where its width runs out; the caller owns it.
std::string TitleInResults(std::string_view utf8);

// The description as a results page shows it, cut where its width runs out; the caller owns it.
std::string DescriptionInResults(std::string_view utf8);

#endif
