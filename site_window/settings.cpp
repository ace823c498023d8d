// The list window's settings under HKEY_CURRENT_USER\Software\Dravenel\Zelvoria Site.
#include "site_window.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace {

// Path relative to HKEY_CURRENT_USER: SaveSettings creates the key when it is absent, and
// LoadSettings returns default settings when it cannot open it.
const wchar_t kSettingsKey[] = L"Software\\Dravenel\\Zelvoria Site";
const wchar_t kFolderValue[] = L"Dossier";
const wchar_t kPlacementValue[] = L"Fenetre";
const wchar_t kColumnsValue[] = L"Colonnes";

// Reads a value of the key into bytes; false when it is missing or not of that type.
bool ReadValue(HKEY key, const wchar_t* name, DWORD type, std::vector<BYTE>& bytes) {
    DWORD size = 0;
    DWORD found = 0;
    // The first query passes no buffer, so it only learns the size and type. A value of another
    // type is rejected before anything is allocated.
    if (RegQueryValueExW(key, name, nullptr, &found, nullptr, &size) != ERROR_SUCCESS || found != type) return false;
    bytes.resize(size);
    // Both the call and the type are checked again, so a value that differs from the one just
    // measured still gives false.
    return RegQueryValueExW(key, name, nullptr, &found, bytes.data(), &size) == ERROR_SUCCESS && found == type;
}

}  // namespace

WindowSettings LoadSettings() {
    WindowSettings settings;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return settings;
    std::vector<BYTE> bytes;
    // At least one whole wchar_t is needed. An odd byte count drops its last byte in the division
    // below.
    if (ReadValue(key, kFolderValue, REG_SZ, bytes) && bytes.size() >= sizeof(wchar_t)) {
        settings.folder.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        // REG_SZ data may or may not end with a null, so the text is cut at the first null: 10
        // bytes holding "abcd" and a null give 5 characters, then 4.
        settings.folder.resize(wcsnlen(settings.folder.c_str(), settings.folder.size()));
    }
    if (ReadValue(key, kPlacementValue, REG_BINARY, bytes) && bytes.size() == sizeof(WINDOWPLACEMENT)) {
        std::memcpy(&settings.placement, bytes.data(), sizeof(WINDOWPLACEMENT));
        // A blob of the right size with a wrong length field is kept as "none saved". SaveSettings
        // then skips it, and the header's rule that length 0 means none stays true.
        if (settings.placement.length != sizeof(WINDOWPLACEMENT)) settings.placement.length = 0;
    }
    // "key=width;" for each column: a column added or moved keeps the others' widths.
    if (ReadValue(key, kColumnsValue, REG_SZ, bytes)) {
        std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        text.resize(wcsnlen(text.c_str(), text.size()));
        for (std::size_t at = 0; at < text.size();) {
            // find gives npos when no ';' follows, and min clamps it to the text's end, so a last
            // entry without ';' is still read.
            const std::size_t end = std::min(text.find(L';', at), text.size());
            const std::size_t equals = text.find(L'=', at);
            // An '=' found past end belongs to a later entry, so this entry is skipped:
            // "a=80;b;c=120;" gives a at 80 and c at 120.
            if (equals < end) {
                // wcstol stops at the ';' and gives 0 when no digits follow, so "x=;" stores 0.
                const int width = static_cast<int>(std::wcstol(text.c_str() + equals + 1, nullptr, 10));
                settings.columnWidths.emplace_back(Utf8FromWide(text.substr(at, equals - at)), width);
            }
            // Steps past the ';'. When end is the text's size, this leaves the loop.
            at = end + 1;
        }
    }
    RegCloseKey(key);
    return settings;
}

bool SaveSettings(const WindowSettings& settings) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The size is in bytes and counts the terminating null: "C:\a" is 4 characters, so 10 bytes.
    bool saved = RegSetValueExW(key, kFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(settings.folder.c_str()),
                                static_cast<DWORD>(settings.folder.size() + 1) * DWORD{sizeof(wchar_t)}) == ERROR_SUCCESS;
    // Without a valid placement, the value already stored is left as it was.
    if (settings.placement.length == sizeof(WINDOWPLACEMENT)) {
        saved = RegSetValueExW(key, kPlacementValue, 0, REG_BINARY,
                               reinterpret_cast<const BYTE*>(&settings.placement),
                               sizeof(WINDOWPLACEMENT)) == ERROR_SUCCESS && saved;
    }
    std::wstring widths;
    for (const auto& [column, width] : settings.columnWidths) {
        widths += WideFromUtf8(column) + L"=" + std::to_wstring(width) + L";";
    }
    // An empty list writes only a null, which LoadSettings reads back as no widths.
    saved = RegSetValueExW(key, kColumnsValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(widths.c_str()),
                           static_cast<DWORD>(widths.size() + 1) * DWORD{sizeof(wchar_t)}) == ERROR_SUCCESS && saved;
    RegCloseKey(key);
    return saved;
}
