// The whole run: floating-point mode, dialogue, then the three phases once.
#include "design/tap_table.h"
#include "dialogue/phases.h"
#include "platform/platform.h"

namespace dialogue {

namespace {
// The run's taps: filled by the pulse phase, read by the other two (and
// by the response worker, which may still run while the process ends).
design::TapTable g;
}  // namespace

void run_driver() {
    // The design's numbers are defined under flush-to-zero and
    // denormals-are-zero with every exception masked.
    platform::set_floating_point_mode();
    const design::Parameters p = run_dialogue();
    design_pulse(p.T, p.M, p.N, p.ALPHA, g);
    write_subfilters(p.M, p.N, g);
    write_response(p.FS, p.T, p.M, p.N, g);
}

}  // namespace dialogue
