// Starts a program beside this test's executable with its standard streams
// on pipes, and collects what it writes and its exit status.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

namespace win32_test {

// The directory of this test executable, with its trailing backslash.
inline std::string own_directory() {
    char path[MAX_PATH + 1];
    DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string whole(path, length);
    return whole.substr(0, whole.find_last_of("\\/") + 1);
}

// Whether this process has a console: wine gives it one when standard input
// is a terminal, Windows whenever it was started from a console.
inline bool has_console() {
    HANDLE input = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    bool console = ::GetConsoleMode(input, &mode);
    ::CloseHandle(input);
    return console;
}

inline std::string read_all(HANDLE handle) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

struct ChildResult {
    std::string out;
    std::string err;
    DWORD status = 0xFFFFFFFF;
};

// Runs `command_line` (a program of this directory and its arguments). With
// `on_ready`, the program's standard input stays open until it has written
// "ready", then on_ready(process information) runs and, when it says so,
// the program has ten seconds to end by itself; then its input is closed.
using OnReady = std::function<bool(const PROCESS_INFORMATION&)>;
inline ChildResult run_child(const std::string& command_line, DWORD creation_flags = 0, const OnReady& on_ready = {}) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
    ::CreatePipe(&in_read, &in_write, &inherit, 0);
    ::CreatePipe(&out_read, &out_write, &inherit, 0);
    ::CreatePipe(&err_read, &err_write, &inherit, 0);
    for (HANDLE ours : {in_write, out_read, err_read}) ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION process{};
    std::string line = "\"" + own_directory() + command_line;
    line.insert(line.find(' ') == std::string::npos ? line.size() : line.find(' '), "\"");
    ChildResult result;
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, creation_flags, nullptr, nullptr, &startup,
                          &process)) {
        result.err = "CreateProcess failed: " + std::to_string(::GetLastError());
        for (HANDLE h : {in_read, in_write, out_read, out_write, err_read, err_write}) ::CloseHandle(h);
        return result;
    }
    for (HANDLE theirs : {in_read, out_write, err_write}) ::CloseHandle(theirs);
    std::thread err_reader([&] { result.err = read_all(err_read); });
    if (on_ready) {
        char buffer[64];
        DWORD got = 0;
        while (result.out.find("ready") == std::string::npos &&
               ::ReadFile(out_read, buffer, sizeof buffer, &got, nullptr) && got > 0)
            result.out.append(buffer, got);
        if (on_ready(process)) ::WaitForSingleObject(process.hProcess, 10000);
    }
    ::CloseHandle(in_write);
    result.out += read_all(out_read);
    err_reader.join();
    ::WaitForSingleObject(process.hProcess, 30000);
    ::GetExitCodeProcess(process.hProcess, &result.status);
    for (HANDLE h : {out_read, err_read, process.hProcess, process.hThread}) ::CloseHandle(h);
    return result;
}

}  // namespace win32_test
