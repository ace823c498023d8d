// Fuzzes the length checks and the meta block with arbitrary form contents.
// The expected block is written out here line by line, from the texts alone,
// and compared byte for byte with what the core builds.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "form_fields.h"
#include "meta_block.h"
#include "sample_forms.h"
#include "validation.h"

namespace {

// An edit box's text: any byte but NUL, up to a little over the box's bound.
std::string BoxText(FuzzedDataProvider& data, int bound) {
    // Asks for up to bound + 8 bytes so that lengths just past each box's bound are reached. NULs
    // are removed afterwards, so the text may come out shorter or empty.
    std::string text = data.ConsumeRandomLengthString(static_cast<std::size_t>(bound) + 8);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// The captions are the same ones core_test checks, in the order the core shows them.
const char kCaptionTitle[] = "Erreur dans le titre";
const char kCaptionDescription[] = "Erreur dans la description";
const char kCaptionKeywords[] = "Erreur dans la liste des mots-cl\xE9s.";
const char kCaptionMissing[] = "Erreur...";

// Rebuilds the rules independently: one caption per over-length field, in the order title,
// description, keywords, then a single missing caption if title, description or keywords is empty
// or the url is shorter than 8. For {101, 7, 201, 1001} that gives all four captions.
void CheckValidation(const FieldLengths& lengths) {
    const ValidationOutcome outcome = ValidatePageLengths(lengths);

    std::vector<std::string> expected;  // captions, in the order shown
    if (lengths.title > 100) expected.push_back(kCaptionTitle);
    if (lengths.description > 200) expected.push_back(kCaptionDescription);
    if (lengths.keywords > 1000) expected.push_back(kCaptionKeywords);
    const bool missing = lengths.title == 0 || lengths.description == 0 || lengths.keywords == 0 || lengths.url < 8;
    if (missing) expected.push_back(kCaptionMissing);

    std::vector<std::string> captions;
    for (const ValidationMessage& m : outcome.messages) {
        // Every message must carry a non-empty text and a caption pointer before its caption is
        // copied.
        CHECK(m.text != nullptr && m.text[0] != '\0');
        CHECK(m.caption != nullptr);
        captions.emplace_back(m.caption);
    }
    // At most three over-length captions plus one missing caption.
    CHECK(outcome.messages.size() <= 4);
    CHECK(captions == expected);
    CHECK(outcome.mayGenerate == (lengths.title >= 1 && lengths.title <= 100 && lengths.description >= 1 &&
                                  lengths.description <= 200 && lengths.keywords >= 1 &&
                                  lengths.keywords <= 1000 && lengths.url >= 8));
    // Holds because every failing condition adds a message, so the decision and an empty list must
    // agree.
    CHECK(outcome.mayGenerate == outcome.messages.empty());
}

// Built by literal concatenation with the macro, so the site text must match the core's credit
// byte for byte.
const std::string kCredit = "<!-- Zelvoria par Dravenel, " ZELVORIA_SITE_URL "//-->";

// A second writer for the block, built from the form alone. valued always writes its line, while
// optional writes one only for a non-empty value. revisit-after appears only when days are given.
// A None choice writes nothing.
std::string ExpectedBlock(const PageForm& form) {
    std::vector<std::string> lines;
    const auto valued = [&lines](const char* name, const std::string& value) {
        lines.push_back("<meta name=\"" + std::string(name) + "\" content=\"" + value + "\">");
    };
    const auto optional = [&valued](const char* name, const std::string& value) {
        if (!value.empty()) valued(name, value);
    };
    lines.push_back(kCredit);
    lines.push_back("<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">");
    valued("Title", form.title);
    valued("Identifier-url", form.url);
    valued("Description", form.description);
    valued("keywords", form.keywords);
    optional("Category", form.category);
    optional("Author", form.author);
    optional("Reply-to", form.email);
    optional("Copyright", form.copyright);
    if (!form.revisitDays.empty()) valued("revisit-after", form.revisitDays + " day");
    if (form.robots == RobotsChoice::AllPages) lines.push_back("<meta name=\"Robot\" content=\"index,follow,all\">");
    if (form.robots == RobotsChoice::FirstPageOnly) lines.push_back("<meta name=\"Robot\" content=\"index,nofollow\">");
    if (form.language == LanguageChoice::French) valued("language", "fr");
    if (form.language == LanguageChoice::English) valued("language", "en");
    if (form.noCache) lines.push_back("<meta http-equiv=\"Pragma\" content=\"no-cache\">");
    if (form.noCacheNoHistory) lines.push_back("<meta http-equiv=\"Cache-Control\" content=\"no-cache\">");
    lines.push_back(kCredit);

    std::string block;
    // Puts CRLF between lines and none after the last. The block.empty() test works because the
    // first line, the credit, is never empty.
    for (const std::string& line : lines) block += (block.empty() ? "" : "\r\n") + line;
    return block;
}

void CheckBlock(const PageForm& form) {
    const std::string block = BuildMetaBlock(form);
    // The prefix and suffix checks come first, so a broken frame fails with a narrower message
    // than the full comparison.
    CHECK(block.compare(0, kCredit.size() + 2, kCredit + "\r\n") == 0);
    // The size test short-circuits before compare; a start position past the end would make
    // std::string::compare throw. It also keeps the later size() - 5 in range.
    CHECK(block.size() >= kCredit.size() * 2 &&
          block.compare(block.size() - kCredit.size(), kCredit.size(), kCredit) == 0);
    CHECK(block.compare(block.size() - 5, 5, "//-->") == 0);

    const std::string expected = ExpectedBlock(form);
    if (block != expected) {
        // The four-iterator std::mismatch handles blocks of unequal length. The offset is printed
        // before CHECK aborts.
        const auto differ = std::mismatch(block.begin(), block.end(), expected.begin(), expected.end());
        std::fprintf(stderr, "block differs at byte %zu (built %zu bytes, expected %zu)\n",
                     static_cast<std::size_t>(differ.first - block.begin()), block.size(), expected.size());
    }
    CHECK(block == expected);
    // A second call must give the same bytes, so no state carries over between builds.
    CHECK(BuildMetaBlock(form) == block);
}

}  // namespace

// Checks the expected-block writer against the core on the sample forms before any input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Runs once before any input, so a fault in ExpectedBlock itself shows up on known forms,
    // whatever inputs the fuzzer later finds.
    for (const PageForm& form : {RequiredOnlyForm(), AccentedForm(), LargestValidForm()}) CheckBlock(form);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);

    FieldLengths lengths;
    // The lengths are drawn on their own, apart from the form texts, so validation covers 0 to
    // 2000 for each field, beyond every bound.
    lengths.title = data.ConsumeIntegralInRange(0, 2000);
    lengths.url = data.ConsumeIntegralInRange(0, 2000);
    lengths.description = data.ConsumeIntegralInRange(0, 2000);
    lengths.keywords = data.ConsumeIntegralInRange(0, 2000);

    PageForm form;
    // Draws 0 to 2 for each choice and casts it to the enum.
    form.robots = static_cast<RobotsChoice>(data.ConsumeIntegralInRange(0, 2));
    form.language = static_cast<LanguageChoice>(data.ConsumeIntegralInRange(0, 2));
    form.noCache = data.ConsumeBool();
    form.noCacheNoHistory = data.ConsumeBool();
    // Each entry names a PageForm string member and its box bound. The fixed table order makes the
    // same input always fill the same fields.
    for (const FormTextField& field : kFormTextFields) form.*field.member = BoxText(data, field.bound);

    CheckValidation(lengths);
    CheckBlock(form);
    return 0;
}
