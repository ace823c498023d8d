// Long use of the real program: 10,000 Generate/Clear cycles and 500 Contact
// openings, with the process's resource figures read along the way. A
// measuring tool, not a test: it prints the figures and asserts nothing.
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <set>
#include <string>

#include "app_driver.h"
#include "resource.h"

namespace {

// One snapshot of the app's process; Print shows every field, and main's last line subtracts the
// start snapshot's private bytes, handles and windows from the end one's.
struct Figures {
    DWORD gdiObjects, userObjects, handles;
    SIZE_T privateBytes;
    std::size_t windows;
};

// EnumChildWindows callback: the LPARAM is the address of WindowCount's counter, and returning
// TRUE keeps the enumeration going through every descendant, not only direct children.
BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<std::size_t*>(count);
    return TRUE;
}

// Windows of the process, top-level and children.
std::size_t WindowCount(DWORD processId) {
    std::size_t count = 0;
    for (HWND top : TopLevelWindows(processId)) {
        ++count;
        EnumChildWindows(top, CountWindow, reinterpret_cast<LPARAM>(&count));
    }
    return count;
}

// The extended counters are passed through the base-type pointer with their own full size, so the
// call also fills PrivateUsage.
Figures Read(const RunningApp& app) {
    Figures f{};
    f.gdiObjects = GetGuiResources(app.process.hProcess, GR_GDIOBJECTS);
    f.userObjects = GetGuiResources(app.process.hProcess, GR_USEROBJECTS);
    GetProcessHandleCount(app.process.hProcess, &f.handles);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(app.process.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    f.privateBytes = memory.PrivateUsage;
    f.windows = WindowCount(app.process.dwProcessId);
    return f;
}

void Print(const char* when, const Figures& f) {
    // Wine answers 0 for what it cannot tell of another process.
    std::printf("%-34s private %lu KiB, handles %lu, windows %zu, GDI objects %lu, USER objects %lu\n", when,
                static_cast<unsigned long>(f.privateBytes / 1024), f.handles, f.windows, f.gdiObjects, f.userObjects);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Both counts are optional; atoi turns text that is not a number into 0, which runs no cycles
    // or no openings.
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int contacts = argc > 2 ? std::atoi(argv[2]) : 500;
    RunningApp app;
    if (!app.Start(ProgramFolder() + "Zelvoria.exe", ProgramFolder())) return 1;
    // The same lengths each round (100, 200 and 1000 characters), so every Generate gets input of
    // the same size.
    const auto fill = [&] {
        app.SetText(IDC_TITLE, std::string(100, 't'));
        app.SetText(IDC_URL, "http://www.exemple.fr/page");
        app.SetText(IDC_DESCRIPTION, std::string(200, 'd'));
        app.SetText(IDC_KEYWORDS, std::string(1000, 'k'));
        app.SetText(IDC_AUTHOR, "Jean");
    };
    app.Click(IDC_ROBOTS_ALL);
    app.Click(IDC_NO_CACHE);
    // One round first, so that what the system sets up once is not counted as growth.
    fill();
    app.Command(IDC_GENERATE);
    app.Command(IDC_CLEAR);
    const Figures start = Read(app);
    Print("start", start);
    const DWORD began = GetTickCount();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        fill();
        app.Command(IDC_GENERATE);
        app.Command(IDC_CLEAR);
        // With the default 10,000 cycles this prints five lines, after cycles 2000, 4000, 6000,
        // 8000 and 10000.
        if (cycle % 2000 == 0) Print(("after " + std::to_string(cycle) + " Generate/Clear").c_str(), Read(app));
    }
    std::set<DWORD> fontSlots;
    for (int i = 1; i <= contacts; ++i) {
        app.PostCommand(IDM_CONTACT);
        Box contact = app.WaitForBox();
        if (contact.hwnd == nullptr) return 1;
        // Keeps the low 16 bits of the value the heading control stores at offset 0; the summary
        // prints the set's size as the heading font's handle slots.
        fontSlots.insert(static_cast<DWORD>(GetWindowLongA(GetDlgItem(contact.hwnd, IDC_CONTACT_HEADING), 0)) & 0xFFFF);
        app.Dismiss(contact.hwnd, IDCANCEL);
    }
    const Figures end = Read(app);
    Print(("after " + std::to_string(contacts) + " Contact openings").c_str(), end);
    // Each side is truncated to KiB before subtracting, and the casts to long let a drop show as a
    // negative number instead of wrapping as unsigned.
    std::printf("%d cycles and %d openings in %.0f s; heading font took %zu handle slot(s); private memory %+ld KiB, "
                "handles %+ld, windows %+ld\n",
                cycles, contacts, (GetTickCount() - began) / 1000.0, fontSlots.size(),
                static_cast<long>(end.privateBytes / 1024) - static_cast<long>(start.privateBytes / 1024),
                static_cast<long>(end.handles) - static_cast<long>(start.handles),
                static_cast<long>(end.windows) - static_cast<long>(start.windows));
    // Closes the window by posted message, then waits for the process to end and prints its exit
    // code.
    PostMessageA(app.main, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("exit code %lu\n", app.WaitForExit());
    return 0;
}
