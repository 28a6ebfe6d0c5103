#include "rrc/streams.h"

#include "platform/platform.h"

namespace rrc {

std::string system_reason(int code) {
    // A code the system has no text for reads "system error 5".
    std::string text = platform::system_error_text(code).value_or("system error " + std::to_string(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

int standard_output_refusal() {
    report("cannot write standard output: " + system_reason(platform::bad_handle_error()));
    return exit_failure;
}

int write_standard_output(std::string_view text) {
    // The null device that the start put in the place of a closed standard
    // output would take the text without a word.
    if (platform::started_without(platform::standard_output())) return standard_output_refusal();
    const int code = platform::write(platform::standard_output(), text.data(), text.size());
    if (code == 0) return exit_success;
    report("cannot write standard output: " + system_reason(code));
    return exit_failure;
}

void report(std::string_view text) {
    std::string line = "rrc: ";
    line += text;
    line += "\n";
    // The line goes out in one write, and its result is ignored because no stream is left to
    // report on.
    platform::write(platform::standard_error(), line.data(), line.size());
}

int usage_error(std::string_view text) {
    report(text);
    return exit_usage;
}

int out_of_memory(std::string_view what) {
    report("out of memory for " + std::string(what));
    return exit_failure;
}

}  // namespace rrc
