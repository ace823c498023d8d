// zelvoria-lot extraire: every page of a site read back into the table appliquer reads, and the audit.
#include <cstdio>
#include <future>
#include <iostream>

#include "commands.h"
#include "page_table.h"
#include "site_read.h"

namespace {

// An output the user named (-o, --rapport), checked before anything is read.
struct OutputName {
    const char* option;
    std::string typed;
    fs::path resolved;  // empty for standard output and files that are not regular
};

// Writes a small output whole; false with the reason printed.
bool WriteOutput(const OutputName& output, std::string_view bytes) {
    OutputFile file;
    std::string error;
    const bool ok = file.Open(PathFromUtf8(output.typed), error) && file.Append(bytes, error) && file.Finish(error);
    if (!ok) Complain(output.typed, error);
    return ok;
}

}  // namespace

int ExtractCommand(const std::string& siteName, const std::optional<std::string>& output,
                   const std::optional<std::string>& report, Encoding reportEncoding,
                   const std::vector<std::string>& excluded, bool everyPage, unsigned threads) {
    SiteFolder site;
    if (!OpenSiteOrComplain(siteName, site)) return kUsage;
    std::vector<OutputName> outputs;
    if (output) outputs.push_back({"-o", *output, {}});
    if (report) outputs.push_back({"--rapport", *report, {}});
    for (OutputName& name : outputs) {
        const std::string problem = OutputProblem(site, PathFromUtf8(name.typed), name.resolved);
        if (!problem.empty()) {
            Complain(name.typed, problem);
            return kUsage;
        }
    }
    if (outputs.size() == 2 && !outputs[0].resolved.empty() && outputs[0].resolved == outputs[1].resolved) {
        Complain(outputs[1].typed, "-o et --rapport nomment le m\xC3\xAAme fichier");
        return kUsage;
    }

    const SiteWalk walk = WalkSite(site, excluded);
    bool ok = walk.problems.empty();
    for (const std::string& problem : walk.problems) PrintLine(std::cerr, problem);

    OutputFile table;
    std::string error;
    if (!table.Open(PathFromUtf8(output.value_or("-")), error)) {
        Complain(output.value_or("sortie standard"), error);
        return kUsage;
    }
    if (!output) SetStdoutBinary();
    std::string buffer = TableStart();
    bool written = true;
    // Hands the rows so far to the output; the pages' rows are never all held at once.
    const auto flush = [&]() {
        ClearProgress();
        written = written && table.Append(buffer, error);
        buffer.clear();
    };

    std::vector<AuditEntry> audit;
    // One entry a page at most: made room for at once, the entries are never moved as the list grows.
    audit.reserve(walk.pages.size());
    std::vector<std::string> otherNames;
    Progress progress("Lecture des pages", walk.pages.size());
    SiteEvents events;
    events.threads = threads;
    events.progress = [&progress](std::size_t done, std::size_t) { progress.Step(done); };
    ReadSitePages(
        site, walk,
        [&](const PageRead& read) {
            if (!read.sameFileAs.empty()) {
                otherNames.push_back(read.shown + " : m\xC3\xAAme fichier que " + Guillemets(read.sameFileAs) +
                                     " (un lien) : une seule ligne, sous ce premier nom");
                return;
            }
            const ExtractedPage& extracted = read.extracted;
            audit.push_back(AuditEntryOf(read.page, extracted));
            for (const std::string& note : extracted.notes) Complain(read.shown, "note : " + note);
            if (!extracted.problems.empty()) {
                std::string reasons;
                for (const std::string& problem : extracted.problems) reasons += (reasons.empty() ? "" : " ; ") + problem;
                Complain(read.shown, reasons + " : pas de ligne dans le tableau");
                ok = false;
                return;
            }
            AppendTableRow(buffer, read.page, extracted.form);
            if (buffer.size() > 65536) flush();
        },
        events);
    flush();
    AuditOptions options;
    options.skipped = walk.skipped;
    if (!everyPage) options.pagesNamed = 10;
    if (report && !outputs.back().resolved.empty()) {
        options.linkPrefix = ReportLinkPrefix(site, outputs.back().resolved.parent_path());
    }
    // The table goes to disk while the audit is laid out: one waits on the disk, the other on a core.
    // A table not written whole never takes the old one's place: its temporary goes with it.
    std::future<bool> finished =
        std::async(std::launch::async, [&table, &error, written]() { return written && table.Finish(error); });
    const std::string auditText = AuditText(audit, options);
    written = finished.get();
    if (!written) {
        Complain(output.value_or("sortie standard"), error.empty() ? "\xC3\xA9" "criture impossible" : error);
        return kProblems;
    }
    ClearProgress();
    for (const std::string& note : otherNames) PrintLine(std::cerr, "note : " + note);
    PrintText(std::cerr, auditText);
    if (report && !WriteOutput(outputs.back(), AuditHtml(audit, reportEncoding, options))) ok = false;
    return ok ? kDone : kProblems;
}
