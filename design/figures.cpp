// The figures: a scan of the level over [0, M FS/2], a bisection for the
// -3 dB point, golden-section refinement of the extremes, and the matched
// pair's samples for the intersymbol interference.
#include "design/figures.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

#include "crmath/crmath.h"
#include "design/pulse_isi.h"
#include "design/storage.h"

namespace design {

namespace {

constexpr double two_pi = 6.283185307179586;  // the double nearest 2 pi
// Brackets and searches end when narrower than this many FS.
constexpr double narrowest = 1e-9;
// Scan extremes within this many dB of the best are refined.
constexpr double refine_margin_db = 0.01;
// 1/phi = (sqrt 5 - 1)/2, the golden section's shrink factor per step.
constexpr double inverse_phi = 0.6180339887498949;

// The amplitude at many frequencies, with the cosines of each taken side
// by side (bit for bit the cosines one by one).
class Response {
public:
    // `cosines` holds N doubles.
    Response(std::span<const double> taps, double T, std::int32_t M, double* cosines)
        : taps_(taps), N_((static_cast<std::int64_t>(taps.size()) - 1) / 2), T_(T), Md_(M), cosines_(cosines) {
        H0_ = amplitude(0.0);
    }

    double amplitude(double f) {
        const double x = ((two_pi * f) * T_) / Md_;
        for (std::int64_t j = 1; j <= N_; ++j) cosines_[j - 1] = static_cast<double>(j) * x;
        crmath::cos_many(cosines_, cosines_, static_cast<std::size_t>(N_));
        double S = 0.0;
        for (std::int64_t j = 1; j <= N_; ++j) S += g(j) * cosines_[j - 1];
        return g(0) + 2.0 * S;
    }

    double level(double f) { return 20.0 * crmath::log10(std::fabs(amplitude(f) / H0_)); }

private:
    double g(std::int64_t k) const { return taps_[static_cast<std::size_t>(k + N_)]; }

    std::span<const double> taps_;
    std::int64_t N_;
    double T_;
    double Md_;
    double* cosines_;
    double H0_ = 0.0;
};

// The levels at the scan points f_i = top (i / count), i = 0..count.
struct Scan {
    double top = 0.0;
    std::int64_t count = 0;
    double* level = nullptr;
    double frequency(std::int64_t i) const { return top * (static_cast<double>(i) / static_cast<double>(count)); }
};

// A frequency and its level.
struct Point {
    double f;
    double level;
};

// Points of an interval, in working storage.
struct Points {
    Point* point;
    std::size_t count = 0;
    std::size_t size() const { return count; }
    const Point& operator[](std::size_t k) const { return point[k]; }
    void push_back(Point p) { point[count++] = p; }
};

// Working storage for taps of N a side, sized by N: too much for a small
// stack, so taken from the heap once. The scan has 80 (2N+1) intervals.
struct Scratch {
    Storage<double> cosines;
    Storage<double> level;
    Storage<Point> point;

    bool size_for(std::int64_t N) {
        const std::size_t scan_points = static_cast<std::size_t>(5 * scan_points_per_grid_step * (2 * N + 1) + 1);
        return cosines.resize(static_cast<std::size_t>(N > 0 ? N : 1)) && level.resize(scan_points) &&
               point.resize(scan_points + 2);
    }
};

// The scan points within [lo, hi] with lo and hi themselves in front and
// behind (each only once when it is a scan point).
Points points_within(const Scan& scan, Response& response, double lo, double hi, Point* storage) {
    Points points{storage};
    points.push_back({lo, response.level(lo)});
    for (std::int64_t i = 0; i <= scan.count; ++i) {
        const double f = scan.frequency(i);
        if (f > lo && f < hi) points.push_back({f, scan.level[i]});
    }
    if (hi > lo) points.push_back({hi, response.level(hi)});
    return points;
}

// The largest of sign * level within [lo, hi], for points[first..]: a
// golden-section search in [points[k-1].f, points[k+1].f] for each interior
// local extreme within the margin of the best scan value; ends count as
// they are. Gives sign * level at the extreme.
double extreme(Response& response, const Points& points, std::size_t first, double sign, double FS) {
    double best = -INFINITY;
    for (std::size_t k = first; k < points.size(); ++k) best = std::fmax(best, sign * points[k].level);
    double refined = best;
    for (std::size_t k = first + 1; k + 1 < points.size(); ++k) {
        const double here = sign * points[k].level;
        if (!(here >= sign * points[k - 1].level && here >= sign * points[k + 1].level)) continue;
        if (!(here >= best - refine_margin_db)) continue;
        double a = points[k - 1].f;
        double b = points[k + 1].f;
        double c = b - inverse_phi * (b - a);
        double d = a + inverse_phi * (b - a);
        double fc = sign * response.level(c);
        double fd = sign * response.level(d);
        while (b - a > narrowest * FS) {
            if (fc >= fd) {
                b = d;
                d = c;
                fd = fc;
                c = b - inverse_phi * (b - a);
                fc = sign * response.level(c);
            } else {
                a = c;
                c = d;
                fc = fd;
                d = a + inverse_phi * (b - a);
                fd = sign * response.level(d);
            }
        }
        refined = std::fmax(refined, std::fmax(fc, fd));
    }
    return refined;
}

Figure present(double value) {
    if (!std::isfinite(value)) return {false, 0.0, "not finite"};
    return {true, value, ""};
}

Figure absent(const char* reason) { return {false, 0.0, reason}; }

Figure minus3db(const Scan& scan, Response& response, double FS) {
    for (std::int64_t i = 1; i <= scan.count; ++i) {
        if (!(scan.level[i] <= -3.0)) continue;
        double lo = scan.frequency(i - 1);
        double hi = scan.frequency(i);
        while (hi - lo > narrowest * FS) {
            const double mid = lo + (hi - lo) / 2.0;
            if (response.level(mid) <= -3.0)
                hi = mid;
            else
                lo = mid;
        }
        return present(lo + (hi - lo) / 2.0);
    }
    return absent("the level stays above -3 dB up to M*FS/2");
}

Figure passband_ripple(const Scan& scan, Response& response, double edge, double FS, Point* storage) {
    const Points points = points_within(scan, response, 0.0, edge, storage);
    const double highest = extreme(response, points, 0, 1.0, FS);
    const double lowest = -extreme(response, points, 0, -1.0, FS);
    return present(highest - lowest);
}

Figure stopband(const Scan& scan, Response& response, double edge, double FS, Point* storage) {
    if (!(edge < scan.top)) return absent("no stop band below M*FS/2");
    const Points points = points_within(scan, response, edge, scan.top, storage);
    return present(-extreme(response, points, 0, 1.0, FS));
}

Figure sidelobes(const Scan& scan, Response& response, double edge, double FS, Point* storage) {
    if (!(edge < scan.top)) return absent("no stop band below M*FS/2");
    const Points points = points_within(scan, response, edge, scan.top, storage);
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
        if (points[k].level < points[k - 1].level && points[k].level <= points[k + 1].level) {
            return present(-extreme(response, points, k + 1, 1.0, FS));
        }
    }
    return absent("no null above the stop-band edge");
}

// The matched pair at lag s: sum over i ascending of g(i) g(s - i).
double matched_pair(std::span<const double> taps, std::int64_t N, std::int64_t s) {
    const std::int64_t from = s - N > -N ? s - N : -N;
    const std::int64_t to = s + N < N ? s + N : N;
    double sum = 0.0;
    for (std::int64_t i = from; i <= to; ++i)
        sum += taps[static_cast<std::size_t>(i + N)] * taps[static_cast<std::size_t>(s - i + N)];
    return sum;
}

void intersymbol_interference(std::span<const double> taps, std::int64_t N, std::int32_t M, Figures& figures) {
    const double centre = matched_pair(taps, N, 0);
    double largest = 0.0;
    double squares = 0.0;
    for (std::int64_t s = -(2 * N / M) * M; s <= 2 * N; s += M) {
        if (s == 0) continue;
        const double p = matched_pair(taps, N, s);
        largest = std::fmax(largest, std::fabs(p));
        squares += p * p;
    }
    if (!(largest > 0.0) || !(centre != 0.0)) {
        figures.isi_peak_db = absent("no matched-pair sample off the centre is nonzero");
        figures.isi_total_db = figures.isi_peak_db;
        return;
    }
    figures.isi_peak_db = present(20.0 * crmath::log10(largest / std::fabs(centre)));
    figures.isi_total_db = present(10.0 * crmath::log10(squares / (centre * centre)));
}

}  // namespace

double amplitude_at(std::span<const double> taps, double T, std::int32_t M, double f) {
    Storage<double> cosines;
    if (!cosines.resize(taps.size() / 2 + 1)) return NAN;
    Response response(taps, T, M, cosines.data());
    return response.amplitude(f);
}

Status compute_figures(std::span<const double> taps, float FS, double T, std::int32_t M, std::int32_t L, float ALPHA,
                       Figures& out) {
    const std::unique_ptr<Scratch> scratch(new (std::nothrow) Scratch);
    if (!scratch || !scratch->size_for((static_cast<std::int64_t>(taps.size()) - 1) / 2)) return Status::out_of_memory;
    Figures figures;
    figures.FS = FS;
    figures.M = M;
    figures.L = L;
    figures.ALPHA = ALPHA;
    figures.taps = static_cast<std::int64_t>(taps.size());
    const std::int64_t N = (figures.taps - 1) / 2;
    figures.g0 = taps[static_cast<std::size_t>(N)];
    for (double g : taps) {
        figures.dc_gain += g;
        figures.tap_energy += g * g;
    }
    const double fs = FS;
    const double alpha = ALPHA;
    const double top = static_cast<double>(M) * fs / 2.0;
    figures.noise_bandwidth = present(top * figures.tap_energy / (figures.dc_gain * figures.dc_gain));

    Response response(taps, T, M, scratch->cosines.data());
    Scan scan;
    scan.top = top;
    scan.count = 5 * scan_points_per_grid_step * figures.taps;
    scan.level = scratch->level.data();
    for (std::int64_t i = 0; i <= scan.count; ++i) scan.level[i] = response.level(scan.frequency(i));

    const double stop_edge = (1.0 + alpha) * fs / 2.0;
    figures.minus3db_frequency = minus3db(scan, response, fs);
    figures.passband_ripple_db = passband_ripple(scan, response, (1.0 - alpha) * fs / 2.0, fs, scratch->point.data());
    figures.stopband_attenuation_db = stopband(scan, response, stop_edge, fs, scratch->point.data());
    figures.sidelobe_attenuation_db = sidelobes(scan, response, stop_edge, fs, scratch->point.data());
    intersymbol_interference(taps, N, M, figures);
    out = figures;
    return Status::ok;
}

Status compute_figures(const Design& design, Figures& out) {
    const Parameters& p = design.parameters;
    const Status status = compute_figures(design.taps(), p.FS, p.T, p.M, p.L, p.ALPHA, out);
    if (status == Status::ok && design.choices.shape == Shape::full) pulse_intersymbol_interference(design.taps(), p.M, out);
    return status;
}

}  // namespace design
