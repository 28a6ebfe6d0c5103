#include "rrc/command_line.h"

#include <cstdint>

#include <CLI/CLI.hpp>

#include "app/version.h"
#include "design/design_values.h"
#include "platform/platform.h"
#include "rrc/choice_options.h"
#include "rrc/option_spelling.h"
#include "rrc/streams.h"

namespace rrc {

namespace {

const char* const figures_footer = R"(Figures, on the continuous amplitude response
  H(f) = g(0) + 2 sum_{j=1..N} g(j) cos(j x),  x = (2 pi f T) / M,  T = 1/FS,
an exact function of f on the double taps; the level is 20 log10|H(f)/H(0)|.
Each figure is its definition's value within 1e-15 (relative; absolute in
dB below 1):
  minus3db_frequency       the lowest f > 0 where the level falls to -3 dB
  passband_ripple_db       highest minus lowest level on [0, (1-ALPHA) FS/2]
  stopband_attenuation_db  minus the highest level on [(1+ALPHA) FS/2, M FS/2]
  sidelobe_attenuation_db  the same beyond the first null above (1+ALPHA) FS/2
  isi_peak_db, isi_total_db  the taps convolved with themselves, sampled every
                           M samples off its centre: 20 log10 of the largest
                           |sample| and 10 log10 of the sum of squares, both
                           over the centre; with --shape full the pulse's own
                           samples g(kM), not the matched pair's (the key
                           isi_of says which was measured)
  noise_bandwidth          (M FS/2) sum g^2 / (sum g)^2
  tap_energy, dc_gain, g0  sum g^2, sum g, the centre tap
Search: H and H' scanned by one FFT (step <= pi/(8N) in x); an interval
is passed over only where a bound proves it holds nothing higher; extremes
by Newton's method on H', the -3 dB crossing by Newton's method on the
level; the deciding values in double-double, the sums compensated. A
figure without a value prints as none (with the reason), or null in JSON. Numbers are the shortest decimals that read back to the same double.
With --bits B, the figures of the quantised taps q 2^-F follow (q as rrc
export makes them, clamped to B bits where they overflow, the count shown),
with quantisation_snr_db, sum g^2 over sum (g - q 2^-F)^2 in dB, and
max_error_lsb, the largest |q - g 2^F|; in JSON under the key "quantised".
Windows, over the 2N+1 taps with period 2N+1: hamming 0.54 + 0.46 cos(2 pi k/
(2N+1)) (the dialogue's), rectangular 1, hann 0.5 + 0.5 cos(...), blackman
0.42 + 0.5 cos(...) + 0.08 cos(2 ...), kaiser:BETA I0(BETA sqrt(1 - (2k/
(2N+1))^2)) / I0(BETA). With --window, --shape or --normalise given, the
choices are named (three lines after ALPHA and "ISI measured on" last; in
JSON the keys window, shape, normalise and isi_of).)";

const char* const export_footer = R"(Without --bits the taps g(-N..N) are written in full precision, each the
shortest decimal that reads back to the same double: csv (k,t,g), json, npy
(NumPy 1.0, <f8, shape (2N+1,)) or c (static const double NAME[2N+1]).
With --bits B the taps are B-bit two's-complement integers q = R(g 2^F):
csv and json (q beside g), c (int8_t, int16_t or int32_t), coe (Xilinx),
mif (Intel), vhdl (a package of integer constants), sv (a SystemVerilog
package with a constant function NAME(k)) or hex (one word per line, for
$readmemh). F defaults to the largest for which every q fits in B bits.
An out-of-range q is an error naming the tap (exit status 1); with
--overflow saturate it is clamped and one line on standard error says how
many taps were. --layout polyphase (c, csv, json) writes M rows of 2L+1,
row i holding g(i - N + j M), zero-padded. Every format but npy begins (csv
after its header line) with a stamp: the design's values, the quantisation, rrc's version and the
SHA-256 of the float taps as 2N+1 little-endian doubles.

vhdl-interpolator and sv-interpolator (with --bits and --input-bits,
--input-frac, --output-bits, --output-frac, each at most 32 bits) write
a synthesisable polyphase interpolator NAME_interpolator: one input with
in_valid when in_ready, then M outputs, one a clock, with out_valid;
exactly rrc shape --bits's integers after 2L zero inputs flush it. Its
stamp documents the ports, the accumulator and what synthesis infers.
--testbench writes its test bench instead (VHDL-2008 for ghdl,
SystemVerilog-2017 for iverilog -g2012 and verilator).)";

const char* const sweep_footer = R"(A LIST is comma-separated values (1,2,4) or start:stop:step, the values
start + k step while they do not pass stop by more than 1e-9 step
(0:1:0.05 ends at 1). Rows come M outermost, then L, then ALPHA, the same
whatever --jobs is, each written as soon as it and every row before it are
done. Combinations with M*L > 8192 are skipped (one line on standard error
says how many). csv: a header line, then one line per design, an empty
field for a figure without a value. json: one JSON object per line, as
rrc figures --json prints it. --window, --shape and --normalise take
comma-separated lists of names (kaiser:4 is one name); the choices vary
innermost, after ALPHA, and each row names its own.)";

const char* const shape_footer = R"(The output has len*M + 2N samples: y(n) = sum_j g(p + j M - N) s(q - j),
n = q M + p, j ascending (ascending tap order), each product rounded and
added in turn, no fused multiply-add: the same bits on every machine and
from Python's Design.shape. Without --bits the samples are doubles: an
.npy of <f8 or <c16 (complex: the real and imaginary parts shaped alike)
or one decimal a line, written back in the same format (text: the
shortest decimal that reads back). With --bits the taps are rrc export's
q = R(g 2^F) and the symbols are integers of Bi bits with Fi fraction
bits (.npy of integers or one decimal integer a line); each output is the
exact sum (B + Bi + ceil(log2(2L+1)) bits) rounded as R(acc 2^(Fo-F-Fi))
to Bo bits, written as <i8 or decimal. A symbol outside Bi bits is
refused with its index (exit status 2); a tap or an output outside its
bits is an error naming it (exit status 1), or with --overflow saturate
clamped, and one line on standard error counts them. A file of more than
1 GiB, or symbols that would make more than 2^28 samples, are refused.)";

void add_design_values(CLI::App* command, Invocation* invocation, bool lists) {
    command->add_option("--fs", invocation->fs, "Symbol rate FS, in [1e-30, 1e30]")->required()->type_name("FS");
    command->add_option("-m", invocation->m, lists ? "Samples per symbol M, a LIST" : "Samples per symbol M, at least 1")
        ->required()
        ->type_name(lists ? "LIST" : "M");
    command
        ->add_option("-l", invocation->l,
                     lists ? "Truncation L in symbols each side, a LIST" : "Truncation L in symbols each side; M*L <= 8192")
        ->required()
        ->type_name(lists ? "LIST" : "L");
    command
        ->add_option("--alpha", invocation->alpha,
                     lists ? "Excess bandwidth ALPHA, a LIST" : "Excess bandwidth ALPHA, in [0, 1]")
        ->required()
        ->type_name(lists ? "LIST" : "ALPHA");
}

// --bits, --frac and --rounding, shared by rrc figures and rrc export.
void add_quantisation(CLI::App* command, Invocation* invocation) {
    // The defaults of these options are described in words, not captured, so the help texts must
    // be kept in step with the code that applies them.
    command->add_option("--bits", invocation->bits, "Quantise the taps to B-bit integers, B in [2, 32]")
        ->type_name("B");
    command->add_option("--frac", invocation->frac, "Fraction bits F in [0, 62] (default: the largest that fits)")
        ->type_name("F");
    command
        ->add_option("--rounding", invocation->rounding,
                     "nearest-even (the default), nearest-away, floor or toward-zero")
        ->check(CLI::IsMember({"nearest-even", "nearest-away", "floor", "toward-zero"}))
        ->type_name("R");
}

bool given(const CLI::App* command, const char* option) {
    const CLI::Option* found = command->get_option_no_throw(option);
    return found && found->count() > 0;
}

// An option whose text stays empty when it is left out must not take an
// empty text, or -o '' would mean standard output and --jobs '' the
// default. Each is refused as a bad value of its kind is, whichever
// subcommand takes it.
std::optional<int> empty_value_refusal(const CLI::App* command, const Invocation& invocation) {
    if (given(command, "-o") && invocation.output.empty()) return usage_error("-o: the file name is empty");
    const struct {
        const char* option;
        const std::string& text;
    } numbers[] = {{"--jobs", invocation.jobs},
                   {"--bits", invocation.bits},
                   {"--frac", invocation.frac},
                   {"--input-bits", invocation.input_bits},
                   {"--input-frac", invocation.input_frac},
                   {"--output-bits", invocation.output_bits},
                   {"--output-frac", invocation.output_frac}};
    for (const auto& number : numbers) {
        std::int32_t unused = 0;
        if (!given(command, number.option) || !number.text.empty()) continue;
        if (const auto reason = design::read_integer(number.text, &unused))
            return usage_error(std::string(number.option) + ": " + *reason);
    }
    return std::nullopt;
}

// A help text's last lines: a few command lines to start from.
std::string with_examples(std::string footer, std::initializer_list<const char*> examples) {
    footer += "\n\nExamples:";
    for (const char* example : examples) footer += std::string("\n  ") + example;
    return footer;
}

// --input-bits, --input-frac, --output-bits, --output-frac: the widths of
// the bit-true signal (rrc shape, rrc export's interpolators).
void add_signal_widths(CLI::App* command, Invocation* invocation, int max_bits) {
    const std::string bits_range = "in [2, " + std::to_string(max_bits) + "]";
    command->add_option("--input-bits", invocation->input_bits, "With --bits: the symbols' bits Bi, " + bits_range)
        ->type_name("BI");
    command->add_option("--input-frac", invocation->input_frac, "With --bits: the symbols' fraction bits Fi, in [0, 62]")
        ->type_name("FI");
    command->add_option("--output-bits", invocation->output_bits, "With --bits: the output's bits Bo, " + bits_range)
        ->type_name("BO");
    command->add_option("--output-frac", invocation->output_frac, "With --bits: the output's fraction bits Fo, in [0, 62]")
        ->type_name("FO");
}

// rrc shape: the design, the samples' file, the taps' quantisation and
// the signal's widths.
CLI::App* add_shape_command(CLI::App* app, Invocation* invocation) {
    CLI::App* shape = app->add_subcommand(
        "shape", "Shape symbols with the taps (upsampled by M, polyphase), in float or bit-true in integers");
    add_design_values(shape, invocation, false);
    add_choice_options(shape, invocation, false);
    shape->add_option("--symbols", invocation->symbols, "The symbols: .npy, or one number a line")
        ->required()
        ->type_name("FILE");
    shape->add_option("-o", invocation->output, "Write FILE (whole, renamed into place) instead of standard output")
        ->type_name("FILE");
    add_quantisation(shape, invocation);
    shape->add_option("--overflow", invocation->overflow, "A tap or output outside its bits: error (the default) or saturate")
        ->check(CLI::IsMember({"error", "saturate"}))
        ->type_name("RULE");
    add_signal_widths(shape, invocation, 64);
    shape->footer(shape_footer);
    return shape;
}

// Makes a parser message fit on a single line: each newline becomes a space, then trailing spaces
// go, so "bad value\n" becomes "bad value". An empty text stays empty.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

std::optional<int> parse_command_line(int argc, char** argv, Invocation* invocation) {
    CLI::App app("rrc: square-root raised-cosine transmit filters for scripts: the design's three files, "
                 "its figures, sweeps of figures over many designs, its taps for C, FPGA tools and numpy, "
                 "and symbols shaped by them.",
                 "rrc");
    app.set_version_flag("--version", "rrc " RRCDESIGN_VERSION);
    app.require_subcommand(1);
    app.footer("Values are decimal: FS and ALPHA an optional sign, digits with an optional point and an optional "
               "exponent e; M and L decimal integers. FS and ALPHA are rounded once to single precision. Exit "
               "status: 0 done, 1 a file or stream could not be written, 2 a command line refused, 130 control-C.");

    CLI::App* design = app.add_subcommand("design", "Write the list, subfilter and response files, byte for byte "
                                                    "those of the rrcdesign dialogue");
    add_design_values(design, invocation, false);
    add_choice_options(design, invocation, false);
    design->add_option("--list", invocation->list, "The [t, g(t)] list file")->capture_default_str()->type_name("F");
    design->add_option("--subfilters", invocation->subfilters, "The subfilter file")
        ->capture_default_str()
        ->type_name("F");
    design->add_option("--response", invocation->response, "The frequency response file")
        ->capture_default_str()
        ->type_name("F");
    design->footer(with_examples("The three files are written whole beside their names, then renamed into place "
                                 "together; two names of one file are refused. A FIFO or a device is written in "
                                 "place, /dev/stdout through standard output (appending under >>).",
                                 {"rrc design --fs 2400 -m 4 -l 8 --alpha 0.25",
                                  "rrc design --fs 9600 -m 8 -l 16 --alpha 0.35 --list tx_list.txt"}));

    CLI::App* figures = app.add_subcommand("figures", "Print the design's figures");
    add_design_values(figures, invocation, false);
    add_choice_options(figures, invocation, false);
    figures->add_flag("--json", invocation->json, "One JSON object instead of one line per figure");
    add_quantisation(figures, invocation);
    figures->footer(with_examples(figures_footer, {"rrc figures --fs 2400 -m 4 -l 8 --alpha 0.25",
                                                   "rrc figures --fs 2400 -m 4 -l 8 --alpha 0.25 --json",
                                                   "rrc figures --fs 2400 -m 4 -l 8 --alpha 0.25 --bits 12"}));

    CLI::App* sweep = app.add_subcommand("sweep", "Print the figures of every combination of the values, one row each");
    add_design_values(sweep, invocation, true);
    add_choice_options(sweep, invocation, true);
    sweep->add_option("--jobs", invocation->jobs, "Designs computed at once (default: the number of processors)")
        ->type_name("N");
    sweep->add_option("--format", invocation->format, "Rows as csv or json")
        ->check(CLI::IsMember({"csv", "json"}))
        ->capture_default_str()
        ->type_name("FORMAT");
    sweep->add_option("-o", invocation->output, "Write the rows to FILE instead of standard output")
        ->type_name("FILE");
    sweep->footer(with_examples(sweep_footer, {"rrc sweep --fs 2400 -m 4 -l 2:32:2 --alpha 0.25",
                                               "rrc sweep --fs 2400 -m 2,4,8 -l 8 --alpha 0:1:0.05 -o sweep.csv",
                                               "rrc sweep --fs 2400 -m 4 -l 8 --alpha 0.1,0.5 --format json"}));

    CLI::App* export_taps =
        app.add_subcommand("export", "Write the taps in one file format, in full precision or in fixed point");
    add_design_values(export_taps, invocation, false);
    add_choice_options(export_taps, invocation, false);
    export_taps
        ->add_option("--format", invocation->export_format, "csv, json, npy or c; with --bits also coe, mif, vhdl, sv, "
                                                            "hex, vhdl-interpolator or sv-interpolator")
        ->required()
        ->check(CLI::IsMember({"csv", "json", "npy", "c", "coe", "mif", "vhdl", "sv", "hex", "vhdl-interpolator",
                               "sv-interpolator"}))
        ->type_name("FMT");
    export_taps->add_option("-o", invocation->output, "Write FILE (whole, renamed into place) instead of standard output")
        ->type_name("FILE");
    add_quantisation(export_taps, invocation);
    export_taps->add_option("--overflow", invocation->overflow, "A q outside B bits: error (the default) or saturate")
        ->check(CLI::IsMember({"error", "saturate"}))
        ->type_name("RULE");
    export_taps->add_option("--layout", invocation->layout, "direct, or polyphase (c, csv and json)")
        ->check(CLI::IsMember({"direct", "polyphase"}))
        ->capture_default_str()
        ->type_name("LAYOUT");
    export_taps
        ->add_option("--name", invocation->name,
                     "The identifier in c, vhdl and sv: a letter, then letters, digits and single underscores")
        ->capture_default_str()
        ->type_name("IDENT");
    add_signal_widths(export_taps, invocation, 32);
    export_taps->add_flag("--testbench", invocation->testbench,
                          "With an interpolator format: its test bench instead of the filter");
    export_taps->footer(
        with_examples(export_footer, {"rrc export --fs 2400 -m 4 -l 8 --alpha 0.25 --format csv -o taps.csv",
                                      "rrc export --fs 2400 -m 4 -l 8 --alpha 0.25 --format npy -o taps.npy",
                                      "rrc export --fs 2400 -m 4 -l 8 --alpha 0.25 --bits 16 --format vhdl -o "
                                      "rrc_taps_pkg.vhd"}));

    CLI::App* shape = add_shape_command(&app, invocation);

    if (const auto refusal = spelling_refusal(app, argc, argv)) return refusal;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return write_standard_output(app.help());
    } catch (const CLI::CallForAllHelp&) {
        return write_standard_output(app.help("", CLI::AppFormatMode::All));
    } catch (const CLI::CallForVersion& version) {
        return write_standard_output(std::string(version.what()) + "\n");
    } catch (const CLI::ParseError& error) {
        return usage_error(one_line(error.what()));
    }
    const CLI::App* command = sweep;
    invocation->command = Command::sweep;
    if (design->parsed()) {
        command = design;
        invocation->command = Command::design;
    } else if (figures->parsed()) {
        command = figures;
        invocation->command = Command::figures;
    } else if (export_taps->parsed()) {
        command = export_taps;
        invocation->command = Command::export_taps;
        invocation->output_given = export_taps->get_option("-o")->count() > 0;
        // Binary bytes on a terminal are no use to anyone and can upset it.
        if (invocation->export_format == "npy" && !invocation->output_given &&
            platform::handle_kind(platform::standard_output()) == platform::HandleKind::console)
            return usage_error("--format npy: binary output to a terminal; use -o FILE");
    } else if (shape->parsed()) {
        command = shape;
        invocation->command = Command::shape;
    }
    return empty_value_refusal(command, *invocation);
}

}  // namespace rrc
