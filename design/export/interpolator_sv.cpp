// The interpolator and its test bench in SystemVerilog-2017, for iverilog
// -g2012, verilator and synthesis alike. The coefficients come from a
// constant function with a case, as in the sv package: Debian's iverilog 11
// takes no initialised unpacked array parameter.
#include "design/export/interpolator.h"

namespace design::exports {

namespace {

std::string n(long long value) { return std::to_string(value); }

std::string stamp(const InterpolatorRequest& request) {
    std::string out;
    for (const std::string& line : interpolator_stamp_lines(request)) out += "// " + line + "\n";
    return out;
}

// A sized literal of `bits` bits: one followed by zeros, or all ones or
// zeros after a sign bit.
std::string ones_after(int bits, char sign, char rest) {
    std::string text = n(bits) + "'b" + sign;
    text.append(static_cast<std::size_t>(bits - 1), rest);
    return text;
}

std::string sv_rounding(const InterpolatorShape& shape, Rounding rounding) {
    std::string out;
    if (shape.shift <= 0) {
        out += "        value = VALUE_BITS'(acc);\n";
        out += "        value = value <<< " + n(-shape.shift) + ";\n";
        return out;
    }
    out += "        below = VALUE_BITS'(acc);\n";
    out += "        below = below >>> " + n(shape.shift) + ";\n";
    out += "        remainder = acc[" + n(shape.shift - 1) + ":0];\n";
    const std::string half = ones_after(shape.shift, '1', '0');
    switch (rounding) {
        case Rounding::floor: out += "        increment = 1'b0;\n"; break;
        case Rounding::toward_zero: out += "        increment = acc[W-1] && remainder != 0;\n"; break;
        case Rounding::nearest_away:
            out += "        increment = remainder > " + half + " || (remainder == " + half + " && !acc[W-1]);\n";
            break;
        case Rounding::nearest_even:
            out += "        increment = remainder > " + half + " || (remainder == " + half + " && below[0]);\n";
            break;
    }
    out += "        value = increment ? below + VALUE_BITS'(1) : below;\n";
    return out;
}

std::string filter(const InterpolatorRequest& request) {
    const InterpolatorShape shape = interpolator_shape(request);
    const Quantised& q = *request.taps.quantised;
    const BitTrueRequest& s = request.signal;
    const std::string name = interpolator_name(request);
    std::string out = stamp(request);
    out += "module " + name + " (\n";
    out += "    input  logic clk,\n    input  logic rst,\n    input  logic in_valid,\n";
    out += "    input  logic signed [" + n(s.input_bits - 1) + ":0] in_data,\n";
    out += "    output logic in_ready,\n    output logic out_valid,\n";
    out += "    output logic signed [" + n(s.output_bits - 1) + ":0] out_data,\n";
    out += "    output logic out_overflow\n);\n";
    out += "    localparam int M = " + n(shape.M) + ";\n";
    out += "    localparam int K = " + n(shape.K) + ";  // 2L+1 taps a phase\n";
    out += "    localparam int W = " + n(shape.accumulator) + ";  // B + Bi + ceil(log2(2L+1))\n";
    out += "    localparam int VALUE_BITS = " + n(shape.value_bits) + ";\n";
    out += "    localparam int BO = " + n(s.output_bits) + ";\n\n";
    out += "    // c(p, j), the tap at position p + j*M (0 beyond 2N), at p*K + j.\n";
    out += "    function automatic logic signed [" + n(q.bits - 1) + ":0] coefficient(input int index_);\n";
    out += "        case (index_)\n";
    for (std::size_t i = 0; i < shape.coefficients.size(); ++i) {
        if (shape.coefficients[i] == 0) continue;
        out += "            " + n(static_cast<long long>(i)) + ": return " + n(q.bits) + "'b" +
               bit_pattern(shape.coefficients[i], q.bits) + ";  // " + n(shape.coefficients[i]) + "\n";
    }
    out += "            default: return '0;\n        endcase\n    endfunction\n\n";
    out += "    logic signed [" + n(s.input_bits - 1) + ":0] history [K];\n";
    out += "    logic [31:0] phase;\n    logic busy;\n";
    out += "    logic signed [W-1:0] acc;\n";
    out += "    logic signed [" + n(q.bits + s.input_bits - 1) + ":0] product;\n";
    out += "    logic signed [VALUE_BITS-1:0] value;\n";
    if (shape.shift > 0) {
        out += "    logic signed [VALUE_BITS-1:0] below;\n";
        out += "    logic [" + n(shape.shift - 1) + ":0] remainder;\n";
        out += "    logic increment;\n";
    }
    out += "    logic fits;\n\n";
    out += "    assign in_ready = !busy || phase == M - 1;\n\n";
    // always @* rather than always_comb: iverilog 11 would take every bit
    // of history into the latter's sensitivity with a warning.
    out += "    // The sum of the phase's products, exact in W bits, and its rounding.\n";
    out += "    always @* begin\n";
    out += "        acc = '0;\n";
    out += "        for (int j = 0; j < K; j++) begin\n";
    out += "            product = coefficient(int'(phase) * K + j) * history[j];\n";
    out += "            acc = acc + W'(product);\n";
    out += "        end\n";
    out += sv_rounding(shape, q.rounding);
    if (s.output_bits >= shape.value_bits)
        out += "        fits = 1'b1;\n";
    else
        out += "        fits = value == VALUE_BITS'($signed(value[BO-1:0]));\n";
    out += "    end\n\n";
    out += "    always_ff @(posedge clk) begin\n";
    out += "        out_valid <= 1'b0;\n        out_overflow <= 1'b0;\n";
    out += "        if (busy) begin\n";
    out += "            if (fits) out_data <= BO'(value);\n";
    out += "            else begin\n";
    out += "                out_data <= value[VALUE_BITS-1] ? " + ones_after(s.output_bits, '1', '0') + " : " +
           ones_after(s.output_bits, '0', '1') + ";\n";
    out += "                out_overflow <= 1'b1;\n            end\n";
    out += "            out_valid <= 1'b1;\n";
    out += "            if (phase == M - 1) begin\n                phase <= 0;\n                busy <= 1'b0;\n";
    out += "            end else phase <= phase + 1;\n";
    out += "        end\n";
    out += "        if (in_valid && in_ready) begin\n";
    out += "            history[0] <= in_data;\n";
    out += "            for (int j = 1; j < K; j++) history[j] <= history[j - 1];\n";
    out += "            phase <= 0;\n            busy <= 1'b1;\n";
    out += "        end\n";
    out += "        if (rst) begin\n";
    out += "            for (int j = 0; j < K; j++) history[j] <= '0;\n";
    out += "            phase <= 0;\n            busy <= 1'b0;\n";
    out += "            out_valid <= 1'b0;\n            out_overflow <= 1'b0;\n            out_data <= '0;\n";
    out += "        end\n    end\nendmodule\n";
    return out;
}

std::string testbench(const InterpolatorRequest& request) {
    const InterpolatorShape shape = interpolator_shape(request);
    const BitTrueRequest& s = request.signal;
    InterpolatorRequest dut_request = request;
    dut_request.testbench = false;
    const std::string dut = interpolator_name(dut_request);
    const std::string name = interpolator_name(request);
    std::string out = stamp(request);
    out += "// Reads one integer a line from +input=FILE, feeds them and then 2L zeros\n";
    out += "// to the filter, and writes each output to +output=FILE, one a line.\n";
    out += "//     $ iverilog -g2012 -o bench filter.sv bench.sv && vvp bench +input=in.txt +output=out.txt\n";
    out += "// or with Verilator 5:\n";
    out += "//     $ verilator --binary --timing --top-module " + name + " filter.sv bench.sv && obj_dir/V" + name +
           " +input=in.txt +output=out.txt\n";
    out += "module " + name + ";\n";
    out += "    localparam int M = " + n(shape.M) + ";\n";
    out += "    localparam int FLUSH = " + n(shape.K - 1) + ";  // 2L\n";
    out += "    logic clk = 1'b0;\n    logic rst = 1'b1;\n    logic in_valid = 1'b0;\n";
    out += "    logic signed [" + n(s.input_bits - 1) + ":0] in_data = '0;\n";
    out += "    logic in_ready, out_valid, out_overflow;\n";
    out += "    logic signed [" + n(s.output_bits - 1) + ":0] out_data;\n";
    out += "    string input_file = \"interpolator_input.txt\";\n";
    out += "    string output_file = \"interpolator_output.txt\";\n";
    out += "    int samples, results, got, sample, flushed;\n";
    out += "    logic done;\n\n";
    out += "    " + dut + " dut (.clk(clk), .rst(rst), .in_valid(in_valid), .in_data(in_data), .in_ready(in_ready),\n";
    out += "        .out_valid(out_valid), .out_data(out_data), .out_overflow(out_overflow));\n\n";
    out += "    always #5 clk = !clk;\n\n";
    out += "    // Outputs are taken on the falling edge, half a clock after the filter sets them.\n";
    out += "    always @(negedge clk) if (out_valid) $fdisplay(results, \"%0d\", out_data);\n\n";
    out += "    // Inputs are set on the falling edge and taken on the rising edge where in_ready is high.\n";
    out += "    initial begin\n";
    out += "        if ($value$plusargs(\"input=%s\", input_file)) begin end\n";
    out += "        if ($value$plusargs(\"output=%s\", output_file)) begin end\n";
    out += "        samples = $fopen(input_file, \"r\");\n";
    out += "        if (samples == 0) $fatal(1, \"cannot read %s\", input_file);\n";
    out += "        results = $fopen(output_file, \"w\");\n";
    out += "        if (results == 0) $fatal(1, \"cannot write %s\", output_file);\n";
    out += "        flushed = 0;\n";
    out += "        @(negedge clk);\n        @(negedge clk);\n        rst = 1'b0;\n";
    // iverilog 11 takes no break: the loop ends on a flag.
    out += "        done = 1'b0;\n";
    out += "        while (!done) begin\n";
    out += "            got = $fscanf(samples, \"%d\", sample);\n";
    out += "            if (got != 1 && flushed == FLUSH) begin\n";
    out += "                done = 1'b1;\n";
    out += "            end else begin\n";
    out += "                if (got != 1) begin\n";
    out += "                    sample = 0;\n                    flushed++;\n";
    out += "                end\n";
    out += "                in_data = sample[" + n(s.input_bits - 1) + ":0];\n";
    out += "                in_valid = 1'b1;\n";
    out += "                while (!in_ready) @(negedge clk);\n";
    out += "                @(negedge clk);\n";
    out += "                in_valid = 1'b0;\n";
    out += "            end\n";
    out += "        end\n";
    out += "        repeat (M + 2) @(negedge clk);\n";
    out += "        $fclose(results);\n        $finish;\n    end\nendmodule\n";
    return out;
}

}  // namespace

std::string write_sv_interpolator(const InterpolatorRequest& request) {
    return request.testbench ? testbench(request) : filter(request);
}

}  // namespace design::exports
