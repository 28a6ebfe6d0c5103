// The pieces that every export format shares, and one writer per format.
// Internal to the export.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/export/export.h"

namespace design::exports {

// The stamp, one line each, without comment marks: the generator, the
// design's four values, the quantisation and the SHA-256 of the float taps.
std::vector<std::string> stamp_lines(const ExportRequest& request);

// FS and ALPHA as the design took them: single precision widened to double.
std::string real_text(float value);

// The polyphase array has M rows of 2L+1 entries; row i, column j holds
// g(i - N + j*M) at tap position i + j*M while that is at most 2N, and zero
// padding after.
int polyphase_columns(const Values& design);
std::optional<std::size_t> polyphase_position(const Values& design, int row, int column);

// Why the format's language cannot take the name, which name_refusal's
// rule already took, or none.
std::optional<std::string> language_name_refusal(std::string_view name, Format format);

// name in upper case, for macros and constants.
std::string upper_case(std::string_view name);

std::string write_csv(const ExportRequest& request);
std::string write_json(const ExportRequest& request);
std::string write_npy(const ExportRequest& request);
std::string write_c(const ExportRequest& request);
std::string write_coe(const ExportRequest& request);
std::string write_mif(const ExportRequest& request);
std::string write_hex(const ExportRequest& request);
std::string write_vhdl(const ExportRequest& request);
std::string write_sv(const ExportRequest& request);

}  // namespace design::exports
