#include "rrc/symbol_files.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "design/shortest_decimal.h"
#include "platform/platform.h"
#include "rrc/streams.h"
#include "textio/format/text_to_number.h"

namespace rrc {

namespace {

constexpr std::string_view npy_magic("\x93NUMPY", 6);

std::string open_failure_text(const platform::OpenResult& opened) {
    if (opened.system_error != 0) return system_reason(opened.system_error);
    switch (opened.failure) {
        case platform::OpenFailure::not_found: return "no such file";
        case platform::OpenFailure::invalid_name: return "the name is not valid";
        case platform::OpenFailure::access_denied: return "access denied";
        default: return "it cannot be opened";
    }
}

std::optional<std::string> read_whole(const std::string& path, std::string* bytes) {
    const platform::OpenResult opened = platform::open_file(path, platform::OpenMode::read_only);
    if (opened.failure != platform::OpenFailure::none) return "cannot read " + path + ": " + open_failure_text(opened);
    char buffer[65536];
    std::optional<std::string> reason;
    for (;;) {
        const platform::ReadResult got = platform::read(opened.handle, buffer, sizeof buffer);
        if (got.status == platform::ReadStatus::ok && got.count > 0) {
            if (bytes->size() + got.count > max_symbol_file_bytes) {
                reason = "cannot read " + path + ": it holds more than 1 GiB";
                break;
            }
            bytes->append(buffer, got.count);
            continue;
        }
        if (got.status == platform::ReadStatus::failed)
            reason = "cannot read " + path + ": " + system_reason(got.system_error);
        else if (got.status == platform::ReadStatus::aborted)
            reason = "cannot read " + path + ": interrupted";
        break;
    }
    platform::close(opened.handle);
    return reason;
}

std::uint64_t little_endian(const char* data, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(data[i])) << (8 * i);
    return value;
}

// The value of `key` in the header's dict, as its text up to the next
// comma outside parentheses.
std::optional<std::string_view> header_value(std::string_view header, std::string_view key) {
    const std::string quoted = "'" + std::string(key) + "':";
    const std::size_t at = header.find(quoted);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t begin = at + quoted.size();
    while (begin < header.size() && header[begin] == ' ') ++begin;
    std::size_t end = begin;
    int depth = 0;
    while (end < header.size() && (depth > 0 || (header[end] != ',' && header[end] != '}'))) {
        if (header[end] == '(') ++depth;
        if (header[end] == ')') --depth;
        ++end;
    }
    return header.substr(begin, end - begin);
}

// A one-dimensional .npy of version 1, 2 or 3: its descr and count, and
// where the data start.
struct NpyLayout {
    std::string descr;
    std::size_t count = 0;
    std::size_t data = 0;
};

std::optional<std::string> npy_layout(std::string_view bytes, NpyLayout* layout) {
    if (bytes.size() < 10) return "the .npy file is cut short";
    const int major = static_cast<std::uint8_t>(bytes[6]);
    const std::size_t length_size = major == 1 ? 2 : 4;
    if (major < 1 || major > 3) return "the .npy version " + std::to_string(major) + " is not known";
    if (bytes.size() < 8 + length_size) return "the .npy file is cut short";
    const std::size_t length = little_endian(bytes.data() + 8, length_size);
    layout->data = 8 + length_size + length;
    if (bytes.size() < layout->data) return "the .npy header is cut short";
    const std::string_view header = bytes.substr(8 + length_size, length);
    const auto descr = header_value(header, "descr");
    const auto order = header_value(header, "fortran_order");
    const auto shape = header_value(header, "shape");
    if (!descr || !order || !shape) return "the .npy header lacks descr, fortran_order or shape";
    if (descr->size() < 2 || descr->front() != '\'' || descr->back() != '\'') return "the .npy descr is not a string";
    layout->descr = std::string(descr->substr(1, descr->size() - 2));
    if (*order != "False") return "the .npy array is in Fortran order";
    // "(n,)": one dimension.
    std::string_view dims = *shape;
    if (dims.size() < 4 || dims.front() != '(' || dims.substr(dims.size() - 2) != ",)")
        return "the .npy array must be one-dimensional";
    dims = dims.substr(1, dims.size() - 3);
    std::size_t count = 0;
    for (const char c : dims) {
        if (c < '0' || c > '9' || count > (SIZE_MAX - 9) / 10) return "the .npy shape is not a count";
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    layout->count = count;
    return std::nullopt;
}

std::optional<std::string> read_npy(std::string_view bytes, bool integers, SymbolFile* out) {
    NpyLayout layout;
    if (auto reason = npy_layout(bytes, &layout)) return reason;
    std::size_t item = 0;
    if (integers) {
        if (layout.descr == "<i8") item = 8;
        else if (layout.descr == "<i4") item = 4;
        else if (layout.descr == "<i2") item = 2;
        else if (layout.descr == "|i1") item = 1;
        else return "bit-true shaping takes integers (<i8, <i4, <i2 or |i1), not " + layout.descr;
    } else {
        if (layout.descr == "<f8") item = 8;
        else if (layout.descr == "<c16") { item = 16; out->complex = true; }
        else return "shaping takes <f8 or <c16 samples, not " + layout.descr + " (integers need --bits)";
    }
    if (layout.count > (bytes.size() - layout.data) / item || bytes.size() - layout.data != layout.count * item)
        return "the .npy data are not " + std::to_string(layout.count) + " samples of " + std::to_string(item) +
               " bytes";
    const char* data = bytes.data() + layout.data;
    if (integers) {
        out->integers.reserve(layout.count);
        for (std::size_t i = 0; i < layout.count; ++i) {
            std::uint64_t word = little_endian(data + i * item, item);
            // Sign-extend the narrower words.
            if (item < 8 && (word >> (8 * item - 1)) != 0) word |= ~std::uint64_t{0} << (8 * item);
            out->integers.push_back(static_cast<std::int64_t>(word));
        }
        return std::nullopt;
    }
    const std::size_t doubles = layout.count * (out->complex ? 2 : 1);
    out->values.reserve(doubles);
    for (std::size_t i = 0; i < doubles; ++i) {
        const double value = std::bit_cast<double>(little_endian(data + i * 8, 8));
        if (!std::isfinite(value)) return "sample " + std::to_string(out->complex ? i / 2 : i) + " is not finite";
        out->values.push_back(value);
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer_of(std::string_view text) {
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    // The magnitude in 64 unsigned bits, at most 2^63 for a negative value.
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
}

std::optional<std::string> read_lines(std::string_view bytes, bool integers, SymbolFile* out) {
    std::size_t line = 0;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        ++line;
        std::size_t end = bytes.find('\n', begin);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view text = bytes.substr(begin, end - begin);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        begin = next;
        const std::string where = "line " + std::to_string(line) + ": ";
        if (text.empty()) return where + "empty";
        if (integers) {
            const auto value = integer_of(text);
            if (!value) return where + "not a decimal integer within 64 bits";
            out->integers.push_back(*value);
            continue;
        }
        double value = 0.0;
        const char first = text.front();
        const bool numeric_start = first == '+' || first == '-' || first == '.' || (first >= '0' && first <= '9');
        if (!numeric_start || textio::text_to_real(text.data(), text.size(), 8, &value) != textio::conversion_done)
            return where + "not a decimal number";
        if (!std::isfinite(value)) return where + "not finite";
        out->values.push_back(value);
    }
    return std::nullopt;
}

void append_npy_header(std::string& out, const char* descr, std::size_t count) {
    std::string header =
        std::string("{'descr': '") + descr + "', 'fortran_order': False, 'shape': (" + std::to_string(count) + ",), }";
    // Magic (6), version (2) and length (2) before the header; the data
    // start at a multiple of 64 bytes.
    const std::size_t unpadded = 10 + header.size() + 1;
    header.append((64 - unpadded % 64) % 64, ' ');
    header += '\n';
    out.append("\x93NUMPY\x01\x00", 8);
    out += static_cast<char>(header.size() & 0xff);
    out += static_cast<char>(header.size() >> 8);
    out += header;
}

void append_word(std::string& out, std::uint64_t word) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>(static_cast<std::uint8_t>(word >> (8 * i)));
}

}  // namespace

std::optional<std::string> read_symbol_file(const std::string& path, bool integers, SymbolFile* out) {
    std::string bytes;
    if (auto reason = read_whole(path, &bytes)) return reason;
    if (auto reason = parse_symbol_bytes(bytes, integers, out)) return path + ": " + *reason;
    return std::nullopt;
}

std::optional<std::string> parse_symbol_bytes(std::string_view bytes, bool integers, SymbolFile* out) {
    out->npy = bytes.substr(0, npy_magic.size()) == npy_magic;
    return out->npy ? read_npy(bytes, integers, out) : read_lines(bytes, integers, out);
}

std::string real_samples_text(bool npy, bool complex, const std::vector<double>& values) {
    std::string out;
    if (npy) {
        append_npy_header(out, complex ? "<c16" : "<f8", complex ? values.size() / 2 : values.size());
        for (const double value : values) append_word(out, std::bit_cast<std::uint64_t>(value));
        return out;
    }
    for (const double value : values) out += design::shortest_decimal(value) + "\n";
    return out;
}

std::string integer_samples_text(bool npy, const std::vector<std::int64_t>& values) {
    std::string out;
    if (npy) {
        append_npy_header(out, "<i8", values.size());
        for (const std::int64_t value : values) append_word(out, static_cast<std::uint64_t>(value));
        return out;
    }
    for (const std::int64_t value : values) out += std::to_string(value) + "\n";
    return out;
}

}  // namespace rrc
