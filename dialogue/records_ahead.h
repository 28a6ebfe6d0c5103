// The list and subfilter records shaped ahead by the response worker: it
// runs the two files' statements through a shaper, in the order the
// program's thread runs them on the units, before it turns to the levels.
// The program's thread writes each record as the same statement on its
// unit: the shaped bytes when they are ready, or the items formatted as
// usual (a record the worker has not reached, one that does not fit a slot,
// one beyond the slots, or every one when no worker runs).
#pragma once

#include <cstdint>

#include "design/file_records.h"
#include "design/tap_table.h"

namespace dialogue {

// Forgets what an earlier run shaped; the program's thread calls it before
// the worker starts.
void reset_records_ahead();

// On the worker: shapes the list statements and then the subfilter
// statements of the design, as far as the slots go.
void shape_records_ahead(std::int32_t M, std::int32_t N, const design::TapTable& g);

// On the program's thread: statements on the unit with this number that
// take the next shaped record when it is ready. The list phase's and then
// the subfilter phase's statements go through it, in that order.
design::StatementTarget ahead_target(const std::int32_t& number);

}  // namespace dialogue
