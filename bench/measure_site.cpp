// ZelvoriaSite.exe against zelvoria-lot.exe on the same generated site, under
// Wine: opening the site, applying one table to every page, and the window's
// peak memory. A measuring tool, not a test: it prints figures and asserts
// nothing (scripts/bench-site.py prepares the folders and runs it).
//
// Wine's file timings swing two or three times between identical runs, so
// beside the wall time each program's CPU time is measured: its process's user
// and system time, plus Wine's over the same span, the wineserver's (every
// system call that waits, opens or locks is its work) and its other processes'
// (the driver host answering questions on volumes, a console program's
// console). Under Wine GetProcessTimes on another process gives the caller's
// own times, so these figures come from Linux: bench-site.py answers "@..."
// questions written on standard output, on standard input. CPU times swing
// too on a shared machine, less; the program's count of read and write system
// calls (its requests to the wineserver, its file reads), which moves by under
// 1 % between identical runs, is given beside them as the work done.
//
// Usage: measure_site.exe compare REPEATS SITE TABLE WORK PAGES
//        measure_site.exe memory SITE TABLE WORK PAGES
//   compare  the window and zelvoria-lot.exe taking turns, REPEATS rounds, ratios as medians of the rounds'
//   memory   the window alone, once: its peak memory once the table is imported into every page and applied
//   SITE     the site, read (never written) by both programs
//   TABLE    a table with new values for every page
//   WORK     holds lot-N and window-N, copies of SITE for the Nth apply of each program
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "site_driver.h"
#include "site_resource.h"

namespace {

constexpr char kTimes[] = "\xC3\x97";  // the multiplication sign, UTF-8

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
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A count of pages as French writes it: 40 000.
std::string Pages(int pages) {
    std::string digits = std::to_string(pages);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), " ");
    return digits;
}

// Asks bench-site.py and returns its answer line; without one, measuring cannot go on.
std::string Ask(const std::string& question) {
    std::printf("@%s\n", question.c_str());
    char answer[256];
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
        std::fprintf(stderr, "measure_site.exe: no answer to \"%s\" (run it through scripts/bench-site.py)\n",
                     question.c_str());
        std::exit(1);
    }
    return answer;
}

// CPU seconds so far, read from Linux.
struct CpuNow {
    double process = 0;  // the program's, since it started
    double server = 0;   // the wineserver's
    double others = 0;   // Wine's other processes'
    double calls = 0;    // the program's read and write system calls, since it started
};

// whose: "" the wineserver alone, "window" the running ZelvoriaSite.exe, "lot" the zelvoria-lot.exe that just ended.
CpuNow Cpu(const std::string& whose) {
    const std::string answer = Ask(whose.empty() ? "cpu" : "cpu " + whose);
    CpuNow now;
    if (std::sscanf(answer.c_str(), "%lf %lf %lf %lf", &now.process, &now.server, &now.others, &now.calls) != 4 ||
        now.process < 0) {
        std::fprintf(stderr, "measure_site.exe: no CPU time for \"%s\": %s", whose.c_str(), answer.c_str());
        std::exit(1);
    }
    return now;
}

// One program's run of one measure.
struct Run {
    double seconds = 0;  // wall time
    double cpu = 0;      // the program's CPU time
    double server = 0;   // the wineserver's over the same span
    double others = 0;   // Wine's other processes' over the same span
    double calls = 0;    // the program's read and write system calls
    double Cpu() const { return cpu + server + others; }
};

// The CPU from before to after, and the wall time.
Run Between(const CpuNow& before, const CpuNow& after, double seconds, bool sinceStart) {
    return {seconds, sinceStart ? after.process : after.process - before.process, after.server - before.server,
            after.others - before.others, sinceStart ? after.calls : after.calls - before.calls};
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
    return Poll([&] { return window.RowCount() == rows && window.Status(1).rfind(L"Lecture", 0) != 0; }, 1200000);
}

// zelvoria-lot.exe with these arguments in folder, however long; false when it failed.
bool RunLot(const std::string& arguments, const std::string& folder, Run& run) {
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
    const CpuNow before = Cpu("");
    const LARGE_INTEGER start = Now();
    const BOOL started = CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        folder.c_str(), &startup, &process);
    CloseHandle(output);
    if (!started) {
        std::printf("  zelvoria-lot.exe does not start: error %lu\n", GetLastError());
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    const double seconds = Seconds(start, Now());
    run = Between(before, Cpu("lot"), seconds, true);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code != 0 && code != 1) {
        std::printf("  zelvoria-lot.exe %s: exit %lu\n", arguments.c_str(), static_cast<unsigned long>(code));
        return false;
    }
    return true;
}

// From starting the window on site to its last row shown; the window stays open in window.
bool OpenWindow(SiteWindow& window, const std::string& site, int pages, Run& run) {
    const CpuNow before = Cpu("");
    const LARGE_INTEGER start = Now();
    if (!window.Start(site) || !WaitForRows(window, pages)) {
        std::printf("  the window did not show %d rows\n", pages);
        return false;
    }
    const double seconds = Seconds(start, Now());
    run = Between(before, Cpu("window"), seconds, true);
    return true;
}

// Used as a person would: sorted by title, the last row brought into view, one filter, then all again.
void LookThrough(const SiteWindow& window, int pages) {
    window.ClickHeader(1);
    SendMessageW(window.List(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(pages - 1), FALSE);
    window.ChooseFilter(1);
    window.ChooseFilter(0);
}

// Imports table into the window, then measures Site > Appliquer from the command to the list showing the pages
// written; toConfirm gets the part before the confirmation shows (reading, stamping and staging).
// Peaks, when given, gets the window's peak memory once imported and once the confirmation shows.
bool ApplyInWindow(const SiteWindow& window, const std::string& table, int pages, Run& run, Run& toConfirm,
                   std::vector<double>* peaks = nullptr) {
    window.Command(IDM_IMPORT_TABLE);
    if (!window.AnswerFileDialog(table)) return false;
    if (!Poll([&] { return EndsWith(window.Status(0), L" modifi\u00E9es"); }, 600000)) {
        std::printf("  the table was not imported: %ls\n", window.Status(1).c_str());
        return false;
    }
    // The rows left out and the notes come in a box, which the window waits for before any command.
    if (HWND messages = window.WaitForDialog(L"Importer un tableau", 3000)) window.Press(messages, IDOK);
    if (peaks != nullptr) peaks->push_back(PeakMegabytes(window.app.process.hProcess));
    Ask("settle");
    const CpuNow before = Cpu("window");
    const LARGE_INTEGER start = Now();
    window.Command(IDM_APPLY);
    // Found by its caption alone, which asks nothing of the window.
    HWND confirm = nullptr;
    // Its buttons are made after its frame: a busy machine can show the frame alone for a moment.
    Poll([&] {
        confirm = FindWindowW(L"#32770", L"Appliquer les modifications");
        return confirm != nullptr && GetDlgItem(confirm, IDCANCEL) != nullptr;
    }, 1200000);
    if (confirm == nullptr || !IsWindowEnabled(GetDlgItem(confirm, IDOK))) {
        std::printf("  the apply cannot be confirmed\n");
        return false;
    }
    const double confirmShown = Seconds(start, Now());
    toConfirm = Between(before, Cpu("window"), confirmShown, false);
    if (peaks != nullptr) peaks->push_back(PeakMegabytes(window.app.process.hProcess));
    window.Press(confirm, IDOK);
    if (!Poll([&] { return EndsWith(window.Status(1), L" pages \u00E9crites."); }, 1200000)) {
        std::printf("  the pages were not written: %ls\n", window.Status(1).c_str());
        return false;
    }
    const double seconds = Seconds(start, Now());
    run = Between(before, Cpu("window"), seconds, false);
    if (window.RowCount() != pages || window.Status(0).find(L", 0 modifi\u00E9e") == std::wstring::npos) {
        std::printf("  after the apply: %ls\n", window.Status(0).c_str());
    }
    return true;
}

// One round's runs, as they come: the CPU by its parts (program + wineserver + Wine's others), then the wall time.
void PrintRound(int round, const char* lot, const Run& window, const Run& lotRun) {
    const auto one = [](const Run& run) {
        char text[160];
        std::snprintf(text, sizeof text, "CPU %.2f s (%.2f + %.2f + %.2f), temps %.2f s, %.0f k appels", run.Cpu(),
                      run.cpu, run.server, run.others, run.seconds, run.calls / 1000);
        return std::string(text);
    };
    std::printf("  tour %d : fen\xC3\xAAtre %s ; %s %s\n", round + 1, one(window).c_str(), lot, one(lotRun).c_str());
}

// The window's and zelvoria-lot.exe's runs of one measure, round by round.
struct Rounds {
    std::vector<Run> window;
    std::vector<Run> lot;

    // Each round's ratio of window to lot, by what is compared.
    std::vector<double> Ratios(double (*of)(const Run&)) const {
        std::vector<double> ratios;
        for (std::size_t r = 0; r < window.size(); ++r) ratios.push_back(of(window[r]) / of(lot[r]));
        return ratios;
    }
    // The median of one program's runs.
    double MedianOf(double (*of)(const Run&), bool ofWindow) const {
        std::vector<double> values;
        for (const Run& run : ofWindow ? window : lot) values.push_back(of(run));
        return Median(values);
    }
};

double CpuOf(const Run& run) { return run.Cpu(); }
double ServerOf(const Run& run) { return run.server; }
double OthersOf(const Run& run) { return run.others; }
double SecondsOf(const Run& run) { return run.seconds; }
double CallsOf(const Run& run) { return run.calls; }

std::string Listed(const std::vector<double>& values) {
    std::string text;
    for (const double value : values) {
        char one[32];
        std::snprintf(one, sizeof one, " %.2f", value);
        text += one;
    }
    return text;
}

// Four lines: the ratios against the goal, then the CPU seconds, the wall seconds and the system calls, each with
// every round's ratio.
void PrintRounds(const std::string& what, const char* lot, const Rounds& rounds, double goal) {
    const double cpu = Median(rounds.Ratios(CpuOf));
    std::printf("%s : CPU %.2f%s %s (m\xC3\xA9" "diane de %zu), temps %.2f%s, appels syst\xC3\xA8me %.2f%s "
                "(objectif : CPU au plus %.1f%s) : %s\n",
                what.c_str(), cpu, kTimes, lot, rounds.window.size(), Median(rounds.Ratios(SecondsOf)), kTimes,
                Median(rounds.Ratios(CallsOf)), kTimes, goal, kTimes, cpu <= goal ? "atteint" : "manqu\xC3\xA9");
    std::printf("  CPU : fen\xC3\xAAtre %.2f s (dont wineserver %.2f s, autres de Wine %.2f s), %s %.2f s (dont wineserver "
                "%.2f s, autres de Wine %.2f s) ; par tour%s\n",
                rounds.MedianOf(CpuOf, true), rounds.MedianOf(ServerOf, true), rounds.MedianOf(OthersOf, true), lot,
                rounds.MedianOf(CpuOf, false), rounds.MedianOf(ServerOf, false), rounds.MedianOf(OthersOf, false),
                Listed(rounds.Ratios(CpuOf)).c_str());
    std::printf("  temps : fen\xC3\xAAtre %.2f s, %s %.2f s ; par tour%s\n", rounds.MedianOf(SecondsOf, true), lot,
                rounds.MedianOf(SecondsOf, false), Listed(rounds.Ratios(SecondsOf)).c_str());
    std::printf("  appels syst\xC3\xA8me (lectures et \xC3\xA9" "critures) : fen\xC3\xAAtre %.0f k, %s %.0f k ; par "
                "tour%s\n",
                rounds.MedianOf(CallsOf, true) / 1000, lot, rounds.MedianOf(CallsOf, false) / 1000,
                Listed(rounds.Ratios(CallsOf)).c_str());
}

// The window's peaks: after reading and looking through the list, after the apply, with no site open.
struct Memory {
    double afterReading = 0;
    std::vector<double> steps;  // after the import, at the confirmation
    double afterApply = 0;
    double idle = 0;
};

// With no folder and no remembered one, the window opens empty: Wine's and the program's own share.
double IdleMegabytes() {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Dravenel\\Zelvoria Site");
    SiteWindow idle;
    if (!idle.Start("")) return 0;
    Sleep(1000);
    return PeakMegabytes(idle.app.process.hProcess);
}

void PrintMemory(int pages, const Memory& memory) {
    constexpr double kGoal = 100;
    std::printf("m\xC3\xA9moire de la fen\xC3\xAAtre \xC3\xA0 %s pages : %.1f Mo en pointe, une table import\xC3\xA9" "e "
                "dans toutes les pages et appliqu\xC3\xA9" "e (objectif : moins de %.0f Mo) : %s\n",
                Pages(pages).c_str(), memory.afterApply, kGoal, memory.afterApply < kGoal ? "atteint" : "manqu\xC3\xA9");
    std::printf("  %.1f Mo en pointe une fois le site lu, tri\xC3\xA9, parcouru et filtr\xC3\xA9 ; %.1f Mo sans site "
                "ouvert\n",
                memory.afterReading, memory.idle);
    if (memory.steps.size() == 2) {
        std::printf("  en pointe jusqu'\xC3\xA0 : l'import %.1f Mo, la confirmation %.1f Mo, l'\xC3\xA9" "criture %.1f Mo\n",
                    memory.steps[0], memory.steps[1], memory.afterApply);
    }
}

// The window and zelvoria-lot.exe taking turns, window first, on each measure.
int Compare(int repeats, const std::string& site, const std::string& table, const std::string& work, int pages) {
    Memory memory;
    Rounds opening;
    for (int r = 0; r < repeats; ++r) {
        Run window;
        Run lot;
        {
            SiteWindow shown;
            if (!OpenWindow(shown, site, pages, window)) return 1;
            LookThrough(shown, pages);
            memory.afterReading = std::max(memory.afterReading, PeakMegabytes(shown.app.process.hProcess));
        }
        if (!RunLot("extraire " + QuotedFolder(site) + " -o lu.csv", work, lot)) return 1;
        opening.window.push_back(window);
        opening.lot.push_back(lot);
        PrintRound(r, "extraire", window, lot);
    }
    PrintRounds("ouvrir " + Pages(pages) + " pages", "extraire", opening, 1.2);

    // Each program applies the table on its own copy of the site.
    Rounds applying;
    std::vector<Run> toConfirm;
    for (int r = 0; r < repeats; ++r) {
        const std::string n = std::to_string(r);
        Run window;
        Run confirm;
        Run lot;
        {
            SiteWindow applied;
            Run opened;
            if (!OpenWindow(applied, work + "window-" + n, pages, opened) ||
                !ApplyInWindow(applied, table, pages, window, confirm)) {
                return 1;
            }
            memory.afterApply = std::max(memory.afterApply, PeakMegabytes(applied.app.process.hProcess));
        }
        Ask("settle");
        if (!RunLot("appliquer " + QuotedFolder(table) + " --site " + QuotedFolder(work + "lot-" + n), work, lot)) {
            return 1;
        }
        applying.window.push_back(window);
        applying.lot.push_back(lot);
        PrintRound(r, "appliquer", window, lot);
        toConfirm.push_back(confirm);
    }
    PrintRounds("appliquer \xC3\xA0 " + Pages(pages) + " pages", "appliquer", applying, 1.1);
    std::vector<double> confirmSeconds;
    std::vector<double> confirmCpu;
    for (const Run& run : toConfirm) {
        confirmSeconds.push_back(run.seconds);
        confirmCpu.push_back(run.Cpu());
    }
    std::printf("  dont la fen\xC3\xAAtre jusqu'\xC3\xA0 sa confirmation (lire, estampiller, pr\xC3\xA9parer) : "
                "CPU %.2f s, temps %.2f s\n",
                Median(confirmCpu), Median(confirmSeconds));

    memory.idle = IdleMegabytes();
    PrintMemory(pages, memory);
    return 0;
}

// The window alone, once, for its memory; its own figures beside.
int MeasureMemory(const std::string& table, const std::string& work, int pages) {
    Memory memory;
    Run opened;
    Run applied;
    Run toConfirm;
    {
        SiteWindow window;
        if (!OpenWindow(window, work + "window-0", pages, opened)) return 1;
        LookThrough(window, pages);
        memory.afterReading = PeakMegabytes(window.app.process.hProcess);
        if (!ApplyInWindow(window, table, pages, applied, toConfirm, &memory.steps)) return 1;
        memory.afterApply = PeakMegabytes(window.app.process.hProcess);
    }
    memory.idle = IdleMegabytes();
    PrintMemory(pages, memory);
    std::printf("  la fen\xC3\xAAtre seule, une fois : ouvrir CPU %.2f s, temps %.2f s ; appliquer CPU %.2f s, temps "
                "%.2f s (jusqu'\xC3\xA0 sa confirmation CPU %.2f s, temps %.2f s)\n",
                opened.Cpu(), opened.seconds, applied.Cpu(), applied.seconds, toConfirm.Cpu(), toConfirm.seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    const bool compare = argc == 7 && std::strcmp(argv[1], "compare") == 0 && std::atoi(argv[2]) > 0;
    const bool memory = argc == 6 && std::strcmp(argv[1], "memory") == 0;
    if (!compare && !memory) {
        std::fprintf(stderr, "usage: measure_site.exe compare REPEATS SITE TABLE WORK PAGES\n"
                             "       measure_site.exe memory SITE TABLE WORK PAGES\n");
        return 2;
    }
    const int at = compare ? 3 : 2;
    const std::string site = argv[at];
    const std::string table = argv[at + 1];
    const std::string work = std::string(argv[at + 2]) + "\\";
    const int pages = std::atoi(argv[at + 3]);
    return compare ? Compare(std::atoi(argv[2]), site, table, work, pages) : MeasureMemory(table, work, pages);
}
