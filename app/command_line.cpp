// "--help" and "--version". The text goes out through the platform layer's
// standard output handle in one write, like every other output of the program;
// the I/O layer is not started, so no unit is connected and no signal handler
// is installed for these two answers.
#include "app/command_line.h"

#include <cstring>
#include <string>

#include "app/version.h"
#include "platform/platform.h"
#include "textio/format/messages.h"

namespace app {
namespace {

// Lines end with LF alone: this is text for a person at a terminal, not a
// record of the dialogue.
constexpr const char* help_text =
    "Usage: rrcdesign\n"
    "       rrcdesign --help | --version\n"
    "\n"
    "Designs a square-root raised-cosine transmit filter, sampled M times per\n"
    "symbol, truncated to +/- L symbols and shaped by a Hamming window, and\n"
    "writes it to three text files. It asks seven questions on the console,\n"
    "one answer a line:\n"
    "\n"
    "  ENTER NAME FOR  [t, g(t)] LIST FILE:           t and g(t), one tap a line\n"
    "  ENTER FILENAME FOR g(t) SORTED AS SUBFILTERS:  M subfilters as C assignments\n"
    "  ENTER FILENAME FOR FREQUENCY RESPONSE:         level in dB against frequency\n"
    "  ENTER SYMBOL RATE, FS:                         a real, e.g. 2400\n"
    "  ENTER NUMBER OF SAMPLES/BAUD, M:               an integer, e.g. 4\n"
    "  ENTER TRUNCATION LIMIT, L (+/- L BAUDS):       an integer, e.g. 8\n"
    "  ENTER EXCESS BANDWIDTH FACTOR, ALPHA:          a real, e.g. 0.25\n"
    "\n"
    "M*L may be at most 512; a larger product is refused and M, L and ALPHA\n"
    "are asked again. A name is relative to the current directory and cut to\n"
    "70 bytes; an existing file is overwritten. CON, USER, ERR, NUL, AUX,\n"
    "COMn, LINE, LPTn and PRN (in any case) are devices, not files.\n"
    "\n"
    "Scripted:\n"
    "  printf 'list.txt\\npoly.txt\\nresp.txt\\n2400\\n4\\n8\\n0.25\\n' | rrcdesign\n"
    "\n"
    "Exit status 0 after a design (also after control-C); otherwise the number\n"
    "of the error reported on standard error.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "Any other arguments are ignored.\n"
    "\n"
    "rrcplot draws the files (rrcplot --help). Full description: man rrcdesign\n";

int put_on_standard_output(const std::string& text) {
    const int code = platform::write(platform::standard_output(), text.data(), text.size());
    if (code == 0) return 0;
    std::string line = "rrcdesign: error during write to standard output";
    if (const auto reason = platform::system_error_text(code)) {
        std::string why = *reason;
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
        line += ": " + why;
    }
    line += "\n";
    // Nothing more can be done when standard error fails too: the status tells.
    platform::write(platform::standard_error(), line.data(), line.size());
    return textio::message_write_error;  // the status of any failed write
}

}  // namespace

std::optional<int> answer_command_line(int argc, char** argv) {
    if (argc != 2 || argv == nullptr || argv[1] == nullptr) return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0) return put_on_standard_output(help_text);
    if (std::strcmp(argv[1], "--version") == 0)
        return put_on_standard_output(std::string("rrcdesign ") + RRCDESIGN_VERSION + "\n");
    return std::nullopt;
}

}  // namespace app
