// The polyphase listing phase: the taps g(-N..N-1) as M subfilters of
// assignment lines g[i][j] = value; under a comment line, on unit 8.
#include <cstdint>

#include "design/file_records.h"
#include "dialogue/phases.h"
#include "dialogue/records_ahead.h"
#include "dialogue/unit_statements.h"

namespace dialogue {

void write_subfilters(std::int32_t M, std::int32_t N, const design::TapTable& g) {
    design::write_subfilter_records(ahead_target(subfilter_unit), M, N, g);
}

}  // namespace dialogue
