// rrc export run as a real binary in temporary directories: its refusals,
// its overflow rule, and its files byte for byte against its standard output.
#ifdef RRC_BINARY

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/version.h"
#include "run_rrc.h"

namespace {

// Puts the options of a case behind one fixed design. With M = 4 and L = 8 that design has 2*4*8 +
// 1 = 65 taps, a number the overflow test relies on.
std::vector<std::string> exporting(std::vector<std::string> more) {
    std::vector<std::string> args = {"export", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Binary mode and a copy of the whole buffer keep each byte, including the zero bytes an npy file
// may hold. A file that cannot be opened gives an empty string, not an error, so a missing file
// shows up as a mismatch in the caller.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RrcExport, RefusalsNameTheirOptionWithStatusTwo) {
    const struct {
        std::vector<std::string> more;
        const char* option;
    } cases[] = {
        {{}, "--format"},
        {{"--format", "xls"}, "--format"},
        {{"--format", "coe"}, "--format"},                          // needs --bits
        {{"--format", "npy", "--bits", "16"}, "--format"},
        {{"--format", "hex", "--bits", "16", "--layout", "polyphase"}, "--format"},
        {{"--format", "c", "--bits", "1"}, "--bits"},
        {{"--format", "c", "--bits", "33"}, "--bits"},
        {{"--format", "c", "--bits", "0x10"}, "--bits"},
        {{"--format", "c", "--bits", "16", "--frac", "63"}, "--frac"},
        {{"--format", "c", "--frac", "8"}, "--frac"},                // needs --bits
        {{"--format", "c", "--bits", "16", "--rounding", "nearest"}, "--rounding"},
        {{"--format", "c", "--bits", "16", "--overflow", "wrap"}, "--overflow"},
        {{"--format", "c", "--layout", "diagonal"}, "--layout"},
        {{"--format", "c", "--name", "2taps"}, "--name"},
        {{"--format", "c", "--name", "rrc__taps"}, "--name"},
        {{"--format", "c", "--name", "INT8_MAX"}, "--name"},
        {{"--format", "c", "--name", "class"}, "--name"},
        {{"--format", "vhdl", "--bits", "16", "--name", "Signal"}, "--name"},
        {{"--format", "sv", "--bits", "16", "--name", "logic"}, "--name"},
        {{"--format", "c", "-o", ""}, "-o"},
    };
    for (const auto& c : cases) {
        e2e::TempDir dir;
        const e2e::RunResult run = e2e::run_rrc(dir.path(), exporting(c.more));
        EXPECT_EQ(run.status, 2) << c.option << " " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("rrc: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.option), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

// The smallest designs, whose files are short enough to show whole: their
// exact bytes on standard output and in a file named by -o.
TEST(RrcExport, SmallDesignsGiveTheseBytes) {
    // Shared by the three cases of this design, whose stamps must agree whatever the format.
    const std::string three_taps = "FS = 1.0, M = 1, L = 1, ALPHA = 0.5";
    // The digest covers the taps before rounding, so the unquantised csv and the quantised c and
    // mif files carry the same one.
    const std::string digest_of_three = "548ae1015bc99299da6d09a4b3118e4610f6ae12c0c94001cefefc65fbde7d57";
    const struct {
        // Everything after the word export, without -o, which the loop adds for its second run.
        std::vector<std::string> args;
        // The integers can be checked by hand. With B = 8 and F = 6 the centre tap is 1.13662 * 64
        // = 72.74, rounded to 73; F = 7 would give 145, beyond 127. With B = 4 and F = 2, floor
        // takes 4.55 to 4 and -0.13 to -1. In the polyphase case five taps fill a 2 by 3 table:
        // row 0 takes k = -2, 0, 2 and row 1 takes k = -1, 1 and a zero entry.
        std::string expected;
    } cases[] = {
        {{"--fs", "1", "-m", "1", "-l", "1", "--alpha", "0.5", "--format", "csv"},
         "# rrc " RRCDESIGN_VERSION " export, csv, direct layout\n"
         "# design: " + three_taps + "\n"
         "# quantisation: none, the taps in full precision\n"
         "# taps: 3, SHA-256 of the float taps as little-endian doubles: " + digest_of_three + "\n"
         "k,t,g\n"
         "-1,-1.0,-0.03289202269550932\n"
         "0,0.0,1.1366198401635828\n"
         "1,1.0,-0.03289202269550932\n"},
        {{"--fs", "1", "-m", "1", "-l", "1", "--alpha", "0.5", "--format", "c", "--bits", "8", "--name", "tx"},
         "/*\n"
         " * rrc " RRCDESIGN_VERSION " export, c, direct layout\n"
         " * design: " + three_taps + "\n"
         " * quantisation: B = 8, F = 6, rounding = nearest-even, overflow = error, q = R(g * 2^F)\n"
         " * taps: 3, SHA-256 of the float taps as little-endian doubles: " + digest_of_three + "\n"
         " */\n"
         "#ifndef TX_H\n#define TX_H\n\n#include <stdint.h>\n\n"
         "#define TX_BITS 8\n#define TX_FRAC 6\n#define TX_COUNT 3\n#define TX_M 1\n#define TX_L 1\n\n"
         "static const int8_t tx[3] = {\n    -2,\n    73,\n    -2,\n};\n\n#endif\n"},
        {{"--fs", "1", "-m", "1", "-l", "1", "--alpha", "0.5", "--format", "mif", "--bits", "4", "--rounding", "floor"},
         "-- rrc " RRCDESIGN_VERSION " export, mif, direct layout\n"
         "-- design: " + three_taps + "\n"
         "-- quantisation: B = 4, F = 2, rounding = floor, overflow = error, q = R(g * 2^F)\n"
         "-- taps: 3, SHA-256 of the float taps as little-endian doubles: " + digest_of_three + "\n"
         "WIDTH=4;\nDEPTH=3;\n\nADDRESS_RADIX=UNS;\nDATA_RADIX=DEC;\n\n"
         "CONTENT BEGIN\n    0 : -1;\n    1 : 4;\n    2 : -1;\nEND;\n"},
        // Row 1 of two is padded: its last entry holds no tap.
        {{"--fs", "1", "-m", "2", "-l", "1", "--alpha", "0.5", "--format", "csv", "--bits", "8", "--layout",
          "polyphase"},
         "# rrc " RRCDESIGN_VERSION " export, csv, polyphase layout\n"
         "# design: FS = 1.0, M = 2, L = 1, ALPHA = 0.5\n"
         "# quantisation: B = 8, F = 6, rounding = nearest-even, overflow = error, q = R(g * 2^F)\n"
         "# taps: 5, SHA-256 of the float taps as little-endian doubles: "
         "0a10c09aee02a1e207e5f534b989214e46ddd5468b5f5e8a6087670b9230f7bb\n"
         "i,j,k,t,g,q\n"
         "0,0,-2,-1.0,-0.01780967021471358,-1\n"
         "0,1,0,0.0,1.1366198401635828,73\n"
         "0,2,2,1.0,-0.01780967021471358,-1\n"
         "1,0,-1,-0.5,0.39471286840053177,25\n"
         "1,1,1,0.5,0.39471286840053177,25\n"
         "1,2,,,0.0,0\n"},
    };
    for (const auto& c : cases) {
        e2e::TempDir dir;
        // The lambda builds the argument list in place, with the subcommand first.
        const e2e::RunResult shown = e2e::run_rrc(dir.path(), [&] {
            std::vector<std::string> args = {"export"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            return args;
        }());
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.err, "");
        EXPECT_EQ(shown.out, c.expected);
        // Here -o comes ahead of the other options, while the test below puts it last, so both
        // positions are covered. The name is relative and is looked up in the temporary directory
        // the program runs in.
        std::vector<std::string> to_file = {"export", "-o", "taps.out"};
        to_file.insert(to_file.end(), c.args.begin(), c.args.end());
        const e2e::RunResult written = e2e::run_rrc(dir.path(), to_file);
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.out, "");
        EXPECT_EQ(file_text(dir.path() + "/taps.out"), c.expected);
    }
}

TEST(RrcExport, FileHoldsTheBytesOfStandardOutput) {
    // Each case must begin with --format and its value, because the loop takes more[1] as the
    // format's name for its messages and for the stamp.
    const std::vector<std::vector<std::string>> cases = {
        {"--format", "csv"}, {"--format", "json", "--layout", "polyphase"}, {"--format", "npy"},
        {"--format", "c", "--bits", "12", "--rounding", "floor"}, {"--format", "coe", "--bits", "16"},
        {"--format", "mif", "--bits", "16"}, {"--format", "vhdl", "--bits", "18", "--name", "tx_rrc"},
        {"--format", "sv", "--bits", "24"}, {"--format", "hex", "--bits", "10", "--frac", "8"},
    };
    for (const auto& more : cases) {
        e2e::TempDir dir;
        const e2e::RunResult shown = e2e::run_rrc(dir.path(), exporting(more));
        ASSERT_EQ(shown.status, 0) << more[1] << " " << shown.err;
        EXPECT_EQ(shown.err, "");
        std::vector<std::string> to_file = more;
        to_file.insert(to_file.end(), {"-o", "taps.out"});
        const e2e::RunResult written = e2e::run_rrc(dir.path(), exporting(to_file));
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.out, "");
        // Standard output serves as the reference, so this shows only that the two ways out agree.
        // The exact contents are pinned for the small designs above.
        EXPECT_EQ(file_text(dir.path() + "/taps.out"), shown.out) << more[1];
        // Every format but npy carries the stamp.
        EXPECT_EQ(shown.out.find("rrc " RRCDESIGN_VERSION " export, " + more[1]) != std::string::npos,
                  more[1] != "npy")
            << more[1];
    }
}

TEST(RrcExport, OverflowIsAnErrorOrClampedAndCounted) {
    // At F = 8 the centre taps, |g| * 256 > 127.5, leave 8 bits; the first
    // in the taps' order is g(-2). The file named by -o is left as it was.
    e2e::TempDir dir;
    {
        // The inner block closes the stream, which flushes the old text to disk before the program
        // starts.
        std::ofstream old(dir.path() + "/taps.hex");
        old << "old\n";
    }
    const e2e::RunResult failed =
        e2e::run_rrc(dir.path(), exporting({"--format", "hex", "--bits", "8", "--frac", "8", "-o", "taps.hex"}));
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    // The figures follow from g: 0.61647 * 256 = 157.8, which rounds to 158 and is more than 127.
    // The message gives the first such tap only, not the largest.
    EXPECT_EQ(failed.err,
              "rrc: tap k = -2: g = 0.6164687838318248 rounds to 158 at F = 8, outside the 8-bit range [-128, 127] "
              "(--overflow saturate clamps it)\n");
    EXPECT_EQ(file_text(dir.path() + "/taps.hex"), "old\n");

    // The same B and F as the failing run, so the overflow rule alone turns the error into a
    // success with a notice.
    const e2e::RunResult clamped =
        e2e::run_rrc(dir.path(), exporting({"--format", "csv", "--bits", "8", "--frac", "8", "--overflow", "saturate"}));
    ASSERT_EQ(clamped.status, 0) << clamped.err;
    // Count here the taps whose g * 256, rounded to nearest even, leaves the range.
    std::istringstream rows(clamped.out);
    int outside = 0, rows_seen = 0;
    for (std::string line; std::getline(rows, line);) {
        // Skips the stamp's comment lines and the column header, which begins with k.
        if (line.empty() || line[0] == '#' || line[0] == 'k') continue;
        ++rows_seen;
        // g is the third column, so the text after the second comma is taken; stod stops at the
        // comma that follows the number.
        const double g = std::stod(line.substr(line.find(',', line.find(',') + 1) + 1));
        // ldexp multiplies by 256 without rounding, and nearbyint in the default rounding mode
        // takes ties to even, 2.5 to 2 and 3.5 to 4. That is the export's default rounding.
        const double r = std::nearbyint(std::ldexp(g, 8));
        const long q = std::stol(line.substr(line.rfind(',') + 1));
        // The range is applied to the rounded value, not to g * 256: 127.4 becomes 127 and still
        // fits, while 127.5 becomes 128 and is clamped.
        if (r > 127 || r < -128) {
            ++outside;
            EXPECT_EQ(q, r > 0 ? 127 : -128) << line;
        } else {
            EXPECT_EQ(q, static_cast<long>(r)) << line;
        }
    }
    // Taps k = -32 to 32. The count shows that the skipping above lost no row.
    EXPECT_EQ(rows_seen, 65);
    // Without at least one clamped tap the comparison with 127 and -128 would never have run.
    EXPECT_GT(outside, 0);
    EXPECT_EQ(clamped.err, "rrc: " + std::to_string(outside) + " taps clamped to the 8-bit range\n");
}

TEST(RrcExport, AFileThatCannotBeWrittenGivesTheReasonAndStatusOne) {
    e2e::TempDir dir;
    // The temporary directory is new and holds no directory called missing, so the file cannot be
    // created.
    const e2e::RunResult run = e2e::run_rrc(dir.path(), exporting({"--format", "csv", "-o", "missing/taps.csv"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Only the prefix is compared; the reason after it comes from the system.
    EXPECT_EQ(run.err.rfind("rrc: cannot write missing/taps.csv: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// The number after "KEY": in a JSON text, from `from` on.
double json_number(const std::string& json, const std::string& key, std::size_t from = 0) {
    // The quotes, the colon and the space add four characters to the key, the same four that are
    // skipped below to reach the number.
    const std::size_t at = json.find("\"" + key + "\": ", from);
    EXPECT_NE(at, std::string::npos) << key;
    // EXPECT_NE does not leave the function, so a missing key gives NaN. NaN equals nothing,
    // itself included, so the caller's comparison fails as well.
    return at == std::string::npos ? std::nan("") : std::stod(json.substr(at + key.size() + 4));
}

// rrc figures --bits: the float figures unchanged, then those of the taps
// q 2^-F that rrc export writes, checked here on a five-tap design whose
// sums of q 2^-4 are exact, and the SNR and largest error from g and q.
TEST(RrcFiguresQuantised, AreTheFiguresOfTheExportedIntegers) {
    const std::vector<std::string> design = {"--fs", "1", "-m", "2", "-l", "1", "--alpha", "0.5"};
    // Puts the design right after the subcommand, so args must hold at least that one word. Each
    // call has its own directory and must end with status 0 and no diagnostics.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 1, design.begin(), design.end());
        e2e::TempDir dir;
        const e2e::RunResult result = e2e::run_rrc(dir.path(), args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.out;
    };
    const std::string rows = run({"export", "--format", "csv", "--bits", "6", "--rounding", "floor"});
    std::vector<double> g;
    std::vector<long> q;
    std::istringstream lines(rows);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#' || line[0] == 'k') continue;
        g.push_back(std::stod(line.substr(line.find(',', line.find(',') + 1) + 1)));
        q.push_back(std::stol(line.substr(line.rfind(',') + 1)));
    }
    // Floor at F = 4: 1.13662 * 16 = 18.19 gives 18, 0.39471 * 16 = 6.32 gives 6, and -0.01781 *
    // 16 = -0.28 gives -1. F = 5 would make the centre 36, above the 6-bit limit of 31.
    ASSERT_EQ(q, (std::vector<long>{-1, 6, 18, 6, -1}));
    long sum = 0, squares = 0;
    double signal = 0, noise = 0, largest = 0;
    for (std::size_t i = 0; i < q.size(); ++i) {
        sum += q[i];
        squares += q[i] * q[i];
        const double error = g[i] - q[i] / 16.0;
        signal += g[i] * g[i];
        noise += error * error;
        // The error in units of the last bit. The outer taps have the largest, |-1 + 0.285| =
        // 0.715.
        largest = std::max(largest, std::fabs(q[i] - g[i] * 16.0));
    }

    const std::string json = run({"figures", "--json", "--bits", "6", "--rounding", "floor"});
    const std::string plain = run({"figures", "--json"});
    // The plain JSON ends with a closing brace and a newline. Cutting those two characters leaves
    // the object open, and the quantised run must go on from exactly there, so no float figure may
    // change or move.
    ASSERT_EQ(json.rfind(plain.substr(0, plain.size() - 2) + ", \"quantised\": {", 0), 0u) << json;
    // Searches start here so that a key of the same name among the float figures is not read by
    // mistake.
    const std::size_t quantised = json.find("\"quantised\"");
    EXPECT_EQ(json_number(json, "g0", quantised), 18 / 16.0);
    // The sum is 28 and the squares below add up to 398, so the results are 1.75 and 1.5546875.
    // Division by a power of two is exact for such small integers, which is why equality can be
    // asked for.
    EXPECT_EQ(json_number(json, "dc_gain", quantised), sum / 16.0);
    EXPECT_EQ(json_number(json, "tap_energy", quantised), squares / 256.0);
    EXPECT_EQ(json_number(json, "frac", quantised), 4);
    EXPECT_EQ(json_number(json, "clamped", quantised), 0);
    // This value and the next depend on rounded floating-point steps, whose order may differ in
    // the program, so they get a tolerance.
    EXPECT_NEAR(json_number(json, "quantisation_snr_db", quantised), 10 * std::log10(signal / noise), 1e-12);
    EXPECT_NEAR(json_number(json, "max_error_lsb", quantised), largest, 1e-12);

    // The text: the float figures' lines as rrc figures prints them, then
    // the quantised ones.
    const std::string text = run({"figures", "--bits", "6", "--rounding", "floor"});
    // The quantised lines must follow the complete float text. The centre tap printed there is
    // 18/16 = 1.125.
    const std::string float_text = run({"figures"});
    EXPECT_EQ(text.rfind(float_text + "quantised taps q/2^F              B = 6, F = 4, floor, 0 taps clamped\n"
                                      "  centre tap g(0)                 1.125\n",
                         0),
              0u)
        << text;
}

}  // namespace

#endif
