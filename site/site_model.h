// What the site window shows and edits: every page of a site read back, the
// user's edits not yet applied, and the view on them (sort, filter, search).
// Pure: no file, no window; the site library reads and writes the pages.
#ifndef ZELVORIA_SITE_SITE_MODEL_H
#define ZELVORIA_SITE_SITE_MODEL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "form_fields.h"
#include "page_form.h"

// One page as it was read from the site.
struct SitePage {
    std::string page;                    // relative, '/' between folders
    PageForm form;                       // the page's values as read (UTF-8, whole)
    std::vector<std::string> problems;   // why the page is refused; empty when it is not
    bool hasBlock = false;               // the page already holds a block
    bool titleFromElement = true;        // its <title> says the title; false when only a Title meta does,
                                         // which browsers do not show: no title until the page is written
};

enum class PageState { UpToDate, NoBlock, Edited, Refused };

// Whether two forms hold the same values, every field compared.
bool SameForm(const PageForm& a, const PageForm& b);

// What a cell is coloured for.
enum class CellProblem { None, Missing, OverBound, OverPixels, Shared, Refused };

class SiteModel;

// One column of the list. The model, the list and the saved settings all read this table: a column is one
// row of it and the function that gives its cells.
struct SiteColumn {
    const char* key;    // its name in the saved settings, never shown
    const char* title;  // its header, UTF-8
    int width;          // pixels at 96 dots per inch
    bool alignRight;    // a number
    std::string (*text)(const SiteModel& model, std::size_t index);     // a cell, UTF-8
    double (*number)(const SiteModel& model, std::size_t index);        // what it sorts by; null: its text
    CellProblem (*problem)(const SiteModel& model, std::size_t index);  // null: never coloured
    bool toFix;         // a problem of its cells puts the page under "À corriger", as the audit counts it
};

// The list's columns, in order.
const std::vector<SiteColumn>& SiteColumns();
// The place of the column with this key, or SiteColumns().size() when there is none.
std::size_t SiteColumnIndex(std::string_view key);

// The list's filters, in the order the window offers them.
enum class SiteFilter {
    All, ToFix, NoTitle, SharedTitles, TitlesCut, NoDescription, SharedDescriptions, DescriptionsCut, NoKeywords,
    NoUrl, Refused, Edited
};
inline constexpr std::size_t kSiteFilterCount = 12;

// The columns Édition > Remplir sets on several pages at once (Caching sets both cache choices).
// Url fills each page's empty address from the site's address (values.url) and the page's path.
enum class FillColumn { Author, Copyright, Category, Language, Robots, Revisit, Caching, Url };

// The address of a page of the site at siteAddress: its path, percent-encoded where an address needs it,
// after the site's address; an index.html is its folder's address. The caller owns it.
std::string PageAddress(std::string_view siteAddress, const std::string& page);

// What the list needs of a page's shown values, measured once per change.
struct PageMeasures {
    double titlePixels = 0;
    double descriptionPixels = 0;
    std::uint64_t titleHash = 0;
    std::uint64_t descriptionHash = 0;
    std::uint32_t titleLength = 0;
    std::uint32_t descriptionLength = 0;
    std::uint32_t keywordsLength = 0;
    std::uint32_t urlLength = 0;
    bool titleShared = false;
    bool descriptionShared = false;
};

// One edited page, copied out of the model for the site library.
struct PageEdit {
    std::size_t index = 0;  // in the model
    std::string page;
    PageForm form;
    PageForm read;  // the values as read, which the edit changed: the page's other values stay as they are then
};

// The values of a page as read now with the user's changes on top: what the user changed from read to
// edited takes the place of the page's value; every other value stays as the page has it now. A value both
// changed, each differently, keeps the user's and is a conflict, one French reason each in conflicts when given.
PageForm EditOnPageNow(const PageForm& read, const PageForm& edited, const PageForm& now,
                       std::vector<std::string>* conflicts);
// The same with the values as read given as a table row's cells, in RowCells' order (the page first).
PageForm EditOnPageNow(const std::vector<std::string>& readCells, const PageForm& edited, const PageForm& now,
                       std::vector<std::string>* conflicts);

// The table's columns whose values differ between two forms, in table order; the caller owns them.
std::vector<std::string> ColumnsThatDiffer(const PageForm& a, const PageForm& b);

// Why a table would refuse this page's row, each reason in French as verifier words it; empty when it would take it.
std::vector<std::string> RowProblems(const std::string& page, const PageForm& form);

class SiteModel {
public:
    // Replaces every page (after a reading); edits and undo history are dropped.
    void Load(std::vector<SitePage> pages);

    // The pages as read, in the reading's order: each page's name (relative, '/' between folders), its values
    // as read (the caller owns the copy), why it is refused (empty when it is not) and whether its <title> says
    // its title.
    std::size_t PageCount() const { return pages_.size(); }
    std::string_view PageName(std::size_t index) const { return pages_[index].Part(0); }
    PageForm ReadForm(std::size_t index) const;
    const std::vector<std::string>& Problems(std::size_t index) const { return pages_[index].problems; }
    bool TitleFromElement(std::size_t index) const { return pages_[index].titleFromElement; }
    // The index of the page with this name, or PageCount() when the site has none.
    std::size_t Find(std::string_view page) const;
    // The page's values as the window shows them: edited, or as read; the caller owns the copy.
    PageForm Form(std::size_t index) const;
    // Refused at reading, else edited, else with or without a block.
    PageState State(std::size_t index) const;
    // The measures of the page's shown values.
    const PageMeasures& Measured(std::size_t index) const { return measures_[index]; }
    // One text of the page's values as the window shows them, valid until the page's next change.
    std::string_view Text(std::size_t index, std::string PageForm::*member) const;
    // One text of the page's values as read, valid until the next reading.
    std::string_view ReadText(std::size_t index, std::string PageForm::*member) const;
    // Why the last plan refused the page (French, UTF-8), or null when it did not.
    const std::string* RefusedAtApply(std::size_t index) const;
    // Whether the last plan found the page changed on disk since it was read.
    bool ChangedOnDisk(std::size_t index) const { return changedOnDisk_[index]; }
    // What a cell is coloured for; a refused page colours its state cell only.
    CellProblem Problem(std::size_t index, std::size_t column) const;
    // The text of a cell, UTF-8 (whole pixels for pixel columns, French words for the state); the caller owns it.
    std::string CellText(std::size_t index, std::size_t column) const;
    // Whether the filter shows the page ("À corriger": a problem cell, or refused).
    bool Shows(std::size_t index, SiteFilter filter) const;

    // The view: page indexes sorted, then those the filter and the search show.
    void SetSort(std::size_t column, bool ascending);
    void SetFilter(SiteFilter filter);
    void SetSearch(std::string_view utf8);  // matches page, title or description, ignoring ASCII case
    const std::vector<std::size_t>& Visible() const { return visible_; }
    // Keeps these pages shown although the filter or the search would hide them now (the pages just
    // edited, which the user is looking at), until the view is changed.
    void KeepShown(const std::vector<std::size_t>& indexes);

    // How many pages of the whole site each filter shows, for the status bar and the filter list.
    std::size_t Count(SiteFilter filter) const { return counts_[static_cast<std::size_t>(filter)]; }

    // Edits, each call one step Undo takes back; a page refused at reading is not edited. False when nothing changed.
    bool Edit(std::size_t index, const PageForm& form);
    // Edits that produce hands over one at a time, all one undo step: a table for a large site holds tens of
    // megabytes of values, of which only the edit being taken is held twice.
    using EditSink = std::function<void(std::size_t index, const PageForm& form)>;
    bool EditMany(const std::function<void(const EditSink&)>& produce);
    bool Fill(const std::vector<std::size_t>& indexes, FillColumn column, const PageForm& values);
    bool Undo();
    bool CanUndo() const { return !undo_.empty(); }
    // After an apply: the pages read again replace theirs and lose their edits, and the pages found
    // holding exactly their edits (asEdited) keep those values, read from a block; no undo step is left.
    void Applied(std::vector<SitePage> pagesReadAgain, const std::vector<std::size_t>& asEdited = {});
    // After a plan: the pages it refused, with their reasons, and those it found changed on disk since the
    // reading; each replaces what the plan before said.
    void Planned(const std::vector<std::pair<std::size_t, std::string>>& refusals,
                 const std::vector<std::size_t>& changedOnDisk);
    // A new reading of the site (Site > Relire): its pages replace every page, and each edit stays as what
    // the user changed, on top of the page as read now; the undo history is dropped. Returns the pages whose
    // edits could not stay (gone from the site, or refused now), for the user to be told. A value another program
    // changed too, differently, keeps the user's: conflicts, when given, gets "page : " and the plan's reason.
    std::vector<std::string> Reload(std::vector<SitePage> pages, std::vector<std::string>* conflicts = nullptr);

    // Every edited page, in model order, with its values; the caller owns the copies.
    std::vector<PageEdit> Edits() const;

private:
    // What an edit changed in the values read: the texts that differ, and every choice. The texts are one
    // string, a page's edit one block of memory: 40,000 edited pages hold tens of thousands of texts.
    struct Changes {
        std::string texts;  // the changed texts one after the other, in the order of kFormTextFields
        std::uint32_t ends[kFormTextFieldCount] = {};  // where each field's text ends in texts (an unchanged one: empty)
        std::uint16_t changed = 0;                     // bit f: field f of kFormTextFields changed
        static_assert(kFormTextFieldCount <= 16, "one bit a field");
        bool Changed(std::size_t field) const { return (changed >> field & 1U) != 0; }
        std::string_view Text(std::size_t field) const;
        RobotsChoice robots = RobotsChoice::None;
        LanguageChoice language = LanguageChoice::None;
        bool noCache = false;
        bool noCacheNoHistory = false;
    };
    struct UndoStep {
        std::vector<std::pair<std::size_t, std::unique_ptr<Changes>>> before;
    };

    // A page as read, in little room: 40,000 pages would otherwise hold some 200,000 texts apart.
    struct StoredPage {
        std::string texts;  // the page's name, then each text of kFormTextFields, one after the other
        std::uint32_t ends[1 + kFormTextFieldCount] = {};  // where each part ends in texts
        std::vector<std::string> problems;
        RobotsChoice robots = RobotsChoice::None;
        LanguageChoice language = LanguageChoice::None;
        bool noCache = false;
        bool noCacheNoHistory = false;
        bool hasBlock = false;
        bool titleFromElement = true;
        std::string_view Part(std::size_t part) const;  // 0: the name; 1 + f: field f of kFormTextFields
    };
    // A page read, packed; it gives up its texts.
    static StoredPage Packed(SitePage&& page);

    // The changes from what the page read holds to form, or null when there is none; the caller owns them.
    static std::unique_ptr<Changes> ChangesOf(const StoredPage& read, const PageForm& form);
    // Sets a page's edit (none when it gives back the values read), recording its old one in step.
    void SetEdit(std::size_t index, const PageForm& form, UndoStep& step);
    // Keeps a step that changed something, then brings the view up to date; whether it was kept.
    bool Commit(UndoStep step);
    // Brings the counts and the view up to date after the values of some pages changed.
    void Update();
    // Measures the page's shown title, description and keywords.
    void Measure(std::size_t index);
    // Finds the shared texts and counts the pages of each filter.
    void Recount();
    // Sorts every page by the chosen column, ties in natural order of the pages.
    void Resort();
    // Keeps the sorted pages the filter and the search show.
    void Refilter();

    std::vector<StoredPage> pages_;
    std::vector<std::unique_ptr<Changes>> edited_;  // null for a page shown as read
    std::vector<PageMeasures> measures_;
    std::vector<bool> changedOnDisk_;
    std::vector<std::pair<std::size_t, std::string>> refusedAtApply_;  // by index
    std::vector<std::size_t> keptShown_;
    std::vector<std::size_t> byName_;  // indexes in bytewise order of their pages, for Find
    std::vector<UndoStep> undo_;
    std::size_t counts_[kSiteFilterCount] = {};
    std::size_t sortColumn_ = 0;
    bool ascending_ = true;
    SiteFilter filter_ = SiteFilter::All;
    std::string search_;
    std::vector<std::size_t> sorted_;
    std::vector<std::size_t> visible_;
};

#endif
