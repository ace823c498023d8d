// The pool the site's pages are read on: results in the items' order, taken on
// the calling thread, few in flight, an exception at its item's turn. Built
// with ThreadSanitizer too (see README).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ordered_work.h"

namespace {

// Work that takes longer for some items than for the ones after them, so that they finish out of order.
int Slow(int item) {
    if (item % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return item * 2;
}

TEST(OrderedWork, ResultsComeInTheItemsOrderOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    // Counts around a batch's size, and more threads than cores.
    for (const unsigned threads : {0U, 1U, 2U, 3U, 8U}) {
        for (const int count : {0, 1, 15, 16, 17, 33, 1000}) {
            std::vector<int> taken;
            bool elsewhere = false;
            OrderedWork<int, int> work(threads, Slow, [&](int& item, int& result) {
                EXPECT_EQ(result, item * 2);
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                taken.push_back(item);
            });
            for (int item = 0; item < count; ++item) work.Add(item);
            work.Finish();
            ASSERT_EQ(taken.size(), static_cast<std::size_t>(count)) << threads << " threads";
            for (int item = 0; item < count; ++item) ASSERT_EQ(taken[item], item) << threads << " threads";
            EXPECT_FALSE(elsewhere) << threads << " threads";
        }
    }
}

// However many items, only a few are worked on ahead of the one taken: memory stays flat.
TEST(OrderedWork, FewItemsAreInFlight) {
    std::atomic<int> ahead{0};
    int most = 0;
    OrderedWork<int, int> work(
        2,
        [&](const int& item) {
            ++ahead;
            return item;
        },
        [&](int&, int&) {
            most = std::max(most, ahead.load());
            --ahead;
        });
    for (int item = 0; item < 20000; ++item) work.Add(item);
    work.Finish();
    EXPECT_LE(most, 200);
}

// An exception from an item's work reaches the caller once the items before it are taken, and none after.
TEST(OrderedWork, AnExceptionComesAtItsItemsTurn) {
    for (const unsigned threads : {1U, 2U, 4U}) {
        std::vector<int> taken;
        const auto run = [&]() {
            OrderedWork<int, int> work(
                threads,
                [](const int& item) {
                    if (item == 40) throw std::runtime_error("page 40");
                    return Slow(item);
                },
                [&](int& item, int&) { taken.push_back(item); });
            for (int item = 0; item < 200; ++item) work.Add(item);
            work.Finish();
        };
        EXPECT_THROW(run(), std::runtime_error) << threads << " threads";
        ASSERT_EQ(taken.size(), 40u) << threads << " threads";
        EXPECT_EQ(taken.back(), 39);
    }
}

// A caller that stops taking (an exception from take, a stop asked) leaves the pool
// with work in flight: it goes without waiting for more than that.
TEST(OrderedWork, APoolLeftWithWorkInFlightGoesCleanly) {
    std::atomic<int> worked{0};
    const auto run = [&]() {
        OrderedWork<int, int> work(
            3,
            [&](const int& item) {
                ++worked;
                return Slow(item);
            },
            [](int& item, int&) {
                if (item == 5) throw std::runtime_error("stop");
            });
        for (int item = 0; item < 100000; ++item) work.Add(item);
    };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_LT(worked.load(), 1000);
}

}  // namespace
