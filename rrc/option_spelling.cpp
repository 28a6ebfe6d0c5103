#include "rrc/option_spelling.h"

#include <algorithm>
#include <cctype>

#include "rrc/streams.h"

namespace rrc {

namespace {

struct Known {
    std::string name;    // with its dashes: "-m", "--alpha"
    bool takes_value;    // a flag takes none
};

std::vector<Known> options_of(const CLI::App& command) {
    std::vector<Known> known;
    for (const CLI::Option* option : command.get_options()) {
        const bool takes_value = option->get_type_size_max() > 0;
        for (const std::string& name : option->get_snames()) known.push_back({"-" + name, takes_value});
        for (const std::string& name : option->get_lnames()) known.push_back({"--" + name, takes_value});
    }
    return known;
}

// A value such as -0.25 or -.5 (refused later by the value's own check),
// not an option.
bool negative_number(std::string_view word) {
    return word.size() > 1 && word[0] == '-' && (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

std::string unknown(std::string_view what, std::string_view word, const std::vector<std::string>& names,
                    std::string_view help) {
    std::string line = "unknown " + std::string(what) + " '" + std::string(word) + "'";
    if (const auto near = nearest(word, names)) return line + "; did you mean " + *near + "?";
    return line + " (" + std::string(help) + " lists them)";
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Rows of the optimal string alignment distance: two rows back for a swap.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        before.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

std::optional<std::string> nearest(std::string_view word, const std::vector<std::string>& candidates) {
    const std::string_view bare = word.substr(std::min(word.find_first_not_of('-'), word.size()));
    const std::size_t allowed = std::max<std::size_t>(1, (bare.size() + 1) / 3);
    std::optional<std::string> best;
    std::size_t best_distance = allowed + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = edit_distance(word, candidate);
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

std::optional<int> spelling_refusal(const CLI::App& app, int argc, char** argv) {
    std::vector<std::string> subcommand_names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        subcommand_names.push_back(sub->get_name());
    const CLI::App* command = &app;
    std::vector<Known> known = options_of(app);
    bool value_next = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (value_next) {
            value_next = false;
            continue;
        }
        if (word == "--") return std::nullopt;
        if (word.size() < 2 || word[0] != '-' || negative_number(word)) {
            if (command != &app) continue;  // a stray value: CLI11 names it
            const auto sub = std::find(subcommand_names.begin(), subcommand_names.end(), word);
            if (sub == subcommand_names.end())
                return usage_error(unknown("subcommand", word, subcommand_names, "rrc --help"));
            command = app.get_subcommand(std::string(word));
            known = options_of(*command);
            continue;
        }
        // --name=value, or a short option with its value joined: -m4.
        const bool long_form = word.rfind("--", 0) == 0;
        const std::string_view name = long_form ? word.substr(0, word.find('=')) : word.substr(0, 2);
        const bool joined = name.size() < word.size();
        const auto found = std::find_if(known.begin(), known.end(), [&](const Known& k) { return k.name == name; });
        if (found == known.end()) {
            std::vector<std::string> names;
            for (const Known& k : known) names.push_back(k.name);
            const std::string help = command == &app ? "rrc --help" : "rrc " + command->get_name() + " --help";
            return usage_error(unknown("option", long_form ? name : word, names, help));
        }
        value_next = found->takes_value && !joined;
    }
    return std::nullopt;
}

}  // namespace rrc
