// The three design files of the real binary: the list file, the subfilter
// file and the response file, byte for byte.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

// Runs the real binary through its dialogue with chosen FS, M, L and ALPHA and compares the three
// files it leaves with literal records. The tests share one path: run() answers the prompts and
// reads the files back once the program has ended, then the exit is checked before the contents.
// For positive M and L the expected sizes follow from them: 2*M*L + 1 taps in the list, and 2*L
// coefficients for each of M subfilters. Zero, negative and largest values get tests of their own.
const std::string header = " /*  In g[i][j], i is subfilter index, j is coefficient index in subfilter */\r\n";
const std::string separator = "  \r\n";
// Numbers in the list file fill 24 columns, so NaN is padded as well: 4 characters and 20 blanks.
const std::string real64_nan = " NaN" + std::string(20, ' ');
const std::string real64_zero = "  0.000000000000000E+000";
// A first column of 15 characters and a value of 24 make the 39 characters of a response record.
const std::string first_response_line = "  0.0000000E+00  0.000000000000000E+000";

struct DesignFiles {
    e2e::RunResult result;
    std::string list;
    std::string poly;
    std::string resp;
};

// GoogleTest builds a new fixture for each test, so each has its own dir_. It outlives run(),
// which lets a test place old files before the run and look for files after it.
class DesignRun : public ::testing::Test {
protected:
    DesignFiles run(const std::string& FS, const std::string& M, const std::string& L, const std::string& ALPHA) {
        DesignFiles files;
        files.result =
            e2e::run_program(dir_.path(), e2e::answers("list.txt", "poly.txt", "resp.txt", FS, M, L, ALPHA));
        files.list = e2e::read_file(dir_.file("list.txt"));
        files.poly = e2e::read_file(dir_.file("poly.txt"));
        files.resp = e2e::read_file(dir_.file("resp.txt"));
        return files;
    }
    // The output must be one pass of the prompts and nothing more, so callers need an M*L of at
    // most 512; a refusal would add a record and more prompts.
    static void expect_clean_exit(const e2e::RunResult& result) {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, e2e::all_prompts());
    }
    e2e::TempDir dir_;
};

// The text of a subfilter file: the header, then per subfilter a separator
// and `count` coefficient records (prefix only).
std::vector<std::string> coefficient_prefixes(int M, int count) {
    std::vector<std::string> prefixes;
    for (int i = 0; i < M; ++i) {
        // An empty entry stands for the separator record, so entry r lines up with record r + 1 of
        // the file, behind the header.
        prefixes.push_back("");
        for (int j = 0; j < count; ++j) {
            char text[40];
            std::snprintf(text, sizeof text, "      g[%3d][%3d] = ", i, j);
            prefixes.push_back(text);
        }
    }
    return prefixes;
}

TEST_F(DesignRun, TypicalRun) {
    const DesignFiles files = run("2400", "4", "8", "0.25");
    expect_clean_exit(files.result);

    const std::vector<std::string> list = e2e::lines_of(files.list);
    // M*L = 32 gives taps k = -32..32, hence 65 records. The time is k/M, from -32/4 = -8 to 8,
    // and the centre tap is record 32.
    ASSERT_EQ(list.size(), 65u);
    for (const std::string& line : list) EXPECT_EQ(line.size(), 48u) << line;
    EXPECT_EQ(list.front().substr(0, 24), "  -8.00000000000000     ");
    EXPECT_EQ(list.back().substr(0, 24), "   8.00000000000000     ");
    EXPECT_EQ(list[32], "  0.000000000000000E+000   1.06830990352865     ");
    // The centre tap as read back equals the computed value at 15 digits.
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.14e", 1.0683099035286465);
    EXPECT_EQ(std::strtod(list[32].substr(24).c_str(), nullptr), std::strtod(rounded, nullptr));
    // lines_of drops the line ends, so the last one is checked on the raw text.
    EXPECT_EQ(files.list.substr(files.list.size() - 2), "\r\n");

    const std::vector<std::string> poly = e2e::lines_of(files.poly);
    ASSERT_EQ(poly.size(), 4u * 17u + 1u);
    EXPECT_EQ(poly[0] + "\r\n", header);
    const std::vector<std::string> prefixes = coefficient_prefixes(4, 16);
    for (std::size_t r = 0; r < prefixes.size(); ++r) {
        const std::string& line = poly[r + 1];
        if (prefixes[r].empty()) {
            EXPECT_EQ(line, "  ") << "record " << r + 1;
        } else {
            // 20 characters of prefix, 15 of number and the semicolon.
            EXPECT_EQ(line.size(), 36u) << line;
            EXPECT_EQ(line.substr(0, prefixes[r].size()), prefixes[r]);
            EXPECT_EQ(line.back(), ';') << line;
        }
    }

    const std::vector<std::string> resp = e2e::lines_of(files.resp);
    // The counts in these tests fit 10*M*L + 6: 326 for 32, 6 for 0 and 5126 for 512. The 325
    // steps here span about 4800, so one step is 4800/325 = 14.76923.
    ASSERT_EQ(resp.size(), 326u);
    for (const std::string& line : resp) EXPECT_EQ(line.size(), 39u) << line;
    EXPECT_EQ(resp.front(), first_response_line);
    EXPECT_EQ(resp[1].substr(0, 15), "   14.76923    ");
    EXPECT_EQ(resp.back().substr(0, 15), "   4800.002    ");
}

// L = 0 makes the product 0: only tap k = 0 remains, and each of the four subfilters is a
// separator without coefficients.
TEST_F(DesignRun, SingleTapWithFlatResponse) {
    const DesignFiles files = run("1", "4", "0", "0");
    expect_clean_exit(files.result);
    // The window at the centre is 0.46f + 0.54f, not 1.
    EXPECT_EQ(files.list, "  0.000000000000000E+000   1.00000002980232     \r\n");
    EXPECT_EQ(files.poly, header + separator + separator + separator + separator);
    const std::vector<std::string> resp = e2e::lines_of(files.resp);
    ASSERT_EQ(resp.size(), 6u);
    EXPECT_EQ(resp.front(), first_response_line);
    for (const std::string& line : resp) EXPECT_EQ(line.substr(15), real64_zero) << line;
}

TEST_F(DesignRun, SubfiltersListTheTapsPhaseByPhase) {
    const DesignFiles files = run("2400", "4", "2", "0.25");
    expect_clean_exit(files.result);
    const std::vector<std::string> list = e2e::lines_of(files.list);
    ASSERT_EQ(list.size(), 17u);  // taps -8..8
    const std::vector<std::string> poly = e2e::lines_of(files.poly);
    ASSERT_EQ(poly.size(), 21u);
    EXPECT_EQ(poly[0] + "\r\n", header);

    // Subfilter i lists g(i - 8 + 4j); the list file's record for tap k is
    // record k + 8, with t = k/4.
    std::size_t r = 1;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(poly[r++], "  ");
        // r advances with j, so it stands on the next separator when this loop ends.
        for (int j = 0; j < 4; ++j, ++r) {
            const std::string& line = poly[r];
            char prefix[40];
            std::snprintf(prefix, sizeof prefix, "      g[%3d][%3d] = ", i, j);
            ASSERT_EQ(line.substr(0, 20), prefix);
            // The largest k is 3 - 8 + 12 = 7, so tap 8, the last record of the list, belongs to
            // no subfilter.
            const int k = i - 8 + 4 * j;
            const std::string& tap = list[static_cast<std::size_t>(k + 8)];
            // Quarters are exact in binary, so the times can be compared for equality.
            EXPECT_EQ(std::strtod(tap.substr(0, 24).c_str(), nullptr), k / 4.0);
            const double listed = std::strtod(tap.substr(24).c_str(), nullptr);
            const double coefficient = std::strtod(line.substr(20, 15).c_str(), nullptr);
            // The subfilter column has 15 characters against 24 in the list and shows fewer
            // digits, so the two agree only within a relative tolerance.
            EXPECT_NEAR(coefficient, listed, 5e-6 * std::abs(listed)) << line << " vs " << tap;
        }
    }
}

// M = 0 still leaves the single tap k = 0, but there is no subfilter to list, and the response
// file is created without a record.
TEST_F(DesignRun, NoSamplesPerBaud) {
    const DesignFiles files = run("2400", "0", "8", "0.25");
    expect_clean_exit(files.result);
    EXPECT_EQ(files.list, real64_nan + real64_nan + "\r\n");  // t = 0/0
    EXPECT_EQ(files.poly, header);
    EXPECT_TRUE(e2e::file_exists(dir_.file("resp.txt")));
    EXPECT_EQ(files.resp, "");
}

TEST_F(DesignRun, ZeroSymbolRate) {
    const DesignFiles files = run("0", "4", "2", "0.25");
    expect_clean_exit(files.result);
    const std::vector<std::string> list = e2e::lines_of(files.list);
    ASSERT_EQ(list.size(), 17u);
    // The number of records still follows from M and L; a zero FS only turns the values into NaN.
    for (const std::string& line : list) EXPECT_EQ(line.substr(24), real64_nan) << line;
    const std::vector<std::string> poly = e2e::lines_of(files.poly);
    ASSERT_EQ(poly.size(), 21u);
    EXPECT_EQ(poly[2], "      g[  0][  0] =             NaN;");
    EXPECT_EQ(files.resp, "");
}

// M*L = -4 leaves no taps, yet the four subfilters still get their separators.
TEST_F(DesignRun, NegativeProductWritesOnlyTheSubfilterSkeleton) {
    const DesignFiles files = run("2400", "4", "-1", "0.25");
    expect_clean_exit(files.result);
    EXPECT_TRUE(e2e::file_exists(dir_.file("list.txt")));
    EXPECT_EQ(files.list, "");
    EXPECT_EQ(files.poly, header + separator + separator + separator + separator);
    EXPECT_EQ(files.resp, "");
}

// Opening a file does not cut it; the old end goes only with the first record written, so files
// that get no record keep their content. The subfilter file is left out here because its header is
// always written.
TEST_F(DesignRun, NegativeProductLeavesExistingListAndResponseFilesAlone) {
    e2e::write_file(dir_.file("list.txt"), "old list\r\n");
    e2e::write_file(dir_.file("resp.txt"), "old response\r\n");
    const DesignFiles files = run("2400", "4", "-1", "0.25");
    expect_clean_exit(files.result);
    EXPECT_EQ(files.list, "old list\r\n");
    EXPECT_EQ(files.resp, "old response\r\n");
}

// The product of the two negatives is 32, so list and response have their usual length. A negative
// M gives no subfilters and turns the signs of the times and of the response's first column.
TEST_F(DesignRun, NegativeMAndLRunTheGridDownward) {
    const DesignFiles files = run("2400", "-4", "-8", "0.25");
    expect_clean_exit(files.result);
    const std::vector<std::string> list = e2e::lines_of(files.list);
    ASSERT_EQ(list.size(), 65u);
    EXPECT_EQ(list.front().substr(0, 24), "   8.00000000000000     ");  // k = -32, t = -32/-4
    EXPECT_EQ(files.poly, header);
    const std::vector<std::string> resp = e2e::lines_of(files.resp);
    ASSERT_EQ(resp.size(), 326u);
    EXPECT_EQ(resp.front(), first_response_line);
    EXPECT_EQ(resp[1].substr(0, 15), "  -14.76923    ");
    EXPECT_EQ(resp.back().substr(0, 15), "  -4800.002    ");
}

// 512 is the largest product the dialogue accepts.
TEST_F(DesignRun, OneSubfilterOfTheLongestPulse) {
    const DesignFiles files = run("2400", "1", "512", "0.25");
    expect_clean_exit(files.result);
    EXPECT_EQ(e2e::lines_of(files.list).size(), 1025u);
    const std::vector<std::string> poly = e2e::lines_of(files.poly);
    ASSERT_EQ(poly.size(), 2u + 1024u);
    EXPECT_EQ(poly[2 + 999].substr(0, 20), "      g[  0][999] = ");
    // The index field is three columns wide, so from 1000 on it shows asterisks instead of the
    // number.
    EXPECT_EQ(poly[2 + 1000].substr(0, 20), "      g[  0][***] = ");
    EXPECT_EQ(poly.back().substr(0, 20), "      g[  0][***] = ");
    EXPECT_EQ(e2e::lines_of(files.resp).size(), 5126u);
}

}  // namespace
