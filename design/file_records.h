// The records of the three files, each one output statement, defined once
// for every front end. A StatementTarget takes the statements: the dialogue
// program's units (one write per record, with the runtime's errors), or a
// record buffer in memory (files.h). Either way the record writers of
// textio/format/record_writer.h shape the bytes.
#pragma once

#include <cstdint>
#include <span>

#include "design/tap_table.h"
#include "textio/format/format_program.h"
#include "textio/format/io_item.h"

namespace design {

// Each call runs one statement of the items (the last one marked last) and
// gives 0 or its error number.
struct StatementTarget {
    int (*list)(void* context, std::span<const textio::IoItem> items) = nullptr;
    int (*formatted)(void* context, textio::FormatProgram format, std::span<const textio::IoItem> items) = nullptr;
    void* context = nullptr;
};

// The list file: for k = -N..N one list-directed record of t(k) and g(k).
// Nothing when N < 0. 0, or the first error (no record after it).
// g points at g(0) (g[k] is g(k)).
int write_list_records(const StatementTarget& to, std::int32_t M, std::int32_t N, const double* g);
inline int write_list_records(const StatementTarget& to, std::int32_t M, std::int32_t N, const TapTable& g) {
    return write_list_records(to, M, N, g.centre());
}

// The subfilter file: the header comment, then for each subfilter i < M a
// separator record and its coefficient lines g[i][j] = g(i - N + j M), for
// j below (M + 2N - 1 - i) / M (2L when N = M L >= 0). 0, or the first error.
int write_subfilter_records(const StatementTarget& to, std::int32_t M, std::int32_t N, const double* g);
inline int write_subfilter_records(const StatementTarget& to, std::int32_t M, std::int32_t N, const TapTable& g) {
    return write_subfilter_records(to, M, N, g.centre());
}

// One record of the response file: F and the level relative to the first
// point (LevelReference).
int write_response_record(const StatementTarget& to, float F, double relative_level);

}  // namespace design
