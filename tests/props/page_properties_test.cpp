// Every promise about a page, checked as a property over the corpus of
// real-looking pages (tests/corpus/pages) and their mutations, each page with
// its unedited row and edited ones. One test per property, each listing all the
// pages, mutations and rows that break it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mutations.h"
#include "page_properties.h"
#include "text.h"

namespace {

struct Fixture {
    std::string name;
    std::string page;
};

std::vector<Fixture> Corpus() {
    std::vector<Fixture> fixtures;
    for (const auto& entry : std::filesystem::directory_iterator(ZELVORIA_CORPUS_DIR)) {
        std::ifstream file(entry.path(), std::ios::binary);
        fixtures.push_back({entry.path().filename().string(),
                            std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    }
    std::sort(fixtures.begin(), fixtures.end(), [](const Fixture& a, const Fixture& b) { return a.name < b.name; });
    return fixtures;
}

// Runs once for all the tests: every fixture with every row, each mutation with a few.
const PropertyReport& Report() {
    static const PropertyReport report = [] {
        PropertyReport all;
        for (const Fixture& fixture : Corpus()) {
            CheckPage(fixture.name + " / as is", fixture.page, RowSet::All, all);
            for (const MutatedPage& mutated : MutationsOf(fixture.page, HashText(fixture.name))) {
                CheckPage(fixture.name + " / " + mutated.name, mutated.page, RowSet::Few, all);
            }
        }
        return all;
    }();
    return report;
}

// Fails with every failure of the property, after a count per fixture.
void ExpectHolds(std::string_view property) {
    std::map<std::string, int> perFixture;
    std::vector<std::string> messages;
    for (const PropertyFailure& failure : Report().failures) {
        if (failure.property != property) continue;
        ++perFixture[failure.message.substr(0, failure.message.find(" / "))];
        messages.push_back(failure.message);
    }
    if (messages.empty()) return;
    std::ostringstream out;
    out << messages.size() << " failures of \"" << property << "\"; per fixture:";
    for (const auto& [fixture, count] : perFixture) out << "\n  " << fixture << ": " << count;
    out << "\nEach:";
    for (const std::string& message : messages) out << "\n- " << message;
    ADD_FAILURE() << out.str();
}

TEST(PageProperties, CorpusCoversEveryKindOfPage) {
    const PropertyReport& report = Report();
    EXPECT_GE(Corpus().size(), 30u);
    // Most pages must reach the stamping, or the properties prove little.
    EXPECT_LT(report.refusedPages * 4, report.pages) << report.refusedPages << " of " << report.pages << " refused";
    EXPECT_LT(report.refusedStamps * 4, report.stamps) << report.refusedStamps << " of " << report.stamps;
    std::cout << report.pages << " pages, " << report.refusedPages << " refused; " << report.stamps << " rows stamped, "
              << report.refusedStamps << " refused; " << report.rowsRefusedByTable << " rows the table refuses\n";
}

TEST(PageProperties, RoundTripWritesNothing) { ExpectHolds(kRoundTrip); }
TEST(PageProperties, OnlyTheAllowedBytesChange) { ExpectHolds(kOnlyAllowedBytes); }
TEST(PageProperties, ValuesReadBackWithAParser) { ExpectHolds(kValuesReadBack); }
TEST(PageProperties, XhtmlStaysWellFormed) { ExpectHolds(kXhtmlWellFormed); }
TEST(PageProperties, NothingTheTableDoesNotHoldIsLost) { ExpectHolds(kNothingLost); }
TEST(PageProperties, TheAuditSeesPagesClosedToEngines) { ExpectHolds(kAuditSeesClosed); }

}  // namespace
