/*
 * The site window's table of pages: each page as read is packed into one string with end offsets
 * (its name, then each form text), an edit is held beside it as a sparse Changes record, and
 * per-page measures (lengths, pixel widths, hashes) feed the cell colours, filters and counts.
 * SiteColumns describes each column by its text, an optional sort number and an optional problem,
 * and sorting, filtering and search all go through it. Every edit passes through SetEdit into one
 * UndoStep that Commit pushes before calling Update, which recounts shared texts, resorts and
 * refilters. Load, Reload, Planned and Applied bring in what was read from disk or learned from a
 * plan.
 */
#include "site_model.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "form_fields.h"
#include "page_table.h"
#include "text.h"
#include "text_width.h"

namespace {

// Characters of a text, held in 32 bits.
std::uint32_t Length(std::string_view text) {
    // Counts saturate at the largest 32-bit value instead of wrapping, so a huge text still reads
    // as long.
    const std::size_t count = CountCharacters(text);
    return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// ASCII lower case of one byte.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text holds sought, ignoring ASCII case.
bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view sought) {
    // Only bytes A to Z are folded, so letters outside ASCII must match exactly. An empty sought
    // text finds a match in any non-empty text but none in an empty one; Refilter only searches
    // with a non-empty text.
    return std::search(text.begin(), text.end(), sought.begin(), sought.end(),
                       [](char a, char b) { return LowerAscii(a) == LowerAscii(b); }) != text.end();
}

// A value of the page as shown; nothing for a page refused at reading, which has no values.
std::string Value(const SiteModel& model, std::size_t index, std::string PageForm::*member) {
    // The text is copied so the caller owns it; a page with reading problems shows an empty cell,
    // not its raw value.
    return model.Problems(index).empty() ? std::string(model.Text(index, member)) : std::string();
}

// A count of pixels as the list shows it; nothing for a page refused at reading.
std::string Pixels(const SiteModel& model, std::size_t index, double pixels) {
    return model.Problems(index).empty() ? std::to_string(WholePixels(pixels)) : std::string();
}

// What a text cell is coloured for: missing, longer than the window's bound, or shared.
CellProblem TextProblem(std::uint32_t length, int bound, bool shared) {
    // Order matters: an empty text is Missing even if shared, and a text over a positive bound is
    // OverBound before Shared is looked at. A bound of zero or less means no length limit, so a
    // length of 500 with bound 0 is only checked for sharing.
    if (length == 0) return CellProblem::Missing;
    if (bound > 0 && length > static_cast<std::uint32_t>(bound)) return CellProblem::OverBound;
    return shared ? CellProblem::Shared : CellProblem::None;
}

// The state cell: what applying would do, or why it cannot.
std::string StateText(const SiteModel& model, std::size_t index) {
    // Reading problems are joined with " ; " and returned at once, so such a page never gets the
    // changed-on-disk note.
    const std::vector<std::string>& problems = model.Problems(index);
    std::string text;
    if (!problems.empty()) {
        text = "refus\xC3\xA9" "e : ";
        for (std::size_t i = 0; i < problems.size(); ++i) text += (i ? " ; " : "") + problems[i];
        return text;
    }
    // A refusal from the last plan takes the place of the state word; the changed-on-disk note is
    // still added after it.
    if (const std::string* refusal = model.RefusedAtApply(index)) {
        text = "refus\xC3\xA9" "e \xC3\xA0 l'application : " + *refusal;
    } else {
        switch (model.State(index)) {
        case PageState::UpToDate:
            text = "\xC3\xA0 jour";
            break;
        case PageState::NoBlock:
            text = "sans bloc";
            break;
        // Edited, and any other state not named above, reads as modified.
        default:
            text = "modifi\xC3\xA9" "e";
            break;
        }
    }
    if (model.ChangedOnDisk(index)) text += " ; chang\xC3\xA9" "e sur le disque depuis la lecture (Site > Relire)";
    return text;
}

// Whether a page would be refused, at reading or at the last plan.
bool IsRefused(const SiteModel& model, std::size_t index) {
    return !model.Problems(index).empty() || model.RefusedAtApply(index) != nullptr;
}

// A value cell's problem, none for a page refused at reading.
template <CellProblem (*Of)(const PageMeasures&)>
CellProblem ValueProblem(const SiteModel& model, std::size_t index) {
    // The problem function is a template argument so that each column's checker fits the plain
    // problem pointer SiteColumn holds, and refused pages are never coloured for their values.
    return model.Problems(index).empty() ? Of(model.Measured(index)) : CellProblem::None;
}

CellProblem TitleProblem(const PageMeasures& m) {
    return TextProblem(m.titleLength, PageFormBounds::kTitle, m.titleShared);
}
// Only a width strictly above the cut counts, so a title exactly at the cut is not coloured.
CellProblem TitlePixelsProblem(const PageMeasures& m) {
    return m.titlePixels > ResultWidths::kTitleCut ? CellProblem::OverPixels : CellProblem::None;
}
CellProblem DescriptionProblem(const PageMeasures& m) {
    return TextProblem(m.descriptionLength, PageFormBounds::kDescription, m.descriptionShared);
}
CellProblem DescriptionPixelsProblem(const PageMeasures& m) {
    return m.descriptionPixels > ResultWidths::kDescriptionCut ? CellProblem::OverPixels : CellProblem::None;
}
CellProblem KeywordsProblem(const PageMeasures& m) {
    // Keywords are never counted as shared, so only their length is judged.
    return TextProblem(m.keywordsLength, PageFormBounds::kKeywords, false);
}
// The address has no length bound, only whether it is empty.
CellProblem UrlProblem(const PageMeasures& m) { return m.urlLength == 0 ? CellProblem::Missing : CellProblem::None; }

// Sets to's value of a table column (its place in TableColumns(): the page, the texts, then the choices) from from.
void CopyColumn(std::size_t column, const PageForm& from, PageForm& to) {
    // Column 0 is the page name and is never copied; callers here start at column 1. Columns 1 to
    // kFormTextFieldCount follow kFormTextFields in order, and the columns after them are the four
    // choices.
    if (column >= 1 && column <= kFormTextFieldCount) {
        std::string PageForm::*const member = kFormTextFields[column - 1].member;
        to.*member = from.*member;
        return;
    }
    // The default branch covers the fourth choice column, so every column past the third choice
    // also copies noCacheNoHistory.
    switch (column - kFormTextFieldCount) {
    case 1:
        to.robots = from.robots;
        break;
    case 2:
        to.language = from.language;
        break;
    case 3:
        to.noCache = from.noCache;
        break;
    default:
        to.noCacheNoHistory = from.noCacheNoHistory;
        break;
    }
}

// A value as a message quotes it.
std::string Quoted(const std::string& value) { return value.empty() ? std::string("vide") : Guillemets(value); }

}  // namespace

PageForm EditOnPageNow(const PageForm& read, const PageForm& edited, const PageForm& now,
                       std::vector<std::string>* conflicts) {
    // The read form is turned into cells with an empty page name, so only its value columns take
    // part in the merge.
    return EditOnPageNow(RowCells(std::string(), read), edited, now, conflicts);
}

// A three-way merge by column text: the result starts from the page as now on disk, and each
// column the edit changed from what was read takes the edited value. A conflict is recorded only
// when the disk also changed that column and to a different value. Example: read "A", edited "B",
// now "C" gives "B" and a conflict; now "B" gives "B" and none; edited "A" keeps "C".
PageForm EditOnPageNow(const std::vector<std::string>& readCells, const PageForm& edited, const PageForm& now,
                       std::vector<std::string>* conflicts) {
    const std::vector<std::string> editedCells = RowCells(std::string(), edited);
    const std::vector<std::string> nowCells = RowCells(std::string(), now);
    const std::vector<std::string_view> columns = TableColumns();
    PageForm merged = now;
    for (std::size_t column = 1; column < columns.size(); ++column) {
        if (editedCells[column] == readCells[column]) continue;
        // Columns are compared by their cell text from RowCells, so two values that produce the
        // same cell count as equal.
        if (conflicts != nullptr && nowCells[column] != readCells[column] && nowCells[column] != editedCells[column]) {
            conflicts->push_back(std::string(columns[column]) + " : " + Quoted(editedCells[column]) + " ici, mais " +
                                 Quoted(nowCells[column]) + " sur le disque depuis la lecture");
        }
        CopyColumn(column, edited, merged);
    }
    return merged;
}

// Names of the value columns whose cells differ; the page column is skipped since both rows are
// built without a name.
std::vector<std::string> ColumnsThatDiffer(const PageForm& a, const PageForm& b) {
    const std::vector<std::string> aCells = RowCells(std::string(), a);
    const std::vector<std::string> bCells = RowCells(std::string(), b);
    const std::vector<std::string_view> columns = TableColumns();
    std::vector<std::string> differ;
    for (std::size_t column = 1; column < columns.size(); ++column) {
        if (aCells[column] != bCells[column]) differ.emplace_back(columns[column]);
    }
    return differ;
}

const std::vector<SiteColumn>& SiteColumns() {
    // The last field of each entry is what the ToFix filter and count look at; the page column has
    // no problem, and the URL column is coloured but left out of ToFix.
    static const std::vector<SiteColumn> columns = {
        {"page", "Page", 120, false, [](const SiteModel& m, std::size_t i) { return std::string(m.PageName(i)); }, nullptr,
         nullptr, false},
        {"titre", "Titre", 140, false, [](const SiteModel& m, std::size_t i) { return Value(m, i, &PageForm::title); },
         nullptr, ValueProblem<TitleProblem>, true},
        {"titre-px", "Titre (px)", 55, true,
         [](const SiteModel& m, std::size_t i) { return Pixels(m, i, m.Measured(i).titlePixels); },
         [](const SiteModel& m, std::size_t i) { return m.Measured(i).titlePixels; }, ValueProblem<TitlePixelsProblem>, true},
        {"description", "Description", 150, false,
         [](const SiteModel& m, std::size_t i) { return Value(m, i, &PageForm::description); }, nullptr,
         ValueProblem<DescriptionProblem>, true},
        {"description-px", "Description (px)", 90, true,
         [](const SiteModel& m, std::size_t i) { return Pixels(m, i, m.Measured(i).descriptionPixels); },
         [](const SiteModel& m, std::size_t i) { return m.Measured(i).descriptionPixels; },
         ValueProblem<DescriptionPixelsProblem>, true},
        {"mots-cles", "Mots-cl\xC3\xA9s", 80, false,
         [](const SiteModel& m, std::size_t i) { return Value(m, i, &PageForm::keywords); }, nullptr,
         ValueProblem<KeywordsProblem>, true},
        {"url", "Adresse (URL)", 100, false,
         [](const SiteModel& m, std::size_t i) { return Value(m, i, &PageForm::url); }, nullptr,
         ValueProblem<UrlProblem>, false},  // blocks Appliquer; most sites have none: its own filter
        {"etat", "\xC3\x89tat", 230, false, StateText,
         [](const SiteModel& m, std::size_t i) {
             // Every refused page, whether at reading or at the last plan, sorts under one key of
             // 99; the other pages sort by the numeric value of their PageState.
             return IsRefused(m, i) ? 99.0 : static_cast<double>(m.State(i));
         },
         [](const SiteModel& m, std::size_t i) { return IsRefused(m, i) ? CellProblem::Refused : CellProblem::None; },
         true},
    };
    return columns;
}

// A linear search by key; an unknown key gives columns.size(), which callers must check before
// indexing.
std::size_t SiteColumnIndex(std::string_view key) {
    const std::vector<SiteColumn>& columns = SiteColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (key == columns[i].key) return i;
    }
    return columns.size();
}

// The site address always gets a trailing slash, so an empty one becomes "/". A trailing
// "index.html" is dropped only when it is the whole path or follows a slash: "docs/index.html"
// becomes "docs/", while "myindex.html" stays. The size check keeps substr from starting before
// the path.
std::string PageAddress(std::string_view siteAddress, const std::string& page) {
    std::string address(siteAddress);
    if (address.empty() || address.back() != '/') address += '/';
    std::string_view path = page;
    const std::string_view index = "index.html";
    // The size test comes first so that the substr start, size minus eleven, cannot underflow.
    if (path == index || (path.size() > index.size() && path.substr(path.size() - index.size() - 1) == "/index.html")) {
        path.remove_suffix(index.size());
    }
    return address + PercentEncodePath(path);
}

bool SameForm(const PageForm& a, const PageForm& b) {
    // Field by field, so SetEdit can skip an edit that would change nothing and leave no undo
    // step.
    return a.title == b.title && a.url == b.url && a.description == b.description && a.keywords == b.keywords &&
           a.category == b.category && a.author == b.author && a.email == b.email && a.copyright == b.copyright &&
           a.revisitDays == b.revisitDays && a.robots == b.robots && a.language == b.language &&
           a.noCache == b.noCache && a.noCacheNoHistory == b.noCacheNoHistory;
}

// The form is written as a one-row table and read back by the same row parser as real tables, so
// its problems are the ones reading would report. Only errors are kept; warnings are dropped, and
// a fatal message replaces everything else.
std::vector<std::string> RowProblems(const std::string& page, const PageForm& form) {
    std::string table = TableStart();
    AppendTableRow(table, page, form);
    std::vector<std::string> problems;
    const std::string fatal = ForEachPageRow(
        table, TableUse::Pages, [](const PageRow&) {},
        [&problems](const TableMessage& message, bool error) {
            if (error) problems.push_back(message.text);
        });
    if (!fatal.empty()) return {fatal};
    return problems;
}

// Each page is packed as it is moved out, and the swap frees the input vector's storage at once.
// Every per-page vector is sized before the loop because Measure reads edited_ and writes
// measures_. Recount must run after every page is measured, and Resort before Refilter, since
// Refilter walks sorted_. The sort column and direction are left as they were.
void SiteModel::Load(std::vector<SitePage> pages) {
    pages_.clear();
    pages_.reserve(pages.size());
    for (SitePage& page : pages) pages_.push_back(Packed(std::move(page)));
    std::vector<SitePage>().swap(pages);
    edited_.clear();
    edited_.resize(pages_.size());
    measures_.assign(pages_.size(), PageMeasures());
    changedOnDisk_.assign(pages_.size(), false);
    refusedAtApply_.clear();
    keptShown_.clear();
    undo_.clear();
    byName_.resize(pages_.size());
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        byName_[i] = i;
        Measure(i);
    }
    // byName_ is ordered by plain byte comparison, not natural order, because Find searches it
    // with the same less-than.
    std::sort(byName_.begin(), byName_.end(),
              [this](std::size_t a, std::size_t b) { return PageName(a) < PageName(b); });
    Recount();
    Resort();
    Refilter();
}

// A binary search over byName_; an unknown name gives pages_.size(). With duplicate names the
// first in byte order is found.
std::size_t SiteModel::Find(std::string_view page) const {
    const auto before = [this](std::size_t index, std::string_view name) { return PageName(index) < name; };
    const auto at = std::lower_bound(byName_.begin(), byName_.end(), page, before);
    return at != byName_.end() && PageName(*at) == page ? *at : pages_.size();
}

// ends holds a running end offset for every field, so a field not changed has zero length.
// Example: fields 0 and 2 changed to "ab" and "xyz" give texts "abxyz" and ends 2, 2, 5 and so on.
std::string_view SiteModel::Changes::Text(std::size_t field) const {
    const std::uint32_t begin = field == 0 ? 0 : ends[field - 1];
    return std::string_view(texts).substr(begin, ends[field] - begin);
}

// Part 0 is the page name and part 1 + field is that form text, following kFormTextFields.
std::string_view SiteModel::StoredPage::Part(std::size_t part) const {
    const std::uint32_t begin = part == 0 ? 0 : ends[part - 1];
    return std::string_view(texts).substr(begin, ends[part] - begin);
}

SiteModel::StoredPage SiteModel::Packed(SitePage&& page) {
    StoredPage stored;
    std::size_t length = page.page.size();
    for (const FormTextField& field : kFormTextFields) length += (page.form.*field.member).size();
    // Offsets are 32-bit, so the whole packed length is checked before anything is appended, and
    // the reserve makes the packing one allocation.
    if (length > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("page trop longue");
    stored.texts.reserve(length);
    stored.texts += page.page;
    stored.ends[0] = static_cast<std::uint32_t>(stored.texts.size());
    for (std::size_t field = 0; field < kFormTextFieldCount; ++field) {
        stored.texts += page.form.*kFormTextFields[field].member;
        stored.ends[1 + field] = static_cast<std::uint32_t>(stored.texts.size());
    }
    stored.problems = std::move(page.problems);
    stored.problems.shrink_to_fit();
    stored.robots = page.form.robots;
    stored.language = page.form.language;
    stored.noCache = page.form.noCache;
    stored.noCacheNoHistory = page.form.noCacheNoHistory;
    stored.hasBlock = page.hasBlock;
    stored.titleFromElement = page.titleFromElement;
    const SitePage gone = std::move(page);  // its texts go now, not with the whole reading
    return stored;
}

// Only the values as read, without edits; Reload and Edits use this as the base for merging.
PageForm SiteModel::ReadForm(std::size_t index) const {
    const StoredPage& stored = pages_[index];
    PageForm form;
    for (std::size_t field = 0; field < kFormTextFieldCount; ++field) {
        form.*kFormTextFields[field].member = std::string(stored.Part(1 + field));
    }
    form.robots = stored.robots;
    form.language = stored.language;
    form.noCache = stored.noCache;
    form.noCacheNoHistory = stored.noCacheNoHistory;
    return form;
}

PageForm SiteModel::Form(std::size_t index) const {
    PageForm form = ReadForm(index);
    // The four choices are always taken from the record, since ChangesOf stores all of them
    // whether they changed or not.
    if (const Changes* changes = edited_[index].get()) {
        for (std::size_t field = 0; field < kFormTextFieldCount; ++field) {
            if (changes->Changed(field)) form.*kFormTextFields[field].member = std::string(changes->Text(field));
        }
        form.robots = changes->robots;
        form.language = changes->language;
        form.noCache = changes->noCache;
        form.noCacheNoHistory = changes->noCacheNoHistory;
    }
    return form;
}

// A view into stored or edited text, not a copy: it is invalidated by any later edit, undo, load
// or apply of that page. A member that is not a form text gives an empty view.
std::string_view SiteModel::Text(std::size_t index, std::string PageForm::*member) const {
    const Changes* changes = edited_[index].get();
    for (std::size_t field = 0; field < kFormTextFieldCount; ++field) {
        if (kFormTextFields[field].member != member) continue;
        return changes != nullptr && changes->Changed(field) ? changes->Text(field) : pages_[index].Part(1 + field);
    }
    return {};
}

std::string_view SiteModel::ReadText(std::size_t index, std::string PageForm::*member) const {
    for (std::size_t field = 0; field < kFormTextFieldCount; ++field) {
        if (kFormTextFields[field].member == member) return pages_[index].Part(1 + field);
    }
    return {};
}

// Two passes: the first sums only the texts that differ, to reserve once and check the 32-bit
// bound; the second appends them and sets each field's bit in the 16-bit mask. When no text and no
// choice differs it returns null, so editing a page back to its read values removes its edit, and
// a non-null edited_ entry always means a real difference.
std::unique_ptr<SiteModel::Changes> SiteModel::ChangesOf(const StoredPage& read, const PageForm& form) {
    auto changes = std::make_unique<Changes>();
    std::size_t length = 0;
    for (std::size_t field = 0; field < kFormTextFieldCount; ++field) {
        const std::string& text = form.*kFormTextFields[field].member;
        if (text != read.Part(1 + field)) length += text.size();
    }
    if (length > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("texte trop long");
    changes->texts.reserve(length);
    for (std::size_t field = 0; field < kFormTextFieldCount; ++field) {
        const std::string& text = form.*kFormTextFields[field].member;
        if (text != read.Part(1 + field)) {
            // The mask is 16 bits wide, so field indexes must stay below 16.
            changes->changed = static_cast<std::uint16_t>(changes->changed | (1U << field));
            changes->texts += text;
        }
        changes->ends[field] = static_cast<std::uint32_t>(changes->texts.size());
    }
    changes->robots = form.robots;
    changes->language = form.language;
    changes->noCache = form.noCache;
    changes->noCacheNoHistory = form.noCacheNoHistory;
    if (changes->changed == 0 && form.robots == read.robots && form.language == read.language &&
        form.noCache == read.noCache && form.noCacheNoHistory == read.noCacheNoHistory) {
        return nullptr;
    }
    return changes;
}

// Reading problems come first, then an edit; only an unedited, readable page is judged by whether
// it had a block.
PageState SiteModel::State(std::size_t index) const {
    if (!pages_[index].problems.empty()) return PageState::Refused;
    if (edited_[index]) return PageState::Edited;
    return pages_[index].hasBlock ? PageState::UpToDate : PageState::NoBlock;
}

// refusedAtApply_ is kept sorted by page index (by Planned), which this binary search needs. The
// pointer is valid only until that vector next changes.
const std::string* SiteModel::RefusedAtApply(std::size_t index) const {
    const auto at = std::lower_bound(refusedAtApply_.begin(), refusedAtApply_.end(), index,
                                     [](const auto& refusal, std::size_t wanted) { return refusal.first < wanted; });
    return at != refusedAtApply_.end() && at->first == index ? &at->second : nullptr;
}

CellProblem SiteModel::Problem(std::size_t index, std::size_t column) const {
    const SiteColumn& info = SiteColumns()[column];
    return info.problem != nullptr ? info.problem(*this, index) : CellProblem::None;
}

std::string SiteModel::CellText(std::size_t index, std::size_t column) const {
    return SiteColumns()[column].text(*this, index);
}

// readable matters because refused pages have no values to judge; the shared filters skip it since
// Recount already clears the shared flags of refused pages.
bool SiteModel::Shows(std::size_t index, SiteFilter filter) const {
    const bool readable = pages_[index].problems.empty();
    const PageMeasures& m = measures_[index];
    switch (filter) {
    case SiteFilter::All:
        return true;
    case SiteFilter::ToFix:
        // ToFix looks at every column marked for it and shows the page if any of those cells has a
        // problem.
        for (std::size_t column = 0; column < SiteColumns().size(); ++column) {
            if (SiteColumns()[column].toFix && Problem(index, column) != CellProblem::None) return true;
        }
        return false;
    case SiteFilter::NoTitle:
        return readable && m.titleLength == 0;
    case SiteFilter::SharedTitles:
        return m.titleShared;
    case SiteFilter::TitlesCut:
        return readable && m.titlePixels > ResultWidths::kTitleCut;
    case SiteFilter::NoDescription:
        return readable && m.descriptionLength == 0;
    case SiteFilter::SharedDescriptions:
        return m.descriptionShared;
    case SiteFilter::DescriptionsCut:
        return readable && m.descriptionPixels > ResultWidths::kDescriptionCut;
    case SiteFilter::NoKeywords:
        return readable && m.keywordsLength == 0;
    case SiteFilter::NoUrl:
        return readable && m.urlLength == 0;
    case SiteFilter::Refused:
        return IsRefused(*this, index);
    // The default branch serves the filter for edited pages.
    default:
        return edited_[index] != nullptr;
    }
}

void SiteModel::SetSort(std::size_t column, bool ascending) {
    // An out-of-range column falls back to sorting by page. Kept rows are dropped on any change of
    // sort, filter or search, so they stay visible only until the view changes.
    sortColumn_ = column < SiteColumns().size() ? column : 0;
    ascending_ = ascending;
    keptShown_.clear();
    Resort();
    Refilter();
}

void SiteModel::SetFilter(SiteFilter filter) {
    filter_ = filter;
    keptShown_.clear();
    Refilter();
}

void SiteModel::SetSearch(std::string_view utf8) {
    search_ = std::string(utf8);
    keptShown_.clear();
    Refilter();
}

// Returns false, with no undo step, when the edit changed nothing.
bool SiteModel::Edit(std::size_t index, const PageForm& form) {
    UndoStep step;
    SetEdit(index, form, step);
    return Commit(std::move(step));
}

bool SiteModel::EditMany(const std::function<void(const EditSink&)>& produce) {
    UndoStep step;
    // Every edit the producer sends lands in one undo step, so a single Undo takes back the whole
    // batch.
    produce([this, &step](std::size_t index, const PageForm& form) { SetEdit(index, form, step); });
    return Commit(std::move(step));
}

// Indexes out of range are skipped here, and refused pages and unchanged forms are skipped by
// SetEdit. The whole fill is one undo step.
bool SiteModel::Fill(const std::vector<std::size_t>& indexes, FillColumn column, const PageForm& values) {
    UndoStep step;
    for (const std::size_t index : indexes) {
        if (index >= pages_.size()) continue;
        PageForm form = Form(index);
        switch (column) {
        case FillColumn::Author:
            form.author = values.author;
            break;
        case FillColumn::Copyright:
            form.copyright = values.copyright;
            break;
        case FillColumn::Category:
            form.category = values.category;
            break;
        case FillColumn::Language:
            form.language = values.language;
            break;
        case FillColumn::Robots:
            form.robots = values.robots;
            break;
        case FillColumn::Revisit:
            form.revisitDays = values.revisitDays;
            break;
        case FillColumn::Caching:
            form.noCache = values.noCache;
            form.noCacheNoHistory = values.noCacheNoHistory;
            break;
        case FillColumn::Url:
            // The address is only filled where the page has none, built from the site address
            // given in values.url and the page name.
            if (form.url.empty()) form.url = PageAddress(values.url, std::string(PageName(index)));
            break;
        }
        SetEdit(index, form, step);
    }
    return Commit(std::move(step));
}

// The saved states are restored in reverse, so when one step edited a page twice, the oldest saved
// state is put back last and wins. Refusals from the last plan that SetEdit dropped do not come
// back.
bool SiteModel::Undo() {
    if (undo_.empty()) return false;
    UndoStep step = std::move(undo_.back());
    undo_.pop_back();
    for (auto at = step.before.rbegin(); at != step.before.rend(); ++at) {
        edited_[at->first] = std::move(at->second);
        Measure(at->first);
    }
    Update();
    return true;
}

// Pages written with their edits take the edited form as their read values without reading the
// file again, with a block and a title from the element, so Measure counts the title. Pages read
// again replace theirs by name afterwards, so a page in both lists ends with what was read again;
// names no longer known are ignored. Undo is cleared because the edits it would restore are gone.
void SiteModel::Applied(std::vector<SitePage> pagesReadAgain, const std::vector<std::size_t>& asEdited) {
    for (const std::size_t index : asEdited) {
        if (index >= pages_.size() || !edited_[index]) continue;
        SitePage written;
        written.page = std::string(PageName(index));
        written.form = Form(index);
        written.hasBlock = true;
        written.titleFromElement = true;
        pages_[index] = Packed(std::move(written));
        edited_[index].reset();
        changedOnDisk_[index] = false;
        Measure(index);
    }
    for (SitePage& page : pagesReadAgain) {
        const std::size_t index = Find(page.page);
        if (index == pages_.size()) continue;
        pages_[index] = Packed(std::move(page));
        edited_[index].reset();
        changedOnDisk_[index] = false;
        Measure(index);
    }
    refusedAtApply_.clear();
    undo_.clear();
    Update();
}

// Refusals out of range are dropped and the rest sorted by index for RefusedAtApply. Pages changed
// on disk are only flagged here, never cleared; Load and Applied clear them.
void SiteModel::Planned(const std::vector<std::pair<std::size_t, std::string>>& refusals,
                        const std::vector<std::size_t>& changedOnDisk) {
    refusedAtApply_.clear();
    for (const auto& [index, reason] : refusals) {
        if (index < pages_.size()) refusedAtApply_.emplace_back(index, reason);
    }
    std::sort(refusedAtApply_.begin(), refusedAtApply_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const std::size_t index : changedOnDisk) {
        if (index < pages_.size()) changedOnDisk_[index] = true;
    }
    Update();
}

std::vector<std::string> SiteModel::Reload(std::vector<SitePage> pages, std::vector<std::string>* conflicts) {
    // Each edit with the values it changed, to lay on its page as read now.
    const std::vector<PageEdit> kept = Edits();
    const std::size_t sortColumn = sortColumn_;
    const bool ascending = ascending_;
    Load(std::move(pages));
    std::vector<std::pair<std::size_t, PageForm>> edits;
    std::vector<std::string> lost;
    for (const PageEdit& edit : kept) {
        const std::size_t index = Find(edit.page);
        // An edit is lost when its page is gone or can no longer be read.
        if (index == pages_.size() || !pages_[index].problems.empty()) {
            lost.push_back(edit.page);
            continue;
        }
        std::vector<std::string> onBothSides;
        // Merged onto the page as read now, so values changed only on disk survive; conflicts come
        // back per column.
        PageForm form = EditOnPageNow(edit.read, edit.form, ReadForm(index), &onBothSides);
        edits.emplace_back(index, std::move(form));
        // Once read again, the page's value is the other program's: the plan could no longer see the conflict.
        for (const std::string& conflict : onBothSides) {
            // Each conflict is prefixed with the page name so the caller's list stays readable
            // across pages.
            if (conflicts != nullptr) conflicts->push_back(edit.page + " : " + conflict);
        }
    }
    UndoStep step;
    // The merged edits go in through SetEdit, but undo is cleared after, so they cannot be undone
    // back to the page as read now.
    for (const auto& [index, form] : edits) SetEdit(index, form, step);
    undo_.clear();
    // The sort is put back after the edits are laid, and Resort runs even for the page column
    // since Update skips it there.
    sortColumn_ = sortColumn;
    ascending_ = ascending;
    Update();
    Resort();
    Refilter();
    return lost;
}

// These pages stay visible whatever the filter and search until the sort, filter or search next
// changes.
void SiteModel::KeepShown(const std::vector<std::size_t>& indexes) {
    keptShown_ = indexes;
    Refilter();
}

std::vector<PageEdit> SiteModel::Edits() const {
    std::vector<PageEdit> edits;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        // Only pages with a real edit appear, each with its edited and read forms.
        if (edited_[i]) edits.push_back({i, std::string(PageName(i)), Form(i), ReadForm(i)});
    }
    return edits;
}

void SiteModel::SetEdit(std::size_t index, const PageForm& form, UndoStep& step) {
    // Out-of-range pages, pages refused at reading and edits that change nothing leave the step
    // untouched. The previous Changes, null included, goes into the step before being replaced,
    // which is what Undo restores.
    if (index >= pages_.size() || !pages_[index].problems.empty() || SameForm(Form(index), form)) return;
    step.before.emplace_back(index, std::move(edited_[index]));
    edited_[index] = ChangesOf(pages_[index], form);
    // A new edit of the page is a new answer to what the last plan refused.
    refusedAtApply_.erase(std::remove_if(refusedAtApply_.begin(), refusedAtApply_.end(),
                                         [index](const auto& refusal) { return refusal.first == index; }),
                          refusedAtApply_.end());
    Measure(index);
}

// An empty step is not pushed and does not update the view; the return says whether anything
// changed.
bool SiteModel::Commit(UndoStep step) {
    if (step.before.empty()) return false;
    undo_.push_back(std::move(step));
    Update();
    return true;
}

// The rows are first sorted by page name and those names never change, so that order needs no
// redoing.
void SiteModel::Update() {
    Recount();
    if (sortColumn_ != 0) Resort();  // the pages' names, the first column, never change
    Refilter();
}

// Called for every change to a page's values; Recount must follow to refresh sharing and counts.
void SiteModel::Measure(std::size_t index) {
    // As the audit measures it: a title no <title> element says is none, until the page is written with its edits.
    const std::string_view title =
        edited_[index] || pages_[index].titleFromElement ? Text(index, &PageForm::title) : std::string_view();
    const std::string_view description = Text(index, &PageForm::description);
    PageMeasures& m = measures_[index];
    m.titlePixels = TitleWidthPixels(title);
    m.descriptionPixels = DescriptionWidthPixels(description);
    m.titleHash = HashText(title);
    m.descriptionHash = HashText(description);
    m.titleLength = Length(title);
    m.descriptionLength = Length(description);
    m.keywordsLength = Length(Text(index, &PageForm::keywords));
    m.urlLength = Length(Text(index, &PageForm::url));
}

// Sharing is judged by equal 64-bit hashes, so two texts with the same hash count as the same.
// Refused pages and empty texts are neither counted nor marked. The counts per filter must come
// last, because Shows reads the shared flags set just before.
void SiteModel::Recount() {
    // Shared texts as the audit finds them: the same non-empty text on two pages or more, refused pages aside.
    std::unordered_map<std::uint64_t, std::uint32_t> titles;
    std::unordered_map<std::uint64_t, std::uint32_t> descriptions;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (!pages_[i].problems.empty()) continue;
        if (measures_[i].titleLength > 0) ++titles[measures_[i].titleHash];
        if (measures_[i].descriptionLength > 0) ++descriptions[measures_[i].descriptionHash];
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        PageMeasures& m = measures_[i];
        const bool counted = pages_[i].problems.empty();
        m.titleShared = counted && m.titleLength > 0 && titles[m.titleHash] > 1;
        m.descriptionShared = counted && m.descriptionLength > 0 && descriptions[m.descriptionHash] > 1;
    }
    std::fill(std::begin(counts_), std::end(counts_), std::size_t{0});
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        for (std::size_t filter = 0; filter < kSiteFilterCount; ++filter) {
            // Each filter is visited by its numeric value, so counts_ is indexed in the same order
            // as SiteFilter.
            if (Shows(i, static_cast<SiteFilter>(filter))) ++counts_[filter];
        }
    }
}

// sorted_ is rebuilt from every index and fully sorted. Sort keys are computed once per page
// beforehand rather than in the comparator.
void SiteModel::Resort() {
    sorted_.resize(pages_.size());
    for (std::size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
    const auto byPage = [this](std::size_t a, std::size_t b) { return NaturalLess(PageName(a), PageName(b)); };
    // Sorts by a key, its order reversed when descending; ties in natural order of the pages.
    const auto sortBy = [&](const auto& key) {
        std::sort(sorted_.begin(), sorted_.end(), [&](std::size_t a, std::size_t b) {
            if (ascending_ ? key(a, b) : key(b, a)) return true;
            if (ascending_ ? key(b, a) : key(a, b)) return false;
            return byPage(a, b);
        });
    };
    const SiteColumn& column = SiteColumns()[sortColumn_];
    if (sortColumn_ == 0) {
        sortBy(byPage);
    } else if (column.number != nullptr) {
        std::vector<double> numbers(pages_.size());
        for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = column.number(*this, i);
        sortBy([&numbers](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
    } else {
        // Texts in lower case in ASCII, compared in natural order.
        std::vector<std::string> texts(pages_.size());
        for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = AsciiLower(column.text(*this, i));
        sortBy([&texts](std::size_t a, std::size_t b) { return NaturalLess(texts[a], texts[b]); });
    }
}

// Walks sorted_ so visible_ keeps the sort order. A kept page skips both filter and search. The
// search matches the page name, title or description as edited, ignoring ASCII case; the
// keptShown_ lookup is linear for each page.
void SiteModel::Refilter() {
    visible_.clear();
    for (const std::size_t index : sorted_) {
        const bool kept = std::find(keptShown_.begin(), keptShown_.end(), index) != keptShown_.end();
        if (!kept && !Shows(index, filter_)) continue;
        if (!kept && !search_.empty()) {
            if (!ContainsIgnoringAsciiCase(PageName(index), search_) &&
                !ContainsIgnoringAsciiCase(Text(index, &PageForm::title), search_) &&
                !ContainsIgnoringAsciiCase(Text(index, &PageForm::description), search_)) {
                continue;
            }
        }
        visible_.push_back(index);
    }
}
