// The program computes its design under flush-to-zero and denormals-are-zero;
// the numeric design tests run under the same mode and give the previous one
// back afterwards, so that other tests in the executable are unaffected.
#pragma once

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "platform/platform.h"

class DesignFloatingPointMode : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = _mm_getcsr();
        platform::set_floating_point_mode();
        ASSERT_EQ(_mm_getcsr() & 0x8040u, 0x8040u) << "flush-to-zero and denormals-are-zero not set";
    }
    void TearDown() override { _mm_setcsr(saved_); }

private:
    unsigned saved_ = 0;
};
