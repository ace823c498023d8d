#include "site_model.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "form_fields.h"
#include "page_table.h"
#include "text.h"
#include "text_width.h"

namespace {

// The columns whose cells may be coloured for a problem of the page's values.
constexpr SiteColumn kProblemColumns[] = {SiteColumn::Title, SiteColumn::TitlePixels, SiteColumn::Description,
                                          SiteColumn::DescriptionPixels, SiteColumn::Keywords};

// Characters of a text, held in 32 bits.
std::uint32_t Length(const std::string& text) {
    const std::size_t count = CountCharacters(text);
    return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// ASCII lower case of one byte.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text holds sought, ignoring ASCII case.
bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view sought) {
    return std::search(text.begin(), text.end(), sought.begin(), sought.end(),
                       [](char a, char b) { return LowerAscii(a) == LowerAscii(b); }) != text.end();
}

// Frees the spare room of a page's texts (texts built by appending hold some; 40,000 pages make it count).
void Tighten(SitePage& page) {
    page.page.shrink_to_fit();
    for (const FormTextField& field : kFormTextFields) (page.form.*field.member).shrink_to_fit();
}

}  // namespace

bool SameForm(const PageForm& a, const PageForm& b) {
    return a.title == b.title && a.url == b.url && a.description == b.description && a.keywords == b.keywords &&
           a.category == b.category && a.author == b.author && a.email == b.email && a.copyright == b.copyright &&
           a.revisitDays == b.revisitDays && a.robots == b.robots && a.language == b.language &&
           a.noCache == b.noCache && a.noCacheNoHistory == b.noCacheNoHistory;
}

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

void SiteModel::Load(std::vector<SitePage> pages) {
    pages_ = std::move(pages);
    pages_.shrink_to_fit();  // a reading's vector grew by doubling
    edited_.clear();
    edited_.resize(pages_.size());
    measures_.assign(pages_.size(), Measures());
    undo_.clear();
    byName_.resize(pages_.size());
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Tighten(pages_[i]);
        byName_[i] = i;
        Measure(i);
    }
    std::sort(byName_.begin(), byName_.end(),
              [this](std::size_t a, std::size_t b) { return pages_[a].page < pages_[b].page; });
    Recount();
    Resort();
    Refilter();
}

std::size_t SiteModel::Find(std::string_view page) const {
    const auto before = [this](std::size_t index, std::string_view name) { return pages_[index].page < name; };
    const auto at = std::lower_bound(byName_.begin(), byName_.end(), page, before);
    return at != byName_.end() && pages_[*at].page == page ? *at : pages_.size();
}

PageForm SiteModel::Form(std::size_t index) const {
    PageForm form = pages_[index].form;
    if (const Changes* changes = edited_[index].get()) {
        for (const auto& [field, text] : changes->texts) form.*kFormTextFields[field].member = text;
        form.robots = changes->robots;
        form.language = changes->language;
        form.noCache = changes->noCache;
        form.noCacheNoHistory = changes->noCacheNoHistory;
    }
    return form;
}

const std::string& SiteModel::Text(std::size_t index, std::string PageForm::*member) const {
    if (const Changes* changes = edited_[index].get()) {
        for (const auto& [field, text] : changes->texts) {
            if (kFormTextFields[field].member == member) return text;
        }
    }
    return pages_[index].form.*member;
}

std::unique_ptr<SiteModel::Changes> SiteModel::ChangesOf(const PageForm& read, const PageForm& form) {
    auto changes = std::make_unique<Changes>();
    for (std::size_t field = 0; field < kFormTextFieldCount; ++field) {
        const std::string& text = form.*kFormTextFields[field].member;
        if (text == read.*kFormTextFields[field].member) continue;
        changes->texts.emplace_back(static_cast<std::uint8_t>(field), text);
    }
    changes->robots = form.robots;
    changes->language = form.language;
    changes->noCache = form.noCache;
    changes->noCacheNoHistory = form.noCacheNoHistory;
    if (changes->texts.empty() && form.robots == read.robots && form.language == read.language &&
        form.noCache == read.noCache && form.noCacheNoHistory == read.noCacheNoHistory) {
        return nullptr;
    }
    changes->texts.shrink_to_fit();
    return changes;
}

PageState SiteModel::State(std::size_t index) const {
    if (!pages_[index].problems.empty()) return PageState::Refused;
    if (edited_[index]) return PageState::Edited;
    return pages_[index].hasBlock ? PageState::UpToDate : PageState::NoBlock;
}

CellProblem SiteModel::ProblemOf(const Measures& measures, SiteColumn column) {
    switch (column) {
    case SiteColumn::Title:
        if (measures.titleLength == 0) return CellProblem::Missing;
        if (measures.titleLength > PageFormBounds::kTitle) return CellProblem::OverBound;
        return measures.titleShared ? CellProblem::Shared : CellProblem::None;
    case SiteColumn::TitlePixels:
        return measures.titlePixels > ResultWidths::kTitleCut ? CellProblem::OverPixels : CellProblem::None;
    case SiteColumn::Description:
        if (measures.descriptionLength == 0) return CellProblem::Missing;
        if (measures.descriptionLength > PageFormBounds::kDescription) return CellProblem::OverBound;
        return measures.descriptionShared ? CellProblem::Shared : CellProblem::None;
    case SiteColumn::DescriptionPixels:
        return measures.descriptionPixels > ResultWidths::kDescriptionCut ? CellProblem::OverPixels : CellProblem::None;
    case SiteColumn::Keywords:
        if (measures.keywordsLength == 0) return CellProblem::Missing;
        return measures.keywordsLength > PageFormBounds::kKeywords ? CellProblem::OverBound : CellProblem::None;
    default:
        return CellProblem::None;
    }
}

CellProblem SiteModel::Problem(std::size_t index, SiteColumn column) const {
    if (!pages_[index].problems.empty()) return column == SiteColumn::State ? CellProblem::Refused : CellProblem::None;
    return ProblemOf(measures_[index], column);
}

std::string SiteModel::CellText(std::size_t index, SiteColumn column) const {
    const SitePage& page = pages_[index];
    const bool refused = !page.problems.empty();
    if (refused && column != SiteColumn::Page && column != SiteColumn::State) return "";
    switch (column) {
    case SiteColumn::Page:
        return page.page;
    case SiteColumn::Title:
        return Text(index, &PageForm::title);
    case SiteColumn::TitlePixels:
        return std::to_string(WholePixels(measures_[index].titlePixels));
    case SiteColumn::Description:
        return Text(index, &PageForm::description);
    case SiteColumn::DescriptionPixels:
        return std::to_string(WholePixels(measures_[index].descriptionPixels));
    case SiteColumn::Keywords:
        return Text(index, &PageForm::keywords);
    default:
        break;
    }
    switch (State(index)) {
    case PageState::UpToDate:
        return "\xC3\xA0 jour";
    case PageState::NoBlock:
        return "sans bloc";
    case PageState::Edited:
        return "modifi\xC3\xA9" "e";
    default: {
        std::string text = "refus\xC3\xA9" "e : ";
        for (std::size_t i = 0; i < page.problems.size(); ++i) text += (i ? " ; " : "") + page.problems[i];
        return text;
    }
    }
}

bool SiteModel::Shows(std::size_t index, SiteFilter filter) const {
    const bool refused = !pages_[index].problems.empty();
    const Measures& m = measures_[index];
    switch (filter) {
    case SiteFilter::All:
        return true;
    case SiteFilter::ToFix:
        return refused || std::any_of(std::begin(kProblemColumns), std::end(kProblemColumns),
                                      [&](SiteColumn column) { return ProblemOf(m, column) != CellProblem::None; });
    case SiteFilter::NoTitle:
        return !refused && m.titleLength == 0;
    case SiteFilter::SharedTitles:
        return m.titleShared;
    case SiteFilter::TitlesCut:
        return !refused && m.titlePixels > ResultWidths::kTitleCut;
    case SiteFilter::NoDescription:
        return !refused && m.descriptionLength == 0;
    case SiteFilter::SharedDescriptions:
        return m.descriptionShared;
    case SiteFilter::DescriptionsCut:
        return !refused && m.descriptionPixels > ResultWidths::kDescriptionCut;
    case SiteFilter::NoKeywords:
        return !refused && m.keywordsLength == 0;
    case SiteFilter::Refused:
        return refused;
    default:
        return edited_[index] != nullptr;
    }
}

void SiteModel::SetSort(SiteColumn column, bool ascending) {
    sortColumn_ = column;
    ascending_ = ascending;
    Resort();
    Refilter();
}

void SiteModel::SetFilter(SiteFilter filter) {
    filter_ = filter;
    Refilter();
}

void SiteModel::SetSearch(std::string_view utf8) {
    search_ = std::string(utf8);
    Refilter();
}

bool SiteModel::Edit(std::size_t index, const PageForm& form) {
    UndoStep step;
    SetEdit(index, form, step);
    return Commit(std::move(step));
}

bool SiteModel::EditMany(const std::vector<std::pair<std::size_t, PageForm>>& edits) {
    UndoStep step;
    for (const auto& [index, form] : edits) SetEdit(index, form, step);
    return Commit(std::move(step));
}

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
        }
        SetEdit(index, form, step);
    }
    return Commit(std::move(step));
}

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

void SiteModel::Applied(std::vector<SitePage> pagesReadAgain, const std::vector<std::size_t>& asEdited) {
    for (const std::size_t index : asEdited) {
        if (index >= pages_.size() || !edited_[index]) continue;
        pages_[index].form = Form(index);
        Tighten(pages_[index]);
        pages_[index].hasBlock = true;
        pages_[index].titleFromElement = true;
        edited_[index].reset();
        Measure(index);
    }
    for (SitePage& page : pagesReadAgain) {
        const std::size_t index = Find(page.page);
        if (index == pages_.size()) continue;
        pages_[index] = std::move(page);
        Tighten(pages_[index]);
        edited_[index].reset();
        Measure(index);
    }
    undo_.clear();
    Update();
}

std::vector<PageEdit> SiteModel::Edits() const {
    std::vector<PageEdit> edits;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (edited_[i]) edits.push_back({i, pages_[i].page, Form(i), pages_[i].form});
    }
    return edits;
}

void SiteModel::SetEdit(std::size_t index, const PageForm& form, UndoStep& step) {
    if (index >= pages_.size() || !pages_[index].problems.empty() || SameForm(Form(index), form)) return;
    step.before.emplace_back(index, std::move(edited_[index]));
    edited_[index] = ChangesOf(pages_[index].form, form);
    Measure(index);
}

bool SiteModel::Commit(UndoStep step) {
    if (step.before.empty()) return false;
    undo_.push_back(std::move(step));
    Update();
    return true;
}

void SiteModel::Update() {
    Recount();
    if (sortColumn_ != SiteColumn::Page) Resort();  // the pages' names never change
    Refilter();
}

void SiteModel::Measure(std::size_t index) {
    // As the audit measures it: a title no <title> element says is none, until the page is written with its edits.
    static const std::string kNone;
    const std::string& title = edited_[index] || pages_[index].titleFromElement ? Text(index, &PageForm::title) : kNone;
    const std::string& description = Text(index, &PageForm::description);
    Measures& m = measures_[index];
    m.titlePixels = TitleWidthPixels(title);
    m.descriptionPixels = DescriptionWidthPixels(description);
    m.titleHash = HashText(title);
    m.descriptionHash = HashText(description);
    m.titleLength = Length(title);
    m.descriptionLength = Length(description);
    m.keywordsLength = Length(Text(index, &PageForm::keywords));
}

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
        Measures& m = measures_[i];
        const bool counted = pages_[i].problems.empty();
        m.titleShared = counted && m.titleLength > 0 && titles[m.titleHash] > 1;
        m.descriptionShared = counted && m.descriptionLength > 0 && descriptions[m.descriptionHash] > 1;
    }
    std::fill(std::begin(counts_), std::end(counts_), std::size_t{0});
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        for (std::size_t filter = 0; filter < kSiteFilterCount; ++filter) {
            if (Shows(i, static_cast<SiteFilter>(filter))) ++counts_[filter];
        }
    }
}

void SiteModel::Resort() {
    sorted_.resize(pages_.size());
    for (std::size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
    const auto byPage = [this](std::size_t a, std::size_t b) { return NaturalLess(pages_[a].page, pages_[b].page); };
    // Sorts by a key, its order reversed when descending; ties in natural order of the pages.
    const auto sortBy = [&](const auto& key) {
        std::sort(sorted_.begin(), sorted_.end(), [&](std::size_t a, std::size_t b) {
            if (ascending_ ? key(a, b) : key(b, a)) return true;
            if (ascending_ ? key(b, a) : key(a, b)) return false;
            return byPage(a, b);
        });
    };
    // The texts of a column, lower case in ASCII, compared in natural order.
    const auto sortByText = [&](std::string PageForm::*member) {
        std::vector<std::string> texts(pages_.size());
        for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = AsciiLower(Text(i, member));
        sortBy([&texts](std::size_t a, std::size_t b) { return NaturalLess(texts[a], texts[b]); });
    };
    switch (sortColumn_) {
    case SiteColumn::Page:
        sortBy(byPage);
        break;
    case SiteColumn::Title:
        sortByText(&PageForm::title);
        break;
    case SiteColumn::TitlePixels:
        sortBy([this](std::size_t a, std::size_t b) { return measures_[a].titlePixels < measures_[b].titlePixels; });
        break;
    case SiteColumn::Description:
        sortByText(&PageForm::description);
        break;
    case SiteColumn::DescriptionPixels:
        sortBy([this](std::size_t a, std::size_t b) {
            return measures_[a].descriptionPixels < measures_[b].descriptionPixels;
        });
        break;
    case SiteColumn::Keywords:
        sortByText(&PageForm::keywords);
        break;
    case SiteColumn::State:
        sortBy([this](std::size_t a, std::size_t b) { return State(a) < State(b); });
        break;
    }
}

void SiteModel::Refilter() {
    visible_.clear();
    for (const std::size_t index : sorted_) {
        if (!Shows(index, filter_)) continue;
        if (!search_.empty()) {
            if (!ContainsIgnoringAsciiCase(pages_[index].page, search_) &&
                !ContainsIgnoringAsciiCase(Text(index, &PageForm::title), search_) &&
                !ContainsIgnoringAsciiCase(Text(index, &PageForm::description), search_)) {
                continue;
            }
        }
        visible_.push_back(index);
    }
}
