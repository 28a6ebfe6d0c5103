// Where rrc's outputs go, as a real binary in temporary directories: the
// routes a name can take (links, a shell's ">>", a FIFO, a device, a long
// name) with the state of every file afterwards; two names of one run that
// are one file; and runs cut by a full file, a size limit or a signal, after
// which the old files are whole and no temporary file is left.
#ifdef RRC_BINARY

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"
#include "run_rrc.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> small_design = {"--fs", "2400", "-m", "2", "-l", "2", "--alpha", "0.5"};

std::vector<std::string> with(std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

std::vector<std::string> export_to(const std::string& name) {
    return with(with({"export"}, small_design), {"--format", "csv", "-o", name});
}

// What a directory holds, all the way down, without following links: a
// regular file as "f MODE BYTES", a link as "l TARGET", a FIFO as "p", a
// directory as "d".
std::map<std::string, std::string> contents(const std::string& dir) {
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        struct stat info;
        lstat(entry.path().c_str(), &info);
        char mode[8];
        snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        if (S_ISLNK(info.st_mode))
            found[name] = "l " + fs::read_symlink(entry.path()).string();
        else if (S_ISFIFO(info.st_mode))
            found[name] = "p";
        else if (S_ISDIR(info.st_mode))
            found[name] = "d";
        else
            found[name] = std::string("f ") + mode + " " + e2e::read_file(entry.path());
    }
    return found;
}

std::string file_entry(const char* mode, const std::string& bytes) { return std::string("f ") + mode + " " + bytes; }

void make_file(const std::string& path, const std::string& bytes, mode_t mode) {
    e2e::write_file(path, bytes);
    chmod(path.c_str(), mode);
}

std::string exported_bytes() {
    e2e::TempDir dir;
    const e2e::RunResult run = e2e::run_rrc(dir.path(), with(with({"export"}, small_design), {"--format", "csv"}));
    return run.out;
}

// ---- the routes of one output --------------------------------------------------

struct Route {
    const char* what;
    std::function<void(const e2e::TempDir&)> set_up;
    std::string name;             // -o; "{255}" stands for a name of 255 bytes
    bool appended_stdout = false;  // standard output opened with ">>" on the file "log"
    bool fifo_reader = false;      // a reader takes what the FIFO "f" gets
    // Every entry of the directory afterwards; "{new}" stands for the bytes
    // of rrc export.
    std::map<std::string, std::string> after;
};

void PrintTo(const Route& r, std::ostream* os) { *os << r.what; }

const std::string long_name(255, 'n');

class RrcOutputRoute : public ::testing::TestWithParam<Route> {};

TEST_P(RrcOutputRoute, GivesTheseBytesAndLeavesTheOtherFilesSo) {
    const Route& route = GetParam();
    const std::string bytes = exported_bytes();
    ASSERT_FALSE(bytes.empty());
    e2e::TempDir dir;
    route.set_up(dir);
    std::string received;
    std::thread reader;
    if (route.fifo_reader) {
        reader = std::thread([&] {
            const int fd = open(dir.file("f").c_str(), O_RDONLY);
            received = e2e::read_all(fd);
            close(fd);
        });
    }
    e2e::RunOptions options;
    options.binary = RRC_BINARY;
    options.input_from = e2e::InputFrom::pipe;
    options.arguments = export_to(route.name == "{255}" ? long_name : route.name);
    if (route.appended_stdout) {
        options.out = e2e::OutputTo::appended_file;
        options.out_file = dir.file("log");
    }
    const e2e::RunResult run = e2e::Running(dir.path(), "", options).finish();
    if (route.fifo_reader) {
        // A reader still waiting for a writer gets the end of the FIFO.
        const int unblock = open(dir.file("f").c_str(), O_WRONLY | O_NONBLOCK);
        reader.join();
        if (unblock >= 0) close(unblock);
        EXPECT_TRUE(received == bytes) << received;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    if (!route.appended_stdout) {
        EXPECT_EQ(run.out, "");
    }
    std::map<std::string, std::string> expected;
    for (const auto& [name, entry] : route.after) {
        std::string text = entry;
        if (const std::size_t at = text.find("{new}"); at != std::string::npos) text.replace(at, 5, bytes);
        expected[name == "{255}" ? long_name : name] = text;
    }
    EXPECT_EQ(contents(dir.path()), expected);
}

void old_file(const e2e::TempDir& dir, const char* name, mode_t mode) { make_file(dir.file(name), "old\n", mode); }

INSTANTIATE_TEST_SUITE_P(
    Routes, RrcOutputRoute,
    ::testing::Values(
        Route{"a regular file keeps its mode 0600",
              [](const e2e::TempDir& d) { old_file(d, "t", 0600); }, "t", false, false, {{"t", "f 0600 {new}"}}},
        Route{"a script keeps its mode 0755",
              [](const e2e::TempDir& d) { old_file(d, "s", 0755); }, "s", false, false, {{"s", "f 0755 {new}"}}},
        Route{"a symbolic link keeps its link, the file it names is replaced",
              [](const e2e::TempDir& d) {
                  old_file(d, "t", 0640);
                  symlink("t", d.file("k").c_str());
              },
              "k", false, false, {{"t", "f 0640 {new}"}, {"k", "l t"}}},
        Route{"a dangling symbolic link gets the file it names",
              [](const e2e::TempDir& d) { symlink("t", d.file("k").c_str()); }, "k", false, false,
              {{"t", "f 0644 {new}"}, {"k", "l t"}}},
        Route{"a hard link is replaced by a file of its own, the other name keeps the old bytes",
              [](const e2e::TempDir& d) {
                  old_file(d, "t", 0644);
                  link(d.file("t").c_str(), d.file("h").c_str());
              },
              "h", false, false, {{"t", "f 0644 old\n"}, {"h", "f 0644 {new}"}}},
        Route{"a symbolically linked directory gets the file in the directory it names",
              [](const e2e::TempDir& d) {
                  mkdir(d.file("real").c_str(), 0755);
                  old_file(d, "real/x", 0644);
                  symlink("real", d.file("d").c_str());
              },
              "d/x", false, false, {{"real", "d"}, {"real/x", "f 0644 {new}"}, {"d", "l real"}}},
        Route{"/dev/stdout under >> appends",
              [](const e2e::TempDir& d) { old_file(d, "log", 0644); }, "/dev/stdout", true, false,
              {{"log", "f 0644 old\n{new}"}}},
        Route{"/proc/self/fd/1 under >> appends",
              [](const e2e::TempDir& d) { old_file(d, "log", 0644); }, "/proc/self/fd/1", true, false,
              {{"log", "f 0644 old\n{new}"}}},
        Route{"the name of the file that standard output appends to appends",
              [](const e2e::TempDir& d) { old_file(d, "log", 0644); }, "log", true, false,
              {{"log", "f 0644 old\n{new}"}}},
        Route{"a FIFO is written in place",
              [](const e2e::TempDir& d) { mkfifo(d.file("f").c_str(), 0644); }, "f", false, true, {{"f", "p"}}},
        Route{"the null device takes the bytes", [](const e2e::TempDir&) {}, "/dev/null", false, false, {}},
        Route{"a name of 255 bytes", [](const e2e::TempDir&) {}, "{255}", false, false,
              {{"{255}", "f 0644 {new}"}}}));

// ---- one run, one set of files -------------------------------------------------

struct DesignNames {
    const char* what;
    std::function<void(const e2e::TempDir&)> set_up;
    std::string list, subfilters, response;
    int status;           // 2: refused, nothing written; 0: written
    const char* options;  // the two options the refusal names
};

void PrintTo(const DesignNames& n, std::ostream* os) { *os << n.what; }

class RrcDesignNames : public ::testing::TestWithParam<DesignNames> {};

TEST_P(RrcDesignNames, ThatLeadToOneFileAreRefusedBeforeAnythingIsWritten) {
    const DesignNames& names = GetParam();
    e2e::TempDir dir;
    names.set_up(dir);
    const std::map<std::string, std::string> before = contents(dir.path());
    const e2e::RunResult run =
        e2e::run_rrc(dir.path(), with(with({"design"}, small_design),
                                      {"--list", names.list, "--subfilters", names.subfilters, "--response",
                                       names.response}));
    EXPECT_EQ(run.status, names.status) << run.err;
    if (names.status == 2) {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        const std::string options = names.options;
        const std::string first = options.substr(0, options.find(' '));
        const std::string second = options.substr(options.find(' ') + 1);
        EXPECT_EQ(run.err.rfind("rrc: " + second + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(" the same file as " + first + " "), std::string::npos) << run.err;
        EXPECT_EQ(contents(dir.path()), before);
    } else {
        EXPECT_EQ(run.err, "");
        for (const std::string& name : {names.list, names.subfilters, names.response})
            if (name.rfind("/dev/", 0) != 0) {
                EXPECT_NE(e2e::read_file(dir.file(name)), "") << name;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, RrcDesignNames,
    ::testing::Values(
        DesignNames{"a symbolic link to the list file",
                    [](const e2e::TempDir& d) {
                        old_file(d, "t", 0644);
                        symlink("t", d.file("k").c_str());
                    },
                    "t", "s", "k", 2, "--list --response"},
        DesignNames{"a dangling symbolic link to the name of the list file",
                    [](const e2e::TempDir& d) { symlink("t", d.file("k").c_str()); }, "t", "k", "r", 2,
                    "--list --subfilters"},
        DesignNames{"a hard link to the subfilter file",
                    [](const e2e::TempDir& d) {
                        old_file(d, "t", 0644);
                        link(d.file("t").c_str(), d.file("h").c_str());
                    },
                    "l", "t", "h", 2, "--subfilters --response"},
        DesignNames{"a new name through a symbolically linked directory",
                    [](const e2e::TempDir& d) {
                        mkdir(d.file("real").c_str(), 0755);
                        symlink("real", d.file("d").c_str());
                    },
                    "real/x", "s", "d/x", 2, "--list --response"},
        DesignNames{"a new name through ..",
                    [](const e2e::TempDir& d) { mkdir(d.file("sub").c_str(), 0755); }, "x", "sub/../x", "r", 2,
                    "--list --subfilters"},
        DesignNames{"three new names in one directory are three files", [](const e2e::TempDir&) {}, "a", "b", "c",
                    0, ""},
        DesignNames{"the null device twice, beside a file", [](const e2e::TempDir&) {}, "/dev/null", "/dev/null",
                    "c", 0, ""}));

// ---- faults in the middle of a run ---------------------------------------------

const char* const design_names[] = {"rrc_list.txt", "rrc_subfilters.txt", "rrc_response.txt"};
const std::vector<std::string> largest_design = {"--fs", "2400", "-m", "16", "-l", "32", "--alpha", "0.25"};

void old_design_files(const e2e::TempDir& dir) {
    for (const char* name : design_names) e2e::write_file(dir.file(name), std::string("old ") + name + "\n");
}

struct DesignFault {
    const char* what;
    rlim_t file_size_limit;
    std::vector<std::string> names;  // options of rrc design
    const char* error;
};

void PrintTo(const DesignFault& f, std::ostream* os) { *os << f.what; }

class RrcDesignFault : public ::testing::TestWithParam<DesignFault> {};

TEST_P(RrcDesignFault, LeavesTheOldSetWholeAndNoTemporaryFile) {
    const DesignFault& fault = GetParam();
    e2e::TempDir dir;
    old_design_files(dir);
    const std::map<std::string, std::string> before = contents(dir.path());
    e2e::RrcOptions options;
    options.file_size_limit = fault.file_size_limit;
    const e2e::RunResult run = e2e::run_rrc(dir.path(), with(with({"design"}, largest_design), fault.names), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, fault.error);
    EXPECT_EQ(contents(dir.path()), before);
}

// The largest design's files: list 51250 bytes, subfilters 39055, response
// 210166.
INSTANTIATE_TEST_SUITE_P(
    Faults, RrcDesignFault,
    ::testing::Values(
        DesignFault{"the list file beyond the size limit", 20000, {},
                    "rrc: cannot write rrc_list.txt: File too large\n"},
        DesignFault{"the response file beyond the size limit, the other two written", 100000, {},
                    "rrc: cannot write rrc_response.txt: File too large\n"},
        DesignFault{"the second name in a missing directory", 0, {"--subfilters", "missing/s"},
                    "rrc: cannot write missing/s: No such file or directory\n"}));

// The rows of a sweep as standard output gives them, for comparison.
// 408 small designs, 87 kB of rows, about 70 ms here.
const std::vector<std::string> long_sweep = {"sweep", "--fs", "2400", "-m", "2", "-l", "1:8:1", "--alpha",
                                             "0:1:0.02", "--jobs", "2"};

TEST(RrcSweepFile, BeyondTheSizeLimitLeavesTheOldFileWholeAndNoTemporaryFile) {
    e2e::TempDir dir;
    e2e::write_file(dir.file("rows"), "old\n");
    e2e::RrcOptions options;
    options.file_size_limit = 20000;
    const e2e::RunResult run = e2e::run_rrc(dir.path(), with(long_sweep, {"-o", "rows"}), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rrc: cannot write rows: File too large\n");
    EXPECT_EQ(contents(dir.path()), (std::map<std::string, std::string>{{"rows", "f 0644 old\n"}}));
}

TEST(RrcSweepFile, OnAFullFileSystemLeavesNoPartOfANumberUnderItsName) {
    e2e::TempDir dir;
    e2e::RunOptions options;
    options.binary = RRC_BINARY;
    options.input_from = e2e::InputFrom::pipe;
    options.arguments = with(long_sweep, {"-o", "full/rows"});
    options.small_tmpfs = "full";  // 16 KiB
    options.tmpfs_files = {"rows"};
    const e2e::RunResult run = e2e::Running(dir.path(), "", options).finish();
    if (run.no_mount || run.status == e2e::cannot_mount_status) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rrc: cannot write full/rows: No space left on device\n");
    EXPECT_FALSE(e2e::file_exists(dir.file("rows.copy")));
}

// Every signal that ends rrc, and how its end shows.
struct EndingSignal {
    int number;
    int status;  // for control-C and its kind; 0: the process ends as the signal
};
const EndingSignal ending_signals[] = {{SIGINT, 130},   {SIGQUIT, 131},  {SIGHUP, 129},  {SIGTERM, 0}, {SIGUSR1, 0},
                                       {SIGUSR2, 0},    {SIGALRM, 0},    {SIGXCPU, 0},   {SIGVTALRM, 0},
                                       {SIGPROF, 0}};

// Starts rrc and sends it a signal after `delay`. The signals rrc reports
// (control-C and its kind) are held blocked across the start, as the
// program holds them from its first instruction: until exec has put it
// there, which takes milliseconds on a loaded machine, any program dies of
// them unreported.
e2e::RunResult run_and_signal(const e2e::TempDir& dir, const std::vector<std::string>& arguments,
                              const EndingSignal& ending, std::chrono::microseconds delay) {
    e2e::RunOptions options;
    options.binary = RRC_BINARY;
    options.input_from = e2e::InputFrom::pipe;
    options.arguments = arguments;
    if (ending.status != 0) options.blocked_signal = ending.number;
    e2e::Running program(dir.path(), "", options);
    std::this_thread::sleep_for(delay);
    program.send(ending.number);
    return program.finish();
}

// The run either ended by itself (0) or as the signal says.
void expect_ended_by(const e2e::RunResult& run, const EndingSignal& ending) {
    if (run.status == 0) return;
#ifdef RRC_SANITIZED_BUILD
    // Without the process entry that holds the events from exec, an event
    // during the dynamic loader's and the sanitizers' start ends the process
    // as the signal, before any file is touched.
    if (run.term_signal == ending.number) return;
#endif
    if (ending.status != 0)
        EXPECT_EQ(run.status, ending.status) << ending.number << ": " << run.err;
    else
        EXPECT_EQ(run.term_signal, ending.number) << "status " << run.status << ": " << run.err;
}

TEST(RrcSignals, AtRandomMomentsLeaveTheOldSetOrTheNewOneAndNoTemporaryFile) {
    e2e::TempDir reference;
    ASSERT_EQ(e2e::run_rrc(reference.path(), with({"design"}, largest_design)).status, 0);
    std::map<std::string, std::string> new_set;
    for (const char* name : design_names) new_set[name] = file_entry("0644", e2e::read_file(reference.file(name)));
    std::mt19937 random(20270103);
    int ended_early = 0;
    e2e::TempDir dir;
    for (int run_number = 0; run_number < 240; ++run_number) {
        old_design_files(dir);
        const std::map<std::string, std::string> old_set = contents(dir.path());
        const EndingSignal& ending = ending_signals[run_number % std::size(ending_signals)];
        const e2e::RunResult run = run_and_signal(dir, with({"design"}, largest_design), ending,
                                                  std::chrono::microseconds(random() % 8000));
        expect_ended_by(run, ending);
        const std::map<std::string, std::string> after = contents(dir.path());
        EXPECT_TRUE(after == old_set || after == new_set) << "run " << run_number << ", signal " << ending.number;
        if (after == old_set) ++ended_early;
    }
    // The moments fall before, inside and after the writing.
    EXPECT_GT(ended_early, 0);
}

TEST(RrcSignals, StopASweepToAFileWithTheRowsSoFarWholeOrTheOldFile) {
    e2e::TempDir reference;
    const e2e::RunResult full = e2e::run_rrc(reference.path(), long_sweep);
    ASSERT_EQ(full.status, 0) << full.err;
    const std::size_t header = full.out.find('\n') + 1;
    std::mt19937 random(34);
    int cut = 0;
    e2e::TempDir dir;
    for (int run_number = 0; run_number < 60; ++run_number) {
        e2e::write_file(dir.file("rows"), "old\n");
        const EndingSignal& ending = ending_signals[run_number % std::size(ending_signals)];
        const e2e::RunResult run = run_and_signal(dir, with(long_sweep, {"-o", "rows"}), ending,
                                                  std::chrono::microseconds(random() % 80000));
        expect_ended_by(run, ending);
        const std::map<std::string, std::string> after = contents(dir.path());
        ASSERT_EQ(after.size(), 1u) << after.begin()->first;
        const std::string rows = e2e::read_file(dir.file("rows"));
        if (rows == "old\n") continue;
        // The header and at least one whole row, as standard output has them.
        EXPECT_GT(rows.size(), header) << run_number;
        EXPECT_EQ(rows.back(), '\n') << run_number;
        EXPECT_EQ(full.out.compare(0, rows.size(), rows), 0) << run_number;
        if (rows.size() < full.out.size()) ++cut;
    }
    EXPECT_GT(cut, 0);
}

// ---- standard output closed ----------------------------------------------------

TEST(RrcClosedOutput, IsAFailureWithItsReason) {
    const std::vector<std::string> commands[] = {with({"figures"}, small_design),
                                                 with(with({"export"}, small_design), {"--format", "csv"}),
                                                 with({"sweep"}, small_design), export_to("/dev/stdout"),
                                                 {"--version"}};
    for (const std::vector<std::string>& arguments : commands) {
        e2e::TempDir dir;
        e2e::RunOptions options;
        options.binary = RRC_BINARY;
        options.input_from = e2e::InputFrom::pipe;
        options.out = e2e::OutputTo::closed;
        options.arguments = arguments;
        const e2e::RunResult run = e2e::Running(dir.path(), "", options).finish();
        EXPECT_EQ(run.status, 1) << arguments[0];
        const std::string name = arguments.back() == "/dev/stdout" ? "/dev/stdout" : "standard output";
        EXPECT_EQ(run.err, "rrc: cannot write " + name + ": Bad file descriptor\n") << arguments[0];
    }
}

}  // namespace

#endif  // RRC_BINARY
