// The response file on one thread and on two has the same records: the
// worker only shapes them, the program's thread writes them in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "design/pulse_math.h"
#include "dialogue/phases.h"
#include "platform/platform.h"
#include "run_in_child.h"
#include "textio/units.h"

namespace {

// Runs the response phase of a design in a child process (the unit stays
// connected until the process ends) and gives the response file's bytes.
std::string response_file(float FS, std::int32_t M, std::int32_t L, float ALPHA, int threads) {
    char pattern[] = "/tmp/response-threads-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return "mkstemp failed";
    close(fd);
    const std::string path = pattern;
    const test_support::ChildOutcome outcome = test_support::run_in_child(
        [&] {
            platform::set_floating_point_mode();
            if (textio::open_unit(11, path.data(), path.size(), textio::OpenStatus::unknown) != 0) _exit(1);
            const double T = static_cast<double>(1.0f / FS);
            static design::TapTable g;
            design::compute_taps(T, M, M * L, ALPHA, g);
            dialogue::start_records(FS, T, M, M * L, g, threads);
            dialogue::write_response();
        },
        0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    unlink(path.c_str());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return bytes.str();
}

TEST(ResponseThreads, OneAndTwoThreadsWriteTheSameRecords) {
    struct Case {
        float FS;
        std::int32_t M;
        std::int32_t L;
        float ALPHA;
        std::size_t records;
    };
    const Case cases[] = {
        {2400.0f, 16, 32, 0.25f, 5126},  // the largest: 161 chunks
        {2400.0f, 4, 8, 0.25f, 326},     // 11 chunks, the last one short
        {1.0f, 1, 1, 0.5f, 15},          // a single chunk: no worker
        {2400.0f, -4, -8, 0.25f, 326},   // the grid running downward
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FS " << c.FS << " M " << c.M << " L " << c.L);
        const std::string one = response_file(c.FS, c.M, c.L, c.ALPHA, 1);
        const std::string two = response_file(c.FS, c.M, c.L, c.ALPHA, 2);
        EXPECT_EQ(one.size(), c.records * 41u);  // 39 characters and CR LF
        EXPECT_TRUE(one == two);
    }
}

}  // namespace
