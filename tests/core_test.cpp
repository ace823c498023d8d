// Validation and meta block, checked byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meta_block.h"
#include "sample_forms.h"
#include "validation.h"

namespace {

// The messages are compared as raw bytes, so each accented letter here is the single byte the core
// emits, not a UTF-8 sequence.
const char kTitleMsg[] = "Le titre ne doit pas faire plus de 100 caract\xE8res.";
const char kDescriptionMsg[] = "La description ne doit pas faire plus de 200 caract\xE8res.";
const char kKeywordsMsg[] = "Les mots-cl\xE9s ne doit pas faire plus de 1000 caract\xE8res.";
const char kMissingMsg[] =
    "Il manque les informations principales.\n\n\t- Le titre\n\t- La description\n\t- Les mots-cl\xE9s\n\t- Ou "
    "l'url.";

// One row of the table: the lengths passed in, the message texts expected in their order, and the
// decision expected.
struct ValidationCase {
    const char* name;
    FieldLengths lengths;  // title, url, description, keywords
    std::vector<std::string> texts;
    bool mayGenerate;
};

// The message texts are pointers, so copying them into std::string makes the vectors compare by
// content rather than by address.
std::vector<std::string> TextsOf(const ValidationOutcome& outcome) {
    std::vector<std::string> texts;
    for (const ValidationMessage& m : outcome.messages) texts.emplace_back(m.text);
    return texts;
}

TEST(Validation, MessagesAndDecisionFollowTheLengths) {
    const ValidationCase cases[] = {
        {"all empty", {0, 0, 0, 0}, {kMissingMsg}, false},
        {"only http:// typed", {10, 7, 10, 10}, {kMissingMsg}, false},
        {"8-character url passes", {10, 8, 10, 10}, {}, true},
        {"every bound exactly", {100, 8, 200, 1000}, {}, true},
        {"title 101", {101, 20, 10, 10}, {kTitleMsg}, false},
        {"description 201", {10, 20, 201, 10}, {kDescriptionMsg}, false},
        {"keywords 1001", {10, 20, 10, 1001}, {kKeywordsMsg}, false},
        {"title 101, no description", {101, 20, 0, 10}, {kTitleMsg, kMissingMsg}, false},
        {"no title", {0, 20, 10, 10}, {kMissingMsg}, false},
        {"no keywords", {10, 20, 10, 0}, {kMissingMsg}, false},
        {"everything wrong", {101, 7, 201, 1001}, {kTitleMsg, kDescriptionMsg, kKeywordsMsg, kMissingMsg}, false},
    };
    // Each expectation carries the row's name, so a failure says which row broke.
    for (const ValidationCase& c : cases) {
        const ValidationOutcome outcome = ValidatePageLengths(c.lengths);
        EXPECT_EQ(TextsOf(outcome), c.texts) << c.name;
        EXPECT_EQ(outcome.mayGenerate, c.mayGenerate) << c.name;
    }
}

TEST(Validation, CaptionsGoWithTheirTexts) {
    // With url 0 as well as every field over its bound, all four messages appear, which lets each
    // index be checked against its caption.
    const ValidationOutcome outcome = ValidatePageLengths({101, 0, 201, 1001});
    ASSERT_EQ(outcome.messages.size(), 4u);
    EXPECT_STREQ(outcome.messages[0].caption, "Erreur dans le titre");
    EXPECT_STREQ(outcome.messages[1].caption, "Erreur dans la description");
    EXPECT_STREQ(outcome.messages[2].caption, "Erreur dans la liste des mots-cl\xE9s.");
    EXPECT_STREQ(outcome.messages[3].caption, "Erreur...");
}

// The credit comment opens and closes every block.
const std::string kCredit = "<!-- Zelvoria par Dravenel, http://www.zelvoria.example//-->";

// Splits on CRLF only. Whatever follows the last CRLF becomes the final line, even when it is
// empty: "a\r\nb" gives {"a", "b"} and "a\r\n" gives {"a", ""}. A block with no CRLF comes back as
// one line.
std::vector<std::string> LinesOf(const std::string& block) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = block.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(block.substr(start, end - start));
    lines.push_back(block.substr(start));
    return lines;
}

TEST(MetaBlock, RequiredOnlyIsSevenExactLines) {
    // Credit, content-type, the four required metas in a fixed order, then the credit again. Lines
    // are joined by CRLF, with none after the last.
    EXPECT_EQ(BuildMetaBlock(RequiredOnlyForm()),
              kCredit + "\r\n"
                        "<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">\r\n"
                        "<meta name=\"Title\" content=\"Mon site\">\r\n"
                        "<meta name=\"Identifier-url\" content=\"http://www.exemple.fr\">\r\n"
                        "<meta name=\"Description\" content=\"Une page\">\r\n"
                        "<meta name=\"keywords\" content=\"meta, tags\">\r\n" +
                  kCredit);
}

TEST(MetaBlock, EveryOptionalLineInOrder) {
    PageForm form = RequiredOnlyForm();
    form.category = "Informatique";
    form.author = "Jean";
    form.email = "jean@exemple.fr";
    form.copyright = "Jean 2026";
    form = WithEveryChoice(form);
    const std::vector<std::string> lines = LinesOf(BuildMetaBlock(form));
    // Indexes 0 to 5 hold the credit, the content-type and the four required metas, so the
    // optional lines begin at index 6.
    const std::vector<std::string> tail(lines.begin() + 6, lines.end());
    // The email field becomes the Reply-to meta. The optional lines keep this order whatever order
    // the form's fields were set in.
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "<meta name=\"Category\" content=\"Informatique\">",
                        "<meta name=\"Author\" content=\"Jean\">",
                        "<meta name=\"Reply-to\" content=\"jean@exemple.fr\">",
                        "<meta name=\"Copyright\" content=\"Jean 2026\">",
                        "<meta name=\"revisit-after\" content=\"15 day\">",
                        "<meta name=\"Robot\" content=\"index,nofollow\">",
                        "<meta name=\"language\" content=\"en\">",
                        "<meta http-equiv=\"Pragma\" content=\"no-cache\">",
                        "<meta http-equiv=\"Cache-Control\" content=\"no-cache\">",
                        kCredit,
                    }));
}

TEST(MetaBlock, EachChoiceWritesItsOwnLine) {
    struct ChoiceCase {
        RobotsChoice robots;
        LanguageChoice language;
        std::vector<std::string> lines;
    };
    // A None choice writes no line at all, so the expected list holds only the other choice's
    // line.
    const ChoiceCase cases[] = {
        {RobotsChoice::AllPages, LanguageChoice::French,
         {"<meta name=\"Robot\" content=\"index,follow,all\">", "<meta name=\"language\" content=\"fr\">"}},
        {RobotsChoice::None, LanguageChoice::English, {"<meta name=\"language\" content=\"en\">"}},
        {RobotsChoice::FirstPageOnly, LanguageChoice::None, {"<meta name=\"Robot\" content=\"index,nofollow\">"}},
    };
    for (const ChoiceCase& c : cases) {
        PageForm form = RequiredOnlyForm();
        form.robots = c.robots;
        form.language = c.language;
        std::vector<std::string> lines = LinesOf(BuildMetaBlock(form));
        // Drops the closing credit so that only the choice lines from index 6 onward are compared.
        lines.pop_back();  // closing credit
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()), c.lines);
    }
}

// The core does no escaping: &, <, > and inner quotes pass through, and leading and trailing
// spaces stay. The days value only gets " day" appended, so "1" becomes "1 day".
TEST(MetaBlock, ValuesAreCopiedVerbatim) {
    PageForm form = RequiredOnlyForm();
    form.title = " \xC9t\xE9 \xE0 l'h\xF4tel & <caf\xE9> ";  // Windows-1252 accents, spaces kept
    form.category = "Le \"meilleur\"";
    form.revisitDays = "1";
    const std::vector<std::string> lines = LinesOf(BuildMetaBlock(form));
    EXPECT_EQ(lines[2], "<meta name=\"Title\" content=\" \xC9t\xE9 \xE0 l'h\xF4tel & <caf\xE9> \">");
    EXPECT_EQ(lines[6], "<meta name=\"Category\" content=\"Le \"meilleur\"\">");
    EXPECT_EQ(lines[7], "<meta name=\"revisit-after\" content=\"1 day\">");
}

TEST(MetaBlock, EmptyRequiredTextsStillWriteTheirLines) {
    // A default form still writes the four required lines, with empty content, and no optional
    // line, so the block has exactly seven lines.
    const std::vector<std::string> lines = LinesOf(BuildMetaBlock(PageForm{}));
    EXPECT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], "<meta name=\"Identifier-url\" content=\"\">");
}

TEST(MetaBlock, EndsWithCreditAndNoLineEnd) {
    const std::string block = BuildMetaBlock(RequiredOnlyForm());
    EXPECT_EQ(block.substr(block.size() - 5), "//-->");
    // The final credit must follow the last CRLF directly, with no bytes after it.
    EXPECT_EQ(block.rfind("\r\n") + 2 + kCredit.size(), block.size());
}

// Building twice from one form gives identical bytes. Clearing a field removes its line, so
// nothing from an earlier call leaks into a later one.
TEST(MetaBlock, SameFormSameBlockAndNothingCarriedOver) {
    PageForm form = RequiredOnlyForm();
    form.author = "Jean";
    const std::string first = BuildMetaBlock(form);
    EXPECT_EQ(BuildMetaBlock(form), first);
    form.author.clear();
    const std::string second = BuildMetaBlock(form);
    EXPECT_EQ(second.find("Author"), std::string::npos);
    EXPECT_EQ(second, BuildMetaBlock(RequiredOnlyForm()));
}

// A page's block: its charset or none, the robots name search engines read, XHTML's self-closed tags.
TEST(MetaBlock, PageStyles) {
    // The style's three members are the charset label, the robots meta name and self-closing tags.
    // An empty label drops the content-type line entirely rather than writing an empty charset.
    PageForm form = RequiredOnlyForm();
    form.author = "Jean";
    form = WithEveryChoice(form);
    form.robots = RobotsChoice::AllPages;
    const struct {
        const char* name;
        MetaBlockStyle style;
        std::vector<std::string> lines;
    } cases[] = {
        {"XHTML, utf-8",
         {"utf-8", "robots", true},
         {kCredit, "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />",
          "<meta name=\"Title\" content=\"Mon site\" />", "<meta name=\"Identifier-url\" content=\"http://www.exemple.fr\" />",
          "<meta name=\"Description\" content=\"Une page\" />", "<meta name=\"keywords\" content=\"meta, tags\" />",
          "<meta name=\"Author\" content=\"Jean\" />", "<meta name=\"revisit-after\" content=\"15 day\" />",
          "<meta name=\"robots\" content=\"index,follow,all\" />", "<meta name=\"language\" content=\"en\" />",
          "<meta http-equiv=\"Pragma\" content=\"no-cache\" />", "<meta http-equiv=\"Cache-Control\" content=\"no-cache\" />",
          kCredit}},
        {"HTML, the page declaring its own charset",
         {"", "robots", false},
         {kCredit, "<meta name=\"Title\" content=\"Mon site\">", "<meta name=\"Identifier-url\" content=\"http://www.exemple.fr\">",
          "<meta name=\"Description\" content=\"Une page\">", "<meta name=\"keywords\" content=\"meta, tags\">",
          "<meta name=\"Author\" content=\"Jean\">", "<meta name=\"revisit-after\" content=\"15 day\">",
          "<meta name=\"robots\" content=\"index,follow,all\">", "<meta name=\"language\" content=\"en\">",
          "<meta http-equiv=\"Pragma\" content=\"no-cache\">", "<meta http-equiv=\"Cache-Control\" content=\"no-cache\">",
          kCredit}},
    };
    // The one-argument call must equal the call with kWindowBlockStyle.
    for (const auto& c : cases) EXPECT_EQ(LinesOf(BuildMetaBlock(form, c.style)), c.lines) << c.name;
    // The window's style is the window's block, byte for byte.
    EXPECT_EQ(BuildMetaBlock(form, kWindowBlockStyle), BuildMetaBlock(form));
}

}  // namespace
