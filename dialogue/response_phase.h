// The response phase with a chosen number of threads: write_response uses
// two; one gives the same records (each level depends only on its point)
// and serves to compare the two.
#pragma once

#include <cstdint>

#include "design/tap_table.h"

namespace dialogue {

// threads: 1 (the program's thread alone) or 2 (and one worker).
void write_response_threads(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g,
                            int threads);

}  // namespace dialogue
