// The form's texts as one table: which member, how many characters it keeps,
// and the column that names it in a table of pages. The window adds its
// control ids in the same order.
#ifndef ZELVORIA_CORE_FORM_FIELDS_H
#define ZELVORIA_CORE_FORM_FIELDS_H

#include <string>
#include <string_view>

#include "page_form.h"

// How a text's bound applies: the window cuts a text silently, or the length
// check refuses a longer one with its message.
enum class BoundRule { Cut, Checked };

struct FormTextField {
    std::string PageForm::*member;
    int bound;
    BoundRule rule;
    std::string_view column;
};

// Every text of the form, in the order the window reads them.
inline constexpr FormTextField kFormTextFields[] = {
    {&PageForm::title, PageFormBounds::kTitle, BoundRule::Checked, "titre"},
    {&PageForm::url, PageFormBounds::kUrl, BoundRule::Cut, "url"},
    {&PageForm::description, PageFormBounds::kDescription, BoundRule::Checked, "description"},
    {&PageForm::keywords, PageFormBounds::kKeywords, BoundRule::Checked, "mots-cles"},
    {&PageForm::category, PageFormBounds::kCategory, BoundRule::Cut, "categorie"},
    {&PageForm::author, PageFormBounds::kAuthor, BoundRule::Cut, "auteur"},
    {&PageForm::email, PageFormBounds::kEmail, BoundRule::Cut, "email"},
    {&PageForm::copyright, PageFormBounds::kCopyright, BoundRule::Cut, "copyright"},
    {&PageForm::revisitDays, PageFormBounds::kRevisitDays, BoundRule::Cut, "revisite"},
};
inline constexpr std::size_t kFormTextFieldCount = sizeof kFormTextFields / sizeof kFormTextFields[0];

// What the URL box holds when the window opens; only a longer text counts as typed.
inline constexpr std::string_view kUrlPrefix = "http://";
inline constexpr int kMinimumUrlLength = static_cast<int>(kUrlPrefix.size()) + 1;

#endif
