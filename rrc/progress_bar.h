// The sweep's progress on standard error when it is a terminal: designs
// done out of the total, the rate and the time left, redrawn in place.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace rrc {

class ProgressBar {
public:
    // Shown only when standard error is a console.
    explicit ProgressBar(std::int64_t total);
    // Redraws when at least a tenth of a second has passed since the last
    // drawing, or when `done` is the total.
    void update(std::int64_t done);
    // Clears the line (before output to the same terminal).
    void clear();
    // Ends the line, once, when something was drawn.
    void finish();
    bool shown() const { return shown_; }

private:
    bool shown_;
    std::int64_t total_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
    bool drawn_ = false;
};

// The line for `done` designs of `total` at `rate` a second with `left`
// seconds to go, fitted to a terminal of `columns` (0: not known): a bar of
// 30 cells, then the counts, the rate and the time left. Where they do not
// fit in all but the last column, the bar narrows to no fewer than 10
// cells, then goes, then the rate and the time left go, then the counts are
// cut short.
std::string progress_line(std::int64_t done, std::int64_t total, double rate, double left, int columns);

// For the control-C handler: ends a line the bar has drawn on. Takes no
// lock and no heap memory.
void end_progress_line();

}  // namespace rrc
