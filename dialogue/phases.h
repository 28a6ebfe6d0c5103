// The dialogue program: the seven questions, then the three phases that write
// the list, subfilter and response files on units 10, 8 and 11, each record
// as soon as its values are computed.
#pragma once

#include <cstdint>

#include "design/design.h"
#include "design/tap_table.h"

namespace dialogue {

// M*L is accepted when the exact product is at most 512 and it and 2*M*L+1
// fit a 32-bit signed integer. Wider than the library's check_values: the
// dialogue takes M or L zero or negative and designs what follows from them.
bool acceptable_product(std::int32_t M, std::int32_t L);

// The seven questions and the validation loop; gives the accepted set.
design::Parameters run_dialogue();

// Clears g and computes g(-N..N).
void design_pulse(double T, std::int32_t M, std::int32_t N, float ALPHA, design::TapTable& g);
// Writes one list record per tap on the list unit.
void write_pulse_list(std::int32_t M, std::int32_t N, const design::TapTable& g);
// Starts computing the response levels from g(0..N) behind the list and
// subfilter writes (on a worker thread, when one can be started); g must
// not change until write_response has returned. A run that ends before
// write_response drops them.
void start_response_levels(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g);
// Writes the subfilter file (subfilter unit) from g.
void write_subfilters(std::int32_t M, std::int32_t N, const design::TapTable& g);
// Writes the frequency response (response unit) from g(0..N), with the levels
// that start_response_levels began for the same design (started here when
// it was not called).
void write_response(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g);

// The whole run between start_layer and finish_layer.
void run_driver();

}  // namespace dialogue
