// --window, --shape and --normalise: the designer's choices on rrc's command
// line, one name each (a comma-separated list of names for rrc sweep).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/choices.h"
#include "rrc/command_line.h"

namespace CLI {
class App;
}

namespace rrc {

// The choices and whether any option gave them: only then do rrc's outputs
// name them (with none given every byte is as before the choices existed).
struct NamedChoices {
    design::Choices choices;
    bool named = false;
};

// Adds the three options to a subcommand; `lists` for rrc sweep.
void add_choice_options(CLI::App* command, Invocation* invocation, bool lists);

// The options read, in the order --window, --shape, --normalise; the first
// refusal as one line "OPTION: REASON".
std::optional<std::string> read_choice_options(const Invocation& invocation, NamedChoices* out);

// For rrc sweep: every combination of the lists' names, the window
// outermost, then the shape, then the normalisation.
std::optional<std::string> read_choice_lists(const Invocation& invocation, std::vector<design::Choices>* out,
                                             bool* named);

}  // namespace rrc
