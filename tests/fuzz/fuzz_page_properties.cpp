// Checks every page property (tests/props) on whatever libFuzzer makes of the
// corpus pages: a page is stamped with its unedited row and a few edited ones,
// and the first broken promise is printed with the page before the run stops.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "page_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(bytes), size);
    PropertyReport report;
    CheckPage("input", page, RowSet::Few, report);
    if (report.failures.empty()) return 0;
    const PropertyFailure& failure = report.failures.front();
    std::fprintf(stderr, "fuzz_page_properties: %.*s: %s\npage: %.*s\n", static_cast<int>(failure.property.size()),
                 failure.property.data(), failure.message.c_str(), static_cast<int>(page.size()), page.data());
    std::abort();
}
