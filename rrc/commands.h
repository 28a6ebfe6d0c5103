// The subcommands; each gives the exit status.
#pragma once

#include "rrc/command_line.h"

namespace rrc {

int run_design(const Invocation& invocation);
int run_figures(const Invocation& invocation);
int run_sweep(const Invocation& invocation);
int run_export(const Invocation& invocation);
int run_shape(const Invocation& invocation);

}  // namespace rrc
