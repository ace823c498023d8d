#include "meta_block.h"

#include <cstring>

namespace {

constexpr std::string_view kCharset = "iso-8859-1";
constexpr std::string_view kRevisitUnit = " day";
constexpr std::string_view kLineEnd = "\r\n";

// Adds up the size of everything appended to it.
struct LengthCounter {
    std::size_t size = 0;
    void Append(std::string_view piece) { size += piece.size(); }
};

// Appends into a text already sized by a LengthCounter pass over the same form.
struct BlockWriter {
    char* end;
    void Append(std::string_view piece) {
        std::memcpy(end, piece.data(), piece.size());
        end += piece.size();
    }
};

// Appends the block's pieces, in order, to the sink. Run once to measure and
// once to write, so the block takes one allocation and no piece is copied twice.
template <class Sink>
void AppendBlock(const PageForm& form, std::string_view charset, Sink& sink) {
    constexpr const MetaFragment& f = kMetaFragments;
    const auto valuedLine = [&sink](std::string_view opening, std::string_view value) {
        sink.Append(opening);
        sink.Append(value);
        sink.Append(f.valueEnd);
    };
    const auto optionalLine = [&valuedLine](std::string_view opening, const std::string& value) {
        if (!value.empty()) valuedLine(opening, value);
    };

    sink.Append(kCreditComment);
    sink.Append(kLineEnd);
    if (!charset.empty()) valuedLine(f.contentTypeOpening, charset);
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
        sink.Append(f.valueEnd);
    }
    if (form.robots == RobotsChoice::AllPages) sink.Append(f.robotsAllPages);
    if (form.robots == RobotsChoice::FirstPageOnly) sink.Append(f.robotsFirstPageOnly);
    if (form.language == LanguageChoice::French) valuedLine(f.languageOpening, "fr");
    if (form.language == LanguageChoice::English) valuedLine(f.languageOpening, "en");
    if (form.noCache) sink.Append(f.noCache);
    if (form.noCacheNoHistory) sink.Append(f.noCacheNoHistory);
    sink.Append(kCreditComment);
}

}  // namespace

std::string BuildMetaBlock(const PageForm& form) { return BuildMetaBlock(form, kCharset); }

std::string BuildMetaBlock(const PageForm& form, std::string_view charset) {
    LengthCounter counter;
    AppendBlock(form, charset, counter);
    std::string block(counter.size, '\0');
    BlockWriter writer{block.data()};
    AppendBlock(form, charset, writer);
    return block;
}
