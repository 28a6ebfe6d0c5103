// rrc's command line: three subcommands, their options as texts (each
// checked later by the design library's grammar), --help and --version.
#pragma once

#include <optional>
#include <string>

namespace rrc {

enum class Command { design, figures, sweep };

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
    // rrc sweep
    std::string jobs;  // empty: the number of processors
    std::string format = "csv";
    std::string output;  // empty: standard output
};

// Parses the command line. Gives an exit status when the command line is
// answered here (--help, --version: 0, or 1 when standard output fails) or
// refused (one line on standard error naming the option and the reason: 2);
// otherwise nothing, and the invocation is filled in.
std::optional<int> parse_command_line(int argc, char** argv, Invocation* invocation);

}  // namespace rrc
