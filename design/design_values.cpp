#include "design/design_values.h"

#include <initializer_list>

#include "design/design.h"
#include "textio/format/text_to_number.h"

namespace design {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_sign(std::string_view text) {
    return !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
}

// Gives the index of the first non-digit from `at` on; a result equal to `at` means there was no
// digit.
std::size_t skip_digits(std::string_view text, std::size_t at) {
    while (at < text.size() && is_digit(text[at])) ++at;
    return at;
}

// For "-2.5e3" the integer part ends at 2, the fraction at 4 and the exponent at 6, the text's
// size, so it is accepted.
bool is_real_text(std::string_view text) {
    std::size_t at = skip_sign(text);
    const std::size_t integer_end = skip_digits(text, at);
    std::size_t digits = integer_end - at;
    at = integer_end;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction_end = skip_digits(text, at + 1);
        digits += fraction_end - (at + 1);
        at = fraction_end;
    }
    // The count covers both sides of the point, so "5." and ".5" pass while "." does not.
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        // In "1e" `at` now equals the size; substr allows that and gives an empty view, and the
        // missing exponent digits are refused below.
        at += skip_sign(text.substr(at));
        const std::size_t exponent_end = skip_digits(text, at);
        if (exponent_end == at) return false;
        at = exponent_end;
    }
    return at == text.size();
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

std::optional<std::string> read_real(std::string_view text, float* value) {
    if (!is_real_text(text))
        return quoted(text) + " is not a decimal number (digits, an optional point, an optional exponent e)";
    float converted = 0.0f;
    const int status = textio::text_to_real(text.data(), text.size(), 4, &converted);
    if (status == textio::conversion_out_of_range) return quoted(text) + " is beyond the single-precision range";
    if (status != textio::conversion_done) return quoted(text) + " is not a decimal number";
    *value = converted;
    return std::nullopt;
}

std::optional<std::string> read_integer(std::string_view text, std::int32_t* value) {
    const std::size_t at = skip_sign(text);
    // The first test catches an empty text or a lone sign, which the digit scan alone would let
    // through.
    if (at == text.size() || skip_digits(text, at) != text.size())
        return quoted(text) + " is not a decimal integer";
    std::int32_t converted = 0;
    if (textio::text_to_int32(text.data(), text.size(), &converted) != textio::conversion_done)
        return quoted(text) + " is beyond the 32-bit integer range";
    *value = converted;
    return std::nullopt;
}

// Each check asks the library's check_values with the other values at
// ones it accepts, so that what rrc accepts is what the library designs for.
namespace {

constexpr Values accepted{1.0f, 1, 1, 0.0f};

// Drops a refusal about a field the caller did not list: L = 600 with M = 1 is refused as a
// product, so check_truncation lets it pass and check_product reports it.
std::optional<std::string> refusal_of(const Values& values, std::initializer_list<Field> fields) {
    const Refusal refusal = check_values(values);
    for (Field field : fields)
        if (refusal.field == field) return std::string(refusal.message);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> check_fs(float FS) {
    Values values = accepted;
    values.FS = FS;
    return refusal_of(values, {Field::fs});
}

std::optional<std::string> check_samples(std::int32_t M) {
    Values values = accepted;
    values.M = M;
    return refusal_of(values, {Field::m});
}

std::optional<std::string> check_truncation(std::int32_t L) {
    Values values = accepted;
    values.L = L;
    return refusal_of(values, {Field::l});
}

std::optional<std::string> check_product(std::int32_t M, std::int32_t L) {
    Values values = accepted;
    values.M = M;
    values.L = L;
    // check_values reports only the first refused value, so M = 0 comes back as Field::m; with the
    // product alone listed it would pass.
    return refusal_of(values, {Field::m, Field::l, Field::product});
}

std::optional<std::string> check_alpha(float ALPHA) {
    Values values = accepted;
    values.ALPHA = ALPHA;
    return refusal_of(values, {Field::alpha});
}

std::optional<ValueRefusal> read_design_values(std::string_view FS, std::string_view M, std::string_view L,
                                               std::string_view ALPHA, Values* values) {
    float fs = 0.0f;
    std::int32_t m = 0;
    std::int32_t l = 0;
    float alpha = 0.0f;
    if (auto refusal = named("--fs", read_real(FS, &fs))) return refusal;
    if (auto refusal = named("--fs", check_fs(fs))) return refusal;
    if (auto refusal = named("-m", read_integer(M, &m))) return refusal;
    if (auto refusal = named("-m", check_samples(m))) return refusal;
    if (auto refusal = named("-l", read_integer(L, &l))) return refusal;
    if (auto refusal = named("-l", check_truncation(l))) return refusal;
    // Needs both counts: 32 and 17 pass singly, but 32*17 = 544 exceeds 512. It runs before ALPHA
    // is read, so a bad product hides a bad ALPHA.
    if (auto refusal = named("-l", check_product(m, l))) return refusal;
    if (auto refusal = named("--alpha", read_real(ALPHA, &alpha))) return refusal;
    if (auto refusal = named("--alpha", check_alpha(alpha))) return refusal;
    *values = Values{fs, m, l, alpha};
    return std::nullopt;
}

}  // namespace design
