// Where the site window's memory and CPU go, step by step: the window's calls on
// the site library in the window's order (opening the site, importing a table
// into every page, planning, the confirmation's list, writing, the model told),
// in one process whose heap is counted. A measuring tool, not a test: it
// writes into SITE, so give it a copy.
//
// Usage: site_profile.exe SITE TABLE   (ZELVORIA_THREADS=N: N reading threads, as --fils N)
//
// Each step prints the C++ heap the program holds (every operator new counted,
// its own bytes: what the allocator adds comes on top, and the counting's own
// 16 bytes a block are in the process's figures), the step's peak of
// it, the process's private memory (under Wine: its resident anonymous
// memory), working set and peak working set as the system gives them (Wine's
// and the list box's included), and the step's CPU and wall time.
// After the steps, the parts of the model and of the plan, added up from
// their members.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "form_fields.h"
#include "platform.h"
#include "site_edits.h"
#include "site_resource.h"
#include "site_window.h"

HINSTANCE hSiteInstance = nullptr;

namespace {

// The C++ heap, counted: live bytes and blocks, and the highest live bytes since the last step.
std::atomic<long long> liveBytes{0};
std::atomic<long long> liveBlocks{0};
std::atomic<long long> peakBytes{0};

// Each block carries its size ahead of it, twice (the second scrambled), in room kept aligned.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kCheck = 0x5A5A5A5AU;

void* Counted(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    reinterpret_cast<std::size_t*>(block)[1] = size ^ kCheck;
    const long long live = liveBytes += static_cast<long long>(size);
    ++liveBlocks;
    long long peak = peakBytes;
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block + kHeader;
}

void Uncounted(void* pointer) {
    if (pointer == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
    // A block this counting did not hand out (the thread library's own, made with malloc) carries no size.
    if ((reinterpret_cast<std::size_t*>(block)[1] ^ kCheck) != *reinterpret_cast<std::size_t*>(block)) {
        std::free(pointer);
        return;
    }
    liveBytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(block));
    --liveBlocks;
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* pointer = Counted(size)) return pointer;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* pointer) noexcept { Uncounted(pointer); }
void operator delete[](void* pointer) noexcept { Uncounted(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Uncounted(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Uncounted(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Uncounted(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Uncounted(pointer); }

namespace {

constexpr double kMB = 1024.0 * 1024.0;

double Megabytes(long long bytes) { return static_cast<double>(bytes) / kMB; }

// The process's CPU seconds so far, user and system.
double CpuSeconds() {
    FILETIME created;
    FILETIME ended;
    FILETIME system;
    FILETIME user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &system, &user);
    const auto seconds = [](const FILETIME& time) {
        return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) /
               1e7;
    };
    return seconds(system) + seconds(user);
}

double WallSeconds() {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Prints one line per step: what it did to memory, and what it cost.
class Steps {
public:
    Steps() : cpu_(CpuSeconds()), wall_(WallSeconds()) {}
    void Done(const char* step) {
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof memory;
        GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
        const double cpu = CpuSeconds();
        const double wall = WallSeconds();
        std::printf("%-44s heap %6.1f MB in %7lld blocks, step's peak %6.1f MB | private %6.1f MB, working set %6.1f "
                    "MB, peak %6.1f MB | CPU %6.2f s, time %6.2f s\n",
                    step, Megabytes(liveBytes), static_cast<long long>(liveBlocks), Megabytes(peakBytes),
                    static_cast<double>(memory.PagefileUsage) / kMB, static_cast<double>(memory.WorkingSetSize) / kMB,
                    static_cast<double>(memory.PeakWorkingSetSize) / kMB, cpu - cpu_, wall - wall_);
        peakBytes = liveBytes.load();
        cpu_ = cpu;
        wall_ = wall;
    }

private:
    double cpu_;
    double wall_;
};

// Heap bytes a string holds beyond itself (libstdc++ keeps 15 characters in place).
std::size_t Held(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; }
std::size_t Held(const std::vector<std::string>& texts) {
    std::size_t bytes = texts.capacity() * sizeof(std::string);
    for (const std::string& text : texts) bytes += Held(text);
    return bytes;
}
std::size_t Held(const PageForm& form) {
    std::size_t bytes = 0;
    for (const FormTextField& field : kFormTextFields) bytes += Held(form.*field.member);
    return bytes;
}

void PrintPart(const char* part, std::size_t bytes, std::size_t count) {
    std::printf("  %-58s %6.1f MB, %5.0f bytes each of %zu\n", part, static_cast<double>(bytes) / kMB,
                count ? static_cast<double>(bytes) / static_cast<double>(count) : 0.0, count);
}

// The pages as the model holds them after a reading: their texts, packed one string a page.
void PrintModelParts(const SiteModel& model) {
    std::size_t texts = 0;
    for (std::size_t i = 0; i < model.PageCount(); ++i) {
        std::size_t length = model.PageName(i).size();
        const PageForm form = model.ReadForm(i);
        for (const FormTextField& field : kFormTextFields) length += (form.*field.member).size();
        texts += length > 15 ? length + 1 : 0;
        texts += Held(model.Problems(i));
    }
    const std::size_t pages = model.PageCount();
    std::printf("the model's pages:\n");
    PrintPart("their texts on the heap (name, values, problems)", texts, pages);
}

// The plan while the confirmation shows.
void PrintPlanParts(const EditsPlan& plan) {
    const std::size_t pages = plan.pages.capacity() * sizeof(PlannedEdit) + Held(plan.texts);
    std::size_t removed = 0;
    std::size_t titles = 0;
    for (const PlannedEdit& edit : plan.pages) {
        removed += edit.Count(PlannedText::Removed);
        titles += edit.titleChanges ? 1 : 0;
    }
    const std::size_t rows = plan.rows.capacity() * sizeof(plan.rows[0]);
    std::size_t staged = plan.staged.capacity() * sizeof(SitePage);
    for (const SitePage& page : plan.staged) staged += Held(page.page) + Held(page.form) + Held(page.problems);
    std::printf("the plan's parts (sizeof PlannedEdit %zu):\n", sizeof(PlannedEdit));
    PrintPart("pages: PlannedEdit, the plan's texts", pages, plan.pages.size());
    std::printf("    (%zu tags taken over, %zu title changes)\n", removed, titles);
    PrintPart("rows: model indexes", rows, plan.rows.size());
    PrintPart("staged: pages read back that differ from their edit", staged, plan.staged.size());
    PrintPart("stagedAsEdited: (index, row) pairs", plan.stagedAsEdited.capacity() * sizeof(plan.stagedAsEdited[0]),
              plan.stagedAsEdited.size());
    PrintPart("plan.writes", plan.plan.writes.capacity() * sizeof(std::size_t), plan.plan.writes.size());
}

Steps* stepsInConfirm = nullptr;

// Measures while the confirmation is open, then confirms it.
VOID CALLBACK MeasureConfirm(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND confirm = FindWindowW(L"#32770", L"Appliquer les modifications");
    if (confirm == nullptr) return;
    KillTimer(nullptr, timer);
    const LRESULT lines = SendDlgItemMessageW(confirm, IDC_CONFIRM_LIST, LB_GETCOUNT, 0, 0);
    std::printf("(the confirmation's list holds %ld lines)\n", static_cast<long>(lines));
    stepsInConfirm->Done("confirmation shown (its list filled)");
    PostMessageW(confirm, WM_COMMAND, IDOK, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: site_profile.exe SITE TABLE\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    hSiteInstance = GetModuleHandleW(nullptr);
    Steps steps;
    steps.Done("start");

    SiteFolder site;
    std::string error;
    if (!OpenSiteFolder(argv[1], site, error)) {
        std::printf("the site cannot be opened: %s\n", error.c_str());
        return 1;
    }
    // Opening: the worker reads, then the window's thread loads the model.
    const SiteWalk walk = WalkSite(site, {});
    steps.Done("the walk alone (also inside the reading)");
    SiteEvents threads;
    if (const char* count = std::getenv("ZELVORIA_THREADS")) threads.threads = static_cast<unsigned>(std::atoi(count));
    SiteReading reading = ReadSiteForModel(site, {}, threads);
    steps.Done("ReadSiteForModel (walk, read, extract)");
    SiteModel model;
    model.Load(std::move(reading.pages));
    reading = SiteReading();
    steps.Done("model.Load");
    model.SetSort(SiteColumnIndex("titre"), true);
    model.SetFilter(SiteFilter::ToFix);
    model.SetFilter(SiteFilter::All);
    model.SetSort(SiteColumnIndex("page"), true);
    steps.Done("sorted by title, filtered, sorted back");
    PrintModelParts(model);

    // Importing a table into every page, as Fichier > Importer un tableau does.
    {
        std::string bytes;
        if (!ReadRegularFile(fs::path(argv[2]), bytes, error)) {
            std::printf("the table cannot be read: %s\n", error.c_str());
            return 1;
        }
        steps.Done("the table's bytes");
        InputFile again;
        bool opened = false;
        ImportTable(model, std::move(bytes), {}, [&](std::string& piece, std::string& rereadError) {
            if (!opened && !again.Open(fs::path(argv[2]), rereadError)) return false;
            opened = true;
            return again.Append(std::size_t{1} << 20, piece, rereadError);
        });
        steps.Done("ImportTable (rows read again in pieces)");
    }
    steps.Done("import done (table and rows freed)");

    // Site > Appliquer: the worker plans and stages, the window shows the confirmation, the worker writes.
    EditsPlan plan = PlanEdits(site, model, threads);
    steps.Done("PlanEdits (stamped, staged)");
    PrintPlanParts(plan);
    steps.Done("(the sums above)");
    Steps inConfirm;
    stepsInConfirm = &inConfirm;
    SetTimer(nullptr, 0, 50, MeasureConfirm);
    const bool confirmed = ConfirmApply(nullptr, plan, model);
    inConfirm.Done("confirmation closed");
    steps.Done("(the confirmation, from its start)");
    if (!confirmed) {
        std::printf("the plan cannot be written: %s\n", plan.blocked.c_str());
        return 1;
    }
    EditsWritten written = WriteEdits(site, model, plan);
    steps.Done("WriteEdits (renamed)");
    SiteReading again = ReadPagesAgain(site, written.pagesToReadAgain);
    for (SitePage& page : written.written) again.pages.push_back(std::move(page));
    steps.Done("pages read again");
    {
        const EditsPlan spent = std::move(plan);  // taking its buffers: an assignment keeps its texts' room
    }
    steps.Done("the plan freed (the worker's result handed)");
    model.Applied(std::move(again.pages), written.writtenAsEdited);
    std::printf("%zu pages written, %zu failures\n", written.outcome.written, written.outcome.failures.size());
    again = SiteReading();
    written = EditsWritten();
    steps.Done("model.Applied");
    return 0;
}
