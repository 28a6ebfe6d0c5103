// The names of the choices, read and written.
#include "design/choices.h"

#include <cmath>

#include "design/shortest_decimal.h"
#include "textio/format/text_to_number.h"

namespace design {

namespace {

constexpr std::string_view kaiser_prefix = "kaiser:";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional point (at least one digit), then an optional
// exponent e or E with an optional sign and digits. No sign in front: a
// negative beta is refused by its text already.
bool is_unsigned_real_text(std::string_view text) {
    std::size_t at = 0;
    std::size_t digits = 0;
    while (at < text.size() && is_digit(text[at])) ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && is_digit(text[at])) ++at, ++digits;
    }
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t exponent = at;
        while (at < text.size() && is_digit(text[at])) ++at;
        if (at == exponent) return false;
    }
    return at == text.size();
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

std::string window_name(const Choices& choices) {
    switch (choices.window) {
        case Window::hamming: return "hamming";
        case Window::rectangular: return "rectangular";
        case Window::hann: return "hann";
        case Window::blackman: return "blackman";
        case Window::kaiser: return std::string(kaiser_prefix) + shortest_decimal(choices.beta);
    }
    return "";
}

std::string_view shape_name(Shape shape) { return shape == Shape::full ? "full" : "root"; }

std::string_view normalise_name(Normalise normalise) {
    switch (normalise) {
        case Normalise::none: return "none";
        case Normalise::energy: return "energy";
        case Normalise::dc: return "dc";
        case Normalise::peak: return "peak";
    }
    return "";
}

std::optional<std::string> check_beta(double beta) {
    // Written so that NaN fails.
    if (!(beta >= 0.0 && beta <= greatest_beta)) return std::string("the Kaiser beta must lie within [0, 50]");
    return std::nullopt;
}

std::optional<std::string> read_window(std::string_view text, Choices* choices) {
    constexpr struct {
        std::string_view name;
        Window window;
    } plain[] = {{"hamming", Window::hamming},
                 {"rectangular", Window::rectangular},
                 {"hann", Window::hann},
                 {"blackman", Window::blackman}};
    for (const auto& p : plain) {
        if (text == p.name) {
            choices->window = p.window;
            choices->beta = 0.0;
            return std::nullopt;
        }
    }
    if (text.substr(0, kaiser_prefix.size()) != kaiser_prefix) {
        if (text == "kaiser") return std::string("kaiser needs its beta: kaiser:BETA, e.g. kaiser:8");
        return quoted(text) + " is not a window (hamming, rectangular, hann, blackman, kaiser:BETA)";
    }
    const std::string_view beta_text = text.substr(kaiser_prefix.size());
    if (!beta_text.empty() && beta_text[0] == '-') return std::string("the Kaiser beta must lie within [0, 50]");
    if (!is_unsigned_real_text(beta_text))
        return "the Kaiser beta " + quoted(beta_text) +
               " is not a decimal number (digits, an optional point, an optional exponent e)";
    double beta = 0.0;
    const int status = textio::text_to_real(beta_text.data(), beta_text.size(), 8, &beta);
    if (status == textio::conversion_out_of_range || (status == textio::conversion_done && !std::isfinite(beta)))
        return std::string("the Kaiser beta must lie within [0, 50]");
    if (status != textio::conversion_done) return "the Kaiser beta " + quoted(beta_text) + " is not a decimal number";
    if (auto reason = check_beta(beta)) return reason;
    choices->window = Window::kaiser;
    choices->beta = beta;
    return std::nullopt;
}

std::optional<std::string> read_shape(std::string_view text, Choices* choices) {
    if (text == "root") {
        choices->shape = Shape::root;
    } else if (text == "full") {
        choices->shape = Shape::full;
    } else {
        return quoted(text) + " is not a shape (root, full)";
    }
    return std::nullopt;
}

std::optional<std::string> read_normalise(std::string_view text, Choices* choices) {
    constexpr Normalise all[] = {Normalise::none, Normalise::energy, Normalise::dc, Normalise::peak};
    for (Normalise n : all) {
        if (text == normalise_name(n)) {
            choices->normalise = n;
            return std::nullopt;
        }
    }
    return quoted(text) + " is not a normalisation (none, energy, dc, peak)";
}

std::optional<std::string> check_choices(const Choices& choices) {
    switch (choices.window) {
        case Window::kaiser:
            if (auto reason = check_beta(choices.beta)) return reason;
            break;
        case Window::hamming:
        case Window::rectangular:
        case Window::hann:
        case Window::blackman:
            if (choices.beta != 0.0) return std::string("only the Kaiser window takes a beta");
            break;
        default: return std::string("unknown window");
    }
    if (choices.shape != Shape::root && choices.shape != Shape::full) return std::string("unknown shape");
    switch (choices.normalise) {
        case Normalise::none:
        case Normalise::energy:
        case Normalise::dc:
        case Normalise::peak: break;
        default: return std::string("unknown normalisation");
    }
    return std::nullopt;
}

}  // namespace design
