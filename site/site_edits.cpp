#include "site_edits.h"

#include <unordered_set>

#include "csv.h"
#include "page_table.h"
#include "site_read.h"

namespace {

// Reads the walk's pages into reading as extraire reads them, recording a stop.
void ReadInto(const SiteFolder& site, const SiteWalk& walk, const SiteEvents& events, SiteReading& reading) {
    ReadSitePages(
        site, walk,
        [&reading](const PageRead& read) {
            if (!read.sameFileAs.empty()) {
                reading.notes.push_back(read.shown + " : m\xC3\xAAme fichier que " + Guillemets(read.sameFileAs) +
                                        " (un lien) : une seule ligne, sous ce premier nom");
                return;
            }
            SitePage page;
            page.page = read.page;
            page.form = read.extracted.form;  // copied, so that each text holds no spare room
            page.problems = read.extracted.problems;
            page.hasBlock = read.extracted.fromBlock;
            page.titleFromElement = read.extracted.titleFromElement;
            reading.pages.push_back(std::move(page));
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

// The rows handed to the site library, each time in the same order.
RowSource RowsOf(const std::vector<PageRow>& rows) {
    return [&rows](const std::function<void(const PageRow&)>& onRow) {
        for (const PageRow& row : rows) onRow(row);
    };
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

EditsPlan PlanEdits(const SiteFolder& site, std::vector<PageEdit> edits, const SiteEvents& events) {
    EditsPlan plan;
    plan.pages.reserve(edits.size());
    std::vector<std::size_t> pageOfRow;  // for each row, its entry in plan.pages
    for (PageEdit& edit : edits) {
        PlannedEdit planned;
        planned.index = edit.index;
        planned.shown = ShownPath(site, edit.page);
        // A row the table would refuse is refused here too: the window writes what appliquer would.
        planned.result.problems = RowProblems(edit.page, edit.form);
        if (planned.result.problems.empty()) {
            pageOfRow.push_back(plan.pages.size());
            plan.rows.push_back({static_cast<int>(edit.index + 2), std::move(edit.page), std::move(edit.form)});
        } else {
            ++plan.refused;
        }
        plan.pages.push_back(std::move(planned));
    }
    std::vector<PageEdit>().swap(edits);  // their values are in plan.rows now: the emptied copies go too
    const RowSource rows = RowsOf(plan.rows);
    plan.plan = PlanSite(
        site, rows, plan.rows.size(),
        [&plan, &pageOfRow](const PagePlanned& planned) {
            const auto row = static_cast<std::size_t>(planned.row - plan.rows.data());
            plan.pages[pageOfRow[row]].result = planned.result;
            if (planned.result.outcome == StampOutcome::Refused) ++plan.refused;
        },
        events);
    plan.stopped = plan.plan.stopped;
    return plan;
}

EditsWritten WriteEdits(const SiteFolder& site, EditsPlan& plan, const SiteEvents& events) {
    EditsWritten written;
    if (!plan.MayWrite()) {
        written.outcome.failures.push_back({site.shown, "des pages sont refus\xC3\xA9" "es ou le plan est incomplet : "
                                                        "rien n'est \xC3\xA9" "crit"});
        return written;
    }
    SiteLock lock;
    bool busy = false;
    std::string error;
    if (!lock.Take(site, busy, error)) {
        written.outcome.failures.push_back(
            {site.shown, busy ? SiteBusyMessage() : "verrouillage du dossier impossible : " + error});
        return written;
    }
    const RowSource rows = RowsOf(plan.rows);
    RemoveLeftoverTemporaries(FoldersOfRows(site, rows));
    written.outcome = WritePlan(site, rows, plan.plan, events);
    const WriteOutcome& outcome = written.outcome;
    if (outcome.beforeRename && (outcome.stopped || !outcome.failures.empty())) return written;
    // Every planned page holds its edit now, but those whose rename failed.
    std::unordered_set<std::string> failed;
    for (const WriteFailure& failure : outcome.failures) failed.insert(failure.shown);
    for (const PageRow& row : plan.rows) {
        if (failed.count(ShownPath(site, row.page)) == 0) written.pagesToReadAgain.push_back(row.page);
    }
    return written;
}

std::string ExportTable(const SiteModel& model) {
    std::string table(kUtf8Bom);
    std::vector<std::string> header;
    for (const std::string_view column : TableColumns()) header.emplace_back(column);
    AppendCsvRecord(table, header);
    for (std::size_t i = 0; i < model.PageCount(); ++i) {
        if (model.State(i) == PageState::Refused) continue;
        AppendCsvRecord(table, RowCells(model.Page(i).page, model.Form(i)));
    }
    return table;
}

TableImport ImportTable(const SiteModel& model, std::string_view bytes) {
    TableImport imported;
    const auto atLine = [](int line, const std::string& text) {
        return "ligne " + std::to_string(line) + " : " + text;
    };
    imported.fatal = ForEachPageRow(
        bytes,
        [&](const PageRow& row) {
            std::size_t index = model.Find(row.page);
            // Where the system ignores case in names, so does a table's page.
            for (std::size_t i = 0; index == model.PageCount() && NamesIgnoreCase() && i < model.PageCount(); ++i) {
                if (EqualsIgnoringAsciiCase(model.Page(i).page, row.page)) index = i;
            }
            if (index == model.PageCount()) {
                imported.messages.push_back(atLine(
                    row.line, "la page " + Guillemets(row.page) + " n'est pas dans le site : ligne ignor\xC3\xA9" "e"));
            } else if (model.State(index) == PageState::Refused) {
                imported.messages.push_back(atLine(
                    row.line, "la page " + Guillemets(row.page) + " est refus\xC3\xA9" "e : ligne ignor\xC3\xA9" "e"));
            } else {
                imported.edits.emplace_back(index, row.form);
            }
        },
        [&](const TableMessage& message, bool error) {
            imported.messages.push_back(atLine(message.line, (error ? "" : "avertissement : ") + message.text));
        });
    if (!imported.fatal.empty()) {
        imported.messages.clear();
        imported.edits.clear();
    }
    return imported;
}
