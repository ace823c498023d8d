// The message list: lines to read (a table's refused rows, pages that could not be written) under an introduction.
#include <algorithm>

#include "site_resource.h"
#include "site_window.h"

namespace {

// What the dialog is handed.
struct MessagesRequest {
    const std::wstring* caption;
    const std::wstring* intro;
    const std::vector<std::string>* lines;
};

// Sets the caption, the introduction and the lines.
void InitMessages(HWND hwnd, const MessagesRequest& request) {
    SetWindowTextW(hwnd, request.caption->c_str());
    SetDlgItemTextW(hwnd, IDC_MESSAGES_INTRO, request.intro->c_str());
    std::vector<std::wstring> lines;
    for (const std::string& line : *request.lines) lines.push_back(WideFromUtf8(line));
    FillListBox(GetDlgItem(hwnd, IDC_MESSAGES_LIST), lines);
}

// Message list: shows its lines until OK or Échap.
INT_PTR CALLBACK MessagesDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitMessages(hwnd, *reinterpret_cast<const MessagesRequest*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, IDOK);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void FillListBox(HWND listBox, const std::vector<std::wstring>& lines) {
    // A plan's list may hold tens of thousands of lines: room made once, no redrawing until the end, and only
    // the lines long enough to be the widest measured.
    std::size_t longest = 0;
    std::size_t characters = 0;
    for (const std::wstring& line : lines) {
        longest = std::max(longest, line.size());
        characters += line.size() + 1;
    }
    SendMessageW(listBox, WM_SETREDRAW, FALSE, 0);
    const std::size_t bytes = characters * sizeof(wchar_t);
    SendMessageW(listBox, LB_INITSTORAGE, lines.size(), static_cast<LPARAM>(bytes));
    HDC dc = GetDC(listBox);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(listBox, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (const std::wstring& line : lines) {
        SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        if (line.size() * 2 < longest) continue;  // with half the characters of the longest, not the widest here
        SIZE size{};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        widest = std::max(widest, size.cx);
    }
    SelectObject(dc, previous);
    ReleaseDC(listBox, dc);
    SendMessageW(listBox, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
    SendMessageW(listBox, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(listBox, nullptr, TRUE);
}

void ShowMessageList(HWND owner, const std::wstring& caption, const std::wstring& intro,
                     const std::vector<std::string>& utf8Lines) {
    MessagesRequest request{&caption, &intro, &utf8Lines};
    if (DialogBoxParamW(hSiteInstance, MAKEINTRESOURCEW(IDD_MESSAGES), owner, MessagesDialogProc,
                        reinterpret_cast<LPARAM>(&request)) == -1) {
        // The list cannot show: the same lines in a plain box, so that none is lost.
        std::wstring text = intro;
        for (const std::string& line : utf8Lines) text += L"\n" + WideFromUtf8(line);
        MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    }
}
