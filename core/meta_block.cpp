/*
 * Builds the meta-tag block by running one template, AppendBlock, twice. The first run goes into a
 * LengthCounter that only totals the piece sizes. The second run goes into a BlockWriter that
 * copies the same pieces into a string of exactly that size. Both runs must see the same form and
 * style, because the writer trusts the counted size and checks no bounds. The one-argument
 * BuildMetaBlock just applies the window's style.
 */
#include "meta_block.h"

#include <cstring>

namespace {

// Written after the revisit count, so a revisitDays of "7" gives content="7 day".
constexpr std::string_view kRevisitUnit = " day";
// Ends only the opening credit comment; every other line gets its end from valueEnd.
constexpr std::string_view kLineEnd = "\r\n";

// Adds up the size of everything appended to it.
struct LengthCounter {
    std::size_t size = 0;
    void Append(std::string_view piece) { size += piece.size(); }
};

// Appends into a text already sized by a LengthCounter pass over the same form.
struct BlockWriter {
    // The next byte to write; it starts at the block's first byte and must finish exactly at its
    // end.
    char* end;
    void Append(std::string_view piece) {
        std::memcpy(end, piece.data(), piece.size());
        end += piece.size();
    }
};

// Appends the block's pieces, in order, to the sink. Run once to measure and
// once to write, so the block takes one allocation and no piece is copied twice.
template <class Sink>
void AppendBlock(const PageForm& form, const MetaBlockStyle& style, Sink& sink) {
    constexpr const MetaFragment& f = kMetaFragments;
    // Chosen once, so every valued line of one block ends the same way.
    const std::string_view valueEnd = style.selfClosing ? f.selfClosingValueEnd : f.valueEnd;
    const auto valuedLine = [&sink, valueEnd](std::string_view opening, std::string_view value) {
        sink.Append(opening);
        sink.Append(value);
        sink.Append(valueEnd);
    };
    const auto optionalLine = [&valuedLine](std::string_view opening, const std::string& value) {
        if (!value.empty()) valuedLine(opening, value);
    };
    const auto robotsLine = [&](std::string_view content) {
        sink.Append(f.nameOpening);
        sink.Append(style.robotsName);
        valuedLine(f.contentOpening, content);
    };

    sink.Append(kCreditComment);
    sink.Append(kLineEnd);
    if (!style.charset.empty()) valuedLine(f.contentTypeOpening, style.charset);
    valuedLine(f.titleOpening, form.title);
    valuedLine(f.urlOpening, form.url);
    valuedLine(f.descriptionOpening, form.description);
    valuedLine(f.keywordsOpening, form.keywords);
    optionalLine(f.categoryOpening, form.category);
    optionalLine(f.authorOpening, form.author);
    optionalLine(f.emailOpening, form.email);
    optionalLine(f.copyrightOpening, form.copyright);
    if (!form.revisitDays.empty()) {
        sink.Append(f.revisitOpening);
        sink.Append(form.revisitDays);
        sink.Append(kRevisitUnit);
        sink.Append(valueEnd);
    }
    // A None choice writes no line, so each enum gives at most one robots line and one language
    // line.
    if (form.robots == RobotsChoice::AllPages) robotsLine(f.robotsAllPages);
    if (form.robots == RobotsChoice::FirstPageOnly) robotsLine(f.robotsFirstPageOnly);
    if (form.language == LanguageChoice::French) valuedLine(f.languageOpening, "fr");
    if (form.language == LanguageChoice::English) valuedLine(f.languageOpening, "en");
    if (form.noCache) valuedLine(f.pragmaOpening, f.noCache);
    if (form.noCacheNoHistory) valuedLine(f.cacheControlOpening, f.noCache);
    sink.Append(kCreditComment);
}

}  // namespace

std::string BuildMetaBlock(const PageForm& form) { return BuildMetaBlock(form, kWindowBlockStyle); }

std::string BuildMetaBlock(const PageForm& form, const MetaBlockStyle& style) {
    LengthCounter counter;
    AppendBlock(form, style, counter);
    // Sized by the first pass, so the second pass fills every byte with no reallocation.
    std::string block(counter.size, '\0');
    BlockWriter writer{block.data()};
    AppendBlock(form, style, writer);
    return block;
}
