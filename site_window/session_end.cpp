// The session's end: Windows asked to wait while edits are not applied, and
// those edits kept in a table that the next start offers to import.
#include <cstdint>
#include <string>
#include <system_error>

#include "list_window.h"

#include <shlobj.h>  // after <windows.h>, which site_window.h brings

#include "text.h"

namespace {

constexpr wchar_t kBlockReason[] = L"Des pages modifi\u00E9es dans Zelvoria Site ne sont pas encore \u00E9crites.";

// The folder of the recovery table, in the user's local application data; empty when the system has none.
fs::path RecoveryFolder() {
    PWSTR local = nullptr;
    fs::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) {
        folder = fs::path(local) / L"Dravenel" / L"Zelvoria Site";
    }
    CoTaskMemFree(local);
    return folder;
}

// The folder of one site's kept edits, in folder: windows on several sites when the session ends each keep theirs.
fs::path SiteRecoveryFolder(const fs::path& folder, const std::wstring& site) {
    std::uint64_t hash = HashText(Utf8FromWide(site));
    std::string name(16, '0');
    for (auto digit = name.rbegin(); digit != name.rend(); ++digit, hash >>= 4) *digit = "0123456789abcdef"[hash & 15];
    return folder / name;
}

// The table of the edits, and the file naming the site they belong to (UTF-8).
fs::path RecoveryTable(const fs::path& folder) { return folder / L"reprise.csv"; }
fs::path RecoverySite(const fs::path& folder) { return folder / L"reprise-site.txt"; }
// The edited pages' values as read, so that the edits go on the pages as read at the next start.
fs::path RecoveryReadValues(const fs::path& folder) { return folder / L"reprise-lu.csv"; }

// Writes a whole file through a temporary that then takes its name; false with the reason.
bool WriteFileWhole(const fs::path& path, std::string_view bytes, std::string& error) {
    OutputFile output;
    return output.Open(path, error) && output.Append(bytes, error) && output.Finish(error);
}

}  // namespace

bool MaySessionEnd(ListWindow& w) {
    if (w.model.Count(SiteFilter::Edited) == 0 && w.work != Work::Writing) return true;
    ShutdownBlockReasonCreate(w.window, kBlockReason);
    ShowActivity(w, L"Windows se ferme : appliquez les modifications, ou elles seront gard\u00E9es pour la prochaine "
                    L"ouverture.");
    return false;
}

void KeepEditsAtSessionEnd(ListWindow& w) {
    ShutdownBlockReasonDestroy(w.window);
    if (!w.site || w.model.Count(SiteFilter::Edited) == 0) return;
    const fs::path base = RecoveryFolder();
    const fs::path folder = base.empty() ? base : SiteRecoveryFolder(base, w.siteFolder);
    std::string error;
    if (folder.empty() || !CreateFolders(folder, error) ||
        !WriteFileWhole(RecoveryReadValues(folder), ExportReadValues(w.model), error) ||
        !WriteFileWhole(RecoveryTable(folder), ExportTable(w.model, true), error) ||
        !WriteFileWhole(RecoverySite(folder), Utf8FromWide(w.siteFolder), error)) {
        // The session is ending: no box would be seen; a debugger is the one place left to say it.
        OutputDebugStringW((L"Zelvoria Site : modifications non gard\u00E9es : " + WideFromUtf8(error)).c_str());
    }
}

void OfferRecoveredEdits(ListWindow& w) {
    const fs::path base = RecoveryFolder();
    if (base.empty()) return;
    // One site's edits at each start, the others at the next ones; an earlier version kept them in base itself.
    std::vector<fs::path> kept = {base};
    std::error_code failed;
    for (fs::directory_iterator entry(base, failed), end; !failed && entry != end; entry.increment(failed)) {
        if (entry->is_directory(failed)) kept.push_back(entry->path());
    }
    fs::path folder;
    std::string site;
    std::string error;
    for (const fs::path& candidate : kept) {
        if (ReadRegularFile(RecoveryTable(candidate), site, error) && ReadRegularFile(RecoverySite(candidate), site, error)) {
            folder = candidate;
            break;
        }
    }
    if (folder.empty()) return;
    const std::wstring siteFolder = WideFromUtf8(site);
    const int answer = MessageBoxW(
        w.window,
        (L"Windows s'est ferm\u00E9 alors que des pages du site \u00AB\u00A0" + siteFolder +
         L"\u00A0\u00BB \u00E9taient modifi\u00E9es sans \u00EAtre \u00E9crites. Elles ont \u00E9t\u00E9 gard\u00E9es."
         L"\n\nOui : ouvrir ce site et reprendre ces modifications.\nNon : les abandonner.\nAnnuler : d\u00E9cider "
         L"\u00E0 la prochaine ouverture.")
            .c_str(),
        kProgramName, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDNO) ForgetRecoveredEdits(RecoveryTable(folder).wstring());
    if (answer != IDYES) return;
    w.startFolder = siteFolder;
    w.recoveryTable = RecoveryTable(folder).wstring();
    w.recoverySite = siteFolder;
}

std::wstring RecoveredReadValues(const std::wstring& table) {
    return RecoveryReadValues(fs::path(table).parent_path()).wstring();
}

void ForgetRecoveredEdits(const std::wstring& table) {
    const fs::path folder = fs::path(table).parent_path();
    DeleteFileW(RecoveryTable(folder).c_str());
    DeleteFileW(RecoverySite(folder).c_str());
    DeleteFileW(RecoveryReadValues(folder).c_str());
    RemoveDirectoryW(folder.c_str());  // a site's own folder; the one of every site stays, not empty or kept
}
