// The two command lines the program answers itself: "--help" and "--version",
// each as the only argument. Every other command line is ignored and the
// dialogue runs as always.
#pragma once

#include <optional>

namespace app {

// Answers "rrcdesign --help" and "rrcdesign --version" on standard output and
// gives the exit status: 0, or 38 (the program's "error during write") when
// standard output cannot take the text, with one line on standard error.
// Gives nothing for any other command line. Reads no standard input.
std::optional<int> answer_command_line(int argc, char** argv);

}  // namespace app
