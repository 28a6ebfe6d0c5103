// Every 4-byte real through the list-directed real32 field and the digit
// generator at 7 and 8 significant digits, against glibc's printf of the
// value widened to double. The widening is exact (every float is a double)
// and glibc prints the exact binary value correctly rounded, so "%.6e" and
// "%.7e" give the reference digits; the 15-character field is rebuilt from
// them here, independently of the layer's own rendering.
//
//   exhaustive_float [--threads N] [--from HEX] [--to HEX] [--ieee]
//
// The range is the bit patterns from..to inclusive (all 2^32 by default).
// The checks run under the program's floating-point mode (flush-to-zero,
// denormals-are-zero) unless --ieee is given. Exit status 0 when nothing
// differs, 1 on a mismatch, 2 on a bad argument.
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "textio/format/digit_generator.h"
#include "textio/format/list_fields.h"

namespace {

constexpr int field_width = textio::real32_field_width;  // 15
constexpr std::uint64_t chunk_size = std::uint64_t{1} << 20;
constexpr int mismatches_shown = 40;

// ---- the reference -------------------------------------------------------

// The double equal to the float with these bits, built from the bits alone
// (no conversion instruction, so denormals-are-zero cannot touch it). Only
// for finite values.
double widened(std::uint32_t bits) {
    const std::uint64_t sign = static_cast<std::uint64_t>(bits >> 31) << 63;
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    const std::uint32_t mantissa = bits & 0x7FFFFF;
    std::uint64_t result = sign;
    if (exponent != 0) {
        result |= static_cast<std::uint64_t>(exponent - 127 + 1023) << 52;
        result |= static_cast<std::uint64_t>(mantissa) << 29;
    } else if (mantissa != 0) {
        // mantissa * 2^-149 with its top bit at position p: 1.f * 2^(p - 149)
        const int p = 31 - __builtin_clz(mantissa);
        result |= static_cast<std::uint64_t>(p - 149 + 1023) << 52;
        result |= (static_cast<std::uint64_t>(mantissa) << (52 - p)) & ((std::uint64_t{1} << 52) - 1);
    }
    double value;
    std::memcpy(&value, &result, sizeof value);
    return value;
}

struct ReferenceDigits {
    char digits[16];
    int count = 0;
    int exponent = 0;  // as the digit generator counts it: value = 0.ddd * 10^exponent
};

// |x| to n significant digits by glibc's "%.*e"; false when the text is not
// of the expected shape.
bool reference_digits(double magnitude, int n, ReferenceDigits& out) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.*e", n - 1, magnitude);
    // d.ddd...de+XX
    if (length < n + 5 || text[1] != '.') return false;
    out.count = 0;
    out.digits[out.count++] = text[0];
    for (int i = 2; i < n + 1; ++i) out.digits[out.count++] = text[i];
    const char* e = text + n + 1;
    if (*e != 'e' || (e[1] != '+' && e[1] != '-')) return false;
    int power = 0;
    for (const char* p = e + 2; *p != '\0'; ++p) power = power * 10 + (*p - '0');
    out.exponent = (e[1] == '-' ? -power : power) + 1;
    return true;
}

void right_justify(const std::string& text, int width, char* field) {
    const int blanks = width - static_cast<int>(text.size());
    std::memset(field, ' ', static_cast<std::size_t>(blanks));
    std::memcpy(field + blanks, text.data(), text.size());
}

// The 15-character list-directed field of a 4-byte real: NaN and Infinity
// after one blank, zero in exponent form, a value whose 7-digit rounding is
// from 0.1 to below 10^7 in fixed form (7 significant digits, then 4
// blanks), any other in exponent form with 8 digits and 2 exponent digits.
bool reference_field(std::uint32_t bits, char* field) {
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    const std::uint32_t mantissa = bits & 0x7FFFFF;
    std::memset(field, ' ', field_width);
    if (exponent == 0xFF) {
        const char* word = mantissa != 0 ? "NaN" : negative ? "-Infinity" : "Infinity";
        std::memcpy(field + 1, word, std::strlen(word));
        return true;
    }
    if (exponent == 0 && mantissa == 0) {
        right_justify("0.0000000E+00", field_width, field);
        return true;
    }
    const double magnitude = widened(bits & 0x7FFFFFFF);
    ReferenceDigits seven;
    if (!reference_digits(magnitude, 7, seven)) return false;
    std::string text = negative ? "-" : "";
    if (seven.exponent >= 0 && seven.exponent <= 7) {
        if (seven.exponent == 0) {
            text += "0";
        } else {
            text.append(seven.digits, static_cast<std::size_t>(seven.exponent));
        }
        text += ".";
        text.append(seven.digits + seven.exponent, static_cast<std::size_t>(7 - seven.exponent));
        right_justify(text, field_width - 4, field);  // then the 4 blanks already there
        return true;
    }
    ReferenceDigits eight;
    if (!reference_digits(magnitude, 8, eight)) return false;
    const int power = eight.exponent - 1;
    const int shown = power < 0 ? -power : power;
    if (shown > 99) return false;  // no float comes near
    text += eight.digits[0];
    text += ".";
    text.append(eight.digits + 1, 7);
    text += "E";
    text += power < 0 ? "-" : "+";
    text += static_cast<char>('0' + shown / 10);
    text += static_cast<char>('0' + shown % 10);
    right_justify(text, field_width, field);
    return true;
}

// ---- the checks ------------------------------------------------------------

enum Check { check_field, check_digits7, check_digits8, check_reference, check_count };
constexpr const char* check_names[check_count] = {"real32 field", "7 digits", "8 digits", "reference"};

struct Totals {
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> finite{0};
    std::atomic<std::uint64_t> mismatches[check_count] = {};
    std::atomic<int> shown{0};
    std::mutex print_lock;
};

float float_of(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void report(Totals& totals, Check check, std::uint32_t bits, const std::string& got, const std::string& expected) {
    totals.mismatches[check].fetch_add(1);
    if (totals.shown.fetch_add(1) >= mismatches_shown) return;
    std::lock_guard<std::mutex> hold(totals.print_lock);
    std::printf("MISMATCH %s bits 0x%08" PRIX32 " (%.9g): got [%s] expected [%s]\n", check_names[check], bits,
                widened(bits & 0x7FFFFFFF) * ((bits >> 31) != 0 ? -1.0 : 1.0), got.c_str(), expected.c_str());
    std::fflush(stdout);
}

std::string shown_digits(const char* digits, int count, int exponent) {
    return std::string(digits, static_cast<std::size_t>(count)) + " e" + std::to_string(exponent);
}

void check_digits(Totals& totals, Check check, std::uint32_t bits, float value, double magnitude, int n) {
    textio::DecimalDigits got;
    const bool produced = textio::significant_digits(value, n, got);
    ReferenceDigits expected;
    if ((bits & 0x7FFFFFFF) == 0) {
        // a zero: n zeros and exponent 0
        std::memset(expected.digits, '0', static_cast<std::size_t>(n));
        expected.count = n;
        expected.exponent = 0;
    } else if (!reference_digits(magnitude, n, expected)) {
        report(totals, check_reference, bits, "", "printf text of the expected shape");
        return;
    }
    if (!produced || got.count != expected.count || got.exponent != expected.exponent ||
        std::memcmp(got.digits, expected.digits, static_cast<std::size_t>(n)) != 0) {
        report(totals, check, bits,
               produced ? shown_digits(got.digits, got.count, got.exponent) : std::string("(nothing produced)"),
               shown_digits(expected.digits, expected.count, expected.exponent));
    }
}

void check_one(Totals& totals, std::uint32_t bits) {
    const float value = float_of(bits);
    char got[field_width];
    char expected[field_width];
    textio::render_list_real32(value, got);
    if (!reference_field(bits, expected)) {
        report(totals, check_reference, bits, "", "printf text of the expected shape");
    } else if (std::memcmp(got, expected, field_width) != 0) {
        report(totals, check_field, bits, std::string(got, field_width), std::string(expected, field_width));
    }
    if (((bits >> 23) & 0xFF) == 0xFF) return;  // NaN and Infinity never reach the digit generator
    const double magnitude = widened(bits & 0x7FFFFFFF);
    check_digits(totals, check_digits7, bits, value, magnitude, 7);
    check_digits(totals, check_digits8, bits, value, magnitude, 8);
}

struct Range {
    std::uint64_t from = 0;
    std::uint64_t to = 0xFFFFFFFF;  // inclusive
};

void worker(Totals& totals, const Range& range, std::atomic<std::uint64_t>& next_chunk, bool program_mode,
            std::chrono::steady_clock::time_point started) {
    if (program_mode) platform::set_floating_point_mode();
    const std::uint64_t total = range.to - range.from + 1;
    const std::uint64_t chunks = (total + chunk_size - 1) / chunk_size;
    const std::uint64_t progress_every = chunks >= 64 ? chunks / 64 : 1;
    for (;;) {
        const std::uint64_t chunk = next_chunk.fetch_add(1);
        if (chunk >= chunks) return;
        const std::uint64_t first = range.from + chunk * chunk_size;
        const std::uint64_t last = std::min(range.to, first + chunk_size - 1);
        std::uint64_t finite = 0;
        for (std::uint64_t b = first; b <= last; ++b) {
            const auto bits = static_cast<std::uint32_t>(b);
            check_one(totals, bits);
            if (((bits >> 23) & 0xFF) != 0xFF) ++finite;
        }
        totals.finite.fetch_add(finite);
        const std::uint64_t done = totals.checked.fetch_add(last - first + 1) + (last - first + 1);
        if ((chunk + 1) % progress_every == 0) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::lock_guard<std::mutex> hold(totals.print_lock);
            std::uint64_t wrong = 0;
            for (const auto& m : totals.mismatches) wrong += m.load();
            std::printf("progress %5.1f%%  %" PRIu64 " of %" PRIu64 " checked  %.0f s  %" PRIu64 " mismatches\n",
                        100.0 * static_cast<double>(done) / static_cast<double>(total), done, total, seconds, wrong);
            std::fflush(stdout);
        }
    }
}

// The bit-built widening must agree with the processor's conversion (made
// here under the default mode, where subnormals are kept).
bool widening_agrees() {
    for (std::uint64_t b = 0; b <= 0xFFFFFFFF; b += (b < 0x01000000 ? 1 : 4099)) {
        const auto bits = static_cast<std::uint32_t>(b);
        if (((bits >> 23) & 0xFF) == 0xFF) continue;
        const double by_bits = widened(bits);
        const double by_conversion = static_cast<double>(float_of(bits));
        if (std::memcmp(&by_bits, &by_conversion, sizeof by_bits) != 0) {
            std::printf("widening differs at 0x%08" PRIX32 "\n", bits);
            return false;
        }
    }
    return true;
}

bool parse_hex(const char* text, std::uint64_t* value) {
    char* end = nullptr;
    *value = std::strtoull(text, &end, 16);
    return end != text && *end == '\0' && *value <= 0xFFFFFFFF;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 2;
    Range range;
    bool program_mode = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else if (arg == "--from" && i + 1 < argc) {
            if (!parse_hex(argv[++i], &range.from)) return 2;
        } else if (arg == "--to" && i + 1 < argc) {
            if (!parse_hex(argv[++i], &range.to)) return 2;
        } else if (arg == "--ieee") {
            program_mode = false;
        } else {
            std::fprintf(stderr, "usage: %s [--threads N] [--from HEX] [--to HEX] [--ieee]\n", argv[0]);
            return 2;
        }
    }
    if (threads < 1 || range.from > range.to) return 2;
    if (!widening_agrees()) return 1;

    std::printf("checking bit patterns 0x%08" PRIX64 "..0x%08" PRIX64 " on %d threads, %s mode\n", range.from,
                range.to, threads, program_mode ? "flush-to-zero/denormals-are-zero" : "IEEE default");
    std::fflush(stdout);
    Totals totals;
    std::atomic<std::uint64_t> next_chunk{0};
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(worker, std::ref(totals), std::cref(range), std::ref(next_chunk), program_mode, started);
    for (std::thread& t : pool) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::uint64_t wrong = 0;
    std::printf("checked %" PRIu64 " bit patterns (%" PRIu64 " finite) in %.1f s\n", totals.checked.load(),
                totals.finite.load(), seconds);
    for (int c = 0; c < check_count; ++c) {
        std::printf("  %-13s mismatches: %" PRIu64 "\n", check_names[c], totals.mismatches[c].load());
        wrong += totals.mismatches[c].load();
    }
    std::printf("%s\n", wrong == 0 ? "no mismatches" : "MISMATCHES FOUND");
    return wrong == 0 ? 0 : 1;
}
