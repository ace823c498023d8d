// Deterministic mutations of a page: what hand edits, other editors and
// transfers do to pages (a tag added, duplicated or removed, case, line ends, a
// byte order mark, stray bytes, odd characters, a self-closed title, the block
// moved...). The same page and seed give the same mutations.
#ifndef ZELVORIA_TESTS_PROPS_MUTATIONS_H
#define ZELVORIA_TESTS_PROPS_MUTATIONS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MutatedPage {
    std::string name;  // what was done, and where, for messages
    std::string page;
};

// One page per kind of mutation that applies to the page (each different from it).
std::vector<MutatedPage> MutationsOf(std::string_view page, std::uint64_t seed);

#endif
