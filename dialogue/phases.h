// The dialogue program: the seven questions, then the three phases that write
// the list, subfilter and response files on units 10, 8 and 11, each record
// as soon as its values are computed.
#pragma once

#include <cstdint>

#include "design/design.h"
#include "design/tap_table.h"

namespace dialogue {

// The dialogue's own limit on M*L, the taps on each side of the centre:
// its tables are sized from it (record_pipeline.cpp).
inline constexpr std::int32_t max_product = 512;

// M*L is accepted when the exact product is at most max_product and it and
// 2*M*L+1 fit a 32-bit signed integer. Wider than the library's
// check_values: the dialogue takes M or L zero or negative and designs
// what follows from them.
bool acceptable_product(std::int32_t M, std::int32_t L);

// The seven questions and the validation loop; gives the accepted set.
design::Parameters run_dialogue();

// Clears g and computes g(-N..N).
void design_pulse(double T, std::int32_t M, std::int32_t N, float ALPHA, design::TapTable& g);
// Starts shaping the records of the three files for the design, on a
// worker thread when threads > 1 and one can be started; g must not change
// until write_response has returned. A run that ends before write_response
// drops them.
void start_records(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g, int threads = 2);
// The three files, in this order, each record from start_records' work
// when it is ready and formatted on the spot when it is not: one list
// record per tap on the list unit, the subfilter file on the subfilter
// unit, the frequency response on the response unit.
void write_pulse_list(std::int32_t M, std::int32_t N, const design::TapTable& g);
void write_subfilters(std::int32_t M, std::int32_t N, const design::TapTable& g);
void write_response();

// The whole run between start_layer and finish_layer.
void run_driver();

}  // namespace dialogue
