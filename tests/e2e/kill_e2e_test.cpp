// The largest design killed with SIGKILL at many moments: since every record
// goes to its file with one write as soon as it is complete, a killed run
// leaves each file holding a prefix of its complete content made of whole
// records, and the files are written one after the other.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const file_names[3] = {"list.txt", "poly.txt", "resp.txt"};
constexpr int kill_count = 30;

// File sizes seen while a whole run goes on.
struct Sample {
    Clock::duration at;
    off_t list_size;
    off_t poly_size;
};

off_t size_of(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

// Starts the program in `dir` on the answers of the largest design (standard
// input a file, standard output and error discarded); kills it with SIGKILL
// after `delay` when one is given, else lets it finish and, with `samples`,
// watches the sizes of the list and subfilter files meanwhile; `took`, when
// given, receives how long the run took.
e2e::RunResult run_largest_design(const std::string& dir, std::optional<Clock::duration> delay,
                                  std::vector<Sample>* samples = nullptr, Clock::duration* took = nullptr) {
    e2e::RunOptions options;
    options.out = e2e::OutputTo::null;
    options.err = e2e::OutputTo::null;
    e2e::Running program(dir, e2e::answers(file_names[0], file_names[1], file_names[2], "2400", "16", "32", "0.25"),
                         options);
    const Clock::time_point started = program.started();
    if (delay) {
        std::this_thread::sleep_until(started + *delay);
        program.send(SIGKILL);
    } else if (samples != nullptr) {
        const std::string list = dir + "/" + file_names[0];
        const std::string poly = dir + "/" + file_names[1];
        while (!program.ended()) {
            samples->push_back({Clock::now() - started, size_of(list), size_of(poly)});
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    const e2e::RunResult run = program.finish();
    if (took != nullptr) *took = Clock::now() - started;
    return run;
}

TEST(KilledRun, LeavesEachFileAPrefixOfWholeRecords) {
    // The complete files, how long a whole run takes here, and when it
    // writes its list and subfilter files.
    e2e::TempDir whole;
    std::vector<Sample> samples;
    Clock::duration took{};
    const e2e::RunResult reference = run_largest_design(whole.path(), std::nullopt, &samples, &took);
    ASSERT_EQ(reference.status, 0);
    std::string complete[3];
    for (int f = 0; f < 3; ++f) complete[f] = e2e::read_file(whole.file(file_names[f]));
    ASSERT_EQ(e2e::lines_of(complete[0]).size(), 1025u);
    ASSERT_EQ(e2e::lines_of(complete[1]).size(), 1u + 16u * 65u);
    ASSERT_EQ(e2e::lines_of(complete[2]).size(), 5126u);
    Clock::duration first_write = Clock::duration::zero();  // before the list file's first record
    Clock::duration subfilters_done = took;        // after the subfilter file's last
    for (auto s = samples.rbegin(); s != samples.rend(); ++s) {
        if (s->list_size == 0) {
            first_write = s->at;
            break;
        }
    }
    for (const Sample& s : samples) {
        if (s.poly_size == static_cast<off_t>(complete[1].size())) {
            subfilters_done = s.at;
            break;
        }
    }

    // Half of the kills spread over the writing of the list and subfilter
    // files, which is short, the other half over the whole run.
    std::vector<Clock::duration> delays;
    for (int i = 0; i < kill_count / 2; ++i) {
        delays.push_back(first_write + (subfilters_done - first_write) * (2 * i + 1) / kill_count);
        delays.push_back(took * (2 * i + 1) / kill_count);
    }

    int cut_short = 0;  // runs that left some file partly written
    for (const Clock::duration delay : delays) {
        SCOPED_TRACE("killed after " +
                     std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) + " us");
        e2e::TempDir dir;
        const e2e::RunResult outcome = run_largest_design(dir.path(), delay);
        const bool killed = outcome.term_signal == SIGKILL;
        ASSERT_TRUE(killed || outcome.status == 0) << outcome.status;

        bool whole_file[3];
        bool empty_file[3];
        for (int f = 0; f < 3; ++f) {
            SCOPED_TRACE(file_names[f]);
            // A file not yet opened does not exist; it holds nothing.
            const std::string content = e2e::read_file(dir.file(file_names[f]));
            ASSERT_LE(content.size(), complete[f].size());
            EXPECT_EQ(content, complete[f].substr(0, content.size()));
            // Each record reaches the file with one write. Linux checks for a
            // fatal signal between the pages a write copies, so SIGKILL can
            // cut the one record being written exactly at a page boundary;
            // anywhere else the file ends with a whole record.
            if (!content.empty() && content.substr(content.size() - 2) != "\r\n") {
                EXPECT_EQ(content.size() % static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), 0u)
                    << "cut inside a record at " << content.size();
            }
            whole_file[f] = content.size() == complete[f].size();
            empty_file[f] = content.empty();
            if (!whole_file[f] && !empty_file[f]) ++cut_short;
        }
        // The list file is complete before the first subfilter record is
        // written, the subfilter file before the first response record.
        if (!empty_file[1]) {
            EXPECT_TRUE(whole_file[0]);
        }
        if (!empty_file[2]) {
            EXPECT_TRUE(whole_file[1]);
        }
        if (!killed) {
            for (int f = 0; f < 3; ++f) EXPECT_TRUE(whole_file[f]) << file_names[f];
        }
    }
    // The kills fell inside the writing, not all before or after it.
    EXPECT_GT(cut_short, 0);
}

}  // namespace
