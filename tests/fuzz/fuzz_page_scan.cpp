// Fuzzes the page scanner and the stamping on arbitrary bytes: nothing may
// crash, a stamped page must stamp to itself, and where the bytes are plain
// UTF-8 the head start tag must be where gumbo, a complete HTML5 parser, puts it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "gumbo_oracle.h"
#include "html_scan.h"
#include "page.h"
#include "stamp.h"
#include "text.h"

namespace {

// A form with every line of the block, ASCII only so that a UTF-8 page stays UTF-8.
PageForm SampleForm() {
    PageForm form;
    form.title = "Tom & \"Jerry\"";
    form.url = "http://www.exemple.fr/?a=1&b=2";
    form.description = "Une page <b>";
    form.keywords = "meta, tags";
    form.category = "Loisirs";
    form.author = "Moi";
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
    return IsValidUtf8(page);
}

// Aborts with both offsets when the scanner and gumbo disagree on the head start tag.
void CompareHeadWithOracle(std::string_view page, const char* which) {
    const PageScan scan = ScanPage(page);
    const OracleHead oracle = ParseHeadWithOracle(page);
    const bool agree = scan.headTag.has_value() == oracle.hasStartTag &&
                       (!oracle.hasStartTag || scan.headTag->range.end == oracle.startTagEnd);
    if (agree) return;
    std::fprintf(stderr, "%s page: head start tag end: scanner %s %zu, gumbo %s %zu\n", which,
                 scan.headTag ? "found at" : "none", scan.headTag ? scan.headTag->range.end : 0,
                 oracle.hasStartTag ? "found at" : "none", oracle.startTagEnd);
    std::abort();
}

// How many meta elements gumbo puts in the head with the given name, any case.
int OracleMetasNamed(std::string_view page, std::string_view name) {
    int count = 0;
    for (const OracleMeta& meta : ParseHeadWithOracle(page).metas) {
        for (const OracleAttribute& attribute : meta.attributes) {
            if (attribute.name == "name" && EqualsIgnoringAsciiCase(attribute.value, name)) ++count;
        }
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    static const PageForm form = SampleForm();

    const PageFacts facts = ExaminePage(page);
    const StampResult first = StampPage(page, form);
    CHECK(first.outcome == StampOutcome::Refused || first.problems.empty());
    CHECK(!facts.Refused() || first.outcome == StampOutcome::Refused);

    const bool oracleApplies = OracleApplies(page);
    if (oracleApplies) CompareHeadWithOracle(page, "input");

    if (first.outcome != StampOutcome::NewBlock && first.outcome != StampOutcome::Replaced) return 0;
    CHECK(first.page != page);
    const StampResult second = StampPage(first.page, form);
    CHECK(second.outcome == StampOutcome::Unchanged);
    CHECK(second.removed.empty());
    if (oracleApplies) CompareHeadWithOracle(first.page, "stamped");
    // A new block goes into the head and is its one Title meta, as a browser builds the head
    // (an old block is replaced where it stands, even outside the head).
    if (oracleApplies && first.outcome == StampOutcome::NewBlock) CHECK(OracleMetasNamed(first.page, "Title") == 1);
    return 0;
}
