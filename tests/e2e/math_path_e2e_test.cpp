// The design files must not depend on which processor path the C library
// would take: the largest design run with the C library's AVX, AVX2 and FMA
// paths masked gives the same three files, byte for byte, as a plain run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace
