// rrc export run as a real binary in temporary directories: its refusals,
// its overflow rule, and its files byte for byte against its standard output.
#ifdef RRC_BINARY

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/version.h"
#include "run_rrc.h"

namespace {

std::vector<std::string> exporting(std::vector<std::string> more) {
    std::vector<std::string> args = {"export", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RrcExport, RefusalsNameTheirOptionWithStatusTwo) {
    const struct {
        std::vector<std::string> more;
        const char* option;
    } cases[] = {
        {{}, "--format"},
        {{"--format", "xls"}, "--format"},
        {{"--format", "coe"}, "--format"},                          // needs --bits
        {{"--format", "npy", "--bits", "16"}, "--format"},
        {{"--format", "hex", "--bits", "16", "--layout", "polyphase"}, "--format"},
        {{"--format", "c", "--bits", "1"}, "--bits"},
        {{"--format", "c", "--bits", "33"}, "--bits"},
        {{"--format", "c", "--bits", "0x10"}, "--bits"},
        {{"--format", "c", "--bits", "16", "--frac", "63"}, "--frac"},
        {{"--format", "c", "--frac", "8"}, "--frac"},                // needs --bits
        {{"--format", "c", "--bits", "16", "--rounding", "nearest"}, "--rounding"},
        {{"--format", "c", "--bits", "16", "--overflow", "wrap"}, "--overflow"},
        {{"--format", "c", "--layout", "diagonal"}, "--layout"},
        {{"--format", "c", "--name", "2taps"}, "--name"},
        {{"--format", "c", "--name", "rrc__taps"}, "--name"},
    };
    for (const auto& c : cases) {
        e2e::TempDir dir;
        const e2e::RunResult run = e2e::run_rrc(dir.path(), exporting(c.more));
        EXPECT_EQ(run.status, 2) << c.option << " " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("rrc: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.option), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

TEST(RrcExport, FileHoldsTheBytesOfStandardOutput) {
    const std::vector<std::vector<std::string>> cases = {
        {"--format", "csv"}, {"--format", "json", "--layout", "polyphase"}, {"--format", "npy"},
        {"--format", "c", "--bits", "12", "--rounding", "floor"}, {"--format", "coe", "--bits", "16"},
        {"--format", "mif", "--bits", "16"}, {"--format", "vhdl", "--bits", "18", "--name", "tx_rrc"},
        {"--format", "sv", "--bits", "24"}, {"--format", "hex", "--bits", "10", "--frac", "8"},
    };
    for (const auto& more : cases) {
        e2e::TempDir dir;
        const e2e::RunResult shown = e2e::run_rrc(dir.path(), exporting(more));
        ASSERT_EQ(shown.status, 0) << more[1] << " " << shown.err;
        EXPECT_EQ(shown.err, "");
        std::vector<std::string> to_file = more;
        to_file.insert(to_file.end(), {"-o", "taps.out"});
        const e2e::RunResult written = e2e::run_rrc(dir.path(), exporting(to_file));
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.out, "");
        EXPECT_EQ(file_text(dir.path() + "/taps.out"), shown.out) << more[1];
        EXPECT_NE(shown.out.find("rrc " RRCDESIGN_VERSION " export"), more[1] == "npy" ? std::string::npos : 0u);
    }
}

TEST(RrcExport, OverflowIsAnErrorOrClampedAndCounted) {
    // At F = 8 the centre taps, |g| * 256 > 127.5, leave 8 bits.
    e2e::TempDir dir;
    const e2e::RunResult failed = e2e::run_rrc(dir.path(), exporting({"--format", "hex", "--bits", "8", "--frac", "8", "-o", "taps.hex"}));
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("rrc: tap k = -"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("[-128, 127]"), std::string::npos) << failed.err;
    EXPECT_FALSE(std::ifstream(dir.path() + "/taps.hex").good());

    const e2e::RunResult clamped =
        e2e::run_rrc(dir.path(), exporting({"--format", "csv", "--bits", "8", "--frac", "8", "--overflow", "saturate"}));
    ASSERT_EQ(clamped.status, 0) << clamped.err;
    // Count here the taps whose g * 256, rounded to nearest even, leaves the range.
    std::istringstream rows(clamped.out);
    int outside = 0, rows_seen = 0;
    for (std::string line; std::getline(rows, line);) {
        if (line.empty() || line[0] == '#' || line[0] == 'k') continue;
        ++rows_seen;
        const double g = std::stod(line.substr(line.find(',', line.find(',') + 1) + 1));
        const double r = std::nearbyint(std::ldexp(g, 8));
        const long q = std::stol(line.substr(line.rfind(',') + 1));
        if (r > 127 || r < -128) {
            ++outside;
            EXPECT_EQ(q, r > 0 ? 127 : -128) << line;
        } else {
            EXPECT_EQ(q, static_cast<long>(r)) << line;
        }
    }
    EXPECT_EQ(rows_seen, 65);
    EXPECT_GT(outside, 0);
    EXPECT_EQ(clamped.err, "rrc: " + std::to_string(outside) + " taps clamped to the 8-bit range\n");
}

}  // namespace

#endif
