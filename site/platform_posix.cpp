// The operating-system layer on POSIX systems.
#include "platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's reason for a failure, in French.
std::string SystemReason(int code) {
    // Gives the French text for each listed errno value; EACCES with EPERM and EMFILE with ENFILE
    // share one text, and any code not listed falls to the default, which appends the number
    // itself so the user still sees which failure it was.
    switch (code) {
    case ENOSPC: return "disque plein";
    case EDQUOT: return "quota du disque atteint";
    case EACCES:
    case EPERM: return "acc\xC3\xA8s refus\xC3\xA9";
    case ENOENT: return "fichier ou dossier introuvable";
    case EROFS: return "disque en lecture seule";
    case EBUSY: return "fichier occup\xC3\xA9";
    // The literal is split in two because "e" is a hex digit: written as one piece, it would be
    // read as part of the preceding \x escape.
    case EIO: return "erreur d'entr\xC3\xA9" "e-sortie du disque";
    case ENAMETOOLONG: return "nom trop long";
    case EISDIR: return "c'est un dossier";
    case ENOTDIR: return "un \xC3\xA9l\xC3\xA9ment du chemin n'est pas un dossier";
    case EEXIST: return "le fichier existe d\xC3\xA9j\xC3\xA0";
    case ELOOP: return "boucle de liens";
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    case ENOMEM: return "m\xC3\xA9moire insuffisante";
    case EXDEV: return "pas sur le m\xC3\xAAme disque";
    case ETXTBSY: return "fichier en cours d'utilisation";
    case EFBIG: return "fichier trop grand";
    default: return "erreur syst\xC3\xA8me " + std::to_string(code);
    }
}

// The folder a path names for the system: "." for a bare name.
fs::path FolderOf(const fs::path& path) {
    // A bare name such as "page.html" has an empty parent, which no system call accepts as a
    // folder, hence "."; "a/page.html" gives "a".
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Loops because write may take fewer bytes than asked; EINTR retries, and a zero count counts as
// failure so the loop cannot spin without progress. On failure errno is left for the caller's
// SystemReason.
bool WriteAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Flushes every file system that holds one of the paths: one call each, far
// cheaper than flushing file by file where the system has syncfs.
bool FlushFileSystemsOf(const std::vector<fs::path>& paths, bool folders, std::string& error) {
    // Device ids already flushed, so that on Linux each file system gets one syncfs.
    std::set<dev_t> done;
    for (const fs::path& path : paths) {
        struct stat info {};
        // A path that cannot be looked at is skipped rather than reported.
        if (stat(path.c_str(), &info) != 0) continue;
#ifdef __linux__
        // Only on Linux is a second path on a known device skipped; elsewhere each path gets its
        // own fsync. Three files on one disk and one on another give two syncfs calls on Linux,
        // four fsyncs elsewhere.
        if (!done.insert(info.st_dev).second) continue;
#endif
        // With folders, O_DIRECTORY makes the open fail on anything but a folder, and flushing
        // that descriptor covers the folder's entries.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (folders ? O_DIRECTORY : 0));
        if (fd < 0) {
            error = "vidage sur disque impossible : " + SystemReason(errno);
            return false;
        }
#ifdef __linux__
        const bool ok = syncfs(fd) == 0;
#else
        const bool ok = fsync(fd) == 0;
#endif
        // The reason is taken before close, which could change errno.
        if (!ok) error = "vidage sur disque impossible : " + SystemReason(errno);
        close(fd);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// POSIX paths are byte strings, so UTF-8 text passes through unchanged, and back again in
// Utf8FromPath.
fs::path PathFromUtf8(std::string_view text) { return fs::path(std::string(text)); }

std::string Utf8FromPath(const fs::path& path) { return path.string(); }

// The arguments are already bytes as the system gave them; each is copied as it stands.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

void PrepareConsole() {}

bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }

// POSIX never turns LF into CR LF on output, so there is nothing to change.
void SetStdoutBinary() {}

bool InspectFile(const fs::path& path, FileInfo& info, std::string& error) {
    // Reset first, so that a missing file comes back as kind Missing with zero sizes, and ENOENT
    // counts as success.
    info = FileInfo{};
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        error = SystemReason(errno);
        return false;
    }
    // stat follows links, so a link to a regular file reports Regular; FIFOs, devices and sockets
    // are Other.
    info.kind = S_ISREG(status.st_mode) ? FileKind::Regular : S_ISDIR(status.st_mode) ? FileKind::Folder : FileKind::Other;
    info.volume = static_cast<std::uint64_t>(status.st_dev);
    info.index = static_cast<std::uint64_t>(status.st_ino);
    info.size = static_cast<std::uint64_t>(status.st_size);
#ifdef __linux__
    // Nanoseconds on Linux (1 s and 5 ns give 1000000005), whole seconds elsewhere; values are
    // comparable only within one build.
    info.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#else
    info.modified = static_cast<std::int64_t>(status.st_mtime);
#endif
    // Only the owner's write bit is read, whatever rights this process has.
    info.readOnly = (status.st_mode & S_IWUSR) == 0;
    return true;
}

ResolveFailure ResolvePath(const fs::path& path, fs::path& resolved, std::string& error) {
    // realpath writes at most PATH_MAX bytes here, following every link and removing "." and "..".
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) != nullptr) {
        resolved = buffer;
        return ResolveFailure::None;
    }
    // errno is saved before SystemReason builds strings; the reason is set for every failure,
    // Missing included.
    const int code = errno;
    error = SystemReason(code);
    if (code == ENOENT) return ResolveFailure::Missing;
    if (code == ELOOP) return ResolveFailure::Loop;
    return ResolveFailure::Other;
}

bool NeedsResolving(const fs::path& path) {
    struct stat own {};
    // True when lstat fails for any reason or when the name itself is a link; the folders above it
    // are not checked.
    return lstat(path.c_str(), &own) != 0 || S_ISLNK(own.st_mode);
}

// POSIX names compare byte for byte.
bool NamesIgnoreCase() { return false; }

bool ListFolder(const fs::path& folder, std::vector<FolderEntry>& entries, std::string& error) {
    entries.clear();
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        error = SystemReason(errno);
        return false;
    }
    const int fd = dirfd(directory);
    // Cleared so that the end of the folder, where readdir returns null and leaves errno alone, is
    // told apart from a read error.
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat own {};
        // Looked at relative to the open folder without following links; an entry that vanished
        // since readdir is skipped.
        if (fstatat(fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
        FolderEntry item;
        item.name = std::string(name);
        if (S_ISLNK(own.st_mode)) {
            struct stat target {};
            // Follows the link; when that fails (a dangling link or a loop), nothing about its
            // target is recorded.
            if (fstatat(fd, entry->d_name, &target, 0) == 0) {
                item.isLinkedFolder = S_ISDIR(target.st_mode);
                item.isFile = S_ISREG(target.st_mode);
            }
        } else {
            item.isFolder = S_ISDIR(own.st_mode);
            item.isFile = S_ISREG(own.st_mode);
        }
        entries.push_back(std::move(item));
        // Reset after each entry, since fstatat or the push may have set errno.
        errno = 0;
    }
    const int code = errno;
    closedir(directory);
    if (code != 0) {
        error = SystemReason(code);
        return false;
    }
    return true;
}

bool ReadRegularFile(const fs::path& path, std::string& bytes, std::string& error) {
    // Opened without waiting (a FIFO would block), then refused unless it is a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "lecture impossible : " + SystemReason(errno);
        return false;
    }
    struct stat info {};
    // fstat on the open descriptor checks the file actually being read, not a name that may since
    // lead elsewhere.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? "c'est un dossier" : "ce n'est pas un fichier ordinaire";
        close(fd);
        return false;
    }
    // The size is only a first guess: a file of 10 bytes that grows to 12 fills the buffer, then 2
    // bytes arrive through more and are appended, then a zero read ends the loop with 12.
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    bool failed = false;
    char more[4096];  // a file that grew since its size was read: the rest, piece by piece
    for (;;) {
        const bool full = done == bytes.size();
        const ssize_t count = full ? read(fd, more, sizeof more) : read(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) failed = true;
        if (count <= 0) break;
        if (full) bytes.append(more, static_cast<std::size_t>(count));
        done += static_cast<std::size_t>(count);
    }
    const int code = errno;
    close(fd);
    // Trims when the file shrank: 10 expected and 7 read leave 7 bytes.
    bytes.resize(done);
    if (failed) error = "lecture interrompue : " + SystemReason(code);
    return !failed;
}

bool WriteTemporaryBeside(const fs::path& target, std::string_view bytes, bool flushNow, fs::path& temporary,
                          std::string& error) {
    temporary = TemporaryBeside(target);
    struct stat info {};
    // The target's status is taken first so that an existing target passes its mode, and under
    // root its owner, to the temporary.
    const bool exists = stat(target.c_str(), &info) == 0;
    // O_EXCL makes creation fail if the name exists, so no other file is ever overwritten; 0644,
    // before the umask, is for a target that does not exist.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cr\xC3\xA9" "ation du fichier temporaire impossible : " + SystemReason(errno);
        return false;
    }
    bool ok = true;
    if (exists) {
        // 07777 keeps the permission bits together with setuid, setgid and sticky, and drops the
        // file-type bits.
        ok = fchmod(fd, info.st_mode & 07777) == 0;
        // Only root may give the file back to another owner; others keep theirs.
        static const bool root = geteuid() == 0;
        // Computed once per process; chown runs only when a file root creates would not already
        // have the target's owner and group.
        if (ok && root && (info.st_uid != 0 || info.st_gid != getegid()) && fchown(fd, info.st_uid, info.st_gid) != 0)
            ok = false;
    }
    // Nothing is written after a failed chmod or chown; fsync runs only when flushNow.
    ok = ok && WriteAll(fd, bytes) && (!flushNow || fsync(fd) == 0);
    if (!ok) error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
    // A close error is reported only when nothing failed before, so the first reason is kept.
    if (close(fd) != 0 && ok) {
        error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
        ok = false;
    }
    // A failed temporary is removed, so no partial file is left beside the target.
    if (!ok) unlink(temporary.c_str());
    return ok;
}

bool FlushFiles(const std::vector<fs::path>& files, std::string& error) {
    return FlushFileSystemsOf(files, false, error);
}

bool RenameOver(const fs::path& temporary, const fs::path& target, std::string& error) {
    // rename replaces the target in one step; temporary and target sit in one folder, so they are
    // on one file system.
    if (rename(temporary.c_str(), target.c_str()) == 0) return true;
    error = "remplacement impossible : " + SystemReason(errno);
    return false;
}

bool FlushFolders(const std::vector<fs::path>& folders, std::string& error) {
    return FlushFileSystemsOf(folders, true, error);
}

// True also when the file was already missing.
bool RemoveFile(const fs::path& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

bool CreateFolders(const fs::path& folder, std::string& error) {
    std::error_code code;
    // create_directories also succeeds when the folder already exists.
    fs::create_directories(folder, code);
    if (code) error = SystemReason(code.value());
    return !code;
}

FolderLock::~FolderLock() { Release(); }

bool FolderLock::Take(const fs::path& folder, bool& busy, std::string& error) {
    busy = false;
    // A lock on the folder itself: nothing is created in the site, and the
    // system drops it when the process ends, killed or not.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemReason(errno);
        return false;
    }
    // LOCK_NB returns at once instead of waiting; EWOULDBLOCK alone marks the folder as busy, and
    // the reason is set in both cases.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        error = SystemReason(errno);
        close(fd);
        return false;
    }
    // The descriptor stays open: the lock lasts until Release closes it or the process ends.
    handle_ = fd;
    return true;
}

void FolderLock::Release() {
    // The -1 guard makes a second Release, or the destructor after one, do nothing.
    if (handle_ < 0) return;
    close(static_cast<int>(handle_));
    handle_ = -1;
}

OutputFile::~OutputFile() {
    // Standard output is never closed; a temporary still named here was not finished and is
    // removed.
    if (handle_ >= 0 && !standardOutput_) close(static_cast<int>(handle_));
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::Open(const fs::path& path, std::string& error) {
    if (path == "-") {
        standardOutput_ = true;
        handle_ = STDOUT_FILENO;
        return true;
    }
    struct stat info {};
    // stat follows links, so a link to a FIFO is written in place; when stat fails, as for a new
    // file, the temporary route is taken.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            error = "c'est un dossier";
            return false;
        }
        // A FIFO, a terminal, /dev/stdout...: written in place, never replaced.
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
            return false;
        }
        handle_ = fd;
        return true;
    }
    // A regular file, or a new one: a temporary beside the file a link leads to.
    target_ = path;
    fs::path resolved;
    std::string ignored;
    // When resolving fails, as for a file not yet made, the path as given is the target; for a
    // link, the temporary sits beside what it leads to, so the rename replaces that file and the
    // link stays.
    if (ResolvePath(path, resolved, ignored) == ResolveFailure::None) target_ = resolved;
    temporary_ = TemporaryBeside(target_);
    const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cr\xC3\xA9" "ation du fichier impossible : " + SystemReason(errno);
        // Cleared so the destructor does not remove a file this object did not create: O_EXCL
        // failing means the name is someone else's.
        temporary_.clear();
        return false;
    }
    // The mode is copied only when the target exists, and a failure here is not reported.
    if (stat(target_.c_str(), &info) == 0) (void)fchmod(fd, info.st_mode & 07777);
    handle_ = fd;
    return true;
}

bool OutputFile::Append(std::string_view bytes, std::string& error) {
    if (WriteAll(static_cast<int>(handle_), bytes)) return true;
    error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
    return false;
}

bool OutputFile::Finish(std::string& error) {
    // Standard output and outputs written in place have nothing to flush or rename, so they finish
    // at once.
    if (standardOutput_ || temporary_.empty()) return true;
    const int fd = static_cast<int>(handle_);
    // Set before closing so the destructor cannot close the descriptor a second time.
    handle_ = -1;
    bool ok = fsync(fd) == 0;
    if (!ok) error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
    if (close(fd) != 0 && ok) {
        error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
        ok = false;
    }
    // Renamed only when flush and close both succeeded; otherwise temporary_ stays set, so the
    // destructor removes it and the target is left as it was.
    ok = ok && RenameOver(temporary_, target_, error);
    if (ok) {
        temporary_.clear();
        // The folder is flushed so that the new name itself survives a crash.
        ok = FlushFolders({FolderOf(target_)}, error);
    }
    return ok;
}
