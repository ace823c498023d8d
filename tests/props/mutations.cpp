/*
 * Builds, from one page and a seed, a list of named variants, each holding one edit of the kind a
 * hand, another editor or a transfer makes. The helpers find the head's end, the ends of its tags,
 * the metas and the title's text by plain searches on a lower-cased copy, not by parsing, and
 * MutationsOf applies insertions, removals, case and line-end changes, a byte order mark, stray
 * bytes and a moved block to the original page each time. One mt19937_64, seeded once, is drawn
 * from in a fixed order, so the same page and seed give the same places, and reordering the draws
 * changes every later place.
 */
#include "mutations.h"

#include <functional>
#include <optional>
#include <random>
#include <utility>

#include "meta_block.h"
#include "text.h"

namespace {

using Random = std::mt19937_64;

// The count must not be zero; every caller passes the size of a vector it has just checked or
// built non-empty.
std::size_t Pick(Random& random, std::size_t count) {
    return static_cast<std::size_t>(random() % count);
}

// Where the head's markup ends, roughly: its end tag, else the body's start tag, else the page's end.
std::size_t HeadEnd(std::string_view page) {
    const std::string lower = AsciiLower(page);
    // The first mark in this list that is found wins, not the earliest in the page: a page with
    // "<body" before "</head" still ends at "</head".
    for (const char* end : {"</head", "<body", "<frameset"}) {
        const std::size_t at = lower.find(end);
        if (at != std::string::npos) return at;
    }
    return page.size();
}

// The places right after a tag of the head, where a hand edit inserts a tag.
std::vector<std::size_t> HeadTagEnds(std::string_view page) {
    std::vector<std::size_t> ends;
    const std::size_t headEnd = HeadEnd(page);
    // Every '>' before the head's end counts, even one inside a comment or an attribute value;
    // "<html><head>" gives 6 and 12.
    for (std::size_t at = page.find('>'); at != std::string_view::npos && at < headEnd; at = page.find('>', at + 1)) {
        ends.push_back(at + 1);
    }
    // With no '>' before the head's end the only place is offset 0, which also keeps Pick from
    // getting a count of zero.
    if (ends.empty()) ends.push_back(0);
    return ends;
}

// The meta tags' ranges, '<' to '>', read naively.
std::vector<std::pair<std::size_t, std::size_t>> Metas(std::string_view page) {
    std::vector<std::pair<std::size_t, std::size_t>> metas;
    const std::string lower = AsciiLower(page);
    // Any "<meta" prefix matches, so "<metadata" does too; a last tag with no '>' ends the scan.
    for (std::size_t at = lower.find("<meta"); at != std::string::npos; at = lower.find("<meta", at + 1)) {
        const std::size_t end = lower.find('>', at);
        if (end == std::string::npos) break;
        metas.emplace_back(at, end + 1);
    }
    return metas;
}

// Where the first title's text starts, or nothing.
std::optional<std::size_t> TitleTextStart(std::string_view page) {
    const std::string lower = AsciiLower(page);
    const std::size_t title = lower.find("<title>");
    if (title == std::string::npos) return std::nullopt;
    // 7 is the length of "<title>", so only a bare lower-case-insensitive "<title>" with no
    // attributes is found.
    return title + 7;
}

// Where a meta's content value starts inside its quotes, or nothing.
std::optional<std::size_t> ContentStart(std::string_view page, std::pair<std::size_t, std::size_t> meta) {
    const std::string lower = AsciiLower(page.substr(meta.first, meta.second - meta.first));
    const std::size_t content = lower.find("content=\"");
    if (content == std::string::npos) return std::nullopt;
    // 9 is the length of content=" ; single-quoted or unquoted values are not found.
    return meta.first + content + 9;
}

std::string Inserted(std::string_view page, std::size_t at, std::string_view text) {
    std::string out(page.substr(0, at));
    out += text;
    out += page.substr(at);
    return out;
}

// Inside a title's text, else a meta's value, else after a head tag.
std::size_t TextPlace(std::string_view page, Random& random) {
    // The coin is drawn only when there is a title, so pages with and without one use the
    // generator differently from here on.
    if (const std::optional<std::size_t> title = TitleTextStart(page); title && random() % 2 == 0) return *title;
    const auto metas = Metas(page);
    if (!metas.empty()) {
        // A meta is drawn whenever there are metas, even when the drawn one has no quoted content.
        if (const std::optional<std::size_t> content = ContentStart(page, metas[Pick(random, metas.size())])) {
            return *content;
        }
    }
    // Past the metas, the title is used even when the coin said no.
    if (const std::optional<std::size_t> title = TitleTextStart(page)) return *title;
    const std::vector<std::size_t> ends = HeadTagEnds(page);
    return ends[Pick(random, ends.size())];
}

// Tag and attribute names in upper case, in the head, values left as they are.
std::string UpperCaseHeadTags(std::string_view page) {
    std::string out(page);
    const std::size_t headEnd = HeadEnd(page);
    bool inTag = false;
    char quote = 0;
    for (std::size_t i = 0; i < headEnd; ++i) {
        const char c = out[i];
        if (!inTag) {
            // A tag starts at a '<' not followed by '!' or '?', so comments, doctypes and XML
            // declarations keep their case.
            inTag = c == '<' && i + 1 < out.size() && out[i + 1] != '!' && out[i + 1] != '?';
            continue;
        }
        // Quoted text is skipped, so values keep their case and a '>' inside them does not end the
        // tag.
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            inTag = false;
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string LineEndsSwapped(std::string_view page) {
    std::string out;
    // Any CRLF in the page turns every CRLF into LF, keeping lone CRs; otherwise every LF becomes
    // CRLF, so "a\r\nb\n" gives "a\nb\n".
    if (page.find("\r\n") != std::string_view::npos) {
        for (std::size_t i = 0; i < page.size(); ++i) {
            if (page[i] == '\r' && i + 1 < page.size() && page[i + 1] == '\n') continue;
            out += page[i];
        }
    } else {
        for (const char c : page) {
            if (c == '\n') out += '\r';
            out += c;
        }
    }
    return out;
}

// The block with its line end, put before the head's end tag instead.
std::optional<std::string> BlockMoved(std::string_view page) {
    // The span from the first occurrence of kCreditComment to the end of the second is what moves;
    // with fewer than two there is nothing to move.
    const std::size_t first = page.find(kCreditComment);
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t last = page.find(kCreditComment, first + 1);
    if (last == std::string_view::npos) return std::nullopt;
    std::size_t end = last + kCreditComment.size();
    // One line end after it, CRLF or LF, moves with it.
    if (page.compare(end, 2, "\r\n") == 0) {
        end += 2;
    } else if (end < page.size() && page[end] == '\n') {
        ++end;
    }
    std::string without(page.substr(0, first));
    without += page.substr(end);
    // "</head" is searched in the page with the span taken out, since that is the string the span
    // goes back into.
    const std::size_t close = AsciiLower(without).find("</head");
    if (close == std::string::npos) return std::nullopt;
    return Inserted(without, close, page.substr(first, end - first));
}

}  // namespace

std::vector<MutatedPage> MutationsOf(std::string_view page, std::uint64_t seed) {
    Random random(seed);
    std::vector<MutatedPage> mutated;
    // Missing results and results equal to the page are dropped, so each entry differs from the
    // page.
    const auto add = [&](std::string name, std::optional<std::string> result) {
        if (result && *result != page) mutated.push_back({std::move(name), std::move(*result)});
    };
    // The places are taken once from the original page; every mutation starts again from that
    // page, so none builds on another.
    const std::vector<std::size_t> tagEnds = HeadTagEnds(page);
    const auto insertInHead = [&](std::string name, std::string_view tag) {
        const std::size_t at = tagEnds[Pick(random, tagEnds.size())];
        add(name + " at byte " + std::to_string(at), Inserted(page, at, tag));
    };
    // The literal is split after the escapes because "\xA9e" would be read as one longer
    // hexadecimal escape.
    insertInHead("description inserted", "<meta name=\"description\" content=\"Ajout\xC3\xA9" "e \xC3\xA0 la main\">");
    insertInHead("robots noindex inserted", "\n<meta name=\"robots\" content=\"noindex, nofollow\">");
    insertInHead("Robot index inserted", "<META NAME=\"Robot\" CONTENT=\"index,follow\">\n");
    insertInHead("googlebot noindex inserted", "<meta name=\"googlebot\" content=\"noindex\">");
    insertInHead("Cache-Control no-store inserted",
                 "<meta http-equiv=\"Cache-Control\" content=\"no-store, must-revalidate\">");
    insertInHead("comment inserted", "<!-- ne pas modifier -->");
    insertInHead("<title/> inserted", "<title/>");
    // The missing closing quote makes the value run over the markup that follows it.
    insertInHead("unclosed quote inserted", "<meta name=\"keywords\" content=\"ouverte>");

    const auto metas = Metas(page);
    if (!metas.empty()) {
        // The duplicated, removed and closed metas are three separate draws and may be the same
        // tag.
        const auto meta = metas[Pick(random, metas.size())];
        const std::string_view tag = page.substr(meta.first, meta.second - meta.first);
        add("meta at byte " + std::to_string(meta.first) + " duplicated", Inserted(page, meta.second, tag));
        const auto gone = metas[Pick(random, metas.size())];
        add("meta at byte " + std::to_string(gone.first) + " removed",
            std::string(page.substr(0, gone.first)) + std::string(page.substr(gone.second)));
        const auto closed = metas[Pick(random, metas.size())];
        add("</meta> after the meta at byte " + std::to_string(closed.first), Inserted(page, closed.second, "</meta>"));
    }
    add("head tags in upper case", UpperCaseHeadTags(page));
    add("line ends swapped", LineEndsSwapped(page));
    // The byte order mark is taken off when the page starts with one and put on when it does not.
    if (page.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) {
        add("byte order mark removed", std::string(page.substr(kUtf8Bom.size())));
    } else {
        add("byte order mark added", std::string(kUtf8Bom) + std::string(page));
    }
    static const std::pair<const char*, const char*> kTexts[] = {
        {"invalid UTF-8 bytes", "\xFF\xFE"},
        {"a Windows-1252 byte", "\xE9"},
        {"&#937;", "&#937;"},
        {"]]>", "]]>"},
        {"a vertical tab", "\x0B"},
        {"an escape", "\x1B[31m"},
        {"&amp;", "&amp;"},
    };
    // Each text draws its own place, in the array's order.
    for (const auto& [name, text] : kTexts) {
        const std::size_t at = TextPlace(page, random);
        add(std::string(name) + " inserted at byte " + std::to_string(at), Inserted(page, at, text));
    }
    add("block moved before </head>", BlockMoved(page));
    const std::string lower = AsciiLower(page);
    const std::size_t body = lower.find("<body");
    // Right after the '>' of the body's start tag, or at the page's end when there is no body tag.
    const std::size_t bodyEnd = body == std::string::npos ? std::string::npos : lower.find('>', body);
    add("svg title in the body",
        Inserted(page, bodyEnd == std::string::npos ? page.size() : bodyEnd + 1,
                 "<svg width=\"4\" height=\"4\"><title>Ic\xC3\xB4ne</title></svg>"));
    return mutated;
}
