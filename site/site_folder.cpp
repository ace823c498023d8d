#include "site_folder.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <thread>

#include "ordered_work.h"
#include "text.h"

namespace {

const char* const kLeavesFolder = "un lien m\xC3\xA8ne hors du dossier du site";
const char* const kLinkLoop = "boucle de liens";
const char* const kNotRegularFile = "ce n'est pas un fichier ordinaire (tube, p\xC3\xA9riph\xC3\xA9rique...)";

// Resolves the deepest existing part of path and puts the rest back after it;
// false with a reason for a loop or a failure other than a missing part.
bool ResolveExistingPart(const fs::path& path, fs::path& resolved, std::string& why) {
    fs::path rest;
    fs::path existing = path;
    for (;;) {
        std::string error;
        switch (ResolvePath(existing, resolved, error)) {
        case ResolveFailure::None:
            resolved /= rest;
            return true;
        case ResolveFailure::Loop:
            why = kLinkLoop;
            return false;
        case ResolveFailure::Other:
            why = error;
            return false;
        case ResolveFailure::Missing:
            break;
        }
        if (!existing.has_relative_path() || existing.filename().empty()) {
            why = "dossier introuvable";
            return false;
        }
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
        if (existing.empty()) existing = ".";
    }
}

// Whether a file name is a page's: .htm or .html, in any case.
bool IsPageName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = AsciiLower(name.substr(dot));
    return extension == ".htm" || extension == ".html";
}

}  // namespace

const ResolvedFolders::Folder* ResolvedFolders::Find(const std::string& folder) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto known = folders_.find(folder);
    return known == folders_.end() ? nullptr : &known->second;
}

const ResolvedFolders::Folder* ResolvedFolders::Add(const std::string& folder, Folder resolved) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return &folders_.emplace(folder, std::move(resolved)).first->second;
}

std::map<std::string, ResolvedFolders::Folder> ResolvedFolders::Copy() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return folders_;
}

bool OpenSiteFolder(std::string_view typed, SiteFolder& site, std::string& error) {
    site = SiteFolder{};
    site.shown = std::string(typed);
    site.root = PathFromUtf8(typed);
#ifdef _WIN32
    site.separator = typed.find('\\') != std::string_view::npos || typed.find('/') == std::string_view::npos ? '\\' : '/';
#endif
    while (site.shown.size() > 1 && (site.shown.back() == '/' || site.shown.back() == '\\')) site.shown.pop_back();
    FileInfo info;
    if (!InspectFile(site.root, info, error)) return false;
    if (info.kind != FileKind::Folder) {
        error = info.kind == FileKind::Missing ? "dossier introuvable" : "ce n'est pas un dossier";
        return false;
    }
    switch (ResolvePath(site.root, site.resolved, error)) {
    case ResolveFailure::None:
        return true;
    case ResolveFailure::Loop:
        error = kLinkLoop;
        return false;
    default:
        return false;
    }
}

std::string ShownPath(const SiteFolder& site, std::string_view page) {
    std::string shown = site.shown;
    if (!shown.empty() && shown.back() != site.separator) shown += site.separator;
    for (const char c : page) shown += c == '/' ? site.separator : c;
    return shown;
}

std::string ReportLinkPrefix(const SiteFolder& site, const fs::path& reportFolder) {
    const fs::path relative = site.resolved.lexically_relative(reportFolder);
    if (relative.empty() || relative == ".") return "";
    std::string url;
    for (const fs::path& part : relative) {
        if (part.empty()) continue;
        url += PercentEncodePath(Utf8FromPath(part));  // a name holds no '/'
        url += '/';
    }
    return url;
}

std::string OutputProblem(const SiteFolder& site, const fs::path& path, fs::path& resolved) {
    resolved.clear();
    if (path == fs::path("-")) return "";
    FileInfo info;
    std::string error;
    if (!InspectFile(path, info, error)) return error;
    if (info.kind == FileKind::Folder) return "c'est un dossier";
    if (info.kind == FileKind::Other) return "";  // a FIFO or a device, written in place
    if (ResolvePath(path, resolved, error) != ResolveFailure::None) {
        fs::path folder;
        const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
        if (ResolvePath(parent, folder, error) != ResolveFailure::None) return "dossier introuvable";
        resolved = folder / path.filename();
    }
    if (InsideSite(site, resolved) && IsPageName(Utf8FromPath(resolved.filename()))) {
        return "c'est une page du site : rien n'est \xC3\xA9" "crit par-dessus";
    }
    return "";
}

bool InsideSite(const SiteFolder& site, const fs::path& resolved) {
    const fs::path root(NameKey(site.resolved));
    const fs::path path(NameKey(resolved));
    auto rootEnd = root.begin();
    auto pathAt = path.begin();
    for (; rootEnd != root.end() && pathAt != path.end(); ++rootEnd, ++pathAt) {
        if (rootEnd->empty()) break;  // a trailing separator
        if (*rootEnd != *pathAt) return false;
    }
    if (rootEnd != root.end() && !rootEnd->empty()) return false;
    return pathAt != path.end();
}

// A folder of the site (relative, '/'), links followed, resolved once for all
// its pages; one that does not exist yet is placed under its deepest existing part.
const ResolvedFolders::Folder* ResolvedFolder(const SiteFolder& site, const std::string& folder, std::string& why) {
    if (const ResolvedFolders::Folder* known = site.resolvedFolders.Find(folder)) return known;
    // Two threads may resolve the same folder at once: both find the same path.
    ResolvedFolders::Folder resolved;
    if (folder.empty()) {
        resolved.resolved = site.resolved;
    } else if (!ResolveExistingPart(site.root / PathFromUtf8(folder), resolved.resolved, why)) {
        return nullptr;
    }
    resolved.pagesInside = InsideSite(site, resolved.resolved) ||
                           fs::path(NameKey(resolved.resolved)) == fs::path(NameKey(site.resolved));
    return site.resolvedFolders.Add(folder, std::move(resolved));
}

// Whether a file name names a file right in the folder it is put after: not empty, no "." or "..",
// nothing that is a root of its own (a drive).
bool IsPlainName(const fs::path& name) {
    return !name.empty() && !name.has_root_path() && name != fs::path(".") && name != fs::path("..");
}

// The folder part of a page's path, '/' between folders; empty at the top.
std::string FolderOfPage(const std::string& page) {
    const std::size_t slash = page.rfind('/');
    return slash == std::string::npos ? std::string() : page.substr(0, slash);
}

std::optional<PagePlace> PlacePage(const SiteFolder& site, const std::string& page, PlaceRule rule, std::string& why) {
    PagePlace place{site.root / PathFromUtf8(page), {}, {}};
    std::string error;
    ResolveFailure failure = ResolveFailure::None;
    std::string ignored;
    const ResolvedFolders::Folder* folder =
        NeedsResolving(place.path) ? nullptr : ResolvedFolder(site, FolderOfPage(page), ignored);
    if (folder != nullptr) {
        place.resolved = folder->resolved / place.path.filename();  // the name itself is no link: one look was enough
    } else {
        failure = ResolvePath(place.path, place.resolved, error);
    }
    switch (failure) {
    case ResolveFailure::None:
        break;
    case ResolveFailure::Loop:
        why = kLinkLoop;
        return std::nullopt;
    case ResolveFailure::Missing:
        if (rule == PlaceRule::MustExist) {
            why = "page introuvable";
            return std::nullopt;
        }
        // A new file there would replace the link rather than make what it names.
        if (IsLinkName(place.path)) {
            why = "lien vers un fichier absent";
            return std::nullopt;
        }
        if (const ResolvedFolders::Folder* resolved = ResolvedFolder(site, FolderOfPage(page), why)) {
            place.resolved = resolved->resolved / place.path.filename();
            break;
        }
        return std::nullopt;
    case ResolveFailure::Other:
        // Some systems cannot open a pipe or a device even to ask where it is.
        why = InspectFile(place.path, place.info, why) && place.info.kind == FileKind::Other ? kNotRegularFile : error;
        return std::nullopt;
    }
    if (!InsideSite(site, place.resolved)) {
        why = kLeavesFolder;
        return std::nullopt;
    }
    if (!InspectFile(place.resolved, place.info, why)) return std::nullopt;
    if (place.info.kind == FileKind::Folder) {
        why = "c'est un dossier";
        return std::nullopt;
    }
    if (place.info.kind == FileKind::Other) {
        why = kNotRegularFile;
        return std::nullopt;
    }
    if (place.info.kind == FileKind::Missing && rule == PlaceRule::MustExist) {
        why = "page introuvable";
        return std::nullopt;
    }
    return place;
}

std::string& PageBuffer() {
    // A page of many megabytes does not keep its room for the pages after it.
    constexpr std::size_t kKept = std::size_t{1} << 20;
    thread_local std::string buffer;
    if (buffer.capacity() > kKept) std::string().swap(buffer);
    buffer.clear();
    return buffer;
}

bool PlaceAndRead(const SiteFolder& site, const std::string& page, std::optional<PagePlace>& place, std::string& bytes,
                  std::string& why) {
    // Most pages in one opening: a name that is no link, in a folder of the site resolved already.
    std::string ignored;
    if (const ResolvedFolders::Folder* folder = ResolvedFolder(site, FolderOfPage(page), ignored)) {
        place.emplace(PagePlace{site.root / PathFromUtf8(page), {}, {}});
        const fs::path name = place->path.filename();
        place->resolved = folder->resolved / name;
        // A plain name stays where its folder is: only another needs the look at the whole path.
        const bool inside = IsPlainName(name) ? folder->pagesInside : InsideSite(site, place->resolved);
        if (inside && ReadFileOfOwnName(place->resolved, bytes, place->info)) return true;
    }
    place = PlacePage(site, page, PlaceRule::MustExist, why);
    return place && ReadRegularFile(place->resolved, bytes, why);
}

bool MatchesPattern(std::string_view pattern, std::string_view path, bool ignoreCase) {
    const auto folded = [ignoreCase](char c) {
        return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // "**" is two steps: before it, where "**/" may still stand for no folder,
    // and within it, once it has taken characters and must end with its '/'.
    enum class Kind { Char, AnyChar, Star, BeforeDoubleStar, DoubleStar };
    struct Step {
        Kind kind;
        char c;
    };
    std::vector<Step> steps;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] == '*' && p + 1 < pattern.size() && pattern[p + 1] == '*') {
            steps.push_back({Kind::BeforeDoubleStar, '*'});
            steps.push_back({Kind::DoubleStar, '*'});
            ++p;
        } else if (pattern[p] == '*') {
            steps.push_back({Kind::Star, '*'});
        } else {
            steps.push_back({pattern[p] == '?' ? Kind::AnyChar : Kind::Char, folded(pattern[p])});
        }
    }
    // Every way through the pattern at once: which steps the path read so far can
    // have reached. Backtracking instead is exponential in the number of "**/".
    const std::size_t end = steps.size();
    const auto addEmptyMatches = [&steps, end](std::vector<char>& reached) {
        for (std::size_t i = 0; i < end; ++i) {
            if (!reached[i] || steps[i].kind == Kind::Char || steps[i].kind == Kind::AnyChar) continue;
            reached[i + 1] = 1;
            if (steps[i].kind == Kind::BeforeDoubleStar && i + 2 < end && steps[i + 2].kind == Kind::Char &&
                steps[i + 2].c == '/') {
                reached[i + 3] = 1;
            }
        }
    };
    std::vector<char> reached(end + 1, 0);
    std::vector<char> next(end + 1, 0);
    reached[0] = 1;
    addEmptyMatches(reached);
    for (char c : path) {
        c = folded(c);
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (std::size_t i = 0; i < end; ++i) {
            if (!reached[i]) continue;
            const Step& step = steps[i];
            const bool stays = step.kind == Kind::DoubleStar || (step.kind == Kind::Star && c != '/');
            const bool moves = (step.kind == Kind::Char && step.c == c) || (step.kind == Kind::AnyChar && c != '/');
            if (stays) next[i] = 1;
            if (moves) next[i + 1] = 1;
            any = any || stays || moves;
        }
        if (!any) return false;
        addEmptyMatches(next);
        reached.swap(next);
    }
    return reached[end] != 0;
}

bool IsExcluded(const std::vector<std::string>& patterns, std::string_view page) {
    if (patterns.empty()) return false;
    // Folded as the file system folds names: the pattern's stars and separators stay as they are.
    const auto folded = [](std::string_view text) {
        return NamesIgnoreCase() ? Utf8FromPath(fs::path(NameKey(PathFromUtf8(text)))) : std::string(text);
    };
    const std::string path = folded(page);
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return MatchesPattern(folded(pattern), path, false); });
}

namespace {

// Reads one folder of a walk (relative, '/'): its pages, problems and left-out names go to part,
// its sub-folders to folders. entries is room to reuse.
void WalkFolder(const SiteFolder& site, const std::vector<std::string>& excluded, const std::string& folder,
                std::vector<FolderEntry>& entries, SiteWalk& part, std::vector<std::string>& folders) {
    std::string error;
    if (!ListFolder(folder.empty() ? site.root : site.root / PathFromUtf8(folder), entries, error)) {
        part.problems.push_back(ShownPath(site, folder) + " : dossier illisible : " + error);
        return;
    }
    for (const FolderEntry& entry : entries) {
        const std::string name = Utf8FromPath(entry.name);
        const bool isFolder = entry.kind == EntryKind::Folder;
        if (!isFolder && (entry.kind == EntryKind::LinkedFolder || !IsPageName(name))) continue;
        std::string relative = folder;
        if (!relative.empty()) relative += '/';
        relative += name;
        // Hidden files and folders, the program's own temporary files, FrontPage's metadata folders.
        const bool frontPage = isFolder && AsciiLower(name).rfind("_vti_", 0) == 0;
        if (name.front() == '.' || frontPage || IsExcluded(excluded, relative)) {
            ++part.skipped;
            continue;
        }
        // A table cell names only UTF-8 paths without line breaks: such a page could never be written back.
        if (!IsValidUtf8(name) || std::any_of(name.begin(), name.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20;
            })) {
            std::string shown = IsValidUtf8(name) ? name : DecodeToUtf8(name, Encoding::Windows1252);
            for (char& c : shown) c = static_cast<unsigned char>(c) < 0x20 ? '?' : c;
            std::string problem = ShownPath(site, relative.substr(0, relative.size() - name.size()) + shown);
            problem += " : nom illisible dans un tableau (pas en UTF-8, ou caract\xC3\xA8re de contr\xC3\xB4le) : renommez-le";
            part.problems.push_back(std::move(problem));
            continue;
        }
        // A page name that leads to no page: said, never passed over.
        const char* unreadable = entry.kind == EntryKind::Special      ? kNotRegularFile
                                 : entry.kind == EntryKind::BrokenLink ? "lien vers un fichier absent"
                                 : entry.kind == EntryKind::LinkLoop   ? kLinkLoop
                                                                       : nullptr;
        if (unreadable != nullptr) {
            part.problems.push_back(ShownPath(site, relative) + " : " + unreadable + " : pas de ligne dans le tableau");
        } else if (isFolder) {
            folders.push_back(relative);
        } else {
            part.pages.push_back(relative);
        }
    }
}

}  // namespace

SiteWalk WalkSite(const SiteFolder& site, const std::vector<std::string>& excluded,
                  const std::function<bool()>& stopRequested) {
    // The folders are read by two threads at once: most of a walk is the system reading folders, and
    // what they give is sorted at the end, whatever order they were read in. Only the calling thread
    // asks whether to stop.
    std::mutex mutex;
    std::condition_variable changed;  // folders to read, one read less under way, or the walk stopping
    std::vector<std::string> pending{""};  // folders to read, relative, '/'
    std::size_t reading = 0;               // folders being read
    bool stopping = false;
    const auto walker = [&](SiteWalk& part, bool mayStop) {
        std::vector<FolderEntry> entries;
        std::vector<std::string> folders;
        for (;;) {
            std::string folder;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stopping || !pending.empty() || reading == 0; });
                if (stopping || pending.empty()) return;  // stopped, or every folder read
                folder = std::move(pending.back());
                pending.pop_back();
                ++reading;
            }
            const bool stop = mayStop && stopRequested && stopRequested();
            folders.clear();
            if (!stop) WalkFolder(site, excluded, folder, entries, part, folders);
            {
                const std::lock_guard<std::mutex> lock(mutex);
                stopping = stopping || stop;
                for (std::string& found : folders) pending.push_back(std::move(found));
                --reading;
            }
            changed.notify_all();
        }
    };
    SiteWalk walk;
    if (MachineThreads() < 2) {
        walker(walk, true);
    } else {
        SiteWalk helped;
        std::exception_ptr failed;
        std::thread helper([&] {
            try {
                walker(helped, false);
            } catch (...) {
                failed = std::current_exception();
                const std::lock_guard<std::mutex> lock(mutex);
                stopping = true;
            }
            changed.notify_all();
        });
        try {
            walker(walk, true);
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                stopping = true;
            }
            changed.notify_all();
            helper.join();
            throw;
        }
        helper.join();
        if (failed) std::rethrow_exception(failed);
        walk.pages.insert(walk.pages.end(), std::make_move_iterator(helped.pages.begin()),
                          std::make_move_iterator(helped.pages.end()));
        walk.problems.insert(walk.problems.end(), std::make_move_iterator(helped.problems.begin()),
                             std::make_move_iterator(helped.problems.end()));
        walk.skipped += helped.skipped;
    }
    std::sort(walk.pages.begin(), walk.pages.end());
    std::sort(walk.problems.begin(), walk.problems.end());
    return walk;
}
