// The scan of the response: H and dH/dx at the P points x_k = 2 pi k / P,
// k = 0..P/2 + 1 (a little past pi, where the search may end), all at once
// by one complex FFT of our own (of size P/2, the input being real). P is the smallest power of two >= 16 N, so
// the scan step h = 2 pi / P is at most pi / (8 N).
#pragma once

#include <cstdint>

#include "design/response_evaluation.h"

namespace design {

// The largest P: 16 max_tap_index.
inline constexpr std::int64_t max_scan_size = 8192;

struct ScanStorage {
    double re[max_scan_size / 2];  // the half-size transform
    double im[max_scan_size / 2];
    double H[max_scan_size / 2 + 2];
    double D[max_scan_size / 2 + 2];
    double twiddle_cos[max_scan_size / 2];
    double twiddle_sin[max_scan_size / 2];
    double arguments[max_scan_size / 4 + 1];
};

struct Scan {
    std::int64_t P = 0;
    double step = 0.0;   // 2 pi / P, in x
    const double* H = nullptr;  // H(x_k)
    const double* D = nullptr;  // dH/dx (x_k)
    double error_H = 0.0;       // the largest error of H[k]
    double error_D = 0.0;       // and of D[k]
    std::int64_t last = 0;      // the last usable k, P/2 + 1
    double x(std::int64_t k) const { return step * static_cast<double>(k); }
};

// Scans the response of `response` into `storage`.
Scan scan_response(const ResponseEvaluation& response, ScanStorage& storage);

}  // namespace design
