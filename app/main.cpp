// Process entry: answer --help or --version, or else start the I/O layer, run
// the driver once and finish the layer.
#include "app/command_line.h"
#include "dialogue/phases.h"
#include "platform/platform.h"
#include "platform/start_signals.h"
#include "textio/diagnostics.h"

#if defined(__ELF__)
namespace {
// Run from the executable's .preinit_array, before the initialiser of any
// shared library (the C++ library's among them) and long before main: a
// control-C that comes while those load and initialise waits for its
// handler instead of ending the process unreported. Where the program is
// entered through platform/posix/process_entry.cpp the signals are held
// already and this holds them again; it serves the builds without that
// entry (the sanitizers', other processors').
void hold_signals_first(int, char**, char**) { platform::hold_start_signals(); }
__attribute__((section(".preinit_array"), used)) void (*const hold_signals_entry)(int, char**, char**) =
    hold_signals_first;
}  // namespace
#endif

int main(int argc, char** argv) {
    platform::begin_process();
    if (const auto status = app::answer_command_line(argc, argv)) return *status;
    textio::start_layer(argc, argv);
    dialogue::run_driver();
    return textio::finish_layer();
}
