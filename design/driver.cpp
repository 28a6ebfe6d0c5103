// The whole run: floating-point mode, dialogue, then the three phases once.
#include "design/design.h"
#include "platform/platform.h"

namespace design {

void run_driver() {
    // The design's numbers are defined under flush-to-zero and
    // denormals-are-zero with every exception masked.
    platform::set_floating_point_mode();
    Parameters p = run_dialogue();
    design_pulse(p.T, p.M, p.N, p.ALPHA);
    write_subfilters(p.M, p.N);
    write_response(p.FS, p.T, p.M, p.N);
}

}  // namespace design
