#include "site_edits.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "csv.h"
#include "extract.h"
#include "form_fields.h"
#include "page_table.h"
#include "text.h"
#include "site_read.h"

namespace {

// A page of the model as extraire reads it from its bytes.
SitePage PageOf(const std::string& name, const ExtractedPage& extracted) {
    SitePage page;
    page.page = name;
    page.form = extracted.form;  // copied, so that each text holds no spare room
    page.problems = extracted.problems;
    page.hasBlock = extracted.fromBlock;
    page.titleFromElement = extracted.titleFromElement;
    return page;
}

// Reads the walk's pages into reading as extraire reads them, recording a stop.
void ReadInto(const SiteFolder& site, const SiteWalk& walk, const SiteEvents& events, SiteReading& reading) {
    // Grown by doubling, the list of a large site's pages would hold room for twice its pages at its last step.
    reading.pages.reserve(walk.pages.size());
    ReadSitePages(
        site, walk,
        [&reading](const PageRead& read) {
            if (!read.sameFileAs.empty()) {
                reading.notes.push_back(read.shown + " : m\xC3\xAAme fichier que " + Guillemets(read.sameFileAs) +
                                        " (un lien) : une seule ligne, sous ce premier nom");
                return;
            }
            reading.pages.push_back(PageOf(read.page, read.extracted));
        },
        events);
}

// The events with every stop the caller asks for recorded in stopped; the caller owns them.
SiteEvents Watched(const SiteEvents& events, bool& stopped) {
    SiteEvents watched = events;
    watched.stopRequested = [&events, &stopped]() {
        stopped = stopped || (events.stopRequested && events.stopRequested());
        return stopped;
    };
    return watched;
}

}  // namespace

SiteReading ReadSiteForModel(const SiteFolder& site, const std::vector<std::string>& excluded,
                             const SiteEvents& events) {
    SiteReading reading;
    const SiteEvents watched = Watched(events, reading.stopped);
    const SiteWalk walk = WalkSite(site, excluded, watched.stopRequested);
    reading.problems = walk.problems;
    reading.skipped = walk.skipped;
    if (!reading.stopped) ReadInto(site, walk, watched, reading);
    return reading;
}

SiteReading ReadPagesAgain(const SiteFolder& site, const std::vector<std::string>& pages, const SiteEvents& events) {
    SiteReading reading;
    SiteWalk walk;
    walk.pages = pages;
    ReadInto(site, walk, Watched(events, reading.stopped), reading);
    return reading;
}

std::vector<std::string_view> EditsPlan::Texts(const PlannedEdit& page, PlannedText kind) const {
    // Each text is its length, then itself.
    const auto textAt = [this](std::size_t at) {
        std::uint32_t length = 0;
        std::memcpy(&length, texts.data() + at, sizeof length);
        return std::string_view(texts).substr(at + sizeof length, length);
    };
    std::size_t at = page.textsAt;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kind); ++k) {
        for (std::uint32_t n = 0; n < page.counts[k]; ++n) at += sizeof(std::uint32_t) + textAt(at).size();
    }
    std::vector<std::string_view> found;
    for (std::uint32_t n = 0; n < page.Count(kind); ++n) {
        found.push_back(textAt(at));
        at += sizeof(std::uint32_t) + found.back().size();
    }
    return found;
}

std::pair<std::string, std::string> EditsPlan::TitleChange(const PlannedEdit& page, const SiteModel& model) const {
    const std::vector<std::string_view> kept = Texts(page, PlannedText::Title);
    std::size_t next = 0;
    const std::string_view before = page.titleBeforeAsRead ? model.ReadText(page.index, &PageForm::title) : kept.at(next++);
    const std::string_view after = page.titleAfterAsShown ? model.Text(page.index, &PageForm::title) : kept.at(next++);
    return {std::string(before), std::string(after)};
}

void EditsPlan::AddText(PlannedEdit& page, PlannedText kind, std::string_view text) {
    if (std::all_of(std::begin(page.counts), std::end(page.counts), [](std::uint32_t n) { return n == 0; })) {
        page.textsAt = texts.size();
    }
    const auto length = static_cast<std::uint32_t>(text.size());
    texts.append(reinterpret_cast<const char*>(&length), sizeof length);
    texts.append(text);
    ++page.counts[static_cast<std::size_t>(kind)];
}

EditsPlan PlanEdits(const SiteFolder& site, const SiteModel& model, const SiteEvents& events) {
    EditsPlan plan;
    // Each list in one block, made once: grown by doubling, 40,000 pages' lists leave their old blocks as holes.
    const std::size_t edited = model.Count(SiteFilter::Edited);
    plan.pages.reserve(edited);
    plan.rows.reserve(edited);
    plan.stagedAsEdited.reserve(edited);
    std::vector<std::size_t> pageOfRow;  // for each row, its entry in plan.pages
    pageOfRow.reserve(edited);
    for (std::size_t index = 0; index < model.PageCount(); ++index) {
        if (model.State(index) != PageState::Edited) continue;
        PlannedEdit& planned = plan.pages.emplace_back();
        planned.index = index;
        // A row the table would refuse is refused here too: the window writes what appliquer would.
        const std::vector<std::string> problems = RowProblems(std::string(model.PageName(index)), model.Form(index));
        for (const std::string& problem : problems) plan.AddText(planned, PlannedText::Problem, problem);
        if (problems.empty()) {
            pageOfRow.push_back(plan.pages.size() - 1);
            plan.rows.push_back(index);
        } else {
            ++plan.refused;
        }
    }
    // Each row is made from the model when the site library asks for it: the model holds every edit once.
    const RowSource rows = [&plan, &model](const std::function<void(const PageRow&)>& onRow) {
        for (const std::size_t index : plan.rows) {
            onRow({static_cast<int>(index + 2), std::string(model.PageName(index)), model.Form(index)});
        }
    };
    plan.job = std::make_unique<SiteJob>();
    bool busy = false;
    std::string error;
    if (!plan.job->Begin(site, busy, error)) {
        plan.blocked = busy ? SiteBusyMessage() : "verrouillage du dossier impossible : " + error;
        plan.job.reset();
    }
    // The page as it is now takes only what the user changed: another program's edit since the reading stays.
    const RowOnPage onPageNow = [&plan, &model](std::size_t row, const PageRow& edited, std::string_view bytes,
                                                std::vector<std::string>& problems) -> std::optional<PageForm> {
        const ExtractedPage now = ExtractPage(bytes);
        if (!now.problems.empty()) {
            for (const std::string& problem : now.problems) {
                problems.push_back("la page a chang\xC3\xA9 sur le disque depuis la lecture : " + problem);
            }
            return std::nullopt;
        }
        const std::size_t before = problems.size();
        PageForm onPage = EditOnPageNow(model.ReadForm(plan.rows[row]), edited.form, now.form, &problems);
        if (problems.size() != before) return std::nullopt;
        return onPage;
    };
    plan.plan = PlanSite(
        site, rows, plan.rows.size(),
        [&plan, &pageOfRow, &model](const PagePlanned& planned) {
            const std::size_t row = planned.index;
            PlannedEdit& edit = plan.pages[pageOfRow[row]];
            const StampResult& result = planned.result;
            edit.outcome = result.outcome;
            for (const std::string& text : result.problems) plan.AddText(edit, PlannedText::Problem, text);
            for (const std::string& text : result.removed) plan.AddText(edit, PlannedText::Removed, text);
            for (const std::string& text : result.warnings) plan.AddText(edit, PlannedText::Warning, text);
            if (planned.values) {
                for (const std::string& column : ColumnsThatDiffer(*planned.values, planned.row->form)) {
                    plan.AddText(edit, PlannedText::KeptFromDisk, column);
                }
            }
            if (result.titleChange) {
                // Nearly every title changes from the one read to the one edited: not kept twice.
                const auto& [before, after] = *result.titleChange;
                edit.titleChanges = true;
                edit.titleBeforeAsRead = before == model.ReadText(edit.index, &PageForm::title);
                edit.titleAfterAsShown = after == model.Text(edit.index, &PageForm::title);
                if (!edit.titleBeforeAsRead) plan.AddText(edit, PlannedText::Title, before);
                if (!edit.titleAfterAsShown) plan.AddText(edit, PlannedText::Title, after);
            }
            edit.changedOnDisk = planned.valuesRefused || edit.Count(PlannedText::KeptFromDisk) != 0;
            if (planned.result.outcome == StampOutcome::Refused) ++plan.refused;
            // The new bytes read as the model will see them once they are in place, without reading the disk
            // again; a page that reads as exactly its edit is kept as an index, the model having its values.
            if (!planned.result.page.empty()) {
                SitePage page = PageOf(planned.row->page, ExtractPage(planned.result.page));
                if (page.problems.empty() && page.hasBlock && page.titleFromElement &&
                    SameForm(page.form, planned.row->form)) {
                    plan.stagedAsEdited.emplace_back(edit.index, row);
                } else {
                    plan.staged.push_back(std::move(page));
                }
            }
        },
        events, plan.job.get(), onPageNow);
    plan.stopped = plan.plan.stopped;
    if (!plan.plan.stagingFailures.empty() && plan.blocked.empty()) {
        const WriteFailure& failure = plan.plan.stagingFailures.front();
        plan.blocked = failure.shown + " : " + failure.reason;
    }
    if (!plan.MayWrite()) {
        plan.job.reset();  // removes what was staged, then frees the site
        std::vector<SitePage>().swap(plan.staged);
        std::vector<std::pair<std::size_t, std::size_t>>().swap(plan.stagedAsEdited);
    }
    return plan;
}

EditsWritten WriteEdits(const SiteFolder& site, const SiteModel& model, EditsPlan& plan, const SiteEvents& events) {
    EditsWritten written;
    if (!plan.MayWrite()) {
        written.failures.push_back(
            {site.shown, !plan.blocked.empty() ? plan.blocked
                                               : "des pages sont refus\xC3\xA9" "es ou le plan est incomplet : "
                                                 "rien n'est \xC3\xA9" "crit"});
        written.outcome.failures.push_back({JobFailure::kWholeJob, written.failures.back().reason, {}});
        return written;
    }
    written.outcome = plan.job->Commit(events.stopRequested);
    plan.job.reset();
    const JobOutcome& outcome = written.outcome;
    for (const JobFailure& failure : outcome.failures) {
        written.failures.push_back({!failure.shown.empty()            ? failure.shown
                                    : failure.row < plan.rows.size() ? ShownPath(site, std::string(model.PageName(plan.rows[failure.row])))
                                                                     : site.shown,
                                    failure.reason});
    }
    if (outcome.beforeRename) return written;
    // Every staged page holds its edit now, but those whose rename failed; those already right were not written.
    std::unordered_set<std::size_t> failedRows;
    for (const JobFailure& failure : outcome.failures) failedRows.insert(failure.row);
    std::unordered_set<std::string> failedPages;
    for (const std::size_t row : failedRows) {
        if (row < plan.rows.size()) failedPages.insert(std::string(model.PageName(plan.rows[row])));
    }
    for (SitePage& page : plan.staged) {
        if (failedPages.count(page.page) == 0) written.written.push_back(std::move(page));
    }
    for (const auto& [index, row] : plan.stagedAsEdited) {
        if (failedRows.count(row) == 0) written.writtenAsEdited.push_back(index);
    }
    std::vector<bool> writtenRows(plan.rows.size());
    for (const std::size_t row : plan.plan.writes) writtenRows[row] = true;
    for (std::size_t row = 0; row < plan.rows.size(); ++row) {
        if (!writtenRows[row]) written.pagesToReadAgain.emplace_back(model.PageName(plan.rows[row]));
    }
    return written;
}

std::string ExportTable(const SiteModel& model, bool editedOnly) {
    std::string table = TableStart();
    for (std::size_t i = 0; i < model.PageCount(); ++i) {
        if (model.State(i) == PageState::Refused || (editedOnly && model.State(i) != PageState::Edited)) continue;
        AppendTableRow(table, std::string(model.PageName(i)), model.Form(i));
    }
    return table;
}

std::string ExportReadValues(const SiteModel& model) {
    std::string table = TableStart();
    for (std::size_t i = 0; i < model.PageCount(); ++i) {
        if (model.State(i) == PageState::Edited) AppendTableRow(table, std::string(model.PageName(i)), model.ReadForm(i));
    }
    return table;
}

std::vector<AuditEntry> ReportEntries(const SiteModel& model) {
    std::vector<AuditEntry> entries;
    entries.reserve(model.PageCount());
    for (std::size_t i = 0; i < model.PageCount(); ++i) {
        const PageForm form = model.Form(i);
        // A title only a Title meta gives is no title for browsers, unless the user just gave it.
        const bool titleShown = model.TitleFromElement(i) || model.State(i) == PageState::Edited;
        entries.push_back(MakeAuditEntry(std::string(model.PageName(i)), titleShown ? form.title : std::string(),
                                         form.description, form.keywords, form.url));
        entries.back().problems = model.Problems(i);
    }
    return entries;
}

TableImport ImportTable(SiteModel& model, std::string bytes, std::string_view asRead, const TableRereader& reread) {
    TableImport imported;
    // The edited pages of one site, as ExportReadValues wrote them: cells, since the table's checks would refuse a
    // page read without a title. Anything but that table (a hand's change to its columns) is not used.
    std::unordered_map<std::string, std::vector<std::string>> readBefore;
    const std::vector<std::string_view> columns = TableColumns();
    const CsvTable readTable = ReadCsv(asRead);
    if (readTable.error.empty() && !readTable.records.empty() &&
        std::equal(columns.begin(), columns.end(), readTable.records[0].fields.begin(),
                   readTable.records[0].fields.end())) {
        for (std::size_t record = 1; record < readTable.records.size(); ++record) {
            const std::vector<std::string>& cells = readTable.records[record].fields;
            if (cells.size() == columns.size()) readBefore.emplace(cells[0], cells);
        }
    }
    // A table may turn out unusable on its last line: it is read through once for that before any row is taken.
    TableLayout layout;
    imported.fatal = ForEachPageRow(
        bytes, TableUse::Pages, [](const PageRow&) {}, [](const TableMessage&, bool) {}, &layout);
    if (!imported.fatal.empty()) return imported;
    const bool byPieces = reread && layout.byPieces;
    const std::uint64_t wholeHash = byPieces ? HashText(bytes) : 0;
    const std::size_t wholeSize = bytes.size();
    if (byPieces) std::string().swap(bytes);
    // The pieces read again, checked against the bytes found usable.
    std::uint64_t piecesHash = kEmptyTextHash;
    std::size_t piecesSize = 0;
    std::string rereadError;
    const auto more = [&](std::string& text) {
        const std::size_t held = text.size();
        const bool any = reread(text, rereadError);
        piecesHash = HashText(std::string_view(text).substr(held), piecesHash);
        piecesSize += text.size() - held;
        return any;
    };
    const auto atLine = [](int line, const std::string& text) {
        return "ligne " + std::to_string(line) + " : " + text;
    };
    const bool edited = model.EditMany([&](const SiteModel::EditSink& edit) {
        const std::function<void(const PageRow&)> onRow = [&](const PageRow& row) {
            std::size_t index = model.Find(row.page);
            // Where the system ignores case in names, so does a table's page.
            if (index == model.PageCount() && NamesIgnoreCase()) {
                const fs::path wanted = PathFromUtf8(row.page);
                for (std::size_t i = 0; index == model.PageCount() && i < model.PageCount(); ++i) {
                    if (SameName(PathFromUtf8(std::string(model.PageName(i))), wanted)) index = i;
                }
            }
            if (index == model.PageCount()) {
                imported.messages.push_back(atLine(row.line, "la page " + Guillemets(row.page) +
                                                                 " n'est pas dans le site : ligne ignor\xC3\xA9" "e"));
            } else if (model.State(index) == PageState::Refused) {
                imported.messages.push_back(atLine(
                    row.line, "la page " + Guillemets(row.page) + " est refus\xC3\xA9" "e : ligne ignor\xC3\xA9" "e"));
            } else {
                ++imported.rowsTaken;
                const auto before = readBefore.find(row.page);
                if (before == readBefore.end()) {
                    edit(index, row.form);
                    return;
                }
                std::vector<std::string> conflicts;
                edit(index, EditOnPageNow(before->second, row.form, model.ReadForm(index), &conflicts));
                for (const std::string& conflict : conflicts) {
                    imported.messages.push_back(atLine(row.line, "la page " + Guillemets(row.page) + " : " + conflict));
                }
            }
        };
        const std::function<void(const TableMessage&, bool)> onMessage = [&](const TableMessage& message, bool error) {
            imported.messages.push_back(atLine(message.line, (error ? "" : "avertissement : ") + message.text));
        };
        if (byPieces) {
            ForEachPageRowInPieces(layout, more, TableUse::Pages, onRow, onMessage);
        } else {
            ForEachPageRow(bytes, TableUse::Pages, onRow, onMessage);
        }
    });
    if (byPieces && (!rereadError.empty() || piecesSize != wholeSize || piecesHash != wholeHash)) {
        if (edited) model.Undo();
        TableImport changed;
        changed.fatal = !rereadError.empty() ? rereadError
                                             : "le fichier a chang\xC3\xA9 pendant sa lecture : rien n'est repris";
        return changed;
    }
    return imported;
}
