// The site window's work with the site library: reading a site into the model,
// planning and writing its edits, tables in and out. Each is safe to run on a
// worker thread (it touches no window, and no model but the one it is handed
// as const) and reports through SiteEvents.
#ifndef ZELVORIA_SITE_SITE_EDITS_H
#define ZELVORIA_SITE_SITE_EDITS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit.h"
#include "site_apply.h"
#include "site_folder.h"
#include "site_model.h"

// What a reading found: the pages, in extraire's order and with its refusals and skipped entries.
struct SiteReading {
    std::vector<SitePage> pages;        // after a stop, only those read before it
    std::vector<std::string> problems;  // folders that could not be read, names no table can hold
    std::vector<std::string> notes;     // pages reached under a second name (a link), which give no row
    std::size_t skipped = 0;            // hidden, FrontPage's and excluded names the walk left out
    bool stopped = false;
};

// Reads every page of the site as extraire does (excluded: its --exclure patterns); the caller owns the result.
SiteReading ReadSiteForModel(const SiteFolder& site, const std::vector<std::string>& excluded = {},
                             const SiteEvents& events = {});

// Reads these pages of the site again, in this order (after a writing); the caller owns the result.
SiteReading ReadPagesAgain(const SiteFolder& site, const std::vector<std::string>& pages,
                           const SiteEvents& events = {});

// What a plan says of a page in words, by kind.
enum class PlannedText : std::uint8_t {
    Problem,       // why the page is refused (the table's checks or the page's)
    Removed,       // a tag of the page's own that the block takes over
    Warning,       // such a tag goes while its column is empty, or with more than itself
    KeptFromDisk,  // a column changed on disk since the reading, which the page keeps
    Title          // the text of its <title> before, then after, unless the model holds it (see PlannedEdit)
};
inline constexpr std::size_t kPlannedTextKinds = 5;

// What applying one edited page would do. Its texts are kept in its plan's one string (EditsPlan::Texts):
// as strings of their own, 40,000 pages' titles and tags would be some 200,000 small blocks scattered among
// the pages' buffers, which the heap could then not give back.
struct PlannedEdit {
    std::size_t index = 0;  // in the model
    StampOutcome outcome = StampOutcome::Refused;
    bool changedOnDisk = false;  // the page's values changed on disk since the reading
    std::size_t textsAt = 0;     // where its texts begin in the plan's
    std::uint32_t counts[kPlannedTextKinds] = {};  // how many texts of each kind
    // Whether its <title> changes, and whether from the title read and to the title shown, which the
    // model holds: then the plan does not keep them again.
    bool titleChanges = false;
    bool titleBeforeAsRead = false;
    bool titleAfterAsShown = false;
    std::size_t Count(PlannedText kind) const { return counts[static_cast<std::size_t>(kind)]; }
    bool Refused() const { return Count(PlannedText::Problem) != 0 || outcome == StampOutcome::Refused; }
};

// What applying the edits would do, page by page, before any page is replaced.
// As appliquer does, each new page is staged beside its own as it is planned
// (each page read and stamped once), under the site's lock, which the plan
// holds until it is written or dropped; dropped, it removes what it staged.
struct EditsPlan {
    std::vector<PlannedEdit> pages;  // every edited page, in model order
    std::string texts;               // the pages' texts, page after page: each its length (4 bytes), then itself
    std::vector<std::size_t> rows;   // the model index of each edit that passes the table's checks, in the
                                     // order the site library is handed them
    SitePlan plan;
    std::size_t refused = 0;         // pages refused by the table's checks or by the page itself
    bool stopped = false;
    std::string blocked;             // why nothing can be written at all (the site held by another run...)
    // Each staged page as its new bytes read, for the model once it is written: most read as exactly their
    // edit (the model index and the row kept, the values being the model's), the others as a page.
    std::vector<std::pair<std::size_t, std::size_t>> stagedAsEdited;
    std::vector<SitePage> staged;
    std::unique_ptr<SiteJob> job;    // the site held and the new pages staged, until written or dropped
    // The page's texts of one kind, in order; valid while the plan is not changed.
    std::vector<std::string_view> Texts(const PlannedEdit& page, PlannedText kind) const;
    // The text of the page's <title> before and after, as the stamp gives them; model is the plan's.
    std::pair<std::string, std::string> TitleChange(const PlannedEdit& page, const SiteModel& model) const;
    // Adds a text of this kind to the page, the last one planned: its kinds come in PlannedText's order.
    void AddText(PlannedEdit& page, PlannedText kind, std::string_view text);
    // Whether the plan may be written: nothing refused or blocked, not stopped.
    bool MayWrite() const { return refused == 0 && !stopped && blocked.empty() && job != nullptr; }
};

// Plans the model's edits with the site library, staging the new pages; no page is replaced. It reads the
// model as it goes, on several threads: nothing may change the model until the plan is dropped or written.
// The caller owns the result.
EditsPlan PlanEdits(const SiteFolder& site, const SiteModel& model, const SiteEvents& events = {});

// What a writing did, and which pages now hold their edits.
struct EditsWritten {
    JobOutcome outcome;                     // pages written, failures by row, stopped, nothing replaced
    std::vector<WriteFailure> failures;     // the outcome's failures, each named as messages name its page
    std::vector<std::size_t> writtenAsEdited;  // model indexes of the pages written that read as their edit
    std::vector<SitePage> written;          // the other pages written, as their new bytes read: for Applied
    std::vector<std::string> pagesToReadAgain;  // already right, so not written: read them again for Applied
};

// Puts a plan that may be written in place: its staged pages take their pages' names, all or none;
// a stop before the first rename replaces nothing. The plan is spent; model is the one it was made from,
// unchanged since. The caller owns the result.
EditsWritten WriteEdits(const SiteFolder& site, const SiteModel& model, EditsPlan& plan,
                        const SiteEvents& events = {});

// The table extraire writes for the model's pages, edits included (UTF-8 with BOM, ';', CR LF), or for the
// edited pages only; the caller owns it.
std::string ExportTable(const SiteModel& model, bool editedOnly = false);

// The edited pages' values as read, in ExportTable's form: kept beside the edited pages' table, it lets that
// table's rows be laid later on the pages as read then, as Site > Relire lays the edits. The caller owns it.
std::string ExportReadValues(const SiteModel& model);

// The audit's entry of each of the model's pages, edits included: the report is the list's, on paper.
std::vector<AuditEntry> ReportEntries(const SiteModel& model);

// A table read into edits of the model's pages: its problems, and how many rows it gave.
struct TableImport {
    std::string fatal;                  // the table cannot be used at all (then nothing else is given)
    std::vector<std::string> messages;  // French, "ligne N : ...": bad rows, rows naming pages absent or refused
    std::size_t rowsTaken = 0;          // rows that named a page the model can edit
};

// Reads the table's file again from its start, a piece at a time: appends the next piece to bytes, and says
// false once there is none (with error set when it could not be read).
using TableRereader = std::function<bool(std::string& bytes, std::string& error)>;

// Reads a table as appliquer does and makes its rows edits of the model's pages, one undo step, row by row
// (no row is held); a table that cannot be used changes nothing. With asRead (ExportReadValues when the table was
// kept), a row of a page there changes only the values the user changed then, on the page as read now; a value
// changed since on both sides keeps the table's, and is a message. With reread, the table's bytes are let go once
// it is found usable and its rows are taken from the file again, a piece at a time, so that tens of megabytes
// of table are not held beside the edits they make; a file whose bytes are not the same then changes nothing
// and is fatal. The caller owns the result.
TableImport ImportTable(SiteModel& model, std::string bytes, std::string_view asRead = {},
                        const TableRereader& reread = {});

#endif
