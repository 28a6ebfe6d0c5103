// The sweep's row window: every row once, in order, whatever the number of
// workers, and the rows whose memory a worker cannot have taken over by
// another worker or, once none is left, by the taker.
#include "sweep/row_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string text_of(std::int64_t r) { return "row " + std::to_string(r) + "\n"; }

std::string expected_rows(std::int64_t total) {
    std::string rows;
    for (std::int64_t r = 0; r < total; ++r) rows += text_of(r);
    return rows;
}

// Takes every row as a front end does, pausing after each run as a slow
// write would; false when the taker's own row found no memory.
bool take_all(sweep::RowWindow& window, std::string* out,
              std::chrono::microseconds pause = std::chrono::microseconds(0)) {
    std::vector<std::string> taken;
    while (window.taken() < window.total()) {
        taken.clear();
        if (!window.take(std::chrono::milliseconds(5), &taken)) return false;
        for (const std::string& row : taken) *out += row;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

TEST(RowWindow, GivesEveryRowOnceInOrderWhateverTheWorkers) {
    struct Case {
        std::int64_t total;
        std::int64_t workers;
        std::chrono::microseconds pause;  // after each run taken
    };
    // None (the taker computes), more than the rows, one, and rows beyond
    // several windows; every seventh row slow, so that rows finish out of
    // order; a taker slow enough that the workers fill the whole window.
    const std::chrono::microseconds none{0}, slow{2000};
    for (const Case c : {Case{0, 4, none}, Case{1, 8, none}, Case{5, 0, none}, Case{300, 1, none},
                         Case{2000, 3, none}, Case{2000, 16, none}, Case{2000, 8, slow}}) {
        sweep::RowWindow window(c.total, [](std::int64_t r) {
            if (r % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
            return text_of(r);
        }, c.workers);
        std::string rows;
        ASSERT_TRUE(take_all(window, &rows, c.pause)) << c.total << " rows, " << c.workers << " workers";
        EXPECT_EQ(rows, expected_rows(c.total)) << c.total << " rows, " << c.workers << " workers";
    }
}

TEST(RowWindow, RowsWithoutMemoryGoToAnotherWorkerOrToTheTaker) {
    struct Case {
        int failures_on_workers;  // the first calls on worker threads that find no memory
        bool taker_fails;         // and every call on the taker's thread
        bool all_taken;
    };
    const std::thread::id taker = std::this_thread::get_id();
    // Fewer failures than workers: the others go on. More: every worker
    // stops and the taker computes the rest. The taker without memory too:
    // the sweep ends.
    for (const Case c : {Case{3, false, true}, Case{1000, false, true}, Case{1000, true, false}}) {
        std::atomic<int> failures{c.failures_on_workers};
        std::atomic<int> taker_rows{0};
        sweep::RowWindow window(1000, [&](std::int64_t r) -> std::string {
            if (std::this_thread::get_id() == taker) {
                ++taker_rows;
                return c.taker_fails ? "" : text_of(r);
            }
            return failures.fetch_sub(1) > 0 ? "" : text_of(r);
        }, 8);
        std::string rows;
        EXPECT_EQ(take_all(window, &rows), c.all_taken) << c.failures_on_workers;
        if (c.all_taken) EXPECT_EQ(rows, expected_rows(1000)) << c.failures_on_workers;
        else EXPECT_EQ(rows, expected_rows(window.taken()));
        // Only a sweep that every worker left puts a row on the taker.
        EXPECT_EQ(taker_rows.load() > 0, c.failures_on_workers >= 8) << c.failures_on_workers;
    }
}

}  // namespace
