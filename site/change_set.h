// Files replaced all together or not at all: every new file is staged beside
// its target and flushed before the first takes its target's name.
#ifndef ZELVORIA_SITE_CHANGE_SET_H
#define ZELVORIA_SITE_CHANGE_SET_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

class ChangeSet {
public:
    ChangeSet() = default;
    ChangeSet(const ChangeSet&) = delete;
    ChangeSet& operator=(const ChangeSet&) = delete;
    // Removes whatever is still staged.
    ~ChangeSet() { Abort(); }

    // Writes bytes into a new file beside target (a regular file or a new one, links already resolved), named
    // StagedTemporaryName(run, number); every file of the set has the same run. expected, when given, is what
    // the target must still be just before it is replaced. False with a French reason.
    bool Stage(const fs::path& target, std::string_view run, std::size_t number, std::string_view bytes,
               const std::optional<FileInfo>& expected, std::string& error);

    // A target that did not take its new name, and why.
    struct Failure {
        std::size_t index;  // in the order the files were staged; kNotOneFile when it concerns them all
        fs::path target;
        std::string reason;
    };
    static constexpr std::size_t kNotOneFile = static_cast<std::size_t>(-1);

    // Flushes every staged file, checks that no target changed since it was
    // staged, then gives each file its target's name (a few at once) and makes
    // the names durable. Before the first rename, a failure (or stopRequested)
    // removes every staged file and replaces nothing: then *beforeRename is true.
    std::vector<Failure> Commit(bool& beforeRename, const std::function<bool()>& stopRequested = {});

    // Removes every staged file; no target is touched.
    void Abort();

    std::size_t Size() const { return staged_.size(); }
    // Makes room for count files at once, so that a large site's list is not grown by doubling.
    void Reserve(std::size_t count) { staged_.reserve(count); }

private:
    // Kept as plain strings, each folder once and every name in one string, each temporary by its number: a path
    // object keeps each of its parts apart, and 40,000 pages' whole names would cost tens of megabytes, their names
    // apart some 80,000 small blocks among the pages' buffers.
    struct Staged {
        std::uint32_t folder = 0;             // in folders_
        std::size_t name = 0;                 // where the target's name begins in names_
        std::uint32_t nameLength = 0;
        std::uint32_t number = 0;             // the temporary's, in the same folder
        bool checked = false;  // whether the target must still be as expected
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        std::uint64_t index = 0;
    };
    fs::path Target(const Staged& file) const {
        return fs::path(folders_[file.folder]) / names_.substr(file.name, file.nameLength);
    }
    fs::path Temporary(const Staged& file) const {
        return fs::path(folders_[file.folder]) / StagedTemporaryName(run_, file.number);
    }

    std::vector<Staged> staged_;
    std::vector<fs::path::string_type> folders_;
    fs::path::string_type names_;
    std::string run_;
    std::size_t lastFolder_ = 0;
};


#endif
