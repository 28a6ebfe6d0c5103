#include "rrc/command_line.h"

#include <cstdint>

#include <CLI/CLI.hpp>

#include "app/version.h"
#include "design/design_values.h"
#include "rrc/choice_options.h"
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
row i holding g(i - N + j M), zero-padded. Every format but npy begins with
a stamp: the design's values, the quantisation, rrc's version and the
SHA-256 of the float taps as 2N+1 little-endian doubles.)";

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
    } numbers[] = {{"--jobs", invocation.jobs}, {"--bits", invocation.bits}, {"--frac", invocation.frac}};
    for (const auto& number : numbers) {
        std::int32_t unused = 0;
        if (!given(command, number.option) || !number.text.empty()) continue;
        if (const auto reason = design::read_integer(number.text, &unused))
            return usage_error(std::string(number.option) + ": " + *reason);
    }
    return std::nullopt;
}

std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

std::optional<int> parse_command_line(int argc, char** argv, Invocation* invocation) {
    CLI::App app("rrc: square-root raised-cosine transmit filters for scripts: the design's three files, "
                 "its figures, sweeps of figures over many designs, and its taps for C, FPGA tools and numpy.",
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
    design->footer("The three files are written whole beside their names, then renamed into place together; "
                   "two names of one file are refused. A FIFO or a device is written in place, /dev/stdout "
                   "through standard output (appending under >>).");

    CLI::App* figures = app.add_subcommand("figures", "Print the design's figures");
    add_design_values(figures, invocation, false);
    add_choice_options(figures, invocation, false);
    figures->add_flag("--json", invocation->json, "One JSON object instead of one line per figure");
    add_quantisation(figures, invocation);
    figures->footer(figures_footer);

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
    sweep->footer(sweep_footer);

    CLI::App* export_taps =
        app.add_subcommand("export", "Write the taps in one file format, in full precision or in fixed point");
    add_design_values(export_taps, invocation, false);
    add_choice_options(export_taps, invocation, false);
    export_taps
        ->add_option("--format", invocation->export_format, "csv, json, npy or c; with --bits also coe, mif, vhdl, sv "
                                                            "or hex")
        ->required()
        ->check(CLI::IsMember({"csv", "json", "npy", "c", "coe", "mif", "vhdl", "sv", "hex"}))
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
    export_taps->footer(export_footer);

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
    }
    return empty_value_refusal(command, *invocation);
}

}  // namespace rrc
