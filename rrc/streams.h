// rrc's standard output and standard error, and its exit statuses.
#pragma once

#include <string>
#include <string_view>

namespace rrc {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;  // a file or stream could not be written
inline constexpr int exit_usage = 2;    // a command line refused

// The text on standard output; gives exit_success, or exit_failure with a
// line on standard error naming the system's reason.
int write_standard_output(std::string_view text);

// "rrc: cannot write standard output: REASON" for a process started
// with its standard output closed, and exit_failure.
int standard_output_refusal();

// One line "rrc: TEXT" on standard error (the line break added).
void report(std::string_view text);

// "rrc: TEXT" on standard error, and exit_usage.
int usage_error(std::string_view text);

// "rrc: out of memory for WHAT" on standard error, and exit_failure.
int out_of_memory(std::string_view what);

// The system's text for an error code, without its line break.
std::string system_reason(int code);

}  // namespace rrc
