// Process entry: answer --help or --version, or else start the I/O layer, run
// the driver once and finish the layer.
#include "app/command_line.h"
#include "dialogue/phases.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"

int main(int argc, char** argv) {
    platform::begin_process();
    if (const auto status = app::answer_command_line(argc, argv)) return *status;
    textio::start_layer(argc, argv);
    dialogue::run_driver();
    return textio::finish_layer();
}
