// The design files must not depend on which processor path the C library
// would take: the largest design run with the C library's AVX, AVX2 and FMA
// paths masked gives the same three files, byte for byte, as a plain run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

struct Files {
    std::string list;
    std::string poly;
    std::string resp;
};

Files run_largest_design(const e2e::TempDir& dir) {
    const e2e::RunResult result =
        e2e::run_program(dir.path(), e2e::answers("list.txt", "poly.txt", "resp.txt", "2400", "16", "32", "0.25"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    return {e2e::read_file(dir.file("list.txt")), e2e::read_file(dir.file("poly.txt")),
            e2e::read_file(dir.file("resp.txt"))};
}

TEST(MathPath, FilesDoNotDependOnTheCLibrarysProcessorPath) {
    e2e::TempDir plain_dir;
    const Files plain = run_largest_design(plain_dir);

    // The child inherits the environment; this test runs in a process of
    // its own under CTest.
    ASSERT_EQ(setenv("GLIBC_TUNABLES", "glibc.cpu.hwcaps=-AVX2,-FMA,-AVX", 1), 0);
    e2e::TempDir masked_dir;
    const Files masked = run_largest_design(masked_dir);
    unsetenv("GLIBC_TUNABLES");

    EXPECT_EQ(e2e::lines_of(plain.resp).size(), 5126u);
    EXPECT_TRUE(plain.list == masked.list) << "list file differs";
    EXPECT_TRUE(plain.poly == masked.poly) << "subfilter file differs";
    EXPECT_TRUE(plain.resp == masked.resp) << "response file differs";
}

// Levels of the largest run whose last digits the C library's cos and log10
// got wrong on one path or another: each is the value that the taps give
// with every cosine and the logarithm rounded correctly (checked with MPFR).
TEST(MathPath, LevelsAreThoseOfCorrectlyRoundedCosinesAndLogarithms) {
    e2e::TempDir dir;
    const std::vector<std::string> resp = e2e::lines_of(run_largest_design(dir).resp);
    ASSERT_EQ(resp.size(), 5126u);
    struct Line {
        std::size_t number;  // 1-based
        const char* text;
    };
    const Line lines[] = {
        {36, "   131.1219     -3.436538218437590E-006"},   // glibc: ...214884877E-006
        {37, "   134.8682     -5.090719749745176E-006"},   // glibc: ...753297890E-006
        {61, "   224.7803      1.669210796251264E-007"},   // glibc: ...831778400E-007
        {1171, "   4383.234      -133.998705730456     "},  // glibc without FMA: ...729248
    };
    for (const Line& line : lines) EXPECT_EQ(resp[line.number - 1], line.text) << "line " << line.number;
}

}  // namespace
