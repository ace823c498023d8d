// The system calls the platform layer is made of, one file per system
// (system_posix.cpp, system_win32.cpp). Each does one call and maps the
// system's error to the one shared list; what is built from them (reading a
// whole file, staging, outputs, the lock's rules) and the French words for the
// errors are written once, in files.cpp. Every call a test may make fail goes
// through InjectedFailure first.
#ifndef ZELVORIA_SITE_SYSTEM_H
#define ZELVORIA_SITE_SYSTEM_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

// Why a system call failed, whatever the system.
enum class SystemError {
    None,
    NotFound,
    AccessDenied,
    ReadOnlyDisk,
    ReadOnlyFolder,  // no file may be made in the folder
    DiskFull,
    QuotaReached,
    Busy,         // used by another program
    LockHeld,     // a lock another run holds
    IoError,
    NameTooLong,
    BadName,
    IsFolder,
    NotFolder,
    Exists,
    LinkLoop,
    TooManyOpen,
    NoMemory,
    OtherDisk,
    FileTooBig,
    NoDisk,
    NotRegular,   // a pipe, a device, a reserved name
    Injected,     // a failure a test asked for, when it names no other
    Other,
};

struct SystemFailure {
    SystemError error = SystemError::None;
    long code = 0;  // the system's own number, shown for Other
};

namespace sys {

using Handle = std::intptr_t;
constexpr Handle kNoHandle = -1;

// What a file is, links followed; a missing file is kind Missing, no failure.
bool Stat(const fs::path& path, FileInfo& info, SystemFailure& failure);
// Whether the name itself is a link (or may be one, where only the final path tells).
bool MayBeLink(const fs::path& path);
// Whether the name itself is a link (a junction, a symbolic link), wherever it leads.
bool IsLink(const fs::path& path);
ResolveFailure Resolve(const fs::path& path, fs::path& resolved, SystemFailure& failure);
bool List(const fs::path& folder, std::vector<FolderEntry>& entries, SystemFailure& failure);

// Opens an existing file for reading without waiting (a FIFO would block);
// info describes what was opened.
bool OpenRead(const fs::path& path, Handle& handle, FileInfo& info, SystemFailure& failure);
// The same, in one call, for a file whose own name is no link; a name that is
// one fails (LinkLoop), and so does every name where only the final path tells.
bool OpenReadOwnName(const fs::path& path, Handle& handle, FileInfo& info, SystemFailure& failure);
bool Read(Handle handle, char* buffer, std::size_t size, std::size_t& count, SystemFailure& failure);
// A new file, made by this call alone (fails when the name exists).
bool CreateNew(const fs::path& path, Handle& handle, SystemFailure& failure);
// An existing file opened for writing in place (a FIFO, a device, a page with several names).
bool OpenForWriting(const fs::path& path, Handle& handle, SystemFailure& failure);
bool Write(Handle handle, const char* bytes, std::size_t size, std::size_t& count, SystemFailure& failure);
bool Truncate(Handle handle, std::uint64_t size, SystemFailure& failure);
bool Flush(Handle handle, SystemFailure& failure);
void Close(Handle handle);
// Gives a new file the permissions of the file it replaces (POSIX mode and,
// for root, owner; Windows read-only, hidden and system attributes).
bool CopyPermissions(const fs::path& from, Handle to, const fs::path& toPath, SystemFailure& failure);
bool Rename(const fs::path& from, const fs::path& to, SystemFailure& failure);
bool Remove(const fs::path& path, SystemFailure& failure);
bool CreateFolder(const fs::path& folder, SystemFailure& failure);
// Makes written files (or new names in folders) durable: one call per file
// system where the system has one, one per file elsewhere, none where every
// write was already made durable.
bool FlushDurable(const std::vector<fs::path>& paths, bool folders, SystemFailure& failure);

// The site's lock: exclusive on the site's folder, shared on each folder
// around it, so that runs on folders inside one another exclude each other.
enum class LockMode { Exclusive, Shared };
bool LockFolder(const fs::path& folder, LockMode mode, Handle& handle, SystemFailure& failure);
void Unlock(Handle handle);
// The site's lock file, which the runs of both systems lock on one machine:
// opened for writing (made when missing) and shared with every other open.
bool OpenLockFile(const fs::path& path, Handle& handle, SystemFailure& failure);
// Locks the first byte of an open file for this open alone, now or never
// (LockHeld). Wine makes a Windows lock on a byte a POSIX record lock on the
// same byte, which Linux programs see.
bool LockFirstByte(Handle handle, SystemFailure& failure);
// What an open file is.
bool StatOpen(Handle handle, FileInfo& info, SystemFailure& failure);
// Takes its name (path) away from an open file now, while the file stays
// open; the file itself goes once closed.
void RemoveOpen(Handle handle, const fs::path& path);
// Holds an open output temporary so that another run can tell it is alive.
bool MarkAlive(Handle handle);
// Whether the temporary some run marked alive was left by a run that ended.
bool LeftByEndedRun(const fs::path& path);

Handle StandardOutput();
// The name compared as the system compares names (case folded where it ignores case).
fs::path::string_type FoldedName(const fs::path::string_type& name);

}  // namespace sys

// The French words for a failure: the one table, for every system.
std::string ReasonOf(const SystemFailure& failure);

#endif
