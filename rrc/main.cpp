// rrc: the filter design for scripts. Parses the command line and runs one
// subcommand; control-C ends it with status 130 between two writes, never
// in the middle of one.
#include "platform/platform.h"
#include "rrc/command_line.h"
#include "rrc/commands.h"
#include "rrc/progress_bar.h"
#include "rrc/streams.h"

namespace {

// Status 128 + the signal's number, as shells report it: SIGINT, SIGQUIT,
// SIGHUP for control-C, control-BREAK and window-CLOSE.
int status_of(int event) {
    switch (event) {
        case platform::control_c: return 130;
        case platform::control_break: return 131;
        default: return 129;
    }
}

// The end of the process settles the temporary files (exit_process).
void end_on_event(int event) {
    rrc::end_progress_line();
    platform::exit_process(status_of(event));
}

}  // namespace

int main(int argc, char** argv) {
    platform::begin_process();
    platform::install_console_event_handler(end_on_event);
    rrc::Invocation invocation;
    if (const auto status = rrc::parse_command_line(argc, argv, &invocation)) return *status;
    switch (invocation.command) {
        case rrc::Command::design: return rrc::run_design(invocation);
        case rrc::Command::figures: return rrc::run_figures(invocation);
        case rrc::Command::sweep: return rrc::run_sweep(invocation);
        case rrc::Command::export_taps: return rrc::run_export(invocation);
        case rrc::Command::shape: return rrc::run_shape(invocation);
    }
    return rrc::exit_usage;
}
