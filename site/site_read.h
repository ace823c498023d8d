// Reading every page of a site back: the walk, then each page's current tags.
#ifndef ZELVORIA_SITE_SITE_READ_H
#define ZELVORIA_SITE_SITE_READ_H

#include <functional>
#include <string>
#include <vector>

#include "extract.h"
#include "site_apply.h"
#include "site_folder.h"

// One page read back.
struct PageRead {
    std::string page;            // relative, '/'
    std::string shown;           // as messages name it
    ExtractedPage extracted;     // problems set when the page gives no row
    std::string sameFileAs;      // not empty: the page is another name of this earlier page, and gives no row
};

// Reads each page of the walk in its order and hands it to onPage; a file
// reached under several names is read once, under its first name.
void ReadSitePages(const SiteFolder& site, const SiteWalk& walk, const std::function<void(const PageRead&)>& onPage,
                   const SiteEvents& events = {});

#endif
