// Start and end of the layer, diagnostics on standard error, console control
// events and processor exceptions.
#include "textio/diagnostics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/memory.h"
#include "platform/platform.h"
#include "textio/format/messages.h"
#include "textio/traceback.h"
#include "textio/units.h"

namespace textio {

namespace {

constexpr std::size_t report_buffer_size = 16384;

// The layer ends once: for the normal end or a severe report (ending), or
// for a console control event (ending_for_event), whichever claims it first.
enum class LayerState { not_started, started, ending, ending_for_event };
std::atomic<LayerState> layer_state{LayerState::not_started};

// The processor context of the fault being reported, and the thread that
// reports it; empty for ordinary errors.
struct TraceContext {
    std::atomic<const platform::FaultContext*> fault{nullptr};
    std::atomic<std::thread::id> thread{};
};
TraceContext trace_context;

// The command line as the system split it; kept where the system keeps it
// (copying it would take memory that a long command line may not leave),
// not used.
struct CommandLine {
    int count = 0;
    char** arguments = nullptr;
};
CommandLine command_line;

// A fault report is composed here: the fault may have struck inside the
// heap, and the report runs on the small alternate stack. An event report
// has its own: without the event thread it interrupts the program's thread
// wherever that is, and the event thread's own stack is small.
char fault_report_buffer[report_buffer_size];
char event_report_buffer[report_buffer_size];


// The thread that handles a console control event. Once the event has
// claimed the end of the run, the program's thread, when it comes to report
// or to end (its input may have gone with the console), waits for the event
// to end the process, so that the event's report and status stand.
std::atomic<std::thread::id> event_thread{};
// Set once the event's own report is written: reports after it (a CLOSE
// error) are made while the layer ends.
std::atomic<bool> event_reported{false};

bool ending_for_event_on_this_thread() {
    return layer_state.load() == LayerState::ending_for_event && event_thread.load() == std::this_thread::get_id();
}

void wait_for_event_to_end_process() {
    if (layer_state.load() != LayerState::ending_for_event || ending_for_event_on_this_thread()) return;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The ending sequence: whoever claims the end first closes the units; the
// units are closed once per process. When a control event has claimed it,
// the event ends the process.
void run_ending_sequence() {
    trace_context.fault.store(nullptr);
    LayerState state = layer_state.load();
    do {
        if (state == LayerState::ending || state == LayerState::ending_for_event) {
            wait_for_event_to_end_process();
            return;
        }
    } while (!layer_state.compare_exchange_weak(state, LayerState::ending));
    close_all_units();
}

const platform::FaultContext* fault_of_this_thread() {
    const platform::FaultContext* fault = trace_context.fault.load();
    if (fault == nullptr || trace_context.thread.load() != std::this_thread::get_id()) return nullptr;
    return fault;
}

// The diagnostic line: prefix, text, CR LF, cut to fit capacity (at least 3).
std::size_t compose_line(char* buffer, std::size_t capacity, std::int32_t severity, std::int32_t number,
                         const char* text, va_list arguments) {
    std::size_t room = capacity - 2;  // CR LF always fit behind
    int prefix = format_prefix(buffer, room, severity, number);
    std::size_t used = std::min(static_cast<std::size_t>(std::max(prefix, 0)), room - 1);
    int body = std::vsnprintf(buffer + used, room - used, text, arguments);
    used += std::min(static_cast<std::size_t>(std::max(body, 0)), room - 1 - used);
    buffer[used++] = '\r';
    buffer[used++] = '\n';
    return used;
}

std::size_t line_size(std::int32_t severity, std::int32_t number, const char* text, va_list arguments) {
    int prefix = format_prefix(nullptr, 0, severity, number);
    int body = std::vsnprintf(nullptr, 0, text, arguments);
    return static_cast<std::size_t>(std::max(prefix, 0)) + static_cast<std::size_t>(std::max(body, 0)) + 3;
}

void write_error(const char* bytes, std::size_t count) {
    platform::write(platform::standard_error(), bytes, count);
}

// "quill: " and the system's text for a code, or message 504 when the
// system has none. In fixed storage: the closing at the end of a fault or
// event report may need it.
void write_system_error_line(int code) {
    char line[384];
    int prefix = format_prefix(line, 32, severity_none, 0);
    std::size_t used = static_cast<std::size_t>(std::clamp(prefix, 0, 31));
    std::size_t text = platform::system_error_text(code, line + used, sizeof line - used);
    if (text > 0) {
        used += text;
    } else {
        const Message* entry = find_message(message_no_system_text);
        int body = std::snprintf(line + used, sizeof line - used - 2, entry->text, code);
        used += std::min(static_cast<std::size_t>(std::max(body, 0)), sizeof line - used - 3);
        line[used++] = '\r';
        line[used++] = '\n';
    }
    write_error(line, used);
}

const char* event_name(int event) {
    switch (event) {
        case platform::control_c:
            return "control-C";
        case platform::control_break:
            return "control-BREAK";
        case platform::window_close:
            return "window-CLOSE";
        default:
            return nullptr;
    }
}

// The processor exception filter: runs on the faulting thread, on the
// alternate signal stack, and ends the process.
void on_processor_exception(platform::ExceptionKind kind, const platform::FaultContext* context) {
    std::int32_t number = exception_message(kind);
    trace_context.thread.store(std::this_thread::get_id());
    trace_context.fault.store(context);
    report_diagnostic(number);
    platform::exit_process(number);
}

}  // namespace

int exception_message(platform::ExceptionKind kind) {
    using platform::ExceptionKind;
    switch (kind) {
        case ExceptionKind::access_violation: return message_access_violation;
        case ExceptionKind::datatype_misalignment: return message_datatype_misalignment;
        case ExceptionKind::illegal_instruction: return message_illegal_instruction;
        case ExceptionKind::privileged_instruction: return message_privileged_instruction;
        case ExceptionKind::in_page_error: return message_in_page_error;
        case ExceptionKind::int_divide_by_zero: return message_int_divide_by_zero;
        case ExceptionKind::int_overflow: return message_int_overflow;
        case ExceptionKind::float_divide_by_zero: return message_float_divide_by_zero;
        case ExceptionKind::float_overflow: return message_float_overflow;
        case ExceptionKind::float_underflow: return message_float_underflow;
        case ExceptionKind::float_inexact: return message_float_inexact;
        case ExceptionKind::float_invalid: return message_float_invalid;
        case ExceptionKind::stack_overflow: return message_stack_overflow;
        case ExceptionKind::unknown: break;
    }
    return message_unknown_exception;
}

void start_layer(int argc, char** argv) {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return;
    trace_context.fault.store(nullptr);
    layer_state.store(LayerState::started);
    // The fault handler first: everything after it may fault.
    platform::install_exception_handler(on_processor_exception);
    platform::install_console_event_handler(on_console_event);
    platform::clear_floating_point_status();
    command_line = {argc, argv};
    prepare_unit_table();
}

int finish_layer() {
    wait_for_event_to_end_process();
    run_ending_sequence();
    return 0;
}

void unit_error(Unit& unit, int error) {
    if (unit.system_error != 0) {
        write_system_error_line(unit.system_error);
        unit.system_error = 0;
    }
    // Taken before the unit is given back: a discarded unit is gone.
    char name[512];
    if (unit.has_name) {
        std::size_t length = std::min(unit.name.size(), sizeof name - 1);
        std::memcpy(name, unit.name.data(), length);
        name[length] = '\0';
    } else {
        std::strcpy(name, "\"Unknown\"");
    }
    int number = static_cast<int>(unit.number);
    if (unit.opening) {
        discard_unit(&unit);
    } else if (error != message_recursive_io && !unit.closed) {
        // A recursive statement: the unit belongs to the statement already under way; a closed
        // unit stays with the closing.
        release_unit(&unit);
    }
    report_diagnostic(error, number, name);
}

void report_diagnostic(int number, ...) {
    wait_for_event_to_end_process();
    const Message* entry = find_message(number);
    std::int32_t severity = entry != nullptr ? entry->severity : severity_severe;
    const char* text = entry != nullptr ? entry->text : "";
    // A report made while the layer ends comes without traceback, and a
    // severe one ends the process at once.
    const LayerState state = layer_state.load();
    bool ending = state == LayerState::ending || (state == LayerState::ending_for_event && event_reported.load());
    const platform::FaultContext* fault = fault_of_this_thread();

    char* buffer = nullptr;
    std::size_t capacity = 0;
    bool owned = false;
    bool full = false;
    if (fault != nullptr) {
        buffer = fault_report_buffer;
        capacity = sizeof fault_report_buffer;
        full = true;
    } else if (ending_for_event_on_this_thread()) {
        buffer = event_report_buffer;
        capacity = sizeof event_report_buffer;
        full = true;
    } else if ((buffer = static_cast<char*>(platform::allocate(report_buffer_size))) != nullptr) {
        capacity = report_buffer_size;
        owned = full = true;
    } else {
        va_list arguments;
        va_start(arguments, number);
        capacity = line_size(severity, number, text, arguments);
        va_end(arguments);
        buffer = static_cast<char*>(platform::allocate(capacity));
        owned = buffer != nullptr;
    }

    if (buffer != nullptr) {
        va_list arguments;
        va_start(arguments, number);
        std::size_t used = compose_line(buffer, capacity, severity, number, text, arguments);
        va_end(arguments);
        if (full && !ending && (severity == severity_error || severity == severity_severe))
            used = append_traceback(buffer, used, capacity, fault);
        write_error(buffer, used);
        if (owned) platform::release(buffer);
    } else {
        char notice[96];
        int length = std::snprintf(notice, sizeof notice, "quill: no memory for the report of message %d\r\n", number);
        write_error(notice, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof notice) - 1)));
    }

    if (severity == severity_severe) {
        wait_for_event_to_end_process();
        if (!ending) run_ending_sequence();
        platform::exit_process(number);
    }
}

void give_way_to_console_event(const Unit& unit) {
    if (!platform::console_event_raised(unit.handle)) return;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void on_console_event(int event) {
    const char* name = event_name(event);
    if (name == nullptr) return;  // not a control event of ours: passed on
    event_thread.store(std::this_thread::get_id());
    // An event that comes once the end of the run has begun (the normal end
    // closing the files, or a severe report) is left out: that end runs its
    // course, with its own report and status.
    LayerState state = layer_state.load();
    do {
        if (state == LayerState::ending || state == LayerState::ending_for_event) return;
    } while (!layer_state.compare_exchange_weak(state, LayerState::ending_for_event));
    report_diagnostic(message_console_event, name);
    event_reported.store(true);
    trace_context.fault.store(nullptr);
    close_all_units();
    platform::exit_process(event);
}

}  // namespace textio
