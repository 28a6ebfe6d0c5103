// The subcommands; each gives the exit status.
#pragma once

#include <optional>
#include <string>

#include "rrc/command_line.h"

namespace rrc {

int run_design(const Invocation& invocation);
int run_figures(const Invocation& invocation);
int run_sweep(const Invocation& invocation);
int run_export(const Invocation& invocation);
int run_shape(const Invocation& invocation);

// rrc export's interpolator formats, and the options only they take.
bool is_interpolator_format(const std::string& format);
std::optional<std::string> interpolator_only_refusal(const Invocation& invocation);
int run_interpolator_export(const Invocation& invocation);

}  // namespace rrc
