// A site's folder, opened once: where its pages are, which may be written, and
// how they are named in messages.
#ifndef ZELVORIA_SITE_SITE_FOLDER_H
#define ZELVORIA_SITE_SITE_FOLDER_H

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

// Sub-folders of a site already resolved (relative, '/'), so that a page costs
// one look at its own name; the threads placing pages at once share it.
class ResolvedFolders {
public:
    // A folder, links followed, and whether a page right in it (a plain name) stays inside the site.
    struct Folder {
        fs::path resolved;
        bool pagesInside = false;
    };
    ResolvedFolders() = default;
    ResolvedFolders(const ResolvedFolders& other) : folders_(other.Copy()) {}
    // Not while another thread uses the folders: the entries found before are gone.
    ResolvedFolders& operator=(const ResolvedFolders& other) {
        if (this != &other) {
            std::map<std::string, Folder> copy = other.Copy();
            const std::lock_guard<std::mutex> lock(mutex_);
            folders_.swap(copy);
        }
        return *this;
    }
    // The folder, or null. An entry stays as it was added until the folders are assigned: what is
    // found is read without a copy.
    const Folder* Find(const std::string& folder) const;
    // Adds the folder unless it is known already; the entry kept either way.
    const Folder* Add(const std::string& folder, Folder resolved) const;

private:
    std::map<std::string, Folder> Copy() const;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Folder> folders_;
};

struct SiteFolder {
    fs::path root;          // as the user gave it
    std::string shown;      // as the user typed it, UTF-8, for messages
    char separator = '/';   // the one the user typed, for messages
    fs::path resolved;      // the folder itself, links followed
    ResolvedFolders resolvedFolders;
};

// Opens the folder the user named (UTF-8); false with a French reason when it is no folder.
bool OpenSiteFolder(std::string_view typed, SiteFolder& site, std::string& error);

// A page of the site as messages name it: what the user typed, then the page, one separator.
std::string ShownPath(const SiteFolder& site, std::string_view page);

// Where a page of the site lives, once checked to stay inside the folder.
struct PagePlace {
    fs::path path;      // the page as the table names it
    fs::path resolved;  // the file really read and written, links followed
    FileInfo info;      // of the resolved file (kind Missing for a new one)
};

enum class PlaceRule { MustExist, MayBeNew };

// Finds a page (relative, '/' between folders) in the site; nothing, with a
// French reason, when it leaves the folder, loops, or is not a regular file.
std::optional<PagePlace> PlacePage(const SiteFolder& site, const std::string& page, PlaceRule rule, std::string& why);

// The calling thread's buffer for the page it reads, empty, kept from page to page: tens of thousands of
// page-sized blocks made and freed among the values a reading keeps would leave the heap full of holes
// (some 8 MB at 40,000 pages under Wine). Valid until the thread's next call.
std::string& PageBuffer();

// A page that must exist placed (as PlacePage places it) and read whole;
// false with a French reason when it was not read, place set when it was placed.
bool PlaceAndRead(const SiteFolder& site, const std::string& page, std::optional<PagePlace>& place, std::string& bytes,
                  std::string& why);

// What a walk of the site found.
struct SiteWalk {
    std::vector<std::string> pages;     // every .htm and .html file, relative, '/', in the walk's order
    std::vector<std::string> problems;  // folders that could not be read: "<shown path> : <reason>"
    std::size_t skipped = 0;            // folders and files left out: hidden, FrontPage's, excluded
};

// Whether a path relative to the site ('/' between folders) matches a pattern:
// '*' and '?' within one name, '**' across folders ("**/" also matches none).
bool MatchesPattern(std::string_view pattern, std::string_view path, bool ignoreCase);

// Whether a page (relative, '/') matches one of the --exclure patterns, names
// compared as the system compares them.
bool IsExcluded(const std::vector<std::string>& patterns, std::string_view page);

// Every page under the site's folder, in bytewise order of their paths. Links
// to folders are not followed; names starting with '.', folders named _vti_*
// (FrontPage's own files) and whatever matches one of excluded are skipped.
SiteWalk WalkSite(const SiteFolder& site, const std::vector<std::string>& excluded = {},
                  const std::function<bool()>& stopRequested = {});

// Where a report in reportFolder (resolved) finds the site's pages: a relative
// URL, each part percent-encoded, ending with '/'; empty when it is the same
// folder or none can be written (another drive).
std::string ReportLinkPrefix(const SiteFolder& site, const fs::path& reportFolder);

// Why an output the user named (a table, a report) may not be written at
// path, or empty: a page of the site stays the site's. resolved receives the
// file it lands on, links followed (empty for standard output, a FIFO or a device).
std::string OutputProblem(const SiteFolder& site, const fs::path& path, fs::path& resolved);

// Whether a resolved path lies strictly inside the site's folder.
bool InsideSite(const SiteFolder& site, const fs::path& resolved);

#endif
