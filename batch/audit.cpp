/*
 * Turns pages into the site audit and renders it twice, as console text and as a printable HTML
 * page. MakeAuditEntry and AuditEntryOf reduce each page to an AuditEntry holding lengths, widths,
 * text hashes and shortened texts. Findings walks the entries in natural page order and files each
 * page under the fixed list of finding kinds, and SharedBy groups pages whose title or description
 * hashes match. AuditText and AuditHtml both start from that finding list, so every page number in
 * a FindingLine is an index into the same entries vector the caller passes in. AuditHtml adds a
 * summary table, four bar charts and results-page previews, then converts to Windows-1252 when
 * asked; WidthNotes stands apart and measures a PageForm directly.
 */
#include "audit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "text_width.h"

namespace {

// One line of a finding: its pages (indexes into the entries) between two texts, and how
// the finding is named in the preview of a page it names (empty: the finding's label, then after).
struct FindingLine {
    std::string before;
    // Holds one index for a finding about a single page, or two or more for a shared text.
    std::vector<std::size_t> pages;
    std::string after;
    // When set, the preview names the finding by this text alone instead of the finding's label
    // followed by after.
    std::string label;
};

// One finding of the audit: a heading, its lines, and how one page's finding is named in its preview.
struct Finding {
    std::string heading;
    // The base of the preview's naming for one-page lines; empty for kManyTitles, whose lines
    // carry their own label.
    std::string label;
    std::vector<FindingLine> lines;
};

// The findings, in the order the report gives them.
enum FindingKind : std::size_t {
    // The values index the findings vector and make the HTML anchors "constat" plus the number, so
    // their order is both the report's order and the anchors' names.
    kNoTitle,
    kManyTitles,
    kNoDescription,
    kNoKeywords,
    kLongTitle,
    kTitleCut,
    kLongDescription,
    kDescriptionCut,
    kLongKeywords,
    kSharedTitle,
    kSharedDescription,
    kRefused,
    kUnmapped,
    kClosed,
    kConflicts,
    // Not a finding: it sizes the vector built in Findings.
    kFindingCount
};

// "… et N autres", what a list leaves out.
std::string More(std::size_t count) {
    // The noun is plural only from two on, so a count of 1 (or 0) takes the singular.
    return "\xE2\x80\xA6 et " + FrenchDigits(count) + (count > 1 ? " autres" : " autre");
}

// "N caractères".
std::string Characters(std::size_t count) { return std::to_string(count) + " caract\xC3\xA8res"; }

// A width as the report writes it, in whole pixels rounded up.
std::string Pixels(double width) { return std::to_string(WholePixels(width)) + " px"; }

// A count and its noun, the noun plural from two on ("0 page", "2 pages").
std::string Counted(std::size_t count, const std::string& singular, const std::string& plural) {
    // Only counts above 1 take the plural: 0 and 1 both give the singular form.
    return std::to_string(count) + " " + (count > 1 ? plural : singular);
}

// How many characters of a shared text or an address the report shows.
constexpr std::size_t kShownCharacters = 80;

// The text's first characters, with "…" when it goes on; the caller owns them.
std::string Shown(const std::string& text) {
    // The length is counted in characters as CountCharacters counts them, not bytes; an
    // 80-character text comes back whole, while an 81-character one keeps 80 and gains the
    // ellipsis.
    if (CountCharacters(text) <= kShownCharacters) return text;
    return std::string(FirstCharacters(text, kShownCharacters)) + "\xE2\x80\xA6";
}

// Pages grouped by a shared non-empty text, groups of two or more only, taking
// the pages in the given order (indexes into entries).
std::vector<FindingLine> SharedBy(const std::vector<AuditEntry>& entries, const std::vector<std::size_t>& pageOrder,
                                  std::uint64_t AuditEntry::*hash, std::size_t AuditEntry::*length,
                                  std::string AuditEntry::*shown, const std::string& label) {
    // Each text's hash beside its page's place in the order: sorted, the pages sharing a text come
    // together, in the order's order, without a list kept for every text.
    std::vector<std::pair<std::uint64_t, std::size_t>> keyed;
    // At most one pair per page, since refused pages and empty texts are skipped.
    keyed.reserve(pageOrder.size());
    for (std::size_t place = 0; place < pageOrder.size(); ++place) {
        const AuditEntry& entry = entries[pageOrder[place]];
        // Refused pages and empty texts never form a shared group, so no page is reported as
        // sharing an empty title.
        if (!entry.problems.empty() || entry.*length == 0) continue;
        keyed.emplace_back(entry.*hash, place);
    }
    // Pairs sort by hash, then by place, so each run of equal hashes lists its pages in the given
    // order.
    std::sort(keyed.begin(), keyed.end());
    // Each group with the place of its first page, the groups then in the order their first pages come.
    std::vector<std::pair<std::size_t, FindingLine>> groups;
    for (std::size_t at = 0; at < keyed.size();) {
        std::size_t end = at + 1;
        while (end < keyed.size() && keyed[end].first == keyed[at].first) ++end;
        // A run of one page is a text that no other page has, so it is dropped.
        if (end - at >= 2) {
            std::vector<std::size_t> pages;
            pages.reserve(end - at);
            for (std::size_t k = at; k < end; ++k) pages.push_back(pageOrder[keyed[k].second]);
            // Every page in the group has the same hash, so the first page's shortened text stands
            // for all of them.
            std::string before = Guillemets(entries[pages[0]].*shown) + " : ";
            // The run's first key carries the place of its first page in the order, which later
            // places the group; label makes the preview name the finding without the quoted text.
            groups.emplace_back(keyed[at].second, FindingLine{std::move(before), std::move(pages), "", label});
        }
        at = end;
    }
    // Groups re-sorted by their first page: with places 0 to 3 hashed A, B, A, A and B also at
    // place 4, the B group (1, 4) comes after the A group (0, 2, 3), whatever the hashes' own
    // order.
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FindingLine> lines;
    lines.reserve(groups.size());
    for (auto& group : groups) lines.push_back(std::move(group.second));
    return lines;
}

}  // namespace

AuditEntry MakeAuditEntry(std::string page, const std::string& title, const std::string& description,
                          const std::string& keywords, const std::string& url) {
    AuditEntry entry;
    entry.page = std::move(page);
    // Lengths are in characters, so they compare with the PageFormBounds limits regardless of how
    // many bytes each character takes.
    entry.titleLength = CountCharacters(title);
    entry.descriptionLength = CountCharacters(description);
    entry.keywordsLength = CountCharacters(keywords);
    // Each set gives both the pixel width and the text as a results page shows it, cut, and both
    // are kept.
    TextInResults titleSet = TitleSetInResults(title);
    TextInResults descriptionSet = DescriptionSetInResults(description);
    entry.titlePixels = titleSet.pixels;
    entry.descriptionPixels = descriptionSet.pixels;
    entry.titleHash = HashText(title);
    entry.descriptionHash = HashText(description);
    entry.titleShown = Shown(title);
    entry.descriptionShown = Shown(description);
    // The address is put on one line before it is shortened, so the preview and report show it as
    // a single line.
    entry.urlShown = Shown(ShownOnOneLine(url));
    entry.titleInResults = std::move(titleSet.shown);
    entry.descriptionInResults = std::move(descriptionSet.shown);
    return entry;
}

AuditEntry AuditEntryOf(std::string page, const ExtractedPage& extracted) {
    // A title that did not come from a title element is passed as empty, so such a page lands
    // under the no-title finding.
    AuditEntry entry = MakeAuditEntry(std::move(page), extracted.titleFromElement ? extracted.form.title : std::string(),
                                      extracted.form.description, extracted.form.keywords, extracted.form.url);
    entry.titleElements = extracted.titleElements;
    // A non-empty problems list marks the page as refused; Findings, SharedBy, Charts and Previews
    // all test it.
    entry.problems = extracted.problems;
    entry.unmapped = extracted.unmapped;
    entry.closedBy = extracted.closedToEngines;
    entry.conflicts = extracted.conflicts;
    return entry;
}

std::vector<std::string> WidthNotes(const PageForm& form) {
    std::vector<std::string> notes;
    // The widths are measured afresh from the form, not taken from an AuditEntry.
    const double title = TitleWidthPixels(form.title);
    // Strictly wider than the cut: a title exactly at the cut gets no note.
    if (title > ResultWidths::kTitleCut) {
        notes.push_back("titre de " + Pixels(title) + " : coup\xC3\xA9 dans les r\xC3\xA9sultats au-del\xC3\xA0 de " +
                        Pixels(ResultWidths::kTitleCut));
    }
    const double description = DescriptionWidthPixels(form.description);
    if (description > ResultWidths::kDescriptionCut) {
        notes.push_back("description de " + Pixels(description) +
                        " : coup\xC3\xA9" "e dans les r\xC3\xA9sultats au-del\xC3\xA0 de " +
                        Pixels(ResultWidths::kDescriptionCut));
    }
    return notes;
}

namespace {

// The entries' indexes with their pages in natural order (page2 before page10); the caller owns them.
std::vector<std::size_t> NaturalOrder(const std::vector<AuditEntry>& entries) {
    std::vector<std::size_t> order(entries.size());
    // Starts as 0, 1, 2, …, the entries' own order.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto less = [&entries](std::size_t a, std::size_t b) { return NaturalLess(entries[a].page, entries[b].page); };
    // A site's pages often come in that order already, their numbers written with zeros before them.
    if (!std::is_sorted(order.begin(), order.end(), less)) std::stable_sort(order.begin(), order.end(), less);
    return order;
}

// What the audit reports, each list with its pages in natural order; the caller owns it.
std::vector<Finding> Findings(const std::vector<AuditEntry>& entries) {
    // The single order every list follows, shared titles and descriptions included.
    const std::vector<std::size_t> order = NaturalOrder(entries);
    // One finding per kind, each reached by its kind as index.
    std::vector<Finding> findings(kFindingCount);
    const std::string titleCut = Pixels(ResultWidths::kTitleCut);
    const std::string descriptionCut = Pixels(ResultWidths::kDescriptionCut);
    // Each finding gets a heading for both reports and a label the previews use.
    findings[kNoTitle] = {"Pages sans titre", "sans titre", {}};
    findings[kManyTitles] = {"Pages avec plusieurs \xC3\xA9l\xC3\xA9ments <title>", "", {}};
    findings[kNoDescription] = {"Pages sans description", "sans description", {}};
    findings[kNoKeywords] = {"Pages sans mots-cl\xC3\xA9s", "sans mots-cl\xC3\xA9s", {}};
    findings[kLongTitle] = {"Titres de plus de " + Characters(PageFormBounds::kTitle), "titre trop long", {}};
    findings[kTitleCut] = {"Titres coup\xC3\xA9s dans les r\xC3\xA9sultats (plus de " + titleCut + ")",
                           "titre coup\xC3\xA9 dans les r\xC3\xA9sultats", {}};
    findings[kLongDescription] = {"Descriptions de plus de " + Characters(PageFormBounds::kDescription),
                                  "description trop longue", {}};
    findings[kDescriptionCut] = {"Descriptions coup\xC3\xA9" "es (plus de " + descriptionCut + ")",
                                 "description coup\xC3\xA9" "e dans les r\xC3\xA9sultats", {}};
    findings[kLongKeywords] = {"Mots-cl\xC3\xA9s de plus de " + Characters(PageFormBounds::kKeywords),
                               "mots-cl\xC3\xA9s trop longs", {}};
    findings[kSharedTitle] = {"Titres partag\xC3\xA9s par plusieurs pages",
                              "titre partag\xC3\xA9 avec d'autres pages", {}};
    findings[kSharedDescription] = {"Descriptions partag\xC3\xA9" "es par plusieurs pages",
                                    "description partag\xC3\xA9" "e avec d'autres pages", {}};
    findings[kRefused] = {"Pages refus\xC3\xA9" "es (sans t\xC3\xAAte, deux blocs, encodage non pris en charge...)",
                          "refus\xC3\xA9" "e", {}};
    findings[kUnmapped] = {"Valeurs robots, langue ou cache non reprises dans le tableau", "valeur non reprise", {}};
    findings[kClosed] = {"Pages ferm\xC3\xA9" "es aux moteurs de recherche (noindex)", "ferm\xC3\xA9" "e aux moteurs",
                         {}};
    findings[kConflicts] = {"Balises en double qui se contredisent (gard\xC3\xA9" "es telles quelles)",
                            "balises qui se contredisent", {}};
    // Adds a one-page line with nothing before it; an empty label lets the preview build its own
    // from the finding's label and after.
    const auto add = [&findings](FindingKind kind, std::size_t index, const std::string& after,
                                 const std::string& label = std::string()) {
        findings[kind].lines.push_back({"", {index}, after, label});
    };
    for (const std::size_t index : order) {
        const AuditEntry& entry = entries[index];
        // A refused page is reported only as refused; none of its lengths, widths or texts are
        // checked.
        if (!entry.problems.empty()) {
            std::string reasons;
            // Reasons are joined with " ; ", so two problems A and B give " : A ; B".
            for (std::size_t i = 0; i < entry.problems.size(); ++i) reasons += (i ? " ; " : "") + entry.problems[i];
            add(kRefused, index, " : " + reasons);
            continue;
        }
        if (entry.titleLength == 0) add(kNoTitle, index, "");
        if (entry.titleElements > 1) {
            const std::string count = std::to_string(entry.titleElements) + " \xC3\xA9l\xC3\xA9ments <title>";
            // The count serves as the preview label because this finding's own label is empty.
            add(kManyTitles, index, " (" + count + ")", count);
        }
        if (entry.descriptionLength == 0) add(kNoDescription, index, "");
        if (entry.keywordsLength == 0) add(kNoKeywords, index, "");
        // Each length test is strict: a title exactly at PageFormBounds::kTitle characters is not
        // reported.
        if (entry.titleLength > PageFormBounds::kTitle) {
            add(kLongTitle, index, " (" + Characters(entry.titleLength) + ")");
        }
        if (entry.titlePixels > ResultWidths::kTitleCut) add(kTitleCut, index, " (" + Pixels(entry.titlePixels) + ")");
        if (entry.descriptionLength > PageFormBounds::kDescription) {
            add(kLongDescription, index, " (" + Characters(entry.descriptionLength) + ")");
        }
        if (entry.descriptionPixels > ResultWidths::kDescriptionCut) {
            add(kDescriptionCut, index, " (" + Pixels(entry.descriptionPixels) + ")");
        }
        if (entry.keywordsLength > PageFormBounds::kKeywords) {
            add(kLongKeywords, index, " (" + Characters(entry.keywordsLength) + ")");
        }
        // One line per value, so one page can appear several times in this finding and in
        // kConflicts.
        for (const std::string& value : entry.unmapped) add(kUnmapped, index, " : " + value);
        if (!entry.closedBy.empty()) add(kClosed, index, " : " + entry.closedBy);
        for (const std::string& conflict : entry.conflicts) add(kConflicts, index, " : " + conflict);
    }
    // The shared findings are built after the loop, from the same order, and their lines replace
    // the empty list set above.
    findings[kSharedTitle].lines = SharedBy(entries, order, &AuditEntry::titleHash, &AuditEntry::titleLength,
                                            &AuditEntry::titleShown, findings[kSharedTitle].label);
    findings[kSharedDescription].lines =
        SharedBy(entries, order, &AuditEntry::descriptionHash, &AuditEntry::descriptionLength,
                 &AuditEntry::descriptionShown, findings[kSharedDescription].label);
    return findings;
}

// How many pages a finding names, each once.
std::size_t PagesNamed(const Finding& finding) {
    std::vector<std::size_t> pages;
    // A page can sit in several lines of one finding (unmapped values, conflicts), so pages are
    // merged, sorted and counted once each.
    for (const FindingLine& line : finding.lines) pages.insert(pages.end(), line.pages.begin(), line.pages.end());
    std::sort(pages.begin(), pages.end());
    // For lines naming pages [3], [3] and [5], this gives 2.
    return static_cast<std::size_t>(std::unique(pages.begin(), pages.end()) - pages.begin());
}

// How many of the pages were refused.
std::size_t RefusedCount(const std::vector<AuditEntry>& entries) {
    std::size_t refused = 0;
    // Counts pages with at least one problem, each page once however many problems it has.
    for (const AuditEntry& entry : entries) refused += entry.problems.empty() ? 0 : 1;
    return refused;
}

// ", dont M refusées"; the caller owns it.
std::string OfWhichRefused(const std::vector<AuditEntry>& entries) {
    // With no refused page, this still writes the count, 0, in the singular.
    return ", dont " + Counted(RefusedCount(entries), "refus\xC3\xA9" "e", "refus\xC3\xA9" "es");
}

// "N dossiers ou fichiers ignorés"; the caller owns it.
std::string Skipped(std::size_t skipped) {
    return Counted(skipped, "dossier ou fichier ignor\xC3\xA9", "dossiers ou fichiers ignor\xC3\xA9s");
}

// The text with &, <, > and " as HTML character references; the caller owns it.
std::string EscapeHtml(const std::string& text) {
    std::string out;
    // Works byte by byte; UTF-8 continuation bytes are all above 0x7F, so multibyte characters
    // pass through unchanged.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The relative URL of a page from the report's folder: the prefix, then each part of the path percent-encoded.
std::string PageHref(const std::string& prefix, const std::string& page) {
    std::string href = prefix;
    // Adds a slash only when the prefix does not already end in one; an empty prefix leaves the
    // page's path relative to the report's own folder.
    if (!href.empty() && href.back() != '/') href += '/';
    return href + PercentEncodePath(page);
}

// A link to the page, named as the table names it.
std::string PageLink(const AuditOptions& options, const std::string& page) {
    // The href is escaped as well, since it sits inside a double-quoted attribute.
    return "<a href=\"" + EscapeHtml(PageHref(options.linkPrefix, page)) + "\">" + EscapeHtml(page) + "</a>";
}

// A coordinate of the charts (never negative) with one decimal at most, whatever the locale.
std::string Coordinate(double value) {
    // Works in whole tenths and writes them with integer conversions, so no locale decimal
    // separator appears: 12.34 gives 123 tenths and "12.3", 12.04 gives "12".
    const long tenths = std::lround(value * 10);
    if (tenths % 10 == 0) return std::to_string(tenths / 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// How a chart splits its values: buckets of step up to the limit (the first from 0),
// then over buckets past it, the last open-ended.
struct ChartScale {
    std::string caption;
    std::string axis;        // what the values are, under the horizontal axis
    std::string limitName;   // written over the limit line
    std::string unit;        // after a bucket's bounds, in its tooltip
    // The value where the over buckets begin and the dashed line is drawn.
    double limit;
    // Every bucket's width, in the values' unit.
    double step;
    std::size_t below;       // buckets up to the limit
    std::size_t over;        // buckets past it
};

// A bar chart of the values, labelled for paper: axes, bucket bounds, each bar's count, the limit line named.
std::string BarChart(const std::vector<double>& values, const ChartScale& scale) {
    // At least one bucket is needed: counts must not be empty for max_element below.
    const std::size_t buckets = scale.below + scale.over;
    // Bound k (1 to buckets - 1) ends bucket k - 1; a value equal to a bound is in the bucket it ends.
    const auto bound = [&scale](std::size_t k) {
        // With limit 100, step 10 and below 10: bound(1) is 10, bound(10) is 100, the limit, and
        // bound(12) is 120.
        return scale.limit + (static_cast<double>(k) - static_cast<double>(scale.below)) * scale.step;
    };
    std::vector<std::size_t> counts(buckets, 0);
    for (const double value : values) {
        double bucket = 0;
        // With those numbers, 10 falls in bucket 0, 15 in bucket 1 (ceil of 0.5), and 20 also in
        // bucket 1, since a value on a bound belongs to the bucket that bound ends.
        if (value > bound(1)) bucket = std::ceil((value - bound(1)) / scale.step);
        // Anything past the last bound, such as 500 (bucket 49), is clamped into the open-ended
        // last bucket.
        ++counts[static_cast<std::size_t>(std::min(bucket, static_cast<double>(buckets - 1)))];
    }
    // At least 1, so an empty value list still draws, with all bars flat, and never divides by
    // zero.
    const std::size_t highest = std::max<std::size_t>(1, *std::max_element(counts.begin(), counts.end()));

    constexpr double kLeft = 44;
    constexpr double kRight = 392;
    constexpr double kTop = 34;
    constexpr double kBottom = 152;
    // The plot spans kLeft to kRight; with 13 buckets each bar is about 26.8 units wide.
    const double barWidth = (kRight - kLeft) / static_cast<double>(buckets);
    const auto x = [&](std::size_t k) { return kLeft + barWidth * static_cast<double>(k); };
    const auto number = [](double value) { return std::to_string(std::lround(value)); };
    std::string svg = "<figure><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 400 194\" role=\"img\" "
                      "aria-label=\"" + EscapeHtml(scale.caption) + "\" font-family=\"Arial,sans-serif\" "
                      "font-size=\"12\">\n";
    for (std::size_t i = 0; i < buckets; ++i) {
        // Heights scale to the largest count, so the tallest bar reaches kTop.
        const double height = static_cast<double>(counts[i]) * (kBottom - kTop) / static_cast<double>(highest);
        // Buckets from index below on lie past the limit and take the other colours.
        const bool over = i >= scale.below;
        const std::string from = i == 0 ? "0" : number(bound(i));
        // The tooltip names a bucket by its bounds rounded to whole numbers; the last gives only
        // its lower bound, being open-ended.
        const std::string range = i + 1 == buckets ? "plus de " + from : from + "\xE2\x80\x93" + number(bound(i + 1));
        svg += "<rect x=\"" + Coordinate(x(i) + 1) + "\" y=\"" + Coordinate(kBottom - height) + "\" width=\"" +
               Coordinate(barWidth - 2) + "\" height=\"" + Coordinate(height) + "\" fill=\"" +
               (over ? "#c0392b" : "#8fb3dc") + "\" stroke=\"" + (over ? "#7b241c" : "#2e6da4") + "\"><title>" +
               EscapeHtml(range + " " + scale.unit) + " : " + Counted(counts[i], "page", "pages") + "</title></rect>";
        // Empty bars get no count over them.
        if (counts[i] > 0) {
            svg += "<text x=\"" + Coordinate(x(i) + barWidth / 2) + "\" y=\"" + Coordinate(kBottom - height - 3) +
                   "\" text-anchor=\"middle\" font-size=\"11\">" + std::to_string(counts[i]) + "</text>";
        }
        svg += "\n";
    }
    // Axes, the count scale, and the bounds far enough apart to be read, the limit's always.
    svg += "<path d=\"M" + Coordinate(kLeft) + " " + Coordinate(kTop - 6) + "V" + Coordinate(kBottom) + "H" +
           Coordinate(kRight) + "\" fill=\"none\" stroke=\"#333\"/>";
    svg += "<text x=\"" + Coordinate(kLeft - 4) + "\" y=\"" + Coordinate(kBottom + 3) +
           "\" text-anchor=\"end\">0</text>";
    svg += "<text x=\"" + Coordinate(kLeft - 4) + "\" y=\"" + Coordinate(kTop + 3) + "\" text-anchor=\"end\">" +
           std::to_string(highest) + "</text>";
    svg += "<path d=\"M" + Coordinate(kLeft - 3) + " " + Coordinate(kTop) + "H" + Coordinate(kLeft) +
           "\" stroke=\"#333\"/>";
    svg += "<text transform=\"translate(11 " + Coordinate((kTop + kBottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">pages</text>\n";
    const double limitX = x(scale.below);
    // Every bound, or every other..., counted from the limit's; 0 at the start.
    constexpr double kLabelGap = 32;
    // With 13 buckets, 348 / 13 is about 26.8, so every is ceil(1.2) = 2 and every other bound is
    // labelled.
    const auto every = static_cast<std::size_t>(std::ceil(kLabelGap / barWidth));
    for (std::size_t k = 0; k < buckets; ++k) {
        const bool isLimit = k == scale.below;
        const std::size_t fromLimit = k > scale.below ? k - scale.below : scale.below - k;
        // Bound 0 is always labelled; others need a distance from the limit that is a multiple of
        // every, and room past the 0 label. The limit itself (distance 0) is labelled unless it
        // falls within kLabelGap of the axis.
        if (k != 0 && (fromLimit % every != 0 || x(k) - kLeft < kLabelGap)) continue;
        svg += "<path d=\"M" + Coordinate(x(k)) + " " + Coordinate(kBottom) + "v4\" stroke=\"#333\"/><text x=\"" +
               Coordinate(x(k)) + "\" y=\"" + Coordinate(kBottom + 15) + "\" text-anchor=\"middle\"" +
               (isLimit ? " font-weight=\"bold\"" : "") + ">" + (k == 0 ? "0" : number(bound(k))) + "</text>";
    }
    svg += "\n<text x=\"" + Coordinate((kLeft + kRight) / 2) + "\" y=\"" + Coordinate(kBottom + 33) +
           "\" text-anchor=\"middle\">" + EscapeHtml(scale.axis) + "</text>\n";
    // x(below) is the left edge of the first over bucket, where the values reach the limit.
    svg += "<path d=\"M" + Coordinate(limitX) + " " + Coordinate(kTop - 16) + "V" + Coordinate(kBottom) +
           "\" stroke=\"#000\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\"/><text x=\"" + Coordinate(limitX - 4) +
           "\" y=\"" + Coordinate(kTop - 20) + "\" text-anchor=\"end\" font-weight=\"bold\">" +
           EscapeHtml(scale.limitName) + "</text>\n";
    svg += "</svg><figcaption>" + EscapeHtml(scale.caption) + "</figcaption></figure>\n";
    return svg;
}

// The four charts: the titles' and descriptions' lengths in characters and widths in pixels.
std::string Charts(const std::vector<AuditEntry>& entries) {
    std::vector<double> titles;
    std::vector<double> titleWidths;
    std::vector<double> descriptions;
    std::vector<double> descriptionWidths;
    for (const AuditEntry& entry : entries) {
        // Refused pages have no measured texts, so they are left out of all four charts.
        if (!entry.problems.empty()) continue;
        titles.push_back(static_cast<double>(entry.titleLength));
        titleWidths.push_back(entry.titlePixels);
        descriptions.push_back(static_cast<double>(entry.descriptionLength));
        descriptionWidths.push_back(entry.descriptionPixels);
    }
    const std::string cut = "coup\xC3\xA9 au-del\xC3\xA0 de ";
    const std::string limit = "limite : ";
    const std::string characters = "caract\xC3\xA8res";
    const std::string titleSize = std::to_string(std::lround(ResultWidths::kTitlePixelSize));
    const std::string descriptionSize = std::to_string(std::lround(ResultWidths::kDescriptionPixelSize));
    std::string html = "<div class=\"graphiques\">\n";
    // Each scale lists caption, axis, limit name, unit, limit, step, buckets below and buckets
    // over; the title-length chart has 10 + 3 buckets of 10 characters.
    html += BarChart(titles, {"Titres : longueur en caract\xC3\xA8res", characters,
                              limit + Characters(PageFormBounds::kTitle), characters, PageFormBounds::kTitle, 10, 10,
                              3});
    html += BarChart(titleWidths, {"Titres : largeur en pixels (Arial " + titleSize + " px)",
                                   "pixels", cut + Pixels(ResultWidths::kTitleCut), "px",
                                   ResultWidths::kTitleCut, 40, 14, 3});
    html += BarChart(descriptions, {"Descriptions : longueur en caract\xC3\xA8res", characters,
                                    limit + Characters(PageFormBounds::kDescription), characters,
                                    PageFormBounds::kDescription, 20, 10, 3});
    html += BarChart(descriptionWidths, {"Descriptions : largeur en pixels (Arial " + descriptionSize + " px)",
                                         "pixels", cut + Pixels(ResultWidths::kDescriptionCut), "px",
                                         ResultWidths::kDescriptionCut, 80, 11, 3});
    return html + "</div>\n";
}

// A text of the preview, or what stands in for it when it is empty.
std::string PreviewText(const std::string& text, const char* missing) {
    // An empty text shows the given placeholder, set in the class that renders it italic and grey.
    if (text.empty()) return std::string("<span class=\"vide\">") + missing + "</span>";
    return EscapeHtml(text);
}

// How each page with a finding shows in a results page, with its findings named; pages in natural order.
std::string Previews(const std::vector<AuditEntry>& entries, const std::vector<Finding>& findings,
                     const AuditOptions& options) {
    // Labels are gathered per entry index, in the order of the finding kinds, so a page's findings
    // read in report order.
    std::vector<std::vector<std::string>> labels(entries.size());
    for (std::size_t kind = 0; kind < findings.size(); ++kind) {
        // Refused pages get no preview: they appear under no other finding, so they never collect
        // a label.
        if (kind == kRefused) continue;
        for (const FindingLine& line : findings[kind].lines) {
            // A one-page line reads, for instance, as the finding's label followed by the length
            // in parentheses; a line with its own label, such as a shared text, uses that label
            // alone.
            const std::string label = line.label.empty() ? findings[kind].label + line.after : line.label;
            for (const std::size_t page : line.pages) labels[page].push_back(label);
        }
    }
    std::string html;
    for (const std::size_t index : NaturalOrder(entries)) {
        // Only pages with at least one finding get a preview.
        if (labels[index].empty()) continue;
        const AuditEntry& entry = entries[index];
        std::string named;
        for (std::size_t i = 0; i < labels[index].size(); ++i) named += (i ? " ; " : "") + labels[index][i];
        html += "<div class=\"apercu\"><h3>" + PageLink(options, entry.page) + "</h3>\n<p class=\"constats\">" +
                EscapeHtml(named) + "</p>\n<div class=\"resultat\"><div class=\"titre\">" +
                PreviewText(entry.titleInResults, "(pas de titre)") + "</div>\n<div class=\"adresse\">" +
                PreviewText(entry.urlShown, "(pas d'adresse)") + "</div>\n<div class=\"description\">" +
                PreviewText(entry.descriptionInResults, "(pas de description)") + "</div></div></div>\n";
    }
    // With no preview, neither the heading nor the introduction is written.
    if (html.empty()) return html;
    return "<h2 id=\"apercus\">Aper\xC3\xA7u dans les r\xC3\xA9sultats de recherche</h2>\n"
           "<p>Les pages signal\xC3\xA9" "es ci-dessus, telles qu'une page de r\xC3\xA9sultats les montre : "
           "le titre coup\xC3\xA9 au-del\xC3\xA0 de " + Pixels(ResultWidths::kTitleCut) +
           ", la description au-del\xC3\xA0 de " +
           Pixels(ResultWidths::kDescriptionCut) + ".</p>\n" + html;
}

// The style sheet is written into the page, so the report needs no other file; the print rules
// drop the width limit, keep blocks from breaking and start the previews on a new page.
constexpr const char* kStyle =
    "body{font-family:Arial,\"Liberation Sans\",sans-serif;color:#222;line-height:1.4;max-width:62em;"
    "margin:1em auto;padding:0 1em}"
    "h1{font-size:1.6em;margin:.3em 0}h2{font-size:1.15em;border-bottom:1px solid #bbb;margin-top:1.8em}"
    "h3{font-size:1em;margin:0 0 .1em;font-weight:normal}a{color:#1a4f8b}"
    "table{border-collapse:collapse;margin:.5em 0}td,th{padding:.2em 1em .2em 0;border-bottom:1px solid #e2e2e2;"
    "text-align:left}td.n,th.n{text-align:right;padding-right:0}tr.zero{color:#999}"
    ".graphiques{display:grid;grid-template-columns:1fr 1fr;gap:1em 2em}figure{margin:0}"
    "figure svg{display:block;width:100%;height:auto}figcaption{text-align:center;font-size:.9em;font-weight:bold}"
    "ul{padding-left:1.4em}li{margin:.15em 0}"
    ".apercu{margin:0 0 1.4em;break-inside:avoid}.constats{margin:0 0 .3em;font-size:.85em;color:#555}"
    ".resultat{font-family:Arial,\"Liberation Sans\",sans-serif;max-width:600px;padding:.5em .8em;"
    "border:1px solid #ddd;border-radius:6px;line-height:normal}"
    ".resultat .titre{font-size:20px;line-height:26px;color:#1a0dab;white-space:nowrap}"
    ".resultat .adresse{font-size:14px;line-height:20px;color:#006621;overflow-wrap:anywhere}"
    ".resultat .description{font-size:14px;line-height:20px;color:#4d5156}.vide{font-style:italic;color:#888}"
    "@media print{body{max-width:none;margin:0;padding:0;font-size:10pt}a{color:inherit;text-decoration:none}"
    "h2,h3{break-after:avoid}figure,.apercu,tr,li{break-inside:avoid}.graphiques{gap:.5em 1.5em}"
    "#apercus{break-before:page}.resultat{border-color:#888}tr.zero{color:#666}}";

}  // namespace

std::string AuditText(const std::vector<AuditEntry>& entries, const AuditOptions& options) {
    // Every page is counted, refused ones included; the refused count follows.
    std::string text = "Audit du site : " + Counted(entries.size(), "page", "pages") + OfWhichRefused(entries);
    // The skipped count appears only when there is one, unlike the HTML report.
    if (options.skipped > 0) text += " ; " + Skipped(options.skipped);
    text += ".\n";
    bool any = false;
    for (const Finding& finding : Findings(entries)) {
        if (finding.lines.empty()) continue;
        any = true;
        // The number after the heading counts lines, so a shared-text finding counts texts, not
        // pages.
        text += finding.heading + " (" + std::to_string(finding.lines.size()) + ") :\n";
        std::size_t named = 0;
        for (std::size_t at = 0; at < finding.lines.size(); ++at) {
            // The whole list is the report's: the console's reader learns how many more it holds.
            if (named == options.pagesNamed) {
                text += "  " + More(finding.lines.size() - at) + " (voir --rapport)\n";
                break;
            }
            const FindingLine& line = finding.lines[at];
            // The page budget is per finding: with pagesNamed 3 and lines of 1, 4, 1 and 1 pages,
            // the first line shows 1, the second shows 2 plus two more counted, and the remaining
            // two lines are counted as a whole.
            const std::size_t shown = std::min(line.pages.size(), options.pagesNamed - named);
            text += "  " + line.before;
            for (std::size_t i = 0; i < shown; ++i) text += (i ? ", " : "") + entries[line.pages[i]].page;
            // Pages of this line left unnamed are only counted; after is still written.
            if (shown < line.pages.size()) text += " " + More(line.pages.size() - shown);
            named += shown;
            text += line.after + "\n";
        }
    }
    // Written only when every finding is empty.
    if (!any) text += "Rien \xC3\xA0 signaler.\n";
    return text;
}

std::string AuditHtml(const std::vector<AuditEntry>& entries, Encoding encoding, const AuditOptions& options) {
    // The declared charset is the one the finished page is converted to at the end.
    std::string html = std::string("<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"") +
                       (encoding == Encoding::Utf8 ? "utf-8" : "windows-1252") +
                       "\">\n<title>Audit du site</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n"
                       "<h1>Audit du site</h1>\n";
    html += "<p class=\"lues\">" + Counted(entries.size(), "page lue", "pages lues") + OfWhichRefused(entries) +
            " ; " + Skipped(options.skipped) + ".</p>\n";
    const std::vector<Finding> findings = Findings(entries);
    html += "<table class=\"resume\">\n<tr><th>Constat</th><th class=\"n\">Pages</th></tr>\n";
    for (std::size_t kind = 0; kind < findings.size(); ++kind) {
        const Finding& finding = findings[kind];
        // The summary counts distinct pages, while the section heading below counts lines.
        const std::size_t pages = PagesNamed(finding);
        const std::string heading = EscapeHtml(finding.heading);
        // Only a finding with pages links to its section, and every line names at least one page,
        // so each link has a section to reach.
        html += pages == 0 ? "<tr class=\"zero\"><td>" + heading
                           : "<tr><td><a href=\"#constat" + std::to_string(kind) + "\">" + heading + "</a>";
        html += "</td><td class=\"n\">" + std::to_string(pages) + "</td></tr>\n";
    }
    html += "</table>\n<h2>Titres et descriptions : longueurs et largeurs</h2>\n" + Charts(entries);
    bool any = false;
    for (std::size_t kind = 0; kind < findings.size(); ++kind) {
        const Finding& finding = findings[kind];
        if (finding.lines.empty()) continue;
        any = true;
        // The id matches the summary's link for the same kind.
        html += "<h2 id=\"constat" + std::to_string(kind) + "\">" + EscapeHtml(finding.heading) + " (" +
                std::to_string(finding.lines.size()) + ")</h2>\n<ul>\n";
        for (const FindingLine& line : finding.lines) {
            // before holds a page's shortened text for shared findings, so it is escaped like any
            // page text.
            html += "<li>" + EscapeHtml(line.before);
            for (std::size_t i = 0; i < line.pages.size(); ++i) {
                html += (i ? ", " : "") + PageLink(options, entries[line.pages[i]].page);
            }
            html += EscapeHtml(line.after) + "</li>\n";
        }
        html += "</ul>\n";
    }
    if (!any) html += "<p>Rien \xC3\xA0 signaler.</p>\n";
    // Previews reuse this findings list, so they name exactly the findings listed above.
    html += Previews(entries, findings, options);
    html += "</body>\n</html>\n";
    // The page is built in UTF-8 throughout and converted only once, at the end.
    if (encoding == Encoding::Utf8) return html;
    return Utf8ToWindows1252WithReferences(html);
}
