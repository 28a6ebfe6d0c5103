// rrc's command line: five subcommands, their options as texts (each
// checked later by the design library's grammar), --help and --version.
#pragma once

#include <optional>
#include <string>

namespace rrc {

enum class Command { design, figures, sweep, export_taps, shape };

struct Invocation {
    Command command = Command::design;
    // The four design values as given (lists for the sweep's -m, -l, --alpha).
    std::string fs, m, l, alpha;
    // rrc design
    std::string list = "rrc_list.txt";
    std::string subfilters = "rrc_subfilters.txt";
    std::string response = "rrc_response.txt";
    // rrc figures
    bool json = false;
    // rrc figures and rrc export: the quantisation (empty: not given)
    std::string bits, frac, rounding, overflow;
    // rrc export
    std::string export_format;
    std::string layout = "direct";
    std::string name = "rrc_taps";
    bool testbench = false;  // the interpolator's test bench instead of the filter
    // rrc shape: the samples' file; with --bits the signal's widths (empty: not given)
    std::string symbols;
    std::string input_bits, input_frac, output_bits, output_frac;
    // rrc sweep
    std::string jobs;  // empty: the number of processors
    std::string format = "csv";
    std::string output;  // rrc sweep, export and shape; empty: standard output
    bool output_given = false;  // -o given (rrc export refuses an empty name)
    // --window, --shape, --normalise (rrc design, figures, export; lists in
    // rrc sweep); nothing when not given.
    std::optional<std::string> window, shape, normalise;
};

// Parses the command line. Gives an exit status when the command line is
// answered here (--help, --version: 0, or 1 when standard output fails) or
// refused (one line on standard error naming the option and the reason: 2);
// otherwise nothing, and the invocation is filled in.
std::optional<int> parse_command_line(int argc, char** argv, Invocation* invocation);

}  // namespace rrc
