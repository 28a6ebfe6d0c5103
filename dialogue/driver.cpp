// The whole run: floating-point mode, dialogue, then the taps and the three
// files once (their records shaped ahead as soon as the taps are known).
#include "design/pulse_math.h"
#include "design/tap_table.h"
#include "dialogue/phases.h"
#include "platform/platform.h"

namespace dialogue {

namespace {
// The run's taps: filled by the pulse design, read by the three files (and
// by the record worker, which may still run while the process ends).
design::TapTable g;
}  // namespace

void design_pulse(double T, std::int32_t M, std::int32_t N, float ALPHA, design::TapTable& taps) {
    design::compute_taps(T, M, N, ALPHA, taps);
}

void run_driver() {
    // The design's numbers are defined under flush-to-zero and
    // denormals-are-zero with every exception masked.
    platform::set_floating_point_mode();
    const design::Parameters p = run_dialogue();
    design_pulse(p.T, p.M, p.N, p.ALPHA, g);
    // The taps are known: the records, the response levels above all, are
    // shaped behind the writes.
    start_records(p.FS, p.T, p.M, p.N, g);
    // The three files are open, and the program's thread opens nothing
    // more: its writes, one a record, go faster through a handle table of
    // its own. The worker and the event thread keep the shared one, with
    // the same files; the files the end of the run closes here stay open
    // there for the few moments until the process ends.
    platform::keep_handles_to_this_thread();
    write_pulse_list(p.M, p.N, g);
    write_subfilters(p.M, p.N, g);
    write_response();
}

}  // namespace dialogue
