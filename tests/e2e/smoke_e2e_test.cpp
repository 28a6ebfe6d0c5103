/*
 * Runs the program once, giving it empty input.
 */
#include <gtest/gtest.h>

#include "run_program.h"

TEST(Binary, Runs) {
    e2e::TempDir dir;
    e2e::RunResult result = e2e::run_program(dir.path(), "");
    // Nonzero exit statuses pass too.
    EXPECT_GE(result.status, 0);
}
