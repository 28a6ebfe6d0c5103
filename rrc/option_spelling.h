// Misspelt subcommands and options, caught before CLI11 parses: it checks
// the required options before it looks at the unknown ones, so that
// `--m 4` would be answered "-m is required" and `rrc desing` "A
// subcommand is required". The unknown word is named, with the nearest
// valid one when it is near enough to be meant.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace rrc {

// The number of single-character insertions, deletions, substitutions and
// swaps of two neighbours that turn one word into the other.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate nearest to `word`, when at most about a third of its
// characters (and at least one) would change; ties go to the first.
std::optional<std::string> nearest(std::string_view word, const std::vector<std::string>& candidates);

// The refusal (status 2) of the first unknown subcommand or option of the
// command line, or nothing when every word is one `app` knows.
std::optional<int> spelling_refusal(const CLI::App& app, int argc, char** argv);

}  // namespace rrc
