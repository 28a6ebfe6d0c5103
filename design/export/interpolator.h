// The bit-true interpolator as hardware: a synthesisable polyphase filter
// in VHDL-2008 or SystemVerilog-2017 with the quantised taps, and a test
// bench that feeds it integers from a file and writes its outputs. No I/O.
//
// The filter computes what shape_bit_true (bit_true.h) computes: each
// accepted input x enters a history of the last 2L+1 inputs, and on the M
// clocks that follow, phase p = 0..M-1, it outputs
//     R(acc 2^(Fo - F - Fi)),  acc = sum over j = 0..2L of c(p, j) x(q - j),
// c(p, j) = q at tap position p + j*M (0 beyond 2N), in an accumulator of
// B + Bi + ceil(log2(2L+1)) bits, saturated to Bo bits. After the last
// symbol, 2L zero inputs flush it: (symbols + 2L) M outputs, the model's
// full length.
#pragma once

#include <string>
#include <vector>

#include "design/export/bit_true.h"
#include "design/export/export.h"

namespace design::exports {

enum class HdlLanguage { vhdl, sv };

// The widths the hardware takes: its test bench reads and writes the
// language's 32-bit integers.
inline constexpr int max_hdl_signal_bits = 32;

struct InterpolatorRequest {
    ExportRequest taps;  // design, taps, t, quantised (required), name, generator
    BitTrueRequest signal;  // Bi, Fi, Bo, Fo; the taps' request as quantised
    HdlLanguage language = HdlLanguage::vhdl;
    bool testbench = false;  // the test bench instead of the filter
};

// "vhdl-interpolator", "sv-interpolator".
std::string_view interpolator_format_name(HdlLanguage language);

// The entity or module: NAME_interpolator; its test bench NAME_interpolator_tb.
std::string interpolator_name(const InterpolatorRequest& request);

// The stamp: the export's lines, then the ports, the model and what
// synthesis infers, one line each, without comment marks.
std::vector<std::string> interpolator_stamp_lines(const InterpolatorRequest& request);

// The file's bytes. Requires the quantised taps and widths within the
// limits above.
std::string write_interpolator(const InterpolatorRequest& request);

// Internal: one writer per language.
std::string write_vhdl_interpolator(const InterpolatorRequest& request);
std::string write_sv_interpolator(const InterpolatorRequest& request);

// Internal: the shape both languages share.
struct InterpolatorShape {
    int M = 0;
    int K = 0;              // 2L+1 taps a phase
    int accumulator = 0;    // W
    int shift = 0;          // F + Fi - Fo: > 0 rounds right, <= 0 shifts left
    int value_bits = 0;     // the rounded value before the Bo-bit check
    std::vector<std::int64_t> coefficients;  // c(p, j) at p*K + j
};
InterpolatorShape interpolator_shape(const InterpolatorRequest& request);

// value's B-bit two's complement, most significant bit first.
std::string bit_pattern(std::int64_t value, int bits);

}  // namespace design::exports
