// Start-up and Generate figures of the real program under Wine, printed as a
// small report. A measuring tool, not a test: it asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app_driver.h"
#include "resource.h"
#include "sample_forms.h"

namespace {

// Counter ticks over their frequency: 30000 ticks at 10 MHz give 3 ms.
double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Sorts a copy and takes the upper middle; callers pass 15 or 300 values, so index 7 or 150.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from process start to its main window being visible.
double StartUpTime(const std::string& exe) {
    RunningApp app;
    LARGE_INTEGER start, shown;
    // The clock starts before Launch so that creating the process counts in the start-up time.
    QueryPerformanceCounter(&start);
    if (!app.Launch(exe, ProgramFolder())) return -1;
    for (;;) {
        bool visible = false;
        // The main window counts as shown once any dialog-class top-level window of the process
        // has a caption beginning "Zelvoria :: "; rfind at 0 tests that prefix. The loop polls
        // every millisecond with no time limit.
        for (HWND hwnd : TopLevelWindows(app.process.dwProcessId, "#32770")) {
            if (WindowText(hwnd).rfind("Zelvoria :: ", 0) == 0) visible = true;
        }
        if (visible) break;
        Sleep(1);
    }
    QueryPerformanceCounter(&shown);
    return Milliseconds(start, shown);
}

}  // namespace

int main() {
    const int runs = 15;
    std::vector<double> program, floor;
    for (int i = 0; i < runs; ++i) {
        // Each round runs the program then the empty dialog, so a change in machine load touches
        // both series.
        program.push_back(StartUpTime(ProgramFolder() + "Zelvoria.exe") - 500.0);  // minus the splash
        floor.push_back(StartUpTime(ProgramFolder() + "empty_dialog.exe"));
    }
    const double programMedian = Median(program);
    const double floorMedian = Median(floor);
    std::printf("start-up (median of %d): Zelvoria %.1f ms after its 500 ms splash, empty dialog %.1f ms, "
                "ratio %.2f (goal: at most 1.2)\n",
                runs, programMedian, floorMedian, programMedian / floorMedian);

    RunningApp app;
    if (!app.Start(ProgramFolder() + "Zelvoria.exe", ProgramFolder())) return 1;
    app.TypeTexts(LargestValidForm());
    // Sets the same choices as the largest valid form, so Generate builds the full block that the
    // size figure reports.
    for (int id : {IDC_ROBOTS_ALL, IDC_LANG_FR, IDC_NO_CACHE, IDC_NO_CACHE_HISTORY}) app.Click(id);  // its choices
    const auto medianOf = [](auto action) {
        std::vector<double> times;
        for (int i = 0; i < 300; ++i) {
            LARGE_INTEGER before, after;
            QueryPerformanceCounter(&before);
            action();
            QueryPerformanceCounter(&after);
            times.push_back(Milliseconds(before, after));
        }
        return Median(times);
    };
    const double generate = medianOf([&] { app.Command(IDC_GENERATE); });
    // The block is read back once, after the Generate timings, and the same text is then put into
    // the output box for comparison.
    const std::string block = WindowText(GetDlgItem(app.main, IDC_OUTPUT));
    const double setOutput = medianOf([&] { app.SetText(IDC_OUTPUT, block); });
    // A command on the output box's own id is the baseline: the cost of a round trip that does no
    // work.
    const double nothing = medianOf([&] { app.Command(IDC_OUTPUT); });
    std::printf("Generate round trip (median of 300, largest valid form, %zu-byte block): %.3f ms (goal: under 2 ms)\n"
                "  for comparison: the same block put into the output box from outside %.3f ms, "
                "a command that does nothing %.3f ms\n",
                block.size(), generate, setOutput, nothing);
    // Closes through the system menu command, as a user would, then waits for the process to end.
    PostMessageA(app.main, WM_SYSCOMMAND, SC_CLOSE, 0);
    app.WaitForExit();
    return 0;
}
