#include "design/export/export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace design::exports;

// M = 2, L = 1: five taps, and a polyphase array of 2 rows of 3 whose
// last entry is padding.
const std::vector<double> fixture_taps = {-0.125, 0.5, 1.0000000298023224, 0.5, -0.125};
// Entry for entry the t of fixture_taps, k / M for k = -2..2: with M = 2, k = -1 gives -0.5.
const std::vector<double> fixture_t = {-1, -0.5, 0, 0.5, 1};
constexpr design::Values fixture_design = {2400.0f, 2, 1, 0.35f};

ExportRequest request_for(Format format, const Quantised* quantised, Layout layout = Layout::direct) {
    ExportRequest r;
    r.design = fixture_design;
    r.taps = fixture_taps;
    r.t = fixture_t;
    r.quantised = quantised;
    r.format = format;
    r.layout = layout;
    r.generator = "rrc 9.9.9";
    return r;
}

// The empty second setting leaves F to quantise, which takes 6 for 8 bits. The result is
// dereferenced directly, so bits has to be a width at which quantise succeeds.
Quantised fixture_quantised(int bits) {
    return *quantise(fixture_taps, {bits, std::nullopt, Rounding::nearest_even, Overflow::error}).quantised;
}

// The float 0.35f is shown with the digits of its value widened to double, hence
// 0.3499999940395355.
const std::string fixture_stamp_tail =
    "design: FS = 2400.0, M = 2, L = 1, ALPHA = 0.3499999940395355\n";
// Depends on the exact bits of fixture_taps; changing a tap calls for a new value.
const std::string fixture_sha = "7c3bc368c1f9bcb2cb989b4ad8bc44fd223656863f20265fc95a653725ef0eba";

}  // namespace

TEST(ExportFormats, CsvDirectWithIntegersAndPolyphaseWithPadding) {
    // F = 6: 1.0000000298 * 64 rounds to 64, and 2^7 would overflow 8 bits.
    const Quantised q = fixture_quantised(8);
    EXPECT_EQ(write_export(request_for(Format::csv, &q)),
              "k,t,g,q\n"
              "# rrc 9.9.9 export, csv, direct layout\n"
              "# " + fixture_stamp_tail +
              "# quantisation: B = 8, F = 6, rounding = nearest-even, overflow = error, q = R(g * 2^F)\n"
              "# taps: 5, SHA-256 of the float taps as little-endian doubles: " + fixture_sha + "\n"
              "-2,-1.0,-0.125,-8\n"
              "-1,-0.5,0.5,32\n"
              "0,0.0,1.0000000298023224,64\n"
              "1,0.5,0.5,32\n"
              "2,1.0,-0.125,-8\n");
    // Row i holds g(i - N + j*M); row 1 ends past g(N) and is padded.
    const std::string polyphase = write_export(request_for(Format::csv, &q, Layout::polyphase));
    EXPECT_EQ(polyphase.substr(0, polyphase.find('\n') + 1), "i,j,k,t,g,q\n");
    EXPECT_EQ(polyphase.substr(polyphase.find("\n0,0,") + 1),
              "0,0,-2,-1.0,-0.125,-8\n"
              "0,1,0,0.0,1.0000000298023224,64\n"
              "0,2,2,1.0,-0.125,-8\n"
              "1,0,-1,-0.5,0.5,32\n"
              "1,1,1,0.5,0.5,32\n"
              "1,2,,,0.0,0\n");
}

TEST(ExportFormats, CHeaderKeepsTheSignOfZeroAndWritesTheLowestInt32) {
    const std::vector<double> taps = {-1.0, -0.0, 0.5, -0.0, -1.0};
    ExportRequest r = request_for(Format::c, nullptr);
    r.taps = taps;
    const std::string doubles = write_export(r);
    EXPECT_NE(doubles.find("    -1.0,\n    -0.0,\n    0.5,\n"), std::string::npos) << doubles;

    // -1.0 fits with F = 31, as -1.0 * 2^31 is the lowest int32. The header spells that value as a
    // subtraction because in C the literal 2147483648 does not fit a 32-bit int. The negative
    // zeros come out as plain 0.
    const Quantised q = *quantise(taps, {32, std::nullopt, Rounding::nearest_even, Overflow::error}).quantised;
    r.quantised = &q;
    r.name = "filter7";
    const std::string integers = write_export(r);
    EXPECT_NE(integers.find("#ifndef FILTER7_H\n#define FILTER7_H\n\n#include <stdint.h>\n\n#define FILTER7_BITS 32\n"
                            "#define FILTER7_FRAC 31\n#define FILTER7_COUNT 5\n#define FILTER7_M 2\n#define FILTER7_L 1\n\n"
                            "static const int32_t filter7[5] = {\n    (-2147483647 - 1),\n    0,\n    1073741824,\n"),
              std::string::npos)
        << integers;
}

TEST(ExportFormats, NpyHeaderIsAlignedAndDataLittleEndian) {
    const std::string npy = write_export(request_for(Format::npy, nullptr));
    const std::string header = "{'descr': '<f8', 'fortran_order': False, 'shape': (5,), }";
    // 10 + 57 bytes of header do not fit 64: the data starts at 128.
    ASSERT_EQ(npy.size(), 128u + 5 * 8);
    // The explicit length matters: the literal holds zero bytes and would otherwise end at the
    // first. 0x76 is 118, the header length 128 - 10, low byte first.
    EXPECT_EQ(npy.substr(0, 10), std::string("\x93NUMPY\x01\x00\x76\x00", 10));
    EXPECT_EQ(npy.substr(10, 118), header + std::string(118 - 1 - header.size(), ' ') + "\n");
    // -0.125 = 0xBFC0000000000000, lowest byte first.
    EXPECT_EQ(npy.substr(128, 8), std::string("\0\0\0\0\0\0\xc0\xbf", 8));
}

TEST(ExportFormats, HexWordsAreTwosComplementInWholeDigits) {
    // The fixture's g(0) = 1 + 2^-25 sets the largest F: 2^(B-2) <= g(0) * 2^F < 2^(B-1).
    const struct {
        int bits;
        const char* words;
    } cases[] = {
        {2, "0\n0\n1\n0\n0\n"},                                            // F = 0, 0.5 ties to even 0
        {5, "1F\n04\n08\n04\n1F\n"},                                       // F = 3, -1 -> 11111
        {32, "F8000000\n20000000\n40000020\n20000000\nF8000000\n"},       // F = 30
    };
    for (const auto& c : cases) {
        const Quantised q = fixture_quantised(c.bits);
        // Not const, because the loop below strips the leading // lines and leaves one word per
        // line. A word has B / 4 digits rounded up, so 5 bits take two. For B = 32, -0.125 * 2^30
        // is -2^27, or F8000000.
        std::string text = write_export(request_for(Format::hex, &q));
        while (text.rfind("//", 0) == 0) text.erase(0, text.find('\n') + 1);
        EXPECT_EQ(text, c.words) << "B " << c.bits;
    }
}

TEST(ExportFormats, RefusedCombinationsAndNames) {
    EXPECT_FALSE(combination_refusal(Format::csv, Layout::polyphase, false));
    EXPECT_FALSE(combination_refusal(Format::vhdl, Layout::direct, true));
    const struct {
        Format format;
        Layout layout;
        bool quantised;
    } refused[] = {
        {Format::coe, Layout::direct, false}, {Format::sv, Layout::direct, false},
        {Format::npy, Layout::direct, true},  {Format::hex, Layout::polyphase, true},
        {Format::npy, Layout::polyphase, false},
    };
    for (const auto& c : refused) EXPECT_TRUE(combination_refusal(c.format, c.layout, c.quantised)) << format_name(c.format);

    EXPECT_FALSE(name_refusal("rrc_taps"));
    EXPECT_FALSE(name_refusal("Tx2"));
    // Among the causes are a leading digit, an underscore at either end or doubled, a hyphen, and
    // bytes outside ASCII.
    for (const char* name : {"", "2taps", "_taps", "taps_", "rrc__taps", "rrc-taps", "taps\xc3\xa9"}) {
        EXPECT_TRUE(name_refusal(name)) << name;
    }
    EXPECT_TRUE(name_refusal(std::string(65, 'a')));
}
