// The three files of a design as bytes in memory, byte for byte the files
// that the dialogue program writes for the same four values:
//
//     design::FileBytes list;
//     if (design::file_bytes(*d, design::File::list, list) != design::Status::ok) ... out of memory ...
//     write(fd, list.view().data(), list.view().size());
//
// Records end in CR LF. The bytes come from the record writers that the
// dialogue program's units use, through design/file_records.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "design/design.h"
#include "design/design_values.h"
#include "textio/format/record_buffer.h"

namespace design {

enum class File { list, subfilters, response };

// Owns the bytes of one file.
struct FileBytes {
    FileBytes() { textio::open_record_buffer(buffer); }
    ~FileBytes() { textio::release_record_buffer(buffer); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view view() const { return {buffer.bytes, buffer.size}; }

    textio::RecordBuffer buffer;
};

// The files keep the dialogue's record layouts, whose subfilter file writes
// the subfilter index i < M and the coefficient index j < 2L in fields of
// three digits. The dialogue's designs (M*L <= 512) always fit; beyond them
// a design whose indices do not fit has no files: M and 2L at most 1000.
// The refusal names -m or -l, as every front end names the values.
std::optional<ValueRefusal> files_refusal(std::int64_t M, std::int64_t L);

// Replaces `out`'s bytes with the file's. ok, or out_of_memory (out is then
// empty).
Status file_bytes(const Design& design, File file, FileBytes& out);

}  // namespace design
