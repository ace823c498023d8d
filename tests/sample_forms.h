// Forms the core tests, the GUI tests, the fuzzing harness and the benchmark share, and how to compare two.
#ifndef ZELVORIA_TESTS_SAMPLE_FORMS_H
#define ZELVORIA_TESTS_SAMPLE_FORMS_H

#include <tuple>

#include "page_form.h"

// Every value of a form, to compare two forms whole (==, or EXPECT_EQ, which shows both): a member added
// to PageForm and not named here stops the build, so no value is ever left out of a comparison.
inline auto FormValues(const PageForm& form) {
    const auto& [title, url, description, keywords, category, author, email, copyright, revisitDays, robots,
                 language, noCache, noCacheNoHistory] = form;
    return std::make_tuple(title, url, description, keywords, category, author, email, copyright, revisitDays,
                           robots, language, noCache, noCacheNoHistory);
}

// The four required texts and nothing else; a new value each call.
inline PageForm RequiredOnlyForm() {
    PageForm form;
    form.title = "Mon site";
    form.url = "http://www.exemple.fr";
    form.description = "Une page";
    form.keywords = "meta, tags";
    return form;
}

// The required texts with Windows-1252 accents in the description; a new value each call.
inline PageForm AccentedForm() {
    PageForm form = RequiredOnlyForm();
    form.description = "Le site de l'\xE9t\xE9";
    return form;
}

// The form with revisit days and every choice set (first page only, English,
// both caching boxes), as the tests of the whole block use it; a new value.
inline PageForm WithEveryChoice(PageForm form) {
    form.revisitDays = "15";
    form.robots = RobotsChoice::FirstPageOnly;
    form.language = LanguageChoice::English;
    form.noCache = true;
    form.noCacheNoHistory = true;
    return form;
}

// Every text at its bound, every choice set: the largest block that validates; a new value each call.
inline PageForm LargestValidForm() {
    PageForm form;
    form.title.assign(PageFormBounds::kTitle, 't');
    form.url.assign(PageFormBounds::kUrl, 'u');
    form.description.assign(PageFormBounds::kDescription, 'd');
    form.keywords.assign(PageFormBounds::kKeywords, 'k');
    form.category.assign(PageFormBounds::kCategory, 'c');
    form.author.assign(PageFormBounds::kAuthor, 'a');
    form.email.assign(PageFormBounds::kEmail, 'e');
    form.copyright.assign(PageFormBounds::kCopyright, 'r');
    form.revisitDays.assign(PageFormBounds::kRevisitDays, '9');
    form.robots = RobotsChoice::AllPages;
    form.language = LanguageChoice::French;
    form.noCache = true;
    form.noCacheNoHistory = true;
    return form;
}

#endif
