// Process entry: start the I/O layer, run the driver once, finish the layer.
#include "design/design.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"

int main(int argc, char** argv) {
    platform::begin_process();
    textio::start_layer(argc, argv);
    design::run_driver();
    return textio::finish_layer();
}
