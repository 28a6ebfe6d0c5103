// The first call of the process: console events held until their handler is
// ready, and a missing standard handle connected to the null device.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/events_internal.h"

namespace platform {

namespace {

bool missing(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

// The standard handles the process was started without, and the NUL
// handles put in their place.
HANDLE null_in_place_of[3] = {nullptr, nullptr, nullptr};

// A process started without one of its standard handles gets NUL in its
// place, so that every stream's bytes go where the process was told, and
// nowhere else.
void connect_missing_standard_handle(DWORD which, DWORD access, int index) {
    if (!missing(::GetStdHandle(which))) return;
    HANDLE null_device = ::CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    null_in_place_of[index] = null_device;
    if (!missing(null_device)) ::SetStdHandle(which, null_device);
}

}  // namespace

void begin_process() {
    static bool begun = false;
    if (begun) return;
    begun = true;
    hold_console_events();
    connect_missing_standard_handle(STD_INPUT_HANDLE, GENERIC_READ, 0);
    connect_missing_standard_handle(STD_OUTPUT_HANDLE, GENERIC_WRITE, 1);
    connect_missing_standard_handle(STD_ERROR_HANDLE, GENERIC_WRITE, 2);
}

// Missing, or NUL in its place (a handle that NUL could not take stays
// missing, and so counts too).
bool started_without(Handle standard_handle) {
    const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
        const HANDLE current = ::GetStdHandle(which[i]);
        if (reinterpret_cast<Handle>(current) != standard_handle) continue;
        if (missing(current) || current == null_in_place_of[i]) return true;
    }
    return false;
}

int bad_handle_error() { return ERROR_INVALID_HANDLE; }

}  // namespace platform
