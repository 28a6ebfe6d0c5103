// The shortest decimal that reads back to the same double (at most 17
// significant digits), as std::to_chars gives it: fixed or scientific,
// whichever is shorter, with "e-05" style exponents. No I/O.
#pragma once

#include <string>

namespace design::exports {

std::string shortest(double value);

// The same digits, always with a '.' or an exponent, so that a C compiler
// reads a double and -0 keeps its sign ("-0.0", "3.0").
std::string shortest_c_double(double value);

}  // namespace design::exports
