// Writing a page's block into the page itself.
#ifndef ZELVORIA_BATCH_STAMP_H
#define ZELVORIA_BATCH_STAMP_H

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page_form.h"
#include "text.h"

// TitleChanged: the block is already right, only the <title> element changes.
enum class StampOutcome { NewBlock, Replaced, TitleChanged, Unchanged, Refused };

struct StampResult {
    StampOutcome outcome = StampOutcome::Refused;
    std::string page;                   // the new bytes, unless unchanged or refused
    std::vector<std::string> problems;  // why the page is refused; French, UTF-8
    std::vector<std::string> removed;   // the page's own tags that the block takes over
    std::vector<std::string> warnings;  // such a tag goes while its column is empty, or with more than itself
    // The text of the head's <title> before and after, UTF-8, when it changes: before as
    // a browser shows it (references decoded, white space collapsed; empty for a page
    // without one), after as the row gives it.
    std::optional<std::pair<std::string, std::string>> titleChange;
};

// The page with the form's block in its head (form texts are UTF-8); the caller owns the result. The new
// bytes are made in room's memory (its bytes go): one who stamps page after page can hand back the buffer
// of a page done rather than have one made for each page.
StampResult StampPage(std::string_view page, const PageForm& form, std::string room = {});

// The form's texts in the encoding, escaped for an attribute value when asked;
// nothing when a character cannot be held, then *problem says which and where.
std::optional<PageForm> EncodeForm(const PageForm& form, Encoding encoding, bool escapeForHtml, std::string* problem);

// The words the program prints for an outcome: "nouveau bloc", "bloc remplacé"...
std::string_view OutcomeWords(StampOutcome outcome);

#endif
