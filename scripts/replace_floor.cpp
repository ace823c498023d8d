// replace_floor SITE: the least work any program must do to rewrite every
// page of a site durably and atomically, the floor that bench-lot.py sets
// `zelvoria-lot appliquer` against. Copying the site is no such floor: a copy
// writes new files, while a replacement also frees the old pages' blocks,
// which costs more on a file system that discards them on delete.
//
// Every .htm/.html file under SITE is read and written, with 300 more bytes
// after its first line, into a new temporary beside it (with the page's
// permissions); then one syncfs per file system, the renames over the pages
// by 4 threads, and one syncfs per file system for the folders. No parsing.
// Prints nothing but errors; exit status 1 on any failure, 2 on a wrong
// command line. Linux only.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Staged {
    std::string temporary;
    std::string page;
};

// Prints what failed, on which path, and the system's reason.
bool Fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "replace_floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return false;
}

// True when the name ends with .htm or .html.
bool IsPage(const std::string& name) {
    const auto endsWith = [&name](const char* tail) {
        const std::size_t n = std::strlen(tail);
        return name.size() > n && name.compare(name.size() - n, n, tail) == 0;
    };
    return endsWith(".htm") || endsWith(".html");
}

// Appends the pages under folder (links not followed) to pages.
bool Walk(const std::string& folder, std::vector<std::string>& pages) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return Fail("cannot open folder", folder);
    bool ok = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            ok = Fail("cannot stat", path);
        } else if (S_ISDIR(info.st_mode)) {
            ok = Walk(path, pages) && ok;
        } else if (S_ISREG(info.st_mode) && IsPage(name)) {
            pages.push_back(path);
        }
    }
    closedir(dir);
    return ok;
}

// Writes all of bytes to fd.
bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t count = write(fd, bytes, size);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// Reads the page and writes it, 300 bytes longer, into a new temporary beside it.
bool Stage(const std::string& page, std::mt19937_64& random, std::vector<Staged>& staged,
           std::map<dev_t, std::string>& fileSystems) {
    const int in = open(page.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail("cannot open", page);
    struct stat info {};
    std::string bytes;
    bool ok = fstat(in, &info) == 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t count = read(in, &bytes[done], bytes.size() - done);
            if (count < 0 && errno == EINTR) continue;
            ok = count > 0;
            if (ok) done += static_cast<std::size_t>(count);
        }
    }
    close(in);
    if (!ok) return Fail("cannot read", page);

    char name[40];
    std::snprintf(name, sizeof name, ".zelvoria-%016llx.tmp", static_cast<unsigned long long>(random()));
    const std::string temporary = page.substr(0, page.rfind('/') + 1) + name;
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return Fail("cannot create", temporary);
    static const std::string extra = "<!--" + std::string(292, ' ') + "-->\n";
    const std::size_t newline = bytes.find('\n');
    const std::size_t cut = newline == std::string::npos ? bytes.size() : newline + 1;
    ok = fchmod(out, info.st_mode & 07777) == 0 && WriteAll(out, bytes.data(), cut) &&
         WriteAll(out, extra.data(), extra.size()) && WriteAll(out, bytes.data() + cut, bytes.size() - cut);
    if (close(out) != 0) ok = false;
    if (!ok) {
        Fail("cannot write", temporary);
        unlink(temporary.c_str());
        return false;
    }
    staged.push_back({temporary, page});
    fileSystems.emplace(info.st_dev, page.substr(0, page.rfind('/')));
    return true;
}

// Calls syncfs on the file system of each folder.
bool FlushFileSystems(const std::map<dev_t, std::string>& fileSystems) {
    for (const auto& fileSystem : fileSystems) {
        const int fd = open(fileSystem.second.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Fail("cannot open", fileSystem.second);
        const bool ok = syncfs(fd) == 0;
        close(fd);
        if (!ok) return Fail("cannot flush the file system of", fileSystem.second);
    }
    return true;
}

}  // namespace

// Rewrites every page of the site named on the command line, as described above.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: replace_floor SITE\n");
        return 2;
    }
    std::string site = argv[1];
    while (site.size() > 1 && site.back() == '/') site.pop_back();
    std::vector<std::string> pages;
    if (!Walk(site, pages)) return 1;

    std::mt19937_64 random{std::random_device{}()};
    std::vector<Staged> staged;
    staged.reserve(pages.size());
    std::map<dev_t, std::string> fileSystems;  // one folder of each file system the pages are on
    for (const std::string& page : pages) {
        if (!Stage(page, random, staged, fileSystems)) {
            for (const Staged& file : staged) unlink(file.temporary.c_str());
            return 1;
        }
    }
    if (!FlushFileSystems(fileSystems)) return 1;

    const std::size_t workers = 4;
    std::vector<char> failed(staged.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker]() {
            for (std::size_t i = worker; i < staged.size(); i += workers) {
                if (rename(staged[i].temporary.c_str(), staged[i].page.c_str()) != 0) {
                    Fail("cannot rename over", staged[i].page);
                    failed[i] = 1;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    bool ok = FlushFileSystems(fileSystems);
    for (const char f : failed) ok = ok && f == 0;
    return ok ? 0 : 1;
}
