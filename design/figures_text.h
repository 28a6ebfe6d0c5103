// The figures as text: one line per figure for people, one JSON object for
// programs, and the rows of a sweep (CSV or JSON Lines). Every number is the
// shortest decimal that reads back to the same double; FS and ALPHA are
// their single-precision values widened. A figure without a value is
// "none (reason)" in the text, null in JSON and an empty field in CSV.
#pragma once

#include <string>

#include "design/choices.h"
#include "design/figures.h"

namespace design {

// One line per figure, its name spelled out, each line ended by "\n".
// `named`: the design's choices, when an option named them; then lines
// "window", "pulse shape" and "normalisation" follow ALPHA and "ISI measured
// on" (matched pair, or pulse for the full shape) ends the list. The same
// for the JSON keys window, shape, normalise and isi_of (strings) and the
// CSV columns. Without them every byte is as before the choices.
std::string figures_text(const Figures& figures, const Choices* named = nullptr);

// The lines of figures_text from g(0) on, each name indented by two blanks:
// the figures of the taps alone, for other taps of the same design (the
// quantised ones).
std::string tap_figures_text(const Figures& figures);

// One JSON object on one line, ended by "\n". Keys, in this order: fs, m,
// l, alpha, taps, g0, dc_gain, tap_energy, noise_bandwidth,
// minus3db_frequency, passband_ripple_db, stopband_attenuation_db,
// sidelobe_attenuation_db, isi_peak_db, isi_total_db.
std::string figures_json(const Figures& figures, const Choices* named = nullptr);

// The CSV header line (the JSON keys in their order) and one CSV row.
std::string figures_csv_header(const Choices* named = nullptr);
std::string figures_csv_row(const Figures& figures, const Choices* named = nullptr);

}  // namespace design
