#include "site_folder.h"

#include <algorithm>

namespace {

// ASCII lower case of a path's text, for systems whose names ignore case.
fs::path::string_type Folded(const fs::path& path) {
    fs::path::string_type text = path.native();
    if (NamesIgnoreCase()) {
        for (auto& c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<fs::path::value_type>(c - 'A' + 'a');
        }
    }
    return text;
}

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

}  // namespace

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

bool InsideSite(const SiteFolder& site, const fs::path& resolved) {
    const fs::path root(Folded(site.resolved));
    const fs::path path(Folded(resolved));
    auto rootEnd = root.begin();
    auto pathAt = path.begin();
    for (; rootEnd != root.end() && pathAt != path.end(); ++rootEnd, ++pathAt) {
        if (rootEnd->empty()) break;  // a trailing separator
        if (*rootEnd != *pathAt) return false;
    }
    if (rootEnd != root.end() && !rootEnd->empty()) return false;
    return pathAt != path.end();
}

std::optional<PagePlace> PlacePage(const SiteFolder& site, const std::string& page, PlaceRule rule, std::string& why) {
    PagePlace place{site.root / PathFromUtf8(page), {}, {}};
    std::string error;
    switch (ResolvePath(place.path, place.resolved, error)) {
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
        if (!ResolveExistingPart(place.path, place.resolved, why)) return std::nullopt;
        break;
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

SiteWalk WalkSite(const SiteFolder& site, const std::function<bool()>& stopRequested) {
    SiteWalk walk;
    std::vector<std::string> pending{""};  // folders to read, relative, '/'
    std::vector<FolderEntry> entries;
    while (!pending.empty()) {
        if (stopRequested && stopRequested()) break;
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        std::string error;
        if (!ListFolder(folder.empty() ? site.root : site.root / PathFromUtf8(folder), entries, error)) {
            walk.problems.push_back(ShownPath(site, folder) + " : dossier illisible : " + error);
            continue;
        }
        for (const FolderEntry& entry : entries) {
            const std::string name = Utf8FromPath(entry.name);
            const std::string relative = folder.empty() ? name : folder + "/" + name;
            if (entry.isFolder) {
                pending.push_back(relative);
                continue;
            }
            if (!entry.isFile) continue;
            const std::size_t dot = name.rfind('.');
            if (dot == std::string::npos) continue;
            std::string extension = name.substr(dot);
            for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (extension == ".htm" || extension == ".html") walk.pages.push_back(relative);
        }
    }
    std::sort(walk.pages.begin(), walk.pages.end());
    std::sort(walk.problems.begin(), walk.problems.end());
    return walk;
}
