// The rows of a sweep computed on worker threads and taken in order by one
// thread, the taker (rrc sweep's program thread, Python's thread): rows
// claimed in ascending order, each row's text left in a window of slots,
// taken a run of ready rows at a time. Both front ends sweep through it; it
// knows rows only as text and numbers, and computes them through the
// front end's own procedure.
//
//     sweep::RowWindow window(rows, [&](std::int64_t r) { return text_of(r); }, jobs);
//     std::vector<std::string> taken;
//     while (window.taken() < window.total())
//         if (!window.take(std::chrono::milliseconds(100), &taken)) ...out of memory...
//
// A worker claims no row beyond the window, so finished rows never pile up
// behind a slow one. Under a tight memory limit a worker whose row cannot
// have its memory gives the row back and stops, while another worker is
// left: the sweep goes on with fewer threads. Once every worker has
// stopped, the taker joins them (their stacks go back to the system) and
// computes the rest itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sweep {

// The text of row r; empty when its memory cannot be had. Called on the
// workers and on the taker's thread, so it touches nothing shared but
// constant data.
using RowText = std::function<std::string(std::int64_t)>;

class RowWindow {
public:
    // Starts up to `workers` threads (as many as the system gives, none for
    // none), which start claiming rows at once.
    RowWindow(std::int64_t total, RowText row_text, std::int64_t workers);
    RowWindow(const RowWindow&) = delete;
    RowWindow& operator=(const RowWindow&) = delete;
    // Stops and joins the workers.
    ~RowWindow();

    // Appends to `rows` the next rows in order, one run of them: waits up
    // to `wait` for a run worth taking (a quarter of the window, or the
    // last row), then takes whatever is ready, possibly nothing. Once no
    // worker is left, the next row is computed on the calling thread if it
    // is not ready; false when its memory cannot be had.
    bool take(std::chrono::milliseconds wait, std::vector<std::string>* rows);

    // Stops the workers and joins them: each ends with the row it computes.
    // No row follows.
    void stop();

    // Read by the taker alone, which alone changes it.
    std::int64_t taken() const { return taken_; }
    std::int64_t total() const { return total_; }

private:
    // A worker's record: never moved once its thread runs.
    struct Seat {
        RowWindow* window;
        std::size_t index;
    };

    void work(std::size_t seat);
    bool run_worth_taking() const;
    void take_ready(std::vector<std::string>* rows);
    void deliver(std::int64_t r, std::string text);
    void join_stopped();
    std::int64_t slots() const { return static_cast<std::int64_t>(text_.size()); }
    std::size_t slot(std::int64_t r) const { return static_cast<std::size_t>(r % slots()); }

    const std::int64_t total_;
    const RowText row_text_;
    std::mutex mutex_;
    std::condition_variable space_;  // for workers: a run was taken, or stop
    std::condition_variable ready_;  // for the taker: a run worth taking, or a worker stopped
    std::vector<std::string> text_;
    std::vector<char> done_;
    std::int64_t next_ = 0;         // the next row to claim
    std::int64_t taken_ = 0;        // every row before it taken
    std::int64_t ready_until_ = 0;  // the rows from taken_ up to it are done
    std::vector<std::int64_t> given_back_;  // rows to claim before next_, at most one per stopped worker
    std::int64_t workers_ = 0;              // those that may still claim a row
    std::int64_t workers_stopped_ = 0;      // stopped for want of memory
    std::vector<std::size_t> to_join_;      // the seats of stopped workers, not yet joined
    bool stop_ = false;
    std::vector<platform::Thread> threads_;
    std::vector<Seat> seats_;
};

}  // namespace sweep
