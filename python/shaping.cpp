// Design.shape and Design.matched: the library's one shaping routine, in
// floating point or bit-true in integers, on numpy arrays.
#include "python/shaping.h"

#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design/export/bit_true.h"
#include "design/export/quantise.h"
#include "design/shaping.h"

namespace rrcpy {

namespace ex = design::exports;

namespace {

// The samples as a one-dimensional numpy array: complex128 when the input
// is complex, float64 otherwise (ints and bools are converted).
py::array one_dimensional(const py::object& values, const char* name) {
    const py::module_ numpy = py::module_::import("numpy");
    py::array array = numpy.attr("asarray")(values);
    if (array.ndim() != 1) throw py::value_error(std::string(name) + " must be one-dimensional");
    const char kind = array.dtype().kind();
    if (kind == 'c') return numpy.attr("ascontiguousarray")(array, "complex128");
    if (kind == 'f' || kind == 'i' || kind == 'u' || kind == 'b') return numpy.attr("ascontiguousarray")(array, "float64");
    throw py::type_error(std::string(name) + " must hold real or complex numbers, not dtype " +
                         py::str(array.dtype()).cast<std::string>());
}

// Runs `apply` on the real parts, then the imaginary parts of complex
// input, each a stride-2 view of the interleaved numbers.
template <typename Apply>
py::array filtered(const py::array& input, std::size_t out_count, Apply apply) {
    const bool complex = input.dtype().kind() == 'c';
    const std::size_t count = static_cast<std::size_t>(input.size());
    const double* in = static_cast<const double*>(input.data());
    if (!complex) {
        py::array_t<double> out(static_cast<py::ssize_t>(out_count));
        double* target = out.mutable_data();
        {
            py::gil_scoped_release unlocked;
            apply(design::Samples{in, count, 1}, design::OutputSamples{target, out_count, 1});
        }
        return out;
    }
    py::array_t<std::complex<double>> out(static_cast<py::ssize_t>(out_count));
    double* target = reinterpret_cast<double*>(out.mutable_data());
    {
        py::gil_scoped_release unlocked;
        for (std::size_t part = 0; part < 2; ++part)
            apply(design::Samples{in + part, count, 2}, design::OutputSamples{target + part, out_count, 2});
    }
    return out;
}

int checked(std::optional<int> value, const char* name, int low, int high) {
    if (!value) throw py::value_error(std::string("shape with bits needs ") + name);
    if (*value < low || *value > high)
        throw py::value_error(std::string(name) + " must lie within [" + std::to_string(low) + ", " +
                              std::to_string(high) + "]");
    return *value;
}

struct BitTrueArguments {
    std::optional<int> bits, frac, input_bits, input_frac, output_bits, output_frac;
    std::optional<std::string> rounding, overflow;
};

ex::BitTrueRequest request_of(const BitTrueArguments& a) {
    ex::BitTrueRequest request;
    request.taps.bits = checked(a.bits, "bits", ex::min_bits, ex::max_bits);
    if (a.frac) request.taps.frac = checked(a.frac, "frac", 0, ex::max_frac);
    if (a.rounding) {
        const auto rounding = ex::rounding_from_name(*a.rounding);
        if (!rounding)
            throw py::value_error("rounding must be one of nearest-even, nearest-away, floor, toward-zero, not '" +
                                  *a.rounding + "'");
        request.taps.rounding = *rounding;
    }
    if (a.overflow) {
        const auto overflow = ex::overflow_from_name(*a.overflow);
        if (!overflow) throw py::value_error("overflow must be error or saturate, not '" + *a.overflow + "'");
        request.taps.overflow = *overflow;
    }
    request.input_bits = checked(a.input_bits, "input_bits", ex::min_input_bits, ex::max_input_bits);
    request.input_frac = checked(a.input_frac, "input_frac", 0, ex::max_signal_frac);
    request.output_bits = checked(a.output_bits, "output_bits", ex::min_output_bits, ex::max_output_bits);
    request.output_frac = checked(a.output_frac, "output_frac", 0, ex::max_signal_frac);
    return request;
}

py::array shape_bit_true(const DesignObject& self, const py::object& symbols, const BitTrueArguments& arguments) {
    const ex::BitTrueRequest request = request_of(arguments);
    const py::module_ numpy = py::module_::import("numpy");
    py::array array = numpy.attr("asarray")(symbols);
    if (array.ndim() != 1) throw py::value_error("symbols must be one-dimensional");
    const char kind = array.dtype().kind();
    if (kind != 'i' && kind != 'u')
        throw py::type_error("bit-true symbols must be integers (int64), not dtype " +
                             py::str(array.dtype()).cast<std::string>());
    if (kind == 'u' && array.itemsize() == 8) {
        // uint64 beyond int64 would wrap: refuse it as out of range.
        const py::object too_large = numpy.attr("nonzero")(array.attr("__gt__")(py::int_(INT64_MAX)))[py::int_(0)];
        if (py::len(too_large) > 0) {
            const auto index = too_large[py::int_(0)].cast<std::size_t>();
            const std::string value = py::str(array[py::int_(index)]).cast<std::string>();
            const std::string low = "-" + std::to_string(std::uint64_t{1} << (request.input_bits - 1));
            const std::string high = std::to_string((std::uint64_t{1} << (request.input_bits - 1)) - 1);
            throw py::value_error("input " + std::to_string(index) + " is " + value + ", outside the " +
                                  std::to_string(request.input_bits) + "-bit range [" + low + ", " + high + "]");
        }
    }
    py::array_t<std::int64_t> words = numpy.attr("ascontiguousarray")(array, "int64");
    const std::span<const std::int64_t> input(words.data(), static_cast<std::size_t>(words.size()));
    ex::BitTrueOutcome outcome;
    {
        py::gil_scoped_release unlocked;
        outcome = ex::shape_bit_true(*self.value, input, request);
    }
    if (outcome.failure != ex::BitTrueFailure::none) {
        std::string message = ex::failure_message(outcome, request, self.value->parameters.N);
        if (outcome.failure != ex::BitTrueFailure::input_range) message += " (overflow='saturate' clamps it)";
        throw py::value_error(message);
    }
    py::array_t<std::int64_t> out(static_cast<py::ssize_t>(outcome.output.size()));
    std::int64_t* target = out.mutable_data();
    for (std::size_t i = 0; i < outcome.output.size(); ++i) target[i] = outcome.output[i];
    return out;
}

}  // namespace

void bind_shaping(py::class_<DesignObject>& design_class) {
    design_class
        .def(
            "shape",
            [](const DesignObject& self, const py::object& symbols, std::optional<int> bits, std::optional<int> frac,
               const std::optional<std::string>& rounding, std::optional<int> input_bits,
               std::optional<int> input_frac, std::optional<int> output_bits, std::optional<int> output_frac,
               const std::optional<std::string>& overflow) -> py::array {
                if (bits) {
                    return shape_bit_true(self, symbols,
                                          {bits, frac, input_bits, input_frac, output_bits, output_frac, rounding,
                                           overflow});
                }
                const struct {
                    const char* name;
                    bool given;
                } bit_true_only[] = {{"frac", frac.has_value()},
                                     {"rounding", rounding.has_value()},
                                     {"input_bits", input_bits.has_value()},
                                     {"input_frac", input_frac.has_value()},
                                     {"output_bits", output_bits.has_value()},
                                     {"output_frac", output_frac.has_value()},
                                     {"overflow", overflow.has_value()}};
                for (const auto& option : bit_true_only)
                    if (option.given) throw py::value_error(std::string(option.name) + " needs bits");
                const py::array input = one_dimensional(symbols, "symbols");
                const design::Design& d = *self.value;
                return filtered(input, design::shaped_length(d.parameters, static_cast<std::size_t>(input.size())),
                                [&d](design::Samples in, design::OutputSamples out) { design::shape(d, in, out); });
            },
            py::arg("symbols"), py::kw_only(), py::arg("bits") = py::none(), py::arg("frac") = py::none(),
            py::arg("rounding") = py::none(), py::arg("input_bits") = py::none(), py::arg("input_frac") = py::none(),
            py::arg("output_bits") = py::none(), py::arg("output_frac") = py::none(),
            py::arg("overflow") = py::none(),
            "The symbols upsampled by M and filtered by the taps, in the polyphase form: len(symbols)*M + 2N "
            "samples, float64 (complex128 for complex symbols, the real and imaginary parts shaped alike). "
            "Each sum is taken in ascending tap order without fused multiply-adds, so the bits are rrc "
            "shape's on every machine.\n\n"
            "With bits, bit-true in integers: the taps are quantize(bits, frac, rounding); the symbols are "
            "int64 of input_bits bits with input_frac fraction bits; the sums are exact (an accumulator of "
            "bits + input_bits + ceil(log2(2L+1)) bits); each output is R(acc * 2^(output_frac - F - "
            "input_frac)) as an output_bits-bit integer (int64 array). overflow 'error' (the default) raises "
            "ValueError naming the tap or output sample, 'saturate' clamps. A symbol outside input_bits "
            "raises ValueError with its index.")
        .def(
            "matched",
            [](const DesignObject& self, const py::object& signal, bool per_symbol) -> py::array {
                const py::array input = one_dimensional(signal, "signal");
                const design::Design& d = *self.value;
                const auto count = static_cast<std::size_t>(input.size());
                const std::size_t symbols = design::matched_length(d.parameters, count);
                if (!per_symbol) {
                    const std::size_t every = symbols * static_cast<std::size_t>(d.parameters.M);
                    return filtered(input, every, [&d](design::Samples in, design::OutputSamples out) {
                        design::match_every_sample(d, in, out);
                    });
                }
                return filtered(input, symbols,
                                [&d](design::Samples in, design::OutputSamples out) { design::match(d, in, out); });
            },
            py::arg("signal"), py::kw_only(), py::arg("per_symbol") = true,
            "The signal filtered again by the taps and sampled once per symbol at the pair's centre (delay "
            "2N, then every M samples), divided by the pair's centre value sum(g^2): one value per symbol "
            "of a shaped signal, the symbols again within the pair's ISI. Sums in ascending tap order.\n\n"
            "With per_symbol=False, the same output at every sample from the first symbol's instant on "
            "(M values per symbol, value k*M is symbol k's): the waveform that rrcdesign.eye draws.");
}

}  // namespace rrcpy
