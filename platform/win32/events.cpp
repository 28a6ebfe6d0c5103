// Console control events: the system calls the routine on a thread of its
// own for each event.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

namespace {

ConsoleEventHandler event_handler = nullptr;

// control-C (0), control-BREAK (1) and window-CLOSE (2) are ours; the
// handler ends the process. Logoff, shutdown and the rest are passed on.
BOOL WINAPI on_control_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (event_handler == nullptr) return FALSE;
    event_handler(static_cast<int>(event));
    return TRUE;
}

}  // namespace

void install_console_event_handler(ConsoleEventHandler handler) {
    event_handler = handler;
    // A process started with control-C ignored (CREATE_NEW_PROCESS_GROUP)
    // gets it back.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(on_control_event, TRUE);
}

}  // namespace platform
