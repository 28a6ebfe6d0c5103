// The interpolator and its test bench in VHDL-2008 (numeric_std, textio),
// for ghdl --std=08 and synthesis alike. The coefficients are bit-string
// literals: an integer range of 32 bits would reach -2**31, on which
// Debian's ghdl 2.0 stops.
#include "design/export/interpolator.h"

namespace design::exports {

namespace {

std::string n(long long value) { return std::to_string(value); }

// The statements that set `value` (signed VALUE_BITS) from `acc`.
std::string vhdl_rounding(const InterpolatorShape& shape, Rounding rounding) {
    std::string out;
    if (shape.shift <= 0) {
        out += "                value := shift_left(resize(acc, VALUE_BITS), " + n(-shape.shift) + ");\n";
        return out;
    }
    const std::string s = n(shape.shift);
    out += "                below := shift_right(resize(acc, VALUE_BITS), " + s + ");\n";
    out += "                remainder := unsigned(acc(" + n(shape.shift - 1) + " downto 0));\n";
    switch (rounding) {
        case Rounding::floor: out += "                increment := false;\n"; break;
        case Rounding::toward_zero:
            out += "                increment := acc(W - 1) = '1' and remainder /= 0;\n";
            break;
        case Rounding::nearest_away:
            out += "                increment := remainder > HALF or (remainder = HALF and acc(W - 1) = '0');\n";
            break;
        case Rounding::nearest_even:
            out += "                increment := remainder > HALF or (remainder = HALF and below(0) = '1');\n";
            break;
    }
    out += "                if increment then\n                    value := below + 1;\n"
           "                else\n                    value := below;\n                end if;\n";
    return out;
}

std::string stamp(const InterpolatorRequest& request) {
    std::string out;
    for (const std::string& line : interpolator_stamp_lines(request)) out += "-- " + line + "\n";
    return out;
}

std::string filter(const InterpolatorRequest& request) {
    const InterpolatorShape shape = interpolator_shape(request);
    const Quantised& q = *request.taps.quantised;
    const BitTrueRequest& s = request.signal;
    const std::string name = interpolator_name(request);
    std::string out = stamp(request);
    out += "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n\n";
    out += "entity " + name + " is\n    port (\n";
    out += "        clk          : in  std_logic;\n";
    out += "        rst          : in  std_logic;\n";
    out += "        in_valid     : in  std_logic;\n";
    out += "        in_data      : in  signed(" + n(s.input_bits - 1) + " downto 0);\n";
    out += "        in_ready     : out std_logic;\n";
    out += "        out_valid    : out std_logic;\n";
    out += "        out_data     : out signed(" + n(s.output_bits - 1) + " downto 0);\n";
    out += "        out_overflow : out std_logic\n    );\nend entity " + name + ";\n\n";
    out += "architecture rtl of " + name + " is\n";
    out += "    constant M : natural := " + n(shape.M) + ";\n";
    out += "    constant K : natural := " + n(shape.K) + ";  -- 2L+1 taps a phase\n";
    out += "    constant W : natural := " + n(shape.accumulator) + ";  -- B + Bi + ceil(log2(2L+1))\n";
    out += "    constant VALUE_BITS : natural := " + n(shape.value_bits) + ";\n";
    out += "    constant BO : natural := " + n(s.output_bits) + ";\n";
    out += "    type coefficient_array is array (0 to M * K - 1) of signed(" + n(q.bits - 1) + " downto 0);\n";
    out += "    -- c(p, j), the tap at position p + j*M (0 beyond 2N), at p*K + j.\n";
    out += "    constant COEFFICIENTS : coefficient_array := (\n";
    for (std::size_t i = 0; i < shape.coefficients.size(); ++i) {
        out += "        \"" + bit_pattern(shape.coefficients[i], q.bits) + "\"" +
               (i + 1 < shape.coefficients.size() ? "," : "") + "  -- " + n(shape.coefficients[i]) + "\n";
    }
    out += "    );\n";
    if (shape.shift > 0)
        out += "    constant HALF : unsigned(" + n(shape.shift - 1) + " downto 0) := (" + n(shape.shift - 1) +
               " => '1', others => '0');\n";
    out += "    type history_array is array (0 to K - 1) of signed(" + n(s.input_bits - 1) + " downto 0);\n";
    out += "    signal history : history_array := (others => (others => '0'));\n";
    out += "    signal phase : natural range 0 to M - 1 := 0;\n";
    out += "    signal busy : std_logic := '0';\n";
    out += "    signal ready : std_logic;\nbegin\n";
    out += "    ready <= '1' when busy = '0' or phase = M - 1 else '0';\n";
    out += "    in_ready <= ready;\n\n";
    out += "    step : process (clk)\n";
    out += "        variable acc : signed(W - 1 downto 0);\n";
    out += "        variable value : signed(VALUE_BITS - 1 downto 0);\n";
    if (shape.shift > 0) {
        out += "        variable below : signed(VALUE_BITS - 1 downto 0);\n";
        out += "        variable remainder : unsigned(" + n(shape.shift - 1) + " downto 0);\n";
        out += "        variable increment : boolean;\n";
    }
    out += "    begin\n        if rising_edge(clk) then\n";
    out += "            out_valid <= '0';\n            out_overflow <= '0';\n";
    out += "            if busy = '1' then\n";
    out += "                acc := (others => '0');\n";
    out += "                for j in 0 to K - 1 loop\n";
    out += "                    acc := acc + resize(COEFFICIENTS(phase * K + j) * history(j), W);\n";
    out += "                end loop;\n";
    out += vhdl_rounding(shape, q.rounding);
    if (s.output_bits >= shape.value_bits) {
        out += "                out_data <= resize(value, BO);\n";
    } else {
        out += "                if resize(resize(value, BO), VALUE_BITS) = value then\n";
        out += "                    out_data <= resize(value, BO);\n";
        out += "                else\n";
        out += "                    out_data <= (BO - 1 => value(VALUE_BITS - 1), others => not value(VALUE_BITS - 1));\n";
        out += "                    out_overflow <= '1';\n";
        out += "                end if;\n";
    }
    out += "                out_valid <= '1';\n";
    out += "                if phase = M - 1 then\n                    phase <= 0;\n                    busy <= '0';\n";
    out += "                else\n                    phase <= phase + 1;\n                end if;\n";
    out += "            end if;\n";
    out += "            if in_valid = '1' and ready = '1' then\n";
    out += "                history(0) <= in_data;\n";
    out += "                history(1 to K - 1) <= history(0 to K - 2);\n";
    out += "                phase <= 0;\n                busy <= '1';\n";
    out += "            end if;\n";
    out += "            if rst = '1' then\n";
    out += "                history <= (others => (others => '0'));\n";
    out += "                phase <= 0;\n                busy <= '0';\n";
    out += "                out_valid <= '0';\n                out_overflow <= '0';\n";
    out += "            end if;\n";
    out += "        end if;\n    end process step;\nend architecture rtl;\n";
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
    out += "-- Reads one integer a line from INPUT_FILE, feeds them and then 2L zeros to\n";
    out += "-- the filter, and writes each output to OUTPUT_FILE, one a line.\n";
    out += "--     $ ghdl -a --std=08 filter.vhd bench.vhd && ghdl -e --std=08 " + name + "\n";
    out += "--     $ ghdl -r --std=08 " + name + " -gINPUT_FILE=in.txt -gOUTPUT_FILE=out.txt\n";
    out += "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\nuse std.textio.all;\n\n";
    out += "entity " + name + " is\n    generic (\n";
    out += "        INPUT_FILE  : string := \"interpolator_input.txt\";\n";
    out += "        OUTPUT_FILE : string := \"interpolator_output.txt\"\n    );\nend entity " + name + ";\n\n";
    out += "architecture bench of " + name + " is\n";
    out += "    constant M : natural := " + n(shape.M) + ";\n";
    out += "    constant FLUSH : natural := " + n(shape.K - 1) + ";  -- 2L\n";
    out += "    signal clk : std_logic := '0';\n    signal rst : std_logic := '1';\n";
    out += "    signal running : boolean := true;\n";
    out += "    signal in_valid : std_logic := '0';\n";
    out += "    signal in_data : signed(" + n(s.input_bits - 1) + " downto 0) := (others => '0');\n";
    out += "    signal in_ready, out_valid, out_overflow : std_logic;\n";
    out += "    signal out_data : signed(" + n(s.output_bits - 1) + " downto 0);\nbegin\n";
    out += "    dut : entity work." + dut + "\n        port map (clk => clk, rst => rst, in_valid => in_valid, "
           "in_data => in_data, in_ready => in_ready,\n                  out_valid => out_valid, out_data => out_data, "
           "out_overflow => out_overflow);\n\n";
    out += "    clk <= not clk after 5 ns when running;\n\n";
    out += "    -- Outputs are taken on the falling edge, half a clock after the filter sets them.\n";
    out += "    record_outputs : process (clk)\n";
    out += "        file results : text open write_mode is OUTPUT_FILE;\n";
    out += "        variable row : line;\n    begin\n";
    out += "        if falling_edge(clk) and out_valid = '1' then\n";
    out += "            write(row, to_integer(out_data));\n            writeline(results, row);\n";
    out += "        end if;\n    end process record_outputs;\n\n";
    out += "    -- Inputs are set on the falling edge and taken on the rising edge where in_ready is high.\n";
    out += "    feed : process\n";
    out += "        file samples : text open read_mode is INPUT_FILE;\n";
    out += "        variable row : line;\n        variable sample : integer;\n";
    out += "        variable good : boolean;\n        variable flushed : natural := 0;\n    begin\n";
    out += "        wait until falling_edge(clk);\n        wait until falling_edge(clk);\n        rst <= '0';\n";
    out += "        loop\n";
    out += "            good := false;\n";
    out += "            while not good and not endfile(samples) loop\n";
    out += "                readline(samples, row);\n                read(row, sample, good);\n";
    out += "            end loop;\n";
    out += "            if not good then\n";
    out += "                exit when flushed = FLUSH;\n";
    out += "                sample := 0;\n                flushed := flushed + 1;\n";
    out += "            end if;\n";
    out += "            in_data <= to_signed(sample, in_data'length);\n";
    out += "            in_valid <= '1';\n";
    out += "            if in_ready /= '1' then\n                wait until falling_edge(clk) and in_ready = '1';\n"
           "            end if;\n";
    out += "            wait until falling_edge(clk);\n";
    out += "            in_valid <= '0';\n";
    out += "        end loop;\n";
    out += "        for i in 0 to M + 1 loop\n            wait until falling_edge(clk);\n        end loop;\n";
    out += "        running <= false;\n        wait;\n    end process feed;\nend architecture bench;\n";
    return out;
}

}  // namespace

std::string write_vhdl_interpolator(const InterpolatorRequest& request) {
    return request.testbench ? testbench(request) : filter(request);
}

}  // namespace design::exports
