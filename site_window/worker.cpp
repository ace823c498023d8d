// The worker thread: one work at a time, its progress and its stop through atomics.
#include "worker.h"

#include <atomic>
#include <exception>
#include <thread>
#include <utility>

namespace {

std::thread worker;
std::atomic<bool> running{false};
std::atomic<bool> stopAsked{false};
std::atomic<bool> progressPosted{false};
std::atomic<std::size_t> progressDone{0};
std::atomic<std::size_t> progressTotal{0};
// When the worker last posted its progress: a tenth of a second between two is plenty for the eye, and a message
// per page would keep the window's thread and the system busy redrawing the status bar.
std::atomic<ULONGLONG> progressPostedAt{0};
constexpr ULONGLONG kProgressEveryMs = 100;

// The events a work reports through: progress posted to window (one message waiting at most), stops from the flag.
SiteEvents EventsFor(HWND window) {
    SiteEvents events;
    events.progress = [window](std::size_t done, std::size_t total) {
        progressDone = done;
        progressTotal = total;
        const ULONGLONG now = GetTickCount64();
        if (now - progressPostedAt < kProgressEveryMs || progressPosted.exchange(true)) return;
        progressPostedAt = now;
        PostMessageW(window, kWorkProgress, 0, 0);
    };
    events.stopRequested = [] { return stopAsked.load(); };
    return events;
}

// Hands the finished work to window, which then owns it; a window gone leaves it to be freed here, and the
// worker idle.
void PostDone(HWND window, std::unique_ptr<WorkDone> done) {
    WorkDone* handed = done.release();
    if (!PostMessageW(window, kWorkDone, 0, reinterpret_cast<LPARAM>(handed))) {
        delete handed;
        running = false;
    }
}  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): the message carries it to the window, which frees it

// Runs work on the worker thread; what it gives, or its failure, goes to window as one kWorkDone.
template <class Work>
bool Start(HWND window, Work work) {
    if (running) return false;
    if (worker.joinable()) worker.join();
    stopAsked = false;
    progressPosted = false;
    progressPostedAt = 0;
    progressDone = 0;
    progressTotal = 0;
    running = true;
    try {
        worker = std::thread([window, work = std::move(work)]() mutable {
            auto done = std::make_unique<WorkDone>();
            try {
                work(EventsFor(window), *done);
            } catch (const std::exception& failure) {
                done = std::make_unique<WorkDone>();
                done->failure = failure.what();
                if (done->failure.empty()) done->failure = "erreur inconnue";
            }
            PostDone(window, std::move(done));
        });
    } catch (const std::exception&) {
        running = false;
        return false;
    }
    return true;
}

}  // namespace

bool StartReading(HWND window, std::shared_ptr<const SiteFolder> site) {
    return Start(window, [site = std::move(site)](const SiteEvents& events, WorkDone& done) {
        done.reading = std::make_unique<SiteReading>(ReadSiteForModel(*site, {}, events));
    });
}

bool StartPlanning(HWND window, std::shared_ptr<const SiteFolder> site, const SiteModel& model) {
    auto plan = [site = std::move(site), &model](const SiteEvents& events, WorkDone& done) {
        done.plan = std::make_unique<EditsPlan>(PlanEdits(*site, model, events));
    };
    return Start(window, std::move(plan));
}

bool StartWriting(HWND window, std::shared_ptr<const SiteFolder> site, const SiteModel& model,
                  std::unique_ptr<EditsPlan> plan) {
    auto write = [site = std::move(site), &model, plan = std::move(plan)](const SiteEvents& events, WorkDone& done) {
        done.writing = std::make_unique<WritingDone>();
        WritingDone& writing = *done.writing;
        writing.written = WriteEdits(*site, model, *plan, events);
        // The model must say what the disk holds: the pages written as their new bytes read, the pages
        // already right read again whatever is asked now.
        writing.readAgain = ReadPagesAgain(*site, writing.written.pagesToReadAgain);
        for (SitePage& page : writing.written.written) writing.readAgain.pages.push_back(std::move(page));
    };
    return Start(window, std::move(write));
}

bool StartDiscarding(HWND window, std::unique_ptr<EditsPlan> plan) {
    return Start(window, [plan = std::move(plan)](const SiteEvents&, WorkDone&) mutable { plan.reset(); });
}

void RequestStop() { stopAsked = true; }

void StopWorkerAndDiscard(HWND window) {
    RequestStop();
    if (worker.joinable()) worker.join();
    MSG message;
    while (PeekMessageW(&message, window, kWorkProgress, kWorkDone, PM_REMOVE)) {
        if (message.message == kWorkDone) TakeWorkResult(message.lParam);
    }
    running = false;  // a result lost with a window gone
}

std::unique_ptr<WorkDone> TakeWorkResult(LPARAM lParam) {
    std::unique_ptr<WorkDone> done(reinterpret_cast<WorkDone*>(lParam));
    running = false;
    return done;
}

WorkCount LatestProgress() {
    WorkCount count{progressDone, progressTotal};
    progressPosted = false;
    return count;
}
