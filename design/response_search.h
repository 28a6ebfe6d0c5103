// The searches of the figures on the response: the highest value of s H on
// an interval of frequencies (s = +1 or -1), the first frequency where H
// falls to a level, and the first local minimum of |H|. Each brackets from
// the scan (response_scan.h) with bounds that cannot miss an extreme (see
// response_search.cpp), locates by Newton's method in double and evaluates
// the deciding values accurately.
#pragma once

#include <optional>

#include "design/response_evaluation.h"
#include "design/response_scan.h"

namespace design {

struct Extreme {
    dd::Pair value;  // the highest s H (|H|), accurately
    double f = 0.0;  // where
};

// The highest s H(f) on [f_lo, f_hi] (f_lo <= f_hi), given the accurate
// values at both ends; the highest |H(f)| for s = 0.
Extreme highest(const ResponseEvaluation& response, const Scan& scan, double sign, double f_lo, double f_hi,
                const AccurateValue& at_lo, const AccurateValue& at_hi);

// The lowest f in (0, f_top] where H(f) <= target, target below H(0) > 0:
// the nearest double to the crossing, or none.
std::optional<double> first_fall_to(const ResponseEvaluation& response, const Scan& scan, dd::Pair target,
                                    double f_top, const AccurateValue& at_zero, const AccurateValue& at_top);

// The first local minimum of |H| in (f_lo, f_hi), or none.
std::optional<double> first_null(const ResponseEvaluation& response, const Scan& scan, double f_lo, double f_hi,
                                 const AccurateValue& at_lo, const AccurateValue& at_hi);

}  // namespace design
