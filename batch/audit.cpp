#include "audit.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

#include "page_form.h"

namespace {

// One finding of the audit: a heading and its lines, each naming pages.
struct Finding {
    std::string heading;
    std::vector<std::string> lines;
};

std::string Characters(std::size_t count) { return std::to_string(count) + " caract\xC3\xA8res"; }

// How many characters of a shared text the report shows.
constexpr std::size_t kShownCharacters = 80;

std::string Shown(const std::string& text) {
    if (CountCharacters(text) <= kShownCharacters) return text;
    return std::string(FirstCharacters(text, kShownCharacters)) + "\xE2\x80\xA6";
}

// Pages grouped by a shared non-empty text, groups of two or more only, taking
// the pages in the given order (indexes into entries).
std::vector<std::string> SharedBy(const std::vector<AuditEntry>& entries, const std::vector<std::size_t>& pageOrder,
                                  std::uint64_t AuditEntry::*hash, std::size_t AuditEntry::*length,
                                  std::string AuditEntry::*shown) {
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> groups;
    std::vector<std::uint64_t> order;
    for (const std::size_t i : pageOrder) {
        const AuditEntry& entry = entries[i];
        if (!entry.problems.empty() || entry.*length == 0) continue;
        std::vector<std::size_t>& pages = groups[entry.*hash];
        if (pages.empty()) order.push_back(entry.*hash);
        pages.push_back(i);
    }
    std::vector<std::string> lines;
    for (const std::uint64_t key : order) {
        const std::vector<std::size_t>& pages = groups[key];
        if (pages.size() < 2) continue;
        std::string line = Guillemets(entries[pages[0]].*shown) + " : ";
        for (std::size_t i = 0; i < pages.size(); ++i) line += (i ? ", " : "") + entries[pages[i]].page;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

AuditEntry MakeAuditEntry(std::string page, const std::string& title, const std::string& description,
                          const std::string& keywords) {
    AuditEntry entry;
    entry.page = std::move(page);
    entry.titleLength = CountCharacters(title);
    entry.descriptionLength = CountCharacters(description);
    entry.keywordsLength = CountCharacters(keywords);
    entry.titleHash = HashText(title);
    entry.descriptionHash = HashText(description);
    entry.titleShown = Shown(title);
    entry.descriptionShown = Shown(description);
    return entry;
}

namespace {

// The entries' indexes with their pages in natural order (page2 before page10); the caller owns them.
std::vector<std::size_t> NaturalOrder(const std::vector<AuditEntry>& entries) {
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&entries](std::size_t a, std::size_t b) { return NaturalLess(entries[a].page, entries[b].page); });
    return order;
}

// What the audit reports, each list with its pages in natural order; the caller owns it.
std::vector<Finding> Findings(const std::vector<AuditEntry>& entries) {
    const std::vector<std::size_t> order = NaturalOrder(entries);
    std::vector<Finding> findings(10);
    findings[0].heading = "Pages sans titre";
    findings[1].heading = "Pages sans description";
    findings[2].heading = "Pages sans mots-cl\xC3\xA9s";
    findings[3].heading = "Titres de plus de " + std::to_string(PageFormBounds::kTitle) + " caract\xC3\xA8res";
    findings[4].heading = "Descriptions de plus de " + std::to_string(PageFormBounds::kDescription) + " caract\xC3\xA8res";
    findings[5].heading = "Mots-cl\xC3\xA9s de plus de " + std::to_string(PageFormBounds::kKeywords) + " caract\xC3\xA8res";
    findings[6].heading = "Titres partag\xC3\xA9s par plusieurs pages";
    findings[7].heading = "Descriptions partag\xC3\xA9" "es par plusieurs pages";
    findings[8].heading = "Pages refus\xC3\xA9" "es (sans t\xC3\xAAte, deux blocs, encodage non pris en charge...)";
    findings[9].heading = "Valeurs robots ou langue non reprises dans le tableau";
    for (const std::size_t index : order) {
        const AuditEntry& entry = entries[index];
        if (!entry.problems.empty()) {
            std::string line = entry.page + " : ";
            for (std::size_t i = 0; i < entry.problems.size(); ++i) line += (i ? " ; " : "") + entry.problems[i];
            findings[8].lines.push_back(line);
            continue;
        }
        const std::size_t title = entry.titleLength;
        const std::size_t description = entry.descriptionLength;
        if (title == 0) findings[0].lines.push_back(entry.page);
        if (description == 0) findings[1].lines.push_back(entry.page);
        if (entry.keywordsLength == 0) findings[2].lines.push_back(entry.page);
        if (title > PageFormBounds::kTitle) findings[3].lines.push_back(entry.page + " (" + Characters(title) + ")");
        if (description > PageFormBounds::kDescription)
            findings[4].lines.push_back(entry.page + " (" + Characters(description) + ")");
        if (entry.keywordsLength > PageFormBounds::kKeywords)
            findings[5].lines.push_back(entry.page + " (" + Characters(entry.keywordsLength) + ")");
        for (const std::string& value : entry.unmapped) findings[9].lines.push_back(entry.page + " : " + value);
    }
    findings[6].lines =
        SharedBy(entries, order, &AuditEntry::titleHash, &AuditEntry::titleLength, &AuditEntry::titleShown);
    findings[7].lines = SharedBy(entries, order, &AuditEntry::descriptionHash, &AuditEntry::descriptionLength,
                                 &AuditEntry::descriptionShown);
    return findings;
}

std::string EscapeHtml(const std::string& text) {
    std::string out;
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

// A bar chart of lengths in buckets of ten characters, the bucket past the bound in red.
std::string LengthChart(const std::vector<std::size_t>& lengths, int bound, const std::string& caption) {
    const std::size_t longest = lengths.empty() ? 0 : *std::max_element(lengths.begin(), lengths.end());
    const std::size_t buckets = std::max<std::size_t>(static_cast<std::size_t>(bound) / 10 + 2, longest / 10 + 1);
    std::vector<std::size_t> counts(buckets, 0);
    for (const std::size_t length : lengths) ++counts[std::min(length / 10, buckets - 1)];
    const std::size_t highest = std::max<std::size_t>(1, *std::max_element(counts.begin(), counts.end()));
    constexpr int kHeight = 120;
    const int barWidth = std::max(4, 600 / static_cast<int>(buckets));
    const int width = barWidth * static_cast<int>(buckets);
    std::string svg = "<figure><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width + 2) +
                      "\" height=\"" + std::to_string(kHeight + 20) + "\" role=\"img\" aria-label=\"" +
                      EscapeHtml(caption) + "\">";
    for (std::size_t i = 0; i < buckets; ++i) {
        const int height = static_cast<int>(counts[i] * kHeight / highest);
        const bool over = static_cast<int>(i * 10) >= bound;
        svg += "<rect x=\"" + std::to_string(static_cast<int>(i) * barWidth + 1) + "\" y=\"" +
               std::to_string(kHeight - height) + "\" width=\"" + std::to_string(barWidth - 1) + "\" height=\"" +
               std::to_string(height) + "\" fill=\"" + (over ? "#c0392b" : "#2e6da4") + "\"><title>" +
               std::to_string(i * 10) + "\xE2\x80\x93" + std::to_string(i * 10 + 9) + " : " +
               std::to_string(counts[i]) + "</title></rect>";
    }
    const int boundX = bound / 10 * barWidth;
    svg += "<line x1=\"" + std::to_string(boundX) + "\" y1=\"0\" x2=\"" + std::to_string(boundX) + "\" y2=\"" +
           std::to_string(kHeight) + "\" stroke=\"#000\" stroke-dasharray=\"4 3\"/>";
    svg += "<text x=\"" + std::to_string(boundX + 3) + "\" y=\"" + std::to_string(kHeight + 14) +
           "\" font-size=\"11\">" + std::to_string(bound) + "</text></svg><figcaption>" + EscapeHtml(caption) +
           "</figcaption></figure>\n";
    return svg;
}

}  // namespace

std::string AuditText(const std::vector<AuditEntry>& entries) {
    std::size_t refused = 0;
    for (const AuditEntry& entry : entries) refused += entry.problems.empty() ? 0 : 1;
    std::string text = "Audit du site : " + std::to_string(entries.size()) + " page" + (entries.size() > 1 ? "s" : "") +
                       ", dont " + std::to_string(refused) + " refus\xC3\xA9" "e" + (refused > 1 ? "s" : "") + ".\n";
    bool any = false;
    for (const Finding& finding : Findings(entries)) {
        if (finding.lines.empty()) continue;
        any = true;
        text += finding.heading + " (" + std::to_string(finding.lines.size()) + ") :\n";
        for (const std::string& line : finding.lines) text += "  " + line + "\n";
    }
    if (!any) text += "Rien \xC3\xA0 signaler.\n";
    return text;
}

std::string AuditHtml(const std::vector<AuditEntry>& entries, Encoding encoding) {
    std::string html = std::string("<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"") +
                       (encoding == Encoding::Utf8 ? "utf-8" : "windows-1252") +
                       "\">\n<title>Audit du site</title>\n<style>body{font-family:sans-serif;max-width:60em;"
                       "margin:1em auto;padding:0 1em}h2{font-size:1.1em;border-bottom:1px solid #ccc}"
                       "figure{display:inline-block;margin:0 2em 1em 0}li{margin:.1em 0}</style>\n</head>\n<body>\n"
                       "<h1>Audit du site</h1>\n";
    std::vector<std::size_t> titles;
    std::vector<std::size_t> descriptions;
    for (const AuditEntry& entry : entries) {
        if (!entry.problems.empty()) continue;
        titles.push_back(entry.titleLength);
        descriptions.push_back(entry.descriptionLength);
    }
    html += "<p>" + std::to_string(entries.size()) + " pages lues.</p>\n";
    html += LengthChart(titles, PageFormBounds::kTitle, "Longueur des titres (caract\xC3\xA8res)");
    html += LengthChart(descriptions, PageFormBounds::kDescription, "Longueur des descriptions (caract\xC3\xA8res)");
    bool any = false;
    for (const Finding& finding : Findings(entries)) {
        if (finding.lines.empty()) continue;
        any = true;
        html += "<h2>" + EscapeHtml(finding.heading) + " (" + std::to_string(finding.lines.size()) + ")</h2>\n<ul>\n";
        for (const std::string& line : finding.lines) html += "<li>" + EscapeHtml(line) + "</li>\n";
        html += "</ul>\n";
    }
    if (!any) html += "<p>Rien \xC3\xA0 signaler.</p>\n";
    html += "</body>\n</html>\n";
    if (encoding == Encoding::Utf8) return html;
    return Utf8ToWindows1252WithReferences(html);
}
