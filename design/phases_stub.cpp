// Placeholder until the design phases land.
#include "design/design.h"

namespace design {
double tap_storage[2 * max_tap_index + 1];
void design_pulse(double, std::int32_t, std::int32_t, float) {}
void write_subfilters(std::int32_t, std::int32_t) {}
void write_response(float, double, std::int32_t, std::int32_t) {}
}  // namespace design
