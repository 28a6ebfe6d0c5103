// The dialogue's files take the design's records through the unit runtime:
// each record one write to the unit's file, and any failure the runtime's
// diagnostic and exit status.
#pragma once

#include <cstdint>

#include "design/file_records.h"

namespace dialogue {

inline constexpr std::int32_t list_unit = 10;
inline constexpr std::int32_t subfilter_unit = 8;
inline constexpr std::int32_t response_unit = 11;

// Statements on the unit with this number (the number must outlive the
// target).
design::StatementTarget unit_target(const std::int32_t& number);

}  // namespace dialogue
