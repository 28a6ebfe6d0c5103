// The fault-injection seam: operation counters, the RRC_FAULT setting and
// the RRC_FAULT_COUNT report. Empty unless RRC_FAULT_INJECTION is defined.
#include "platform/posix/injection.h"

#ifdef RRC_FAULT_INJECTION

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform::injection {
namespace {

// Both the name table and the counters are indexed by the numeric value of Operation, so the names
// must keep the order of that enum.
constexpr int kind_count = 8;
constexpr const char* kind_names[kind_count] = {"open",  "read",       "write", "seek", "set_end_of_file",
                                                "close", "allocation", "thread"};

struct ErrorName {
    const char* name;
    int code;
};
constexpr ErrorName error_names[] = {
    {"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EMFILE", EMFILE}, {"ENOENT", ENOENT},
};

// Exit status of a run whose RRC_FAULT cannot be understood; no message of
// the program has it.
constexpr int bad_setting_status = 125;

// The default kind of -1 equals no operation's index, so without RRC_FAULT the operations are
// counted but none fails.
struct Setting {
    int kind = -1;  // none: nothing fails
    long long nth = 0;
    bool persistent = false;
    int code = 0;
    const char* count_file = nullptr;
};

std::atomic<long long> counts[kind_count];
std::atomic<bool> counts_written{false};

// Calls the system's write directly: the counted operations ask setting(), which is still being
// initialised while parse runs.
[[noreturn]] void refuse(const char* text) {
    static const char prefix[] = "rrcdesign_fault_injection: cannot use RRC_FAULT=";
    ssize_t ignored = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    ::_exit(bad_setting_status);
}

// "<kind>:<n>[:transient|:persistent][:<error name>]"
Setting parse(const char* text) {
    Setting setting;
    char copy[128];
    // At most 127 characters pass, which leaves room in the copy for the terminating null.
    if (std::strlen(text) >= sizeof copy) refuse(text);
    std::strcpy(copy, text);
    char* fields[4] = {};
    int field_count = 0;
    // Splits the copy in place, turning each colon into a terminator: "write:3:persistent:ENOSPC"
    // fills all four fields, and a fifth is refused. A trailing colon leaves an empty last field,
    // which the checks below refuse too.
    for (char* field = copy; field != nullptr && field_count < 4;) {
        fields[field_count++] = field;
        char* colon = std::strchr(field, ':');
        if (colon != nullptr) *colon = '\0';
        field = colon != nullptr ? colon + 1 : nullptr;
        if (field != nullptr && field_count == 4) refuse(text);
    }
    if (field_count < 2) refuse(text);
    for (int kind = 0; kind < kind_count; ++kind)
        if (std::strcmp(fields[0], kind_names[kind]) == 0) setting.kind = kind;
    char* end = nullptr;
    setting.nth = std::strtoll(fields[1], &end, 10);
    // "write:3x" leaves end on the x and "write:" leaves it at the start of the field; both are
    // refused, as is a count below 1.
    if (setting.kind < 0 || end == fields[1] || *end != '\0' || setting.nth < 1) refuse(text);
    setting.code = setting.kind == static_cast<int>(Operation::open) ? EMFILE : EIO;
    // The optional fields are told apart by their words, not their position, and a later one
    // overrides an earlier one of the same sort.
    for (int i = 2; i < field_count; ++i) {
        if (std::strcmp(fields[i], "transient") == 0) {
            setting.persistent = false;
        } else if (std::strcmp(fields[i], "persistent") == 0) {
            setting.persistent = true;
        } else {
            bool known = false;
            for (const ErrorName& error : error_names) {
                if (std::strcmp(fields[i], error.name) == 0) {
                    setting.code = error.code;
                    known = true;
                }
            }
            if (!known) refuse(text);
        }
    }
    return setting;
}

const Setting& setting() {
    static const Setting read_once = [] {
        const char* fault = std::getenv("RRC_FAULT");
        Setting setting = fault != nullptr && *fault != '\0' ? parse(fault) : Setting{};
        setting.count_file = std::getenv("RRC_FAULT_COUNT");
        std::atexit(before_exit);
        return setting;
    }();
    return read_once;
}

void write_counts(const char* path) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    // Eight lines of at most 36 characters (a 15-letter name, a space, 19 digits, a newline) need
    // 288 bytes, so nothing is cut off.
    char text[512];
    std::size_t used = 0;
    for (int kind = 0; kind < kind_count; ++kind) {
        int length = std::snprintf(text + used, sizeof text - used, "%s %lld\n", kind_names[kind], counts[kind].load());
        if (length > 0) used += static_cast<std::size_t>(length);
    }
    ssize_t ignored = ::write(fd, text, used);
    (void)ignored;
    ::close(fd);
}

}  // namespace

int fails(Operation operation) {
    const Setting& chosen = setting();
    const int kind = static_cast<int>(operation);
    // Counted before the kind is compared, so the report covers kinds that are not set to fail.
    // The atomic increment gives each caller its own number, so just one thread gets the n-th.
    const long long nth = counts[kind].fetch_add(1) + 1;
    if (kind != chosen.kind) return 0;
    // With "write:3" the third write fails and the fourth succeeds; with "write:3:persistent" the
    // fourth and later ones fail as well.
    if (nth == chosen.nth || (chosen.persistent && nth > chosen.nth)) return chosen.code;
    return 0;
}

void before_exit() {
    const Setting& chosen = setting();
    // The exchange lets only the first caller write the file, should the end of the process come
    // through here twice.
    if (chosen.count_file != nullptr && !counts_written.exchange(true)) write_counts(chosen.count_file);
#if defined(__SANITIZE_ADDRESS__)
    // A severe error ends the process with _exit, which skips the sanitizer's
    // own check at exit; the error paths are checked here instead.
    __lsan_do_leak_check();
#endif
}

}  // namespace platform::injection

#endif
