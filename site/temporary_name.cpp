// The names of the temporary files written beside pages: the same on every
// system, so that a later run, here or there, knows and removes them.
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "platform.h"

namespace {

constexpr std::string_view kTemporaryPrefix = ".zelvoria-";
constexpr std::string_view kTemporarySuffix = ".tmp";

}  // namespace

fs::path TemporaryBeside(const fs::path& target) {
    static std::mt19937_64 generator{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, "%.*s%016llx%.*s", static_cast<int>(kTemporaryPrefix.size()),
                  kTemporaryPrefix.data(), static_cast<unsigned long long>(generator()),
                  static_cast<int>(kTemporarySuffix.size()), kTemporarySuffix.data());
    return target.parent_path() / fs::u8path(name);
}

bool IsTemporaryName(const fs::path& path) {
    const std::string name = path.filename().u8string();
    return name.size() > kTemporaryPrefix.size() + kTemporarySuffix.size() &&
           name.compare(0, kTemporaryPrefix.size(), kTemporaryPrefix) == 0 &&
           name.compare(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kTemporarySuffix) == 0;
}
