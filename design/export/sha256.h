// SHA-256 (FIPS 180-4) of a byte string, our own so that the stamp of an
// export is the same wherever the library is built: natively, for
// WebAssembly and for Python. No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace design::exports {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> message);

// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(const Sha256Digest& digest);

// The SHA-256 of the taps as consecutive little-endian IEEE doubles, in
// lower-case hexadecimal: the fingerprint that every export's stamp carries.
std::string taps_sha256_hex(std::span<const double> taps);

}  // namespace design::exports
