// Text between the site library (UTF-8), the core's messages (Windows-1252) and the windows (UTF-16).
#include "site_window.h"

namespace {

// Converts bytes in code page to UTF-16; invalid UTF-8 becomes U+FFFD, as the system decodes it.
std::wstring WideFromCodePage(UINT codePage, std::string_view bytes) {
    // MultiByteToWideChar fails on a length of 0, so empty input returns here.
    if (bytes.empty()) return L"";
    // The first call only measures; the second fills the buffer. A failed measure gives 0 and an
    // empty result.
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return wide;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) { return WideFromCodePage(CP_UTF8, utf8); }

std::wstring WideFrom1252(std::string_view text) { return WideFromCodePage(1252, text); }

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) return "";
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring FrenchNumber(std::size_t number) { return WideFromUtf8(FrenchDigits(number)); }

std::wstring Counted(std::size_t number, const wchar_t* singular, const wchar_t* plural) {
    // Only numbers above 1 take the plural: "0 page", "1 page", "2 pages".
    return FrenchNumber(number) + L" " + (number > 1 ? plural : singular);
}

std::wstring ControlText(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthW(control);
    // One extra character holds the null that GetWindowTextW writes. The resize to copied drops
    // it, and any shortfall if the text got shorter in between.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

void ShowError(HWND owner, const std::wstring& text) {
    MessageBoxW(owner, text.c_str(), L"Zelvoria Site", MB_OK | MB_ICONERROR);
}
