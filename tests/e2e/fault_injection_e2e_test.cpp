// Fault injection: every open, read, write, seek, end-of-file setting, close
// and allocation of whole runs made to fail in turn, once (transient) or from
// then on (persistent), in the program built with the platform layer's
// fault-injection seam. Each failure must give its exact diagnostic and exit
// status, and leave behind exactly the records written before it.
//
// The expected outcome of each failure comes from a model of the run: the
// operations of a run in the order the layer makes them, each with the
// state of standard output and the files at that moment and what its failure
// means. The model is checked against the seam's own count of the run.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

// ---- running the program -----------------------------------------------------

using Stdin = e2e::InputFrom;  // file or pipe

// Runs `binary` in `dir` with `input` on standard input (a file, or a pipe
// that holds it all) and standard output and error going to files; extra
// holds environment entries such as "RRC_FAULT=write:3". Safe to call from
// several threads.
e2e::RunResult run_in(const char* binary, const std::string& dir, const std::string& input, Stdin from,
               const std::vector<std::string>& extra) {
    e2e::RunOptions options;
    options.binary = binary;
    options.environment = extra;
    options.input_from = from;
    options.out = e2e::OutputTo::file;
    options.out_file = dir + "/.stdout";
    options.err = e2e::OutputTo::file;
    options.err_file = dir + "/.stderr";
    e2e::RunResult result = e2e::run_program(dir, input, options);
    result.out = e2e::read_file(options.out_file);
    result.err = e2e::read_file(options.err_file);
    return result;
}

std::string real_path_of(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string result = resolved;
    free(resolved);
    return result;
}

// ---- the run's operations ---------------------------------------------------

enum class Kind { open, read, write, seek, set_end_of_file, close, allocation };
constexpr std::array<Kind, 7> all_kinds = {Kind::open,  Kind::read,      Kind::write, Kind::seek, Kind::set_end_of_file,
                                           Kind::close, Kind::allocation};

const char* name_of(Kind kind) {
    switch (kind) {
        case Kind::open: return "open";
        case Kind::read: return "read";
        case Kind::write: return "write";
        case Kind::seek: return "seek";
        case Kind::set_end_of_file: return "set_end_of_file";
        case Kind::close: return "close";
        case Kind::allocation: return "allocation";
    }
    return "";
}

// The three files of the dialogue: name, unit, and their places in the
// order of opening (and writing) and of closing (ascending unit number).
struct FileUnit {
    const char* name;
    int unit;
};
constexpr std::array<FileUnit, 3> files = {{{"list.txt", 10}, {"poly.txt", 8}, {"resp.txt", 11}}};
constexpr std::array<int, 3> closing_order = {1, 0, 2};
constexpr int console_output = -1;
constexpr int console_input = -4;

// What standard output and the files hold at a moment of the run: the first
// stdout_writes writes to standard output, the first opened files exist, and
// file i holds its first records[i] records.
struct Progress {
    int stdout_writes = 0;
    int opened = 0;
    std::array<int, 3> records = {0, 0, 0};
};

// What the failure of an operation means.
enum class Effect {
    absorbed,           // the run goes on and ends normally
    write_error,        // 38 with the system's text
    read_error,         // 39 with the system's text
    open_error,         // by the error code: 29, 30 with the system's text, 9
    close_error,        // 28 while the units are closed: no traceback
    buffer_memory,      // 98 for the unit's record buffer
    work_memory,        // 41 for a work buffer or a unit record
    start_unit_record,  // a console unit record made at start: made again at
                        // its first use, so absorbed once; 41 when persistent
};

struct Operation {
    Kind kind;
    Effect effect;
    int unit;           // the unit the message names
    int file;           // index into files, or -1 for a console unit
    Progress progress;  // the state when the operation runs
};

struct Scenario {
    const char* name;
    std::vector<std::string> numbers;  // FS, M, L, ALPHA[, M, L, ALPHA ...]
    Stdin from;
};

// The dialogue of a scenario: the prompts and the refusal record written to
// standard output, and every operation of the run in order.
struct Model {
    std::vector<std::string> stdout_writes;
    std::vector<Operation> operations;
};

Model model_of(const Scenario& scenario, const std::array<int, 3>& records) {
    Model model;
    Progress now;
    auto add = [&](Kind kind, Effect effect, int unit = 0, int file = -1) {
        model.operations.push_back({kind, effect, unit, file, now});
    };
    bool first_prompt = true;
    auto prompt = [&](const std::string& text) {
        // The console output unit's record buffer comes with its first record.
        if (first_prompt) add(Kind::allocation, Effect::buffer_memory, console_output);
        first_prompt = false;
        add(Kind::write, Effect::write_error, console_output);
        model.stdout_writes.push_back(text);
        ++now.stdout_writes;
    };
    std::vector<std::string> lines = {files[0].name, files[1].name, files[2].name};
    lines.insert(lines.end(), scenario.numbers.begin(), scenario.numbers.end());
    std::size_t next_line = 0;
    auto read_line = [&] {
        if (next_line == 0) add(Kind::allocation, Effect::buffer_memory, console_input);
        const std::string& line = lines[next_line++];
        if (scenario.from == Stdin::file) {
            // One block read, then the bytes beyond the record are given back;
            // when that fails they stay as surplus and feed the next READ.
            add(Kind::read, Effect::read_error, console_input);
            if (next_line < lines.size()) add(Kind::seek, Effect::absorbed);
        } else {
            for (std::size_t byte = 0; byte <= line.size(); ++byte) add(Kind::read, Effect::read_error, console_input);
        }
    };

    add(Kind::allocation, Effect::start_unit_record);  // unit -4
    add(Kind::allocation, Effect::start_unit_record);  // unit -1
    const std::string* name_prompts[] = {&e2e::prompt_list, &e2e::prompt_subfilters, &e2e::prompt_response};
    for (int i = 0; i < 3; ++i) {
        prompt(*name_prompts[i]);
        read_line();
        add(Kind::allocation, Effect::work_memory);  // the blank-completed field
        add(Kind::allocation, Effect::work_memory);  // the unit record
        add(Kind::open, Effect::open_error, files[i].unit, i);
        ++now.opened;
    }
    const std::string* number_prompts[] = {&e2e::prompt_m, &e2e::prompt_l, &e2e::prompt_alpha};
    for (std::size_t i = 0; i < scenario.numbers.size(); ++i) {
        prompt(i == 0 ? e2e::prompt_fs : *number_prompts[(i - 1) % 3]);
        read_line();
        add(Kind::allocation, Effect::work_memory);  // the value buffer
        if (i > 0 && i % 3 == 0 && i + 1 < scenario.numbers.size()) {
            add(Kind::write, Effect::write_error, console_output);
            model.stdout_writes.push_back(e2e::refusal_record);
            ++now.stdout_writes;
        }
    }
    for (int i = 0; i < 3; ++i) {
        add(Kind::allocation, Effect::buffer_memory, files[i].unit, i);
        for (int record = 0; record < records[i]; ++record) {
            add(Kind::write, Effect::write_error, files[i].unit, i);
            ++now.records[i];
            if (record == 0) add(Kind::set_end_of_file, Effect::write_error, files[i].unit, i);
        }
    }
    for (int i : closing_order) add(Kind::close, Effect::close_error, files[i].unit, i);
    return model;
}

// ---- expected outcomes --------------------------------------------------------

struct Fault {
    Kind kind;
    int nth;  // from 1
    bool persistent;
    const char* error_name;  // the injected error code
};

std::string setting_of(const Fault& fault) {
    std::string text = std::string(name_of(fault.kind)) + ":" + std::to_string(fault.nth) +
                       (fault.persistent ? ":persistent" : ":transient");
    if (fault.error_name != nullptr) text += std::string(":") + fault.error_name;
    return text;
}

std::string system_text(const char* error_name) {
    static const std::map<std::string, std::string> texts = {{"EIO", "Input/output error"},
                                                             {"ENOSPC", "No space left on device"},
                                                             {"EMFILE", "Too many open files"},
                                                             {"EACCES", "Permission denied"},
                                                             {"ENOENT", "No such file or directory"}};
    return "quill: " + texts.at(error_name) + "\r\n";
}

struct Expected {
    bool normal = false;  // the run ends as a run without faults
    int status = 0;
    std::string report;  // standard error up to the traceback
    bool traceback = false;
    Progress progress;
};

std::string unit_and_file(const Operation& op, const std::string& dir) {
    std::string file =
        op.file < 0 ? (op.unit == console_output ? "CONOUT$" : "CONIN$") : dir + "/" + files[op.file].name;
    return ", unit " + std::to_string(op.unit) + ", file " + file;
}

// The outcome of failing `op` (the first operation the fault hits that is
// not absorbed) with the fault's error code.
Expected outcome_of(const Operation& op, const Fault& fault, const std::string& dir) {
    Expected expected;
    expected.progress = op.progress;
    expected.traceback = true;
    const char* code = fault.error_name != nullptr ? fault.error_name : (fault.kind == Kind::open ? "EMFILE" : "EIO");
    auto severe = [&](int number, const std::string& text) {
        expected.status = number;
        expected.report += "quill: severe (" + std::to_string(number) + "): " + text + "\r\n";
    };
    switch (op.effect) {
        case Effect::absorbed: expected.normal = true; break;
        case Effect::write_error:
            expected.report = system_text(code);
            severe(38, "error during write" + unit_and_file(op, dir));
            break;
        case Effect::read_error:
            expected.report = system_text(code);
            severe(39, "error during read" + unit_and_file(op, dir));
            break;
        case Effect::open_error:
            if (std::string(code) == "ENOENT") {
                severe(29, "file not found" + unit_and_file(op, dir));
            } else if (std::string(code) == "EACCES") {
                // Access denied is retried read-only; when it comes only once
                // the retry finds no file (the refused open created none), and
                // the refusal stands.
                severe(9, "permission to access file denied" + unit_and_file(op, dir));
            } else {
                expected.report = system_text(code);
                severe(30, "open failure" + unit_and_file(op, dir));
            }
            break;
        case Effect::close_error:
            // Reported while the layer ends: no traceback, and at once.
            expected.traceback = false;
            severe(28, "CLOSE error" + unit_and_file(op, dir));
            break;
        case Effect::buffer_memory:
            severe(98, "cannot allocate memory for the file buffer - out of memory" + unit_and_file(op, dir));
            break;
        case Effect::work_memory:
        case Effect::start_unit_record:
            if (op.effect == Effect::start_unit_record && !fault.persistent) {
                expected.normal = true;
                break;
            }
            severe(41, "insufficient virtual memory");
            break;
    }
    // When memory stays short, the report buffer cannot be had either: only
    // the short notice is written.
    if (fault.kind == Kind::allocation && fault.persistent && !expected.normal) {
        expected.report = "quill: no memory for the report of message " + std::to_string(expected.status) + "\r\n";
        expected.traceback = false;
    }
    return expected;
}

Expected expected_of(const Model& model, const Fault& fault, const std::string& dir) {
    int seen = 0;
    for (const Operation& op : model.operations) {
        if (op.kind != fault.kind || ++seen < fault.nth) continue;
        Expected expected = outcome_of(op, fault, dir);
        if (!expected.normal || !fault.persistent) return expected;
        // A persistent fault goes on to the next operation of its kind.
    }
    Expected normal;
    normal.normal = true;
    return normal;
}

int count_of(const Model& model, Kind kind) {
    return static_cast<int>(std::count_if(model.operations.begin(), model.operations.end(),
                                          [kind](const Operation& op) { return op.kind == kind; }));
}

// ---- checking a run -----------------------------------------------------------

// Header, then rows of the traceback layout: image 17, PC 16 hex digits,
// routine 17, line 10, source; each row ends with LF.
bool is_traceback(const std::string& text) {
    if (text.rfind(e2e::traceback_header, 0) != 0) return false;
    std::size_t at = e2e::traceback_header.size();
    int rows = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        std::string row = text.substr(at, end - at);
        if (row.size() < 17 + 2 + 16 + 2 + 17 + 2 + 10 + 2) return false;
        if (row.substr(17, 2) != "  " || row.substr(35, 2) != "  " || row.substr(54, 2) != "  " ||
            row.substr(66, 2) != "  ")
            return false;
        for (char c : row.substr(19, 16))
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
        ++rows;
        at = end + 1;
    }
    return rows > 0;
}

// The complete run without faults: its standard output and files.
struct Reference {
    std::string out;
    std::array<std::vector<std::string>, 3> records;  // each with its CR LF
};

std::vector<std::string> records_of(const std::string& content) {
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find("\r\n", start);
        end = end == std::string::npos ? content.size() : end + 2;
        records.push_back(content.substr(start, end - start));
        start = end;
    }
    return records;
}

// Empty when the run did what was expected; else what differed.
std::string mismatch(const Model& model, const Reference& reference, const Expected& expected, const e2e::RunResult& run,
                     const std::string& dir) {
    std::ostringstream why;
    const int status = expected.normal ? 0 : expected.status;
    if (run.status != status)
        why << "status " << run.status << " (signal " << run.term_signal << "), expected " << status << "; ";
    if (expected.normal) {
        if (!run.err.empty()) why << "standard error not empty; ";
        if (run.out != reference.out) why << "standard output differs; ";
        for (int i = 0; i < 3; ++i) {
            std::string whole;
            for (const std::string& record : reference.records[i]) whole += record;
            if (e2e::read_file(dir + "/" + files[i].name) != whole) why << files[i].name << " differs; ";
        }
    } else {
        if (run.err.rfind(expected.report, 0) != 0) {
            why << "report differs; ";
        } else {
            std::string rest = run.err.substr(expected.report.size());
            if (expected.traceback ? !is_traceback(rest) : !rest.empty()) why << "traceback wrong; ";
        }
        std::string out;
        for (int i = 0; i < expected.progress.stdout_writes; ++i) out += model.stdout_writes[i];
        if (run.out != out) why << "standard output differs; ";
        for (int i = 0; i < 3; ++i) {
            const std::string path = dir + "/" + files[i].name;
            const bool should_exist = i < expected.progress.opened;
            if (e2e::file_exists(path) != should_exist) {
                why << files[i].name << (should_exist ? " missing; " : " exists; ");
                continue;
            }
            std::string content;
            for (int record = 0; record < expected.progress.records[i]; ++record)
                content += reference.records[i][static_cast<std::size_t>(record)];
            if (should_exist && e2e::read_file(path) != content) why << files[i].name << " differs; ";
        }
    }
    if (!why.str().empty()) why << "stderr:\n" << run.err;
    return why.str();
}

// ---- scenarios ---------------------------------------------------------------

const Scenario typical_run{"typical", {"2400", "4", "8", "0.25"}, Stdin::file};
const Scenario refusing_run{"refusal", {"2400", "4", "200", "0.5", "4", "8", "0.25"}, Stdin::file};
const Scenario typical_run_from_pipe{"typical_pipe", {"2400", "4", "8", "0.25"}, Stdin::pipe};

std::string input_of(const Scenario& scenario) {
    std::string input;
    for (const FileUnit& file : files) input += std::string(file.name) + "\n";
    for (const std::string& number : scenario.numbers) input += number + "\n";
    return input;
}

// What a run of the program with the seam made of each kind, by its
// RRC_FAULT_COUNT report.
std::map<std::string, int> counted(const std::string& path) {
    std::map<std::string, int> counts;
    std::istringstream text(e2e::read_file(path));
    std::string kind;
    int count = 0;
    while (text >> kind >> count) counts[kind] = count;
    return counts;
}

struct Prepared {
    Reference reference;
    Model model;
    std::map<std::string, int> counts;
    e2e::RunResult plain;  // the run without faults
};

Prepared prepare(const Scenario& scenario) {
    Prepared prepared;
    e2e::TempDir dir;
    prepared.plain = run_in(RRCDESIGN_FAULT_INJECTION_BINARY, dir.path(), input_of(scenario), scenario.from,
                            {"RRC_FAULT_COUNT=" + dir.file(".counts")});
    prepared.counts = counted(dir.file(".counts"));
    prepared.reference.out = prepared.plain.out;
    std::array<int, 3> records{};
    for (int i = 0; i < 3; ++i) {
        prepared.reference.records[i] = records_of(e2e::read_file(dir.file(files[i].name)));
        records[i] = static_cast<int>(prepared.reference.records[i].size());
    }
    prepared.model = model_of(scenario, records);
    return prepared;
}

// Runs every fault, spread over a few threads; the mismatches, by setting.
std::vector<std::string> run_faults(const Scenario& scenario, const Prepared& prepared,
                                    const std::vector<Fault>& faults) {
    std::vector<std::string> failures;
    std::mutex failures_mutex;
    std::atomic<std::size_t> next{0};
    const std::string input = input_of(scenario);
    auto worker = [&] {
        for (std::size_t i = next++; i < faults.size(); i = next++) {
            e2e::TempDir dir;
            const std::string shown_dir = real_path_of(dir.path());
            e2e::RunResult run = run_in(RRCDESIGN_FAULT_INJECTION_BINARY, dir.path(), input, scenario.from,
                                 {"RRC_FAULT=" + setting_of(faults[i])});
            Expected expected = expected_of(prepared.model, faults[i], shown_dir);
            std::string why = mismatch(prepared.model, prepared.reference, expected, run, dir.path());
            if (!why.empty()) {
                std::lock_guard<std::mutex> guard(failures_mutex);
                failures.push_back("RRC_FAULT=" + setting_of(faults[i]) + ": " + why);
            }
        }
    };
    const unsigned threads = std::max(2u, std::min(8u, std::thread::hardware_concurrency() * 2));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (std::thread& thread : pool) thread.join();
    std::sort(failures.begin(), failures.end());
    return failures;
}

void expect_no_failures(const std::vector<std::string>& failures, std::size_t runs) {
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << runs << " faults went wrong; the first:\n"
                                  << (failures.empty() ? "" : failures.front());
}

// ---- the tests ---------------------------------------------------------------

TEST(FaultInjectionSeam, IsAbsentFromTheShippedProgram) {
    const std::string shipped = e2e::read_file(RRCDESIGN_BINARY);
    const std::string faulty = e2e::read_file(RRCDESIGN_FAULT_INJECTION_BINARY);
    ASSERT_FALSE(shipped.empty());
    // The setting's name and the seam's namespace (in mangled symbols).
    for (const std::string piece : {"RRC_FAULT", "9injection"}) {
        EXPECT_EQ(shipped.find(piece), std::string::npos) << piece;
        EXPECT_NE(faulty.find(piece), std::string::npos) << piece;
    }
    // And the setting changes nothing in it.
    e2e::TempDir dir;
    e2e::RunResult run = run_in(RRCDESIGN_BINARY, dir.path(), input_of(typical_run), Stdin::file,
                         {"RRC_FAULT=write:1:persistent", "RRC_FAULT_COUNT=" + dir.file(".counts")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, e2e::all_prompts());
    EXPECT_FALSE(e2e::file_exists(dir.file(".counts")));
}

void PrintTo(const Scenario* scenario, std::ostream* os) { *os << scenario->name; }

class FaultInjectionModel : public ::testing::TestWithParam<const Scenario*> {};

// The program with the seam writes what the shipped one writes, and the
// model makes as many operations of each kind as the seam counts.
TEST_P(FaultInjectionModel, MatchesTheCountedRunAndTheShippedProgram) {
    const Scenario& scenario = *GetParam();
    Prepared prepared = prepare(scenario);
    ASSERT_EQ(prepared.plain.status, 0) << prepared.plain.err;
    EXPECT_EQ(prepared.plain.err, "");
    e2e::TempDir dir;
    e2e::RunResult shipped = run_in(RRCDESIGN_BINARY, dir.path(), input_of(scenario), scenario.from, {});
    EXPECT_EQ(shipped.out, prepared.plain.out);
    std::string expected_out;
    for (const std::string& text : prepared.model.stdout_writes) expected_out += text;
    EXPECT_EQ(prepared.plain.out, expected_out);
    for (int i = 0; i < 3; ++i) {
        std::string whole;
        for (const std::string& record : prepared.reference.records[i]) whole += record;
        EXPECT_EQ(e2e::read_file(dir.file(files[i].name)), whole) << files[i].name;
    }
    EXPECT_EQ(prepared.reference.records[0].size(), 65u);
    for (Kind kind : all_kinds)
        EXPECT_EQ(prepared.counts[name_of(kind)], count_of(prepared.model, kind)) << name_of(kind);
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultInjectionModel,
                         ::testing::Values(&typical_run, &refusing_run, &typical_run_from_pipe),
                         [](const ::testing::TestParamInfo<const Scenario*>& info) {
                             return std::string(info.param->name);
                         });

struct SweepCase {
    const Scenario* scenario;
    Kind kind;
    bool persistent;
};

std::string name_of(const SweepCase& sweep) {
    return std::string(sweep.scenario->name) + "_" + name_of(sweep.kind) +
           (sweep.persistent ? "_persistent" : "_transient");
}

void PrintTo(const SweepCase& sweep, std::ostream* os) { *os << name_of(sweep); }

class FaultInjectionSweep : public ::testing::TestWithParam<SweepCase> {};

// Every operation of the kind in the run, failed in turn.
TEST_P(FaultInjectionSweep, EveryOperationFailsWithItsExactDiagnostic) {
    const SweepCase& sweep = GetParam();
    Prepared prepared = prepare(*sweep.scenario);
    ASSERT_EQ(prepared.plain.status, 0) << prepared.plain.err;
    const int count = prepared.counts[name_of(sweep.kind)];
    ASSERT_EQ(count, count_of(prepared.model, sweep.kind));
    std::vector<Fault> faults;
    for (int nth = 1; nth <= count; ++nth) {
        if (sweep.kind == Kind::open) {
            for (const char* code : {"EMFILE", "ENOENT", "EACCES"})
                faults.push_back({sweep.kind, nth, sweep.persistent, code});
        } else {
            faults.push_back({sweep.kind, nth, sweep.persistent, nullptr});
        }
    }
    // One more than the run makes: nothing fails.
    faults.push_back({sweep.kind, count + 1, sweep.persistent, nullptr});
    expect_no_failures(run_faults(*sweep.scenario, prepared, faults), faults.size());
}

std::vector<SweepCase> sweep_cases() {
    std::vector<SweepCase> cases;
    for (const Scenario* scenario : {&typical_run, &refusing_run})
        for (Kind kind : all_kinds)
            for (bool persistent : {false, true}) cases.push_back({scenario, kind, persistent});
    // Standard input from a pipe is read one byte at a time.
    for (bool persistent : {false, true}) cases.push_back({&typical_run_from_pipe, Kind::read, persistent});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultInjectionSweep, ::testing::ValuesIn(sweep_cases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return name_of(info.param); });

// A full disk shows the system's own text for it.
TEST(FaultInjection, AFullDiskGivesTheSystemsTextForIt) {
    Prepared prepared = prepare(typical_run);
    const int first_list_write = 8;  // behind the seven prompts
    for (bool persistent : {false, true}) {
        Fault fault{Kind::write, first_list_write, persistent, "ENOSPC"};
        e2e::TempDir dir;
        e2e::RunResult run = run_in(RRCDESIGN_FAULT_INJECTION_BINARY, dir.path(), input_of(typical_run), Stdin::file,
                             {"RRC_FAULT=" + setting_of(fault)});
        const std::string report =
            "quill: No space left on device\r\nquill: severe (38): error during write, unit 10, file " +
            real_path_of(dir.path()) + "/list.txt\r\n";
        EXPECT_EQ(run.status, 38);
        ASSERT_EQ(run.err.substr(0, report.size()), report);
        EXPECT_TRUE(is_traceback(run.err.substr(report.size()))) << run.err;
        EXPECT_EQ(e2e::read_file(dir.file("list.txt")), "");
        Expected expected = expected_of(prepared.model, fault, real_path_of(dir.path()));
        EXPECT_EQ(mismatch(prepared.model, prepared.reference, expected, run, dir.path()), "");
    }
}

// The report buffer itself: without it the line is written alone, from a
// buffer of its own size; without that either, a short notice.
TEST(FaultInjection, AReportWithoutItsBufferLosesTheTracebackThenTheLine) {
    const std::string input = input_of(typical_run).replace(input_of(typical_run).find("2400"), 4, "abc");
    e2e::TempDir counting;
    e2e::RunResult counted_run = run_in(RRCDESIGN_FAULT_INJECTION_BINARY, counting.path(), input, Stdin::file,
                                 {"RRC_FAULT_COUNT=" + counting.file(".counts")});
    ASSERT_EQ(counted_run.status, 59);
    const int report_buffer = counted(counting.file(".counts"))["allocation"];  // the run's last allocation
    const std::string line = "quill: severe (59): list-directed I/O syntax error, unit -4, file CONIN$\r\n";
    ASSERT_EQ(counted_run.err.substr(0, line.size()), line);

    e2e::TempDir once;
    e2e::RunResult transient = run_in(RRCDESIGN_FAULT_INJECTION_BINARY, once.path(), input, Stdin::file,
                               {"RRC_FAULT=allocation:" + std::to_string(report_buffer) + ":transient"});
    EXPECT_EQ(transient.status, 59);
    EXPECT_EQ(transient.err, line);

    e2e::TempDir always;
    e2e::RunResult persistent = run_in(RRCDESIGN_FAULT_INJECTION_BINARY, always.path(), input, Stdin::file,
                                {"RRC_FAULT=allocation:" + std::to_string(report_buffer) + ":persistent"});
    EXPECT_EQ(persistent.status, 59);
    EXPECT_EQ(persistent.err, "quill: no memory for the report of message 59\r\n");
    for (const e2e::TempDir* dir : {&once, &always}) {
        EXPECT_EQ(e2e::read_file(dir->file(".stdout")),
                  e2e::all_prompts().substr(0, e2e::all_prompts().find(e2e::prompt_m)));
        for (const FileUnit& file : files) EXPECT_EQ(e2e::read_file(dir->file(file.name)), "") << file.name;
    }
}

// A line longer than the console input buffer makes it double; when that
// fails the unit reports it, and the line read so far is simply dropped.
TEST(FaultInjection, AnInputBufferThatCannotGrowIsReportedForTheConsoleInputUnit) {
    const std::string input = std::string(10000, 'a') + "\npoly.txt\nresp.txt\n2400\n4\n8\n0.25\n";
    // Two console unit records, the console output buffer, the input buffer,
    // then its first doubling.
    const int doubling = 5;
    for (bool persistent : {false, true}) {
        e2e::TempDir dir;
        e2e::RunResult run =
            run_in(RRCDESIGN_FAULT_INJECTION_BINARY, dir.path(), input, Stdin::file,
                   {"RRC_FAULT=allocation:" + std::to_string(doubling) + (persistent ? ":persistent" : ":transient")});
        EXPECT_EQ(run.status, 98);
        if (persistent) {
            EXPECT_EQ(run.err, "quill: no memory for the report of message 98\r\n");
        } else {
            const std::string line =
                "quill: severe (98): cannot allocate memory for the file buffer - out of memory, unit -4, file "
                "CONIN$\r\n";
            ASSERT_EQ(run.err.substr(0, line.size()), line);
            EXPECT_TRUE(is_traceback(run.err.substr(line.size()))) << run.err;
        }
        EXPECT_EQ(run.out, e2e::prompt_list);
    }
    // Without the fault the long line is read whole and its first 70 bytes name the file.
    e2e::TempDir dir;
    e2e::RunResult run = run_in(RRCDESIGN_FAULT_INJECTION_BINARY, dir.path(), input, Stdin::file, {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(e2e::lines_of(e2e::read_file(dir.file(std::string(70, 'a')))).size(), 65u);
}

// Access denied once on an existing file: the read-only retry connects it,
// and its first write is refused; the old content stays as it was.
TEST(FaultInjection, AnExistingFileDeniedOnceIsConnectedReadOnly) {
    for (int nth = 1; nth <= 3; ++nth) {
        e2e::TempDir dir;
        for (const FileUnit& file : files) e2e::write_file(dir.file(file.name), std::string("old ") + file.name);
        e2e::RunResult run = run_in(RRCDESIGN_FAULT_INJECTION_BINARY, dir.path(), input_of(typical_run), Stdin::file,
                             {"RRC_FAULT=open:" + std::to_string(nth) + ":transient:EACCES"});
        const FileUnit& hit = files[static_cast<std::size_t>(nth - 1)];
        const std::string line = "quill: severe (47): write to READONLY file, unit " + std::to_string(hit.unit) +
                                 ", file " + real_path_of(dir.path()) + "/" + hit.name + "\r\n";
        EXPECT_EQ(run.status, 47) << nth;
        ASSERT_EQ(run.err.substr(0, line.size()), line);
        EXPECT_TRUE(is_traceback(run.err.substr(line.size()))) << run.err;
        EXPECT_EQ(e2e::read_file(dir.file(hit.name)), std::string("old ") + hit.name);
        // The files written before the refused one are complete.
        for (int i = 0; i < nth - 1; ++i)
            EXPECT_EQ(e2e::lines_of(e2e::read_file(dir.file(files[static_cast<std::size_t>(i)].name))).size(),
                      i == 0 ? 65u : 69u);
    }
}

}  // namespace
