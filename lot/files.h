// The program's only contact with the file system and the console.
#ifndef ZELVORIA_LOT_FILES_H
#define ZELVORIA_LOT_FILES_H

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

// A path from UTF-8 text, and back.
fs::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const fs::path& path);

// The command line as UTF-8 texts, whatever the system's code page.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
// Makes the console show UTF-8 text as it is.
void PrepareConsole();
bool StderrIsTerminal();
// Keeps standard output from turning LF into CR LF (Windows).
void SetStdoutBinary();

// Reads a whole file into bytes; false with a French reason on failure.
bool ReadWholeFile(const fs::path& path, std::string& bytes, std::string& error);

// Whether a file is marked read-only (no write permission for its owner).
bool IsReadOnly(const fs::path& path);

// A new file written beside its target, waiting to take the target's name.
struct StagedFile {
    fs::path temporary;
    fs::path target;
};

// Writes bytes to a new file in target's folder, with target's permissions when it exists.
bool StageFile(const fs::path& target, std::string_view bytes, StagedFile& staged, std::string& error);

// Makes the staged files' bytes durable, all at once; false with a reason when the system refuses.
bool FlushStagedFiles(const std::vector<StagedFile>& staged, std::string& error);

// Gives the staged file its target's name in one step; false with a reason.
bool CommitStagedFile(const StagedFile& staged, std::string& error);

// Gives each staged file its target's name, a few at once; the reason for each
// that failed (empty for those that took their name), in the same order.
std::vector<std::string> CommitStagedFiles(const std::vector<StagedFile>& staged);

// Makes the new names of committed files durable.
bool FlushFolders(const std::vector<StagedFile>& committed, std::string& error);

// Removes the temporary files an interrupted run left in folder; returns their paths.
std::vector<fs::path> RemoveLeftoverTemporaries(const fs::path& folder);



// Every .htm and .html file under root, as paths relative to it with '/', sorted
// bytewise; links to folders are not followed. Unreadable folders go to problems.
std::vector<std::string> FindPages(const fs::path& root, std::vector<std::string>& problems);

// A file written piece by piece beside its target, which takes its name at the end.
struct StreamedFile {
    StagedFile staged;
    std::FILE* stream = nullptr;
};

// Opens the temporary file for target; false with a reason.
bool OpenStreamedFile(const fs::path& target, StreamedFile& file, std::string& error);
// Appends bytes; false with a reason.
bool AppendStreamedFile(StreamedFile& file, std::string_view bytes, std::string& error);
// Closes, flushes to disk and gives the file its target's name; false with a reason (the target is left as it was).
bool FinishStreamedFile(StreamedFile& file, std::string& error);
#endif
