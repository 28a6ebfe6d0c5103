// The designer's choices beside the four values: the window, the pulse's
// shape, the normalisation of the taps. Each default is the dialogue
// program's recipe (a Hamming-windowed square-root raised cosine with its
// taps as they come), and with the defaults every bit is the dialogue's.
//
//     design::Choices choices;                        // the defaults
//     if (auto reason = design::read_window("kaiser:8", &choices)) ... "--window: " + *reason ...
//     design::compute_design(values, choices, *d);
//
// Every window is defined over the 2N+1 taps k = -N..N with the period
// 2N+1 of the dialogue's Hamming window (never zero at the ends):
//     hamming      w(k) = 0.54 + 0.46 cos(2 pi k / (2N+1)), single-precision
//                  constants as the dialogue's;
//     rectangular  w(k) = 1;
//     hann         w(k) = 0.5 + 0.5 cos(2 pi k / (2N+1));
//     blackman     w(k) = 0.42 + 0.5 cos(2 pi k / (2N+1)) + 0.08 cos(4 pi k / (2N+1));
//     kaiser       w(k) = I0(beta sqrt(1 - (2k / (2N+1))^2)) / I0(beta), 0 <= beta <= 50.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace design {

enum class Window { hamming, rectangular, hann, blackman, kaiser };
enum class Shape { root, full };
enum class Normalise { none, energy, dc, peak };

struct Choices {
    Window window = Window::hamming;
    double beta = 0.0;  // Kaiser's beta; 0 for the other windows
    Shape shape = Shape::root;
    Normalise normalise = Normalise::none;

    bool operator==(const Choices&) const = default;
};

// The largest Kaiser beta: I0(50) ~ 2.9e20, far inside the double range,
// and a window whose ends are 2.9e20 times below its centre is more than
// any design wants.
inline constexpr double greatest_beta = 50.0;

// The names as the options spell them: "hamming", "kaiser:8", "root",
// "energy". A Kaiser window's beta is its shortest decimal ("kaiser:8.5").
std::string window_name(const Choices& choices);
std::string_view shape_name(Shape shape);
std::string_view normalise_name(Normalise normalise);

// The readers of one name each; they set their own field of `choices` (and
// beta) and give the reason on refusal, ready for "OPTION: REASON".
// A window: hamming, rectangular, hann, blackman, or kaiser:BETA with BETA a
// decimal number (digits, an optional point, an optional exponent) within
// [0, 50]; the name kaiser alone is refused (its beta must be given).
std::optional<std::string> read_window(std::string_view text, Choices* choices);
std::optional<std::string> read_shape(std::string_view text, Choices* choices);
std::optional<std::string> read_normalise(std::string_view text, Choices* choices);

// A Kaiser beta as a number (Python's beta=): the reason when it is
// negative, beyond 50 or not finite.
std::optional<std::string> check_beta(double beta);

// The reason when the choices are not a design's (an unknown enumerator,
// a beta out of range, or a beta given to a window other than Kaiser's).
std::optional<std::string> check_choices(const Choices& choices);

}  // namespace design
