// The shortest decimal text that reads back to the same double, laid out as
// Python's repr lays out a float, so that a number reads the same from
// `rrc`, from Python and from the page.
#pragma once

#include <string>

namespace design {

// Finite values only (the caller shows a non-finite value as null or none):
// - the fewest significant digits that read back to the same double (ties
//   between equally short candidates: the nearest to the double);
// - with the decimal exponent e of the first digit in -4 <= e < 16: fixed
//   notation with at least one digit after the point ("2400.0", "0.25",
//   "0.0001");
// - otherwise scientific with a two-digit or longer signed exponent and the
//   point only when more digits follow ("1e-05", "1.5e+16", "-2.5e-300");
// - "-0.0" for negative zero.
std::string shortest_decimal(double value);

}  // namespace design
