// The system calls on Windows: the W functions, UTF-16 paths, each handed to
// the system in its long form (\\?\) so that paths past 259 characters work.
#include "system.h"

#include <algorithm>
#include <cstdio>

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace {

SystemFailure FailureOf(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return {SystemError::NotFound, static_cast<long>(code)};
    case ERROR_ACCESS_DENIED: return {SystemError::AccessDenied, static_cast<long>(code)};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return {SystemError::Busy, static_cast<long>(code)};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return {SystemError::DiskFull, static_cast<long>(code)};
    case ERROR_WRITE_PROTECT: return {SystemError::ReadOnlyDisk, static_cast<long>(code)};
    case ERROR_FILENAME_EXCED_RANGE: return {SystemError::NameTooLong, static_cast<long>(code)};
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return {SystemError::BadName, static_cast<long>(code)};
    case ERROR_DIRECTORY: return {SystemError::NotFolder, static_cast<long>(code)};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return {SystemError::Exists, static_cast<long>(code)};
    case ERROR_CANT_RESOLVE_FILENAME: return {SystemError::LinkLoop, static_cast<long>(code)};
    case ERROR_NOT_READY: return {SystemError::NoDisk, static_cast<long>(code)};
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return {SystemError::IoError, static_cast<long>(code)};
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return {SystemError::NoMemory, static_cast<long>(code)};
    case ERROR_TOO_MANY_OPEN_FILES: return {SystemError::TooManyOpen, static_cast<long>(code)};
    case ERROR_NOT_SAME_DEVICE: return {SystemError::OtherDisk, static_cast<long>(code)};
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION: return {SystemError::NotRegular, static_cast<long>(code)};
    default: return {SystemError::Other, static_cast<long>(code)};
    }
}

bool Fail(SystemFailure& failure) {
    failure = FailureOf(GetLastError());
    return false;
}

HANDLE Native(sys::Handle handle) { return reinterpret_cast<HANDLE>(handle); }
sys::Handle Ours(HANDLE handle) { return reinterpret_cast<sys::Handle>(handle); }

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) return "";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The path in the form the system takes whole, past MAX_PATH: absolute, '\', \\?\ before it.
std::wstring LongForm(const fs::path& path) {
    const std::wstring& given = path.native();
    if (given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0) return given;
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return given;
    full.resize(length);
    if (full.rfind(L"\\\\.\\", 0) == 0) return given;  // a device the name stands for (con, nul...)
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Whether a name is one the system keeps for a device (con, aux, nul, com1...), whatever follows its dot.
bool IsReservedName(const fs::path& path) {
    std::wstring stem = path.filename().native();
    stem = stem.substr(0, stem.find(L'.'));
    while (!stem.empty() && (stem.back() == L' ' || stem.back() == L':')) stem.pop_back();
    for (wchar_t& c : stem) c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices) {
        if (stem == device) return true;
    }
    return stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0) &&
           ((stem[3] >= L'1' && stem[3] <= L'9') || stem[3] == L'\u00B9' || stem[3] == L'\u00B2' ||
            stem[3] == L'\u00B3');
}

// A handle on a file or folder that reads nothing of it: for its final path and identity.
HANDLE OpenForQuery(const fs::path& path) {
    return CreateFileW(LongForm(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The final path of an open handle (opened as path), without the \\?\ prefix; empty on failure.
fs::path FinalPath(HANDLE handle, const fs::path& path) {
    // The longest path the system takes: asking the size first is not answered the same way everywhere.
    thread_local std::wstring buffer(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 && GetLastError() == ERROR_MORE_DATA) {
        // Wine answers only up to MAX_PATH there; the file system's own name of
        // the file, on the drive the path names, is the same final path.
        thread_local std::vector<char> about(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
        auto* name = reinterpret_cast<FILE_NAME_INFO*>(about.data());
        const std::wstring asked = LongForm(path);
        if (asked.rfind(L"\\\\?\\", 0) != 0 || asked.size() < 6 || asked[5] != L':' ||
            !GetFileInformationByHandleEx(handle, FileNameInfo, name, static_cast<DWORD>(about.size()))) {
            return {};
        }
        return asked.substr(4, 2) + std::wstring(name->FileName, name->FileNameLength / sizeof(wchar_t));
    }
    if (length == 0 || length >= buffer.size()) return {};
    const std::wstring_view final(buffer.data(), length);
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + std::wstring(final.substr(8));
    if (final.rfind(L"\\\\?\\", 0) == 0) return std::wstring(final.substr(4));
    return std::wstring(final);
}

bool Describe(HANDLE handle, FileInfo& info, SystemFailure& failure) {
    BY_HANDLE_FILE_INFORMATION about;
    if (!GetFileInformationByHandle(handle, &about)) return Fail(failure);
    info.kind = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder
                : GetFileType(handle) == FILE_TYPE_DISK                 ? FileKind::Regular
                                                                        : FileKind::Other;
    info.volume = about.dwVolumeSerialNumber;
    info.index = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
    info.size = (static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    info.links = about.nNumberOfLinks;
    info.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(about.ftLastWriteTime.dwHighDateTime) << 32) |
                                              about.ftLastWriteTime.dwLowDateTime);
    info.readOnly = (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
}

// Named kernel objects mark the folders runs hold: one per folder, from its final path folded.
std::wstring MarkName(const wchar_t* kind, const fs::path& folder) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t c : sys::FoldedName(folder.native())) hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
    std::wstring name = std::wstring(L"Local\\zelvoria-") + kind + L'-';
    for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(hash >> shift) & 15];
    return name;
}

}  // namespace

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
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; i < count && wide != nullptr; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

void PrepareConsole() { SetConsoleOutputCP(CP_UTF8); }

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void SetStdoutBinary() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool NamesIgnoreCase() { return true; }

namespace sys {

bool Stat(const fs::path& path, FileInfo& info, SystemFailure& failure) {
    info = FileInfo{};
    if (IsReservedName(path)) {
        info.kind = FileKind::Other;
        return true;
    }
    HANDLE handle = OpenForQuery(path);
    if (handle == INVALID_HANDLE_VALUE) {
        const SystemFailure why = FailureOf(GetLastError());
        if (why.error == SystemError::NotFound) return true;
        // A name the system lists but cannot open as a file: a pipe or a device.
        if (why.error == SystemError::NotRegular) {
            info.kind = FileKind::Other;
            return true;
        }
        failure = why;
        return false;
    }
    const bool ok = Describe(handle, info, failure);
    CloseHandle(handle);
    return ok;
}

bool MayBeLink(const fs::path&) {
    return true;  // a link shows as a plain file under some systems: only its final path tells
}

bool IsLink(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(LongForm(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

ResolveFailure Resolve(const fs::path& path, fs::path& resolved, SystemFailure& failure) {
    if (IsReservedName(path)) {
        failure = {SystemError::NotRegular, 0};
        return ResolveFailure::Other;
    }
    // The system's own final path of an open handle: links and junctions followed
    // as the system follows them when the file is opened.
    HANDLE handle = OpenForQuery(path);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        failure = FailureOf(code);
        if (failure.error == SystemError::NotFound) return ResolveFailure::Missing;
        if (failure.error == SystemError::LinkLoop) return ResolveFailure::Loop;
        return ResolveFailure::Other;
    }
    resolved = FinalPath(handle, path);
    const DWORD code = GetLastError();
    CloseHandle(handle);
    if (resolved.empty()) {
        failure = FailureOf(code);
        return ResolveFailure::Other;
    }
    return ResolveFailure::None;
}

bool List(const fs::path& folder, std::vector<FolderEntry>& entries, SystemFailure& failure) {
    entries.clear();
    fs::path folderFinal;
    if (Resolve(folder, folderFinal, failure) != ResolveFailure::None) return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(LongForm(folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return Fail(failure);
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry entry;
        entry.name = name;
        const bool reparse = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A junction or a link shows as a reparse point; under some systems
            // only its final path tells it from a folder.
            bool linked = reparse;
            fs::path final;
            SystemFailure ignored;
            if (!linked && Resolve(folder / name, final, ignored) == ResolveFailure::None) {
                linked = FoldedName(final.native()) != FoldedName((folderFinal / name).native());
            }
            entry.kind = linked ? EntryKind::LinkedFolder : EntryKind::Folder;
        } else if (IsReservedName(name)) {
            entry.kind = EntryKind::Special;
        } else if (reparse) {
            FileInfo info;
            SystemFailure why;
            HANDLE target = OpenForQuery(folder / name);
            if (target == INVALID_HANDLE_VALUE) {
                why = FailureOf(GetLastError());
                entry.kind = why.error == SystemError::LinkLoop ? EntryKind::LinkLoop : EntryKind::BrokenLink;
            } else {
                entry.kind = Describe(target, info, why) && info.kind == FileKind::Regular ? EntryKind::File
                                                                                           : EntryKind::Special;
                CloseHandle(target);
            }
        }
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    const DWORD code = GetLastError();
    FindClose(search);
    if (code == ERROR_NO_MORE_FILES) return true;
    failure = FailureOf(code);
    return false;
}

bool OpenRead(const fs::path& path, Handle& handle, FileInfo& info, SystemFailure& failure) {
    // Looked at before it is opened for good: a pipe would wait.
    if (!Stat(path, info, failure)) return false;
    if (info.kind != FileKind::Regular) {
        failure = {info.kind == FileKind::Missing  ? SystemError::NotFound
                   : info.kind == FileKind::Folder ? SystemError::IsFolder
                                                   : SystemError::NotRegular,
                   0};
        return false;
    }
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(failure);
    if (!Describe(file, info, failure)) {
        CloseHandle(file);
        return false;
    }
    handle = Ours(file);
    return true;
}

bool OpenReadOwnName(const fs::path&, Handle&, FileInfo&, SystemFailure& failure) {
    failure = {SystemError::LinkLoop, 0};  // a link shows as a plain file under some systems
    return false;
}

bool Read(Handle handle, char* buffer, std::size_t size, std::size_t& count, SystemFailure& failure) {
    DWORD got = 0;
    if (!ReadFile(Native(handle), buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got, nullptr)) {
        return Fail(failure);
    }
    count = got;
    return true;
}

bool CreateNew(const fs::path& path, Handle& handle, SystemFailure& failure) {
    // Not shared, so that another run can tell the file is still someone's (LeftByEndedRun).
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(failure);
    handle = Ours(file);
    return true;
}

bool OpenForWriting(const fs::path& path, Handle& handle, SystemFailure& failure) {
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(failure);
    handle = Ours(file);
    return true;
}

bool Write(Handle handle, const char* bytes, std::size_t size, std::size_t& count, SystemFailure& failure) {
    DWORD written = 0;
    if (!WriteFile(Native(handle), bytes, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &written,
                   nullptr)) {
        return Fail(failure);
    }
    if (written == 0) {
        failure = {SystemError::DiskFull, 0};
        return false;
    }
    count = written;
    return true;
}

bool Truncate(Handle handle, std::uint64_t size, SystemFailure& failure) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(Native(handle), FileEndOfFileInfo, &end, sizeof end) || Fail(failure);
}

bool Flush(Handle handle, SystemFailure& failure) { return FlushFileBuffers(Native(handle)) || Fail(failure); }

void Close(Handle handle) { CloseHandle(Native(handle)); }

bool CopyPermissions(const fs::path& from, Handle to, const fs::path&, SystemFailure& failure) {
    const DWORD attributes = GetFileAttributesW(LongForm(from).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // a new file keeps the usual attributes
    // Read-only pages are refused before they are staged, and a read-only
    // temporary could not be removed: hidden and system are what remain.
    const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (kept == 0) return true;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = kept;
    return SetFileInformationByHandle(Native(to), FileBasicInfo, &basic, sizeof basic) || Fail(failure);
}

bool Rename(const fs::path& from, const fs::path& to, SystemFailure& failure) {
    return MoveFileExW(LongForm(from).c_str(), LongForm(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           Fail(failure);
}

bool Remove(const fs::path& path, SystemFailure& failure) { return DeleteFileW(LongForm(path).c_str()) || Fail(failure); }

bool CreateFolder(const fs::path& folder, SystemFailure& failure) {
    return CreateDirectoryW(LongForm(folder).c_str(), nullptr) || Fail(failure);
}

bool FlushDurable(const std::vector<fs::path>& paths, bool folders, SystemFailure& failure) {
    // Windows has no flush of a whole disk for a program, and a folder cannot
    // be flushed: files are flushed one by one, each rename is written through.
    if (folders) return true;
    for (const fs::path& path : paths) {
        HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return Fail(failure);
        const bool ok = FlushFileBuffers(file) != 0;
        if (!ok) failure = FailureOf(GetLastError());
        CloseHandle(file);
        if (!ok) return false;
    }
    return true;
}

bool LockFolder(const fs::path& folder, LockMode mode, Handle& handle, SystemFailure& failure) {
    // Each run first marks what it holds, then looks for the marks that
    // exclude it: of two runs at once, at least one sees the other.
    const bool exclusive = mode == LockMode::Exclusive;
    const std::wstring own = MarkName(exclusive ? L"site" : L"autour", folder);
    const std::wstring excluding = MarkName(exclusive ? L"autour" : L"site", folder);
    HANDLE mark = CreateEventW(nullptr, TRUE, FALSE, own.c_str());
    if (mark == nullptr) return Fail(failure);
    const bool taken = !(exclusive && GetLastError() == ERROR_ALREADY_EXISTS);
    HANDLE other = OpenEventW(SYNCHRONIZE, FALSE, excluding.c_str());
    if (!taken || other != nullptr) {
        if (other != nullptr) CloseHandle(other);
        CloseHandle(mark);
        failure = {SystemError::LockHeld, 0};
        return false;
    }
    handle = Ours(mark);
    return true;
}

void Unlock(Handle handle) { CloseHandle(Native(handle)); }

bool OpenLockFile(const fs::path& path, Handle& handle, SystemFailure& failure) {
    // Shared with every other open: the lock on its first byte tells who holds it.
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        handle = Ours(file);
        return true;
    }
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(LongForm(path).c_str());
    failure = FailureOf(code);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        failure = {SystemError::IsFolder, static_cast<long>(code)};
    } else if (code == ERROR_SHARING_VIOLATION ||
               (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES)) {
        // Held without sharing, or being deleted: as earlier versions hold it.
        failure = {SystemError::LockHeld, static_cast<long>(code)};
    } else if (code == ERROR_ACCESS_DENIED) {
        failure = {SystemError::ReadOnlyFolder, static_cast<long>(code)};  // no lock file, none can be made
    }
    return false;
}

bool LockFirstByte(Handle handle, SystemFailure& failure) {
    OVERLAPPED first{};
    if (LockFileEx(Native(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) return true;
    const DWORD code = GetLastError();
    failure = FailureOf(code);
    if (code == ERROR_LOCK_VIOLATION) failure = {SystemError::LockHeld, static_cast<long>(code)};
    return false;
}

bool StatOpen(Handle handle, FileInfo& info, SystemFailure& failure) { return Describe(Native(handle), info, failure); }

void RemoveOpen(Handle handle, const fs::path& path) {
    // Renamed aside first, through the open itself and under a name of its
    // own: a delete only marks the file until it is closed, and Wine frees a
    // lock on closing before it deletes, so the name would still lead to it
    // in between. The system takes the new name as a full NT path.
    const std::wstring full = LongForm(path);
    if (full.rfind(L"\\\\?\\", 0) == 0) {
        const std::wstring aside = L"\\??\\" + full.substr(4) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(handle);
        const std::size_t nameBytes = aside.size() * sizeof(wchar_t);
        std::vector<char> about(sizeof(FILE_RENAME_INFO) + nameBytes);
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(about.data());
        rename->FileNameLength = static_cast<DWORD>(nameBytes);
        std::copy(aside.begin(), aside.end(), rename->FileName);
        SetFileInformationByHandle(Native(handle), FileRenameInfo, rename, static_cast<DWORD>(about.size()));
    }
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(Native(handle), FileDispositionInfo, &remove, sizeof remove);
}

bool MarkAlive(Handle) { return true; }  // opened without sharing: nobody else can open it

bool LeftByEndedRun(const fs::path& path) {
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

Handle StandardOutput() {
    std::fflush(stdout);
    return Ours(GetStdHandle(STD_OUTPUT_HANDLE));
}

fs::path::string_type FoldedName(const fs::path::string_type& name) {
    // As the file system folds names: each letter upper-cased alone, whatever the user's language.
    if (name.empty()) return name;
    std::wstring folded(name.size(), L'\0');
    const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.c_str(), static_cast<int>(name.size()),
                                     folded.data(), static_cast<int>(folded.size()), nullptr, nullptr, 0);
    if (length <= 0) return name;
    folded.resize(static_cast<std::size_t>(length));
    return folded;
}

}  // namespace sys
