// The tap array g(-512..512), shared by the three design phases.
#include "design/design.h"

namespace design {

double tap_storage[2 * max_tap_index + 1];

}  // namespace design
