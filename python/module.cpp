// `import rrcdesign`: the design library for Python.
#include <pybind11/pybind11.h>

#include "app/version.h"
#include "python/design_object.h"
#include "python/sweep.h"

namespace py = pybind11;

PYBIND11_MODULE(_core, module) {
    module.doc() =
        "The square-root raised-cosine transmit filter of rrcdesign, computed by its own library: "
        "the same bits as the program's files on every machine.";
    module.attr("__version__") = RRCDESIGN_VERSION;
    rrcpy::bind_design(module);
    module.def(
        "design",
        [](const py::object& fs, const py::object& m, const py::object& l, const py::object& alpha,
           const py::object& window, const py::object& beta, const py::object& shape, const py::object& normalise) {
            const design::Values values = rrcpy::values_from_python(fs, m, l, alpha);
            return rrcpy::compute(values, rrcpy::choices_from_python(window, beta, shape, normalise));
        },
        py::arg("fs"), py::arg("m"), py::arg("l"), py::arg("alpha"), py::kw_only(), py::arg("window") = py::none(),
        py::arg("beta") = py::none(), py::arg("shape") = py::none(), py::arg("normalise") = py::none(),
        "design(fs, m, l, alpha, *, window=None, beta=None, shape=None, normalise=None) -> Design\n\n"
        "Designs the filter for symbol rate fs, m samples per symbol, truncation +-l symbols and "
        "excess bandwidth alpha. A float (or what has __float__: numpy.float32, a 0-d array) is rounded "
        "once to single precision; an int (or what has __index__: numpy.int64) or a str is read by rrc's "
        "grammar (design('2400.1', ...) is rrc design --fs 2400.1); bool is refused. Raises "
        "ValueError for a refused value, TypeError for a wrong type.\n\n"
        "The choices, each by default the dialogue program's: window 'hamming', 'rectangular', 'hann', "
        "'blackman' or 'kaiser' with beta in [0, 50] (or 'kaiser:8'); shape 'root' or 'full' (the raised "
        "cosine, whose ISI figures are the pulse's own); normalise 'none', 'energy', 'dc' or 'peak'. "
        "m*l may be up to 8192.");
    rrcpy::bind_sweep(module);
}
