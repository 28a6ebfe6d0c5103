// Console control events: the system calls the routine on a thread of its
// own for each event. The routine is registered at the start of the process;
// an event that comes before the program's handler is installed waits on the
// system's thread until it is, and is then reported like any other.
#include <windows.h>

#include <atomic>

#include "platform/platform.h"
#include "platform/win32/events_internal.h"

namespace platform {

namespace {

std::atomic<ConsoleEventHandler> event_handler{nullptr};
std::atomic<bool> event_taken{false};

bool ours(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT;
}

// control-C (0), control-BREAK (1) and window-CLOSE (2) are ours; the
// handler ends the process. Logoff, shutdown and the rest are passed on.
BOOL WINAPI on_control_event(DWORD event) {
    if (!ours(event)) return FALSE;
    event_taken.store(true);
    ConsoleEventHandler handler;
    while ((handler = event_handler.load()) == nullptr) ::Sleep(1);
    handler(static_cast<int>(event));
    return TRUE;
}

}  // namespace

void hold_console_events() {
    // A process started with control-C ignored (CREATE_NEW_PROCESS_GROUP)
    // gets it back.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(on_control_event, TRUE);
}

void install_console_event_handler(ConsoleEventHandler handler) {
    event_handler.store(handler);
    hold_console_events();  // registering the same routine again changes nothing
}

// A console read that failed or ended: a control event raised at the same
// moment (control-C aborts a pending console read; closing the window ends
// it) reaches its routine on a thread the system starts for it, so give it
// a quarter of a second to arrive when the input is the console.
bool console_event_raised(Handle input) {
    const int grace_milliseconds = handle_kind(input) == HandleKind::console ? 250 : 0;
    for (int waited = 0;; ++waited) {
        if (event_taken.load()) return true;
        if (waited >= grace_milliseconds) return false;
        ::Sleep(1);
    }
}

}  // namespace platform
