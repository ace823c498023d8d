// ZelvoriaSite.exe against zelvoria-lot.exe on the same generated site, under
// Wine: reading the site, applying one table to every page, and the window's
// peak memory. A measuring tool, not a test: it prints figures and asserts
// nothing (scripts/bench-site.py prepares the folders and runs it).
//
// Usage: measure_site.exe SITE TABLE WORK REPEATS PAGES
//   SITE   the site, read (never written) by both programs
//   TABLE  a table with new values for every page
//   WORK   holds lot-N and window-N, copies of SITE for the Nth apply of each program
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "site_driver.h"
#include "site_resource.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The peak working set of a running process, in MB (0 when the system does not tell).
double PeakMegabytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process, &memory, sizeof memory)) return 0;
    return static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Polls a predicate every tenth of a second until it holds or the time is up; whether it held. Looking into
// the window costs it and the system some work: polled as often as the tests do, that would slow the very
// window being timed, while zelvoria-lot.exe is only waited for.
bool Poll(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        Sleep(100);
    }
    return true;
}

// Whether text ends with tail.
bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Waits for the reading to end with this many rows in the list, polling gently.
bool WaitForRows(const SiteWindow& window, int rows) {
    return Poll([&] { return window.RowCount() == rows && window.Status(1).rfind(L"Lecture", 0) != 0; }, 600000);
}

// Seconds zelvoria-lot.exe takes with these arguments in folder, however long (negative when it failed).
double TimeLot(const std::string& arguments, const std::string& folder) {
    const std::string exe = ProgramFolder() + "zelvoria-lot.exe";
    std::string commandLine = "\"" + exe + "\" " + arguments;
    // Its messages go to a file, as a user's redirection would: a console under Wine takes longer than the work.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE output = CreateFileA((folder + "zelvoria-lot.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    const LARGE_INTEGER start = Now();
    const BOOL started = CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        folder.c_str(), &startup, &process);
    CloseHandle(output);
    if (!started) {
        std::printf("  zelvoria-lot.exe does not start: error %lu\n", GetLastError());
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    const LARGE_INTEGER end = Now();
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code != 0 && code != 1) {
        std::printf("  zelvoria-lot.exe %s: exit %lu\n", arguments.c_str(), static_cast<unsigned long>(code));
        return -1;
    }
    return Seconds(start, end);
}

// Seconds from starting the window on site to its last row shown; the window stays open in window.
double TimeWindowReading(SiteWindow& window, const std::string& site, int pages) {
    const LARGE_INTEGER start = Now();
    if (!window.Start(site) || !WaitForRows(window, pages)) {
        std::printf("  the window did not show %d rows\n", pages);
        return -1;
    }
    return Seconds(start, Now());
}

// Imports table into the window, then times Site > Appliquer from the command to the list showing the pages
// written; toConfirm gets the part before the confirmation shows (reading, stamping and staging).
double TimeWindowApply(const SiteWindow& window, const std::string& table, int pages, double& toConfirm) {
    window.Command(IDM_IMPORT_TABLE);
    if (!window.AnswerFileDialog(table)) return -1;
    if (!Poll([&] { return EndsWith(window.Status(0), L" modifi\u00E9es"); }, 600000)) {
        std::printf("  the table was not imported: %ls\n", window.Status(1).c_str());
        return -1;
    }
    const LARGE_INTEGER start = Now();
    window.Command(IDM_APPLY);
    // Found by its caption alone, which asks nothing of the window.
    HWND confirm = nullptr;
    Poll([&] { return (confirm = FindWindowW(L"#32770", L"Appliquer les modifications")) != nullptr; }, 600000);
    if (confirm == nullptr || !IsWindowEnabled(GetDlgItem(confirm, IDOK))) {
        std::printf("  the apply cannot be confirmed\n");
        return -1;
    }
    toConfirm = Seconds(start, Now());
    window.Press(confirm, IDOK);
    if (!Poll([&] { return EndsWith(window.Status(1), L" pages \u00E9crites."); }, 1200000)) {
        std::printf("  the pages were not written: %ls\n", window.Status(1).c_str());
        return -1;
    }
    const double seconds = Seconds(start, Now());
    if (window.RowCount() != pages || window.Status(0).find(L", 0 modifi\u00E9e") == std::wstring::npos) {
        std::printf("  after the apply: %ls\n", window.Status(0).c_str());
    }
    return seconds;
}

void PrintRatio(const char* what, const std::vector<double>& window, const std::vector<double>& lot, double goal) {
    const double w = Median(window);
    const double l = Median(lot);
    std::printf("%s (median of %zu): window %.2f s, zelvoria-lot.exe %.2f s, ratio %.2f (goal: at most %.1f)\n", what,
                window.size(), w, l, w / l, goal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: measure_site.exe SITE TABLE WORK REPEATS PAGES\n");
        return 2;
    }
    const std::string site = argv[1];
    const std::string table = argv[2];
    const std::string work = std::string(argv[3]) + "\\";
    const int repeats = std::atoi(argv[4]);
    const int pages = std::atoi(argv[5]);
    setvbuf(stdout, nullptr, _IONBF, 0);

    // Reading: the two take turns, so that a change of load hits both alike.
    std::vector<double> windowReading, lotReading;
    double peakAfterReading = 0;
    for (int r = 0; r < repeats; ++r) {
        const double lot = TimeLot("extraire " + QuotedFolder(site) + " -o lu.csv", work);
        SiteWindow window;
        const double shown = TimeWindowReading(window, site, pages);
        if (lot < 0 || shown < 0) return 1;
        lotReading.push_back(lot);
        windowReading.push_back(shown);
        // Used as a person would: sorted by title, the last row brought into view, one filter, then all again.
        window.ClickHeader(1);
        SendMessageW(window.List(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(pages - 1), FALSE);
        window.ChooseFilter(1);
        window.ChooseFilter(0);
        peakAfterReading = std::max(peakAfterReading, PeakMegabytes(window.app.process.hProcess));
    }
    PrintRatio("start to last row shown / extraire", windowReading, lotReading, 1.5);

    // Applying the table to every page, each program on its own copy of the site.
    std::vector<double> windowApply, windowToConfirm, lotApply;
    double peak = 0;
    for (int r = 0; r < repeats; ++r) {
        const std::string n = std::to_string(r);
        const auto lotRun = [&] {
            return TimeLot("appliquer " + QuotedFolder(table) + " --site " + QuotedFolder(work + "lot-" + n), work);
        };
        double lot = r % 2 == 0 ? lotRun() : 0;
        SiteWindow window;
        if (!window.Start(work + "window-" + n) || !WaitForRows(window, pages)) return 1;
        double toConfirm = 0;
        const double applied = TimeWindowApply(window, table, pages, toConfirm);
        windowToConfirm.push_back(toConfirm);
        peak = std::max(peak, PeakMegabytes(window.app.process.hProcess));
        if (r % 2 == 1) lot = lotRun();
        if (lot < 0 || applied < 0) return 1;
        lotApply.push_back(lot);
        windowApply.push_back(applied);
    }
    PrintRatio("applying the table to every page / appliquer", windowApply, lotApply, 1.2);
    std::printf("  the window's part until its confirmation shows (reading, stamping, staging): %.2f s\n",
                Median(windowToConfirm));

    // With no folder and no remembered one, the window opens empty: Wine's and the program's own share.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Dravenel\\Zelvoria Site");
    SiteWindow idle;
    double idlePeak = 0;
    if (idle.Start("")) {
        Sleep(1000);
        idlePeak = PeakMegabytes(idle.app.process.hProcess);
    }
    std::printf("window's peak working set with %d pages: %.1f MB once read, sorted, scrolled and filtered (goal: "
                "under 100 MB); %.1f MB once the table is imported into every page and applied; %.1f MB with no site "
                "open\n",
                pages, peakAfterReading, peak, idlePeak);
    return 0;
}
