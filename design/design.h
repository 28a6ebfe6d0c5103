// The filter design: dialogue, pulse, polyphase listing, frequency response.
#pragma once

#include <cstdint>

namespace design {

// The units of the three files.
inline constexpr std::int32_t list_unit = 10;
inline constexpr std::int32_t subfilter_unit = 8;
inline constexpr std::int32_t response_unit = 11;

// The tap array g(-512..512), process-wide.
inline constexpr int max_tap_index = 512;
extern double tap_storage[2 * max_tap_index + 1];
inline double& g(int k) { return tap_storage[k + max_tap_index]; }

struct Parameters {
    float FS = 0.0f;
    double T = 0.0;
    std::int32_t M = 0;
    std::int32_t L = 0;
    float ALPHA = 0.0f;
    std::int32_t N = 0;
};

// M*L is accepted when the exact product is at most 512 and it and 2*M*L+1
// fit a 32-bit signed integer.
bool acceptable_product(std::int32_t M, std::int32_t L);

// The seven questions and the validation loop; gives the accepted set.
Parameters run_dialogue();

// Clears g, computes g(-N..N) and writes one list record per tap on the list unit.
void design_pulse(double T, std::int32_t M, std::int32_t N, float ALPHA);
// Writes the subfilter file (subfilter unit) from g.
void write_subfilters(std::int32_t M, std::int32_t N);
// Writes the frequency response (response unit) from g(0..N).
void write_response(float FS, double T, std::int32_t M, std::int32_t N);

// The whole run between start_layer and finish_layer.
void run_driver();

}  // namespace design
