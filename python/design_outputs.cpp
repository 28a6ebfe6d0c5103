// What a design gives besides its arrays: the three files, the figures, the
// fixed-point taps and the export formats, each from the library's one
// procedure, so the bytes are those of rrcdesign and rrc.
#include "python/design_outputs.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/version.h"
#include "design/export/export.h"
#include "design/export/quantised_figures.h"
#include "design/export/quantise.h"
#include "design/shortest_decimal.h"
#include "design/figures.h"
#include "design/figures_text.h"
#include "design/files.h"
#include "platform/platform.h"
#include "python/number_arguments.h"

namespace rrcpy {

namespace ex = design::exports;

namespace {

// PyErr_NoMemory sets the interpreter's pending MemoryError, and error_already_set picks up that
// pending error when it is constructed, so the two lines must stay in this order.
[[noreturn]] void no_memory() {
    PyErr_NoMemory();
    throw py::error_already_set();
}

// The lookup gives an empty optional for an unknown name, which becomes a ValueError listing the
// accepted spellings. A new rounding rule must be added to that message as well.
ex::Rounding rounding_of(const std::string& name) {
    const auto rounding = ex::rounding_from_name(name);
    if (!rounding)
        throw py::value_error("rounding must be one of nearest-even, nearest-away, floor, toward-zero, not '" + name +
                              "'");
    return *rounding;
}

ex::Overflow overflow_of(const std::string& name) {
    const auto overflow = ex::overflow_from_name(name);
    if (!overflow) throw py::value_error("overflow must be error or saturate, not '" + name + "'");
    return *overflow;
}

// The request as rrc reads its options; a refused one raises ValueError.
ex::QuantiseRequest checked_request(int bits, std::optional<int> frac, const std::string& rounding,
                                    const std::string& overflow) {
    // Both ends are allowed. The checks run in the order bits, frac, rounding, overflow, so with
    // several bad arguments the first of these decides the message.
    if (bits < ex::min_bits || bits > ex::max_bits)
        throw py::value_error("bits must lie within [" + std::to_string(ex::min_bits) + ", " +
                              std::to_string(ex::max_bits) + "]");
    // An absent frac passes and stays empty in the request, which leaves the choice of F to the
    // quantiser.
    if (frac && (*frac < 0 || *frac > ex::max_frac))
        throw py::value_error("frac must lie within [0, " + std::to_string(ex::max_frac) + "]");
    ex::QuantiseRequest request;
    request.bits = bits;
    request.frac = frac;
    request.rounding = rounding_of(rounding);
    request.overflow = overflow_of(overflow);
    return request;
}

// The quantisation as rrc export makes it; a refused request or an
// overflow under "error" raises ValueError.
ex::Quantised quantised(const design::Design& d, int bits, std::optional<int> frac, const std::string& rounding,
                        const std::string& overflow) {
    // Invalid arguments raise inside checked_request, before the quantiser runs. An outcome
    // without a quantised value therefore means that a tap did not fit, and only then is its
    // overflow record read.
    ex::QuantiseOutcome outcome = ex::quantise(d.taps(), checked_request(bits, frac, rounding, overflow));
    if (!outcome.quantised) {
        const ex::QuantiseOverflow& o = outcome.overflow;
        // Turns the position in the array into the tap's number, which counts from the centre:
        // with N = 8, position 0 is tap -8 and position 8 is tap 0. The cast to a signed type
        // comes first so that taps left of the centre get negative numbers.
        const std::int64_t k = static_cast<std::int64_t>(o.position) - d.parameters.N;
        throw py::value_error("tap " + std::to_string(k) + " (g = " + design::shortest_decimal(o.g) + ") rounds to " +
                              std::to_string(static_cast<std::int64_t>(o.rounded)) + " at F = " + std::to_string(o.frac) +
                              ", outside the range of " + std::to_string(bits) + " bits");
    }
    // The outcome is a local about to be destroyed, so its value is moved out instead of copied.
    return std::move(*outcome.quantised);
}

// OSError for a system error code, as the interpreter raises it (its
// subclass for the code: FileNotFoundError, PermissionError).
[[noreturn]] void raise_os_error(int code, const std::string& reason, const py::object& path) {
    const py::object error = py::module_::import("builtins").attr("OSError")(code, reason, path);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

std::string system_reason(int code) {
    std::string text = platform::system_error_text(code).value_or("system error " + std::to_string(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// The three files of rrc design, by its rules: one file under two names is
// refused, and the set is renamed into place only once all three are whole.
void write_files(const design::Design& d, const std::array<py::object, 3>& paths) {
    static const char* const arguments[3] = {"list_path", "subfilter_path", "response_path"};
    static const design::File files[3] = {design::File::list, design::File::subfilters, design::File::response};
    if (const auto refusal = design::files_refusal(d.parameters.M, d.parameters.L))
        throw py::value_error(refusal->message());
    const py::object fsencode = py::module_::import("os").attr("fsencode");
    std::string names[3];
    for (int i = 0; i < 3; ++i) {
        names[i] = py::cast<std::string>(py::bytes(fsencode(paths[i])));
        if (names[i].empty()) throw py::value_error(std::string(arguments[i]) + " is empty");
        for (int j = 0; j < i; ++j) {
            if (platform::same_output_file(names[i], names[j]))
                throw py::value_error(std::string(arguments[i]) + " '" + names[i] + "' is the same file as " +
                                      arguments[j] + " '" + names[j] + "'");
        }
    }
    platform::Output outputs[3];
    auto fail = [&](int index, int code) {
        for (platform::Output& output : outputs) platform::abandon_output(&output);
        raise_os_error(code, system_reason(code), paths[index]);
    };
    for (int i = 0; i < 3; ++i)
        if (const int code = platform::open_output(names[i], &outputs[i])) fail(i, code);
    design::FileBytes bytes;
    for (int i = 0; i < 3; ++i) {
        if (design::file_bytes(d, files[i], bytes) != design::Status::ok) {
            for (platform::Output& output : outputs) platform::abandon_output(&output);
            no_memory();
        }
        const std::string_view view = bytes.view();
        if (const int code = platform::write_output(&outputs[i], view.data(), view.size())) fail(i, code);
    }
    const platform::OutputsFailure failure = platform::finish_outputs(outputs, 3);
    if (failure.code == 0) return;
    std::string reason = system_reason(failure.code);
    if (failure.renaming) {
        for (std::size_t j = 0; j < failure.index; ++j)
            if (outputs[j].route == platform::OutputRoute::whole_file)
                reason += ", after " + names[j] + " was replaced";
    }
    raise_os_error(failure.code, reason, paths[failure.index]);
}

// bits and frac: any integer Python or numpy has, checked against their
// ranges later, as rrc checks its options; one beyond an int is outside
// them all the same.
int any_integer(const py::object& value, const char* name) {
    return small_integer(value, name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

std::optional<int> optional_integer(const py::object& value, const char* name) {
    if (value.is_none()) return std::nullopt;
    return any_integer(value, name);
}

// Python's own json module builds the objects, so keys and values are those of the library's JSON
// text, and a JSON null arrives as None.
py::object parse_json(const std::string& text) { return py::module_::import("json").attr("loads")(text); }

design::Figures figures_for(const design::Design& d) {
    design::Figures figures;
    if (design::compute_figures(d, figures) != design::Status::ok) no_memory();
    return figures;
}

// As rrc's --frac, --rounding and --overflow, each needs bits: given
// without it, it is refused rather than ignored.
void refuse_without_bits(std::optional<int> frac, const std::optional<std::string>& rounding,
                         const std::optional<std::string>& overflow) {
    if (frac) throw py::value_error("frac needs bits");
    if (rounding) throw py::value_error("rounding needs bits");
    if (overflow) throw py::value_error("overflow needs bits");
}

// `named`: the choices when a keyword named them (then the keys name them).
py::dict figures_of(const design::Design& d, const design::Choices* named, std::optional<int> bits,
                    std::optional<int> frac, const std::optional<std::string>& rounding) {
    if (!bits) {
        refuse_without_bits(frac, rounding, std::nullopt);
        return parse_json(design::figures_json(figures_for(d), named));
    }
    const ex::QuantiseRequest request = checked_request(*bits, frac, rounding.value_or("nearest-even"), "saturate");
    ex::QuantisedFigures figures;
    if (ex::compute_quantised_figures(d, request, figures) != design::Status::ok) no_memory();
    return parse_json(ex::quantised_figures_json(figures, named));
}

// In rrc export's order: the names of format and layout, the quantisation
// options, the combination, the name; then the quantisation itself.
py::bytes export_of(const design::Design& d, const design::Choices* named, const std::string& format,
                    std::optional<int> bits, std::optional<int> frac, const std::optional<std::string>& rounding,
                    const std::optional<std::string>& overflow, const std::string& layout, const std::string& name) {
    const auto chosen_format = ex::format_from_name(format);
    if (!chosen_format) throw py::value_error("unknown format '" + format + "'");
    const auto chosen_layout = ex::layout_from_name(layout);
    if (!chosen_layout) throw py::value_error("layout must be direct or polyphase, not '" + layout + "'");
    if (!bits) refuse_without_bits(frac, rounding, overflow);
    const std::string chosen_rounding = rounding.value_or("nearest-even");
    const std::string chosen_overflow = overflow.value_or("error");
    if (bits) checked_request(*bits, frac, chosen_rounding, chosen_overflow);
    if (const auto reason = ex::combination_refusal(*chosen_format, *chosen_layout, bits.has_value()))
        throw py::value_error(*reason);
    if (const auto reason = ex::name_refusal(name, *chosen_format)) throw py::value_error(*reason);
    std::optional<ex::Quantised> q;
    if (bits) q = quantised(d, *bits, frac, chosen_rounding, chosen_overflow);
    ex::ExportRequest request;
    request.design = {d.parameters.FS, d.parameters.M, d.parameters.L, d.parameters.ALPHA};
    request.taps = d.taps();
    request.t = d.times();
    request.quantised = q ? &*q : nullptr;
    request.choices = named;
    request.format = *chosen_format;
    request.layout = *chosen_layout;
    request.name = name;
    const std::string generator = std::string("rrc ") + RRCDESIGN_VERSION;
    request.generator = generator;
    const std::string bytes = ex::write_export(request);
    return py::bytes(bytes);
}

}  // namespace

void bind_outputs(py::class_<DesignObject>& design_class) {
    design_class
        .def(
            "write_files",
            [](const DesignObject& self, const py::object& list_path, const py::object& subfilter_path,
               const py::object& response_path) {
                write_files(self.whole(), {list_path, subfilter_path, response_path});
            },
            py::arg("list_path"), py::arg("subfilter_path"), py::arg("response_path"),
            "Writes the three files, byte for byte those the rrcdesign dialogue writes for the same values, as "
            "rrc design does: each whole beside its name first, then all three renamed into place, so that a "
            "failure (OSError) leaves the old files as they were. Two paths that lead to one file (a link, "
            "..) raise ValueError before anything is written.")
        .def(
            "figures",
            [](const DesignObject& self, const py::object& bits, const py::object& frac,
               const std::optional<std::string>& rounding) {
                return figures_of(*self.value, self.choices.given ? &self.choices.choices : nullptr,
                                  optional_integer(bits, "bits"), optional_integer(frac, "frac"),
                                  rounding);
            },
            py::arg("bits") = py::none(), py::arg("frac") = py::none(), py::arg("rounding") = py::none(),
            "The design's figures: the keys and values of `rrc figures --json`. With bits, the figures of "
            "the quantised taps q/2^F under 'quantised', with quantisation_snr_db and max_error_lsb; frac "
            "and rounding (default nearest-even) need bits.")
        .def(
            "quantize",
            [](const DesignObject& self, const py::object& bits, const py::object& frac, const std::string& rounding,
               const std::string& overflow) {
                const ex::Quantised q = quantised(*self.value, any_integer(bits, "bits"), optional_integer(frac, "frac"),
                                                  rounding, overflow);
                py::array_t<std::int64_t> out(static_cast<py::ssize_t>(q.q.size()));
                std::int64_t* target = out.mutable_data();
                for (std::size_t i = 0; i < q.q.size(); ++i) target[i] = q.q[i];
                return out;
            },
            py::arg("bits"), py::arg("frac") = py::none(), py::arg("rounding") = "nearest-even",
            py::arg("overflow") = "error",
            "The taps as signed integers q = R(g*2^F) of `bits` bits (int64 array), equal to rrc export's. "
            "F defaults to the largest that fits; rounding is nearest-even, nearest-away, floor or "
            "toward-zero; overflow 'error' raises ValueError, 'saturate' clamps.")
        .def(
            "export",
            [](const DesignObject& self, const std::string& format, const py::object& bits, const py::object& frac,
               const std::optional<std::string>& rounding, const std::optional<std::string>& overflow,
               const std::string& layout, const std::string& name) {
                return export_of(self.whole(), self.choices.given ? &self.choices.choices : nullptr, format,
                                 optional_integer(bits, "bits"), optional_integer(frac, "frac"),
                                 rounding, overflow, layout, name);
            },
            py::arg("format"), py::kw_only(), py::arg("bits") = py::none(), py::arg("frac") = py::none(),
            py::arg("rounding") = py::none(), py::arg("overflow") = py::none(), py::arg("layout") = "direct",
            py::arg("name") = std::string(ex::default_name),
            "The bytes of `rrc export --format FORMAT` with the same options: csv, json, npy, c, and with "
            "bits also coe, mif, vhdl, sv and hex. frac, rounding (default nearest-even) and overflow "
            "(default error) need bits, as in rrc.");
}

}  // namespace rrcpy
