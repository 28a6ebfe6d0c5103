// The pulse design phase: the taps and the list file (unit 10), one record
// of the tap's time and value per tap.
#include <cstdint>

#include "design/pulse_math.h"
#include "dialogue/phases.h"
#include "textio/io_item.h"
#include "textio/output.h"

namespace dialogue {

namespace {
}

void design_pulse(double T, std::int32_t M, std::int32_t N, float ALPHA, design::TapTable& g) {
    design::compute_taps(T, M, N, ALPHA, g);
    if (N < 0) return;
    const double Md = design::real_M(M);
    for (std::int32_t k = -N; k <= N; ++k) {
        if (textio::start_list_write(list_unit, textio::real64_item(design::tap_time(k, Md))) != 0) return;
        if (textio::put_next_item(textio::real64_item(g(k), true)) != 0) return;
    }
}

}  // namespace dialogue
