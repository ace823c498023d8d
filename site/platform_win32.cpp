// The operating-system layer on Windows: the W functions, UTF-16 paths.
#include "platform.h"

#include <cstdio>

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace {

// The lock file of a site: opened without sharing, deleted when closed.
constexpr wchar_t kLockName[] = L".zelvoria-verrou";

// The system's reason for the last failure, in French: the system's own
// messages follow its language, which need not be the user's.
std::string SystemReason(DWORD code) {
    // Maps the common Win32 error codes to fixed French phrases; any other code falls to the
    // default, which carries the numeric code so it can still be looked up.
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "fichier ou dossier introuvable";
    case ERROR_ACCESS_DENIED: return "acc\xC3\xA8s refus\xC3\xA9";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "fichier utilis\xC3\xA9 par un autre programme";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "disque plein";
    case ERROR_WRITE_PROTECT: return "disque en lecture seule";
    case ERROR_FILENAME_EXCED_RANGE: return "nom trop long";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return "nom de fichier incorrect";
    case ERROR_DIRECTORY: return "ce n'est pas un dossier";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "le fichier existe d\xC3\xA9j\xC3\xA0";
    case ERROR_CANT_RESOLVE_FILENAME: return "boucle de liens";
    case ERROR_NOT_READY: return "disque absent";
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return "erreur d'entr\xC3\xA9" "e-sortie du disque";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "m\xC3\xA9moire insuffisante";
    case ERROR_TOO_MANY_OPEN_FILES: return "trop de fichiers ouverts";
    default: return "erreur syst\xC3\xA8me " + std::to_string(code);
    }
}

// Must be called right after the failing call, before any other system call can overwrite the
// thread's last-error value.
std::string LastReason() { return SystemReason(GetLastError()); }

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) return "";
    // The first call passes no buffer and gets the byte count needed; the second fills a string of
    // exactly that size. The length is passed explicitly, so no terminator is counted or written.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// A handle on a file or folder that reads nothing of it: for its final path and identity.
HANDLE OpenForQuery(const fs::path& path) {
    // Asking only for attribute access and sharing read, write and delete keeps this open from
    // blocking other programs. The backup-semantics flag is what lets CreateFileW open a folder at
    // all.
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The final path of an open handle, without the \\?\ prefix; empty on failure.
fs::path FinalPath(HANDLE handle) {
    // MAX_PATH covers most paths in one call.
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // When the buffer is too short, the call returns the size needed including the terminator, so
    // the second call gets exactly enough room.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    // Zero means failure, and a length still not below the buffer means the path changed between
    // the two calls; both give an empty path.
    if (length == 0 || length >= buffer.size()) return {};
    buffer.resize(length);
    // The UNC prefix is eight characters, so a result of the form \\?\UNC\server\share becomes
    // \\server\share. The plain long-path prefix is four characters and leaves a drive path such
    // as C:\site.
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + buffer.substr(8);
    if (buffer.rfind(L"\\\\?\\", 0) == 0) return buffer.substr(4);
    return buffer;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        // Each write is capped at 1 GiB so the count always fits the DWORD that WriteFile takes.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        // A write that succeeds with zero bytes is treated as a failure, so the loop cannot spin
        // forever on a handle that accepts nothing.
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // An ordinal comparison ignoring case, the way the file system compares names, not by the
    // rules of any language.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

// Same two-call pattern as Utf8FromWide. Empty text makes the size call return zero, so the result
// is an empty path.
fs::path PathFromUtf8(std::string_view text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return fs::path(wide);
}

std::string Utf8FromPath(const fs::path& path) { return Utf8FromWide(path.native()); }

std::vector<std::string> Utf8Arguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    // The char arguments given to main are ignored. The arguments are rebuilt from the UTF-16
    // command line so names outside the ANSI code page survive.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; i < count && wide != nullptr; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

// Lets the console show the UTF-8 text this program writes, including its own French messages.
void PrepareConsole() { SetConsoleOutputCP(CP_UTF8); }

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void SetStdoutBinary() {
    // Flushing first writes anything already buffered before the mode changes; binary mode then
    // stops newlines from being written as CR LF.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool InspectFile(const fs::path& path, FileInfo& info, std::string& error) {
    info = FileInfo{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The attribute call is made first because it fails cleanly for a missing name. A missing name
    // returns true with info left at its defaults, which callers read as the missing kind.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
        // A name the system lists but cannot open as a file: a pipe or a device.
        if (code == ERROR_INVALID_PARAMETER || code == ERROR_INVALID_FUNCTION) {
            info.kind = FileKind::Other;
            return true;
        }
        error = SystemReason(code);
        return false;
    }
    // Read-only comes from the name's attributes; Plan refuses such pages.
    info.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    HANDLE handle = OpenForQuery(path);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A name the system lists but cannot open as a file: a pipe or a device.
        if (code == ERROR_INVALID_PARAMETER || code == ERROR_INVALID_FUNCTION) {
            info.kind = FileKind::Other;
            return true;
        }
        error = SystemReason(code);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION about;
    // The file type is read before the handle closes. It tells a disk file from a character device
    // or pipe that opened anyway.
    const bool known = GetFileInformationByHandle(handle, &about) != 0;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (!known) {
        error = LastReason();
        return false;
    }
    // A folder wins over the type test; any non-folder that is not a disk file counts as other.
    info.kind = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder
                : type == FILE_TYPE_DISK                                  ? FileKind::Regular
                                                                          : FileKind::Other;
    info.volume = about.dwVolumeSerialNumber;
    // Volume serial plus the 64-bit file index identify one file across every name and link that
    // reach it. Plan keeps these pairs to catch a page read twice under two names.
    info.index = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
    info.size = (static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    // The raw FILETIME value: 100-nanosecond ticks since 1601, kept as one signed 64-bit number.
    info.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(about.ftLastWriteTime.dwHighDateTime) << 32) |
                                              about.ftLastWriteTime.dwLowDateTime);
    return true;
}

ResolveFailure ResolvePath(const fs::path& path, fs::path& resolved, std::string& error) {
    // The system's own final path of an open handle: links and junctions followed
    // as the system follows them when the file is opened.
    HANDLE handle = OpenForQuery(path);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // The error text is set for every failure, including a missing file, so callers that only
        // test the kind still have a reason to show.
        error = SystemReason(code);
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return ResolveFailure::Missing;
        if (code == ERROR_CANT_RESOLVE_FILENAME) return ResolveFailure::Loop;
        return ResolveFailure::Other;
    }
    resolved = FinalPath(handle);
    CloseHandle(handle);
    if (resolved.empty()) {
        error = "chemin r\xC3\xA9" "el introuvable";
        return ResolveFailure::Other;
    }
    return ResolveFailure::None;
}

bool NeedsResolving(const fs::path&) {
    return true;  // a link shows as a plain file under some systems: only its final path tells
}

bool NamesIgnoreCase() { return true; }

bool ListFolder(const fs::path& folder, std::vector<FolderEntry>& entries, std::string& error) {
    entries.clear();
    fs::path folderFinal;
    // The folder's own final path is needed below to tell a real subfolder from one reached
    // through a link.
    if (ResolvePath(folder, folderFinal, error) != ResolveFailure::None) return false;
    WIN32_FIND_DATAW found;
    // FindExInfoBasic skips the short 8.3 names, which nothing here uses.
    HANDLE search = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     0);
    if (search == INVALID_HANDLE_VALUE) {
        error = LastReason();
        return false;
    }
    do {
        const std::wstring name = found.cFileName;
        // The dot entries are skipped; continue in a do-while still runs FindNextFileW.
        if (name == L"." || name == L"..") continue;
        FolderEntry entry;
        entry.name = name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A junction or a link shows as a reparse point on Windows; under
            // some systems only its final path tells it from a folder.
            bool linked = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            fs::path final;
            std::string ignored;
            // A folder that is not a reparse point is resolved and compared with the folder's
            // final path plus its name. For example C:\site\a resolving to D:\other means a link.
            // A failed resolve leaves the entry a plain folder.
            if (!linked && ResolvePath(folder / name, final, ignored) == ResolveFailure::None) {
                linked = !EqualIgnoringCase(final.native(), (folderFinal / name).native());
            }
            entry.isFolder = !linked;
            entry.isLinkedFolder = linked;
        } else {
            entry.isFile = true;
        }
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    // The last error is read before FindClose can change it. Only ERROR_NO_MORE_FILES marks a
    // complete listing; any other code means the listing stopped early.
    const DWORD code = GetLastError();
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES) {
        error = SystemReason(code);
        return false;
    }
    return true;
}

bool ReadRegularFile(const fs::path& path, std::string& bytes, std::string& error) {
    FileInfo info;
    if (!InspectFile(path, info, error)) {
        error = "lecture impossible : " + error;
        return false;
    }
    if (info.kind != FileKind::Regular) {
        error = info.kind == FileKind::Missing  ? "lecture impossible : fichier introuvable"
                : info.kind == FileKind::Folder ? "c'est un dossier"
                                                : "ce n'est pas un fichier ordinaire";
        return false;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "lecture impossible : " + LastReason();
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    // The buffer is sized from the file's current length so most files are read straight into
    // place. A failed size query skips the loop with ok false.
    bytes.resize(ok ? static_cast<std::size_t>(size.QuadPart) : 0);
    std::size_t done = 0;
    char more[4096];  // a file that grew since its size was read: the rest, piece by piece
    while (ok) {
        // Once the expected size is filled, reads go into the 4 KB scratch buffer and are
        // appended. For example, a 10,000-byte file that grew by 100 gets one appended read of 100
        // bytes, then a read of 0 ends the loop.
        const bool full = done == bytes.size();
        DWORD count = 0;
        const DWORD chunk = full ? DWORD{sizeof more} : static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        ok = ReadFile(file, full ? more : bytes.data() + done, chunk, &count, nullptr) != 0;
        if (!ok || count == 0) break;
        if (full) bytes.append(more, count);
        done += count;
    }
    if (!ok) error = "lecture interrompue : " + LastReason();
    CloseHandle(file);
    // Trims the string to the bytes actually read, for a file that shrank after its size was
    // taken.
    bytes.resize(done);
    return ok;
}

bool WriteTemporaryBeside(const fs::path& target, std::string_view bytes, bool, fs::path& temporary,
                          std::string& error) {
    temporary = TemporaryBeside(target);
    // CREATE_NEW fails rather than reuse a temporary already there, and no sharing keeps others
    // out while it is written. The bool parameter is not used on this platform.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cr\xC3\xA9" "ation du fichier temporaire impossible : " + LastReason();
        return false;
    }
    // Windows has no flush of a whole disk for a program: each file is flushed as it is written.
    const bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
    if (!ok) error = "\xC3\xA9" "criture impossible : " + LastReason();
    CloseHandle(file);
    // A failed write or flush deletes the partial temporary, so only complete files are ever
    // renamed over a target.
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}

bool FlushFiles(const std::vector<fs::path>&, std::string&) { return true; }  // flushed as written

bool RenameOver(const fs::path& temporary, const fs::path& target, std::string& error) {
    // The replace flag lets the move overwrite the existing target. Write-through makes the call
    // return only after the move is on disk, which is why FlushFolders has nothing to do.
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    error = "remplacement impossible : " + LastReason();
    return false;
}

bool FlushFolders(const std::vector<fs::path>&, std::string&) { return true; }  // each move was written through

bool RemoveFile(const fs::path& path) {
    // Deleting a file that is already gone counts as success.
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool CreateFolders(const fs::path& folder, std::string& error) {
    if (folder.empty()) return true;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
        error = "un fichier porte d\xC3\xA9j\xC3\xA0 ce nom";
        return false;
    }
    // Parents are created first, recursing upward until a folder exists. The parent-equals-self
    // test stops at a root such as C:\, whose parent path is itself.
    if (folder.has_parent_path() && folder.parent_path() != folder && !CreateFolders(folder.parent_path(), error)) {
        return false;
    }
    // ERROR_ALREADY_EXISTS is accepted because another process may create the same folder between
    // the attribute check and this call.
    if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    error = LastReason();
    return false;
}

FolderLock::~FolderLock() { Release(); }

bool FolderLock::Take(const fs::path& folder, bool& busy, std::string& error) {
    busy = false;
    // Opened without sharing, so a second run fails at once; deleted when its
    // handle closes, which the system does for a killed process too.
    HANDLE file = CreateFileW((folder / kLockName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Both a sharing violation and access denied are reported as busy, meaning another run
        // holds the lock, rather than as a plain failure.
        busy = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
        error = SystemReason(code);
        return false;
    }
    // The handle is kept as an integer; -1 marks no handle in Release and in OutputFile.
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void FolderLock::Release() {
    // Release can be called more than once; after the first call, later calls and the destructor
    // do nothing.
    if (handle_ == -1) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

OutputFile::~OutputFile() {
    // Standard output is never closed here, since this object did not open it.
    if (handle_ != -1 && !standardOutput_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    // A temporary still set means Finish did not complete its rename, so the partial file is
    // removed.
    if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
}

bool OutputFile::Open(const fs::path& path, std::string& error) {
    if (path == L"-") {
        standardOutput_ = true;
        // Flushing C stdio first keeps earlier printed text ahead of bytes written straight to the
        // handle.
        std::fflush(stdout);
        handle_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
        return true;
    }
    FileInfo info;
    if (!InspectFile(path, info, error)) return false;
    if (info.kind == FileKind::Folder) {
        error = "c'est un dossier";
        return false;
    }
    if (info.kind == FileKind::Other) {
        // A device or a pipe: written in place, never replaced.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = "\xC3\xA9" "criture impossible : " + LastReason();
            return false;
        }
        handle_ = reinterpret_cast<std::intptr_t>(file);
        return true;
    }
    // A regular file, or a new one: a temporary beside the file a link leads to.
    target_ = path;
    fs::path resolved;
    std::string ignored;
    // Writing beside the resolved path replaces the file a link points to, not the link itself. A
    // new or unresolvable name keeps the path as given.
    if (ResolvePath(path, resolved, ignored) == ResolveFailure::None) target_ = resolved;
    temporary_ = TemporaryBeside(target_);
    HANDLE file = CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cr\xC3\xA9" "ation du fichier impossible : " + LastReason();
        temporary_.clear();
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool OutputFile::Append(std::string_view bytes, std::string& error) {
    if (WriteAll(reinterpret_cast<HANDLE>(handle_), bytes)) return true;
    error = "\xC3\xA9" "criture impossible : " + LastReason();
    return false;
}

bool OutputFile::Finish(std::string& error) {
    // Standard output and devices have no temporary and nothing to rename. A device's handle stays
    // open until the destructor.
    if (standardOutput_ || temporary_.empty()) return true;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    // Clearing the handle first keeps the destructor from closing it a second time, even if the
    // flush or rename fails.
    handle_ = -1;
    bool ok = FlushFileBuffers(file) != 0;
    if (!ok) error = "\xC3\xA9" "criture impossible : " + LastReason();
    CloseHandle(file);
    ok = ok && RenameOver(temporary_, target_, error);
    // Clearing the temporary only on success keeps the destructor from deleting the renamed file.
    // After a failure, the leftover temporary is deleted instead.
    if (ok) temporary_.clear();
    return ok;
}
