#include "rrc/progress_bar.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace rrc {

namespace {

std::atomic<bool> line_open{false};

void write_error(const char* text, std::size_t size) { platform::write(platform::standard_error(), text, size); }

constexpr int widest_bar = 30;
// A bar of fewer cells shows too little to be worth its columns.
constexpr int narrowest_bar = 10;

}  // namespace

std::string progress_line(std::int64_t done, std::int64_t total, double rate, double left, int columns) {
    char counts[64];
    std::snprintf(counts, sizeof counts, "%lld/%lld designs", static_cast<long long>(done),
                  static_cast<long long>(total));
    char pace[64];
    std::snprintf(pace, sizeof pace, ", %.1f/s, %d:%02d left", rate, static_cast<int>(left) / 60,
                  static_cast<int>(left) % 60);
    const std::string full = std::string(counts) + pace + " ";
    auto with_bar = [&](int cells) {
        const int filled = total > 0 ? static_cast<int>(cells * done / total) : cells;
        return "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(cells - filled), '.') + "] " + full;
    };
    if (columns <= 0) return with_bar(widest_bar);
    // The last column stays free: a terminal may wrap a line that fills it.
    const int room = columns - 1;
    const int bar_room = room - static_cast<int>(full.size()) - 3;  // "[", "] "
    if (bar_room >= narrowest_bar) return with_bar(bar_room < widest_bar ? bar_room : widest_bar);
    if (static_cast<int>(full.size()) <= room) return full;
    const std::string counted = std::string(counts) + " ";
    return counted.substr(0, static_cast<std::size_t>(room > 0 ? room : 0));
}

ProgressBar::ProgressBar(std::int64_t total)
    : shown_(platform::handle_kind(platform::standard_error()) == platform::HandleKind::console), total_(total),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

void ProgressBar::update(std::int64_t done) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && done < total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0;
    // Asked at every drawing: the terminal may be resized meanwhile.
    const int columns = platform::console_columns(platform::standard_error());
    const std::string line = "\r" + progress_line(done, total_, rate, left, columns);
    line_open.store(true);
    write_error(line.data(), line.size());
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
