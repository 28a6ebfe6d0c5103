/*
 * Does no work: run_dialogue gives default Parameters and run_driver returns at once.
 */
#include "design/design.h"
namespace design {
Parameters run_dialogue() { return {}; }
void run_driver() {}
}  // namespace design
