// Fuzzes the page scanner and the stamping on arbitrary bytes: nothing may
// crash, a stamped page must stamp to itself (an XHTML one keeping its
// self-closed block), nothing from where the body starts may change, the head's
// title says the form's, and where the bytes are plain UTF-8 the head (its start
// tag, its metas, its credit comments, where the body starts, its title) must be
// where gumbo, a complete HTML5 parser, puts it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "extract.h"
#include "fuzz_check.h"
#include "gumbo_oracle.h"
#include "html_scan.h"
#include "meta_block.h"
#include "page.h"
#include "page_properties.h"
#include "stamp.h"
#include "text.h"

namespace {

// A form with every line of the block, accents and a euro sign (both in Windows-1252) among them.
PageForm SampleForm() {
    PageForm form;
    form.title = "Tom & \"Jerry\" \xC3\xA9t\xC3\xA9";
    form.url = "http://www.exemple.fr/?a=1&b=2";
    form.description = "Une page <b> \xE2\x82\xAC";
    form.keywords = "meta, tags";
    form.category = "Loisirs";
    form.author = "L\xC3\xA9" "a";
    form.email = "moi@exemple.fr";
    form.copyright = "2024";
    form.revisitDays = "15";
    form.robots = RobotsChoice::AllPages;
    form.language = LanguageChoice::French;
    form.noCache = true;
    form.noCacheNoHistory = true;
    return form;
}

// Whether gumbo reads the bytes as browsers do: UTF-8 without NUL or CR (which it
// reports at other offsets), and no noscript (gumbo parses with scripting off,
// browsers with it on).
bool OracleApplies(std::string_view page) {
    if (page.find('\0') != std::string_view::npos || page.find('\r') != std::string_view::npos) return false;
    const std::string lower = AsciiLower(page);
    if (lower.find("<noscript") != std::string::npos) return false;
    // gumbo 0.10.1 implies a head at a second <html> start tag, which the HTML rules ignore.
    const std::size_t html = lower.find("<html");
    if (html != std::string::npos && lower.find("<html", html + 1) != std::string::npos) return false;
    // A frameset after the body has started, with nothing yet that forbids it, takes the body's place:
    // the body the reference reports is then the frameset's, not where the head ended.
    const std::size_t headEnd = ScanPage(page).headEnd;
    for (std::size_t at = lower.find("<frameset"); at != std::string::npos; at = lower.find("<frameset", at + 1)) {
        const char after = at + 9 < lower.size() ? lower[at + 9] : '>';
        if (at > headEnd && (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n')) return false;
    }
    return IsValidUtf8(page);
}

// Prints what differs, with the page, and ends the run.
[[noreturn]] void Disagree(const char* which, const std::string& what, std::string_view page) {
    std::fprintf(stderr, "%s page: %s\npage: %.*s\n", which, what.c_str(), static_cast<int>(page.size()), page.data());
    std::abort();
}

// The names of the metas, "" for one without.
template <class Meta, class NameOf>
std::vector<std::string> MetaNames(const std::vector<Meta>& metas, NameOf nameOf) {
    std::vector<std::string> names;
    for (const Meta& meta : metas) names.push_back(nameOf(meta));
    return names;
}

// Aborts when the scanner and gumbo disagree on the head's start tag, metas, credit comments, block or end.
void CompareHeadWithOracle(std::string_view page, const char* which) {
    const PageScan scan = ScanPage(page);
    const OracleHead oracle = ParseHeadWithOracle(page);
    const bool agree = scan.headTag.has_value() == oracle.hasStartTag &&
                       (!oracle.hasStartTag || scan.headTag->range.end == oracle.startTagEnd);
    if (!agree) {
        Disagree(which, "head start tag end: scanner " + std::to_string(scan.headTag ? scan.headTag->range.end : 0) +
                            ", gumbo " + std::to_string(oracle.hasStartTag ? oracle.startTagEnd : 0),
                 page);
    }
    const auto scanned = MetaNames(scan.metas, [](const HtmlTag& meta) {
        return std::string(meta.Attribute("name").value_or(""));
    });
    const auto parsed = MetaNames(oracle.metas, [](const OracleMeta& meta) {
        for (const OracleAttribute& attribute : meta.attributes) {
            if (attribute.name == "name") return attribute.value;
        }
        return std::string();
    });
    if (scanned.size() != parsed.size()) {
        Disagree(which, "metas: scanner " + std::to_string(scanned.size()) + ", gumbo " + std::to_string(parsed.size()),
                 page);
    }
    // gumbo dates the text after a dropped "</>" from that "</>".
    if (scan.headEnd != oracle.bodyStart && page.find("</>") == std::string_view::npos) {
        Disagree(which, "body start: scanner " + std::to_string(scan.headEnd) + ", gumbo " +
                            std::to_string(oracle.bodyStart),
                 page);
    }
    std::vector<std::size_t> credits;
    for (const ByteRange& credit : scan.creditComments) credits.push_back(credit.begin);
    std::vector<std::size_t> parsedCredits;
    for (const OracleComment& comment : oracle.comments) {
        // The credit comment as written: one closed by "--!>" holds the same text but is not it.
        if (page.substr(comment.offset, kCreditComment.size()) == kCreditComment) parsedCredits.push_back(comment.offset);
    }
    if (credits != parsedCredits) {
        Disagree(which, "credit comments in the head: scanner " + std::to_string(credits.size()) + ", gumbo " +
                            std::to_string(parsedCredits.size()),
                 page);
    }
    // Between the block's credit comments the parser finds metas only; the scanner
    // also refuses what the parser drops there (a stray end tag, a doctype).
    if (credits.size() != 2) return;
    const bool onlyMetas = std::all_of(oracle.children.begin(), oracle.children.end(), [&](const OracleChild& child) {
        return child.offset <= credits[0] || child.offset >= credits[1] || child.name == "meta";
    });
    if (ExaminePage(page).block && !onlyMetas) Disagree(which, "a block holding other nodes than metas", page);
}

// How many metas gumbo puts in the head with the name (any case) and no encoding declaration, which stamping keeps.
int OracleMetasNamed(std::string_view page, std::string_view name) {
    int count = 0;
    for (const OracleMeta& meta : ParseHeadWithOracle(page).metas) {
        bool named = false;
        bool declaring = false;
        for (const OracleAttribute& attribute : meta.attributes) {
            named = named || (attribute.name == "name" && EqualsIgnoringAsciiCase(attribute.value, name));
            declaring = declaring || attribute.name == "charset" || attribute.name == "http-equiv";
        }
        if (named && !declaring) ++count;
    }
    return count;
}

// Whether a byte of the page is outside ASCII.
bool HasNonAscii(std::string_view page) {
    return std::any_of(page.begin(), page.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    // Pages of odd length get a form without robots, whose own robots tags stay.
    static const PageForm withRobots = SampleForm();
    static const PageForm withoutRobots = [] {
        PageForm form = SampleForm();
        form.robots = RobotsChoice::None;
        return form;
    }();
    const PageForm& form = size % 2 == 0 ? withRobots : withoutRobots;

    const PageFacts facts = ExaminePage(page);
    const StampResult first = StampPage(page, form);
    CHECK(first.outcome == StampOutcome::Refused || first.problems.empty());
    CHECK(!facts.Refused() || first.outcome == StampOutcome::Refused);

    // A page that declares nothing (no meta, no XML declaration naming an encoding) and is valid UTF-8 beyond
    // ASCII is read as UTF-8.
    bool declares = facts.scan.hasBom || (facts.xmlEncoding && !facts.xmlEncoding->empty());
    for (const HtmlTag& meta : facts.scan.metas) declares = declares || DeclaredCharset(meta).has_value();
    if (!declares && IsValidUtf8(page) && HasNonAscii(page)) CHECK(facts.encoding == Encoding::Utf8);

    // Between the block's credit comments stand meta tags and nothing else that is markup.
    if (facts.block) {
        std::size_t at = facts.block->begin + kCreditComment.size();
        for (const HtmlTag& meta : facts.scan.metas) {
            if (!facts.InBlock(meta.range)) continue;
            CHECK(page.substr(at, meta.range.begin - at).find('<') == std::string_view::npos);
            at = meta.range.end;
        }
        const std::size_t last = facts.block->end - kCreditComment.size();
        CHECK(at <= last && page.substr(at, last - at).find('<') == std::string_view::npos);
    }

    const bool oracleApplies = OracleApplies(page);
    if (oracleApplies) CompareHeadWithOracle(page, "input");

    if (first.outcome != StampOutcome::NewBlock && first.outcome != StampOutcome::Replaced) return 0;
    CHECK(first.page != page);
    // Nothing changes from where the body starts: not a credit comment there, nor any other byte.
    const std::string_view body = page.substr(facts.scan.headEnd);
    CHECK(first.page.size() >= body.size() &&
          std::string_view(first.page).substr(first.page.size() - body.size()) == body);
    if (facts.encoding == Encoding::Utf8 && IsValidUtf8(page)) CHECK(IsValidUtf8(first.page));

    const StampResult second = StampPage(first.page, form);
    CHECK(second.outcome == StampOutcome::Unchanged);
    CHECK(second.removed.empty());
    CHECK(!second.titleChange);
    const PageFacts stamped = ExaminePage(first.page);
    CHECK(stamped.block.has_value());
    CHECK(stamped.encoding == facts.encoding);
    // An XHTML page stays XHTML, its block self-closed, and no other page becomes one.
    CHECK(stamped.xhtml == facts.xhtml);
    for (const HtmlTag& meta : stamped.scan.metas) {
        if (stamped.InBlock(meta.range)) CHECK(meta.selfClosing == facts.xhtml);
    }
    // The head's first title says the form's title, as a browser shows it.
    CHECK(stamped.scan.titleText.has_value());
    const std::string_view titleBytes = std::string_view(first.page).substr(
        stamped.scan.titleText->begin, stamped.scan.titleText->end - stamped.scan.titleText->begin);
    const std::string title = CollapseWhitespace(DecodeHtmlValue(titleBytes, stamped.encoding, false));
    CHECK(title == CollapseWhitespace(form.title));
    if (oracleApplies && IsValidUtf8(first.page)) {
        CompareHeadWithOracle(first.page, "stamped");
        // The block is in the head as a browser builds it, its Title and robots are the head's only ones,
        // and the title element is the one the browser shows.
        CHECK(OracleMetasNamed(first.page, "Title") == 1);
        const int robots = OracleMetasNamed(first.page, "robots") + OracleMetasNamed(first.page, "robot");
        if (form.robots != RobotsChoice::None) CHECK(robots == 1);
        // Without robots in the form, the page's own robots tags stay (an old block's go with it).
        if (form.robots == RobotsChoice::None && !facts.block) {
            const std::string meant = AsItsAuthorMeantIt(page, facts);
            CHECK(robots == OracleMetasNamed(meant, "robots") + OracleMetasNamed(meant, "robot"));
        }
        const OracleHead head = ParseHeadWithOracle(first.page);
        CHECK(head.hasTitle && CollapseWhitespace(head.titleText) == CollapseWhitespace(form.title));
    }
    return 0;
}
