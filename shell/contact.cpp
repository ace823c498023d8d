// The Contact window: who made the program, a link to the site, the forum.
#include "resource.h"
#include "shell.h"
#include "site.h"

#include <shellapi.h>  // after <windows.h>, which shell.h brings

#include <cstring>

namespace {

// Paints the window's background; made once, the system reclaims it at exit.
HBRUSH hContactBrush = CreateSolidBrush(RGB(0, 0, 255));

const COLORREF kHeadingColour = RGB(255, 100, 50);
const COLORREF kForumColour = RGB(255, 255, 0);
const COLORREF kLinkFaceColour = RGB(0, 0, 250);
const COLORREF kLinkTextColour = RGB(255, 255, 255);

// Gives the heading its own Arial font; the window keeps it and deletes it when it ends.
void InitContactWindow(HWND hwnd) {
    HFONT heading = CreateFontA(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Arial");
    SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(heading));
    SendDlgItemMessageA(hwnd, IDC_CONTACT_HEADING, WM_SETFONT, reinterpret_cast<WPARAM>(heading), 1);
}

// Deletes the heading font made by InitContactWindow.
void ReleaseContactWindow(HWND hwnd) {
    DeleteObject(reinterpret_cast<HFONT>(GetWindowLongPtrA(hwnd, DWLP_USER)));
}

// Colours the two texts; their background stays the window's blue.
HBRUSH ColourStatic(HDC dc, HWND control) {
    const int id = GetDlgCtrlID(control);
    if (id == IDC_CONTACT_HEADING) SetTextColor(dc, kHeadingColour);
    if (id == IDC_CONTACT_FORUM) SetTextColor(dc, kForumColour);
    SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

}  // namespace

void DrawLinkButton(const DRAWITEMSTRUCT* drawItem, const char* caption, COLORREF faceColour, COLORREF textColour) {
    HDC dc = drawItem->hDC;
    RECT rect = drawItem->rcItem;
    const int length = static_cast<int>(std::strlen(caption));
    SIZE text;
    GetTextExtentPoint32A(dc, caption, length, &text);
    SetTextColor(dc, textColour);
    SetBkColor(dc, faceColour);
    const int pressed = (drawItem->itemState & ODS_SELECTED) ? 1 : 0;
    const int x = (rect.right - rect.left - text.cx) / 2 + pressed;
    const int y = (rect.bottom - rect.top - text.cy) / 2 + pressed;
    ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &rect, caption, static_cast<UINT>(length), nullptr);
    DrawEdge(dc, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void OpenContactWindow(HWND) {
    DialogBoxParamA(hAppInstance, MAKEINTRESOURCEA(IDD_CONTACT), nullptr, ContactDialogProc, 0);
}

// Contact window: blue background, coloured texts, the owner-drawn site link.
INT_PTR CALLBACK ContactDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitContactWindow(hwnd);
        return TRUE;
    case WM_DESTROY:
        ReleaseContactWindow(hwnd);
        return FALSE;
    case WM_DRAWITEM: {
        const auto* drawItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (drawItem->hwndItem == GetDlgItem(hwnd, IDC_SITE_LINK)) {
            DrawLinkButton(drawItem, kSiteUrl, kLinkFaceColour, kLinkTextColour);
        }
        return TRUE;
    }
    case WM_COMMAND:
        DispatchCommand(LOWORD(wParam), hwnd);
        if (LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, 0);
        if (LOWORD(wParam) == IDC_SITE_LINK) {
            ShellExecuteA(nullptr, nullptr, kSiteUrl, nullptr, nullptr, SW_SHOWNORMAL);
        }
        return TRUE;
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(hContactBrush);
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<INT_PTR>(ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    default:
        return FALSE;
    }
}
