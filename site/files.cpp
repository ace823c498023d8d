// The platform layer's logic, the same on every system: built from the system
// calls of system.h, with the one table of French reasons.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <fstream>
#include <set>
#include <thread>

#include "system.h"

namespace {

// Staged temporaries add the run, a dash, eight hex digits and the suffix to this prefix; journals
// add the run and kJournalSuffix; outputs use kOutputPrefix with sixteen digits. The matchers
// below compare exact lengths, which keeps these families apart.
constexpr std::string_view kStagedPrefix = ".zelvoria-";
constexpr std::string_view kOutputPrefix = ".zelvoria-sortie-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kJournalSuffix = ".journal";
// This is the width of one 64-bit random value printed as zero-padded hexadecimal, which is also
// the length of a run identifier.
constexpr std::size_t kRandomDigits = 16;

// The lock file in the site's folder, whose first byte a run holds.
constexpr char kLockFileName[] = ".zelvoria-verrou";
// Each time the lock file changes between its opening and its lock, a run has
// just ended; past this many, some run keeps coming and going: busy.
constexpr int kLockFileTries = 8;

// The failures a test asked for: for each kind of call, the calls made so far and the one that fails.
constexpr std::size_t kCallKinds = 6;
// These are indexed by the SystemCall value; ClearInjectedFailures walks indexes 0 to 5 as calls.
// They are atomic because the commit's threads rename at the same time.
std::array<std::atomic<unsigned>, kCallKinds> g_calls{};
std::array<std::atomic<unsigned>, kCallKinds> g_failingCall{};

// Each call fails with an error it could really meet, so a test exercises the caller's ordinary
// handling; a value outside the switch gives Injected.
SystemError InjectedError(SystemCall call) {
    switch (call) {
    case SystemCall::Create:
    case SystemCall::Write: return SystemError::DiskFull;
    case SystemCall::Flush: return SystemError::IoError;
    case SystemCall::Rename: return SystemError::AccessDenied;
    case SystemCall::Lock: return SystemError::LockHeld;
    case SystemCall::ListFolder: return SystemError::AccessDenied;
    }
    return SystemError::Injected;
}

// Where a test waits for the run, once everything is staged: see PauseBeforeCommit.
fs::path g_pauseMarker;
std::atomic<bool> g_paused{false};

// Whether this call is the one a test asked to fail; counts it.
bool Injected(SystemCall call, SystemFailure& failure) {
    // Pauses once per PauseBeforeCommit: exchange lets a single flush, from whichever thread,
    // write the marker, and the run then waits, polling every 10 ms, until the test deletes it.
    // Commit flushes before any rename, so the pause leaves everything staged and nothing
    // replaced.
    if (call == SystemCall::Flush && !g_pauseMarker.empty() && !g_paused.exchange(true)) {
        std::ofstream(g_pauseMarker) << "en attente\n";
        while (fs::exists(g_pauseMarker)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto kind = static_cast<std::size_t>(call);
    const unsigned failing = g_failingCall[kind].load();
    if (failing == 0) return false;
    // Calls are counted only while a failure is set. With failing 3, the first two calls pass, the
    // third fails, and later ones pass again because the count has gone past 3.
    if (g_calls[kind].fetch_add(1) + 1 != failing) return false;
    failure = {InjectedError(call), 0};
    return true;
}

// A new temporary's name: prefix, random digits, suffix.
fs::path RandomName(const fs::path& folder, std::string_view prefix) {
    // Seeded once per process. Concurrent draws from one mt19937_64 would race, so the atomic_flag
    // spin lets one thread draw at a time.
    static std::mt19937_64 generator{std::random_device{}()};
    static std::atomic_flag busy = ATOMIC_FLAG_INIT;  // the commit's threads stage nothing, but outputs may come from any
    while (busy.test_and_set()) {
    }
    const unsigned long long value = generator();
    busy.clear();
    char digits[kRandomDigits + 1];
    // This gives sixteen lowercase digits, zero-padded: the value 255 gives 00000000000000ff.
    std::snprintf(digits, sizeof digits, "%016llx", value);
    std::string name(prefix);
    name += digits;
    name += kTemporarySuffix;
    return folder / fs::u8path(name);
}

bool IsHex(std::string_view digits) {
    // Only lowercase digits match, as the x of the printf formats in this file writes them.
    return std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether name is prefix, the random digits and the suffix, exactly.
bool IsTemporaryName(const std::string& name, std::string_view prefix) {
    // The length is checked first, so the prefix and suffix comparisons and the substr stay inside
    // the name.
    return name.size() == prefix.size() + kRandomDigits + kTemporarySuffix.size() &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kTemporarySuffix) == 0 &&
           IsHex(std::string_view(name).substr(prefix.size(), kRandomDigits));
}


bool WriteAll(sys::Handle handle, std::string_view bytes, SystemFailure& failure) {
    // sys::Write may take fewer bytes than offered, so the loop resumes where it stopped; the
    // injected check comes before each piece.
    for (std::size_t done = 0; done < bytes.size();) {
        if (Injected(SystemCall::Write, failure)) return false;
        std::size_t count = 0;
        if (!sys::Write(handle, bytes.data() + done, bytes.size() - done, count, failure)) return false;
        done += count;
    }
    return true;
}

bool FlushHandle(sys::Handle handle, SystemFailure& failure) {
    return !Injected(SystemCall::Flush, failure) && sys::Flush(handle, failure);
}

bool CreateFile(const fs::path& path, sys::Handle& handle, SystemFailure& failure) {
    return !Injected(SystemCall::Create, failure) && sys::CreateNew(path, handle, failure);
}

bool Rename(const fs::path& from, const fs::path& to, SystemFailure& failure) {
    return !Injected(SystemCall::Rename, failure) && sys::Rename(from, to, failure);
}

// Reads all an open file holds; the size it had when opened is only a first guess.
bool ReadAll(sys::Handle handle, std::uint64_t size, std::string& bytes, SystemFailure& failure) {
    // One byte more than the size is asked for: a regular file gives fewer bytes than asked only at
    // its end, so a file that did not grow is read whole in one call, without a second to find its end.
    // No call asks for more than every system reads at once.
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    // A file of 100 bytes gets a 101-byte buffer; one read returns 100, which is short of 101, and
    // the loop ends. If the file grew to 5,000 bytes, the first read fills all 101, and the rest
    // comes at most 4,096 bytes at a time through more.
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t done = 0;
    char more[4096];  // a file that grew since its size was read: the rest, piece by piece
    for (;;) {
        // Once the first buffer is filled, each append keeps done equal to the size, so every
        // later read goes through more.
        const bool full = done == bytes.size();
        const std::size_t asked = full ? sizeof more : std::min(bytes.size() - done, kMostAtOnce);
        std::size_t count = 0;
        if (!sys::Read(handle, full ? more : bytes.data() + done, asked, count, failure)) {
            // What was read stays in bytes, cut to its real length.
            bytes.resize(done);
            return false;
        }
        if (full) bytes.append(more, count);
        done += count;
        if (count < asked) break;
    }
    bytes.resize(done);
    return true;
}

// Locks the first byte of the lock file that path names now. The run that
// holds it takes its name away before it frees it: a file whose lock comes
// once its name leads elsewhere was an ended run's, and the name is opened again.
bool TakeLockFile(const fs::path& path, sys::Handle& held, SystemFailure& failure) {
    // Each try opens the name, checks that the open file is regular, locks it, then looks at the
    // name again; the same volume and index prove the lock is on the file the name still leads to.
    // A mismatch means the holder removed the name before letting go, so the name is opened
    // afresh, at most kLockFileTries times, after which the folder counts as busy.
    for (int attempt = 0; attempt < kLockFileTries; ++attempt) {
        sys::Handle handle = sys::kNoHandle;
        if (!sys::OpenLockFile(path, handle, failure)) return false;
        FileInfo open;
        FileInfo named;
        bool ok = sys::StatOpen(handle, open, failure);
        if (ok && open.kind != FileKind::Regular) {
            failure = {SystemError::NotRegular, 0};
            ok = false;
        }
        ok = ok && sys::LockFirstByte(handle, failure) && sys::Stat(path, named, failure);
        if (ok && named.kind == FileKind::Regular && named.volume == open.volume && named.index == open.index) {
            held = handle;
            return true;
        }
        sys::Close(handle);
        // Any system failure ends the tries at once with its own reason; only a changed name leads
        // to another try.
        if (!ok) return false;
    }
    failure = {SystemError::LockHeld, 0};
    return false;
}

// Why a file to read could not be opened: a folder or a device is said as it is.
std::string OpeningReason(const SystemFailure& failure) {
    return failure.error == SystemError::NotRegular || failure.error == SystemError::IsFolder
               ? ReasonOf(failure)
               : "lecture impossible : " + ReasonOf(failure);
}

}  // namespace

// A bare name such as page.html has an empty parent, which becomes the current folder.
fs::path FolderOf(const fs::path& path) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// None gives an empty reason; Other, and any value the switch does not name, give the system's
// code number.
std::string ReasonOf(const SystemFailure& failure) {
    switch (failure.error) {
    case SystemError::None: return "";
    case SystemError::NotFound: return "fichier ou dossier introuvable";
    case SystemError::AccessDenied: return "acc\xC3\xA8s refus\xC3\xA9";
    case SystemError::ReadOnlyDisk: return "disque en lecture seule";
    case SystemError::ReadOnlyFolder: return "dossier en lecture seule : aucun fichier ne peut y \xC3\xAAtre cr\xC3\xA9\xC3\xA9";
    case SystemError::DiskFull: return "disque plein";
    case SystemError::QuotaReached: return "quota du disque atteint";
    case SystemError::Busy: return "fichier utilis\xC3\xA9 par un autre programme";
    case SystemError::LockHeld: return "verrou tenu par une autre ex\xC3\xA9" "cution";
    case SystemError::IoError: return "erreur d'entr\xC3\xA9" "e-sortie du disque";
    case SystemError::NameTooLong: return "nom trop long";
    case SystemError::BadName: return "nom de fichier incorrect";
    case SystemError::IsFolder: return "c'est un dossier";
    case SystemError::NotFolder: return "un \xC3\xA9l\xC3\xA9ment du chemin n'est pas un dossier";
    case SystemError::Exists: return "le fichier existe d\xC3\xA9j\xC3\xA0";
    case SystemError::LinkLoop: return "boucle de liens";
    case SystemError::TooManyOpen: return "trop de fichiers ouverts";
    case SystemError::NoMemory: return "m\xC3\xA9moire insuffisante";
    case SystemError::OtherDisk: return "pas sur le m\xC3\xAAme disque";
    case SystemError::FileTooBig: return "fichier trop grand (limite de taille des fichiers)";
    case SystemError::NoDisk: return "disque absent";
    case SystemError::NotRegular: return "ce n'est pas un fichier ordinaire (tube, p\xC3\xA9riph\xC3\xA9rique...)";
    case SystemError::Injected: return "panne provoqu\xC3\xA9" "e pour un essai";
    case SystemError::Other: break;
    }
    return "erreur syst\xC3\xA8me " + std::to_string(failure.code);
}

void InjectFailure(SystemCall call, unsigned nth) {
    const auto kind = static_cast<std::size_t>(call);
    // Resetting the count makes nth count from this call onward; nth 0 turns the failure off.
    g_calls[kind] = 0;
    g_failingCall[kind] = nth;
}

void PauseBeforeCommit(const fs::path& marker) {
    g_pauseMarker = marker;
    // This is reset so the next flush pauses again; an empty marker turns pausing off.
    g_paused = false;
}

void ClearInjectedFailures() {
    for (std::size_t kind = 0; kind < kCallKinds; ++kind) InjectFailure(static_cast<SystemCall>(kind), 0);
}

// For ecriture:3,vidage:1, the third write and the first flush fail. Items are applied as they are
// read, so when a later item is refused, the earlier ones are already set.
bool InjectFailures(std::string_view text, std::string& error) {
    static const std::pair<std::string_view, SystemCall> kKinds[] = {
        {"creation", SystemCall::Create}, {"ecriture", SystemCall::Write}, {"vidage", SystemCall::Flush},
        {"renommage", SystemCall::Rename}, {"verrou", SystemCall::Lock},  {"liste", SystemCall::ListFolder},
    };
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // At the last item find gives npos and the text becomes empty, which ends the loop; a
        // trailing comma ends it the same way.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t colon = item.find(':');
        const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                       [&](const auto& known) { return known.first == item.substr(0, colon); });
        unsigned nth = 0;
        if (colon != std::string_view::npos) {
            // Digits accumulate, and a non-digit resets the number to zero, so vidage:2x is
            // refused.
            for (const char c : item.substr(colon + 1)) nth = c >= '0' && c <= '9' ? nth * 10 + unsigned(c - '0') : 0;
        }
        // An unknown kind, an item without a colon, or a number of zero is refused.
        if (kind == std::end(kKinds) || nth == 0) {
            error = "panne inconnue : " + std::string(item);
            return false;
        }
        InjectFailure(kind->second, nth);
    }
    return true;
}

bool InspectFile(const fs::path& path, FileInfo& info, std::string& error) {
    SystemFailure failure;
    if (sys::Stat(path, info, failure)) return true;
    error = ReasonOf(failure);
    return false;
}

ResolveFailure ResolvePath(const fs::path& path, fs::path& resolved, std::string& error) {
    SystemFailure failure;
    const ResolveFailure result = sys::Resolve(path, resolved, failure);
    // error is set only on failure; the caller reads the kind of failure from the result.
    if (result != ResolveFailure::None) error = ReasonOf(failure);
    return result;
}

bool NeedsResolving(const fs::path& path) { return sys::MayBeLink(path); }

bool IsLinkName(const fs::path& path) { return sys::IsLink(path); }

fs::path::string_type NameKey(const fs::path& path) { return sys::FoldedName(path.native()); }

bool SameName(const fs::path& a, const fs::path& b) { return NameKey(a) == NameKey(b); }

bool ListFolder(const fs::path& folder, std::vector<FolderEntry>& entries, std::string& error) {
    SystemFailure failure;
    if (!Injected(SystemCall::ListFolder, failure) && sys::List(folder, entries, failure)) return true;
    // On failure the list is emptied, so no caller works from a partial listing.
    entries.clear();
    error = ReasonOf(failure);
    return false;
}

bool ReadRegularFile(const fs::path& path, std::string& bytes, std::string& error) {
    sys::Handle handle = sys::kNoHandle;
    FileInfo info;
    SystemFailure failure;
    if (!sys::OpenRead(path, handle, info, failure)) {
        error = OpeningReason(failure);
        return false;
    }
    const bool ok = ReadAll(handle, info.size, bytes, failure);
    sys::Close(handle);
    // Failures at opening and failures partway through are told apart by the opening words of
    // their reason.
    if (!ok) error = "lecture interrompue : " + ReasonOf(failure);
    return ok;
}

bool ReadFileOfOwnName(const fs::path& path, std::string& bytes, FileInfo& info) {
    sys::Handle handle = sys::kNoHandle;
    SystemFailure failure;
    // Unlike ReadRegularFile, this gives no reason; info holds what the opening found, so the
    // caller gets the file's size, time and index with its bytes.
    if (!sys::OpenReadOwnName(path, handle, info, failure)) return false;
    const bool ok = ReadAll(handle, info.size, bytes, failure);
    sys::Close(handle);
    return ok;
}

bool WriteTemporary(const fs::path& temporary, const fs::path& target, std::string_view bytes, bool flushNow,
                    std::string& error) {
    sys::Handle handle = sys::kNoHandle;
    SystemFailure failure;
    if (!CreateFile(temporary, handle, failure)) {
        error = "cr\xC3\xA9" "ation du fichier temporaire impossible : " + ReasonOf(failure);
        return false;
    }
    // Permissions are copied from the target before the bytes are written. flushNow is false when
    // Stage calls, since Commit flushes every staged file together.
    const bool ok = sys::CopyPermissions(target, handle, temporary, failure) && WriteAll(handle, bytes, failure) &&
                    (!flushNow || FlushHandle(handle, failure));
    sys::Close(handle);
    if (!ok) {
        error = "\xC3\xA9" "criture impossible : " + ReasonOf(failure);
        SystemFailure ignored;
        // A failed temporary is removed here, so a false return leaves nothing behind for the
        // caller to clean up.
        sys::Remove(temporary, ignored);
    }
    return ok;
}

bool FlushFiles(const std::vector<fs::path>& files, std::string& error) {
    SystemFailure failure;
    // One call covers the whole list; false says these are files, where FlushFolders passes true.
    if (!Injected(SystemCall::Flush, failure) && sys::FlushDurable(files, false, failure)) return true;
    error = "vidage sur disque impossible : " + ReasonOf(failure);
    return false;
}

bool RenameOver(const fs::path& temporary, const fs::path& target, std::string& error) {
    SystemFailure failure;
    if (Rename(temporary, target, failure)) return true;
    error = "remplacement impossible : " + ReasonOf(failure);
    return false;
}

bool FlushFolders(const std::vector<fs::path>& folders, std::string& error) {
    SystemFailure failure;
    if (sys::FlushDurable(folders, true, failure)) return true;
    error = "vidage sur disque impossible : " + ReasonOf(failure);
    return false;
}

bool RemoveFile(const fs::path& path) {
    SystemFailure failure;
    // A file already gone counts as removed, so cleaning up twice still succeeds.
    return sys::Remove(path, failure) || failure.error == SystemError::NotFound;
}

bool CreateFolders(const fs::path& folder, std::string& error) {
    FileInfo info;
    SystemFailure failure;
    // An empty path counts as done and returns true; a failure to look at the folder returns false
    // with its reason.
    if (folder.empty() || !sys::Stat(folder, info, failure)) {
        error = ReasonOf(failure);
        return folder.empty();
    }
    if (info.kind == FileKind::Folder) return true;
    if (info.kind != FileKind::Missing) {
        error = "un fichier porte d\xC3\xA9j\xC3\xA0 ce nom";
        return false;
    }
    const fs::path parent = folder.parent_path();
    // Parents are made first, starting from the outermost: for a/b/c where only a exists, b is
    // created, then c. The test parent != folder stops at a root, whose parent is itself. Exists
    // after a create counts as success, since the folder is then there.
    if (!parent.empty() && parent != folder && !CreateFolders(parent, error)) return false;
    if (sys::CreateFolder(folder, failure) || failure.error == SystemError::Exists) return true;
    error = ReasonOf(failure);
    return false;
}

// RandomName with an empty prefix gives sixteen hex digits and .tmp; stem drops the suffix,
// leaving a run identifier of the length RunOfJournal expects.
std::string NewRunId() { return RandomName(fs::path(), "").stem().u8string(); }

fs::path StagedTemporaryName(std::string_view run, std::size_t number) {
    char digits[9];
    // Only the low 32 bits are kept: number 300 gives 0000012c, and numbers 2^32 apart share a
    // name.
    std::snprintf(digits, sizeof digits, "%08lx", static_cast<unsigned long>(number & 0xFFFFFFFFu));
    return fs::u8path(std::string(kStagedPrefix) + std::string(run) + "-" + digits + std::string(kTemporarySuffix));
}

bool IsStagedTemporaryOf(const fs::path& name, std::string_view run) {
    const std::string text = name.u8string();
    const std::string start = std::string(kStagedPrefix) + std::string(run) + "-";
    // For a run r, the only match is the prefix, r, a dash, exactly eight lowercase hex digits and
    // .tmp.
    return text.size() == start.size() + 8 + kTemporarySuffix.size() && text.compare(0, start.size(), start) == 0 &&
           IsHex(std::string_view(text).substr(start.size(), 8)) &&
           text.compare(text.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kTemporarySuffix) == 0;
}

fs::path JournalName(std::string_view run) {
    return fs::u8path(std::string(kStagedPrefix) + std::string(run) + std::string(kJournalSuffix));
}

std::string RunOfJournal(const fs::path& name) {
    const std::string text = name.u8string();
    if (text.size() != kStagedPrefix.size() + kRandomDigits + kJournalSuffix.size() ||
        text.compare(0, kStagedPrefix.size(), kStagedPrefix) != 0 ||
        text.compare(text.size() - kJournalSuffix.size(), kJournalSuffix.size(), kJournalSuffix) != 0) {
        // An empty run means the name is not a journal.
        return "";
    }
    const std::string run = text.substr(kStagedPrefix.size(), kRandomDigits);
    return IsHex(run) ? run : "";
}

FolderLock::~FolderLock() { Release(); }

bool FolderLock::Take(const fs::path& folder, bool& busy, std::string& error) {
    Release();
    busy = false;
    SystemFailure failure;
    // Shared on every folder around the site, exclusive on the site: a run on
    // a folder inside or around it wants one of these the other way, and is refused.
    std::vector<fs::path> around;
    // For /srv/site this gives /srv and then /; a relative one-part path such as site gives
    // nothing.
    for (fs::path at = folder; at.has_relative_path() && !at.parent_path().empty(); at = at.parent_path()) {
        around.push_back(at.parent_path());
    }
    sys::Handle handle = sys::kNoHandle;
    // The locks are taken in this order: the site's own folder exclusively, then the lock file,
    // then the folders around it shared. Any refusal releases everything already taken.
    bool ok = !Injected(SystemCall::Lock, failure) && sys::LockFolder(folder, sys::LockMode::Exclusive, handle, failure);
    if (ok) handles_.push_back(handle);
    if (ok) {
        lockFilePath_ = folder / kLockFileName;
        ok = TakeLockFile(lockFilePath_, lockFile_, failure);
    }
    for (auto parent = around.begin(); ok && parent != around.end(); ++parent) {
        ok = sys::LockFolder(*parent, sys::LockMode::Shared, handle, failure);
        if (ok) {
            handles_.push_back(handle);
        } else if (failure.error != SystemError::LockHeld) {
            ok = true;  // a folder this user may not open holds no site this user could write
        }
    }
    if (ok) return true;
    Release();
    // busy is set only when another run holds a lock; a lock-file name taken by a folder or a
    // device gets its own message.
    busy = failure.error == SystemError::LockHeld;
    error = ReasonOf(failure);
    if (failure.error == SystemError::IsFolder) {
        error = "un dossier porte le nom du fichier de verrou (.zelvoria-verrou) : renommez-le";
    } else if (failure.error == SystemError::NotRegular) {
        error = "le fichier de verrou (.zelvoria-verrou) n'est pas un fichier ordinaire : renommez-le";
    }
    return false;
}

void FolderLock::Release() {
    if (lockFile_ != sys::kNoHandle) {
        // Its name goes while it is still held: see TakeLockFile.
        sys::RemoveOpen(lockFile_, lockFilePath_);
        sys::Close(lockFile_);
        lockFile_ = sys::kNoHandle;
    }
    for (const std::intptr_t handle : handles_) sys::Unlock(handle);
    handles_.clear();
}

InputFile::~InputFile() {
    if (handle_ != sys::kNoHandle) sys::Close(handle_);
}

bool InputFile::Open(const fs::path& path, std::string& error) {
    // A second Open first closes the file the first one opened.
    if (handle_ != sys::kNoHandle) sys::Close(handle_);
    handle_ = sys::kNoHandle;
    FileInfo info;
    SystemFailure failure;
    if (sys::OpenRead(path, handle_, info, failure)) return true;
    handle_ = sys::kNoHandle;
    error = OpeningReason(failure);
    return false;
}

bool InputFile::Append(std::size_t size, std::string& bytes, std::string& error) {
    if (handle_ == sys::kNoHandle) {
        error = "lecture impossible : fichier non ouvert";
        return false;
    }
    const std::size_t held = bytes.size();
    bytes.resize(held + size);
    std::size_t count = 0;
    SystemFailure failure;
    const bool read = sys::Read(handle_, bytes.data() + held, size, count, failure);
    bytes.resize(held + count);
    if (!read) error = "lecture interrompue : " + ReasonOf(failure);
    // This returns false both at the end of the file, when the read gives nothing and error is
    // left as it was, and on failure, with error set; bytes keeps what was read either way.
    return read && count > 0;
}

OutputFile::~OutputFile() { Close(); }

void OutputFile::Close() {
    if (handle_ != sys::kNoHandle && !standardOutput_) sys::Close(handle_);
    handle_ = sys::kNoHandle;
    // An unfinished temporary is removed. Finish clears temporary_ once the rename succeeds, so a
    // finished output is never removed. Standard output stays open.
    if (!temporary_.empty()) RemoveFile(temporary_);
    temporary_.clear();
}

bool OutputFile::Open(const fs::path& path, std::string& error) {
    // A path of - writes to standard output, which Close never closes and Finish leaves as it is.
    if (path == fs::path("-")) {
        standardOutput_ = true;
        handle_ = sys::StandardOutput();
        return true;
    }
    FileInfo info;
    SystemFailure failure;
    if (!sys::Stat(path, info, failure)) {
        error = ReasonOf(failure);
        return false;
    }
    if (info.kind == FileKind::Folder) {
        error = "c'est un dossier";
        return false;
    }
    if (info.kind == FileKind::Other) {
        // A FIFO, a terminal, /dev/stdout...: written in place, never replaced.
        inPlace_ = true;
        if (sys::OpenForWriting(path, handle_, failure)) return true;
        error = "\xC3\xA9" "criture impossible : " + ReasonOf(failure);
        return false;
    }
    // A regular file, or a new one: a temporary beside the file a link leads to.
    target_ = path;
    fs::path resolved;
    // When resolving fails, the path itself stays the target.
    if (sys::Resolve(path, resolved, failure) == ResolveFailure::None) target_ = resolved;
    // Temporaries of outputs whose run ended (killed) go; one alive is marked so.
    std::vector<FolderEntry> entries;
    if (sys::List(FolderOf(target_), entries, failure)) {
        for (const FolderEntry& entry : entries) {
            if (entry.kind != EntryKind::File || !IsTemporaryName(entry.name.u8string(), kOutputPrefix)) continue;
            const fs::path other = FolderOf(target_) / entry.name;
            // Each output temporary in that folder is weighed by sys::LeftByEndedRun, and only
            // those it judges left behind are removed; a folder that cannot be listed is not
            // swept.
            if (sys::LeftByEndedRun(other)) RemoveFile(other);
        }
    }
    temporary_ = RandomName(FolderOf(target_), kOutputPrefix);
    if (!CreateFile(temporary_, handle_, failure)) {
        error = "cr\xC3\xA9" "ation du fichier impossible : " + ReasonOf(failure);
        temporary_.clear();
        return false;
    }
    // The temporary is marked so that another run sweeping this folder leaves it in place.
    sys::MarkAlive(handle_);
    // A new file has no permissions to copy, and a failure to copy does not stop the output.
    if (info.kind == FileKind::Regular) sys::CopyPermissions(target_, handle_, temporary_, failure);
    return true;
}

bool OutputFile::Create(const fs::path& path, std::string& error) {
    SystemFailure failure;
    // The file is made directly at path, so Finish has nothing to rename.
    inPlace_ = true;
    if (CreateFile(path, handle_, failure)) return true;
    error = "cr\xC3\xA9" "ation du fichier impossible : " + ReasonOf(failure);
    return false;
}

bool OutputFile::Append(std::string_view bytes, std::string& error) {
    SystemFailure failure;
    if (WriteAll(handle_, bytes, failure)) return true;
    error = "\xC3\xA9" "criture impossible : " + ReasonOf(failure);
    return false;
}

bool OutputFile::Finish(std::string& error) {
    // Standard output, in-place files and outputs made by Create finish with nothing to do.
    if (standardOutput_ || inPlace_ || temporary_.empty()) return true;
    SystemFailure failure;
    const bool flushed = FlushHandle(handle_, failure);
    sys::Close(handle_);
    handle_ = sys::kNoHandle;
    if (!flushed) {
        error = "\xC3\xA9" "criture impossible : " + ReasonOf(failure);
        return false;
    }
    // On a failed rename temporary_ is kept, so Close removes it.
    if (!RenameOver(temporary_, target_, error)) return false;
    temporary_.clear();
    // The folder is flushed so that the rename itself reaches the disk.
    return FlushFolders({FolderOf(target_)}, error);
}
