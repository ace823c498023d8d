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

// What the worker posts to the window: progress carries nothing (the window asks LatestProgress); a finished
// work's lParam is its WorkDone, which the window takes over with TakeWorkResult.
enum WorkerMessage : UINT {
    kWorkProgress = WM_APP + 1,
    kWorkDone,
};

// A writing and the reading again of the pages it wrote.
struct WritingDone {
    EditsWritten written;
    SiteReading readAgain;
};

// What a finished work hands the window, all in one message: until the window has taken it, the worker counts
// as running, so nothing the window does in between acts on a state the result is about to change.
struct WorkDone {
    std::unique_ptr<SiteReading> reading;
    std::unique_ptr<EditsPlan> plan;
    std::unique_ptr<WritingDone> writing;
    std::string failure;  // the work ended on an error (French, UTF-8); then nothing else is given
};

// Starts a work on the site for window; false when one is running already or no thread can start.
bool StartReading(HWND window, std::shared_ptr<const SiteFolder> site);
// Planning and writing read the model's edits as they go: the window changes nothing in it until the
// plan is dropped or its writing taken.
bool StartPlanning(HWND window, std::shared_ptr<const SiteFolder> site, const SiteModel& model);
bool StartWriting(HWND window, std::shared_ptr<const SiteFolder> site, const SiteModel& model,
                  std::unique_ptr<EditsPlan> plan);
// Drops a plan not confirmed on the worker: removing thousands of staged pages would hold the window up. Its
// WorkDone carries nothing.
bool StartDiscarding(HWND window, std::unique_ptr<EditsPlan> plan);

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

// The result a kWorkDone message carries; the caller owns it, and another work may start from now on.
std::unique_ptr<WorkDone> TakeWorkResult(LPARAM lParam);

#endif
