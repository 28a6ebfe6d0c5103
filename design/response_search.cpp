// Why the searches cannot miss an extreme.
//
// H is a trigonometric polynomial of degree N in x. Its derivatives are
// bounded by the coefficients: |H^(k)(x)| <= 2 sum j^k |g(j)| = A_k.
// (Bernstein's inequality bounds them by N^k max|H| as well; the sums need
// no bound on max|H| and are at most N^k A_0, far less for decaying taps.)
// On an interval [a, b] of width h, with t = (x - a)/h, the cubic Hermite
// interpolant of H, H' at a and b,
//     p(t) = H(a) h00 + H(b) h01 + h H'(a) h10 + h H'(b) h11,
// h00 + h01 = 1, 0 <= h10 = t (1-t)^2 <= 4/27, -4/27 <= h11 = t^2 (t-1) <= 0,
// differs from H by at most A_4 h^4 / 384. So on [a, b], for s = +-1,
//     s H <= max(s H(a), s H(b)) + (4/27) h (max(s H'(a), 0) + max(-s H'(b), 0))
//            + A_4 h^4 / 384 + (the errors of the four values),
// and an interval whose bound is below a value already found holds no
// higher one. With the scan step h <= pi / (8N), A_4 h^4/384 <= 6.2e-5 A_0
// (and far less for decaying taps), and the Hermite term is about 0.1 times
// the lobe's height: an interval is passed over unless its ends come within
// about 1 dB of the best.
//
// An interval that cannot be passed over is decided thus:
//   - s H' changes sign from + to - (beyond the values' errors): it holds
//     a local maximum, located by Newton's method on H';
//   - s H' has one sign at both ends and |s H'(a) + s H'(b)| exceeds
//     A_2 h (beyond errors): H' keeps that sign throughout (s H' cannot
//     move by more than A_2 h/2 from the mean of the ends' slopes), so the
//     highest value is at an end, which belongs to the neighbour or is the
//     end of the search;
//   - s H'' is negative throughout (its larger end value plus A_3 h/2 is
//     negative, beyond errors): s H' falls, so the interval's highest
//     value is at one point, an end or the one zero of H' (Newton);
//   - s H'' is positive throughout: the highest value is at an end;
//   - otherwise it is halved (the midpoint evaluated directly) and each
//     half decided the same way, the bound improving 16-fold per halving.
// The curvature tests end the halving at flat extremes, where the values
// come within their errors of each other and no bound could separate them.
// The first fall to a level is searched in order from the low end with the
// same bound taken from below. The first local minimum of |H| is the first
// scan interval where H changes sign or s H' turns from - to +: one that
// the scan steps over would need H' to vanish twice within one step, in a
// wiggle of |H| below A_2 h^2 / 8, and is not seen.
#include "design/response_search.h"

#include <cstdint>

namespace design {

namespace {

constexpr double unit_roundoff = 0x1p-53;
constexpr int deepest = 48;
constexpr int most_halvings = 4000;

struct Node {
    double x;
    double H;
    double D;
    double D2 = unknown;  // d2H/dx2 where evaluated
    static constexpr double unknown = 1e308;
};

// A place that may hold the highest s H: its fast value, that value's error
// bound, and for a peak its bracket (lo < hi) and its s.
struct Candidate {
    double x;
    double value;
    double error;
    double lo;
    double hi;
    double s;
};

double max(double a, double b) { return a > b ? a : b; }
double min(double a, double b) { return a < b ? a : b; }
double magnitude(double a) { return a < 0.0 ? -a : a; }

class Searcher {
public:
    Searcher(const ResponseEvaluation& response, const Scan& scan) : response_(response), scan_(scan) {
        eH_ = max(scan.error_H, response.fast_error_H());
        eD_ = max(scan.error_D, response.fast_error_D());
        eD2_ = response.fast_error_D2();
        eHf_ = response.fast_error_H();
    }

    Node grid(std::int64_t k) const { return {scan_.x(k), scan_.H[k], scan_.D[k]}; }
    Node fast(double x) const {
        const FastValue v = response_.fast(x);
        return {x, v.H, v.D, v.D2};
    }
    void with_curvature(Node& n) const {
        if (n.D2 == Node::unknown) n.D2 = response_.fast(n.x).D2;
    }
    Node node(double x, const AccurateValue& v) const { return {x, v.H.hi, v.D}; }

    // The grid's indices strictly inside (x_lo, x_hi).
    std::int64_t first_inside(double x_lo) const {
        std::int64_t k = static_cast<std::int64_t>(x_lo / scan_.step);
        while (k > 0 && scan_.x(k) > x_lo) --k;
        while (scan_.x(k) <= x_lo) ++k;
        return k;
    }

    double remainder(double h) const { return response_.A4() * ((h * h) * (h * h)) / 384.0; }

    double upper(const Node& a, const Node& b, double s) const {
        const double h = b.x - a.x;
        const double hermite = (4.0 / 27.0) * h * (max(s * a.D, 0.0) + max(-s * b.D, 0.0));
        const double u = max(s * a.H, s * b.H) + hermite + remainder(h) + eH_ + (8.0 / 27.0) * h * eD_;
        return u + 8.0 * unit_roundoff * magnitude(u) + 8.0 * unit_roundoff * response_.A0();
    }

    // The bound above for |H|: the larger of those for H and -H.
    double upper_magnitude(const Node& a, const Node& b) const {
        const double h = b.x - a.x;
        const double hermite = (4.0 / 27.0) * h * (magnitude(a.D) + magnitude(b.D));
        const double u = max(magnitude(a.H), magnitude(b.H)) + hermite + remainder(h) + eH_ + (8.0 / 27.0) * h * eD_;
        return u + 8.0 * unit_roundoff * magnitude(u) + 8.0 * unit_roundoff * response_.A0();
    }

    double lower(const Node& a, const Node& b) const {
        const double h = b.x - a.x;
        const double hermite = (4.0 / 27.0) * h * (max(-a.D, 0.0) + max(b.D, 0.0));
        const double l = min(a.H, b.H) - hermite - remainder(h) - eH_ - (8.0 / 27.0) * h * eD_;
        return l - 8.0 * unit_roundoff * magnitude(l) - 8.0 * unit_roundoff * response_.A0();
    }

    // s H' keeps one sign throughout [a, b].
    bool monotone(const Node& a, const Node& b, double s) const {
        const double h = b.x - a.x;
        const double sum = s * a.D + s * b.D;
        const double spread = response_.A2() * h * (1.0 + 8.0 * unit_roundoff) + 2.0 * eD_;
        return (s * a.D < 0.0 && s * b.D < 0.0 && sum + spread < 0.0) ||
               (s * a.D > 0.0 && s * b.D > 0.0 && sum - spread > 0.0);
    }

    bool falls(const Node& a, const Node& b, double s) const { return s * a.D > eD_ && s * b.D < -eD_; }

    // A zero of s H' in (lo, hi) where s H' falls through zero (a local
    // maximum of s H), from x: Newton's method kept inside a shrinking
    // bracket, until a step is below `tolerance` times x. The bracket is
    // left in lo and hi.
    Node polish(double x, double& lo, double& hi, double s, double tolerance) const {
        if (!(x > lo && x < hi)) x = lo + (hi - lo) / 2.0;
        FastValue v = response_.fast(x);
        for (int i = 0; i < 60; ++i) {
            const double sd = s * v.D;
            if (sd > 0.0)
                lo = x;
            else if (sd < 0.0)
                hi = x;
            else
                break;
            double next = x - v.D / v.D2;
            if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2.0;
            const bool done = magnitude(next - x) <= tolerance * magnitude(x) || next == lo || next == hi;
            x = next;
            v = response_.fast(x);
            if (done) break;
        }
        return {x, v.H, v.D, v.D2};
    }

    // The peak in (a, b) to the last bits, from the secant of H'.
    Node peak(const Node& a, const Node& b, double s) const {
        double lo = a.x, hi = b.x;
        return polish(a.x - a.D * (b.x - a.x) / (b.D - a.D), lo, hi, s, 2.0 * unit_roundoff);
    }

    // The peak in (a, b), located roughly (to 2^-26): enough to tell
    // whether it can be the highest; the ones that can are polished to the
    // last bits before their accurate value is taken.
    void add_peak(const Node& a, const Node& b, double s) {
        double lo = a.x, hi = b.x;
        const Node p = polish(a.x - a.D * (b.x - a.x) / (b.D - a.D), lo, hi, s, 0x1p-26);
        // s H at p falls short of the peak's by about D^2 / (2 |D2|); four
        // times that, and the evaluation's error, bound the shortfall.
        const double curvature = magnitude(p.D2);
        const double short_by = curvature > 0.0 ? 2.0 * p.D * p.D / curvature : magnitude(p.D) * (hi - lo);
        add_candidate(p.x, s * p.H, eHf_ + short_by, lo, hi, s);
    }

    // A zero of H - level in (a, b), where H(a) > level > H(b) (or the
    // reverse): Newton's method in a shrinking bracket.
    double root(const Node& a, const Node& b, double level) const {
        double lo = a.x, hi = b.x;
        const double down = a.H > b.H ? 1.0 : -1.0;  // H - level is positive at lo when down
        double x = a.x + (a.H - level) * (b.x - a.x) / (a.H - b.H);
        if (!(x > lo && x < hi)) x = lo + (hi - lo) / 2.0;
        for (int i = 0; i < 80; ++i) {
            const FastValue v = response_.fast(x);
            const double r = down * (v.H - level);
            if (r > 0.0)
                lo = x;
            else if (r < 0.0)
                hi = x;
            else
                break;
            double next = x - (v.H - level) / v.D;
            if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2.0;
            if (magnitude(next - x) <= 2.0 * unit_roundoff * magnitude(x) || next == lo || next == hi) {
                x = next;
                break;
            }
            x = next;
        }
        return x;
    }

    // ---- the highest s H ------------------------------------------------------

    void decide(Node a, Node b, double s, int depth) {
        if (upper(a, b, s) < best_) return;
        if (monotone(a, b, s)) return;
        if (falls(a, b, s)) {
            add_peak(a, b, s);
            return;
        }
        with_curvature(a);
        with_curvature(b);
        const double bend = response_.A3() * (b.x - a.x) / 2.0 * (1.0 + 8.0 * unit_roundoff) + eD2_;
        if (max(s * a.D2, s * b.D2) + bend < 0.0) {
            // At an end where s H' is clearly away from zero, the end is
            // not a local maximum (s H rises beyond it, in the neighbour,
            // or it is the end of the search, counted already).
            if (s * a.D <= 0.0) {
                if (s * a.D >= -eD_) add_candidate(a.x, s * a.H, eH_);
            } else if (s * b.D >= 0.0) {
                if (s * b.D <= eD_) add_candidate(b.x, s * b.H, eH_);
            } else {
                add_peak(a, b, s);
            }
            return;
        }
        if (min(s * a.D2, s * b.D2) - bend > 0.0) return;
        const double mid = a.x + (b.x - a.x) / 2.0;
        if (depth >= deepest || halvings_ >= most_halvings || !(mid > a.x && mid < b.x)) {
            add_candidate(a.x, s * a.H, eH_);
            add_candidate(b.x, s * b.H, eH_);
            return;
        }
        ++halvings_;
        const Node m = fast(mid);
        best_ = max(best_, s * m.H - eHf_);
        decide(a, m, s, depth + 1);
        decide(m, b, s, depth + 1);
    }

    // A place that may hold the highest value: its value and that value's
    // error bound (a scan value's, or a direct evaluation's).
    // A peak's bracket [lo, hi] and sign come with it (lo = hi for a point).
    void add_candidate(double x, double fast_value, double error, double lo = 0.0, double hi = 0.0, double s = 1.0) {
        best_ = max(best_, fast_value - (lo < hi ? eHf_ : error));
        if (candidate_count_ == max_candidates) {
            // no room: keep only those that can still be the highest
            int kept = 0;
            for (int i = 0; i < candidate_count_; ++i)
                if (candidates_[i].value + candidates_[i].error >= best_) candidates_[kept++] = candidates_[i];
            candidate_count_ = kept;
        }
        if (candidate_count_ < max_candidates)
            candidates_[candidate_count_++] = {x, fast_value, error, lo, hi, s};
        else
            decide_candidate({x, fast_value, error, lo, hi, s});  // still no room: decided at once
    }

    void decide_candidate(Candidate c) {
        if (!(c.value + c.error >= best_)) return;
        if (c.lo < c.hi) c.x = polish(c.x, c.lo, c.hi, c.s, 2.0 * unit_roundoff).x;
        evaluate(c.x);
    }

    // s H, or |H| for s = 0.
    static dd::Pair signed_value(double s, dd::Pair H) { return s == 0.0 ? dd::abs(H) : s < 0.0 ? dd::negate(H) : H; }
    static double signed_value(double s, double H) { return s == 0.0 ? magnitude(H) : s * H; }

    // The accurate s H (|H| for s = 0) at x, kept when highest so far.
    void evaluate(double x) {
        double f = response_.f_of(x);
        f = clamp(f, f_lo_, f_hi_);
        const AccurateValue v = response_.accurate(f);
        const dd::Pair value = signed_value(sign_, v.H);
        if (dd::less(result_.value, value)) result_ = {value, f};
    }

    Extreme highest(double s, double f_lo, double f_hi, const AccurateValue& at_lo, const AccurateValue& at_hi) {
        sign_ = s;
        f_lo_ = f_lo;
        f_hi_ = f_hi;
        result_ = {signed_value(s, at_lo.H), f_lo};
        const dd::Pair value_hi = signed_value(s, at_hi.H);
        if (dd::less(result_.value, value_hi)) result_ = {value_hi, f_hi};
        if (!(f_hi > f_lo)) return result_;
        const double x_lo = response_.x_of(f_lo);
        const double x_hi = response_.x_of(f_hi);
        best_ = result_.value.hi;
        candidate_count_ = 0;
        halvings_ = 0;
        const std::int64_t first = first_inside(x_lo);
        std::int64_t last = first;
        while (last <= scan_.last && scan_.x(last) < x_hi) ++last;  // one past
        for (std::int64_t k = first; k < last; ++k) best_ = max(best_, signed_value(s, scan_.H[k]) - eH_);
        Node previous = node(x_lo, at_lo);
        for (std::int64_t k = first; k <= last; ++k) {
            const Node next = k < last ? grid(k) : node(x_hi, at_hi);
            if (s != 0.0) {
                decide(previous, next, s, 0);
            } else if (!(upper_magnitude(previous, next) < best_)) {
                // |H| = max(H, -H): each sign decided against the best |H|
                decide(previous, next, 1.0, 0);
                decide(previous, next, -1.0, 0);
            }
            previous = next;
        }
        for (int i = 0; i < candidate_count_; ++i) decide_candidate(candidates_[i]);
        return result_;
    }

    // ---- the first fall ---------------------------------------------------------

    // The first sub-interval of [a, b] that brackets a fall through level.
    bool first_bracket(const Node& a, const Node& b, double level, int depth, Node& lo, Node& hi) {
        if (lower(a, b) > level) return false;
        const double mid = a.x + (b.x - a.x) / 2.0;
        const bool can_halve = depth < deepest && halvings_ < most_halvings && mid > a.x && mid < b.x;
        if (b.H < level - eH_ && (monotone(a, b, -1.0) || !can_halve)) {
            lo = a;
            hi = b;
            return true;
        }
        if (!can_halve) {
            if (b.H <= level) {
                lo = a;
                hi = b;
                return true;
            }
            return false;
        }
        ++halvings_;
        const Node m = fast(mid);
        return first_bracket(a, m, level, depth + 1, lo, hi) || first_bracket(m, b, level, depth + 1, lo, hi);
    }

    std::optional<double> first_fall(dd::Pair target, double f_top, const AccurateValue& at_zero,
                                     const AccurateValue& at_top) {
        const double x_top = response_.x_of(f_top);
        halvings_ = 0;
        Node previous = node(0.0, at_zero);
        Node lo{}, hi{};
        bool found = false;
        for (std::int64_t k = 1; !found; ++k) {
            const bool end = k > scan_.last || !(scan_.x(k) < x_top);
            const Node next = end ? node(x_top, at_top) : grid(k);
            found = first_bracket(previous, next, target.hi, 0, lo, hi);
            previous = next;
            if (end) break;
        }
        if (!found) return std::nullopt;
        const double f_lo = response_.f_of(lo.x);
        const double f_hi = hi.x == x_top ? f_top : response_.f_of(hi.x);
        double f = response_.f_of(root(lo, hi, target.hi));
        // Newton's steps on the accurate level: each halves the digits'
        // distance to the crossing until the last ulp.
        for (int i = 0; i < 6; ++i) {
            f = f < f_lo ? f_lo : (f > f_hi ? f_hi : f);
            const AccurateValue v = response_.accurate(f);
            const double excess = dd::subtract(v.H, target).hi;
            const double slope = response_.kappa().hi * v.D;
            if (excess == 0.0 || !(slope < 0.0 || slope > 0.0)) break;
            const double next = f - excess / slope;
            if (next == f) break;
            const bool last_ulps = magnitude(next - f) <= 4.0 * unit_roundoff * magnitude(f);
            f = next;
            if (last_ulps && i >= 1) break;
        }
        f = f < f_lo ? f_lo : (f > f_hi ? f_hi : f);
        return f;
    }

    // ---- the first null -------------------------------------------------------

    std::optional<double> first_null(double f_lo, double f_hi, const AccurateValue& at_lo,
                                     const AccurateValue& at_hi) {
        if (!(f_hi > f_lo)) return std::nullopt;
        const double x_lo = response_.x_of(f_lo);
        const double x_hi = response_.x_of(f_hi);
        Node previous = node(x_lo, at_lo);
        for (std::int64_t k = first_inside(x_lo);; ++k) {
            const bool end = k > scan_.last || !(scan_.x(k) < x_hi);
            const Node next = end ? node(x_hi, at_hi) : grid(k);
            const Node& a = previous;
            const Node& b = next;
            if ((a.H > eH_ && b.H < -eH_) || (a.H < -eH_ && b.H > eH_)) return clamp(response_.f_of(root(a, b, 0.0)), f_lo, f_hi);
            // H within its error of zero at a scan point: the null is there
            // (to well within a step; |H| is the error's there).
            if (!end && magnitude(b.H) <= eH_ && magnitude(a.H) > eH_) return clamp(response_.f_of(b.x), f_lo, f_hi);
            const double s = a.H > 0.0 ? 1.0 : -1.0;
            if (s * b.H > 0.0 && falls(a, b, -s)) return clamp(response_.f_of(peak(a, b, -s).x), f_lo, f_hi);
            if (end) return std::nullopt;
            previous = next;
        }
    }

private:
    static double clamp(double f, double lo, double hi) { return f < lo ? lo : (f > hi ? hi : f); }

    static constexpr int max_candidates = 64;

    const ResponseEvaluation& response_;
    const Scan& scan_;
    double eH_ = 0.0;
    double eD_ = 0.0;
    double eD2_ = 0.0;
    double eHf_ = 0.0;  // of a direct evaluation alone
    double best_ = 0.0;
    int halvings_ = 0;
    Candidate candidates_[max_candidates];
    int candidate_count_ = 0;
    double sign_ = 1.0;
    double f_lo_ = 0.0;
    double f_hi_ = 0.0;
    Extreme result_{};
};

}  // namespace

Extreme highest(const ResponseEvaluation& response, const Scan& scan, double sign, double f_lo, double f_hi,
                const AccurateValue& at_lo, const AccurateValue& at_hi) {
    Searcher searcher(response, scan);
    return searcher.highest(sign, f_lo, f_hi, at_lo, at_hi);
}

std::optional<double> first_fall_to(const ResponseEvaluation& response, const Scan& scan, dd::Pair target,
                                    double f_top, const AccurateValue& at_zero, const AccurateValue& at_top) {
    Searcher searcher(response, scan);
    return searcher.first_fall(target, f_top, at_zero, at_top);
}

std::optional<double> first_null(const ResponseEvaluation& response, const Scan& scan, double f_lo, double f_hi,
                                 const AccurateValue& at_lo, const AccurateValue& at_hi) {
    Searcher searcher(response, scan);
    return searcher.first_null(f_lo, f_hi, at_lo, at_hi);
}

}  // namespace design
