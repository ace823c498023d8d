// The block of HTML meta tags built from a page form: the program's product.
#ifndef ZELVORIA_CORE_META_BLOCK_H
#define ZELVORIA_CORE_META_BLOCK_H

#include <string>
#include <string_view>

#include "page_form.h"
#include "site.h"

// First and last line of every block; the last one has no line end.
inline constexpr std::string_view kCreditComment = "<!-- Zelvoria par Dravenel, " ZELVORIA_SITE_URL "//-->";

// The fixed pieces every block is assembled from. A valued line is an
// opening, the value, then valueEnd.
struct MetaFragment {
    std::string_view valueEnd;
    std::string_view contentTypeOpening;
    std::string_view titleOpening;
    std::string_view urlOpening;
    std::string_view descriptionOpening;
    std::string_view keywordsOpening;
    std::string_view categoryOpening;
    std::string_view authorOpening;
    std::string_view emailOpening;
    std::string_view copyrightOpening;
    std::string_view revisitOpening;
    std::string_view languageOpening;
    std::string_view robotsAllPages;
    std::string_view robotsFirstPageOnly;
    std::string_view noCache;
    std::string_view noCacheNoHistory;
};

inline constexpr MetaFragment kMetaFragments = {
    "\">\r\n",
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=",
    "<meta name=\"Title\" content=\"",
    "<meta name=\"Identifier-url\" content=\"",
    "<meta name=\"Description\" content=\"",
    "<meta name=\"keywords\" content=\"",
    "<meta name=\"Category\" content=\"",
    "<meta name=\"Author\" content=\"",
    "<meta name=\"Reply-to\" content=\"",
    "<meta name=\"Copyright\" content=\"",
    "<meta name=\"revisit-after\" content=\"",
    "<meta name=\"language\" content=\"",
    "<meta name=\"Robot\" content=\"index,follow,all\">\r\n",
    "<meta name=\"Robot\" content=\"index,nofollow\">\r\n",
    "<meta http-equiv=\"Pragma\" content=\"no-cache\">\r\n",
    "<meta http-equiv=\"Cache-Control\" content=\"no-cache\">\r\n",
};

// Builds the whole block from the form, values verbatim; the caller owns the text.
std::string BuildMetaBlock(const PageForm& form);
// The same block declaring another charset on its content-type line, or with
// no such line when charset is empty; the caller owns the text.
std::string BuildMetaBlock(const PageForm& form, std::string_view charset);

#endif
