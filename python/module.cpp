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
        [](const py::object& fs, const py::object& m, const py::object& l, const py::object& alpha) {
            return rrcpy::compute(rrcpy::values_from_python(fs, m, l, alpha));
        },
        py::arg("fs"), py::arg("m"), py::arg("l"), py::arg("alpha"),
        "design(fs, m, l, alpha) -> Design\n\n"
        "Designs the filter for symbol rate fs, m samples per symbol, truncation +-l symbols and "
        "excess bandwidth alpha. A float (or what has __float__: numpy.float32, a 0-d array) is rounded "
        "once to single precision; an int (or what has __index__: numpy.int64) or a str is read by rrc's "
        "grammar (design('2400.1', ...) is rrc design --fs 2400.1); bool is refused. Raises "
        "ValueError for a refused value, TypeError for a wrong type.");
    rrcpy::bind_sweep(module);
}
