// The traceback of a control-C is the handler's own: the rows in the
// program's image are the report's and the event thread's routines (and the
// C library's start of that thread), never the code the program's thread
// was running, which a reader would take for the cause.
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

// The program's functions by start address (relative to its image), from
// its symbol table.
std::map<unsigned long, std::string> functions_of(const std::string& binary) {
    std::map<unsigned long, std::string> functions;
    FILE* listing = popen(("nm -C --defined-only '" + binary + "' 2>/dev/null").c_str(), "r");
    if (listing == nullptr) return functions;
    char line[4096];
    while (fgets(line, sizeof line, listing) != nullptr) {
        unsigned long address = 0;
        char type = 0;
        char name[4000];
        if (sscanf(line, "%lx %c %3999[^\n]", &address, &type, name) == 3 && (type == 'T' || type == 't' ||
                                                                              type == 'W' || type == 'w'))
            functions[address] = name;
    }
    pclose(listing);
    return functions;
}

// Where the program's image begins in the running process.
unsigned long image_base(pid_t pid, const std::string& binary) {
    char real[4096];
    if (realpath(binary.c_str(), real) == nullptr) return 0;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string name = real;
    std::string line;
    while (std::getline(maps, line))
        if (line.size() > name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            return std::strtoul(line.c_str(), nullptr, 16);
    return 0;
}

bool handlers_routine(const std::string& name) {
    for (const char* prefix : {"textio::", "platform::", "start_thread", "clone", "__clone"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// The program's thread blocked in the response phase: the response goes to
// standard output, a pipe read only after the end.
TEST(ControlCTraceback, InTheResponsePhaseListsTheHandlersFramesOnly) {
    if (e2e::program_command().size() != 1 || e2e::windows_program()) GTEST_SKIP() << "needs the program's own image";
    const std::string binary = e2e::program_command()[0];
    const std::map<unsigned long, std::string> functions = functions_of(binary);
    if (functions.empty()) GTEST_SKIP() << "no symbol table (nm)";

    e2e::TempDir dir;
    e2e::RunOptions options;
    options.out = e2e::OutputTo::pipe;
    e2e::Running program(dir.path(), e2e::largest_design("list.txt", "poly.txt", "CON"), options);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const unsigned long base = image_base(program.pid(), binary);
    ASSERT_NE(base, 0u);
    program.send(SIGINT);
    const e2e::RunResult run = program.finish();
    ASSERT_EQ(e2e::first_line(run.err), "quill: error (200): program aborting due to control-C event");

    const std::string image = binary.substr(binary.rfind('/') + 1);
    const std::regex row("([^\n]{17})  ([0-9A-F]{16})  [^\n]*\n");
    int rows_in_image = 0;
    bool event_thread_seen = false;
    for (std::sregex_iterator at(run.err.begin(), run.err.end(), row), end; at != end; ++at) {
        std::string row_image = (*at)[1];
        row_image.erase(row_image.find_last_not_of(' ') + 1);
        if (row_image != image) continue;
        const unsigned long pc = std::strtoul((*at)[2].str().c_str(), nullptr, 16);
        auto holder = functions.upper_bound(pc - base - 1);  // a return address: the call is before it
        ASSERT_NE(holder, functions.begin());
        --holder;
        ++rows_in_image;
        EXPECT_TRUE(handlers_routine(holder->second)) << holder->second << "\n" << run.err;
        event_thread_seen = event_thread_seen || holder->second.find("wait_for_events") != std::string::npos;
    }
    EXPECT_GT(rows_in_image, 0) << run.err;
    EXPECT_TRUE(event_thread_seen) << run.err;
}

}  // namespace
