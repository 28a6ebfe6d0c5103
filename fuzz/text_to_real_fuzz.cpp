// text_to_real against the C library's strtof and strtod, and
// text_to_int32 against a plain model, on tokens built from the input.
//
// Input: a mode byte, then the bytes the token is built from.
//  - mode 0 and 1: a token of the accepted syntax: leading blanks and
//    control bytes, a sign, mantissa digits (with runs of zeros, so that
//    mantissas of thousands of digits are cheap) and an optional period, an
//    optional exponent with a letter (D, E, Q in either case) or a sign
//    alone, an optional exponent sign and up to nine exponent digits;
//  - mode 2: a number next to or exactly at the midpoint between two
//    neighbouring 4-byte or 8-byte reals, from a bit pattern in the input;
//  - mode 3: the bytes as they are, to text_to_real of both widths and to
//    text_to_int32.
//
// The C library reads the same number written with an "e". Where this
// conversion differs from it by design, the expected result follows the
// conversion's own rules: a result that rounds to an infinity is status 8
// and no value; an exponent of more than six significant digits is an
// overflow (status 8) when positive and a zero of the mantissa's sign when
// negative; a mantissa without any digit is a zero of its sign. Reals are
// converted in the program's floating-point mode (flush-to-zero,
// denormals-are-zero), the C library's references in the default mode.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "textio/format/text_to_number.h"

namespace {

constexpr std::uint32_t sentinel4 = 0xA5A5A5A5u;
constexpr std::uint64_t sentinel8 = 0xA5A5A5A5A5A5A5A5u;
constexpr std::int32_t sentinel_int = 0x5A5A5A5A;

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t next() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
};

// A token of the accepted syntax, and the same number for the C library.
struct Token {
    std::string text;         // for text_to_real
    std::string c_text;       // for strtof and strtod: sign, mantissa, "e", exponent
    bool negative = false;
    bool mantissa_digit = false;  // the mantissa has at least one digit
    int exponent_significant = 0;  // significant digits of the exponent
    bool exponent_negative = false;
};

std::string printable(std::string_view text) {
    std::string shown;
    for (char c : text.substr(0, 200)) {
        if (c >= 0x20 && c < 0x7F) {
            shown += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
            shown += escape;
        }
    }
    if (text.size() > 200) shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

// Appends the exponent: a letter or none, its sign and digits, as the
// fuzz bytes choose; the C text gets "e", the sign and the digits.
void add_exponent(Token& token, Bytes& bytes, bool after_nothing) {
    static const char* const letters[] = {"E", "D", "Q", "e", "d", "q", ""};
    const std::uint8_t form = bytes.next();
    std::string letter = letters[form % 8 == 7 ? 0 : form % 7];
    if (form % 8 == 7) return;  // no exponent
    std::string sign;
    switch ((form >> 3) % 3) {
        case 1: sign = "+"; break;
        case 2: sign = "-"; break;
        default: break;
    }
    std::string digits;
    const int count = bytes.next() % 10;
    for (int k = 0; k < count; ++k) digits += static_cast<char>('0' + bytes.next() % 10);
    // A sign without a letter needs digits, and a mantissa before it (a
    // period at least), else it is a mantissa itself.
    if (letter.empty() && (sign.empty() || digits.empty() || after_nothing)) letter = "E";
    token.text += letter + sign + digits;
    if (!digits.empty()) token.c_text += "e" + sign + digits;
    const std::size_t first = digits.find_first_not_of('0');
    token.exponent_significant = first == std::string::npos ? 0 : static_cast<int>(digits.size() - first);
    token.exponent_negative = sign == "-";
}

Token generated_token(Bytes& bytes) {
    Token token;
    static const char blanks[] = " \t\n\v\f\r";
    const std::uint8_t layout = bytes.next();
    for (int k = 0; k < (layout & 3); ++k) token.text += blanks[bytes.next() % 6];
    switch ((layout >> 2) % 3) {
        case 1: token.text += '+'; token.c_text += '+'; break;
        case 2: token.text += '-'; token.c_text += '-'; token.negative = true; break;
        default: break;
    }
    // Mantissa: bytes below 200 are digits, the others runs of zeros.
    const int length = bytes.next();
    std::string mantissa;
    for (int k = 0; k < length && !bytes.done(); ++k) {
        const std::uint8_t b = bytes.next();
        if (b < 200) {
            mantissa += static_cast<char>('0' + b % 10);
        } else {
            mantissa.append(static_cast<std::size_t>(b - 199) * 16, '0');
        }
    }
    token.mantissa_digit = !mantissa.empty();
    if ((layout & 0x20) != 0) {
        const std::size_t point = bytes.next() * (mantissa.size() + 1) / 256;
        mantissa.insert(point, ".");
    }
    token.text += mantissa;
    token.c_text += token.mantissa_digit ? mantissa : "0";
    add_exponent(token, bytes, mantissa.empty());
    return token;
}

// The exact decimal of a real number held in a long double.
std::string exact_decimal(long double value) {
    fuzz::DefaultFloatingPointMode mode;
    char text[1300];
    std::snprintf(text, sizeof text, "%.1200Le", value);
    // Trailing zeros of the digits say nothing.
    std::string s = text;
    const std::size_t e = s.find('e');
    std::size_t last = s.find_last_not_of('0', e - 1);
    if (s[last] == '.') --last;
    return s.substr(0, last + 1) + s.substr(e);
}

// A midpoint between two neighbouring reals, exactly, just above or just below it.
Token midpoint_token(Bytes& bytes) {
    const std::uint8_t choice = bytes.next();
    long double low;
    long double high;
    if ((choice & 1) != 0) {
        std::uint32_t bits = 0;
        for (int k = 0; k < 4; ++k) bits |= static_cast<std::uint32_t>(bytes.next()) << (8 * k);
        bits &= 0x7FFFFFFFu;
        if (bits >= 0x7F800000u) bits = 0x7F7FFFFFu - (bits & 0xFF);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        low = f;
        high = bits == 0x7F7FFFFFu ? std::ldexp(1.0L, 128) : static_cast<long double>(std::nextafter(f, HUGE_VALF));
    } else {
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(bytes.next()) << (8 * k);
        bits &= 0x7FFFFFFFFFFFFFFFu;
        if (bits >= 0x7FF0000000000000u) bits = 0x7FEFFFFFFFFFFFFFu - (bits & 0xFF);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        low = d;
        high = bits == 0x7FEFFFFFFFFFFFFFu ? std::ldexp(1.0L, 1024)
                                           : static_cast<long double>(std::nextafter(d, HUGE_VAL));
    }
    long double midpoint = (low + high) / 2;  // exact: at most 54 significant bits
    if ((choice & 6) == 2) midpoint = std::nextafter(midpoint, 0.0L);
    std::string exact = exact_decimal(midpoint);
    const std::size_t e = exact.find('e');
    std::string digits = exact.substr(0, e);
    if ((choice & 6) == 4) digits += std::string(bytes.next(), '0') + "1";  // just above
    Token token;
    if ((choice & 8) != 0) {
        token.text += '-';
        token.c_text += '-';
        token.negative = true;
    }
    token.text += digits;
    token.c_text += digits;
    token.mantissa_digit = true;
    // The exponent as printed, written with a letter or a sign alone.
    std::string power = exact.substr(e + 1);
    const char sign = power[0];
    power.erase(0, 1);
    static const char* const letters[] = {"E", "D", "Q", "e", "d", "q", ""};
    const std::string letter = letters[(choice >> 4) % 7];
    token.text += letter + sign + power;
    token.c_text += std::string("e") + sign + power;
    const std::size_t first = power.find_first_not_of('0');
    token.exponent_significant = first == std::string::npos ? 0 : static_cast<int>(power.size() - first);
    token.exponent_negative = sign == '-';
    return token;
}

struct Expected {
    int status;
    std::uint64_t bits;  // when status is 0
};

// What text_to_real must give for a token of the accepted syntax.
Expected expected_for(const Token& token, int width) {
    const std::uint64_t sign = token.negative ? (width == 4 ? 0x80000000u : 0x8000000000000000u) : 0;
    if (token.exponent_significant > 6) {
        if (!token.exponent_negative) return {8, 0};
        return {0, sign};
    }
    if (!token.mantissa_digit) return {0, sign};
    fuzz::DefaultFloatingPointMode mode;
    if (width == 4) {
        const float value = std::strtof(token.c_text.c_str(), nullptr);
        if (std::isinf(value)) return {8, 0};
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return {0, bits};
    }
    const double value = std::strtod(token.c_text.c_str(), nullptr);
    if (std::isinf(value)) return {8, 0};
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {0, bits};
}

struct Converted {
    int status;
    std::uint64_t bits;
};

Converted convert(std::string_view text, int width) {
    fuzz::ProgramFloatingPointMode mode;
    if (width == 4) {
        std::uint32_t bits = sentinel4;
        const int status = textio::text_to_real(text.data(), text.size(), 4, &bits);
        FUZZ_CHECK(status == 0 || bits == sentinel4, "status %d but the 4-byte value was written", status);
        return {status, bits};
    }
    std::uint64_t bits = sentinel8;
    const int status = textio::text_to_real(text.data(), text.size(), 8, &bits);
    FUZZ_CHECK(status == 0 || bits == sentinel8, "status %d but the 8-byte value was written", status);
    return {status, bits};
}

void check_token(const Token& token) {
    for (int width : {4, 8}) {
        const Converted got = convert(token.text, width);
        const Expected want = expected_for(token, width);
        FUZZ_CHECK(got.status == want.status && (want.status != 0 || got.bits == want.bits),
                   "width %d, \"%s\" (C: \"%s\"): status %d, 0x%llx; expected status %d, 0x%llx", width,
                   printable(token.text).c_str(), printable(token.c_text).c_str(), got.status,
                   static_cast<unsigned long long>(got.bits), want.status,
                   static_cast<unsigned long long>(want.bits));
    }
}

// text_to_int32: leading blanks, a sign, digits with blanks among them.
std::pair<int, std::int32_t> int32_model(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The first fault met from the left decides: a character that is not
    // allowed, or the accumulation leaving 64 bits.
    unsigned __int128 magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        if (text[i] < '0' || text[i] > '9') return {3, 0};
        magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
        if (magnitude > UINT64_MAX) return {8, 0};
    }
    const unsigned __int128 limit = negative ? 2147483648u : 2147483647u;
    if (magnitude > limit) return {8, 0};
    return {0, negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                        : static_cast<std::int32_t>(magnitude)};
}

void check_raw(std::string_view text) {
    for (int width : {4, 8}) {
        const Converted got = convert(text, width);
        FUZZ_CHECK(got.status == 0 || got.status == 3 || got.status == 8, "status %d", got.status);
    }
    std::int32_t value = sentinel_int;
    const int status = textio::text_to_int32(text.data(), text.size(), &value);
    const auto [want_status, want_value] = int32_model(text);
    FUZZ_CHECK(status == want_status && value == want_value, "text_to_int32(\"%s\"): status %d, %d; expected %d, %d",
               printable(text).c_str(), status, value, want_status, want_value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 8192) return 0;
    Bytes bytes{data + 1, size - 1};
    switch (data[0] % 4) {
        case 0:
        case 1:
            check_token(generated_token(bytes));
            break;
        case 2:
            check_token(midpoint_token(bytes));
            break;
        default:
            check_raw(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
            break;
    }
    return 0;
}
