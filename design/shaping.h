// The filter applied in floating point: symbols shaped by the taps (the
// interpolator) and a received signal filtered again by them (the matched
// filter). One routine for every front end, so that the same symbols give
// the same bits in rrc, in Python and on every machine.
//
// The order of every sum is fixed: terms in ascending tap position (0..2N,
// that is g(-N) first), each product g * x rounded once and added to an
// accumulator that starts at +0.0; no fused multiply-add (the build
// contracts none). Terms whose sample lies outside the input are left out,
// as a zero sample would add nothing but the sign of a zero.
//
// Complex samples are shaped as two real sequences, the real parts and the
// imaginary parts alike: the strides below let a front end pass either
// half of an interleaved array.
#pragma once

#include <cstddef>

#include "design/design.h"

namespace design {

// Samples at data[0], data[stride], ... data[(count-1)*stride].
struct Samples {
    const double* data = nullptr;
    std::size_t count = 0;
    std::size_t stride = 1;
    double operator[](std::size_t i) const { return data[i * stride]; }
};
struct OutputSamples {
    double* data = nullptr;
    std::size_t count = 0;
    std::size_t stride = 1;
    double& operator[](std::size_t i) const { return data[i * stride]; }
};

// The shaped length of `symbols` symbols: symbols*M + 2N, the full
// convolution of the symbols upsampled by M (M-1 zeros after each) with
// the 2N+1 taps. Zero symbols give zero samples.
std::size_t shaped_length(const Parameters& parameters, std::size_t symbols);

// y(n), n = 0 .. symbols*M + 2N - 1, in the polyphase form: with n = q*M + p,
//     y(n) = sum over j = 0, 1, ... with p + j*M <= 2N and 0 <= q - j < symbols
//            of g(p + j*M - N) * s(q - j),
// j ascending, which is ascending tap position. Requires out.count =
// shaped_length(symbols.count) and the design's taps.
void shape(const Design& design, Samples symbols, OutputSamples out);

// The count of symbols that a signal of `samples` samples carries: the
// inverse of shaped_length, ceil((samples - 2N) / M), 0 for samples <= 2N.
std::size_t matched_length(const Parameters& parameters, std::size_t samples);

// The matched filter's value at each symbol's instant, delay 2N:
//     z(k) = (sum over t = 0..2N with 0 <= 2N + k*M - t < samples
//             of g(t - N) * x(2N + k*M - t)) / E,
// t ascending, E = sum over t of g(t - N)^2 (t ascending): the pair's
// centre, so that a noiseless link gives the symbols back within the
// pair's ISI. Requires out.count = matched_length(signal.count).
void match(const Design& design, Samples signal, OutputSamples out);

// The matched filter's output at every sample from the first symbol's
// instant on: out(i) = z at instant 2N + i, the same sum divided by E, so
// that out(k*M) is match's z(k) bit for bit. Requires out.count at most
// signal.count (M values a symbol: matched_length(signal.count) * M).
void match_every_sample(const Design& design, Samples signal, OutputSamples out);

// E above: the taps' energy, the matched pair's value at its centre.
double pair_centre(const Design& design);

}  // namespace design
