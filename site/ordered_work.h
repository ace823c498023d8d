// Work on a site's pages spread over the machine's cores, each page's result
// taken on the calling thread in the pages' order: what is printed, staged
// and counted comes out exactly as one thread would give it.
#ifndef ZELVORIA_SITE_ORDERED_WORK_H
#define ZELVORIA_SITE_ORDERED_WORK_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// How many threads read pages when the user names no number: one per core.
inline unsigned MachineThreads() { return std::max(1U, std::thread::hardware_concurrency()); }

// Items given one by one (Add) are worked on by threads threads at once
// (threads 0: MachineThreads(); 1: on the calling thread, as they come); each
// item's result goes to take on the calling thread, in the order the items
// were given. work must touch nothing the calling thread changes meanwhile;
// take is where everything shared is used. A few items per thread at most are
// in flight, so that memory stays flat whatever the number of items. An
// exception from work reaches the caller at its item's turn; the items not
// taken when the pool goes are dropped.
template <typename Item, typename Result>
class OrderedWork {
public:
    using Work = std::function<Result(const Item&)>;
    using Take = std::function<void(Item&, Result&)>;

    OrderedWork(unsigned threads, Work work, Take take)
        : work_(std::move(work)), take_(std::move(take)) {
        if (threads == 0) threads = MachineThreads();
        if (threads == 1) return;
        batches_.resize(std::size_t{kBatchesPerThread} * threads);
        for (Batch& batch : batches_) {
            batch.items.reserve(kBatch);
            batch.results.reserve(kBatch);
        }
        threads_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this]() { Serve(); });
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;
    // The items not taken yet are dropped; work under way is waited for.
    ~OrderedWork() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    // Gives the next item. Items go to the threads a batch at a time; while
    // every batch is in flight, first waits for the oldest and takes its results.
    void Add(Item item) {
        if (threads_.empty()) {
            Result result = work_(item);
            take_(item, result);
            return;
        }
        while (sent_ - taken_ == batches_.size()) TakeOldest();
        // No thread looks at this batch until sent_ counts it.
        Batch& batch = batches_[sent_ % batches_.size()];
        batch.items.push_back(std::move(item));
        if (batch.items.size() == kBatch) Send();
    }

    // Takes every result still due.
    void Finish() {
        if (threads_.empty()) return;
        if (!batches_[sent_ % batches_.size()].items.empty()) {
            while (sent_ - taken_ == batches_.size()) TakeOldest();
            Send();
        }
        while (taken_ < sent_) TakeOldest();
    }

private:
    // Items handed over together, so that the threads meet once per batch rather than once per item.
    static constexpr std::size_t kBatch = 32;
    // Enough for each thread to find a batch waiting when it finishes one, few enough that the pages in
    // flight (with their new bytes, when planning) weigh little whatever the site.
    static constexpr std::size_t kBatchesPerThread = 3;
    struct Batch {
        std::vector<Item> items;
        std::vector<Result> results;
        std::exception_ptr error;
        bool done = false;
    };

    // Hands the batch being filled to the threads.
    void Send() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++sent_;
        }
        wake_.notify_one();
    }

    // A thread of the pool: works on the oldest batch not started, until the pool closes.
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this]() { return closing_ || started_ < sent_; });
            if (closing_) return;
            Batch& batch = batches_[started_++ % batches_.size()];
            lock.unlock();
            try {
                for (const Item& item : batch.items) batch.results.push_back(work_(item));
            } catch (...) {
                batch.error = std::current_exception();
            }
            lock.lock();
            batch.done = true;
            done_.notify_one();
        }
    }

    // Waits for the oldest batch's work and hands its results to take; the batch is free again after.
    void TakeOldest() {
        Batch& batch = batches_[taken_ % batches_.size()];
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&batch]() { return batch.done; });
        }
        ++taken_;
        batch.done = false;
        // Emptied before take runs, so that an exception from it leaves the batch free.
        std::vector<Item> items = std::move(batch.items);
        std::vector<Result> results = std::move(batch.results);
        const std::exception_ptr error = std::exchange(batch.error, nullptr);
        batch.items.clear();
        batch.results.clear();
        batch.items.reserve(kBatch);
        batch.results.reserve(kBatch);
        for (std::size_t i = 0; i < results.size(); ++i) take_(items[i], results[i]);
        if (error) std::rethrow_exception(error);
    }

    const Work work_;
    const Take take_;
    std::vector<Batch> batches_;        // batch n in batches_[n modulo their number]
    std::size_t sent_ = 0;              // batches handed to the threads; written under mutex_
    std::size_t started_ = 0;           // batches a thread took up; under mutex_
    std::size_t taken_ = 0;             // batches whose results went to take; the calling thread's alone
    bool closing_ = false;              // under mutex_
    std::mutex mutex_;
    std::condition_variable wake_;      // a batch to start, or the pool closing
    std::condition_variable done_;      // a batch's work done
    std::vector<std::thread> threads_;
};

#endif
