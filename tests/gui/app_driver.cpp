/*
 * Test helpers that drive another GUI process from outside through Win32. They start programs,
 * find the process's visible top-level dialogs, read and set control text, send or post commands
 * and read message boxes, and also handle files, temporary folders, registry values and
 * screenshots. RunningApp keeps the PROCESS_INFORMATION filled by Launch and the main dialog
 * handle found by WaitForMain. Every control call goes through that handle, so Start, or Launch
 * followed by WaitForMain, must succeed first. A command that may open a box is posted and
 * followed by Sync and WaitForBox, which polls through WaitUntil; Dismiss then closes the box.
 */
#include "app_driver.h"

#include <tlhelp32.h>  // after <windows.h>, which app_driver.h brings

#include "form_controls.h"
#include "resource.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace {

constexpr char kMainCaptionPrefix[] = "Zelvoria :: ";

// Polls until the predicate holds or the time is up.
template <class Predicate>
bool WaitUntil(Predicate done, DWORD timeoutMs) {
    // The predicate runs at least once even with a zero time-out, and false comes only when it
    // still fails after the deadline has passed.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        Sleep(5);
    }
    return true;
}

constexpr int kMessageBoxIcon = 1088;

// 32x32 pixels of the screen at x, y, as 0x00RRGGBB values.
std::vector<DWORD> ScreenPixels(int x, int y) {
    std::vector<DWORD> pixels(32 * 32);
    HDC screen = GetDC(nullptr);
    for (int row = 0; row < 32; ++row) {
        // Reading a single row and column at a time keeps the layout row-major, the same order
        // DrawnIcon fills with i % 32 and i / 32, so the two vectors compare element by element.
        for (int column = 0; column < 32; ++column) pixels[row * 32 + column] = GetPixel(screen, x + column, y + row);
    }
    ReleaseDC(nullptr, screen);
    return pixels;
}

// A system icon drawn over the given background colour, as ScreenPixels reads it.
std::vector<DWORD> DrawnIcon(LPCSTR name, COLORREF background) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ previous = SelectObject(memory, canvas);
    HBRUSH fill = CreateSolidBrush(background);
    RECT all = {0, 0, 32, 32};
    // The fill stands in for whatever lies behind the icon on screen, so the transparent parts of
    // the drawn icon come out in the same colour as the real box.
    FillRect(memory, &all, fill);
    DrawIconEx(memory, 0, 0, LoadIconA(nullptr, name), 32, 32, 0, nullptr, DI_NORMAL);
    std::vector<DWORD> pixels(32 * 32);
    for (int i = 0; i < 32 * 32; ++i) pixels[i] = GetPixel(memory, i % 32, i / 32);
    SelectObject(memory, previous);
    DeleteObject(fill);
    DeleteObject(canvas);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Which of the named system icons the icon control of a message box shows, or
// null. The icon handle belongs to the other process: its pixels are read on screen.
LPCSTR ShownIcon(HWND iconControl, std::initializer_list<LPCSTR> names) {
    POINT origin = {0, 0};
    // A missing icon control, or one whose position cannot be mapped to the screen, gives null,
    // which leaves both icon flags of a Box false.
    if (iconControl == nullptr || !ClientToScreen(iconControl, &origin)) return nullptr;
    // Fifty tries with a 20 ms pause give a painted box at least a second to appear before null is
    // returned.
    for (int attempt = 0; attempt < 50; ++attempt) {  // the box may not be painted yet
        const std::vector<DWORD> seen = ScreenPixels(origin.x, origin.y);
        for (LPCSTR name : names) {
            // seen[0], the top-left pixel, is taken as the background; the match holds only when
            // all 1024 pixels are equal to the icon drawn over that colour. The name pointer
            // itself is returned, so callers compare it with IDI_ERROR and the other names by
            // identity.
            if (seen == DrawnIcon(name, seen[0])) return name;
        }
        Sleep(20);
    }
    return nullptr;
}

}  // namespace

std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // With no backslash in the path, npos + 1 wraps to 0 and the result is empty.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string MakeTempFolder(const char* prefix) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    std::ostringstream name;
    // The process id, the tick count and a per-run counter keep names distinct across test
    // processes and across calls made within the same millisecond. The trailing backslash lets
    // callers append file names directly.
    name << base << prefix << '-' << GetCurrentProcessId() << '-' << GetTickCount() << '-' << ++counter << '\\';
    CreateDirectoryA(name.str().c_str(), nullptr);
    return name.str();
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string LowerCase(std::string text) {
    // An empty string is returned unchanged; otherwise the letters are lowered in place over the
    // full length.
    if (!text.empty()) CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

std::optional<DWORD> RunLot(const std::string& arguments, const std::string& folder) {
    const std::string exe = ProgramFolder() + "zelvoria-lot.exe";
    // CreateProcessA may write into the command line, so it is built in a mutable string and
    // passed as &commandLine[0].
    std::string commandLine = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        folder.c_str(), &startup, &process)) {
        std::fprintf(stderr, "zelvoria-lot.exe could not be started (Windows error %lu): %s\n", GetLastError(),
                     commandLine.c_str());
        return std::nullopt;
    }
    std::optional<DWORD> code;
    // After a minute the process is killed and given five more seconds to go; code then stays
    // empty. It also stays empty, with no message, if the exit code cannot be read.
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        if (GetExitCodeProcess(process.hProcess, &exitCode)) code = exitCode;
    } else {
        std::fprintf(stderr, "zelvoria-lot.exe had not ended after a minute, stopped: %s\n", commandLine.c_str());
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

bool WaitForProcessesStartedBy(DWORD processId, DWORD timeoutMs) {
    std::vector<HANDLE> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        // Only direct children are matched by parent id; processes they start in turn are not
        // waited for.
        if (entry.th32ParentProcessID != processId) continue;
        // One that has ended since the snapshot cannot be opened: nothing to wait for.
        if (HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID)) children.push_back(child);
    }
    CloseHandle(snapshot);
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    bool ended = true;
    for (HANDLE child : children) {
        const ULONGLONG now = GetTickCount64();
        // All children share a single deadline: with 10000 ms and a first child that ends after
        // 7000, the second gets at most 3000. Once one wait fails, the && skips the later waits,
        // but each handle is still closed.
        ended = ended && WaitForSingleObject(child, now < end ? static_cast<DWORD>(end - now) : 0) == WAIT_OBJECT_0;
        CloseHandle(child);
    }
    return ended;
}

MarkerFile::MarkerFile(std::string markerPath) : path(std::move(markerPath)) {
    // Removing the old file means WaitForContents cannot mistake an earlier run's line for a new
    // one.
    DeleteFileA(path.c_str());
    // Processes started afterwards inherit this variable through the environment; the destructor
    // removes it again.
    SetEnvironmentVariableA("ZELVORIA_TEST_MARKER", path.c_str());
}

MarkerFile::~MarkerFile() { SetEnvironmentVariableA("ZELVORIA_TEST_MARKER", nullptr); }

std::string MarkerFile::WaitForContents(DWORD timeoutMs) const {
    std::string contents;
    // The stand-in writes whole lines: a file just made, or a line half written, is not done yet.
    WaitUntil([&] {
        contents = ReadFileBytes(path);
        return contents != "<missing>" && !contents.empty() && contents.back() == '\n';
    }, timeoutMs);
    // On time-out this is whatever the last read gave, "<missing>" included.
    return contents;
}

RegistryValueOverride::RegistryValueOverride(const char* key, const std::string& value) {
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS) {
        // A null key_ makes ok() false and turns the destructor into a no-op.
        key_ = nullptr;
        return;
    }
    char previous[1024] = "";
    DWORD previousSize = sizeof previous;
    hadPrevious_ = RegQueryValueExA(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(previous),
                                    &previousSize) == ERROR_SUCCESS;
    // previousSize counts the terminating null the registry returned, so the destructor writes
    // back the same bytes.
    if (hadPrevious_) previous_.assign(previous, previousSize);
    // The size includes the null terminator that a REG_SZ value carries.
    RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

RegistryValueOverride::~RegistryValueOverride() {
    if (key_ == nullptr) return;
    if (hadPrevious_) {
        RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(previous_.data()),
                       static_cast<DWORD>(previous_.size()));
    } else {
        RegDeleteValueA(key_, nullptr);
    }
    RegCloseKey(key_);
}

// The quoted %1 placeholder is replaced by the shell with the path of the file being opened.
std::string StandInCommand() { return "\"" + ProgramFolder() + "stub_updater.exe\" \"%1\""; }

StandInOpensHtmPages::StandInOpensHtmPages()
    : htm_(".htm", "htmlfile"), open_("htmlfile\\shell\\open\\command", StandInCommand()) {}

std::string WindowText(HWND hwnd) {
    // WM_GETTEXT with a buffer honours the time-out even when the target hangs.
    char buffer[8192] = "";
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                        &copied);
    // copied is the count WM_GETTEXT returned, without the null; if the call times out it stays 0
    // and the text is empty.
    return std::string(buffer, copied);
}

std::string ClassOf(HWND hwnd) {
    char name[64] = "";
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

namespace {

struct WindowSearch {
    DWORD processId;
    const char* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == search->processId && IsWindowVisible(hwnd) &&
        (search->className == nullptr || ClassOf(hwnd) == search->className)) {
        search->found.push_back(hwnd);
    }
    // TRUE keeps EnumWindows going, so every top-level window is checked.
    return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD processId, const char* className) {
    WindowSearch search{processId, className, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool RunningApp::Start(const std::string& exe, const std::string& workDir, const std::string& arguments) {
    return Launch(exe, workDir, arguments) && WaitForMain();
}

bool RunningApp::Launch(const std::string& exe, const std::string& workDir, const std::string& arguments) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    // On failure, process stays zeroed, so the destructor finds no handle and returns at once.
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, workDir.c_str(), &startup,
                        &process)) {
        return false;
    }
    return true;
}

bool RunningApp::WaitForMain(DWORD timeoutMs) {
    WaitUntil(
        [this] {
            for (HWND hwnd : TopLevelWindows(process.dwProcessId, "#32770")) {
                // #32770 is the standard dialog class; rfind at position 0 tests for the caption
                // prefix. main is set and never cleared, so once found it stays found.
                if (WindowText(hwnd).rfind(kMainCaptionPrefix, 0) == 0) main = hwnd;
            }
            return main != nullptr;
        },
        timeoutMs);
    return main != nullptr;
}

RunningApp::~RunningApp() {
    if (process.hProcess == nullptr) return;
    // A zero-time wait tells a running process from one that has already ended, which is left
    // alone.
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

std::string RunningApp::Text(int id) const { return WindowText(GetDlgItem(main, id)); }

void RunningApp::SetText(int id, const std::string& text) const {
    SendMessageA(GetDlgItem(main, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void RunningApp::TypeTexts(const PageForm& form) const {
    // kFormTextControls and kFormTextFields are parallel arrays: entry i of each must name the
    // same box and form member.
    for (std::size_t i = 0; i < kFormTextFieldCount; ++i) SetText(kFormTextControls[i], form.*kFormTextFields[i].member);
}

bool RunningApp::Checked(int id) const { return SendMessageA(GetDlgItem(main, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void RunningApp::Click(int id) const {
    SendMessageA(GetDlgItem(main, id), BM_CLICK, 0, 0);
    // Sync lets the program finish handling the click before the caller reads any state.
    Sync();
}

void RunningApp::Command(int id) const {
    // SendMessageA returns only when the handler does, so a command that opens a modal box would
    // block here until the box closed.
    SendMessageA(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(main, id)));
}

void RunningApp::PostCommand(int id) const {
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(main, id)));
    Sync();
}

void RunningApp::Sync() const {
    // A sent message is handled only when the program next reads its queue:
    // after what was posted before it, or inside the modal loop it opened.
    DWORD_PTR ignored = 0;
    // The result and the 5-second time-out are ignored; a hung program just delays the caller.
    SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
}

std::vector<HWND> RunningApp::OtherDialogs() const {
    std::vector<HWND> dialogs;
    for (HWND hwnd : TopLevelWindows(process.dwProcessId, "#32770")) {
        if (hwnd != main) dialogs.push_back(hwnd);
    }
    return dialogs;
}

Box RunningApp::WaitForBox(DWORD timeoutMs) const {
    Box box;
    WaitUntil(
        [&] {
            const std::vector<HWND> dialogs = OtherDialogs();
            // With several dialogs open, only the first in enumeration order is read.
            if (!dialogs.empty()) box.hwnd = dialogs.front();
            return box.hwnd != nullptr;
        },
        timeoutMs);
    if (box.hwnd != nullptr) {
        box.caption = WindowText(box.hwnd);
        box.text = WindowText(GetDlgItem(box.hwnd, 0xFFFF));
        const LPCSTR icon = ShownIcon(GetDlgItem(box.hwnd, kMessageBoxIcon), {IDI_ERROR, IDI_INFORMATION});
        // When neither icon matches, both flags stay false.
        box.errorIcon = icon == IDI_ERROR;
        box.informationIcon = icon == IDI_INFORMATION;
    }
    return box;
}

void RunningApp::Dismiss(HWND dialog, int buttonId) const {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), 0);
    // A dialog counts as gone once it is destroyed or merely hidden; the wait gives up after five
    // seconds, and Sync then lets the main window handle whatever follows the close.
    WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 5000);
    Sync();
}

std::vector<Box> RunningApp::GenerateExpectingBoxes(std::size_t expected) const {
    std::vector<Box> boxes;
    PostCommand(IDC_GENERATE);
    // Each wait is up to 5 s while fewer than expected have come, then 300 ms. With expected 3, a
    // fourth box arriving within 300 ms is still collected, so the caller sees the extra box; the
    // loop ends at the first wait that finds none.
    for (Box box; (box = WaitForBox(boxes.size() < expected ? 5000 : 300)).hwnd != nullptr;) {
        boxes.push_back(box);
        Dismiss(box.hwnd);
    }
    return boxes;
}

Box RunningApp::OpenSaveDialog() const {
    PostCommand(IDC_SAVE);
    return WaitForBox();
}

void RunningApp::AnswerSaveDialog(const Box& dialog, const std::string& name, int button) const {
    if (!name.empty()) {
        // An empty name leaves the dialog's own suggestion in the box.
        SendMessageA(GetDlgItem(dialog.hwnd, kSaveDialogNameBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    Dismiss(dialog.hwnd, button);
}

bool RunningApp::SaveAs(const std::string& path) const {
    const Box dialog = OpenSaveDialog();
    if (dialog.hwnd == nullptr) return false;
    AnswerSaveDialog(dialog, path);
    // True means only that the dialog came and was answered; whether a file was written is not
    // checked.
    return true;
}

DWORD RunningApp::WaitForExit(DWORD timeoutMs) const {
    // On time-out STILL_ACTIVE is returned; it is also kept if the exit code cannot be read.
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

bool SaveWindowPicture(HWND hwnd, const std::string& path) {
    // Let the window finish painting what the last commands changed.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The half-second pause gives the target time to repaint, since the pixels are copied from the
    // screen and show whatever covers that area.
    Sleep(500);
    RECT rect;
    if (!GetWindowRect(hwnd, &rect)) return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height makes the bitmap bottom-up, the row order the file format expects, so the
    // bits are written as they are.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // The pending GDI drawing is flushed so bits holds the finished copy before it is written out.
    GdiFlush();
    // Rows are padded to a multiple of 4 bytes: a width of 101 gives 303 bytes, rounded up to 304.
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + rowBytes * height;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(rowBytes) * height);
    SelectObject(memory, previous);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Only the stream state is reported; the GDI calls above are not checked.
    return static_cast<bool>(out);
}
