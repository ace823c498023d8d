/*
 * Wraps every file-system and console call the program makes, with a Windows branch and a POSIX
 * branch behind the same functions. Writing is staged: StageFile or OpenStreamedFile creates a
 * randomly named temporary in the target's folder, FlushStagedFiles puts its bytes on disk,
 * CommitStagedFile or CommitStagedFiles renames it over the target, and FlushFolders puts the new
 * names on disk. Keeping that order means a target name is only moved onto bytes already written
 * out. Every temporary uses one name pattern, which RemoveLeftoverTemporaries recognises. Failures
 * come back as false plus a French reason from SystemReason or LastErrorReason.
 */
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <algorithm>
#include <set>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Temporary files are named .zelvoria-<random>.tmp, so that a later run knows them.
constexpr std::string_view kTemporaryPrefix = ".zelvoria-";
// RemoveLeftoverTemporaries matches names on this prefix and suffix, so TemporaryBeside must keep
// building its names from the same two constants.
constexpr std::string_view kTemporarySuffix = ".tmp";

// The temporary goes in the target's own folder, so the later rename stays within one file system.
fs::path TemporaryBeside(const fs::path& target) {
    // Seeded once, on the first call, and shared by every later call.
    static std::mt19937_64 generator{std::random_device{}()};
    char name[32];
    // Sixteen zero-padded hex digits from one 64-bit draw. For example, a draw of 0x1f gives
    // 000000000000001f.
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(generator()));
    return target.parent_path() / PathFromUtf8(std::string(kTemporaryPrefix) + name + std::string(kTemporarySuffix));
}

// The system's reason for a failure, in French for the usual ones.
std::string SystemReason(int code) {
    // Takes an errno value. Codes not listed here fall back to the standard library's generic
    // message for that code.
    switch (code) {
    case ENOSPC: return "disque plein";
    case EACCES:
    case EPERM: return "acc\xC3\xA8s refus\xC3\xA9";
    case ENOENT: return "fichier ou dossier introuvable";
    case EROFS: return "disque en lecture seule";
    case EBUSY: return "fichier occup\xC3\xA9";
    case EIO: return "erreur d'entr\xC3\xA9" "e-sortie du disque";
    case ENAMETOOLONG: return "nom trop long";
    case EISDIR: return "c'est un dossier";
    case ENOTDIR: return "un \xC3\xA9l\xC3\xA9ment du chemin n'est pas un dossier";
    case EEXIST: return "le fichier existe d\xC3\xA9j\xC3\xA0";
    default: return std::generic_category().message(code);
    }
}

#ifdef _WIN32
std::string Utf8FromWide(const wchar_t* text) {
    // Asked with a length of -1, the size includes the terminating null. So the string is made one
    // byte shorter, and 0, meaning failure, gives an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
    // A size of 1 is only the null, so the second conversion is skipped for empty text.
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::string LastErrorReason() {
    wchar_t* message = nullptr;
    // Read before any other system call, which could overwrite the last error.
    const DWORD code = GetLastError();
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // When FormatMessageW finds no text, the reason is the bare error number.
    std::string text = message != nullptr ? Utf8FromWide(message) : "erreur " + std::to_string(code);
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}
#endif

}  // namespace

fs::path PathFromUtf8(std::string_view text) {
#ifdef _WIN32
    // Converts only the given bytes, with no terminator. Empty text gives size 0 and an empty
    // path.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return fs::path(wide);
#else
    // On POSIX, path bytes are taken as they are, with no conversion.
    return fs::path(std::string(text));
#endif
}

std::string Utf8FromPath(const fs::path& path) {
#ifdef _WIN32
    return Utf8FromWide(path.wstring().c_str());
#else
    return path.string();
#endif
}

// The list includes the program name at index 0, as argv does.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
#ifdef _WIN32
    (void)argv;
    int count = 0;
    // Windows ignores argv here and splits the UTF-16 command line again. If the split fails, the
    // list stays empty.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; i < count && wide != nullptr; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    (void)argc;
#else
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
#endif
    return arguments;
}

void PrepareConsole() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
}

void SetStdoutBinary() {
#ifdef _WIN32
    // Flushed first, so text already buffered is written under the old mode.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

bool ReadWholeFile(const fs::path& path, std::string& bytes, std::string& error) {
    // One read of the whole file into a text sized from the file's length.
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
    // The e in the mode sets close-on-exec with glibc.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
#endif
    if (file == nullptr) {
        error = "lecture impossible : " + SystemReason(errno);
        return false;
    }
    // A failed seek or ftell gives -1, so the buffer starts empty and the loop below reads the
    // whole file in pieces.
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    std::rewind(file);
    bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    std::size_t done = std::fread(bytes.data(), 1, bytes.size(), file);
    // A file that grew since its size was read: the rest, piece by piece.
    char more[4096];
    // The loop only continues while the previous read filled everything asked. For example, if
    // 10000 bytes are reported and the file now holds 12000, the loop reads 2000 more, then 0, and
    // stops.
    for (std::size_t count; done == bytes.size() && (count = std::fread(more, 1, sizeof more, file)) > 0;) {
        bytes.append(more, count);
        done = bytes.size();
    }
    // The error flag is checked before fclose releases the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // Trimmed to what was actually read, which covers a file that shrank after its size was taken.
    bytes.resize(done);
    if (failed) {
        error = "lecture interrompue";
        return false;
    }
    return true;
}

bool IsReadOnly(const fs::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    struct stat info {};
    // Only the owner's write bit is tested, not whether this process may write. A failed stat
    // answers false.
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
#endif
}

bool StageFile(const fs::path& target, std::string_view bytes, StagedFile& staged, std::string& error) {
    staged.target = target;
    staged.temporary = TemporaryBeside(target);
#ifdef _WIN32
    // CREATE_NEW fails if the name already exists, and share mode 0 keeps other processes out
    // while it is written.
    HANDLE file = CreateFileW(staged.temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cr\xC3\xA9" "ation du fichier temporaire impossible : " + LastErrorReason();
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    // Windows has no flush of a whole disk for a program: each file is flushed here.
    ok = ok && FlushFileBuffers(file);
    if (!ok) error = "\xC3\xA9" "criture impossible : " + LastErrorReason();
    CloseHandle(file);
    // A failed write leaves no temporary behind.
    if (!ok) DeleteFileW(staged.temporary.c_str());
    return ok;
#else
    struct stat info {};
    // The target's mode and owner are read before writing, so the new file can take them over when
    // it replaces the target.
    const bool exists = stat(target.c_str(), &info) == 0;
    // O_EXCL refuses an existing name, so a temporary is never written over another file.
    const int fd = open(staged.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cr\xC3\xA9" "ation du fichier temporaire impossible : " + SystemReason(errno);
        return false;
    }
    bool ok = true;
    if (exists) {
        // Mask 07777 keeps the permission bits along with setuid, setgid and sticky, and drops the
        // file-type bits.
        ok = fchmod(fd, info.st_mode & 07777) == 0;
        // Only root may give the file back to another owner; others keep theirs.
        static const bool root = geteuid() == 0;
        // Called only when the owner differs from what a file created by root gets by default. For
        // example, a target owned by 1000:1000 is given back to 1000:1000.
        if (ok && root && (info.st_uid != 0 || info.st_gid != getegid()) && fchown(fd, info.st_uid, info.st_gid) != 0)
            ok = false;
    }
    // Writes may be partial, so the loop continues from done until every byte is out.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried.
        if (count < 0 && errno == EINTR) continue;
        // A write of 0 bytes ends the loop as a failure, so it cannot spin forever.
        if (count <= 0) ok = false;
        else done += static_cast<std::size_t>(count);
    }
    if (!ok) error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
    // An error from close is reported only when nothing failed before it, so the first reason is
    // kept.
    if (close(fd) != 0 && ok) {
        error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
        ok = false;
    }
    // On any failure the temporary is removed, and the target is never touched.
    if (!ok) unlink(staged.temporary.c_str());
    return ok;
#endif
}

#ifndef _WIN32
namespace {
// Flushes one file or folder to disk; false with a reason.
[[maybe_unused]] bool FlushPath(const fs::path& path, std::string& error) {
    // Opening read-only works for folders too, so fsync can flush a folder's entries.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && fsync(fd) == 0;
    if (!ok) error = "vidage sur disque impossible : " + SystemReason(errno);
    if (fd >= 0) close(fd);
    return ok;
}

// Flushes every file system that holds one of the paths: one call each, far
// cheaper than flushing file by file.
bool FlushFileSystemsOf(const std::vector<fs::path>& paths, std::string& error) {
    // Devices already flushed are remembered, so each file system is synced once, whatever the
    // number of paths on it.
    std::set<dev_t> done;
    for (const fs::path& path : paths) {
        struct stat info {};
        // A path that cannot be stat'ed is skipped without an error.
        if (stat(path.c_str(), &info) != 0 || !done.insert(info.st_dev).second) continue;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "vidage sur disque impossible : " + SystemReason(errno);
            return false;
        }
#ifdef __linux__
        // syncfs flushes the whole file system that holds the open file.
        const bool ok = syncfs(fd) == 0;
#else
        const bool ok = fsync(fd) == 0;
#endif
        if (!ok) error = "vidage sur disque impossible : " + SystemReason(errno);
        close(fd);
        if (!ok) return false;
    }
    return true;
}
}  // namespace
#endif

bool FlushStagedFiles(const std::vector<StagedFile>& staged, std::string& error) {
#ifdef _WIN32
    (void)staged;
    (void)error;
    // On Windows, StageFile flushed each file as it wrote it.
    return true;  // each staged file was flushed as it was written
#else
#ifndef __linux__
    // Without syncfs, each file is flushed on its own.
    for (const StagedFile& file : staged) {
        // Called before any commit, so no rename can point a target at bytes that are not yet on
        // disk.
        if (!FlushPath(file.temporary, error)) return false;
    }
    return true;
#else
    std::vector<fs::path> paths;
    paths.reserve(staged.size());
    for (const StagedFile& file : staged) paths.push_back(file.temporary);
    // Only the temporaries' file systems are synced. Here, that happens once per device rather
    // than once per file.
    return FlushFileSystemsOf(paths, error);
#endif
#endif
}

bool CommitStagedFile(const StagedFile& staged, std::string& error) {
#ifdef _WIN32
    // MOVEFILE_WRITE_THROUGH returns only after the move has reached the disk, which is why
    // FlushFolders has nothing to do on Windows.
    if (MoveFileExW(staged.temporary.c_str(), staged.target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    error = "remplacement impossible : " + LastErrorReason();
    DeleteFileW(staged.temporary.c_str());
    return false;
#else
    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (rename(staged.temporary.c_str(), staged.target.c_str()) == 0) return true;
    error = "remplacement impossible : " + SystemReason(errno);
    // A failed rename removes the temporary, and the target keeps its old content.
    unlink(staged.temporary.c_str());
    return false;
#endif
}

std::vector<std::string> CommitStagedFiles(const std::vector<StagedFile>& staged) {
    // Sized up front, so each worker writes only its own slot. No slot moves and no lock is
    // needed.
    std::vector<std::string> errors(staged.size());
    // Replacing a file frees the old one's blocks, which the file system does
    // slowly; a few at once overlap that wait.
    const std::size_t workers = std::min<std::size_t>(4, staged.size());
    std::vector<std::thread> threads;
    for (std::size_t worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker]() {
            // Indexes are striped across workers. With 10 files and 4 workers, worker 0 does 0, 4
            // and 8, worker 1 does 1, 5 and 9, worker 2 does 2 and 6, and worker 3 does 3 and 7. A
            // success leaves its slot empty.
            for (std::size_t i = worker; i < staged.size(); i += workers) CommitStagedFile(staged[i], errors[i]);
        });
    }
    // Every worker is joined before the errors are returned. With no staged files there are no
    // workers, and the list is empty.
    for (std::thread& thread : threads) thread.join();
    return errors;
}

bool FlushFolders(const std::vector<StagedFile>& committed, std::string& error) {
#ifdef _WIN32
    (void)committed;
    (void)error;
    return true;  // each move was written through
#else
    // A set, so each folder is listed once however many files it received.
    std::set<fs::path> folders;
    for (const StagedFile& file : committed) folders.insert(file.target.parent_path());
#ifdef __linux__
    // On Linux, flushing a folder's entries means syncing its file system, once per device.
    return FlushFileSystemsOf(std::vector<fs::path>(folders.begin(), folders.end()), error);
#else
    for (const fs::path& folder : folders) {
        if (!FlushPath(folder, error)) return false;
    }
    return true;
#endif
#endif
}

std::vector<fs::path> RemoveLeftoverTemporaries(const fs::path& folder) {
    std::vector<fs::path> removed;
    std::error_code code;
    // The error_code form never throws. An unreadable folder, or an error partway through, simply
    // ends the walk.
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        const std::string name = Utf8FromPath(it->path().filename());
        // The name must be strictly longer than prefix and suffix together, start with the prefix,
        // end with the suffix, and be a regular file.
        if (name.size() > kTemporaryPrefix.size() + kTemporarySuffix.size() &&
            name.compare(0, kTemporaryPrefix.size(), kTemporaryPrefix) == 0 &&
            name.compare(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kTemporarySuffix) == 0 &&
            it->is_regular_file(code)) {
            std::error_code removeCode;
            // Files that could not be removed are left out of the returned list.
            if (fs::remove(it->path(), removeCode)) removed.push_back(it->path());
        }
    }
    return removed;
}

std::vector<std::string> FindPages(const fs::path& root, std::vector<std::string>& problems) {
    std::vector<std::string> pages;
    std::error_code code;
    // Folders this process may not read are skipped rather than stopping the walk.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, code);
    // An error opening root is reported here; the loop then never runs.
    if (code) problems.push_back(Utf8FromPath(root) + " : " + code.message());
    for (const fs::recursive_directory_iterator end; !code && it != end; it.increment(code)) {
        std::error_code entryCode;
        // Links to folders are not followed, but a link to a regular file counts as a page.
        if (!it->is_regular_file(entryCode)) continue;
        std::string extension = Utf8FromPath(it->path().extension());
        // Lowercased in ASCII only, so page.HTM and page.Html are both found.
        for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (extension != ".htm" && extension != ".html") continue;
        std::string page = Utf8FromPath(it->path().lexically_relative(root));
        std::replace(page.begin(), page.end(), '\\', '/');  // Windows separators
        pages.push_back(std::move(page));
    }
    // An error that ended the walk partway is reported after the pages already found.
    if (code) problems.push_back(Utf8FromPath(root) + " : " + code.message());
    // Sorted bytewise, so the order does not depend on the order of the folder listing.
    std::sort(pages.begin(), pages.end());
    return pages;
}

bool OpenStreamedFile(const fs::path& target, StreamedFile& file, std::string& error) {
    file.staged.target = target;
    file.staged.temporary = TemporaryBeside(target);
#ifdef _WIN32
    // The x mode fails if the name already exists, as O_EXCL does in StageFile.
    file.stream = _wfopen(file.staged.temporary.c_str(), L"wbx");
#else
    file.stream = std::fopen(file.staged.temporary.c_str(), "wbx");
#endif
    if (file.stream == nullptr) error = "cr\xC3\xA9" "ation du fichier impossible : " + SystemReason(errno);
    return file.stream != nullptr;
}

bool AppendStreamedFile(StreamedFile& file, std::string_view bytes, std::string& error) {
    // A short write counts as failure; nothing is retried.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream) == bytes.size()) return true;
    error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
    return false;
}

bool FinishStreamedFile(StreamedFile& file, std::string& error) {
    // The stdio buffer is flushed before the file's bytes are flushed to disk; the reverse order
    // would leave buffered bytes out.
    bool ok = std::fflush(file.stream) == 0;
#ifdef _WIN32
    ok = ok && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.stream))));
#else
    ok = ok && fsync(fileno(file.stream)) == 0;
#endif
    if (!ok) error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
    if (std::fclose(file.stream) != 0 && ok) {
        error = "\xC3\xA9" "criture impossible : " + SystemReason(errno);
        ok = false;
    }
    // Cleared so that the closed stream is never used again.
    file.stream = nullptr;
    if (!ok) {
        std::error_code code;
        // On failure only the temporary is removed, and the target keeps its content.
        fs::remove(file.staged.temporary, code);
        return false;
    }
    std::vector<StagedFile> committed{file.staged};
    // The rename comes only after the bytes are on disk, and then the folder's entry is made
    // durable.
    return CommitStagedFile(file.staged, error) && FlushFolders(committed, error);
}
