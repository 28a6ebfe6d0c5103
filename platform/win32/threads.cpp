// Threads of the program's own work, on Win32 threads.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

namespace {

DWORD WINAPI run_body(void* record) {
    Thread* thread = static_cast<Thread*>(record);
    thread->body(thread->argument);
    return 0;
}

}  // namespace

bool start_thread(Thread* thread, void (*body)(void*), void* argument) {
    thread->body = body;
    thread->argument = argument;
    HANDLE handle = ::CreateThread(nullptr, 0, run_body, thread, 0, nullptr);
    thread->started = handle != nullptr;
    thread->native = reinterpret_cast<std::uintptr_t>(handle);
    return thread->started;
}

bool start_thread_on_own_stack(Thread* thread, void (*body)(void*), void* argument) {
    return start_thread(thread, body, argument);
}

void join_thread(Thread* thread) {
    if (!thread->started) return;
    HANDLE handle = reinterpret_cast<HANDLE>(thread->native);
    ::WaitForSingleObject(handle, INFINITE);
    ::CloseHandle(handle);
    thread->started = false;
}

// Handles belong to the process: there is no table of the thread's own.
void keep_handles_to_this_thread() {}

}  // namespace platform
