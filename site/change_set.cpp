/*
 * Collects new files beside their targets, then swaps them in together. Stage writes each
 * temporary and records its target compactly: each folder once in folders_, the names end to end
 * in names_, and the temporary only by its number, with both paths rebuilt on demand from run_.
 * Commit flushes every temporary, checks that the targets expected unchanged still are, renames
 * the temporaries over their targets from up to four threads, then flushes the folders that got a
 * file. Commit and Abort both leave nothing staged, and the destructor aborts whatever remains.
 */
#include "change_set.h"

#include <algorithm>
#include <thread>

bool ChangeSet::Stage(const fs::path& target, std::string_view run, std::size_t number, std::string_view bytes,
                      const std::optional<FileInfo>& expected, std::string& error) {
    // Overwritten on each call: every temporary's name is rebuilt from it, so all calls for one
    // set must pass the same run.
    run_ = run;
    const fs::path temporary = target.parent_path() / StagedTemporaryName(run, number);
    if (!WriteTemporary(temporary, target, bytes, false, error)) return false;
    // Pages come folder by folder: the last folder is nearly always the one.
    const fs::path::string_type folder = target.parent_path().native();
    // The emptiness test keeps lastFolder_ from indexing an empty list. For a/x, a/y, b/z, a/w: a
    // is appended at 0, found again through the cache, b is appended at 1, and a is then found by
    // the search.
    const bool sameAsLast = !folders_.empty() && folders_[lastFolder_] == folder;
    const std::size_t at = sameAsLast ? lastFolder_
                                      : static_cast<std::size_t>(std::find(folders_.begin(), folders_.end(), folder) -
                                                                 folders_.begin());
    if (at == folders_.size()) folders_.push_back(folder);
    lastFolder_ = at;
    Staged staged;
    staged.folder = static_cast<std::uint32_t>(at);
    const fs::path name = target.filename();
    staged.name = names_.size();
    staged.nameLength = static_cast<std::uint32_t>(name.native().size());
    staged.number = static_cast<std::uint32_t>(number);
    // For index.html then b.html, the first gets name 0 and length 10, the second name 10 and
    // length 6.
    names_ += name.native();
    if (expected) {
        staged.checked = true;
        staged.size = expected->size;
        staged.modified = expected->modified;
        staged.index = expected->index;
    }
    staged_.push_back(staged);
    return true;
}

void ChangeSet::Abort() {
    for (const Staged& file : staged_) RemoveFile(Temporary(file));
    staged_.clear();
    folders_.clear();
    names_.clear();
}

std::vector<ChangeSet::Failure> ChangeSet::Commit(bool& beforeRename, const std::function<bool()>& stopRequested) {
    beforeRename = true;
    std::vector<Failure> failures;
    std::string error;
    // A few hundred at a time: a path object per file for a whole site would cost more than the site's list.
    constexpr std::size_t kFlushBatch = 512;
    std::vector<fs::path> temporaries;
    for (std::size_t from = 0; from < staged_.size(); from += kFlushBatch) {
        temporaries.clear();
        for (std::size_t i = from; i < std::min(staged_.size(), from + kFlushBatch); ++i) {
            temporaries.push_back(Temporary(staged_[i]));
        }
        if (!FlushFiles(temporaries, error)) {
            failures.push_back({kNotOneFile, fs::path(), error});
            Abort();
            return failures;
        }
    }
    // A target edited by someone else since it was read: its edit must not be lost.
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        const Staged& file = staged_[i];
        if (!file.checked) continue;
        FileInfo now;
        std::string ignored;
        const fs::path target = Target(file);
        // A target that is gone, is no longer a regular file, or differs in size, time or index is
        // reported at its position, and every such target is listed before the set gives up.
        if (!InspectFile(target, now, ignored) || now.kind != FileKind::Regular || now.size != file.size ||
            now.modified != file.modified || now.index != file.index) {
            failures.push_back({i, target, "la page a chang\xC3\xA9 sur le disque pendant l'ex\xC3\xA9" "cution"});
        }
    }
    // This is the last point where a stop is heard: once renaming starts, every staged file is
    // tried.
    if (!failures.empty() || (stopRequested && stopRequested())) {
        Abort();
        return failures;
    }
    beforeRename = false;

    // Replacing a file frees the old one's blocks, which the file system does
    // slowly; a few at once overlap that wait. Each keeps its own failures, which are few.
    const std::size_t workers = std::min<std::size_t>(4, staged_.size());
    std::vector<std::vector<Failure>> failed(workers);
    std::vector<std::thread> threads;
    for (std::size_t worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker]() {
            for (std::size_t i = worker; i < staged_.size(); i += workers) {
                const fs::path temporary = Temporary(staged_[i]);
                std::string error;
                if (RenameOver(temporary, Target(staged_[i]), error)) continue;
                RemoveFile(temporary);
                failed[worker].push_back({i, Target(staged_[i]), error});
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<Failure>& some : failed) failures.insert(failures.end(), some.begin(), some.end());
    // Every failure here comes from a rename and carries a real index, so sorting lets the walk
    // below skip failed files with one cursor.
    std::sort(failures.begin(), failures.end(), [](const Failure& a, const Failure& b) { return a.index < b.index; });

    // The folders of the files that took their names, each once.
    std::vector<bool> written(folders_.size());
    std::size_t nextFailure = 0;
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        if (nextFailure < failures.size() && failures[nextFailure].index == i) {
            ++nextFailure;
            continue;
        }
        written[staged_[i].folder] = true;
    }
    std::vector<fs::path> folders;
    for (std::size_t f = 0; f < folders_.size(); ++f) {
        if (written[f]) folders.emplace_back(folders_[f].empty() ? fs::path(".") : fs::path(folders_[f]));
    }
    // These are cleared before the folder flush, so the destructor cannot remove files that
    // already took their names; a failed folder flush is reported as concerning no one file.
    staged_.clear();
    folders_.clear();
    names_.clear();
    if (!FlushFolders(folders, error)) {
        failures.push_back({kNotOneFile, fs::path(), error});
    }
    return failures;
}

