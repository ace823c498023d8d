// What the user typed and chose in the main window, as one value.
#ifndef ZELVORIA_CORE_PAGE_FORM_H
#define ZELVORIA_CORE_PAGE_FORM_H

#include <string>

enum class RobotsChoice { None, AllPages, FirstPageOnly };
enum class LanguageChoice { None, French, English };

// Texts are Windows-1252 bytes, already cut to their bounds by the reader.
// An optional text is present exactly when it is non-empty.
struct PageForm {
    std::string title;
    std::string url;
    std::string description;
    std::string keywords;
    std::string category;
    std::string author;
    std::string email;
    std::string copyright;
    std::string revisitDays;
    RobotsChoice robots = RobotsChoice::None;
    LanguageChoice language = LanguageChoice::None;
    bool noCache = false;
    bool noCacheNoHistory = false;
};

// How many characters of each text the window hands to the form.
namespace PageFormBounds {
inline constexpr int kTitle = 100;
inline constexpr int kUrl = 40;
inline constexpr int kDescription = 200;
inline constexpr int kKeywords = 1000;
inline constexpr int kCategory = 30;
inline constexpr int kAuthor = 20;
inline constexpr int kEmail = 50;
inline constexpr int kCopyright = 100;
inline constexpr int kRevisitDays = 10;
}  // namespace PageFormBounds

#endif
