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
// opening, the value, then the end of the tag and the line.
struct MetaFragment {
    std::string_view valueEnd;
    std::string_view selfClosingValueEnd;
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
    std::string_view nameOpening;      // the robots line: this, its name, then contentOpening
    std::string_view contentOpening;
    std::string_view robotsAllPages;
    std::string_view robotsFirstPageOnly;
    std::string_view pragmaOpening;
    std::string_view cacheControlOpening;
    std::string_view noCache;
};

inline constexpr MetaFragment kMetaFragments = {
    "\">\r\n",
    "\" />\r\n",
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
    "<meta name=\"",
    "\" content=\"",
    "index,follow,all",
    "index,nofollow",
    "<meta http-equiv=\"Pragma\" content=\"",
    "<meta http-equiv=\"Cache-Control\" content=\"",
    "no-cache",
};

// How a block is written: the window's, or one fitted to a page.
struct MetaBlockStyle {
    std::string_view charset;     // declared on the content-type line; no such line when empty
    std::string_view robotsName;  // the name attribute of the robots line
    bool selfClosing = false;     // every tag ends with " />", as XHTML writes it
};

// The window's block: iso-8859-1, the robots line named "Robot", HTML tags.
inline constexpr MetaBlockStyle kWindowBlockStyle = {"iso-8859-1", "Robot", false};

// Builds the window's whole block from the form, values verbatim; the caller owns the text.
std::string BuildMetaBlock(const PageForm& form);
// The same block in another style (a page's charset, robots name, tags), values verbatim; the caller owns the text.
std::string BuildMetaBlock(const PageForm& form, const MetaBlockStyle& style);

#endif
