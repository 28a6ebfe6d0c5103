#include "sweep/row_window.h"

#include <algorithm>
#include <utility>

namespace sweep {

namespace {

// The window: 32 slots a worker, 256 at the least. The taker is woken once
// a quarter of it is ready, and the workers go on into the other three
// quarters while it wakes and takes: with the smallest designs (about 10 us
// each) on 8 workers, 192 slots last about 240 us, above the 50 to 100 us a
// wake-up of an idle processor takes on a virtual machine. A wake-up costs
// the worker that wakes the taker about 10 us; a run of at least 64 rows
// spreads it over them (about 0.3% of a 55 us design; with 8 slots a run,
// one job spent 2% of its time waking the taker).
constexpr std::int64_t slots_per_worker = 32;
constexpr std::int64_t least_slots = 256;
constexpr std::int64_t run_divisor = 4;

std::size_t window_slots(std::int64_t workers) {
    return static_cast<std::size_t>(std::max(least_slots, slots_per_worker * workers));
}

}  // namespace

RowWindow::RowWindow(std::int64_t total, RowText row_text, std::int64_t workers)
    : total_(total), row_text_(std::move(row_text)),
      text_(window_slots(workers)),
      done_(text_.size(), 0), threads_(static_cast<std::size_t>(std::max<std::int64_t>(workers, 0))),
      seats_(threads_.size()) {
    // The platform's threads: the termination signals stay with the
    // taker's thread, and each stack goes back to the system when its
    // worker is joined. The workers are counted before the first starts,
    // so that each claims rows at once and none waits for the lock to be
    // counted; where one cannot start, it and the seats after it are
    // uncounted, and the workers started so far are all there are.
    workers_ = static_cast<std::int64_t>(threads_.size());
    for (std::size_t s = 0; s < threads_.size(); ++s) {
        seats_[s] = {this, s};
        if (!platform::start_thread_on_own_stack(
                &threads_[s], [](void* seat) { static_cast<Seat*>(seat)->window->work(static_cast<Seat*>(seat)->index); },
                &seats_[s])) {
            std::lock_guard<std::mutex> hold(mutex_);
            workers_ -= static_cast<std::int64_t>(threads_.size() - s);
            break;
        }
    }
}

RowWindow::~RowWindow() { stop(); }

void RowWindow::work(std::size_t seat) {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        space_.wait(hold, [&] { return stop_ || !given_back_.empty() || next_ >= total_ || next_ < taken_ + slots(); });
        if (stop_) return;
        std::int64_t r;
        if (!given_back_.empty()) {
            r = given_back_.back();
            given_back_.pop_back();
        } else if (next_ < total_) {
            r = next_++;
        } else {
            // No row is left to give back to it. Joined while the others
            // finish their last rows, its stack is not unmapped at the end,
            // where each unmapping (a few tens of microseconds for the
            // processors that ran the process) would delay the sweep's end.
            --workers_;
            to_join_.push_back(seat);
            ready_.notify_one();
            return;
        }
        const std::int64_t stopped_before = workers_stopped_;
        hold.unlock();
        std::string text = row_text_(r);
        hold.lock();
        if (text.empty() && workers_ == 1 && workers_stopped_ != stopped_before) {
            // Memory was freed while this row tried: once more.
            given_back_.push_back(r);
            continue;
        }
        if (text.empty()) {
            // The row goes to a worker that may still have memory for it,
            // or, from the last one, to the taker.
            --workers_;
            ++workers_stopped_;
            given_back_.push_back(r);
            to_join_.push_back(seat);
            space_.notify_all();
            ready_.notify_one();
            return;
        }
        const std::int64_t ready_before = ready_until_ - taken_;
        deliver(r, std::move(text));
        // The taker is woken once per run, not once per row.
        if ((ready_before < slots() / run_divisor && ready_until_ - taken_ >= slots() / run_divisor) ||
            (ready_until_ == total_ && ready_before < total_ - taken_))
            ready_.notify_one();
    }
}

// Under the lock.
void RowWindow::deliver(std::int64_t r, std::string text) {
    text_[slot(r)] = std::move(text);
    done_[slot(r)] = 1;
    // Within the window: the slot after its last row is its first row's.
    const std::int64_t end = std::min(total_, taken_ + slots());
    while (ready_until_ < end && done_[slot(ready_until_)]) ++ready_until_;
}

// Under the lock.
bool RowWindow::run_worth_taking() const {
    return ready_until_ - taken_ >= slots() / run_divisor || ready_until_ == total_ || workers_ == 0 ||
           !to_join_.empty();
}

// Under the lock: moves the ready rows out of the window and lets the
// workers claim as far again.
void RowWindow::take_ready(std::vector<std::string>* rows) {
    if (ready_until_ == taken_) return;
    for (; taken_ < ready_until_; ++taken_) {
        rows->push_back(std::move(text_[slot(taken_)]));
        text_[slot(taken_)] = std::string();
        done_[slot(taken_)] = 0;
    }
    space_.notify_all();
}

// Joins the workers that have stopped, each as soon as the taker hears of
// it: a joined worker's stack goes back to the system, for the others when
// it stopped for want of memory.
void RowWindow::join_stopped() {
    std::vector<std::size_t> seats;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        seats.swap(to_join_);
    }
    for (const std::size_t seat : seats) platform::join_thread(&threads_[seat]);
}

bool RowWindow::take(std::chrono::milliseconds wait, std::vector<std::string>* rows) {
    // The workers stopped since the last call joined first, so that the
    // rows taken now go out without waiting for the joins.
    join_stopped();
    bool deserted;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        ready_.wait_for(hold, wait, [&] { return run_worth_taking(); });
        take_ready(rows);
        deserted = workers_ == 0;
    }
    if (!deserted || !rows->empty() || taken_ >= total_) return true;
    // Every worker has stopped: the rest on this thread, once each worker
    // has given back its stack.
    stop();
    std::string text = row_text_(taken_);
    if (text.empty()) return false;
    std::lock_guard<std::mutex> hold(mutex_);
    deliver(taken_, std::move(text));
    take_ready(rows);
    return true;
}

void RowWindow::stop() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
        space_.notify_all();
    }
    for (platform::Thread& thread : threads_) platform::join_thread(&thread);
}

}  // namespace sweep
