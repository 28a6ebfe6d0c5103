// The three files of a design value, into record buffers.
#include "design/files.h"

#include "design/file_records.h"

namespace design {

namespace {

// The context comes back as an untyped pointer; the cast holds because file_bytes puts a
// RecordBuffer there and pairs it with these two functions.
int buffer_list(void* buffer, std::span<const textio::IoItem> items) {
    return textio::buffer_list_write(*static_cast<textio::RecordBuffer*>(buffer), items);
}

int buffer_formatted(void* buffer, textio::FormatProgram format, std::span<const textio::IoItem> items) {
    return textio::buffer_formatted_write(*static_cast<textio::RecordBuffer*>(buffer), format, items);
}

// Pairs frequency and level by index and stops at the first error, as the other two record writers
// do.
int write_response_records(const StatementTarget& to, const Design& d) {
    for (std::int32_t n = 0; n < d.point_count; ++n) {
        if (const int error = write_response_record(to, d.frequency[n], d.level[n]); error != 0) return error;
    }
    return 0;
}

}  // namespace

std::optional<ValueRefusal> files_refusal(std::int64_t M, std::int64_t L) {
    constexpr std::int64_t dialogue_product = 512;
    constexpr std::int64_t widest_index = 999;  // the fields' three digits
    if (M * L <= dialogue_product) return std::nullopt;
    if (M - 1 > widest_index)
        return ValueRefusal{"-m", "the subfilter file's index i < M must fit its three digits: M at most 1000 "
                                  "when M*L > 512"};
    if (2 * L - 1 > widest_index)
        return ValueRefusal{"-l", "the subfilter file's index j < 2L must fit its three digits: L at most 500 "
                                  "when M*L > 512"};
    return std::nullopt;
}

Status file_bytes(const Design& design, File file, FileBytes& out) {
    textio::release_record_buffer(out.buffer);
    const StatementTarget to{buffer_list, buffer_formatted, &out.buffer};
    const Parameters& p = design.parameters;
    int error = 0;
    switch (file) {
        case File::list: error = write_list_records(to, p.M, p.N, design.g.centre()); break;
        case File::subfilters: error = write_subfilter_records(to, p.M, p.N, design.g.centre()); break;
        case File::response: error = write_response_records(to, design); break;
    }
    if (error == 0) return Status::ok;
    textio::release_record_buffer(out.buffer);
    return Status::out_of_memory;
}

}  // namespace design
