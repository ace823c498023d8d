// Saving the output box to a text file chosen in the system's save dialog.
#include <cstddef>
#include <string>

#include "resource.h"
#include "shell.h"

#include <commdlg.h>  // after <windows.h>, which shell.h brings

namespace {

// The record's older 32-bit layout, without the members later systems added.
constexpr DWORD kOldOpenFileNameSize = 76;
#if !defined(_WIN64)
static_assert(offsetof(OPENFILENAMEA, pvReserved) == kOldOpenFileNameSize);
#endif

constexpr DWORD kWorkingBufferSize = 660000;
const char kFilter[] = "Fichier txt (.txt)\0*.txt\0Tous fichiers (*.*) Pr\xE9" "cisez l'extension\0*.*\0";
const char kDefaultExtension[] = "txt";
const char kSaveFailedText[] = "Impossible d'enregistrer le fichier :\n";
const char kSaveFailedCaption[] = "Erreur d'enregistrement";
const char kPathTooLong[] = "le chemin choisi est trop long.";

// Filled anew on each save; the file name stays, so the next dialog opens on it.
OPENFILENAMEA saveDialog;
char saveFileName[256];
// One save dialog at a time shares that record: set while one is open.
bool askingForFileName = false;
// The save dialog's file name box (cmb13 of <dlgs.h>), by which its window is known.
constexpr int kSaveDialogNameBox = 0x47C;

// Stops at the first top-level window of this thread that is the save dialog, and keeps it.
BOOL CALLBACK FindSaveDialog(HWND hwnd, LPARAM found) {
    if (!IsWindowVisible(hwnd) || GetDlgItem(hwnd, kSaveDialogNameBox) == nullptr) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

// Brings the open save dialog to the front.
void BringSaveDialogForward() {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindSaveDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog != nullptr) SetForegroundWindow(dialog);
}

// Asks for the file to write; false when the user cancels or the dialog fails.
bool AskForFileName() {
    saveDialog.lStructSize = kOldOpenFileNameSize;
    saveDialog.hwndOwner = nullptr;
    saveDialog.lpstrFilter = kFilter;
    saveDialog.nFilterIndex = 0;
    saveDialog.lpstrFile = saveFileName;
    saveDialog.nMaxFile = sizeof saveFileName;
    saveDialog.lpstrDefExt = kDefaultExtension;
    saveDialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    askingForFileName = true;
    const bool chosen = GetSaveFileNameA(&saveDialog) != 0;
    askingForFileName = false;
    return chosen;
}

// The file a save must change: path itself, or the file a symbolic link there leads to.
std::string FileBehindLinks(const char* path) {
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;  // a new file, or one the save will fail on anyway
    char final[MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleA(file, final, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(file);
    if (length == 0 || length >= MAX_PATH) return path;
    std::string resolved(final, length);
    if (resolved.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + resolved.substr(8);
    if (resolved.rfind("\\\\?\\", 0) == 0) return resolved.substr(4);
    return resolved;
}

// How many names (hard links) the file at path has; 0 when it does not exist.
DWORD NameCount(const char* path) {
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return known ? information.nNumberOfLinks : 1;
}

// Writes the bytes over what file holds and makes sure they are on the disk before it is closed.
bool WriteDurably(HANDLE file, const char* bytes, DWORD length) {
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD count = 0;
    bool written = WriteFile(file, bytes, length, &count, nullptr) && count == length;
    written = written && SetEndOfFile(file) && FlushFileBuffers(file);
    return CloseHandle(file) && written;
}

// Writes the bytes into the existing file at path itself, keeping every name it has.
bool OverwriteInPlace(const char* path, const char* bytes, DWORD length) {
    return WriteDurably(CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                        bytes, length);
}

// Puts the new file in target's place in one step: the system's replace call
// keeps the old file's attributes and security; a file not there yet is renamed into place.
bool PutInPlace(const char* replacement, const char* target, DWORD oldAttributes) {
    if (oldAttributes == INVALID_FILE_ATTRIBUTES) {
        return MoveFileExA(replacement, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    // Not every system's replace call carries the attributes over: they are set beforehand too.
    const DWORD kept = oldAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    SetFileAttributesA(replacement, kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept);
    return ReplaceFileA(target, replacement, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
}

// Makes path hold exactly these bytes, or leaves it as it was. The bytes go to
// a new file beside the one to change, flushed to the disk, which then takes
// its place. Through a symbolic link, the file it leads to is the one
// replaced; a file with several names is written in place once the new file
// is safely on the disk, so that every name shows the new text.
bool ReplaceFileContents(const char* path, const char* bytes, DWORD length) {
    const std::string target = FileBehindLinks(path);
    // A read-only file stays as it is, whoever runs the program.
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;

    std::string folder(target);
    const std::size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    char temporary[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "zel", 0, temporary) == 0) return false;

    const bool written = WriteDurably(
        CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr), bytes, length);
    if (written && NameCount(target.c_str()) > 1) {
        const bool overwritten = OverwriteInPlace(target.c_str(), bytes, length);
        DeleteFileA(temporary);
        return overwritten;
    }
    if (written && PutInPlace(temporary, target.c_str(), attributes)) return true;
    DeleteFileA(temporary);
    return false;
}

// Shows the save-failure box from the main window, its second line naming what went wrong.
void ShowSaveFailure(HWND hwnd, const std::string& what) {
    const std::string text = kSaveFailedText + what;
    MessageBoxA(hwnd, text.c_str(), kSaveFailedCaption, MB_OK | MB_ICONERROR);
}

// Tells the user that the file at path could not be written.
void ReportUnwritableFile(HWND hwnd, const char* path) { ShowSaveFailure(hwnd, path); }

// Tells the user that the chosen path is longer than the dialog could hand over.
void ReportPathTooLong(HWND hwnd) { ShowSaveFailure(hwnd, kPathTooLong); }

}  // namespace

void SaveOutputToFile(HWND hwnd) {
    // One save at a time: a second press brings the open dialog to the front.
    if (askingForFileName) {
        BringSaveDialogForward();
        return;
    }
    if (!AskForFileName()) {
        // Cancelling is no failure; a path longer than the name buffer is.
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
            saveFileName[0] = '\0';  // it holds the size the path needed, not a path
            ReportPathTooLong(hwnd);
        }
        return;
    }

    // Without an output box to read there is nothing to save: that fails like any other save.
    bool saved = false;
    HWND output = GetDlgItem(hwnd, IDC_OUTPUT);
    HGLOBAL memory = output ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kWorkingBufferSize) : nullptr;
    if (char* buffer = memory ? static_cast<char*>(GlobalLock(memory)) : nullptr) {
        const LRESULT length = SendMessageA(output, WM_GETTEXT, kWorkingBufferSize, reinterpret_cast<LPARAM>(buffer));
        saved = ReplaceFileContents(saveFileName, buffer, static_cast<DWORD>(length));
        GlobalUnlock(memory);
    }
    if (memory) GlobalFree(memory);
    if (!saved) ReportUnwritableFile(hwnd, saveFileName);
}
