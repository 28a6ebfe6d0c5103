// Real designs' taps for the export tests, and their exports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "design/design.h"
#include "design/export/export.h"
#include "design/pulse_math.h"

namespace {

using namespace design::exports;

struct Taps {
    DesignValues design;
    std::vector<double> g;
    std::vector<double> t;
};

inline Taps design_taps(float fs, std::int32_t m, std::int32_t l, float alpha) {
    const float period = 1.0f / fs;
    const std::int32_t n = m * l;
    design::compute_taps(period, m, n, alpha);
    Taps taps{{fs, m, l, alpha}, {}, {}};
    const double md = design::real_M(m);
    for (std::int32_t k = -n; k <= n; ++k) {
        taps.g.push_back(design::g(k));
        taps.t.push_back(design::tap_time(k, md));
    }
    return taps;
}

inline const Taps& typical() {
    static const Taps taps = design_taps(2400.0f, 4, 8, 0.25f);
    return taps;
}

inline std::string export_text(const Taps& taps, Format format, const Quantised* q, Layout layout = Layout::direct,
                        std::string_view name = default_name) {
    ExportRequest r;
    r.design = taps.design;
    r.taps = taps.g;
    r.t = taps.t;
    r.quantised = q;
    r.format = format;
    r.layout = layout;
    r.name = name;
    r.generator = "rrc test";
    return write_export(r);
}

inline Quantised quantised(const Taps& taps, int bits, Rounding rounding = Rounding::nearest_even) {
    return *quantise(taps.g, {bits, std::nullopt, rounding, Overflow::error}).quantised;
}

}  // namespace
