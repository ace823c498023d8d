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

// Hands result to window with message, which then owns it; a window gone leaves it to be freed here.
template <class Result>
void PostResult(HWND window, UINT message, std::unique_ptr<Result> result) {
    Result* handed = result.release();
    if (!PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(handed))) delete handed;
}  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): the message carries it to the window, which frees it

// Runs work on the worker thread; its result goes to window with doneMessage, a failure as kWorkFailed.
template <class Work>
bool Start(HWND window, UINT doneMessage, Work work) {
    if (running) return false;
    if (worker.joinable()) worker.join();
    stopAsked = false;
    progressPosted = false;
    progressPostedAt = 0;
    progressDone = 0;
    progressTotal = 0;
    running = true;
    try {
        worker = std::thread([window, doneMessage, work = std::move(work)]() mutable {
            try {
                auto result = work(EventsFor(window));
                running = false;
                PostResult(window, doneMessage, std::move(result));
            } catch (const std::exception& failure) {
                running = false;
                PostResult(window, kWorkFailed, std::make_unique<std::string>(failure.what()));
            }
        });
    } catch (const std::exception&) {
        running = false;
        return false;
    }
    return true;
}

// Frees the result a work's message carries, by its kind.
void FreeResult(const MSG& message) {
    switch (message.message) {
    case kReadingDone:
        TakeWorkResult<SiteReading>(message.lParam);
        break;
    case kPlanningDone:
        TakeWorkResult<EditsPlan>(message.lParam);
        break;
    case kWritingDone:
        TakeWorkResult<WritingDone>(message.lParam);
        break;
    case kWorkFailed:
        TakeWorkResult<std::string>(message.lParam);
        break;
    default:
        break;
    }
}

}  // namespace

bool StartReading(HWND window, std::shared_ptr<const SiteFolder> site) {
    return Start(window, kReadingDone, [site = std::move(site)](const SiteEvents& events) {
        return std::make_unique<SiteReading>(ReadSiteForModel(*site, {}, events));
    });
}

bool StartPlanning(HWND window, std::shared_ptr<const SiteFolder> site, std::vector<PageEdit> edits) {
    auto plan = [site = std::move(site), edits = std::move(edits)](const SiteEvents& events) mutable {
        return std::make_unique<EditsPlan>(PlanEdits(*site, std::move(edits), events));
    };
    return Start(window, kPlanningDone, std::move(plan));
}

bool StartWriting(HWND window, std::shared_ptr<const SiteFolder> site, std::unique_ptr<EditsPlan> plan) {
    return Start(window, kWritingDone, [site = std::move(site), plan = std::move(plan)](const SiteEvents& events) {
        auto done = std::make_unique<WritingDone>();
        done->written = WriteEdits(*site, *plan, events);
        // The model must say what the disk holds: the pages written as their new bytes read, the pages
        // already right read again whatever is asked now.
        done->readAgain = ReadPagesAgain(*site, done->written.pagesToReadAgain);
        for (SitePage& page : done->written.written) done->readAgain.pages.push_back(std::move(page));
        return done;
    });
}

bool StartDiscarding(HWND window, std::unique_ptr<EditsPlan> plan) {
    return Start(window, kDiscardDone, [plan = std::move(plan)](const SiteEvents&) mutable {
        plan.reset();
        return std::unique_ptr<EditsPlan>();
    });
}

bool WorkRunning() { return running; }

void RequestStop() { stopAsked = true; }

void StopWorkerAndDiscard(HWND window) {
    RequestStop();
    if (worker.joinable()) worker.join();
    MSG message;
    while (PeekMessageW(&message, window, kWorkProgress, kWorkFailed, PM_REMOVE)) FreeResult(message);
}

WorkCount LatestProgress() {
    WorkCount count{progressDone, progressTotal};
    progressPosted = false;
    return count;
}
