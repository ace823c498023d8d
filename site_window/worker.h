// The site window's one worker thread: it reads, plans and writes the site
// while the window keeps answering, and posts what it does to the window.
#ifndef ZELVORIA_SITE_WINDOW_WORKER_H
#define ZELVORIA_SITE_WINDOW_WORKER_H

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "site_edits.h"

// What the worker posts to the window. A finished work's lParam is a result
// the window takes over with TakeWorkResult; progress carries nothing, the
// window asks LatestProgress.
enum WorkerMessage : UINT {
    kWorkProgress = WM_APP + 1,
    kReadingDone,   // SiteReading
    kPlanningDone,  // EditsPlan
    kWritingDone,   // WritingDone
    kDiscardDone,   // nothing: a plan not confirmed is gone, with the pages it staged
    kWorkFailed,    // std::string, the reason in French (UTF-8)
};

// A writing and the reading again of the pages it wrote.
struct WritingDone {
    EditsWritten written;
    SiteReading readAgain;
};

// Starts a work on the site for window; false when one is running already or no thread can start.
bool StartReading(HWND window, std::shared_ptr<const SiteFolder> site);
bool StartPlanning(HWND window, std::shared_ptr<const SiteFolder> site, std::vector<PageEdit> edits);
bool StartWriting(HWND window, std::shared_ptr<const SiteFolder> site, std::unique_ptr<EditsPlan> plan);
// Drops a plan not confirmed on the worker: removing thousands of staged pages would hold the window up.
bool StartDiscarding(HWND window, std::unique_ptr<EditsPlan> plan);

// Whether a work runs now.
bool WorkRunning();
// Asks the running work to stop at its next check (between pages, and last before the first rename).
void RequestStop();
// Stops and waits for the worker, then drops the results it posted that window has not taken.
void StopWorkerAndDiscard(HWND window);

// The latest count of pages done and to do; the next progress is posted once this is read.
struct WorkCount {
    std::size_t done = 0;
    std::size_t total = 0;
};
WorkCount LatestProgress();

// The result a finished work's message carries; the caller owns it.
template <class Result>
std::unique_ptr<Result> TakeWorkResult(LPARAM lParam) {
    return std::unique_ptr<Result>(reinterpret_cast<Result*>(lParam));
}

#endif
