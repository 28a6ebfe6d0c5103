#include "design/export/interpolator.h"

#include "design/export/writers.h"

namespace design::exports {

std::string_view interpolator_format_name(HdlLanguage language) {
    return language == HdlLanguage::vhdl ? "vhdl-interpolator" : "sv-interpolator";
}

std::string interpolator_name(const InterpolatorRequest& request) {
    return std::string(request.taps.name) + "_interpolator" + (request.testbench ? "_tb" : "");
}

InterpolatorShape interpolator_shape(const InterpolatorRequest& request) {
    const Quantised& q = *request.taps.quantised;
    InterpolatorShape shape;
    shape.M = static_cast<int>(request.taps.design.M);
    shape.K = static_cast<int>(2 * request.taps.design.L + 1);
    shape.accumulator = accumulator_bits(q.bits, request.signal.input_bits, static_cast<std::int32_t>(request.taps.design.L));
    shape.shift = q.frac + request.signal.input_frac - request.signal.output_frac;
    // Right: the quotient plus a rounding increment, one bit wider than the
    // accumulator. Left: the accumulator shifted, one bit wider too.
    shape.value_bits = shape.accumulator + 1 + (shape.shift < 0 ? -shape.shift : 0);
    const std::size_t last = q.q.size() - 1;
    for (int p = 0; p < shape.M; ++p) {
        for (int j = 0; j < shape.K; ++j) {
            const std::size_t position = static_cast<std::size_t>(p) + static_cast<std::size_t>(j) * shape.M;
            shape.coefficients.push_back(position <= last ? q.q[position] : 0);
        }
    }
    return shape;
}

std::string bit_pattern(std::int64_t value, int bits) {
    std::string text;
    for (int i = bits - 1; i >= 0; --i) text += ((static_cast<std::uint64_t>(value) >> i) & 1) ? '1' : '0';
    return text;
}

std::vector<std::string> interpolator_stamp_lines(const InterpolatorRequest& request) {
    const InterpolatorShape shape = interpolator_shape(request);
    const Quantised& q = *request.taps.quantised;
    const BitTrueRequest& s = request.signal;
    std::vector<std::string> lines = stamp_lines(request.taps);
    lines[0] = std::string(request.taps.generator) + " export, " +
               std::string(interpolator_format_name(request.language)) + (request.testbench ? ", test bench" : "");
    std::size_t zeros = 0;
    for (const std::int64_t c : shape.coefficients) zeros += c == 0 ? 1 : 0;
    const std::string K = std::to_string(shape.K);
    const std::string M = std::to_string(shape.M);
    lines.push_back("signal: Bi = " + std::to_string(s.input_bits) + ", Fi = " + std::to_string(s.input_frac) +
                    ", Bo = " + std::to_string(s.output_bits) + ", Fo = " + std::to_string(s.output_frac) +
                    "; out = R(acc * 2^(Fo - F - Fi)), rounding = " + std::string(rounding_name(q.rounding)) +
                    ", saturated to Bo bits; acc of B + Bi + ceil(log2(2L+1)) = " + std::to_string(shape.accumulator) +
                    " bits, exact");
    lines.push_back("ports: clk (rising edge); rst (synchronous, active high: clears the history and the outputs);");
    lines.push_back("  in_valid, in_data (signed " + std::to_string(s.input_bits) +
                    " bits): an input, taken on a clock where in_valid and in_ready are high;");
    lines.push_back("  in_ready: high when an input may be taken, at most one every M = " + M + " clocks;");
    lines.push_back("  out_valid, out_data (signed " + std::to_string(s.output_bits) +
                    " bits): the M outputs of each input, one a clock, phase 0 first;");
    lines.push_back("  out_overflow: with out_valid, the output lay outside Bo bits and was clamped (overflow = " +
                    std::string(overflow_name(q.overflow)) + ": the model refuses such a sample)");
    lines.push_back("flush: after the last symbol, 2L = " + std::to_string(shape.K - 1) +
                    " zero inputs; then the outputs are rrc shape --bits's, (symbols + 2L) * M of them");
    lines.push_back("synthesis: M*(2L+1) = " + std::to_string(shape.coefficients.size()) + " coefficient constants of " +
                    std::to_string(q.bits) + " bits (" + std::to_string(zeros) + " zero): for each multiplier an " +
                    M + "-word ROM or multiplexer addressed by the phase;");
    lines.push_back("  2L+1 = " + K + " multipliers of " + std::to_string(q.bits) + " x " +
                    std::to_string(s.input_bits) + " bits, all at once (one output a clock); a " + K +
                    "-term adder of " + std::to_string(shape.accumulator) + " bits; " + K + " x " +
                    std::to_string(s.input_bits) + " history flip-flops, " + std::to_string(s.output_bits) +
                    " + 2 output flip-flops, a phase counter;");
    lines.push_back("  latency 1 clock from the taken input to its first output; the adder is not pipelined, so the "
                    "clock's period holds one multiplication and the sum");
    return lines;
}

std::string write_interpolator(const InterpolatorRequest& request) {
    return request.language == HdlLanguage::vhdl ? write_vhdl_interpolator(request) : write_sv_interpolator(request);
}

}  // namespace design::exports
