// The system's folder and file pickers, and whole files written where the user says.
#include <algorithm>
#include <string>

#include "list_window.h"

#include <commdlg.h>  // after <windows.h>, which site_window.h brings
#include <shobjidl.h>

// Returns the file-system path of the folder the user picks with the system's picker; it stays
// empty when the picker cannot be made, is cancelled, or the choice has no file-system path.
std::wstring PickFolder(HWND owner) {
    std::wstring chosen;
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
        ShowError(owner, L"Le s\u00E9lecteur de dossier du syst\u00E8me ne s'ouvre pas.");
        return chosen;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Keeps the dialog's default options and adds folder picking, file-system items only and an
    // existing path.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(L"Ouvrir un site");
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&item))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            // The shell allocates the path, so it is copied into chosen before CoTaskMemFree
            // releases it.
            chosen = path;
            CoTaskMemFree(path);
        }
        item->Release();
    }
    dialog->Release();
    return chosen;
}

std::wstring AskFileName(HWND owner, bool saving, const wchar_t* title, const wchar_t* filter,
                         const wchar_t* extension, const std::wstring& suggested) {
    // A 32768-character buffer; a longer suggestion is cut to 32767 characters so that the last
    // one stays a terminating zero.
    std::wstring name(32768, L'\0');
    suggested.copy(name.data(), std::min<std::size_t>(suggested.size(), name.size() - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = title;
    dialog.lpstrDefExt = extension;
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                   (saving ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST);
    const BOOL chosen = saving ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen) {
        // A cancel leaves CommDlgExtendedError at zero, so only a real failure shows an error.
        if (CommDlgExtendedError() != 0) ShowError(owner, L"La bo\u00EEte de choix du fichier ne s'ouvre pas.");
        return L"";
    }
    // Cuts the buffer at the zero that ends the chosen name.
    name.resize(wcsnlen(name.c_str(), name.size()));
    return name;
}

bool WriteWholeFile(HWND owner, const SiteFolder* site, const std::wstring& path, std::string_view bytes,
                    const wchar_t* what) {
    fs::path resolved;
    // With a site, OutputProblem is checked first; any problem it names stops the write before the
    // file is opened.
    const std::wstring problem = site != nullptr ? WideFromUtf8(OutputProblem(*site, fs::path(path), resolved)) : L"";
    std::string error;
    OutputFile output;
    // The chain stops at the first step that fails, leaving that step's reason in error.
    const bool written = problem.empty() && output.Open(fs::path(path), error) && output.Append(bytes, error) &&
                         output.Finish(error);
    if (!written) {
        ShowError(owner, std::wstring(L"Impossible d'\u00E9crire ") + what + L" \u00AB\u00A0" + path +
                             L"\u00A0\u00BB :\n" + (problem.empty() ? WideFromUtf8(error) : problem));
    }
    return written;
}
