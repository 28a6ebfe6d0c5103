#include "rrc/choice_options.h"

#include <CLI/CLI.hpp>

namespace rrc {

namespace {

constexpr const char* shape_help =
    "root (the default: the square-root raised cosine) or full (the raised cosine itself, whose ISI figures "
    "are the pulse's own samples, not the matched pair's)";

std::vector<std::string> names_of(const std::string& list) {
    std::vector<std::string> names;
    std::string::size_type at = 0;
    for (;;) {
        const std::string::size_type comma = list.find(',', at);
        names.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return names;
        at = comma + 1;
    }
}

using Reader = std::optional<std::string> (*)(std::string_view, design::Choices*);

// Each name of an option's list read into its own copy of the default
// choices; the option's one field of each is kept.
std::optional<std::string> read_list(const char* option, const std::optional<std::string>& text, Reader read,
                                     std::vector<design::Choices>* out) {
    out->clear();
    if (!text) {
        out->push_back(design::Choices{});
        return std::nullopt;
    }
    for (const std::string& name : names_of(*text)) {
        design::Choices one;
        if (auto reason = read(name, &one)) return std::string(option) + ": " + *reason;
        out->push_back(one);
    }
    return std::nullopt;
}

}  // namespace

void add_choice_options(CLI::App* command, Invocation* invocation, bool lists) {
    command
        ->add_option("--window", invocation->window,
                     lists ? "Windows, a comma-separated list of names (hamming, rectangular, hann, blackman, "
                             "kaiser:BETA)"
                           : "hamming (the default), rectangular, hann, blackman or kaiser:BETA, BETA in [0, 50]")
        ->type_name(lists ? "NAMES" : "WINDOW");
    command->add_option("--shape", invocation->shape, lists ? "Shapes, a comma-separated list (root, full)" : shape_help)
        ->type_name(lists ? "NAMES" : "SHAPE");
    command
        ->add_option("--normalise", invocation->normalise,
                     lists ? "Normalisations, a comma-separated list (none, energy, dc, peak)"
                           : "none (the default), energy (sum g^2 = 1), dc (sum g = 1) or peak (g(0) = 1)")
        ->type_name(lists ? "NAMES" : "NORM");
}

std::optional<std::string> read_choice_options(const Invocation& invocation, NamedChoices* out) {
    *out = NamedChoices{};
    if (invocation.window) {
        if (auto reason = design::read_window(*invocation.window, &out->choices)) return "--window: " + *reason;
        out->named = true;
    }
    if (invocation.shape) {
        if (auto reason = design::read_shape(*invocation.shape, &out->choices)) return "--shape: " + *reason;
        out->named = true;
    }
    if (invocation.normalise) {
        if (auto reason = design::read_normalise(*invocation.normalise, &out->choices))
            return "--normalise: " + *reason;
        out->named = true;
    }
    return std::nullopt;
}

std::optional<std::string> read_choice_lists(const Invocation& invocation, std::vector<design::Choices>* out,
                                             bool* named) {
    std::vector<design::Choices> windows, shapes, normalisations;
    if (auto refusal = read_list("--window", invocation.window, design::read_window, &windows)) return refusal;
    if (auto refusal = read_list("--shape", invocation.shape, design::read_shape, &shapes)) return refusal;
    if (auto refusal = read_list("--normalise", invocation.normalise, design::read_normalise, &normalisations))
        return refusal;
    *named = invocation.window || invocation.shape || invocation.normalise;
    out->clear();
    for (const design::Choices& w : windows) {
        for (const design::Choices& s : shapes) {
            for (const design::Choices& n : normalisations) {
                design::Choices one;
                one.window = w.window;
                one.beta = w.beta;
                one.shape = s.shape;
                one.normalise = n.normalise;
                out->push_back(one);
            }
        }
    }
    return std::nullopt;
}

}  // namespace rrc
