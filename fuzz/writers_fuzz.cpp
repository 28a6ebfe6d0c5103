// The list-directed and formatted writers on arbitrary 4- and 8-byte bit
// patterns.
//
// Input: two 8-byte reals, a 4-byte real, two 4-byte integers, a width byte
// and a digit byte (missing bytes are zeros); the bytes after them choose the
// items of one more list-directed statement.
//
// Every field is built a second time from the C library's "%.*e" digits of
// the same value at the same digit count, by the layout rules of each field,
// and must be the same, character for character: the list-directed real64
// (24 characters) and real32 (15) fields, E15.6 of both kinds, and Ew.d for
// the width and digit count of the input. Read back with strtod, a printed
// number gives exactly the value of the C library's digits. The program's
// three records (the list file line, the response file line and the
// coefficient line) are written through a unit to a file and compared byte
// for byte; the list-directed statement of arbitrary items keeps every
// record within the line width of 80 and is laid out as the model below says.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "textio/format/digit_generator.h"
#include "textio/format/edit_fields.h"
#include "textio/format/format_program.h"
#include "textio/format/list_fields.h"
#include "textio/output.h"
#include "textio/units.h"

namespace {

constexpr std::int32_t file_unit = 20;
constexpr std::size_t line_width = 80;

// ---- the reference: digits from the C library ------------------------------

struct Digits {
    std::string digits;  // n significant digits of |x|
    int exponent;        // |x| rounded is 0.d1d2...dn times ten to the power exponent
};

// n significant digits of the magnitude, in the default floating-point mode.
Digits c_library_digits(double magnitude, int n) {
    fuzz::DefaultFloatingPointMode mode;
    char text[160];
    std::snprintf(text, sizeof text, "%.*e", n - 1, magnitude);
    Digits result;
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p != '.') result.digits += *p;
    result.exponent = std::atoi(p + 1) + 1;
    return result;
}

std::string right_justified(const std::string& text, std::size_t width) {
    if (text.size() >= width) return text;
    return std::string(width - text.size(), ' ') + text;
}

std::string left_after_blank(const std::string& text, std::size_t width) {
    std::string field = " " + text;
    field.resize(width, ' ');
    return field;
}

std::string exponent_digits(int power, int count) {
    std::string digits = std::to_string(power < 0 ? -power : power);
    if (static_cast<int>(digits.size()) > count) return {};
    return std::string(count - digits.size(), '0') + digits;
}

// A list-directed real field of width W with d digits and e exponent digits.
std::string list_field(double x, bool negative, int width, int d, int e) {
    if (std::isnan(x)) return left_after_blank("NaN", width);
    if (std::isinf(x)) return left_after_blank(negative ? "-Infinity" : "Infinity", width);
    const std::string sign = negative ? "-" : "";
    if (x == 0) return right_justified("0." + std::string(d, '0') + "E+" + std::string(e, '0'), width);
    const Digits fixed = c_library_digits(std::fabs(x), d);
    if (fixed.exponent >= 0 && fixed.exponent <= d) {
        const int whole = fixed.exponent;
        const std::string text = sign + (whole == 0 ? "0" : fixed.digits.substr(0, whole)) + "." +
                                 fixed.digits.substr(whole);
        return right_justified(text, width - (e + 2)) + std::string(e + 2, ' ');
    }
    const Digits more = c_library_digits(std::fabs(x), d + 1);
    const int power = more.exponent - 1;
    const std::string power_text = exponent_digits(power, e);
    if (power_text.empty()) return std::string(width, '*');
    return right_justified(sign + more.digits.substr(0, 1) + "." + more.digits.substr(1) + "E" +
                               (power < 0 ? "-" : "+") + power_text,
                           width);
}

// Ew.d with scale factor 0.
std::string e_field(double x, bool negative, int w, int d) {
    const auto width = static_cast<std::size_t>(w);
    if (std::isnan(x)) return w >= 3 ? right_justified("NaN", width) : std::string(width, '*');
    if (std::isinf(x)) {
        const std::string sign = negative ? "-" : "";
        if (w >= static_cast<int>(sign.size()) + 8) return right_justified(sign + "Infinity", width);
        if (w >= static_cast<int>(sign.size()) + 3) return right_justified(sign + "Inf", width);
        return std::string(width, '*');
    }
    const bool minus = negative && x != 0;
    const int needed = d + 5 + (minus ? 1 : 0);
    if (needed > w) return std::string(width, '*');
    Digits digits{std::string(d, '0'), 0};
    if (x != 0) digits = c_library_digits(std::fabs(x), d);
    const int power = digits.exponent;
    const int magnitude = power < 0 ? -power : power;
    std::string text = minus ? "-" : "";
    if (w > needed) text += '0';
    text += '.' + digits.digits;
    if (magnitude <= 99) text += 'E';
    text += power < 0 ? '-' : '+';
    text += exponent_digits(magnitude, magnitude <= 99 ? 2 : 3);
    return right_justified(text, width);
}

std::string i_field(std::int32_t value, int w) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) > w) return std::string(w, '*');
    return right_justified(text, static_cast<std::size_t>(w));
}

// The value of a printed number, in the default floating-point mode; an
// exponent without its letter ("0.1+101") gets one.
double read_back(std::string_view field) {
    std::string text;
    for (char c : field)
        if (c != ' ') text += c;
    std::size_t sign = text.find_first_of("+-", 1);
    if (sign != std::string::npos && text[sign - 1] != 'E' && text[sign - 1] != 'e') text.insert(sign, "e");
    fuzz::DefaultFloatingPointMode mode;
    return std::strtod(text.c_str(), nullptr);
}

// A printed finite number and the C library's digits stand for the same value.
void check_read_back(std::string_view field, double x, bool negative, int n, const char* what) {
    const bool empty = field.find_first_not_of(' ') == std::string_view::npos;  // a field of width 0
    if (!std::isfinite(x) || empty || field.find('*') != std::string_view::npos) return;
    const Digits digits = c_library_digits(std::fabs(x), n);
    char reference[200];
    std::snprintf(reference, sizeof reference, "%s0.%se%d", negative && x != 0 ? "-" : "", digits.digits.c_str(),
                  digits.exponent);
    const double expected = read_back(reference);
    const double got = read_back(field);
    FUZZ_CHECK(std::memcmp(&got, &expected, sizeof got) == 0 || (got == 0 && expected == 0),
               "%s: \"%.*s\" reads back as %.17g, not %s", what, static_cast<int>(field.size()), field.data(), got,
               reference);
}

template <typename Real>
bool sign_of(Real x) {
    return std::signbit(x);
}

void check_field(std::string_view got, const std::string& want, const char* what, double x) {
    FUZZ_CHECK(got == want, "%s of %a (%.17g): \"%.*s\", not \"%s\"", what, x, x, static_cast<int>(got.size()),
               got.data(), want.c_str());
}

// ---- the fields, rendered into buffers of exactly their width --------------

std::string_view rendered(std::vector<char>& buffer) { return {buffer.data(), buffer.size()}; }

template <typename Real>
void check_list_field(Real x, int width, int d, int e, void (*render)(Real, char*), const char* what) {
    std::vector<char> field(static_cast<std::size_t>(width));
    {
        fuzz::ProgramFloatingPointMode mode;
        render(x, field.data());
    }
    const bool negative = sign_of(x);
    const std::string want = list_field(static_cast<double>(x), negative, width, d, e);
    check_field(rendered(field), want, what, static_cast<double>(x));
    const bool exponent_form = rendered(field).find('E') != std::string_view::npos;
    check_read_back(rendered(field), static_cast<double>(x), negative, exponent_form ? d + 1 : d, what);
}

template <typename Real>
void check_e_field(Real x, int w, int d, const char* what) {
    std::vector<char> field(static_cast<std::size_t>(w));
    {
        fuzz::ProgramFloatingPointMode mode;
        textio::edit_ew(x, w, d, field.data());
    }
    const bool negative = sign_of(x);
    check_field(rendered(field), e_field(static_cast<double>(x), negative, w, d), what, static_cast<double>(x));
    check_read_back(rendered(field), static_cast<double>(x), negative, d, what);
}

// The digits up to a number of places after the point, against "%.*f".
template <typename Real>
void check_fixed_digits(Real x, int places) {
    if (!std::isfinite(x)) return;
    textio::DecimalDigits got;
    bool done;
    {
        fuzz::ProgramFloatingPointMode mode;
        done = textio::fixed_digits(x, places, got);
    }
    std::string text;
    {
        fuzz::DefaultFloatingPointMode mode;
        const int length = std::snprintf(nullptr, 0, "%.*f", places, std::fabs(static_cast<double>(x)));
        text.resize(static_cast<std::size_t>(length) + 1);
        std::snprintf(text.data(), text.size(), "%.*f", places, std::fabs(static_cast<double>(x)));
        text.pop_back();
    }
    const std::size_t point = text.find('.');
    const int whole = static_cast<int>(point == std::string::npos ? text.size() : point);
    std::string digits;
    for (char c : text)
        if (c != '.') digits += c;
    const std::size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "" : digits.substr(first);
    if (significant.size() > static_cast<std::size_t>(textio::max_generated_digits)) {
        FUZZ_CHECK(!done, "fixed_digits(%a, %d) gives %d digits where %zu are needed", static_cast<double>(x), places,
                   got.count, significant.size());
        return;
    }
    FUZZ_CHECK(done, "fixed_digits(%a, %d) refused", static_cast<double>(x), places);
    const int exponent = significant.empty() ? 0 : whole - static_cast<int>(first);
    FUZZ_CHECK(std::string_view(got.digits, static_cast<std::size_t>(got.count)) == significant &&
                   got.exponent == exponent,
               "fixed_digits(%a, %d): %.*s E%d, not %s E%d", static_cast<double>(x), places, got.count, got.digits,
               got.exponent, significant.c_str(), exponent);
}

// ---- statements through a unit on a file ------------------------------------

int unit_fd = -1;

std::string take_written() {
    const off_t end = ::lseek(unit_fd, 0, SEEK_CUR);
    std::string bytes(static_cast<std::size_t>(end), '\0');
    FUZZ_CHECK(::pread(unit_fd, bytes.data(), bytes.size(), 0) == end);
    FUZZ_CHECK(::ftruncate(unit_fd, 0) == 0 && ::lseek(unit_fd, 0, SEEK_SET) == 0);
    return bytes;
}

int list_statement(const std::vector<textio::IoItem>& items) {
    fuzz::ProgramFloatingPointMode mode;
    int error = 0;
    for (std::size_t i = 0; i < items.size() && error == 0; ++i) {
        textio::IoItem item = items[i];
        item.last = i + 1 == items.size();
        error = i == 0 ? textio::start_list_write(file_unit, item, true) : textio::put_next_item(item);
    }
    return error;
}

// The records of a list-directed statement, from its items.
std::string list_records(const std::vector<textio::IoItem>& items) {
    std::string all;
    std::string record;
    bool fresh = true;
    bool after_number = false;
    auto emit = [&] {
        all += record + "\r\n";
        record.clear();
        fresh = true;
        after_number = false;
    };
    for (const textio::IoItem& item : items) {
        if (item.kind == textio::ItemKind::text) {
            const std::string_view text = item.text;
            const std::size_t room = line_width - record.size();
            if (fresh && text.size() <= room) {
                record += ' ';
            } else if (after_number && room > 0) {
                record += ' ';
            }
            if (text.size() > room && !record.empty()) {
                emit();
                if (text.size() < line_width) record += ' ';
            }
            std::size_t copied = std::min(text.size(), line_width - record.size());
            record += text.substr(0, copied);
            while (copied < text.size()) {
                emit();
                const std::size_t rest = text.size() - copied;
                if (rest != line_width) record += ' ';
                const std::size_t piece = std::min(rest, line_width - record.size());
                record += text.substr(copied, piece);
                copied += piece;
            }
            after_number = false;
        } else {
            const bool wide = item.kind == textio::ItemKind::real64;
            const std::size_t width = wide ? 24 : 15;
            if (line_width - record.size() < width) emit();
            record += wide ? list_field(item.real64_value, std::signbit(item.real64_value), 24, 15, 3)
                           : list_field(item.real32_value, std::signbit(item.real32_value), 15, 7, 2);
            after_number = true;
        }
        fresh = false;
    }
    if (record.empty()) record = " ";
    emit();
    return all;
}

void check_records(const std::vector<textio::IoItem>& items, const char* what) {
    const int error = list_statement(items);
    FUZZ_CHECK(error == 0, "%s: error %d", what, error);
    const std::string written = take_written();
    const std::string want = list_records(items);
    FUZZ_CHECK(written == want, "%s: wrote\n\"%s\"\nnot\n\"%s\"", what, written.c_str(), want.c_str());
    std::size_t at = 0;
    while (at < written.size()) {
        const std::size_t end = written.find("\r\n", at);
        FUZZ_CHECK(end != std::string::npos && end - at <= line_width, "%s: a record of %zu characters", what,
                   end - at);
        at = end + 2;
    }
}

void check_coefficient_line(std::int32_t i, std::int32_t j, double value) {
    int error;
    {
        fuzz::ProgramFloatingPointMode mode;
        error = textio::start_formatted_write(file_unit, textio::coefficient_format, textio::int32_item(i), true);
        if (error == 0) error = textio::put_next_item(textio::int32_item(j));
        if (error == 0) error = textio::put_next_item(textio::real64_item(value, true));
    }
    FUZZ_CHECK(error == 0, "coefficient line: error %d", error);
    const std::string written = take_written();
    const std::string want =
        "      g[" + i_field(i, 3) + "][" + i_field(j, 3) + "] = " + e_field(value, std::signbit(value), 15, 6) + ";\r\n";
    FUZZ_CHECK(written == want, "coefficient line \"%s\", not \"%s\"", written.c_str(), want.c_str());
    FUZZ_CHECK(written.size() == 38);
}

// An Ew.d statement of its own: begin, Ew.d, end.
void check_e_statement(double value, int w, int d) {
    const textio::FormatEntry entries[] = {
        {textio::FormatKind::begin, 0, 0, 0, {}},
        {textio::FormatKind::ew, 1, w, d, {}},
        {textio::FormatKind::end, 0, 0, 0, {}},
    };
    int error;
    {
        fuzz::ProgramFloatingPointMode mode;
        error = textio::start_formatted_write(file_unit, textio::FormatProgram(entries), textio::real64_item(value, true),
                                              true);
    }
    FUZZ_CHECK(error == 0, "E%d.%d statement: error %d", w, d, error);
    const std::string written = take_written();
    const std::string want = e_field(value, std::signbit(value), w, d) + "\r\n";
    FUZZ_CHECK(written == want, "E%d.%d statement \"%s\", not \"%s\"", w, d, written.c_str(), want.c_str());
}

// ---- the input ---------------------------------------------------------------

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    template <typename T>
    T take() {
        unsigned char raw[sizeof(T)] = {};
        for (std::size_t k = 0; k < sizeof(T) && at < size; ++k) raw[k] = data[at++];
        T value;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }
    bool done() const { return at >= size; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char directory[] = "/tmp/rrcdesign-writers-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(directory) != nullptr);
    const std::string path = std::string(directory) + "/out.txt";
    FUZZ_CHECK(textio::open_unit(file_unit, path.data(), path.size(), textio::OpenStatus::unknown, true) == 0);
    textio::Unit* unit = textio::find_unit(file_unit);
    FUZZ_CHECK(unit != nullptr);
    unit_fd = static_cast<int>(unit->handle);
    ::unlink(path.c_str());
    ::rmdir(directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    Bytes bytes{data, size};
    const double a = bytes.take<double>();
    const double b = bytes.take<double>();
    const float f = bytes.take<float>();
    const std::int32_t i = bytes.take<std::int32_t>();
    const std::int32_t j = bytes.take<std::int32_t>();
    const std::uint8_t width_byte = bytes.take<std::uint8_t>();
    const std::uint8_t digit_byte = bytes.take<std::uint8_t>();

    // The fields on their own.
    for (double x : {a, b, static_cast<double>(f)}) {
        check_list_field<double>(x, 24, 15, 3, textio::render_list_real64, "real64 field");
        check_e_field<double>(x, 15, 6, "E15.6");
    }
    check_list_field<float>(f, 15, 7, 2, textio::render_list_real32, "real32 field");
    check_e_field<float>(f, 15, 6, "E15.6 of a real32");

    // Ew.d of other sizes: around the narrowest width that holds the
    // number, or any width up to 127.
    const int d = 1 + digit_byte % textio::max_generated_digits;
    const int w = (width_byte & 0x80) != 0 ? (width_byte & 0x7F) : d + 4 + width_byte % 6;
    check_e_field<double>(a, w, d, "Ew.d");
    check_e_field<float>(f, w, d, "Ew.d of a real32");
    check_fixed_digits(a, digit_byte % 40);
    check_fixed_digits(f, digit_byte % 40);

    // The program's records.
    check_records({textio::real64_item(a), textio::real64_item(b)}, "list file line");
    check_records({textio::real32_item(f), textio::real64_item(b)}, "response file line");
    check_coefficient_line(i, j, a);
    if (w > 0 && w <= 100) check_e_statement(b, w, d);

    // A list-directed statement of arbitrary items: each byte gives an item,
    // texts of its length in blanks and letters, reals from the values above.
    std::vector<textio::IoItem> items;
    std::vector<std::string> texts;
    texts.reserve(size);
    while (!bytes.done() && items.size() < 64) {
        const std::uint8_t choice = bytes.take<std::uint8_t>();
        switch (choice % 4) {
            case 0: items.push_back(textio::real64_item(a)); break;
            case 1: items.push_back(textio::real32_item(f)); break;
            default: {
                std::string text(choice / 2, 'x');
                for (std::size_t k = 0; k < text.size(); k += 7) text[k] = static_cast<char>('a' + k % 26);
                texts.push_back(std::move(text));
                items.push_back(textio::text_item(texts.back()));
                break;
            }
        }
    }
    if (!items.empty()) check_records(items, "list-directed statement");
    return 0;
}
