// The system calls on POSIX systems.
#include "system.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Maps an errno value to the shared list and keeps the number, so Other can still show it. Several
// codes share one kind: EACCES and EPERM are both AccessDenied, and ENXIO and ENODEV are both
// NotRegular. EWOULDBLOCK is what a nonblocking flock reports when another open holds the lock,
// hence LockHeld.
SystemFailure FailureOf(int code) {
    switch (code) {
    case ENOENT: return {SystemError::NotFound, code};
    case EACCES:
    case EPERM: return {SystemError::AccessDenied, code};
    case EROFS: return {SystemError::ReadOnlyDisk, code};
    case ENOSPC: return {SystemError::DiskFull, code};
    case EDQUOT: return {SystemError::QuotaReached, code};
    case EBUSY:
    case ETXTBSY: return {SystemError::Busy, code};
    case EWOULDBLOCK: return {SystemError::LockHeld, code};
    case EIO: return {SystemError::IoError, code};
    case ENAMETOOLONG: return {SystemError::NameTooLong, code};
    case EISDIR: return {SystemError::IsFolder, code};
    case ENOTDIR: return {SystemError::NotFolder, code};
    case EEXIST: return {SystemError::Exists, code};
    case ELOOP: return {SystemError::LinkLoop, code};
    case EMFILE:
    case ENFILE: return {SystemError::TooManyOpen, code};
    case ENOMEM: return {SystemError::NoMemory, code};
    case EXDEV: return {SystemError::OtherDisk, code};
    case EFBIG: return {SystemError::FileTooBig, code};
    case ENXIO:
    case ENODEV: return {SystemError::NotRegular, code};
    default: return {SystemError::Other, code};
    }
}

// Reads errno, so it must run right after the failing call and before anything else that may
// change errno, such as close. It returns false so that a call site can write "ok ||
// Fail(failure)".
bool Fail(SystemFailure& failure) {
    failure = FailureOf(errno);
    return false;
}

int Fd(sys::Handle handle) { return static_cast<int>(handle); }

// volume and index come from st_dev and st_ino, and together they tell one file under several
// names. modified is in nanoseconds on Linux but whole seconds elsewhere; for example, 5 s and 7
// ns becomes 5000000007. readOnly looks only at the owner's write bit.
void Describe(const struct stat& status, FileInfo& info) {
    info.kind = S_ISREG(status.st_mode) ? FileKind::Regular : S_ISDIR(status.st_mode) ? FileKind::Folder : FileKind::Other;
    info.volume = static_cast<std::uint64_t>(status.st_dev);
    info.index = static_cast<std::uint64_t>(status.st_ino);
    info.size = static_cast<std::uint64_t>(status.st_size);
    info.links = static_cast<std::uint64_t>(status.st_nlink);
#ifdef __linux__
    info.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#else
    info.modified = static_cast<std::int64_t>(status.st_mtime);
#endif
    info.readOnly = (status.st_mode & S_IWUSR) == 0;
}

// Whether a folder's entry tells by itself that it is a regular file or a
// folder (no link): most file systems say so, sparing a look at each entry.
bool ToldPlainKind(const dirent& entry, EntryKind& kind) {
#ifdef DT_REG
    // DT_UNKNOWN, DT_LNK and the other types return false, and the caller then looks at the entry
    // itself.
    if (entry.d_type == DT_REG) kind = EntryKind::File;
    if (entry.d_type == DT_DIR) kind = EntryKind::Folder;
    return entry.d_type == DT_REG || entry.d_type == DT_DIR;
#else
    return false;
#endif
}

}  // namespace

// POSIX paths are bytes, so the UTF-8 text goes in unchanged, with no conversion.
fs::path PathFromUtf8(std::string_view text) { return fs::path(std::string(text)); }

std::string Utf8FromPath(const fs::path& path) { return path.string(); }

// The arguments are copied byte for byte as the system gave them.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

void PrepareConsole() {
    // Past a size limit (ulimit -f), write then fails with EFBIG, which is named.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }

// POSIX streams have no text mode, so there is nothing to switch.
void SetStdoutBinary() {}

bool NamesIgnoreCase() { return false; }

namespace sys {

// Follows links. A missing name returns true with info left at its reset default, and any other
// error returns false.
bool Stat(const fs::path& path, FileInfo& info, SystemFailure& failure) {
    info = FileInfo{};
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return errno == ENOENT || Fail(failure);
    Describe(status, info);
    return true;
}

// A failing lstat also counts as "may be a link", so a name that cannot be examined is never taken
// as plain.
bool MayBeLink(const fs::path& path) {
    struct stat own {};
    return lstat(path.c_str(), &own) != 0 || S_ISLNK(own.st_mode);
}

// Unlike MayBeLink, a failing lstat gives false here.
bool IsLink(const fs::path& path) {
    struct stat own {};
    return lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
}

// failure is filled for every error, Missing and Loop included, so the caller still has a reason
// to show.
ResolveFailure Resolve(const fs::path& path, fs::path& resolved, SystemFailure& failure) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) != nullptr) {
        resolved = buffer;
        return ResolveFailure::None;
    }
    failure = FailureOf(errno);
    if (errno == ENOENT) return ResolveFailure::Missing;
    if (errno == ELOOP) return ResolveFailure::Loop;
    return ResolveFailure::Other;
}

// readdir returns null both at the end and on an error. errno is therefore cleared before each
// call, and only a nonzero errno after the loop means failure.
bool List(const fs::path& folder, std::vector<FolderEntry>& entries, SystemFailure& failure) {
    entries.clear();
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) return Fail(failure);
    const int fd = dirfd(directory);
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry item;
        item.name = std::string(name);
        struct stat own {};
        struct stat target {};
        // The checks go cheapest first: d_type, then the entry itself without following, then its
        // target.
        if (ToldPlainKind(*entry, item.kind)) {
            // no look at the entry itself
        } else if (fstatat(fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that cannot be examined, for example one removed since readdir listed it,
            // is listed as Special.
            item.kind = EntryKind::Special;
        } else if (!S_ISLNK(own.st_mode)) {
            item.kind = S_ISDIR(own.st_mode) ? EntryKind::Folder : S_ISREG(own.st_mode) ? EntryKind::File : EntryKind::Special;
        } else if (fstatat(fd, entry->d_name, &target, 0) != 0) {
            // ELOOP means a link cycle; any other failure to reach the target is a broken link.
            item.kind = errno == ELOOP ? EntryKind::LinkLoop : EntryKind::BrokenLink;
        } else {
            // A link to a folder is LinkedFolder, kept apart from Folder, while a link to a
            // regular file is simply File.
            item.kind = S_ISDIR(target.st_mode)   ? EntryKind::LinkedFolder
                        : S_ISREG(target.st_mode) ? EntryKind::File
                                                  : EntryKind::Special;
        }
        entries.push_back(std::move(item));
        // The fstatat calls above may have set errno, and a stale value must not look like a
        // readdir error.
        errno = 0;
    }
    // Saved before closedir, which may change errno.
    const int code = errno;
    closedir(directory);
    if (code == 0) return true;
    failure = FailureOf(code);
    return false;
}

namespace {

bool OpenReadWith(int flags, const fs::path& path, Handle& handle, FileInfo& info, SystemFailure& failure) {
    // O_NONBLOCK keeps the open of a FIFO with no writer from waiting.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0) return Fail(failure);
    struct stat status {};
    // The kind is checked on what was actually opened, not on the name. If fstat itself fails,
    // status stays zeroed and the result is NotRegular with code 0.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        failure = {S_ISDIR(status.st_mode) ? SystemError::IsFolder : SystemError::NotRegular, 0};
        close(fd);
        return false;
    }
    Describe(status, info);
    handle = fd;
    return true;
}

}  // namespace

bool OpenRead(const fs::path& path, Handle& handle, FileInfo& info, SystemFailure& failure) {
    return OpenReadWith(0, path, handle, info, failure);
}

bool OpenReadOwnName(const fs::path& path, Handle& handle, FileInfo& info, SystemFailure& failure) {
    // O_NOFOLLOW makes the open fail with ELOOP, which is LinkLoop, when the final name is a link.
    return OpenReadWith(O_NOFOLLOW, path, handle, info, failure);
}

// Retries on EINTR. One call may return fewer bytes than asked, and count 0 means end of file.
bool Read(Handle handle, char* buffer, std::size_t size, std::size_t& count, SystemFailure& failure) {
    for (;;) {
        const ssize_t got = read(Fd(handle), buffer, size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Fail(failure);
        count = static_cast<std::size_t>(got);
        return true;
    }
}

bool CreateNew(const fs::path& path, Handle& handle, SystemFailure& failure) {
    // O_EXCL makes the check and the creation one step, so an existing name fails as Exists. Mode
    // 0644 is reduced by the umask.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(failure);
    handle = fd;
    return true;
}

bool OpenForWriting(const fs::path& path, Handle& handle, SystemFailure& failure) {
    // Without O_CREAT or O_TRUNC, the bytes are overwritten in place and any length change is left
    // to Truncate.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail(failure);
    handle = fd;
    return true;
}

bool Write(Handle handle, const char* bytes, std::size_t size, std::size_t& count, SystemFailure& failure) {
    for (;;) {
        const ssize_t written = write(Fd(handle), bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return Fail(failure);
        // A write that accepts no byte is reported as DiskFull, so a caller's loop over partial
        // writes cannot spin.
        if (written == 0) {
            failure = {SystemError::DiskFull, 0};
            return false;
        }
        count = static_cast<std::size_t>(written);
        return true;
    }
}

bool Truncate(Handle handle, std::uint64_t size, SystemFailure& failure) {
    return ftruncate(Fd(handle), static_cast<off_t>(size)) == 0 || Fail(failure);
}

// fsync makes this one file's data durable.
bool Flush(Handle handle, SystemFailure& failure) { return fsync(Fd(handle)) == 0 || Fail(failure); }

void Close(Handle handle) { close(Fd(handle)); }

bool CopyPermissions(const fs::path& from, Handle to, const fs::path&, SystemFailure& failure) {
    struct stat info {};
    // With no file to copy from, the new file keeps the mode it was created with.
    if (stat(from.c_str(), &info) != 0) return true;  // a new file keeps the usual permissions
    // The mask 07777 keeps the setuid, setgid and sticky bits along with the permissions.
    if (fchmod(Fd(to), info.st_mode & 07777) != 0) return Fail(failure);
    // Only root may give the file back to another owner; others keep theirs.
    static const bool root = geteuid() == 0;
    // fchown runs only when the owner is not root or the group differs from this process's. For
    // example, a 1000:1000 page rewritten by root gets 1000:1000 back.
    if (root && (info.st_uid != 0 || info.st_gid != getegid()) && fchown(Fd(to), info.st_uid, info.st_gid) != 0) {
        return Fail(failure);
    }
    return true;
}

bool Rename(const fs::path& from, const fs::path& to, SystemFailure& failure) {
    // rename replaces an existing target in one step within a file system; across file systems it
    // fails with EXDEV, which is OtherDisk.
    return rename(from.c_str(), to.c_str()) == 0 || Fail(failure);
}

bool Remove(const fs::path& path, SystemFailure& failure) { return unlink(path.c_str()) == 0 || Fail(failure); }

bool CreateFolder(const fs::path& folder, SystemFailure& failure) {
    return mkdir(folder.c_str(), 0777) == 0 || Fail(failure);
}

// Paths that stat cannot reach are skipped. On Linux, three paths on two devices cost two syncfs
// calls; elsewhere they cost three fsyncs. With folders set, O_DIRECTORY opens the folders
// themselves, making new names durable.
bool FlushDurable(const std::vector<fs::path>& paths, bool folders, SystemFailure& failure) {
    std::set<dev_t> done;
    for (const fs::path& path : paths) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) continue;
#ifdef __linux__
        // One syncfs per file system, far cheaper than one fsync per file.
        if (!done.insert(info.st_dev).second) continue;
#endif
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (folders ? O_DIRECTORY : 0));
        if (fd < 0) return Fail(failure);
#ifdef __linux__
        const bool ok = syncfs(fd) == 0;
#else
        const bool ok = fsync(fd) == 0;
#endif
        // errno is taken before close can change it.
        if (!ok) failure = FailureOf(errno);
        close(fd);
        if (!ok) return false;
    }
    return true;
}

bool LockFolder(const fs::path& folder, LockMode mode, Handle& handle, SystemFailure& failure) {
    // A lock on the folder itself, which the system drops when the process
    // ends, killed or not.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(failure);
    // LOCK_NB fails at once instead of waiting. A shared lock coexists with other shared locks but
    // not with an exclusive one. The lock lasts as long as the descriptor, which Unlock closes.
    if (flock(fd, (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        failure = FailureOf(errno);
        close(fd);
        return false;
    }
    handle = fd;
    return true;
}

void Unlock(Handle handle) { close(Fd(handle)); }

bool OpenLockFile(const fs::path& path, Handle& handle, SystemFailure& failure) {
    // Never through a link, and no wait on a FIFO.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        handle = fd;
        return true;
    }
    // Saved first, because the lstat below may change errno.
    const int code = errno;
    struct stat own {};
    const bool exists = lstat(path.c_str(), &own) == 0;
    failure = FailureOf(code);
    // A link in the lock file's place is reported as NotRegular rather than as a loop.
    if (code == ELOOP && exists && S_ISLNK(own.st_mode)) failure = {SystemError::NotRegular, code};
    // Access denied with no file present means the file could not be made in the folder.
    if (code == EACCES && !exists) failure = {SystemError::ReadOnlyFolder, code};
    return false;
}

bool LockFirstByte(Handle handle, SystemFailure& failure) {
    // A write lock on byte 0, one byte long, taken with SETLK so it never waits.
    struct flock first {};
    first.l_type = F_WRLCK;
    first.l_whence = SEEK_SET;
    first.l_start = 0;
    first.l_len = 1;
#ifdef F_OFD_SETLK
    // The open's own lock: a process's lock would go with any close of the file by the process.
    const int command = F_OFD_SETLK;
#else
    const int command = F_SETLK;
#endif
    if (fcntl(Fd(handle), command, &first) == 0) return true;
    failure = FailureOf(errno);
    // Depending on the system, F_SETLK reports a held lock as EACCES or EAGAIN, and both become
    // LockHeld.
    if (errno == EACCES || errno == EAGAIN) failure = {SystemError::LockHeld, errno};
    return false;
}

bool StatOpen(Handle handle, FileInfo& info, SystemFailure& failure) {
    struct stat status {};
    if (fstat(Fd(handle), &status) != 0) return Fail(failure);
    Describe(status, info);
    return true;
}

// The handle is unused, and a failing unlink is ignored; the open descriptor keeps the file alive
// until it is closed.
void RemoveOpen(Handle, const fs::path& path) { unlink(path.c_str()); }

// The exclusive flock stays held until this descriptor is closed or the process ends, which is
// what LeftByEndedRun tests for.
bool MarkAlive(Handle handle) { return flock(Fd(handle), LOCK_EX | LOCK_NB) == 0; }

bool LeftByEndedRun(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // Getting the lock means no live run holds it. Any failure to open, a link included, counts as
    // not ended, and closing at once releases the lock.
    const bool ended = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return ended;
}

Handle StandardOutput() { return STDOUT_FILENO; }

// Names are compared exactly, in keeping with NamesIgnoreCase returning false.
fs::path::string_type FoldedName(const fs::path::string_type& name) { return name; }

}  // namespace sys
