// What the site window shows and edits: every page of a site read back, the
// user's edits not yet applied, and the view on them (sort, filter, search).
// Pure: no file, no window; the site library reads and writes the pages.
#ifndef ZELVORIA_SITE_SITE_MODEL_H
#define ZELVORIA_SITE_SITE_MODEL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The list's columns, in order.
enum class SiteColumn { Page, Title, TitlePixels, Description, DescriptionPixels, Keywords, State };
inline constexpr std::size_t kSiteColumnCount = 7;

// What a cell is coloured for.
enum class CellProblem { None, Missing, OverBound, OverPixels, Shared, Refused };

// The list's filters, in the order the window offers them.
enum class SiteFilter {
    All, ToFix, NoTitle, SharedTitles, TitlesCut, NoDescription, SharedDescriptions, DescriptionsCut, NoKeywords,
    Refused, Edited
};
inline constexpr std::size_t kSiteFilterCount = 11;

// The columns Édition > Remplir sets on several pages at once (Caching sets both cache choices).
enum class FillColumn { Author, Copyright, Category, Language, Robots, Revisit, Caching };

// One edited page, copied out of the model for the site library.
struct PageEdit {
    std::size_t index = 0;  // in the model
    std::string page;
    PageForm form;
    PageForm read;  // the values as read, which the edit changed: the page's other values stay as they are then
};

// Why a table would refuse this page's row, each reason in French as verifier words it; empty when it would take it.
std::vector<std::string> RowProblems(const std::string& page, const PageForm& form);

class SiteModel {
public:
    // Replaces every page (after a reading); edits and undo history are dropped.
    void Load(std::vector<SitePage> pages);

    // The pages as read, in the reading's order.
    std::size_t PageCount() const { return pages_.size(); }
    const SitePage& Page(std::size_t index) const { return pages_[index]; }
    // The index of the page with this name, or PageCount() when the site has none.
    std::size_t Find(std::string_view page) const;
    // The page's values as the window shows them: edited, or as read; the caller owns the copy.
    PageForm Form(std::size_t index) const;
    // Refused at reading, else edited, else with or without a block.
    PageState State(std::size_t index) const;
    // What a cell is coloured for; a refused page colours its state cell only.
    CellProblem Problem(std::size_t index, SiteColumn column) const;
    // The text of a cell, UTF-8 (whole pixels for pixel columns, French words for the state); the caller owns it.
    std::string CellText(std::size_t index, SiteColumn column) const;
    // Whether the filter shows the page ("À corriger": a problem cell, or refused).
    bool Shows(std::size_t index, SiteFilter filter) const;

    // The view: page indexes sorted, then those the filter and the search show.
    void SetSort(SiteColumn column, bool ascending);
    void SetFilter(SiteFilter filter);
    void SetSearch(std::string_view utf8);  // matches page, title or description, ignoring ASCII case
    const std::vector<std::size_t>& Visible() const { return visible_; }

    // How many pages of the whole site each filter shows, for the status bar and the filter list.
    std::size_t Count(SiteFilter filter) const { return counts_[static_cast<std::size_t>(filter)]; }

    // Edits, each call one step Undo takes back; a page refused at reading is not edited. False when nothing changed.
    bool Edit(std::size_t index, const PageForm& form);
    bool EditMany(const std::vector<std::pair<std::size_t, PageForm>>& edits);
    bool Fill(const std::vector<std::size_t>& indexes, FillColumn column, const PageForm& values);
    bool Undo();
    bool CanUndo() const { return !undo_.empty(); }
    // After an apply: the pages read again replace theirs and lose their edits, and the pages found
    // holding exactly their edits (asEdited) keep those values, read from a block; no undo step is left.
    void Applied(std::vector<SitePage> pagesReadAgain, const std::vector<std::size_t>& asEdited = {});

    // Every edited page, in model order, with its values; the caller owns the copies.
    std::vector<PageEdit> Edits() const;

private:
    // What the list needs of a page's shown values, measured once per change.
    struct Measures {
        double titlePixels = 0;
        double descriptionPixels = 0;
        std::uint64_t titleHash = 0;
        std::uint64_t descriptionHash = 0;
        std::uint32_t titleLength = 0;
        std::uint32_t descriptionLength = 0;
        std::uint32_t keywordsLength = 0;
        bool titleShared = false;
        bool descriptionShared = false;
    };
    // What an edit changed in the values read: the texts that differ, and every choice.
    struct Changes {
        std::vector<std::pair<std::uint8_t, std::string>> texts;  // index in kFormTextFields, new text
        RobotsChoice robots = RobotsChoice::None;
        LanguageChoice language = LanguageChoice::None;
        bool noCache = false;
        bool noCacheNoHistory = false;
    };
    struct UndoStep {
        std::vector<std::pair<std::size_t, std::unique_ptr<Changes>>> before;
    };

    // The changes from read to form, or null when there is none; the caller owns them.
    static std::unique_ptr<Changes> ChangesOf(const PageForm& read, const PageForm& form);
    // One text of the page's values as the window shows them.
    const std::string& Text(std::size_t index, std::string PageForm::*member) const;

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
    // What a cell of a page that is not refused is coloured for.
    static CellProblem ProblemOf(const Measures& measures, SiteColumn column);

    std::vector<SitePage> pages_;
    std::vector<std::unique_ptr<Changes>> edited_;  // null for a page shown as read
    std::vector<Measures> measures_;
    std::vector<std::size_t> byName_;  // indexes in bytewise order of their pages, for Find
    std::vector<UndoStep> undo_;
    std::size_t counts_[kSiteFilterCount] = {};
    SiteColumn sortColumn_ = SiteColumn::Page;
    bool ascending_ = true;
    SiteFilter filter_ = SiteFilter::All;
    std::string search_;
    std::vector<std::size_t> sorted_;
    std::vector<std::size_t> visible_;
};

#endif
