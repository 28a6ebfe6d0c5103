/*
 * Draws the sweep's progress over itself on one console line, each drawing starting with a
 * carriage return. Whether a line is open is kept twice: in the bar for its own calls, and in an
 * atomic flag that the console event handler reads through end_progress_line.
 */
#include "rrc/progress_bar.h"

#include <atomic>
#include <cstdio>

#include "platform/platform.h"

namespace rrc {

namespace {

std::atomic<bool> line_open{false};

void write_error(const char* text, std::size_t size) { platform::write(platform::standard_error(), text, size); }

constexpr int bar_width = 30;

}  // namespace

ProgressBar::ProgressBar(std::int64_t total)
    : shown_(platform::handle_kind(platform::standard_error()) == platform::HandleKind::console), total_(total),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

void ProgressBar::update(std::int64_t done) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first drawing, and the first after clear(), skip the wait.
    if (drawn_ && done < total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0;
    char bar[bar_width + 1];
    // Multiplied before dividing to keep the fraction: 7 of 20 gives 210 / 20 = 10 marks. A total
    // of 0 shows a full bar.
    const int filled = total_ > 0 ? static_cast<int>(bar_width * done / total_) : bar_width;
    for (int i = 0; i < bar_width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[bar_width] = '\0';
    char line[160];
    const int length = std::snprintf(line, sizeof line, "\r[%s] %lld/%lld designs, %.1f/s, %d:%02d left ", bar,
                                     static_cast<long long>(done), static_cast<long long>(total_), rate,
                                     static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    // Set before the write, so an event arriving during it still ends the line.
    line_open.store(true);
    if (length > 0) write_error(line, static_cast<std::size_t>(length));
}

void ProgressBar::clear() {
    if (!drawn_) return;
    static const char erase[] = "\r\033[K";
    write_error(erase, sizeof erase - 1);
    drawn_ = false;
    line_open.store(false);
}

void ProgressBar::finish() {
    if (!drawn_) return;
    drawn_ = false;
    line_open.store(false);
    write_error("\n", 1);
}

void end_progress_line() {
    // The exchange lets only one caller write the line break.
    if (line_open.exchange(false)) write_error("\n", 1);
}

}  // namespace rrc
