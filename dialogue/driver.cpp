// The whole run: floating-point mode, dialogue, then the three phases once
// (the response's levels begun as soon as the taps are known).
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
    // The taps are known: the response levels, the run's longest
    // computation, go on behind the list and subfilter writes.
    start_response_levels(p.FS, p.T, p.M, p.N, g);
    // The three files are open, and the program's thread opens nothing
    // more: its 7,000 writes go faster through a handle table of its own.
    // The worker and the event thread keep the shared one, with the same
    // files; the files the end of the run closes here stay open there for
    // the few moments until the process ends.
    platform::keep_handles_to_this_thread();
    write_pulse_list(p.M, p.N, g);
    write_subfilters(p.M, p.N, g);
    write_response(p.FS, p.T, p.M, p.N, g);
}

}  // namespace dialogue
