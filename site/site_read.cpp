#include "site_read.h"

#include <algorithm>
#include <map>
#include <memory_resource>
#include <utility>

#include "ordered_work.h"

namespace {

// A page read on the pool, with the file's identity when it was found.
struct PageExamined {
    PageRead read;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> identity;  // volume, index
};

}  // namespace

void ReadSitePages(const SiteFolder& site, const SiteWalk& walk, const std::function<void(const PageRead&)>& onPage,
                   const SiteEvents& events) {
    // File identity -> page index, the nodes in one block of their own freed at once: 40,000 small nodes
    // made among the pages' values would leave holes the heap keeps.
    std::pmr::monotonic_buffer_resource firstNameRoom(std::max<std::size_t>(4096, walk.pages.size() * 64));
    std::pmr::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> firstName(&firstNameRoom);
    bool stopped = false;
    OrderedWork<std::size_t, PageExamined> pages(
        events.threads,
        [&site, &walk](const std::size_t& i) {
            PageExamined examined;
            PageRead& read = examined.read;
            read.page = walk.pages[i];
            read.shown = ShownPath(site, read.page);
            std::string why;
            std::string& bytes = PageBuffer();
            std::optional<PagePlace> place;
            const bool readWhole = PlaceAndRead(site, read.page, place, bytes, why);
            if (place) examined.identity.emplace(place->info.volume, place->info.index);
            if (readWhole) {
                read.extracted = ExtractPage(bytes);
            } else {
                read.extracted.problems.push_back(why);
            }
            return examined;
        },
        [&](const std::size_t& i, PageExamined& examined) {
            stopped = stopped || (events.stopRequested && events.stopRequested());
            if (stopped) return;
            if (events.progress) events.progress(i, walk.pages.size());
            PageRead& read = examined.read;
            if (examined.identity) {
                const auto [first, added] = firstName.emplace(*examined.identity, i);
                if (!added) {
                    // Read under its first name already: this one gives no row.
                    read.sameFileAs = walk.pages[first->second];
                    read.extracted = ExtractedPage();
                }
            }
            onPage(read);
        });
    for (std::size_t i = 0; i < walk.pages.size() && !stopped; ++i) pages.Add(i);
    pages.Finish();
}
