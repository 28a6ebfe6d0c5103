// The frequency response phase: the level in decibels relative to the level
// at zero frequency, one record per point of the grid, on unit 11.
#include <cstdint>

#include "design/design.h"
#include "design/pulse_math.h"
#include "design/response_math.h"
#include "textio/io_item.h"
#include "textio/output.h"

namespace design {

namespace {
constexpr std::int32_t response_unit = 11;
}

void write_response(float FS, double T, std::int32_t M, std::int32_t N) {
    const ResponseGrid grid = response_grid(FS, M, N);
    if (grid.NF < 1) return;
    const double Md = real_M(M);
    double reference = 0.0;
    float F = 0.0f;
    for (std::int64_t n = 0; n < grid.NF; ++n) {
        const double level = level_at(F, T, Md, N);
        if (F == 0.0f) reference = level;
        if (textio::start_list_write(response_unit, textio::real32_item(F)) != 0) return;
        if (textio::put_next_item(textio::real64_item(level - reference, true)) != 0) return;
        F = F + grid.DF;
    }
}

}  // namespace design
