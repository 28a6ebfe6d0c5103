// The program computes its design under flush-to-zero and denormals-are-zero;
// the numeric design tests run under the same mode and give the previous one
// back afterwards, so that other tests in the executable are unaffected.
#pragma once

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "tests/support/program_fp_mode.h"

class DesignFloatingPointMode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(_mm_getcsr() & 0x8040u, 0x8040u) << "flush-to-zero and denormals-are-zero not set";
    }

private:
    test_support::ProgramFloatingPointMode mode_;
};
