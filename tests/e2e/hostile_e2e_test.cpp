// The largest design in hostile environments: closed standard streams, a
// full disk under each file in turn, a file-size limit, FIFOs as output
// files whose reader leaves or reads everything, and non-blocking pipes.
// Each run must end with its exact status and first diagnostic line, and
// every data file must hold whole records only: a prefix of its complete
// content that ends with a record.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using e2e::InputFrom;
using e2e::OutputTo;

enum class Answers { whole_design, bad_number };
enum class Fifo { none, reader_leaves, reader_reads_all };

struct HostileCase {
    const char* name;
    e2e::RunOptions setup;
    Answers answers = Answers::whole_design;
    Fifo fifo = Fifo::none;  // the list file is a FIFO
    const char* directory = "";  // the list, subfilter or response file lives here (a small tmpfs)
    int in_directory = -1;       // which file: 0 list, 1 subfilters, 2 response
    bool response_to_console = false;
    int status = 0;
    const char* first_error_line = "";
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

e2e::RunOptions with(InputFrom in, OutputTo out, OutputTo err) {
    e2e::RunOptions setup;
    setup.input_from = in;
    setup.out = out;
    setup.err = err;
    return setup;
}

e2e::RunOptions small_disk() {
    e2e::RunOptions setup;
    setup.small_tmpfs = "small";
    setup.tmpfs_files = {e2e::design_files, e2e::design_files + 3};
    return setup;
}

e2e::RunOptions file_size_limit(rlim_t bytes) {
    e2e::RunOptions setup;
    setup.file_size_limit = bytes;
    return setup;
}

e2e::RunOptions fed_input() {
    e2e::RunOptions setup;
    setup.input_from = InputFrom::by_test;
    return setup;
}

e2e::RunOptions without_dev_null(InputFrom in, OutputTo out, OutputTo err) {
    e2e::RunOptions setup = with(in, out, err);
    setup.without_dev_null = true;
    return setup;
}

const char* const no_space = "quill: No space left on device";

const HostileCase cases[] = {
    // With no standard error the list file would take its number and
    // receive the diagnostic.
    {"stderr_closed", with(InputFrom::file, OutputTo::pipe, OutputTo::closed), Answers::bad_number, Fifo::none,
     "", -1, false, 59, ""},
    {"stdout_closed", with(InputFrom::file, OutputTo::closed, OutputTo::pipe), Answers::whole_design, Fifo::none,
     "", -1, false, 0, ""},
    {"stdin_closed", with(InputFrom::closed, OutputTo::pipe, OutputTo::pipe), Answers::whole_design, Fifo::none,
     "", -1, false, 24, "quill: severe (24): end-of-file during read, unit -4, file CONIN$"},
    // The same where /dev/null cannot be opened: something else that acts
    // as the null device takes the number.
    {"stderr_closed_no_dev_null", without_dev_null(InputFrom::file, OutputTo::pipe, OutputTo::closed),
     Answers::bad_number, Fifo::none, "", -1, false, 59, ""},
    {"stdout_closed_no_dev_null", without_dev_null(InputFrom::file, OutputTo::closed, OutputTo::pipe),
     Answers::whole_design, Fifo::none, "", -1, false, 0, ""},
    {"stdin_closed_no_dev_null", without_dev_null(InputFrom::closed, OutputTo::pipe, OutputTo::pipe),
     Answers::whole_design, Fifo::none, "", -1, false, 24,
     "quill: severe (24): end-of-file during read, unit -4, file CONIN$"},
    {"full_disk_list", small_disk(), Answers::whole_design, Fifo::none, "small", 0, false, 38, no_space},
    {"full_disk_subfilters", small_disk(), Answers::whole_design, Fifo::none, "small", 1, false, 38, no_space},
    {"full_disk_response", small_disk(), Answers::whole_design, Fifo::none, "small", 2, false, 38, no_space},
    // Not a multiple of the 50-byte list record: the limit falls inside one.
    {"file_size_limit", file_size_limit(16 * 1024), Answers::whole_design, Fifo::none, "", -1, false, 38,
     "quill: File too large"},
    {"fifo_reader_leaves", fed_input(), Answers::whole_design, Fifo::reader_leaves, "", -1, false, 38,
     "quill: Broken pipe"},
    {"fifo_reader_reads_all", fed_input(), Answers::whole_design, Fifo::reader_reads_all, "", -1, false, 0, ""},
    {"nonblocking_pipes", with(InputFrom::nonblocking_pipe, OutputTo::nonblocking_pipe, OutputTo::pipe),
     Answers::whole_design, Fifo::none, "", -1, true, 0, ""},
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsWithItsStatusAndLeavesWholeRecords) {
    const HostileCase& c = GetParam();
    e2e::TempDir dir;
    std::string names[3] = {e2e::design_files[0], e2e::design_files[1], e2e::design_files[2]};
    if (c.in_directory >= 0) names[c.in_directory] = std::string(c.directory) + "/" + names[c.in_directory];
    if (c.fifo != Fifo::none) {
        names[0] = "list.fifo";
        ASSERT_EQ(mkfifo(dir.file(names[0]).c_str(), 0666), 0);
    }
    if (c.response_to_console) names[2] = "CON";
    // An existing list file, which a failure before the first record leaves alone.
    const std::string previous = "previous content\r\n";
    if (c.answers == Answers::bad_number) e2e::write_file(dir.file(e2e::design_files[0]), previous);

    std::string input = c.answers == Answers::whole_design ? e2e::largest_design(names[0], names[1], names[2])
                                                           : names[0] + "\n" + names[1] + "\n" + names[2] + "\nabc\n";
    std::string from_fifo;
    auto feed = [&](int to_program) {
        // The list file's name first; the program opens the FIFO with it and
        // waits for this reader. A pipe of one page makes the program's
        // writes wait for the reader, who reads 100 bytes and leaves, or
        // reads everything.
        const std::string first = names[0] + "\n";
        ssize_t put = ::write(to_program, first.data(), first.size());
        int fifo = ::open(dir.file(names[0]).c_str(), O_RDONLY);
        fcntl(fifo, F_SETPIPE_SZ, 4096);
        const std::string rest = input.substr(first.size());
        put = ::write(to_program, rest.data(), rest.size());
        (void)put;
        ::close(to_program);
        if (c.fifo == Fifo::reader_leaves) {
            char some[100];
            ssize_t got = ::read(fifo, some, sizeof some);
            if (got > 0) from_fifo.assign(some, static_cast<std::size_t>(got));
        } else {
            from_fifo = e2e::read_all(fifo);
        }
        ::close(fifo);
    };
    e2e::RunOptions options = c.setup;
    if (c.fifo != Fifo::none) options.feed = feed;
    const e2e::RunResult run = e2e::run_program(dir.path(), input, options);
    if (run.no_mount) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and a mount namespace)";

    EXPECT_EQ(run.term_signal, 0) << "ended by a signal";
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(e2e::first_line(run.err), c.first_error_line) << run.err;

    if (c.answers == Answers::bad_number) {
        // The run ended before any record; the list file is as it was.
        EXPECT_EQ(e2e::read_file(dir.file(e2e::design_files[0])), previous);
        return;
    }
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(names[f]);
        const std::string& complete = e2e::complete_file(f);
        std::string content;
        if (f == 0 && c.fifo != Fifo::none) {
            content = from_fifo;
            if (c.fifo == Fifo::reader_leaves) {
                EXPECT_EQ(content, complete.substr(0, content.size()));
                continue;
            }
        } else if (f == 2 && c.response_to_console) {
            content = run.out.substr(std::min(run.out.size(), e2e::all_prompts().size()));
            EXPECT_EQ(run.out.substr(0, e2e::all_prompts().size()), e2e::all_prompts());
        } else if (f == c.in_directory) {
            content = e2e::read_file(dir.file(e2e::design_files[f]) + ".copy");
        } else {
            content = e2e::read_file(dir.file(names[f]));
        }
        EXPECT_EQ(e2e::whole_record_prefix_problem(content, complete), "");
        if (c.status == 0) {
            EXPECT_EQ(content.size(), complete.size());
        }
        if (f == c.in_directory || (f == 0 && c.setup.file_size_limit != RLIM_INFINITY)) {
            EXPECT_LT(content.size(), complete.size()) << "the file should have been cut short";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, Hostile, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
