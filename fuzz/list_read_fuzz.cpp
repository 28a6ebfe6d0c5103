// The list-directed READ of one number, on arbitrary input records.
//
// Input: a control byte, then the bytes that standard input holds. Bit i of
// the control byte (i = 0..7, repeating) chooses the item kind of the i-th
// READ: 1 a 4-byte integer, 0 a 4-byte real ('i' starts with an integer,
// 'r' with a real). READs go on until the end of the input.
//
// Checked for every READ:
//  - the result is 0 or an error the reader can give (24, 39, 41, 59, 64, 98);
//  - the variable is written only by a READ that returns 0, and what is
//    written does not depend on what the variable held before (two runs
//    with different starting contents);
//  - a disk file and a pipe (one byte per read) give the same results, and
//    after each READ the disk file stands right behind the last record read;
//  - the first READ, when its answer is a plain decimal number, gives the
//    C library's value for it.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "textio/input.h"
#include "textio/units.h"

namespace {

using textio::NumberKind;

constexpr std::uint32_t first_sentinel = 0x5A5A5A5Au;
constexpr std::uint32_t second_sentinel = 0xC3C3C3C3u;
constexpr int most_reads = 64;

NumberKind kind_of(std::uint8_t control, int read) {
    return ((control >> (read % 8)) & 1) != 0 ? NumberKind::int32 : NumberKind::real32;
}

bool is_reader_error(int error) {
    switch (error) {
        case 0: case 24: case 39: case 41: case 59: case 64: case 98:
            return true;
        default:
            return false;
    }
}

struct ReadOutcome {
    int error;
    std::uint32_t variable;
    std::int64_t records;  // the unit's record count after the READ
    bool operator==(const ReadOutcome&) const = default;
};

// Offset just behind the n-th record of the input: after its LF, or the end
// of the input for a last line without one.
std::size_t behind_record(std::string_view input, std::int64_t n) {
    std::size_t at = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        std::size_t lf = input.find('\n', at);
        if (lf == std::string_view::npos) return input.size();
        at = lf + 1;
    }
    return at;
}

// Runs the READs on a descriptor connected as the console input unit.
std::vector<ReadOutcome> run_reads(int fd, bool disk_file, std::string_view input, std::uint8_t control,
                                   std::uint32_t sentinel) {
    textio::connect_console_input_to(fd);
    textio::Unit* unit = textio::find_unit(textio::console_input_unit);
    FUZZ_CHECK(unit != nullptr);
    std::vector<ReadOutcome> outcomes;
    fuzz::ProgramFloatingPointMode mode;
    for (int read = 0; read < most_reads; ++read) {
        std::uint32_t variable = sentinel;
        const std::int64_t records_before = unit->in.record_count;
        const int error = textio::read_list_value(textio::console_input_unit, kind_of(control, read), &variable, true);
        const std::int64_t records = unit->in.record_count;
        FUZZ_CHECK(is_reader_error(error), "READ %d returned %d", read, error);
        FUZZ_CHECK(error == 0 || variable == sentinel, "READ %d failed with %d but wrote 0x%08x", read, error,
                   variable);
        FUZZ_CHECK(records >= records_before);
        if (disk_file) {
            const off_t position = ::lseek(fd, 0, SEEK_CUR);
            const std::size_t expected = behind_record(input, records);
            FUZZ_CHECK(position == static_cast<off_t>(expected),
                       "READ %d (error %d, %lld records): file at %lld, not %zu", read, error,
                       static_cast<long long>(records), static_cast<long long>(position), expected);
        }
        outcomes.push_back({error, variable, records});
        if (error == 24 && records == records_before) break;  // the end of the input
    }
    return outcomes;
}

// The records of the input for a list-directed READ: LF-separated lines,
// every CR at their end dropped; a last line without LF is a record.
std::vector<std::string_view> model_records(std::string_view input) {
    std::vector<std::string_view> records;
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t lf = input.find('\n', at);
        std::size_t end = lf == std::string_view::npos ? input.size() : lf;
        std::string_view record = input.substr(at, end - at);
        while (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        records.push_back(record);
        if (lf == std::string_view::npos) break;
        at = lf + 1;
    }
    return records;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Expected {
    int error;
    std::uint32_t bits;
    bool kept = false;  // a null value or a slash: the variable is not written
};

bool ends_value(std::string_view record, std::size_t at) {
    return at == record.size() || std::string_view(" \t,/").find(record[at]) != std::string_view::npos;
}

// What the first READ gives when the first thing on its lines is a plain
// decimal number (an optional sign, up to 30 digits, an optional point and
// up to 30 more) ended by a blank, tab, comma, slash or the line end; a null
// value (a comma, or a short repeat count with nothing after its "*"); a
// slash; or when nothing comes before the end of input. Nothing otherwise.
std::optional<Expected> simple_first_value(std::string_view input, NumberKind kind) {
    for (std::string_view record : model_records(input)) {
        if (record == "\x1A") return Expected{24, 0};
        std::size_t p = 0;
        while (p < record.size() && (record[p] == ' ' || record[p] == '\t' || record[p] == '\r')) ++p;
        if (p == record.size()) continue;
        if (record[p] == ',' || record[p] == '/') return Expected{0, 0, true};
        std::size_t star = p;
        while (star < record.size() && star - p < 9 && is_digit(record[star])) ++star;
        if (star > p && star < record.size() && record[star] == '*' && ends_value(record, star + 1)) {
            return Expected{0, 0, true};
        }

        std::size_t q = p;
        if (record[q] == '+' || record[q] == '-') ++q;
        std::size_t digits = 0;
        while (q < record.size() && is_digit(record[q])) ++q, ++digits;
        if (digits == 0 || digits > 30) return std::nullopt;
        bool point = false;
        if (q < record.size() && record[q] == '.') {
            point = true;
            ++q;
            std::size_t fraction = 0;
            while (q < record.size() && is_digit(record[q])) ++q, ++fraction;
            if (fraction > 30) return std::nullopt;
        }
        if (!ends_value(record, q)) return std::nullopt;

        const std::string token(record.substr(p, q - p));
        fuzz::DefaultFloatingPointMode mode;
        if (kind == NumberKind::real32) {
            float value = std::strtof(token.c_str(), nullptr);
            std::uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            return Expected{0, bits};
        }
        if (!point) {
            std::size_t first_digit = token.find_first_not_of("+-0");
            std::size_t significant = first_digit == std::string::npos ? 0 : token.size() - first_digit;
            long long value = significant > 10 ? 0 : std::strtoll(token.c_str(), nullptr, 10);
            if (significant > 10 || value > INT32_MAX || value < INT32_MIN) return Expected{64, 0};
            return Expected{0, static_cast<std::uint32_t>(static_cast<std::int32_t>(value))};
        }
        double value = std::trunc(std::strtod(token.c_str(), nullptr));
        std::int32_t stored = (value >= -2147483648.0 && value <= 2147483647.0) ? static_cast<std::int32_t>(value)
                                                                                : INT32_MIN;
        return Expected{0, static_cast<std::uint32_t>(stored)};
    }
    return Expected{24, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const std::uint8_t control = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::vector<ReadOutcome> first = run_reads(fuzz::memory_file(input), true, input, control, first_sentinel);
    const std::vector<ReadOutcome> second =
        run_reads(fuzz::memory_file(input), true, input, control, second_sentinel);
    const int pipe = fuzz::filled_pipe(input);
    const std::vector<ReadOutcome> piped = run_reads(pipe, false, input, control, first_sentinel);
    ::close(pipe);

    FUZZ_CHECK(first.size() == second.size() && first.size() == piped.size(), "%zu, %zu and %zu READs",
               first.size(), second.size(), piped.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        const ReadOutcome& a = first[i];
        const ReadOutcome& b = second[i];
        FUZZ_CHECK(a.error == b.error && a.records == b.records);
        const bool kept = a.variable == first_sentinel && b.variable == second_sentinel;
        FUZZ_CHECK(kept || a.variable == b.variable,
                   "READ %zu stored 0x%08x over one start and 0x%08x over another", i, a.variable, b.variable);
        FUZZ_CHECK(piped[i] == a, "READ %zu: pipe gives error %d, 0x%08x, %lld records; disk file %d, 0x%08x, %lld",
                   i, piped[i].error, piped[i].variable, static_cast<long long>(piped[i].records), a.error,
                   a.variable, static_cast<long long>(a.records));
    }

    if (std::optional<Expected> expected = simple_first_value(input, kind_of(control, 0))) {
        const ReadOutcome& got = first[0];
        FUZZ_CHECK(got.error == expected->error, "first READ returned %d, not %d", got.error, expected->error);
        if (expected->kept) {
            FUZZ_CHECK(got.variable == first_sentinel && second[0].variable == second_sentinel,
                       "first READ stored 0x%08x for a null value or a slash", got.variable);
        } else if (expected->error == 0) {
            FUZZ_CHECK(got.variable == expected->bits, "first READ stored 0x%08x, not 0x%08x", got.variable,
                       expected->bits);
        }
    }
    return 0;
}
