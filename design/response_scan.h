// The scan of the response: H and dH/dx at the P points x_k = 2 pi k / P,
// k = 0..P/2 + 1 (a little past pi, where the search may end), all at once
// by one complex FFT of our own (of size P/2, the input being real). P is the smallest power of two >= 16 N, so
// the scan step h = 2 pi / P is at most pi / (8 N).
#pragma once

#include <cstdint>

#include "design/response_evaluation.h"
#include "design/storage.h"

namespace design {

// The scan's P for taps of N a side: the smallest power of two >= 16 N
// (at least 16).
std::int64_t scan_size(std::int64_t N);

// Working storage for a scan of size P, sized by size_for (about 26 P
// bytes: 210 KB for N = 512, 3.4 MB for N = 8192).
struct ScanStorage {
    Storage<double> re;  // the half-size transform, P/2
    Storage<double> im;
    Storage<double> H;   // P/2 + 2
    Storage<double> D;
    Storage<double> twiddle_cos;  // P/2
    Storage<double> twiddle_sin;
    Storage<double> arguments;    // P/4 + 1

    // Sized for taps of N a side; false without the memory.
    bool size_for(std::int64_t N);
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

// Scans the response of `response` into `storage`, sized for its N.
Scan scan_response(const ResponseEvaluation& response, ScanStorage& storage);

}  // namespace design
