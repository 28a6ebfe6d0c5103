// A new file in a directory that refuses to create it: access is denied,
// not "file not found", although the read-only retry finds no file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

TEST(UnwritableDirectory, ANewFileThereIsRefusedWithPermissionDenied) {
    struct Case {
        std::string list, poly;
        int unit;
        std::string refused;
    };
    const Case cases[] = {{"ro/list.txt", "poly.txt", 10, "ro/list.txt"},
                          {"list.txt", "ro/poly.txt", 8, "ro/poly.txt"}};
    for (const Case& c : cases) {
        e2e::TempDir dir;
        ASSERT_EQ(mkdir(dir.file("ro").c_str(), 0555), 0);
        ASSERT_EQ(chmod(dir.file("ro").c_str(), 0555), 0);
        e2e::RunOptions options;
        options.as_unprivileged_user = true;  // the owner's rights would let root create it
        e2e::RunResult result =
            e2e::run_program(dir.path(), e2e::answers(c.list, c.poly, "resp.txt", "2400", "4", "8", "0.25"), options);
        const std::string line = "quill: severe (9): permission to access file denied, unit " + std::to_string(c.unit) +
                                 ", file " + e2e::program_path(dir.file(c.refused)) + "\r\n";
        EXPECT_EQ(result.status, 9) << result.err;
        EXPECT_EQ(result.err.substr(0, line.size()), line);
        EXPECT_EQ(result.err.substr(line.size(), e2e::traceback_header.size()), e2e::traceback_header);
        EXPECT_FALSE(e2e::file_exists(dir.file(c.refused)));
        EXPECT_FALSE(e2e::file_exists(dir.file("resp.txt")));
    }
}

}  // namespace
