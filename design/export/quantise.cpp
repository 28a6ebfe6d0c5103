#include "design/export/quantise.h"

#include <cmath>

namespace design::exports {

namespace {

constexpr std::string_view rounding_names[] = {"nearest-even", "nearest-away", "floor", "toward-zero"};
constexpr std::string_view overflow_names[] = {"error", "saturate"};

// The B-bit range [-2^(B-1), 2^(B-1) - 1], exact in double for B <= 32.
struct Range {
    double low;
    double high;
};
Range range_of(int bits) {
    const double half = std::ldexp(1.0, bits - 1);
    return {-half, half - 1.0};
}

bool fits(double rounded, Range range) { return rounded >= range.low && rounded <= range.high; }

}  // namespace

std::string_view rounding_name(Rounding rounding) { return rounding_names[static_cast<int>(rounding)]; }

std::optional<Rounding> rounding_from_name(std::string_view name) {
    for (int i = 0; i < 4; ++i) {
        if (rounding_names[i] == name) return static_cast<Rounding>(i);
    }
    return std::nullopt;
}

std::string_view overflow_name(Overflow overflow) { return overflow_names[static_cast<int>(overflow)]; }

std::optional<Overflow> overflow_from_name(std::string_view name) {
    for (int i = 0; i < 2; ++i) {
        if (overflow_names[i] == name) return static_cast<Overflow>(i);
    }
    return std::nullopt;
}

double round_to_integer(double x, Rounding rounding) {
    // floor and trunc are exact and ignore the rounding mode. For |x| < 2^52
    // the fraction x - floor(x) is exact (both share x's exponent range and
    // the difference has fewer bits than x); from 2^52 on x is an integer
    // and the fraction is 0.
    const double below = std::floor(x);
    switch (rounding) {
        case Rounding::floor:
            return below;
        case Rounding::toward_zero:
            return std::trunc(x);
        case Rounding::nearest_even:
        case Rounding::nearest_away: {
            const double fraction = x - below;
            if (fraction < 0.5) return below;
            if (fraction > 0.5) return below + 1.0;
            if (rounding == Rounding::nearest_away) return x < 0 ? below : below + 1.0;
            return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
        }
    }
    return below;
}

std::optional<int> largest_fitting_frac(std::span<const double> taps, int bits, Rounding rounding) {
    // Fitting is monotone in F: if R(x) fits then so does R(x/2), since
    // halving moves x toward 0 and both bounds are integers with low < 0 < high.
    const Range range = range_of(bits);
    for (int frac = max_frac; frac >= 0; --frac) {
        bool all_fit = true;
        for (double g : taps) {
            if (!fits(round_to_integer(std::ldexp(g, frac), rounding), range)) {
                all_fit = false;
                break;
            }
        }
        if (all_fit) return frac;
    }
    return std::nullopt;
}

QuantiseOutcome quantise(std::span<const double> taps, const QuantiseRequest& request) {
    Quantised out;
    out.bits = request.bits;
    out.rounding = request.rounding;
    out.overflow = request.overflow;
    out.frac = request.frac ? *request.frac : largest_fitting_frac(taps, request.bits, request.rounding).value_or(0);
    const Range range = range_of(request.bits);
    out.q.reserve(taps.size());
    for (std::size_t i = 0; i < taps.size(); ++i) {
        double rounded = round_to_integer(std::ldexp(taps[i], out.frac), request.rounding);
        if (!fits(rounded, range)) {
            if (request.overflow == Overflow::error) {
                return {std::nullopt, QuantiseOverflow{i, taps[i], rounded, out.frac}};
            }
            rounded = rounded < range.low ? range.low : range.high;
            ++out.clamped;
        }
        out.q.push_back(static_cast<std::int64_t>(rounded));
    }
    return {std::move(out), {}};
}

}  // namespace design::exports
