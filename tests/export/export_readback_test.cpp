// The exports of real designs read back by the tools that consume them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "design/export/export.h"
#include "export_fixtures.h"

namespace {

using namespace design::exports;
namespace fs = std::filesystem;

// The typical taps with g(-N) = -1 at F = B - 1, saturated: the integers
// reach both ends of the B-bit range, -2^(B-1) and 2^(B-1) - 1.
Quantised extremes(int bits) {
    // A copy, because typical() hands every test the same constant object.
    std::vector<double> g = typical().g;
    g.front() = -1.0;
    // With B = 16, F is 15, so -1.0 becomes -1 * 2^15 = -32768, exactly the lowest integer. At the
    // other end saturation clamps to 32767 where the error policy would refuse the taps.
    const QuantiseOutcome out = quantise(g, {bits, bits - 1, Rounding::nearest_even, Overflow::saturate});
    EXPECT_EQ(out.quantised->q.front(), -(std::int64_t{1} << (bits - 1)));
    EXPECT_EQ(out.quantised->q[g.size() / 2], (std::int64_t{1} << (bits - 1)) - 1);
    return *out.quantised;
}

// A scratch directory per test, removed afterwards.
class ExportReadBack : public ::testing::Test {
protected:
    // The process id and test name keep tests that run in parallel out of each other's files.
    // Removing the directory first clears what an interrupted run with the same id may have left.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("rrc_export_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Runs after a failed ASSERT or a skip in the test body too, so a test can leave early without
    // cleaning up.
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps the bytes as exported, which the .npy file needs. The unnamed stream
    // closes at the end of its statement, so the file is complete before a tool opens it.
    fs::path write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    // Runs a shell command in the scratch directory; its output lands in
    // out.log, shown when it fails.
    int run(const std::string& command) const {
        // The parentheses make the redirection cover a whole chain of && commands, not just the
        // last one. The result is zero only if the directory change and the chain both succeed.
        // Each run overwrites out.log.
        return std::system(("cd '" + dir.string() + "' && (" + command + ") >out.log 2>&1").c_str());
    }
    // Holds the output of the latest run only, so read it before starting another command.
    std::string log() const {
        std::ifstream in(dir / "out.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool have(const std::string& tool) {
        return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
    }

    fs::path dir;
};

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body, ahead
// of the work that needs the tool. The argument must be a string literal, as it is joined to its
// neighbours.
#define REQUIRE_TOOL(tool) \
    if (!have(tool)) GTEST_SKIP() << tool " is not installed (Debian package: " tool ")"

// %a writes the binary value exactly, so a C compiler or Python's float.fromhex gets the same
// double back without decimal rounding.
std::string hex_double(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", value);
    return buffer;
}

// Generates a C program that includes four exports, doubles and integers each in the direct and
// polyphase layouts, and compares them entry by entry. Distinct names let all four headers live in
// one translation unit.
TEST_F(ExportReadBack, CHeaderCompilesAndHoldsEveryTap) {
    REQUIRE_TOOL("gcc");
    const Taps& taps = typical();
    const Quantised q16 = quantised(taps, 16);
    const Quantised q32 = extremes(32);
    write("f.h", export_text(taps, Format::c, nullptr, Layout::direct, "taps_f"));
    write("fp.h", export_text(taps, Format::c, nullptr, Layout::polyphase, "taps_fp"));
    write("q16.h", export_text(taps, Format::c, &q16, Layout::direct, "taps_q16"));
    write("q32p.h", export_text(taps, Format::c, &q32, Layout::polyphase, "taps_q32p"));

    // The check compares every entry with the expected value written as a
    // hexadecimal double or a plain integer, independent of the export's
    // decimal printer.
    const int m = static_cast<int>(taps.design.M), columns = static_cast<int>(2 * taps.design.L + 1);
    const std::size_t count = taps.g.size();
    // The generated check() prints each mismatch and sets bad, which main returns. One run
    // therefore lists every wrong entry and still fails through its exit status.
    std::string program =
        "#include \"f.h\"\n#include \"fp.h\"\n#include \"q16.h\"\n#include \"q32p.h\"\n#include <stdio.h>\n"
        "static int bad = 0;\n"
        "static void check(int ok, const char *what, int i) { if (!ok) { printf(\"%s %d\\n\", what, i); bad = 1; } }\n"
        "int main(void) {\n"
        "  check(sizeof taps_q16[0] == 2 && sizeof taps_q32p[0][0] == 4, \"types\", 0);\n"
        "  check(TAPS_Q16_BITS == 16 && TAPS_Q16_FRAC == " + std::to_string(q16.frac) +
        " && TAPS_F_COUNT == " + std::to_string(count) + " && TAPS_FP_M == 4 && TAPS_FP_L == 8, \"defines\", 0);\n";
    for (std::size_t p = 0; p < count; ++p) {
        const std::string i = std::to_string(p);
        program += "  check(taps_f[" + i + "] == " + hex_double(taps.g[p]) + ", \"f\", " + i + ");\n";
        program += "  check(taps_q16[" + i + "] == " + std::to_string(q16.q[p]) + ", \"q16\", " + i + ");\n";
    }
    for (int row = 0; row < m; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Polyphase row r takes every M-th tap starting at r. With M = 4, row 1, column 2
            // holds tap 1 + 2 * 4 = 9. The typical design has 65 taps but 4 x 17 = 68 entries: row
            // 0 ends at tap 64, while rows 1 to 3 end at 65 to 67, which are padding.
            const std::size_t p = static_cast<std::size_t>(row + column * m);
            const std::string at = "[" + std::to_string(row) + "][" + std::to_string(column) + "]";
            // The library's own polyphase value, padding included.
            const std::string g = hex_double(taps.polyphase[static_cast<std::size_t>(row * columns + column)]);
            // Padding has no integer in q, so indexing past count must be avoided and zero is
            // expected instead.
            const std::string q = p < count ? std::to_string(q32.q[p]) : "0";
            program += "  check(taps_fp" + at + " == " + g + ", \"fp\", " + std::to_string(p) + ");\n";
            program += "  check(taps_q32p" + at + " == " + q + ", \"q32p\", " + std::to_string(p) + ");\n";
        }
    }
    program += "  return bad;\n}\n";
    write("check.c", program);
    // -Werror with -pedantic turns any warning about an exported header into a failure. The
    // program runs only if it compiled, and the log then shows either the compiler's messages or
    // the mismatches.
    ASSERT_EQ(run("gcc -std=c99 -Wall -Wextra -Werror -pedantic -o check check.c && ./check"), 0) << log();
}

TEST_F(ExportReadBack, VhdlPackageAnalysesAndHoldsTheTaps) {
    REQUIRE_TOOL("ghdl");
    const Taps& taps = typical();
    // The widths run from the narrow range -2 to 1 up to the full 32-bit range. Each pass
    // overwrites the files of the one before.
    for (int bits : {2, 16, 32}) {
        const Quantised q = extremes(bits);
        write("taps.vhd", export_text(taps, Format::vhdl, &q));
        // A test bench asserts the shape and three taps at elaboration.
        const std::string last = std::to_string(taps.g.size() - 1);
        // With 65 taps the centre is index 32, where extremes() puts the highest integer; index 0
        // holds the lowest.
        const std::string centre = std::to_string(taps.g.size() / 2);
        write("bench.vhd",
              "use work.rrc_taps_pkg.all;\nentity bench is end entity;\narchitecture a of bench is\nbegin\n"
              "  process begin\n"
              "    assert RRC_TAPS_BITS = " + std::to_string(bits) + " and RRC_TAPS_FRAC = " + std::to_string(q.frac) +
              " and RRC_TAPS_COUNT = " + std::to_string(taps.g.size()) + " report \"shape\" severity failure;\n"
              "    assert rrc_taps(0) = " + std::to_string(q.q.front()) + " and rrc_taps(" + centre + ") = " +
              std::to_string(q.q[taps.g.size() / 2]) + " and rrc_taps(" + last + ") = " + std::to_string(q.q.back()) +
              " report \"taps\" severity failure;\n    report \"VALUES OK\";\n    wait;\n  end process;\nend architecture;\n");
        // The package is analysed twice, as VHDL-2008 with the bench and then alone under ghdl's
        // default standard, so it has to be valid in both. Only the 2008 analysis is elaborated
        // and run.
        ASSERT_EQ(run("ghdl -a --std=08 taps.vhd bench.vhd && ghdl -a taps.vhd && ghdl --elab-run --std=08 bench"), 0)
            << "B " << bits << "\n" << log();
        // The message comes after the assertions in the process, so finding it shows that they
        // were reached and passed.
        EXPECT_NE(log().find("VALUES OK"), std::string::npos) << log();
    }
}

// A module that imports the package, takes two taps as constants and checks
// every tap at run time.
std::string sv_bench(const Quantised& q) {
    // The shape checks expect M = 4 and L = 8, so q must come from the typical design. FIRST is a
    // localparam, which forces rrc_taps to work as a constant function at elaboration; the later
    // calls use it at run time. The sized casts bring each expected integer to the package's width
    // before comparing.
    const std::string width = std::to_string(q.bits);
    std::string text = "module bench;\n    import rrc_taps_pkg::*;\n"
                       "    localparam logic signed [" + std::to_string(q.bits - 1) + ":0] FIRST = rrc_taps(0);\n"
                       "    int bad = 0;\n    initial begin\n"
                       "        if (RRC_TAPS_BITS != " + width + " || RRC_TAPS_FRAC != " + std::to_string(q.frac) +
                       " || RRC_TAPS_COUNT != " + std::to_string(q.q.size()) +
                       " || RRC_TAPS_M != 4 || RRC_TAPS_L != 8) bad = 1;\n"
                       "        if (FIRST != " + width + "'(" + std::to_string(q.q[0]) + ")) bad = 1;\n";
    for (std::size_t p = 0; p < q.q.size(); ++p) {
        text += "        if (rrc_taps(" + std::to_string(p) + ") != " + width + "'(" + std::to_string(q.q[p]) +
                ")) bad = 1;\n";
    }
    // $finish ends the simulation normally even when bad is set, so a caller must look for the
    // message and not rely on the exit status.
    text += "        if (bad == 0) $display(\"VALUES OK\");\n        $finish;\n    end\nendmodule\n";
    return text;
}

TEST_F(ExportReadBack, SystemVerilogPackageRunsUnderIverilog) {
    REQUIRE_TOOL("iverilog");
    const Taps& taps = typical();
    for (int bits : {2, 16, 32}) {
        const Quantised q = extremes(bits);
        write("rrc_taps_pkg.sv", export_text(taps, Format::sv, &q));
        write("bench.sv", sv_bench(q));
        // The package is listed before the bench because an import needs the package to be
        // compiled already. With -n, vvp does not drop into its interactive prompt, which would
        // hang the test.
        ASSERT_EQ(run("iverilog -g2012 -o bench rrc_taps_pkg.sv bench.sv && vvp -n bench"), 0) << "B " << bits << "\n" << log();
        EXPECT_NE(log().find("VALUES OK"), std::string::npos) << "B " << bits << "\n" << log();
    }
}

TEST_F(ExportReadBack, SystemVerilogPackagePassesVerilatorLint) {
    REQUIRE_TOOL("verilator");
    const Taps& taps = typical();
    for (int bits : {2, 16, 32}) {
        const Quantised q = extremes(bits);
        write("rrc_taps_pkg.sv", export_text(taps, Format::sv, &q));
        write("bench.sv", sv_bench(q));
        // Lint only: nothing is simulated, so this checks that the package and its use raise no
        // warning, not the tap values. Verilator exits with an error on warnings, and DECLFILENAME
        // is left out as it concerns only file naming.
        ASSERT_EQ(run("verilator --lint-only -Wall -Wno-DECLFILENAME --top-module bench rrc_taps_pkg.sv bench.sv"), 0)
            << "B " << bits << "\n" << log();
    }
}

// Names in each language whose file carries one: an accepted name gives a
// file that its tools take, with a bench that uses the array and a macro or
// constant (every one in sv, for verilator's lint); a refused name, written all the same, gives a file that breaks
// where the refusal says. c is compiled as C and as C++, in a program that
// has NULL and main of its own; sv by iverilog and verilator's lint.
TEST_F(ExportReadBack, NamesAreTakenByTheToolsOrRefused) {
    REQUIRE_TOOL("gcc");
    REQUIRE_TOOL("g++");
    REQUIRE_TOOL("ghdl");
    REQUIRE_TOOL("iverilog");
    REQUIRE_TOOL("verilator");
    const Taps& taps = typical();
    const Quantised q = quantised(taps, 16);
    const std::size_t centre = q.q.size() / 2;
    const std::string count = std::to_string(q.q.size()), at = std::to_string(centre);
    const std::string value = std::to_string(q.q[centre]);
    const struct {
        const char* name;
        bool c, vhdl, sv;  // accepted
    } cases[] = {
        {"rrc_taps", true, true, true},
        {"k", true, true, true},  // the SystemVerilog function's argument once
        {"K", true, true, true},
        {"Tx2", true, true, true},
        {"int8_t", false, true, true},
        {"uint_least16_t", false, true, true},
        {"INT8_MAX", false, true, true},
        {"NULL", false, false, true},  // VHDL's null
        {"main", false, true, true},
        {"std", false, false, true},
        {"int", false, true, false},
        {"class", false, true, false},
        {"Signal", true, false, true},
        {"NATURAL", true, false, true},
        {"Integer", true, false, true},  // SystemVerilog's integer has this case only
        {"logic", true, true, false},
        {"input", true, true, false},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        std::string upper = name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        SCOPED_TRACE(name);
        EXPECT_EQ(!name_refusal(name, Format::c), c.c);
        EXPECT_EQ(!name_refusal(name, Format::vhdl), c.vhdl);
        EXPECT_EQ(!name_refusal(name, Format::sv), c.sv);
        EXPECT_FALSE(name_refusal(name, Format::csv));  // the name is not in the file

        write("t.h", export_text(taps, Format::c, &q, Layout::direct, name));
        write("check.c", "#include <stddef.h>\n#include <stdint.h>\n#include \"t.h\"\n"
                         "int main(void) { return " + name + "[" + at + "] == " + value + " && " + upper +
                         "_COUNT == " + count + " ? 0 : 1; }\n");
        const int as_c = run("gcc -std=c99 -Wall -Wextra -Werror -pedantic -o check check.c && ./check");
        const std::string c_log = log();
        const int as_cpp = run("g++ -std=c++20 -Wall -Wextra -Werror -pedantic -x c++ -o check check.c && ./check");
        EXPECT_EQ(as_c == 0 && as_cpp == 0, c.c) << c_log << log();

        write("t.vhd", export_text(taps, Format::vhdl, &q, Layout::direct, name));
        write("bench.vhd", "use work." + name + "_pkg.all;\nentity bench is end entity;\narchitecture a of bench is\n"
                           "begin\n  process begin\n    assert " + name + "(" + at + ") = " + value + " and " + upper +
                           "_COUNT = " + count + " report \"taps\" severity failure;\n    wait;\n  end process;\n"
                           "end architecture;\n");
        EXPECT_EQ(run("rm -f work-obj08.cf && ghdl -a --std=08 t.vhd bench.vhd && ghdl --elab-run --std=08 bench") == 0,
                  c.vhdl)
            << log();

        write("t.sv", export_text(taps, Format::sv, &q, Layout::direct, name));
        write("bench.sv", "module bench;\n    import " + name + "_pkg::*;\n    initial begin\n        if (" + name + "(" +
                          at + ") == 16'(" + value + ") && " + upper + "_COUNT == " + count + " && " + upper +
                          "_BITS == 16 && " + upper + "_FRAC == " + std::to_string(q.frac) + " && " + upper +
                          "_M == 4 && " + upper + "_L == 8) $display(\"VALUES OK\");\n        $finish;\n    end\nendmodule\n");
        const int iverilog = run("iverilog -g2012 -o bench t.sv bench.sv && vvp -n bench | grep -q 'VALUES OK'");
        const std::string iverilog_log = log();
        const int lint = run("verilator --lint-only -Wall -Wno-DECLFILENAME --top-module bench t.sv bench.sv");
        EXPECT_EQ(iverilog == 0 && lint == 0, c.sv) << iverilog_log << log();
    }
}

TEST_F(ExportReadBack, NumpyLoadsTheSameBits) {
    const std::string python = RRC_PYTHON3;
    // The empty test comes first so that a missing interpreter is never run as a command.
    if (python.empty() || run(python + " -c 'import numpy'") != 0) GTEST_SKIP() << "python3 with numpy (Debian: python3-numpy) is missing";
    // A design has 2ML + 1 taps, so these arrays hold 65, 3 and 1025 values, giving shapes of
    // different digit counts in the .npy header.
    for (const Taps& taps : {typical(), design_taps(1.0f, 1, 1, 0.0f), design_taps(2400.0f, 16, 32, 0.25f)}) {
        write("taps.npy", export_text(taps, Format::npy, nullptr));
        std::string bits;
        for (double g : taps.g) bits += hex_double(g) + "\n";
        write("expected.txt", bits);
        // The script stands inside double quotes for the shell, so its own strings use single
        // quotes. Comparing bytes rather than values also tells 0.0 from -0.0, which == would
        // treat as equal.
        ASSERT_EQ(run(python + " -c \"import numpy\n"
                               "a = numpy.load('taps.npy')\n"
                               "e = [float.fromhex(x) for x in open('expected.txt').read().split()]\n"
                               "assert a.dtype == numpy.dtype('<f8') and a.shape == (len(e),), (a.dtype, a.shape)\n"
                               "assert a.tobytes() == numpy.array(e, '<f8').tobytes()\n\""),
                  0)
            << log();
    }
}

// A final newline adds no empty entry, so back() is the last line of the text itself.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(ExportReadBack, MemoryFilesParseBackToTheIntegers) {
    const Taps& taps = typical();
    // 5 is here because it is no multiple of 4: its hex words have a partly used top digit.
    for (int bits : {2, 5, 16, 32}) {
        const Quantised q = extremes(bits);
        SCOPED_TRACE("B " + std::to_string(bits));

        // .coe: comments start with ';'; radix=10; coefdata= v, v, ..., v;
        std::vector<std::int64_t> coe;
        bool in_data = false, ended = false;
        for (const std::string& line : lines_of(export_text(taps, Format::coe, &q))) {
            if (line.empty() || line[0] == ';') continue;
            if (line == "radix=10;") continue;
            if (line == "coefdata=") { in_data = true; continue; }
            // Values may appear only after "coefdata=" and before the one that ends in ';', so a
            // terminator in mid-list fails at the next line.
            ASSERT_TRUE(in_data && !ended) << line;
            // stoll stops at the ',' or ';' behind the number; the lines below check that
            // character.
            coe.push_back(std::stoll(line));
            ended = line.back() == ';';
            ASSERT_TRUE(ended || line.back() == ',') << line;
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(coe, q.q);

        // .mif: the header's WIDTH and DEPTH, then "address : value;".
        const std::vector<std::string> mif = lines_of(export_text(taps, Format::mif, &q));
        std::vector<std::int64_t> values;
        std::size_t at = 0;
        while (mif[at].rfind("--", 0) == 0) ++at;
        EXPECT_EQ(mif[at], "WIDTH=" + std::to_string(bits) + ";");
        EXPECT_EQ(mif[at + 1], "DEPTH=" + std::to_string(q.q.size()) + ";");
        EXPECT_EQ(mif.back(), "END;");
        for (const std::string& line : mif) {
            long long address = 0, value = 0;
            // Header and END lines do not yield two numbers, so only the data lines pass.
            if (std::sscanf(line.c_str(), " %lld : %lld;", &address, &value) == 2) {
                // The count of values so far is the address expected next, so gaps, repeats and a
                // wrong start all show up.
                EXPECT_EQ(address, static_cast<long long>(values.size()));
                values.push_back(value);
            }
        }
        EXPECT_EQ(values, q.q);

        // hex: ceil(B/4) digits of q modulo 2^B, sign-extended back.
        values.clear();
        for (const std::string& line : lines_of(export_text(taps, Format::hex, &q))) {
            if (line.rfind("//", 0) == 0) continue;
            // Rounds up to whole digits: B = 5 gives (5 + 3) / 4 = 2, B = 16 gives 4.
            ASSERT_EQ(line.size(), static_cast<std::size_t>((bits + 3) / 4)) << line;
            std::int64_t word = std::stoll(line, nullptr, 16);
            // A set top bit means a negative value. For B = 5, -16 is written as 10 hex, read as
            // 16, and 16 - 32 gives -16 again, while 0F stays 15. At B = 32 the 2^32 subtracted
            // needs the 64-bit type.
            if (word >= (std::int64_t{1} << (bits - 1))) word -= std::int64_t{1} << bits;
            values.push_back(word);
        }
        EXPECT_EQ(values, q.q);
    }
}

TEST(ExportQuantised, SymmetricTapsGiveSymmetricIntegers) {
    for (const Taps& taps : {typical(), design_taps(1.0f, 4, 8, 0.0f), design_taps(2400.0f, 16, 32, 1.0f)}) {
        for (Rounding rounding : {Rounding::nearest_even, Rounding::nearest_away, Rounding::floor, Rounding::toward_zero}) {
            for (int bits : {8, 16, 24}) {
                const Quantised q = quantised(taps, bits, rounding);
                const std::size_t last = taps.g.size() - 1;
                // Stops before the centre tap, which is its own mirror image: with 65 taps, p runs
                // from 0 to 31 against 64 down to 33.
                for (std::size_t p = 0; p < taps.g.size() / 2; ++p) {
                    // Only pairs that are equal as doubles are compared. Taps that differ even in
                    // the last bit may fall on different sides of a rounding boundary, and their
                    // integers may then rightly differ.
                    if (taps.g[p] == taps.g[last - p]) {
                        EXPECT_EQ(q.q[p], q.q[last - p]) << p;
                    }
                }
            }
        }
    }
}

}  // namespace
