// mise-a-jour.exe: tells which version of Zelvoria sits beside it and offers
// to open the maker's site, where new versions are published. It does not
// reach the network by itself. Plain Win32 calls only, to stay tiny.
#include <windows.h>

#include <shellapi.h>

#include "site.h"

namespace {

const char kCaption[] = "Mise \xE0 jour de Zelvoria";
const char kProgramName[] = "Zelvoria.exe";

// Writes the version of the Zelvoria.exe in this program's folder, as "a.b.c.d", into version;
// false when there is none.
bool ReadInstalledVersion(char* version, int size) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    char* name = path + length;
    while (name > path && name[-1] != '\\') --name;
    if (static_cast<size_t>(name - path) + sizeof kProgramName > MAX_PATH) return false;
    lstrcpyA(name, kProgramName);

    DWORD ignored = 0;
    const DWORD infoSize = GetFileVersionInfoSizeA(path, &ignored);
    if (infoSize == 0) return false;
    HANDLE heap = GetProcessHeap();
    void* info = HeapAlloc(heap, 0, infoSize);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    const bool found = info != nullptr && GetFileVersionInfoA(path, 0, infoSize, info) &&
                       VerQueryValueA(info, "\\", reinterpret_cast<void**>(&fixed), &fixedSize) && size >= 24;
    if (found) {
        wsprintfA(version, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                  HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    }
    if (info != nullptr) HeapFree(heap, 0, info);
    return found;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char version[32];
    char text[512];
    if (ReadInstalledVersion(version, sizeof version)) {
        wsprintfA(text, "Version install\xE9" "e de Zelvoria : %s.", version);
    } else {
        lstrcpyA(text, "Zelvoria.exe est introuvable dans ce dossier.");
    }
    lstrcatA(text, "\n\nLes nouvelles versions sont publi\xE9" "es sur le site de l'auteur :\n" ZELVORIA_SITE_URL
                   "\n\nOuvrir le site maintenant ?");
    if (MessageBoxA(nullptr, text, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        ShellExecuteA(nullptr, nullptr, kSiteUrl, nullptr, nullptr, SW_SHOWNORMAL);
    }
    return 0;
}
