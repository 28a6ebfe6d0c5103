// The polyphase split of the taps g(-N..N-1) into M subfilters. No I/O.
#pragma once

#include <cstdint>

namespace design {

// The number of coefficients of subfilter i: (M + 2N - 1 - i) / M, truncated
// toward zero; 2L for every subfilter when M >= 1 and L >= 0, and zero or
// negative (no coefficients) when N < 0. Requires M >= 1.
inline std::int64_t subfilter_count(std::int32_t M, std::int32_t N, std::int32_t i) {
    return (static_cast<std::int64_t>(M) + 2 * static_cast<std::int64_t>(N) - 1 - i) / M;
}

// The tap index of coefficient j of subfilter i: i - N + j*M.
inline std::int64_t subfilter_tap(std::int32_t M, std::int32_t N, std::int32_t i, std::int64_t j) {
    return static_cast<std::int64_t>(i) - N + j * M;
}

}  // namespace design
