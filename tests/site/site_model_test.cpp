// The site window's model in memory (cells, sort, filters, search, edits, tables
// in and out), then its calls into the site library on a small site in a fresh folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "csv.h"
#include "page_table.h"
#include "text_width.h"
#include "site_edits.h"
#include "form_fields.h"
#include "site_model.h"
#include "site_folder_test.h"

namespace {

// A page as read, with its principal texts.
SitePage Read(const std::string& page, const std::string& title, const std::string& description,
              const std::string& keywords, bool hasBlock = true, const char* url = "http://www.exemple.fr/") {
    // Only the page's name, its four principal texts, its address and hasBlock are set here; every
    // other member keeps SitePage's default, and the later tests count on problems staying empty
    // so that the page reads as readable.
    SitePage read;
    read.page = page;
    read.form.title = title;
    read.form.url = *url != '\0' ? url + page : std::string();
    read.form.description = description;
    read.form.keywords = keywords;
    read.hasBlock = hasBlock;
    return read;
}

// A page refused at reading.
SitePage Refused(const std::string& page) {
    // A page with a non-empty problems list and no texts: the model shows its first problem after
    // "refusée : " in the state column, and the export leaves it out of the table.
    SitePage read;
    read.page = page;
    read.problems = {"encodage non pris en charge"};
    return read;
}

// Eight pages with one problem or a few each: shared titles (page2, page10),
// shared descriptions (page10, over), no title nor description (contact), no
// keywords (page2), too wide (long), too long (over), refused (casse).
std::vector<SitePage> EightPages() {
    // The pages are listed in an order the view never shows: the filter and sort tests expect
    // natural page order, where "page2.htm" comes before "page10.htm". Each UTF-8 escape is closed
    // and followed by a separate literal ("\xC3\xA9" "a") because a hex escape would otherwise
    // take the 'a' or 'b' that follows as one more hex digit.
    return {
        Read("index.html", "Accueil", "La cuisine de L\xC3\xA9" "a", "cuisine"),
        Read("page10.htm", "Recettes", "Recettes simples", "recettes", false),
        Read("page2.htm", "Recettes", "Desserts", ""),
        Read("contact.htm", "", "", "contact", true, ""),
        Read("long.htm", std::string(70, 'W'), std::string(100, 'W'), "large"),
        Read("over.htm", std::string(101, 'a'), "Recettes simples", "long"),
        Refused("casse.htm"),
        Read("a/zed.htm", "Z\xC3\xA8" "bre", "Un z\xC3\xA8" "bre", "z\xC3\xA8" "bre"),
    };
}

// The pages a view shows, by name.
std::vector<std::string> Names(const SiteModel& model, const std::vector<std::size_t>& indexes) {
    // PageName's result goes through emplace_back, which builds a std::string from it so that the
    // result compares with Pages.
    std::vector<std::string> names;
    for (const std::size_t index : indexes) names.emplace_back(model.PageName(index));
    return names;
}

// A model of EightPages, shown by page name.
SiteModel EightPageModel() {
    SiteModel model;
    model.Load(EightPages());
    return model;
}

using Pages = std::vector<std::string>;

// A table's file read again in pieces of size bytes.
TableRereader PiecesOf(std::string bytes, std::size_t size) {
    // The lambda keeps its own copy of the bytes and a mutable offset. Each call appends at most
    // size bytes and returns true; once the offset reaches the end it returns false and never sets
    // the error. For example, 10 bytes in pieces of 7 give 7 bytes, then 3, then false.
    return [bytes, size, at = std::size_t{0}](std::string& text, std::string&) mutable {
        if (at == bytes.size()) return false;
        text += bytes.substr(at, size);
        at = std::min(bytes.size(), at + size);
        return true;
    };
}

// What the plan says of its page-th page, of one kind.
Pages Said(const EditsPlan& plan, std::size_t page, PlannedText kind) {
    // The texts from plan.Texts are copied into strings so that whole lists compare with EXPECT_EQ
    // against Pages.
    Pages texts;
    for (const std::string_view text : plan.Texts(plan.pages[page], kind)) texts.emplace_back(text);
    return texts;
}

// The place of a column in the list, by its key.
std::size_t Column(const char* key) {
    // A key the list does not know fails the current test through the check below. The index is
    // still returned, so a lookup inside a case table fails that test but does not stop the
    // others.
    const std::size_t column = SiteColumnIndex(key);
    EXPECT_LT(column, SiteColumns().size()) << key;
    return column;
}

// Each case names a column, a direction and the whole expected order of the eight pages. Pages
// that tie keep natural page order in both directions. For example, page2.htm and page10.htm share
// "Recettes" and stay in that order even when the titles are reversed.
TEST(SiteModelView, SortsEachKindOfColumnWithTiesInNaturalPageOrder) {
    struct Case {
        std::size_t column;
        bool ascending;
        Pages order;
    };
    const Case cases[] = {
        {Column("page"), true,
         {"a/zed.htm", "casse.htm", "contact.htm", "index.html", "long.htm", "over.htm", "page2.htm", "page10.htm"}},
        {Column("page"), false,
         {"page10.htm", "page2.htm", "over.htm", "long.htm", "index.html", "contact.htm", "casse.htm", "a/zed.htm"}},
        // Case set aside: "aaa…" before "Accueil", "Recettes" before "WWW…".
        {Column("titre"), true,
         {"casse.htm", "contact.htm", "over.htm", "index.html", "page2.htm", "page10.htm", "long.htm", "a/zed.htm"}},
        // Reversed, but equal titles stay in natural page order.
        {Column("titre"), false,
         {"a/zed.htm", "long.htm", "page2.htm", "page10.htm", "index.html", "over.htm", "casse.htm", "contact.htm"}},
        // Numbers by value (as text, "1123" would come before "52").
        {Column("titre-px"), true,
         {"casse.htm", "contact.htm", "a/zed.htm", "index.html", "page2.htm", "page10.htm", "over.htm", "long.htm"}},
        {Column("description-px"), false,
         {"long.htm", "index.html", "over.htm", "page10.htm", "a/zed.htm", "page2.htm", "casse.htm", "contact.htm"}},
        {Column("mots-cles"), true,
         {"casse.htm", "page2.htm", "contact.htm", "index.html", "long.htm", "over.htm", "page10.htm", "a/zed.htm"}},
        {Column("etat"), true,
         {"a/zed.htm", "contact.htm", "index.html", "long.htm", "over.htm", "page2.htm", "page10.htm", "casse.htm"}},
    };
    // One model serves every case: each SetSort call sets both the column and the direction before
    // the view is read.
    SiteModel model = EightPageModel();
    for (const Case& c : cases) {
        model.SetSort(c.column, c.ascending);
        EXPECT_EQ(Names(model, model.Visible()), c.order) << static_cast<int>(c.column) << " " << c.ascending;
    }
}

// Each case lists the pages in natural order. The same list must come out of both Visible() and
// Count(), because no search is set.
TEST(SiteModelView, EachFilterShowsAndCountsItsPages) {
    struct Case {
        SiteFilter filter;
        Pages pages;  // in natural order
    };
    const Case cases[] = {
        {SiteFilter::All,
         {"a/zed.htm", "casse.htm", "contact.htm", "index.html", "long.htm", "over.htm", "page2.htm", "page10.htm"}},
        {SiteFilter::ToFix, {"casse.htm", "contact.htm", "long.htm", "over.htm", "page2.htm", "page10.htm"}},
        {SiteFilter::NoTitle, {"contact.htm"}},
        {SiteFilter::SharedTitles, {"page2.htm", "page10.htm"}},
        {SiteFilter::TitlesCut, {"long.htm", "over.htm"}},
        {SiteFilter::NoDescription, {"contact.htm"}},
        {SiteFilter::SharedDescriptions, {"over.htm", "page10.htm"}},
        {SiteFilter::DescriptionsCut, {"long.htm"}},
        {SiteFilter::NoKeywords, {"page2.htm"}},
        {SiteFilter::NoUrl, {"contact.htm"}},
        {SiteFilter::Refused, {"casse.htm"}},
        {SiteFilter::Edited, {}},
    };
    // The case table must hold exactly one case per filter, so a filter added to SiteFilter
    // without a case here fails this test instead of going unchecked.
    ASSERT_EQ(std::size(cases), kSiteFilterCount);
    SiteModel model = EightPageModel();
    for (const Case& c : cases) {
        model.SetFilter(c.filter);
        EXPECT_EQ(Names(model, model.Visible()), c.pages) << static_cast<int>(c.filter);
        EXPECT_EQ(model.Count(c.filter), c.pages.size()) << static_cast<int>(c.filter);
    }
}

TEST(SiteModelView, CellsSayTheirProblemAndTheirText) {
    const SiteModel model = EightPageModel();
    // Find turns a page's name into the index that Problem and CellText take.
    const auto at = [&model](const char* page) { return model.Find(page); };
    struct Case {
        const char* page;
        std::size_t column;
        CellProblem problem;
    };
    const Case cases[] = {
        {"index.html", Column("titre"), CellProblem::None},
        {"page2.htm", Column("titre"), CellProblem::Shared},
        {"page2.htm", Column("mots-cles"), CellProblem::Missing},
        {"contact.htm", Column("description"), CellProblem::Missing},
        {"over.htm", Column("titre"), CellProblem::OverBound},  // too long wins over shared or wide
        {"over.htm", Column("titre-px"), CellProblem::OverPixels},
        {"over.htm", Column("description"), CellProblem::Shared},
        {"long.htm", Column("titre"), CellProblem::None},
        {"long.htm", Column("description-px"), CellProblem::OverPixels},
        {"casse.htm", Column("titre"), CellProblem::None},  // a refused page has no values to colour
        {"casse.htm", Column("etat"), CellProblem::Refused},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model.Problem(at(c.page), c.column), c.problem) << c.page << " " << static_cast<int>(c.column);
    }
    // The state column's text comes from the page's state: up to date for index.html, no block for
    // page10.htm (read with hasBlock false), and the refusal followed by its first problem for
    // casse.htm.
    EXPECT_EQ(model.CellText(at("index.html"), Column("etat")), "\xC3\xA0 jour");
    EXPECT_EQ(model.CellText(at("page10.htm"), Column("etat")), "sans bloc");
    EXPECT_EQ(model.CellText(at("casse.htm"), Column("etat")), "refus\xC3\xA9" "e : encodage non pris en charge");
    // A refused page has no width to show, which is not the same as an empty title: contact.htm's
    // empty title measures "0".
    EXPECT_EQ(model.CellText(at("casse.htm"), Column("titre-px")), "");
    EXPECT_EQ(model.CellText(at("contact.htm"), Column("titre-px")), "0");
    // The expected width is computed with the same measuring functions the model uses, so no pixel
    // count is written into the test.
    EXPECT_EQ(model.CellText(at("long.htm"), Column("titre-px")),
              std::to_string(WholePixels(TitleWidthPixels(std::string(70, 'W')))));
    // An absent page's index is PageCount(), one past the last page, which callers must check
    // before using it.
    EXPECT_EQ(model.Find("absente.htm"), model.PageCount());
}

TEST(SiteModelView, SearchMatchesPageTitleOrDescriptionWithinTheFilter) {
    struct Case {
        SiteFilter filter;
        const char* search;
        Pages pages;
    };
    // Matching is on the page name, the title or the description. ASCII case is set aside but
    // accented bytes are not, so "Z\xC3\xA8" "BRE" finds a/zed.htm while an accented letter
    // written with a different second byte finds nothing. With SharedTitles, "page1" keeps
    // page10.htm and drops page2.htm, whose name does not contain it.
    const Case cases[] = {
        {SiteFilter::All, "RECET", {"over.htm", "page2.htm", "page10.htm"}},  // titles, and over's description
        {SiteFilter::All, "zed", {"a/zed.htm"}},                            // the page's name
        {SiteFilter::All, "Z\xC3\xA8" "BRE", {"a/zed.htm"}},                 // ASCII case set aside, accents as written
        {SiteFilter::All, "z\xC3\x88" "bre", {}},
        {SiteFilter::SharedTitles, "page1", {"page10.htm"}},
        {SiteFilter::All, "", {"a/zed.htm", "casse.htm", "contact.htm", "index.html", "long.htm", "over.htm",
                               "page2.htm", "page10.htm"}},
    };
    // Filter and search are both set again in each case, so no case depends on the one before it.
    SiteModel model = EightPageModel();
    for (const Case& c : cases) {
        model.SetFilter(c.filter);
        model.SetSearch(c.search);
        EXPECT_EQ(Names(model, model.Visible()), c.pages) << c.search;
    }
}

TEST(SiteModelEdits, EditFillAndUndoStepByStep) {
    SiteModel model = EightPageModel();
    const std::size_t index = model.Find("index.html");
    const std::size_t page10 = model.Find("page10.htm");
    const std::size_t page2 = model.Find("page2.htm");
    const std::size_t casse = model.Find("casse.htm");

    // Form gives the values as edited, or as read where the page has no edit yet.
    PageForm form = model.Form(index);
    form.title = "Accueil de L\xC3\xA9" "a";
    // Edit returns true only when it makes an undo step, and the same values given again make
    // none.
    ASSERT_TRUE(model.Edit(index, form));
    EXPECT_FALSE(model.Edit(index, form));  // the same values again: no step
    EXPECT_EQ(model.State(index), PageState::Edited);
    // ReadForm keeps the values from the reading, while Form and the cells show the edit.
    EXPECT_EQ(model.ReadForm(index).title, "Accueil");  // what was read stays
    EXPECT_EQ(model.CellText(index, Column("titre")), "Accueil de L\xC3\xA9" "a");

    PageForm values;
    values.author = "L\xC3\xA9" "a";
    values.noCache = true;
    // Fill copies only the column it is asked for, here the author, from values, so the noCache
    // set in values is ignored. A refused page among the pages asked for is skipped rather than
    // making the whole fill fail.
    ASSERT_TRUE(model.Fill({index, page10, page2, casse}, FillColumn::Author, values));
    // Three pages: index.html was already edited and stays edited, page10.htm and page2.htm join
    // it, and casse.htm stays refused.
    EXPECT_EQ(model.Count(SiteFilter::Edited), 3u);  // the refused page is not edited
    EXPECT_EQ(model.Form(page2).author, "L\xC3\xA9" "a");
    EXPECT_FALSE(model.Form(page2).noCache);  // only the column asked
    EXPECT_EQ(model.Form(index).title, "Accueil de L\xC3\xA9" "a");
    EXPECT_EQ(model.State(casse), PageState::Refused);
    model.SetFilter(SiteFilter::Edited);
    EXPECT_EQ(Names(model, model.Visible()), (Pages{"index.html", "page2.htm", "page10.htm"}));

    // The whole fill is one step: undoing it leaves index.html with its earlier title edit and
    // takes the other two pages out of the Edited view.
    ASSERT_TRUE(model.Undo());  // the whole fill at once
    EXPECT_EQ(Names(model, model.Visible()), Pages{"index.html"});
    EXPECT_EQ(model.Form(index).author, "");
    EXPECT_EQ(model.Form(index).title, "Accueil de L\xC3\xA9" "a");
    // The second undo takes back the title edit, so nothing is left to undo and the page is up to
    // date again.
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(model.Count(SiteFilter::Edited), 0u);
    EXPECT_EQ(model.State(index), PageState::UpToDate);
    EXPECT_FALSE(model.CanUndo());
    EXPECT_FALSE(model.Undo());
}

// A page's values and its edit are each kept packed in one string: every text reads back as it was given,
// whichever texts around it changed, were emptied or stayed.
TEST(SiteModelEdits, EachTextReadsBackAsEditedWhateverTheOthersDo) {
    SiteModel model = EightPageModel();
    const std::size_t index = model.Find("index.html");
    const PageForm read = model.ReadForm(index);
    // Each pass sets one text field to a new value and empties the next one, wrapping round with
    // the modulo. For example, with N fields the last pass empties field 0. It then checks every
    // field, so a packing that moved a neighbour's bytes would show up.
    for (std::size_t field = 0; field < kFormTextFieldCount; ++field) {
        PageForm form = read;
        // kFormTextFields holds pointers to PageForm's string members, so each field is reached
        // through .* without naming it.
        form.*kFormTextFields[field].member = "neuf \xC3\xA9 " + std::to_string(field);
        form.*kFormTextFields[(field + 1) % kFormTextFieldCount].member = "";
        // Each pass builds on the form as read, not on the previous edit, so the fields changed in
        // earlier passes go back to their read values.
        model.Edit(index, form);
        EXPECT_TRUE(SameForm(model.Form(index), form)) << field;
        for (const FormTextField& each : kFormTextFields) {
            EXPECT_EQ(model.Text(index, each.member), form.*each.member) << field;
        }
    }
    // However many edits were made, the values as read and the page's name come back unchanged.
    EXPECT_TRUE(SameForm(model.ReadForm(index), read));
    EXPECT_EQ(model.PageName(index), "index.html");
}

TEST(SiteModelEdits, AnEditBackToTheValuesReadUnmarksThePage) {
    SiteModel model = EightPageModel();
    const std::size_t page10 = model.Find("page10.htm");
    PageForm form = model.Form(page10);
    form.keywords = "recettes, cuisine";
    ASSERT_TRUE(model.Edit(page10, form));
    // Editing back to exactly the values read still counts as a step. It also removes the page
    // from Edits(), and page10.htm then shows NoBlock, the state it was read with (hasBlock
    // false).
    ASSERT_TRUE(model.Edit(page10, model.ReadForm(page10)));
    EXPECT_EQ(model.State(page10), PageState::NoBlock);
    EXPECT_TRUE(model.Edits().empty());
    // Undo restores the keyword edit and with it the page's entry in Edits(), since each edit and
    // the edit back are separate steps.
    ASSERT_TRUE(model.Undo());  // still one step each
    EXPECT_EQ(model.Form(page10).keywords, "recettes, cuisine");
    ASSERT_EQ(model.Edits().size(), 1u);
    EXPECT_EQ(model.Edits()[0].page, "page10.htm");
}

TEST(SiteModelEdits, ATitleOnlyAMetaGivesIsNoTitleUntilThePageIsEdited) {
    std::vector<SitePage> pages = EightPages();
    // titleFromElement false means the title came from something other than a <title> element. The
    // model then treats the page as having no title.
    pages[0].titleFromElement = false;  // index.html
    pages[1].titleFromElement = false;  // page10.htm: its "Recettes" is shared no more
    SiteModel model;
    model.Load(pages);
    const std::size_t index = model.Find("index.html");
    model.SetFilter(SiteFilter::NoTitle);
    // index.html and page10.htm join contact.htm in the NoTitle view, in natural order.
    EXPECT_EQ(Names(model, model.Visible()), (Pages{"contact.htm", "index.html", "page10.htm"}));
    // page10.htm's "Recettes" no longer counts, so page2.htm has no page left to share its title
    // with.
    EXPECT_EQ(model.Count(SiteFilter::SharedTitles), 0u);
    // The cell still shows the text read, because writing the page would put that text in its
    // <title>.
    EXPECT_EQ(model.CellText(index, Column("titre")), "Accueil");  // what writing the page puts in its <title>
    EXPECT_EQ(model.Problem(index, Column("titre")), CellProblem::Missing);
    PageForm form = model.Form(index);
    form.author = "L\xC3\xA9" "a";
    // Any edit counts here, even of the author alone: once the page is to be written, its title
    // goes into a <title>, and the NoTitle problem goes away.
    ASSERT_TRUE(model.Edit(index, form));
    EXPECT_EQ(model.Problem(index, Column("titre")), CellProblem::None);
    EXPECT_EQ(Names(model, model.Visible()), (Pages{"contact.htm", "page10.htm"}));
}

TEST(SiteModelEdits, SharedTitlesFollowTheEdits) {
    SiteModel model = EightPageModel();
    const std::size_t zed = model.Find("a/zed.htm");
    const std::size_t page2 = model.Find("page2.htm");
    PageForm form = model.Form(zed);
    form.title = "Accueil";
    ASSERT_TRUE(model.Edit(zed, form));
    EXPECT_EQ(model.Problem(model.Find("index.html"), Column("titre")), CellProblem::Shared);
    // Four pages now share a title: a/zed.htm and index.html share "Accueil", and page2.htm and
    // page10.htm share "Recettes".
    EXPECT_EQ(model.Count(SiteFilter::SharedTitles), 4u);
    form = model.Form(page2);
    form.title = "Desserts";
    ASSERT_TRUE(model.Edit(page2, form));
    // With page2.htm renamed, page10.htm is the only "Recettes" left, and its title is no longer
    // marked shared.
    EXPECT_EQ(model.Problem(model.Find("page10.htm"), Column("titre")), CellProblem::None);
    model.SetFilter(SiteFilter::SharedTitles);
    EXPECT_EQ(Names(model, model.Visible()), (Pages{"a/zed.htm", "index.html"}));
    // All eight pages now need fixing: the six from before, plus index.html and a/zed.htm through
    // their shared title. page10.htm stays because it still shares its description with over.htm.
    EXPECT_EQ(model.Count(SiteFilter::ToFix), 8u);  // index and zed join; page10 still shares its description
}

TEST(SiteModelEdits, APlanRefusalAndAChangeOnDiskShowUntilThePageIsEditedOrApplied) {
    SiteModel model = EightPageModel();
    const std::size_t index = model.Find("index.html");
    const std::size_t zed = model.Find("a/zed.htm");
    const std::size_t state = Column("etat");
    // Planned takes the pages the plan refused, each with its reason, and the pages found changed
    // on disk. The model shows both in the state column until the page is edited or applied.
    model.Planned({{index, "titre : \xC2\xAB A \xC2\xBB ici, mais \xC2\xAB B \xC2\xBB sur le disque"}}, {zed});
    EXPECT_EQ(model.CellText(index, state),
              "refus\xC3\xA9" "e \xC3\xA0 l'application : titre : \xC2\xAB A \xC2\xBB ici, mais \xC2\xAB B \xC2\xBB sur le disque");
    EXPECT_EQ(model.Problem(index, state), CellProblem::Refused);
    // Refused counts pages refused by a plan together with those refused at reading.
    EXPECT_EQ(model.Count(SiteFilter::Refused), 2u);  // with casse.htm, refused at reading
    EXPECT_NE(model.CellText(zed, state).find("chang\xC3\xA9" "e sur le disque"), std::string::npos);

    PageForm form = model.Form(index);
    form.title = "B";
    // A new edit clears the plan's refusal for that page: it shows as edited again, and the
    // Refused count drops back to casse.htm alone.
    ASSERT_TRUE(model.Edit(index, form));
    EXPECT_EQ(model.CellText(index, state), "modifi\xC3\xA9" "e");
    EXPECT_EQ(model.Count(SiteFilter::Refused), 1u);
    // Applied takes the pages whose new reading it is given (none here) and the indexes written
    // exactly as edited. Either way the page shows up to date.
    model.Applied({}, {index});
    EXPECT_EQ(model.CellText(index, state), "\xC3\xA0 jour");
}

TEST(SiteModelEdits, AnEditedPageStaysShownUntilTheViewChanges) {
    SiteModel model = EightPageModel();
    model.SetFilter(SiteFilter::NoKeywords);
    const std::size_t page2 = model.Find("page2.htm");
    PageForm form = model.Form(page2);
    form.keywords = "desserts";
    ASSERT_TRUE(model.Edit(page2, form));
    // KeepShown keeps the edited page in the view even though it no longer matches the filter, so
    // the row does not vanish from under the user. The count already leaves it out.
    model.KeepShown({page2});
    EXPECT_EQ(Names(model, model.Visible()), (Pages{"page2.htm"}));
    EXPECT_EQ(model.Count(SiteFilter::NoKeywords), 0u);
    // Setting the filter again rebuilds the view, and the page kept shown is dropped.
    model.SetFilter(SiteFilter::NoKeywords);
    EXPECT_TRUE(model.Visible().empty());
}

TEST(SiteModelEdits, FillingTheAddressGivesEachEmptyOneItsPagePath) {
    SiteModel model;
    // Three pages are read without an address, and garde.htm is read with one.
    model.Load({Read("index.html", "A", "a", "a", true, ""), Read("a b/index.html", "B", "b", "b", true, ""),
                Read("a b/\xC3\xA9t\xC3\xA9.htm", "C", "c", "c", true, ""), Read("garde.htm", "D", "d", "d")});
    PageForm values;
    values.url = "https://www.exemple.fr";
    // Each empty address gets the prefix and the page's path, percent-encoded. An index.html
    // becomes its folder with a trailing slash, so "a b/index.html" gives ".../a%20b/". A page
    // that already had an address keeps it.
    ASSERT_TRUE(model.Fill({0, 1, 2, 3}, FillColumn::Url, values));
    const std::size_t url = Column("url");
    EXPECT_EQ(model.CellText(model.Find("index.html"), url), "https://www.exemple.fr/");
    EXPECT_EQ(model.CellText(model.Find("a b/index.html"), url), "https://www.exemple.fr/a%20b/");
    EXPECT_EQ(model.CellText(model.Find("a b/\xC3\xA9t\xC3\xA9.htm"), url), "https://www.exemple.fr/a%20b/%C3%A9t%C3%A9.htm");
    EXPECT_EQ(model.CellText(model.Find("garde.htm"), url), "http://www.exemple.fr/garde.htm");  // it had one
}

TEST(SiteModelEdits, ReadingAgainKeepsWhatTheUserChangedOnThePagesAsReadNow) {
    SiteModel model = EightPageModel();
    const std::size_t index = model.Find("index.html");
    PageForm form = model.Form(index);
    form.author = "Claire";
    ASSERT_TRUE(model.Edit(index, form));
    const std::size_t zed = model.Find("a/zed.htm");
    form = model.Form(zed);
    form.author = "Paul";
    ASSERT_TRUE(model.Edit(zed, form));
    std::vector<SitePage> again = EightPages();
    again[0].form.description = "Chang\xC3\xA9" "e ailleurs";
    // pop_back drops the last page of EightPages, a/zed.htm. Reload returns its name because its
    // edit has no page to stay on.
    again.pop_back();  // a/zed.htm is gone: its edit cannot stay, and is named
    // Reload lays the user's changed fields over the values as read now, so index.html gets the
    // other program's description together with the user's author.
    EXPECT_EQ(model.Reload(std::move(again)), (Pages{"a/zed.htm"}));
    const std::size_t reread = model.Find("index.html");
    EXPECT_EQ(model.Form(reread).author, "Claire");
    EXPECT_EQ(model.Form(reread).description, "Chang\xC3\xA9" "e ailleurs");
    EXPECT_EQ(model.State(reread), PageState::Edited);
    // Reading again leaves nothing to undo: the steps were about the pages as read before.
    EXPECT_FALSE(model.CanUndo());
}

// Another program changed the very value the user edited: reading again keeps the user's value, and says which
// value of the disk it now stands in for, as the plan would have refused the page naming both.
TEST(SiteModelEdits, ReadingAgainNamesAValueChangedOnBothSides) {
    SiteModel model = EightPageModel();
    const std::size_t index = model.Find("index.html");
    PageForm form = model.Form(index);
    form.author = "Claire";
    form.description = "La n\xC3\xB4tre";
    ASSERT_TRUE(model.Edit(index, form));
    std::vector<SitePage> again = EightPages();
    // The description was changed both here and on disk, to different values, so the conflict is
    // named. The author was changed on both sides to the same value, so nothing is said about it.
    again[0].form.description = "La leur";   // changed on both sides, differently
    again[0].form.author = "Claire";         // changed on both sides, the same way: nothing to say
    std::vector<std::string> conflicts;
    // The second argument collects one message per field changed differently on both sides. The
    // returned list stays empty because no page is gone.
    EXPECT_TRUE(model.Reload(std::move(again), &conflicts).empty());
    EXPECT_EQ(conflicts, (Pages{"index.html : description : \xC2\xAB La n\xC3\xB4tre \xC2\xBB ici, mais \xC2\xAB La "
                                "leur \xC2\xBB sur le disque depuis la lecture"}));
    const std::size_t reread = model.Find("index.html");
    EXPECT_EQ(model.Form(reread).description, "La n\xC3\xB4tre");
    EXPECT_EQ(model.State(reread), PageState::Edited);
}

TEST(SiteModelTables, ExportGivesExtrairesRowsWithTheEdits) {
    SiteModel model = EightPageModel();
    const std::size_t index = model.Find("index.html");
    PageForm form = model.Form(index);
    // The semicolon and the quotes make the title one that the CSV writer has to quote, and
    // ReadCsv must still give it back whole.
    form.title = "Accueil; \"neuf\"";
    form.robots = RobotsChoice::AllPages;
    ASSERT_TRUE(model.Edit(index, form));
    const std::string table = ExportTable(model);
    // The table starts with the UTF-8 byte order mark.
    ASSERT_EQ(table.compare(0, kUtf8Bom.size(), kUtf8Bom), 0);
    const CsvTable read = ReadCsv(table);
    ASSERT_TRUE(read.error.empty()) << read.error;
    // Eight records: the header and the seven pages read without problems.
    ASSERT_EQ(read.records.size(), 8u);  // the header, and no row for the refused page
    const std::vector<std::string_view> columns = TableColumns();
    EXPECT_EQ(read.records[0].fields, std::vector<std::string>(columns.begin(), columns.end()));
    std::size_t record = 1;
    // The loop expects the rows in the order the pages were loaded, not in the natural order the
    // view shows. It skips the refused page just as the export does.
    for (const SitePage& page : EightPages()) {
        if (!page.problems.empty()) continue;
        const PageForm& expected = page.page == "index.html" ? form : page.form;
        EXPECT_EQ(read.records[record++].fields, RowCells(page.page, expected)) << page.page;
    }
}

TEST(SiteModelTables, ImportTurnsGoodRowsIntoOneStepOfEditsAndNamesTheOthers) {
    SiteModel model = EightPageModel();
    const std::string table =
        "page;titre;url;description;mots-cles;auteur\r\n"
        "index.html;Accueil neuf;http://www.a.fr;D;K;L\xC3\xA9" "a\r\n"
        "inconnue.htm;T;http://www.a.fr;D;K;\r\n"
        "page2.htm;;http://www.a.fr;D;K;\r\n"
        "casse.htm;T;http://www.a.fr;D;K;\r\n"
        "page10.htm;Recettes;http://www.exemple.fr/page10.htm;Recettes simples;recettes;\r\n";
    // Held whole, and let go once found usable then read again from its file in pieces of 7 bytes.
    for (const bool inPieces : {false, true}) {
        // The empty rereader keeps the table held whole. PiecesOf makes the import check the file
        // again piece by piece before taking any row.
        const TableImport imported = ImportTable(model, table, {}, inPieces ? PiecesOf(table, 7) : TableRereader());
        EXPECT_TRUE(imported.fatal.empty()) << imported.fatal;
        EXPECT_EQ(imported.rowsTaken, 2u);
        EXPECT_EQ(model.Form(model.Find("index.html")).author, "L\xC3\xA9" "a");
        ASSERT_EQ(imported.messages.size(), 3u);
        EXPECT_EQ(imported.messages[0].rfind("ligne 3 : ", 0), 0u) << imported.messages[0];
        EXPECT_NE(imported.messages[0].find("inconnue.htm"), std::string::npos);
        EXPECT_EQ(imported.messages[1].rfind("ligne 4 : ", 0), 0u) << imported.messages[1];
        EXPECT_NE(imported.messages[1].find("titre"), std::string::npos);
        EXPECT_EQ(imported.messages[2].rfind("ligne 5 : ", 0), 0u) << imported.messages[2];

        EXPECT_EQ(model.Count(SiteFilter::Edited), 1u);  // page10's row says what was read
        EXPECT_EQ(model.Form(model.Find("index.html")).title, "Accueil neuf");
        // All the rows taken are one undo step. Undoing it also leaves the model clean for the
        // next pass of the loop.
        ASSERT_TRUE(model.Undo());
        EXPECT_FALSE(model.CanUndo());
    }

    // A file changed between its two readings, or that cannot be read again: nothing is taken.
    std::string changed = table;
    // "Accueil neuf" is 12 bytes. Its replacement makes the file read again differ from the one
    // checked, so nothing may be taken.
    changed.replace(changed.find("Accueil neuf"), 12, "Accueil autre");
    const TableRereader unreadable = [](std::string&, std::string& error) {
        error = "lecture interrompue : erreur d'entr\xC3\xA9" "e-sortie";
        return false;
    };
    // The three rereaders are a changed file, a file cut after its first 40 bytes, and a read that
    // fails with an error. Each must give a fatal message, take no row and leave nothing to undo.
    for (const TableRereader& reread : {PiecesOf(changed, 7), PiecesOf(table.substr(0, 40), 7), unreadable}) {
        const TableImport bad = ImportTable(model, table, {}, reread);
        EXPECT_FALSE(bad.fatal.empty());
        EXPECT_EQ(bad.rowsTaken, 0u);
        EXPECT_TRUE(bad.messages.empty());
        EXPECT_EQ(model.Count(SiteFilter::Edited), 0u);
        EXPECT_FALSE(model.CanUndo());
    }

    // Unusable at its header, or only at its last line after a good row: nothing is taken.
    for (const char* unusable : {"page;titre\r\nindex.html;T\r\n",
                                 "page;titre;url;description;mots-cles\r\nindex.html;Neuf;http://www.a.fr;D;K\r\n"
                                 "page2.htm;\"T;http://www.a.fr;D;K\r\n"}) {
        // The first table's header has only the page and title columns. The second fails only at
        // an unclosed quote on its last line, after a good row, yet even that good row is not
        // taken.
        const TableImport bad = ImportTable(model, unusable);
        EXPECT_FALSE(bad.fatal.empty()) << unusable;
        EXPECT_EQ(bad.rowsTaken, 0u);
        EXPECT_TRUE(bad.messages.empty());
        EXPECT_EQ(model.Count(SiteFilter::Edited), 0u);
        EXPECT_FALSE(model.CanUndo());
    }
}

// The edits kept when a session ended come back at the next start on the pages as read then: a value another
// program changed in between stays unless the user changed it too, which is named with both values.
TEST(SiteModelTables, KeptEditsComeBackOnThePagesAsReadNow) {
    SiteModel model = EightPageModel();
    const std::size_t index = model.Find("index.html");
    PageForm form = model.Form(index);
    form.title = "Accueil neuf";
    form.keywords = "la n\xC3\xB4tre";
    ASSERT_TRUE(model.Edit(index, form));
    // The table written with its second argument true, and the values as read, are the two texts a
    // session keeps for the next start.
    const std::string edits = ExportTable(model, true);
    const std::string asRead = ExportReadValues(model);

    std::vector<SitePage> later = EightPages();
    later[0].form.description = "Chang\xC3\xA9" "e ailleurs";
    later[0].form.keywords = "la leur";
    SiteModel next;
    next.Load(later);
    // With the values as read given, a field the user did not change (the description) takes the
    // disk's new value. The user's changes (title and keywords) are laid on top, and keywords
    // changed on both sides are named with both values.
    const TableImport imported = ImportTable(next, edits, asRead);
    EXPECT_TRUE(imported.fatal.empty()) << imported.fatal;
    EXPECT_EQ(imported.rowsTaken, 1u);
    const PageForm now = next.Form(next.Find("index.html"));
    EXPECT_EQ(now.title, "Accueil neuf");
    EXPECT_EQ(now.description, "Chang\xC3\xA9" "e ailleurs");
    EXPECT_EQ(now.keywords, "la n\xC3\xB4tre");
    EXPECT_EQ(imported.messages, (Pages{"ligne 2 : la page \xC2\xAB index.html \xC2\xBB : mots-cles : \xC2\xAB la "
                                        "n\xC3\xB4tre \xC2\xBB ici, mais \xC2\xAB la leur \xC2\xBB sur le disque "
                                        "depuis la lecture"}));
}

TEST(SiteModelTables, RowProblemsAreTheTablesChecks) {
    PageForm form;
    form.title = "T";
    form.url = "http://www.a.fr";
    form.description = "D";
    form.keywords = "K";
    // RowProblems lists the reasons a table row would be refused, one text per problem, and is
    // empty for a row the table takes.
    EXPECT_TRUE(RowProblems("a.htm", form).empty());
    // Texts over the window's bounds go whole into the page: the list colours them, nothing refuses them.
    form.title = std::string(150, 't');
    form.description = std::string(300, 'd');
    // Texts over the window's bounds are still accepted here.
    EXPECT_TRUE(RowProblems("a.htm", form).empty());
    // An empty address is the one problem this row now has, and its message names the url column.
    form.url.clear();
    ASSERT_EQ(RowProblems("a.htm", form).size(), 1u);
    EXPECT_NE(RowProblems("a.htm", form)[0].find("url"), std::string::npos);
}

// A small site in a fresh folder, removed at the end.
class SiteModelFiles : public SiteFolderTest {
protected:
    void SetUp() override {
        SiteFolderTest::SetUp();
        // The page carries a robots noindex meta and no block, so writing it shows the noindex
        // among the texts removed.
        Write("index.html", "<html><head>\n<title>Accueil</title>\n<meta name=\"robots\" content=\"noindex\">\n"
                            "</head><body>corps</body></html>\n");
        Write("a/un.htm", "<html><head>\n<title>Un</title>\n</head><body>corps</body></html>\n");
        // a/deux.htm declares Windows-1252, so characters outside that encoding must be written as
        // references in it.
        Write("a/deux.htm", "<html><head>\n<meta charset=\"windows-1252\">\n<title>Deux</title>\n</head><body>corps"
                            "</body></html>\n");
        // casse.htm declares an encoding the reading refuses, so it comes back as a refused page.
        Write("casse.htm", "<html><head>\n<meta charset=\"shift_jis\">\n<title>x</title>\n</head></html>\n");
        OpenSite();
    }
    // The page's values completed so that a table takes them.
    PageForm Complete(std::size_t index, const std::string& title) const {
        // Starts from the page's current values and sets the four required texts, so that the row
        // passes the table's checks.
        PageForm form = model_.Form(index);
        form.title = title;
        form.url = "http://www.a.fr/" + std::string(model_.PageName(index));
        form.description = "Description de " + title;
        form.keywords = "mots";
        return form;
    }
    void LoadSite() {
        // ASSERT_FALSE in a helper only returns from the helper, so a stopped reading leaves the
        // model as it was.
        SiteReading reading = ReadSiteForModel(site_);
        ASSERT_FALSE(reading.stopped);
        model_.Load(std::move(reading.pages));
    }
    // The plan of the model's edits, checked as planned in full.
    EditsPlan Plan() {
        EditsPlan plan = PlanEdits(site_, model_);
        EXPECT_FALSE(plan.stopped);
        return plan;
    }
    // Edits three pages with values every table takes.
    void EditThreePages() {
        // Edits the three readable pages with complete values, then fills the robots column on
        // index.html alone as a second kind of step.
        for (const char* page : {"index.html", "a/un.htm", "a/deux.htm"}) {
            const std::size_t index = model_.Find(page);
            ASSERT_TRUE(model_.Edit(index, Complete(index, std::string("Page ") + page)));
        }
        PageForm robots;
        robots.robots = RobotsChoice::AllPages;
        ASSERT_TRUE(model_.Fill({model_.Find("index.html")}, FillColumn::Robots, robots));
    }

    SiteModel model_;
};

TEST_F(SiteModelFiles, ReadingGivesExtrairesRowsInItsOrder) {
    // a/zz.htm is a hard link to a/un.htm: the reading names it in a note instead of listing the
    // same file twice.
    fs::create_hard_link(root_ / "a/un.htm", root_ / "a/zz.htm");
    // A name starting with a dot does not come back as a page.
    Write(".cache.htm", "x");
    Write("meta.htm", "<html><head>\n<meta name=\"Title\" content=\"Meta seule\">\n</head><body></body></html>\n");
    std::size_t progressCalls = 0;
    SiteEvents events;
    events.progress = [&progressCalls](std::size_t, std::size_t total) {
        ++progressCalls;
        EXPECT_EQ(total, 6u);
    };
    const SiteReading reading = ReadSiteForModel(site_, {}, events);
    // Progress is called once per page counted, six times, with the same total each time, even
    // though five pages come back.
    EXPECT_EQ(progressCalls, 6u);
    std::vector<std::string> names;
    for (const SitePage& page : reading.pages) names.push_back(page.page);
    EXPECT_EQ(names, (Pages{"a/deux.htm", "a/un.htm", "casse.htm", "index.html", "meta.htm"}));
    ASSERT_EQ(reading.notes.size(), 1u);  // a/zz.htm is a/un.htm under another name
    EXPECT_NE(reading.notes[0].find("a/un.htm"), std::string::npos);
    EXPECT_EQ(reading.skipped, 1u);
    // In natural order the pages are a/deux.htm, a/un.htm, casse.htm, index.html and meta.htm, so
    // index 2 is the refused page.
    EXPECT_FALSE(reading.pages[2].problems.empty());
    EXPECT_EQ(reading.pages[3].form.title, "Accueil");
    // A lone "noindex" is no robots choice the table offers, so the form reads None even though
    // the page is closed to engines.
    EXPECT_EQ(reading.pages[3].form.robots, RobotsChoice::None);  // "noindex" alone is no choice of the table
    EXPECT_FALSE(reading.pages[3].hasBlock);
    EXPECT_TRUE(reading.pages[3].titleFromElement);
    EXPECT_EQ(reading.pages[4].form.title, "Meta seule");
    EXPECT_FALSE(reading.pages[4].titleFromElement);

    SiteEvents stop;
    // A stop asked before the first page gives a stopped reading with no pages.
    stop.stopRequested = []() { return true; };
    const SiteReading stopped = ReadSiteForModel(site_, {}, stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.pages.empty());
    // A stop asked between pages keeps those before it, whatever was read ahead on other threads.
    for (const unsigned threads : {1U, 4U}) {
        std::size_t handed = 0;
        SiteEvents later;
        later.threads = threads;
        later.progress = [&handed](std::size_t, std::size_t) { ++handed; };
        // The stop is asked for once two pages have been handed over. With one thread or four,
        // only those two come back, in order, whatever other threads read ahead.
        later.stopRequested = [&handed]() { return handed == 2; };
        const SiteReading some = ReadSiteForModel(site_, {}, later);
        EXPECT_TRUE(some.stopped);
        names.clear();
        for (const SitePage& page : some.pages) names.push_back(page.page);
        EXPECT_EQ(names, (Pages{"a/deux.htm", "a/un.htm"})) << threads << " threads";
    }
}

TEST_F(SiteModelFiles, APlanShowsTitleAndRobotsChangesAndAnyRefusalBlocksTheWriting) {
    LoadSite();
    const std::size_t index = model_.Find("index.html");
    ASSERT_TRUE(model_.Edit(index, Complete(index, "Accueil de L\xC3\xA9" "a")));
    PageForm robots;
    robots.robots = RobotsChoice::AllPages;
    // a/un.htm has no address: the table's checks refuse its row.
    ASSERT_TRUE(model_.Fill({index, model_.Find("a/un.htm")}, FillColumn::Robots, robots));
    // a/deux.htm is in Windows-1252, which has no check mark: the page holds it as a reference.
    const std::size_t deux = model_.Find("a/deux.htm");
    ASSERT_TRUE(model_.Edit(deux, Complete(deux, "Deux \xE2\x9C\x93")));

    EditsPlan plan = Plan();
    // The plan lists the edited pages in model order: a/deux.htm, a/un.htm, index.html.
    ASSERT_EQ(plan.pages.size(), 3u);  // in model order: a/deux.htm, a/un.htm, index.html
    EXPECT_EQ(plan.refused, 1u);
    // A single refused page blocks the whole writing, so MayWrite is false.
    EXPECT_FALSE(plan.MayWrite());
    EXPECT_FALSE(plan.pages[0].Refused());
    EXPECT_EQ(plan.pages[1].outcome, StampOutcome::Refused);
    ASSERT_FALSE(Said(plan, 1, PlannedText::Problem).empty());
    EXPECT_NE(Said(plan, 1, PlannedText::Problem)[0].find("url"), std::string::npos);
    const PlannedEdit& indexPlanned = plan.pages[2];
    EXPECT_EQ(indexPlanned.index, index);
    EXPECT_EQ(indexPlanned.outcome, StampOutcome::NewBlock);
    EXPECT_TRUE(indexPlanned.titleChanges);
    // TitleChange gives the title before and after, taken from the page as read and from the edit.
    EXPECT_EQ(plan.TitleChange(indexPlanned, model_),
              std::make_pair(std::string("Accueil"), std::string("Accueil de L\xC3\xA9" "a")));
    ASSERT_EQ(Said(plan, 2, PlannedText::Removed).size(), 1u);
    // index.html's noindex robots meta is among the texts the new block removes.
    EXPECT_NE(Said(plan, 2, PlannedText::Removed)[0].find("noindex"), std::string::npos);
    EXPECT_TRUE(Said(plan, 2, PlannedText::Problem).empty());

    const std::string before = Snapshot();
    // Writing a plan that may not be written gives failures and writes no page. The snapshot shows
    // every file unchanged, byte for byte.
    const EditsWritten written = WriteEdits(site_, model_, plan);
    EXPECT_FALSE(written.outcome.failures.empty());
    EXPECT_EQ(written.outcome.written, 0u);
    EXPECT_TRUE(written.pagesToReadAgain.empty());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SiteModelFiles, WritingChangesThePagesAndAppliedLeavesNoEdit) {
    LoadSite();
    EditThreePages();
    EditsPlan plan = Plan();
    ASSERT_TRUE(plan.MayWrite());
    EditsWritten written = WriteEdits(site_, model_, plan);
    EXPECT_TRUE(written.outcome.failures.empty());
    EXPECT_EQ(written.outcome.written, 3u);
    Pages writtenPages;
    for (const SitePage& page : written.written) writtenPages.push_back(page.page);
    // Pages come back either as new readings in written, or as indexes in writtenAsEdited when
    // their blocks hold exactly their edits. Together they must cover the three pages.
    for (const std::size_t index : written.writtenAsEdited) writtenPages.emplace_back(model_.PageName(index));
    std::sort(writtenPages.begin(), writtenPages.end());
    EXPECT_EQ(writtenPages, (Pages{"a/deux.htm", "a/un.htm", "index.html"}));
    EXPECT_EQ(written.writtenAsEdited.size(), 3u);  // their blocks hold exactly their edits
    EXPECT_TRUE(written.pagesToReadAgain.empty());
    const std::string page = ReadFile("index.html");
    EXPECT_NE(page.find("<title>Page index.html</title>"), std::string::npos);
    // The AllPages robots choice writes "index,follow,all", and the page's old noindex is gone.
    EXPECT_NE(page.find("content=\"index,follow,all\""), std::string::npos);
    EXPECT_EQ(page.find("noindex"), std::string::npos);
    EXPECT_NE(ReadFile("a/deux.htm").find("content=\"Description de Page a/deux.htm\""), std::string::npos);

    // Applying what was written leaves no edits and nothing to undo. The model's values become the
    // ones written.
    model_.Applied(std::move(written.written), written.writtenAsEdited);
    EXPECT_TRUE(model_.Edits().empty());
    EXPECT_FALSE(model_.CanUndo());
    const std::size_t index = model_.Find("index.html");
    EXPECT_EQ(model_.State(index), PageState::UpToDate);
    EXPECT_EQ(model_.Form(index).title, "Page index.html");
    EXPECT_EQ(model_.Form(index).robots, RobotsChoice::AllPages);
    // Read back from the disk, the site gives the table of the values applied, taken from the bytes staged.
    SiteModel fresh;
    fresh.Load(ReadSiteForModel(site_).pages);
    // A fresh reading of the disk must give the same table as the model after Applied, so the
    // model holds exactly what the files hold.
    EXPECT_EQ(ExportTable(fresh), ExportTable(model_));
}

TEST_F(SiteModelFiles, AStopBeforeTheFirstRenameACancelOrABusySiteWritesNothing) {
    LoadSite();
    EditThreePages();
    const std::string before = Snapshot();
    EditsPlan plan = Plan();
    ASSERT_TRUE(plan.MayWrite());
    int checks = 0;
    SiteEvents events;
    // The pages were staged while planning: the writing asks once, just before the first rename.
    events.stopRequested = [&checks]() { return ++checks > 0; };
    const EditsWritten stopped = WriteEdits(site_, model_, plan, events);
    EXPECT_TRUE(stopped.outcome.stopped);
    EXPECT_TRUE(stopped.outcome.beforeRename);
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(stopped.written.empty());
    EXPECT_TRUE(stopped.pagesToReadAgain.empty());
    EXPECT_EQ(Snapshot(), before);
    // A stopped writing keeps all three edits in the model.
    EXPECT_EQ(model_.Edits().size(), 3u);

    {
        // While the plan lives, its staged temporary files are in the site folder. Leaving the
        // block destroys it and removes them.
        EditsPlan dropped = Plan();  // staged, then cancelled: its temporary files go with it
        ASSERT_TRUE(dropped.MayWrite());
        EXPECT_NE(Snapshot(), before);
    }
    EXPECT_EQ(Snapshot(), before);

    // While another job holds the site, writing refuses with the busy message and no file changes.
    SiteJob other;
    bool busy = false;
    std::string error;
    ASSERT_TRUE(other.Begin(site_, busy, error)) << error;
    EditsPlan again = Plan();
    const EditsWritten refused = WriteEdits(site_, model_, again);
    ASSERT_EQ(refused.failures.size(), 1u);
    EXPECT_EQ(refused.failures[0].reason, SiteBusyMessage());
    EXPECT_EQ(Snapshot(), before);
}

// The confirmation's title line says what the page's <title> shows, which the model's title read may not be.
TEST_F(SiteModelFiles, ATitleChangeSaysThePageTitleBeforeEvenWhenOnlyAMetaGaveTheOneRead) {
    Write("meta.htm", "<html><head>\n<meta name=\"Title\" content=\"Meta seule\">\n</head><body></body></html>\n");
    LoadSite();
    const std::size_t meta = model_.Find("meta.htm");
    const std::size_t un = model_.Find("a/un.htm");
    ASSERT_EQ(model_.ReadText(meta, &PageForm::title), "Meta seule");
    ASSERT_TRUE(model_.Edit(meta, Complete(meta, "Titre enfin")));
    ASSERT_TRUE(model_.Edit(un, Complete(un, "Un revu")));

    const EditsPlan plan = Plan();
    ASSERT_EQ(plan.pages.size(), 2u);  // a/un.htm, meta.htm
    using Change = std::pair<std::string, std::string>;
    EXPECT_EQ(plan.TitleChange(plan.pages[0], model_), Change("Un", "Un revu"));
    // meta.htm has no <title> element, so the change is shown from an empty title, not from the
    // meta's "Meta seule".
    EXPECT_EQ(plan.TitleChange(plan.pages[1], model_), Change("", "Titre enfin"));
}

// Another program's edit made after the reading: the window writes only what the user changed on top of it.
TEST_F(SiteModelFiles, APageChangedOnDiskKeepsItsChangesAndTheSameFieldChangedTwiceIsRefused) {
    LoadSite();
    EditThreePages();
    EditsPlan first = Plan();
    ASSERT_TRUE(first.MayWrite());
    // The first writing gives the pages blocks with known descriptions, which the replacements
    // below then change on disk.
    ASSERT_TRUE(WriteEdits(site_, model_, first).failures.empty());
    // The second reading makes the written pages the values as read for the new edits.
    LoadSite();
    // Replaces the first occurrence of from in the page's file. The ASSERT stops the lambda where
    // the text is missing.
    const auto replaceOnDisk = [this](const std::string& page, const std::string& from, const std::string& to) {
        std::string bytes = ReadFile(page);
        const std::size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << page;
        Write(page, bytes.replace(at, from.size(), to));
    };
    const std::size_t un = model_.Find("a/un.htm");
    const std::size_t deux = model_.Find("a/deux.htm");
    const std::size_t index = model_.Find("index.html");
    PageForm form = model_.Form(un);
    form.author = "Claire";
    ASSERT_TRUE(model_.Edit(un, form));
    form = model_.Form(index);
    form.description = "Accueil revu";
    ASSERT_TRUE(model_.Edit(index, form));
    form = model_.Form(deux);
    form.description = "Ici";
    ASSERT_TRUE(model_.Edit(deux, form));
    replaceOnDisk("a/un.htm", "Description de Page a/un.htm", "Ecrite ailleurs");
    // The disk now holds the very value the user typed for index.html, so the plan sees no
    // conflict.
    replaceOnDisk("index.html", "Description de Page index.html", "Accueil revu");  // the same value: no conflict
    replaceOnDisk("a/deux.htm", "Description de Page a/deux.htm", "Sur le disque");

    EditsPlan plan = Plan();
    ASSERT_EQ(plan.pages.size(), 3u);  // a/deux.htm, a/un.htm, index.html
    EXPECT_EQ(plan.refused, 1u);
    // a/deux.htm's description changed differently on both sides: its problem names the user's
    // value and the disk's.
    EXPECT_EQ(Said(plan, 0, PlannedText::Problem),
              (Pages{"description : \xC2\xAB Ici \xC2\xBB ici, mais \xC2\xAB Sur le disque \xC2\xBB sur "
                     "le disque depuis la lecture"}));
    // a/un.htm's user changed only the author, so the description changed on disk is kept and
    // named as kept.
    EXPECT_EQ(Said(plan, 1, PlannedText::KeptFromDisk), (Pages{"description"}));
    EXPECT_EQ(plan.pages[1].outcome, StampOutcome::Replaced);
    EXPECT_TRUE(plan.pages[1].changedOnDisk);
    EXPECT_TRUE(Said(plan, 2, PlannedText::KeptFromDisk).empty());

    // Without the conflicting page, the others are written with both changes.
    model_.Edit(deux, model_.ReadForm(deux));
    EditsPlan second = Plan();
    ASSERT_TRUE(second.MayWrite());
    ASSERT_TRUE(WriteEdits(site_, model_, second).failures.empty());
    const std::string page = ReadFile("a/un.htm");
    // a/un.htm now holds both the other program's description and the user's author.
    EXPECT_NE(page.find("content=\"Ecrite ailleurs\""), std::string::npos);
    EXPECT_NE(page.find("content=\"Claire\""), std::string::npos);
    EXPECT_NE(ReadFile("a/deux.htm").find("Sur le disque"), std::string::npos);
}

}  // namespace
