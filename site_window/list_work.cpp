// The list window's work on the site: handed to the worker (reading, planning,
// writing), and taken back, one message per work, with what follows it.
#include <string>
#include <utility>
#include <vector>

#include "list_window.h"
#include "worker.h"

namespace {

// Ends the message for a work that cannot start.
constexpr wchar_t kNoThread[] = L" ne peut pas commencer : le syst\u00E8me refuse un nouveau fil d'ex\u00E9cution.";

// Imports the edits kept when the last session ended, once their site is read; the table goes once imported.
void ImportRecoveredEdits(ListWindow& w) {
    // A table is kept only until the first complete reading of any site: it is taken out of the
    // state here, so a later reading never imports it twice.
    if (w.recoveryTable.empty()) return;
    // Moving leaves the member's contents unspecified, so the clear that follows is what makes the
    // early return above hold on the next call.
    const std::wstring table = std::move(w.recoveryTable);
    w.recoveryTable.clear();
    // The kept site could not be opened and the user opened another: the table stays for the next start.
    if (w.siteFolder != w.recoverySite) return;
    // The file is removed only when the import succeeded; a refused table stays on disk.
    if (ImportTableFile(w, table, RecoveredReadValues(table))) ForgetRecoveredEdits(table);
}

// A reading finished: its pages replace the list's (a reading again keeps the edits); problems and notes are shown.
void TakeReading(ListWindow& w, std::unique_ptr<SiteReading> reading, bool again) {
    // The skipped count is taken on every reading, even a stopped one, so the report matches the
    // last reading done.
    w.skipped = reading->skipped;
    std::vector<std::string> lost;
    std::vector<std::string> onBothSides;
    // The selection is kept before the model changes. A first reading gets an empty KeptSelection,
    // so no row is selected; a reading again keeps the rows selected and focused, by model index.
    if (again) {
        const KeptSelection kept = KeepSelection(w);
        lost = w.model.Reload(std::move(reading->pages), &onBothSides);
        RefreshList(w, kept);
    } else {
        w.model.Load(std::move(reading->pages));
        RefreshList(w, KeptSelection());
    }
    // A stopped reading's text wins over a rereading's; a first complete reading clears the
    // activity.
    ShowActivity(w, reading->stopped ? L"Lecture arr\u00EAt\u00E9e : " +
                                           Counted(w.model.PageCount(), L"page lue", L"pages lues") + L"."
                    : again ? L"Site relu : " + Counted(w.model.PageCount(), L"page", L"pages") + L"."
                            : L"");
    // Problems are listed before notes, in one box.
    std::vector<std::string> lines = reading->problems;
    lines.insert(lines.end(), reading->notes.begin(), reading->notes.end());
    if (!lines.empty()) {
        ShowMessageList(w.window, L"Lecture du site",
                        L"Des dossiers n'ont pas pu \u00EAtre lus, ou des pages ont deux noms :", lines);
    }
    if (!lost.empty()) {
        ShowMessageList(w.window, L"Relire le site",
                        L"Ces pages ne sont plus dans le site, ou sont refus\u00E9es maintenant : leurs modifications "
                        L"sont perdues.",
                        lost);
    }
    if (!onBothSides.empty()) {
        ShowMessageList(w.window, L"Relire le site",
                        L"Un autre programme a chang\u00E9 ces valeurs depuis la lecture, et vous aussi : vos valeurs "
                        L"sont gard\u00E9es et remplaceront les siennes. Pour garder la sienne, remettez-la dans la "
                        L"fiche de la page.",
                        onBothSides);
    }
    // A stopped reading leaves the recovery table in the state, so the next complete reading, a
    // reading again included, imports it.
    if (!reading->stopped) ImportRecoveredEdits(w);
}

// A plan finished: the list shows what it refused and what changed on disk, the user confirms it, then the
// worker writes it.
void TakePlan(ListWindow& w, std::unique_ptr<EditsPlan> plan) {
    // The pending close or open is taken out first, so every early return below drops it; it is
    // put back only once the writing has started.
    const AfterApply then = w.afterApply;
    w.afterApply = AfterApply::Nothing;
    if (plan->stopped) {
        ShowActivity(w, L"Pr\u00E9paration arr\u00EAt\u00E9e : rien n'a \u00E9t\u00E9 \u00E9crit.");
        return;
    }
    std::vector<std::pair<std::size_t, std::string>> refusals;
    std::vector<std::size_t> changedOnDisk;
    // Each refused page's problems are joined with " ; ": problems "a" and "b" give "a ; b".
    for (const PlannedEdit& page : plan->pages) {
        if (page.changedOnDisk) changedOnDisk.push_back(page.index);
        if (!page.Refused()) continue;
        std::string reasons;
        for (const std::string_view problem : plan->Texts(page, PlannedText::Problem)) {
            reasons += (reasons.empty() ? "" : " ; ") + std::string(problem);
        }
        refusals.emplace_back(page.index, reasons);
    }
    // The model is marked before the confirmation box opens, so the list already shows refusals
    // and pages changed on disk while the user decides.
    const KeptSelection kept = KeepSelection(w);
    w.model.Planned(refusals, changedOnDisk);
    RefreshList(w, kept);
    ShowActivity(w, L"Confirmation : " + Counted(plan->pages.size(), L"page pr\u00E9par\u00E9e", L"pages pr\u00E9par\u00E9es") +
                        L", rien n'est \u00E9crit avant votre accord.");
    // On refusal, the staged pages are removed on the worker when a thread can start; otherwise
    // the plan is destroyed here, on the window's thread.
    if (!ConfirmApply(w.window, *plan, w.model)) {
        if (StartDiscarding(w.window, std::move(plan))) {
            w.work = Work::Discarding;
            ShowActivity(w, L"Rien n'a \u00E9t\u00E9 \u00E9crit : les pages pr\u00E9par\u00E9es sont retir\u00E9es\u2026");
        } else {
            plan.reset();  // here, then: slower, but nothing staged is left behind
            ShowActivity(w, L"Rien n'a \u00E9t\u00E9 \u00E9crit.");
        }
        return;
    }
    if (!StartWriting(w.window, w.site, w.model, std::move(plan))) {
        ShowError(w.window, std::wstring(L"L'\u00E9criture") + kNoThread);
        ShowActivity(w, L"Rien n'a \u00E9t\u00E9 \u00E9crit.");
        return;
    }
    // Only at this point does a close or open asked for on the way out stay pending, until
    // TakeWriting.
    w.afterApply = then;
    w.work = Work::Writing;
    ShowActivity(w, L"\u00C9criture des pages\u2026");
}

// A writing finished: the pages read again replace theirs; failures are shown; a pending close or open goes on.
void TakeWriting(ListWindow& w, std::unique_ptr<WritingDone> done) {
    // The model takes the pages read again after the writing even when nothing was written, so the
    // list always matches the disk as last read.
    const KeptSelection kept = KeepSelection(w);
    w.model.Applied(std::move(done->readAgain.pages), done->written.writtenAsEdited);
    RefreshList(w, kept);
    const JobOutcome& outcome = done->written.outcome;
    // Failures or a stop before any rename mean no page was replaced; otherwise the count of pages
    // written is shown.
    if (outcome.beforeRename && (outcome.stopped || !outcome.failures.empty())) {
        ShowActivity(w, outcome.stopped ? L"\u00C9criture arr\u00EAt\u00E9e : rien n'a \u00E9t\u00E9 \u00E9crit."
                                        : L"Rien n'a \u00E9t\u00E9 \u00E9crit.");
    } else {
        ShowActivity(w, Counted(outcome.written, L"page \u00E9crite.", L"pages \u00E9crites."));
    }
    // Reset before any return below, so a failed writing drops the pending close or open.
    const AfterApply then = w.afterApply;
    w.afterApply = AfterApply::Nothing;
    std::vector<std::string> lines;
    for (const WriteFailure& failure : done->written.failures) lines.push_back(failure.shown + " : " + failure.reason);
    if (!done->readAgain.problems.empty()) {
        ShowMessageList(w.window, L"Appliquer les modifications",
                        L"Des pages \u00E9crites n'ont pas pu \u00EAtre relues : la liste peut ne pas dire ce qu'elles "
                        L"contiennent.",
                        done->readAgain.problems);
    }
    if (!outcome.failures.empty()) {
        ShowMessageList(w.window, L"Appliquer les modifications",
                        outcome.beforeRename ? L"Rien n'a \u00E9t\u00E9 \u00E9crit : aucune page n'a \u00E9t\u00E9 "
                                               L"remplac\u00E9e."
                                             : L"Certaines pages n'ont pas pu \u00EAtre remplac\u00E9es : appliquez "
                                               L"\u00E0 nouveau pour finir.",
                        lines);
        return;
    }
    // The pending step goes on only when the writing ran to its end and no page is still edited,
    // for example none refused; a single value means a close and an open never both happen.
    if (outcome.stopped || w.model.Count(SiteFilter::Edited) != 0) return;
    if (then == AfterApply::Close) DestroyWindow(w.window);
    if (then == AfterApply::OpenFolder) OpenFolder(w, w.folderAfterApply);
}

// The worker failed outright (memory...): the user is told, the list stays as it was.
void TakeFailure(ListWindow& w, const std::string& reason) {
    // A failed plan or writing must not close the window or open another folder.
    w.afterApply = AfterApply::Nothing;
    ShowActivity(w, L"");
    ShowError(w.window, L"Le travail s'est arr\u00EAt\u00E9 sur une erreur :\n" + WideFromUtf8(reason));
}

// Starts reading the site on the worker; false once the user is told why not.
bool StartSiteReading(ListWindow& w, const std::shared_ptr<SiteFolder>& site, Work work) {
    if (!StartReading(w.window, site)) {
        ShowError(w.window, std::wstring(L"La lecture") + kNoThread);
        return false;
    }
    // The work is set only once the thread started, so a refusal leaves the window idle.
    w.work = work;
    ShowActivity(w, L"Lecture : recherche des pages\u2026");
    return true;
}

}  // namespace

void OpenFolder(ListWindow& w, const std::wstring& folder) {
    // While any work runs, the request is ignored without a word.
    if (w.work != Work::None) return;
    // False when the user cancelled, or chose to apply: in that case the writing's end calls this
    // again with folderAfterApply.
    if (!SettleUnappliedEdits(w, AfterApply::OpenFolder, folder)) return;
    auto opened = std::make_shared<SiteFolder>();
    std::string error;
    if (!OpenSiteFolder(Utf8FromWide(folder), *opened, error)) {
        ShowError(w.window, L"Le dossier \u00AB\u00A0" + folder + L"\u00A0\u00BB ne peut pas \u00EAtre ouvert :\n" +
                                WideFromUtf8(error));
        return;
    }
    // The open site, its folder and the list change only after the reading started, so a refusal
    // leaves the previous site shown.
    if (!StartSiteReading(w, opened, Work::Reading)) return;
    w.site = std::move(opened);
    w.siteFolder = folder;
    // The list is emptied while the reading runs.
    w.model.Load({});
    RefreshList(w, KeptSelection());
    ShowCaption(w);
}

// The edits stay: TakeReading passes the pages to Reload when the work was Rereading.
void ReadSiteAgain(ListWindow& w) { StartSiteReading(w, w.site, Work::Rereading); }

bool StartApplying(ListWindow& w) {
    if (w.model.Count(SiteFilter::Edited) == 0) {
        MessageBoxW(w.window, L"Aucune page n'est modifi\u00E9e : il n'y a rien \u00E0 appliquer.", kProgramName,
                    MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!StartPlanning(w.window, w.site, w.model)) {
        ShowError(w.window, std::wstring(L"Le travail") + kNoThread);
        return false;
    }
    w.work = Work::Planning;
    ShowActivity(w, L"Pr\u00E9paration des pages\u2026");
    return true;
}

// True only when nothing is edited or the user discards. Applying returns false even when planning
// started: the caller's step resumes after the writing through afterApply.
bool SettleUnappliedEdits(ListWindow& w, AfterApply then, const std::wstring& folder) {
    const std::size_t edited = w.model.Count(SiteFilter::Edited);
    if (edited == 0) return true;
    switch (AskAboutUnapplied(w.window, edited)) {
    case UnappliedAnswer::Apply:
        if (StartApplying(w)) {
            w.afterApply = then;
            w.folderAfterApply = folder;
        }
        return false;
    case UnappliedAnswer::Discard:
        return true;
    default:
        return false;
    }
}

bool ImportTableFile(ListWindow& w, const std::wstring& path, const std::wstring& asRead) {
    std::string bytes;
    std::string error;
    if (!ReadRegularFile(fs::path(path), bytes, error)) {
        ShowError(w.window, L"Le tableau \u00AB\u00A0" + path + L"\u00A0\u00BB ne peut pas \u00EAtre lu :\n" +
                                WideFromUtf8(error));
        return false;
    }
    // Without it (kept by an earlier version, or lost), each row's values are taken whole, as any table's.
    std::string readBytes;
    // A values file that cannot be read counts as none: each row's values are then taken whole.
    if (!asRead.empty() && !ReadRegularFile(fs::path(asRead), readBytes, error)) readBytes.clear();
    // Kept before ImportTable changes the model, as RefreshList needs the pages' model indexes.
    const KeptSelection kept = KeepSelection(w);
    // Read again from the file a megabyte at a time: 40,000 pages' table is not held beside their edits.
    InputFile again;
    bool opened = false;
    // The file is opened on the first call only, then each call appends up to 1 << 20 bytes
    // (1,048,576) to the piece; opened is captured by reference so it persists across calls.
    const TableRereader reread = [&](std::string& piece, std::string& rereadError) {
        if (!opened && !again.Open(fs::path(path), rereadError)) return false;
        opened = true;
        return again.Append(std::size_t{1} << 20, piece, rereadError);
    };
    const TableImport imported = ImportTable(w.model, std::move(bytes), readBytes, reread);
    if (!imported.fatal.empty()) {
        ShowError(w.window, L"Le tableau \u00AB\u00A0" + path + L"\u00A0\u00BB ne peut pas \u00EAtre repris :\n" +
                                WideFromUtf8(imported.fatal));
        return false;
    }
    const std::size_t rowsTaken = imported.rowsTaken;
    RefreshList(w, kept);
    const std::wstring summary =
        L"Tableau import\u00E9 : " + Counted(rowsTaken, L"ligne reprise", L"lignes reprises") + L", " +
        Counted(w.model.Count(SiteFilter::Edited), L"page modifi\u00E9e", L"pages modifi\u00E9es") + L" en tout.";
    ShowActivity(w, summary);
    // The summary is repeated at the head of the box, above the rows left out.
    if (!imported.messages.empty()) {
        ShowMessageList(w.window, L"Importer un tableau", summary + L"\nLignes non reprises et remarques :",
                        imported.messages);
    }
    return true;
}

void ShowProgress(const ListWindow& w) {
    // Work::None means the result was already handled, so a late progress message changes nothing.
    if (w.work == Work::None) return;  // a progress message that came after the result
    const WorkCount count = LatestProgress();
    // Any other work, a reading again included, is labelled as a reading.
    const wchar_t* what = w.work == Work::Planning  ? L"Pr\u00E9paration"
                          : w.work == Work::Writing ? L"\u00C9criture"
                                                    : L"Lecture";
    ShowActivity(w, std::wstring(what) + L" : " + FrenchNumber(count.done) + L" / " +
                        Counted(count.total, L"page", L"pages"));
}

// The finished work is read before being reset to None; the reset comes before dispatch so
// TakePlan can start the writing and TakeWriting can call OpenFolder, which ignores requests while
// work runs.
void HandleWorkDone(ListWindow& w, LPARAM result) {
    std::unique_ptr<WorkDone> done = TakeWorkResult(result);
    const Work work = w.work;
    w.work = Work::None;
    if (!done->failure.empty()) {
        TakeFailure(w, done->failure);
    } else if (done->reading) {
        TakeReading(w, std::move(done->reading), work == Work::Rereading);
    } else if (done->plan) {
        TakePlan(w, std::move(done->plan));
    } else if (done->writing) {
        TakeWriting(w, std::move(done->writing));
    } else {
        // A result with none of its parts comes after discarding a plan not confirmed.
        ShowActivity(w, L"Rien n'a \u00E9t\u00E9 \u00E9crit.");  // a plan not confirmed, dropped
    }
}

bool StopWorkBeforeLeaving(ListWindow& w) {
    // A writing cannot be stopped midway: the caller must wait for its result.
    if (w.work == Work::Writing) {
        MessageBeep(MB_ICONWARNING);
        ShowActivity(w, L"L'\u00E9criture des pages se termine avant la fermeture.");
        return false;
    }
    if (w.work != Work::None) {
        // Reset at once, since no result is handled for the stopped work.
        StopWorkerAndDiscard(w.window);
        w.work = Work::None;
        ShowActivity(w, L"");
    }
    return true;
}
