#include "site_read.h"

#include <map>
#include <utility>

void ReadSitePages(const SiteFolder& site, const SiteWalk& walk, const std::function<void(const PageRead&)>& onPage,
                   const SiteEvents& events) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> firstName;  // file identity -> page index
    for (std::size_t i = 0; i < walk.pages.size(); ++i) {
        if (events.stopRequested && events.stopRequested()) return;
        if (events.progress) events.progress(i, walk.pages.size());
        PageRead read;
        read.page = walk.pages[i];
        read.shown = ShownPath(site, read.page);
        std::string why;
        std::string bytes;
        const std::optional<PagePlace> place = PlacePage(site, read.page, PlaceRule::MustExist, why);
        if (place) {
            const auto [first, added] = firstName.emplace(std::make_pair(place->info.volume, place->info.index), i);
            if (!added) {
                read.sameFileAs = walk.pages[first->second];
                onPage(read);
                continue;
            }
        }
        if (place && ReadRegularFile(place->resolved, bytes, why)) {
            read.extracted = ExtractPage(bytes);
        } else {
            read.extracted.problems.push_back(why);
        }
        onPage(read);
    }
}
