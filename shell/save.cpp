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
    return GetSaveFileNameA(&saveDialog) != 0;
}

// Writes the bytes to a new file beside path, then puts it in path's place, so
// that path ends up holding exactly these bytes, or is left as it was.
bool ReplaceFileContents(const char* path, const char* bytes, DWORD length) {
    // A read-only file stays as it is, whoever runs the program.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;

    std::string folder(path);
    const std::size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    char temporary[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "zel", 0, temporary) == 0) return false;

    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = file != INVALID_HANDLE_VALUE;
    if (written) {
        DWORD count = 0;
        written = WriteFile(file, bytes, length, &count, nullptr) && count == length;
        written = CloseHandle(file) && written;
    }
    if (written && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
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
    if (!AskForFileName()) {
        // Cancelling is no failure; a path longer than the name buffer is.
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
            saveFileName[0] = '\0';  // it holds the size the path needed, not a path
            ReportPathTooLong(hwnd);
        }
        return;
    }

    bool saved = false;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kWorkingBufferSize);
    if (char* buffer = memory ? static_cast<char*>(GlobalLock(memory)) : nullptr) {
        const LRESULT length = SendMessageA(GetDlgItem(hwnd, IDC_OUTPUT), WM_GETTEXT, kWorkingBufferSize,
                                            reinterpret_cast<LPARAM>(buffer));
        saved = ReplaceFileContents(saveFileName, buffer, static_cast<DWORD>(length));
        GlobalUnlock(memory);
    }
    if (memory) GlobalFree(memory);
    if (!saved) ReportUnwritableFile(hwnd, saveFileName);
}
