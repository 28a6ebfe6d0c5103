// Real designs' taps for the export tests, and their exports.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "design/design.h"
#include "design/export/export.h"

namespace {

using namespace design::exports;

// Computes one design through the library and copies its taps, times and polyphase rows into
// vectors, so tests can use them after the library's own object is gone. The other helpers take
// this struct, either to quantise the taps or to export them as text.
struct Taps {
    design::Values design;
    std::vector<double> g;
    std::vector<double> t;
    std::vector<double> polyphase;  // the library's M x (2L+1) rows
};

// A failed design is recorded by EXPECT, which does not stop the function.
inline Taps design_taps(float fs, std::int32_t m, std::int32_t l, float alpha) {
    std::unique_ptr<design::Design> d = design::new_design();
    EXPECT_EQ(design::compute_design({fs, m, l, alpha}, *d), design::Status::ok);
    Taps taps{{fs, m, l, alpha}, {}, {}, {}};
    taps.g.assign(d->taps().begin(), d->taps().end());
    taps.t.assign(d->times().begin(), d->times().end());
    // Rows go end to end, so row i, column c is at i * (2L + 1) + c.
    for (std::int32_t i = 0; i < m; ++i) {
        taps.polyphase.insert(taps.polyphase.end(), d->polyphase_row(i).begin(), d->polyphase_row(i).end());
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

// F is left to quantise; the request must succeed, since its result is dereferenced.
inline Quantised quantised(const Taps& taps, int bits, Rounding rounding = Rounding::nearest_even) {
    return *quantise(taps.g, {bits, std::nullopt, rounding, Overflow::error}).quantised;
}

}  // namespace
