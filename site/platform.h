// The site library's only contact with the operating system: files, folders,
// links, locks and the console. Written once (files.cpp) over the system calls
// of system.h, which have one file per system, chosen by CMake.
#ifndef ZELVORIA_SITE_PLATFORM_H
#define ZELVORIA_SITE_PLATFORM_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

// The folder a file's path names for the system: "." for a bare name.
fs::path FolderOf(const fs::path& path);

// A path from UTF-8 text, and back: text becomes a path only at the edges.
fs::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const fs::path& path);

// The command line as UTF-8 texts, whatever the system's code page.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
// Makes the console show UTF-8 text as it is, and a file-size limit an
// ordinary write error rather than a signal that kills the run.
void PrepareConsole();
bool StderrIsTerminal();
// Keeps standard output from turning LF into CR LF (Windows).
void SetStdoutBinary();

enum class FileKind { Missing, Regular, Folder, Other };

// What the system says of a file, links followed.
struct FileInfo {
    FileKind kind = FileKind::Missing;
    std::uint64_t volume = 0;  // with index, tells whether two names are one file
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // in the system's finest unit
    std::uint64_t links = 1;    // names the file has (hard links)
    bool readOnly = false;      // marked read-only (no write permission for its owner)
};

// Looks at a file without opening it for reading (no wait on a FIFO); false
// with a French reason when the system cannot say (a missing file is no failure).
bool InspectFile(const fs::path& path, FileInfo& info, std::string& error);

// Why resolving a path failed.
enum class ResolveFailure { None, Missing, Loop, Other };

// The path of the file or folder itself, every link followed (the system's
// own final path on Windows); Missing when it does not exist.
ResolveFailure ResolvePath(const fs::path& path, fs::path& resolved, std::string& error);

// Whether only ResolvePath can tell where this path leads: the last part is a
// link (or may be one, where the system cannot say so cheaply), or is missing.
bool NeedsResolving(const fs::path& path);
// Whether the name itself is a link, wherever it leads (nowhere, for a dangling one).
bool IsLinkName(const fs::path& path);

// True when the system compares names without case (Windows).
bool NamesIgnoreCase();
// A path as the system compares names: the one name comparison (case folded
// as the file system folds it where names ignore case).
fs::path::string_type NameKey(const fs::path& path);
bool SameName(const fs::path& a, const fs::path& b);

enum class EntryKind {
    File,          // a regular file, or a link to one
    Folder,        // a real folder, not a link to one
    LinkedFolder,  // a link to a folder: never followed
    Special,       // a FIFO, a device, a socket, a name the system reserves
    BrokenLink,    // a link to nothing
    LinkLoop,      // a link that leads back to itself
};

// One entry of a folder.
struct FolderEntry {
    fs::path name;
    EntryKind kind = EntryKind::File;
};

// The entries of a folder; false with a French reason when it cannot be read.
bool ListFolder(const fs::path& folder, std::vector<FolderEntry>& entries, std::string& error);

// Reads a whole regular file; anything else is refused before it is opened for
// good (no wait on a FIFO). False with a French reason.
bool ReadRegularFile(const fs::path& path, std::string& bytes, std::string& error);

// The same, in one opening, for a file whose own name is no link (the folders
// above it may be links), with what the system says of it. False when it
// cannot (the name is a link, or no regular file, or the system cannot tell
// cheaply, or anything fails): the caller takes the long way, which says why.
bool ReadFileOfOwnName(const fs::path& path, std::string& bytes, FileInfo& info);

// Creates the new file temporary (beside target, in its folder) holding
// bytes, with target's permissions when it exists; flushed to disk now when flushNow.
bool WriteTemporary(const fs::path& temporary, const fs::path& target, std::string_view bytes, bool flushNow,
                    std::string& error);

// Makes the bytes of these files durable: one flush per file system where the
// system has one, else one per file (already done on Windows).
bool FlushFiles(const std::vector<fs::path>& files, std::string& error);

// Gives temporary its target's name in one step.
bool RenameOver(const fs::path& temporary, const fs::path& target, std::string& error);

// Makes the new names in these folders durable.
bool FlushFolders(const std::vector<fs::path>& folders, std::string& error);

// Removes a file; true when it is gone.
bool RemoveFile(const fs::path& path);

// Creates a folder and its parents; false with a French reason.
bool CreateFolders(const fs::path& folder, std::string& error);

// The names of what a run leaves in a site while it writes, each carrying
// the run's id (16 hex digits, new for each run): the new files it stages,
// .zelvoria-<run>-<8 hex>.tmp, and its journal, .zelvoria-<run>.journal, in
// the site's folder, which lists the folders it stages in. A later run knows
// from the journal of an ended run exactly which files were that run's.
std::string NewRunId();
fs::path StagedTemporaryName(std::string_view run, std::size_t number);
bool IsStagedTemporaryOf(const fs::path& name, std::string_view run);
fs::path JournalName(std::string_view run);
// The run whose journal this is, or empty when it is none.
std::string RunOfJournal(const fs::path& name);

// A folder held by this process alone until released: one run at a time on a
// folder and on every folder inside it or around it. The system frees it when
// the process ends, however it ends. A run of the native build and one of the
// Windows build (under Wine, on the same machine) exclude each other on the
// same folder through its lock file, .zelvoria-verrou, removed on release.
class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();
    // Takes the folder (resolved); false with busy set when another run holds
    // it or a folder inside or around it, else with a reason.
    bool Take(const fs::path& folder, bool& busy, std::string& error);
    void Release();

private:
    std::vector<std::intptr_t> handles_;
    std::intptr_t lockFile_ = -1;
    fs::path lockFilePath_;
};

// A regular file read from its start a piece at a time: a table of tens of megabytes need not be held whole.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
    // False with a reason, as ReadRegularFile gives it.
    bool Open(const fs::path& path, std::string& error);
    // Appends up to size more bytes; false at the file's end, or with a reason in error when it cannot be read.
    bool Append(std::size_t size, std::string& bytes, std::string& error);

private:
    std::intptr_t handle_ = -1;
};

// An output written piece by piece: standard output, a file that is not a
// regular file written in place (a FIFO, /dev/stdout), or a regular file that
// a temporary beside it replaces at the end.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
    // Opens the output ("-" is standard output); a link is written through. False with a reason.
    bool Open(const fs::path& path, std::string& error);
    // Makes a new file (none may have its name), written in place as it goes: a run's journal.
    bool Create(const fs::path& path, std::string& error);
    bool Append(std::string_view bytes, std::string& error);
    // Flushes and, for a regular file, renames the temporary over it; false with a reason (the file left as it was).
    bool Finish(std::string& error);
    // Closes the output as it stands; a temporary not finished goes.
    void Close();

private:
    std::intptr_t handle_ = -1;
    bool standardOutput_ = false;
    bool inPlace_ = false;
    fs::path temporary_;
    fs::path target_;
};

// A test's way to make the system fail, as a system-call table lets one: the
// nth call of a kind from now on fails (counted across threads), with the
// error such a failure has in life.
enum class SystemCall { Create, Write, Flush, Rename, Lock, ListFolder };
void InjectFailure(SystemCall call, unsigned nth);
void ClearInjectedFailures();
// Once everything is staged, before the first flush of a commit: writes the
// marker file, then waits until someone removes it (a test's other runs go then).
void PauseBeforeCommit(const fs::path& marker);
// The failures a text asks for, "renommage:3,ecriture:1" (kinds: creation,
// ecriture, vidage, renommage, verrou, liste); false with the reason.
bool InjectFailures(std::string_view text, std::string& error);

#endif
