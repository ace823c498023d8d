// Writing a page's block into the page itself.
#ifndef ZELVORIA_BATCH_STAMP_H
#define ZELVORIA_BATCH_STAMP_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page_form.h"
#include "text.h"

enum class StampOutcome { NewBlock, Replaced, Unchanged, Refused };

struct StampResult {
    StampOutcome outcome = StampOutcome::Refused;
    std::string page;                   // the new bytes, for a new or replaced block
    std::vector<std::string> problems;  // why the page is refused; French, UTF-8
    std::vector<std::string> removed;   // the page's own tags that the block takes over
    std::vector<std::string> warnings;  // such a tag goes while its column is empty
};

// The page with the form's block in its head (form texts are UTF-8); the caller owns the result.
StampResult StampPage(std::string_view page, const PageForm& form);

// The form's texts in the encoding, escaped for an attribute value when asked;
// nothing when a character cannot be held, then *problem says which and where.
std::optional<PageForm> EncodeForm(const PageForm& form, Encoding encoding, bool escapeForHtml, std::string* problem);

// The words the program prints for an outcome: "nouveau bloc", "bloc remplacé"...
std::string_view OutcomeWords(StampOutcome outcome);

#endif
