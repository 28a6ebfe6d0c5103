// The pulse design phase: the taps and the list file (unit 10), one record
// of the tap's time and value per tap.
#include <cstdint>

#include "design/file_records.h"
#include "design/pulse_math.h"
#include "dialogue/phases.h"
#include "dialogue/records_ahead.h"
#include "dialogue/unit_statements.h"

namespace dialogue {

void design_pulse(double T, std::int32_t M, std::int32_t N, float ALPHA, design::TapTable& g) {
    design::compute_taps(T, M, N, ALPHA, g);
}

void write_pulse_list(std::int32_t M, std::int32_t N, const design::TapTable& g) {
    design::write_list_records(ahead_target(list_unit), M, N, g);
}

}  // namespace dialogue
