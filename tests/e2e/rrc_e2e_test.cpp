// rrc, the command line for scripts, run as a real binary in temporary
// directories: its design files against the dialogue's, its usage errors,
// its sweep's rows and its handling of a failed write and of control-C.
#ifdef RRC_BINARY

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"
#include "run_rrc.h"

namespace {

struct Values {
    const char* FS;
    const char* M;
    const char* L;
    const char* ALPHA;
};

void PrintTo(const Values& v, std::ostream* os) { *os << v.FS << "," << v.M << "," << v.L << "," << v.ALPHA; }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at));  // an unfinished line
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// ---- rrc design against the dialogue ---------------------------------------

class RrcDesignFiles : public ::testing::TestWithParam<Values> {};

TEST_P(RrcDesignFiles, EqualTheDialoguesByteForByte) {
    const Values v = GetParam();
    e2e::TempDir dialogue_dir;
    const e2e::RunResult dialogue =
        e2e::run_program(dialogue_dir.path(), e2e::answers("list.txt", "poly.txt", "resp.txt", v.FS, v.M, v.L, v.ALPHA));
    ASSERT_EQ(dialogue.status, 0) << dialogue.err;

    e2e::TempDir dir;
    const e2e::RunResult run = e2e::run_rrc(dir.path(), {"design", "--fs", v.FS, "-m", v.M, "-l", v.L, "--alpha", v.ALPHA});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const std::pair<const char*, const char*> files[] = {
        {"list.txt", "rrc_list.txt"}, {"poly.txt", "rrc_subfilters.txt"}, {"resp.txt", "rrc_response.txt"}};
    for (const auto& [dialogue_name, rrc_name] : files) {
        const std::string expected = e2e::read_file(dialogue_dir.file(dialogue_name));
        ASSERT_FALSE(expected.empty()) << dialogue_name;
        EXPECT_TRUE(e2e::read_file(dir.file(rrc_name)) == expected) << rrc_name << " differs from " << dialogue_name;
    }
}

// The typical and the largest design, ALPHA at 0 and 1, M = 1, L = 1, the
// ends of the FS range, and M*L = 512 both ways.
INSTANTIATE_TEST_SUITE_P(Designs, RrcDesignFiles,
                         ::testing::Values(Values{"2400", "4", "8", "0.25"}, Values{"2400", "16", "32", "0.25"},
                                           Values{"2400", "4", "8", "0"}, Values{"2400", "4", "8", "1"},
                                           Values{"2400", "1", "8", "0.25"}, Values{"2400", "8", "1", "0.35"},
                                           Values{"1", "4", "8", "0.25"}, Values{"9600.5", "5", "7", "0.22"},
                                           Values{"1e-30", "2", "4", "0.1"}, Values{"1e30", "3", "5", "0.75"},
                                           Values{"2400", "512", "1", "0.5"}, Values{"2400", "1", "512", "0.5"}));

TEST(RrcDesign, NamedFilesGetTheModeOfACreatedFile) {
    e2e::TempDir dir;
    const e2e::RunResult run = e2e::run_rrc(dir.path(), {"design", "--fs", "2400", "-m", "2", "-l", "2", "--alpha", "0.5",
                                                         "--list", "a", "--subfilters", "b", "--response", "c"});
    ASSERT_EQ(run.status, 0) << run.err;
    const mode_t mask = umask(0);
    umask(mask);
    for (const char* name : {"a", "b", "c"}) {
        struct stat info;
        ASSERT_EQ(stat(dir.file(name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << name;
    }
}

TEST(RrcDesign, AFailedWriteLeavesTheOldFilesWholeAndNoTemporaryFile) {
    e2e::TempDir dir;
    for (const char* name : {"rrc_list.txt", "rrc_subfilters.txt", "rrc_response.txt"})
        e2e::write_file(dir.file(name), std::string("old ") + name + "\n");
    // The largest design's list file (1025 records) is larger than the limit.
    e2e::RrcOptions options;
    options.file_size_limit = 20000;
    const e2e::RunResult run =
        e2e::run_rrc(dir.path(), {"design", "--fs", "2400", "-m", "16", "-l", "32", "--alpha", "0.25"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rrc: cannot write rrc_list.txt: File too large\n");
    for (const char* name : {"rrc_list.txt", "rrc_subfilters.txt", "rrc_response.txt"})
        EXPECT_EQ(e2e::read_file(dir.file(name)), std::string("old ") + name + "\n");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 3u);
}

// ---- usage errors ------------------------------------------------------------

struct Refusal {
    std::vector<std::string> arguments;
    const char* option;  // named on the line
};

void PrintTo(const Refusal& r, std::ostream* os) {
    for (const std::string& a : r.arguments) *os << a << " ";
}

class RrcUsageError : public ::testing::TestWithParam<Refusal> {};

TEST_P(RrcUsageError, IsOneLineNamingTheOptionAndStatusTwo) {
    e2e::TempDir dir;
    const e2e::RunResult run = e2e::run_rrc(dir.path(), GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("rrc: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().option), std::string::npos) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
}

std::vector<std::string> figures(const char* FS, const char* M, const char* L, const char* ALPHA) {
    return {"figures", "--fs", FS, "-m", M, "-l", L, "--alpha", ALPHA};
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RrcUsageError,
    ::testing::Values(
        Refusal{figures("2,400", "4", "8", "0.25"), "--fs"}, Refusal{figures("2400", "4", "8", "0x1"), "--alpha"},
        Refusal{figures("1.0D3", "4", "8", "0.25"), "--fs"}, Refusal{figures("inf", "4", "8", "0.25"), "--fs"},
        Refusal{figures(" 2400", "4", "8", "0.25"), "--fs"}, Refusal{figures("1e31", "4", "8", "0.25"), "--fs"},
        Refusal{figures("9e-31", "4", "8", "0.25"), "--fs"}, Refusal{figures("1e39", "4", "8", "0.25"), "--fs"},
        Refusal{figures("2400", "0", "8", "0.25"), "-m"}, Refusal{figures("2400", "4.0", "8", "0.25"), "-m"},
        Refusal{figures("2400", "4", "0", "0.25"), "-l"}, Refusal{figures("2400", "4", "2049", "0.25"), "-l"},
        Refusal{figures("2400", "4", "99999999999", "0.25"), "-l"},
        Refusal{figures("2400", "4", "8", "1.0000001"), "--alpha"},
        Refusal{figures("2400", "4", "8", "-0.25"), "--alpha"}, Refusal{figures("2400", "4", "8", "1e-40"), "--alpha"},
        Refusal{{"figures", "--fs", "2400", "-m", "4", "-l", "8"}, "--alpha"},
        Refusal{{"figures", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25", "--colour"}, "--colour"},
        Refusal{{"design", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25", "--list", "x", "--response", "x"},
                "--response"},
        Refusal{{"sweep", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25", "--jobs", "0"}, "--jobs"},
        Refusal{{"sweep", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25", "--format", "xml"}, "--format"},
        Refusal{{"sweep", "--fs", "2400", "-m", "4:1:1", "-l", "8", "--alpha", "0.25"}, "-m"},
        Refusal{{"sweep", "--fs", "2400", "-m", "4", "-l", "8,,9", "--alpha", "0.25"}, "-l"},
        Refusal{{"sweep", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0:1.5:0.5"}, "--alpha"},
        Refusal{{"sweep", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0:1:0"}, "--alpha"}));

// ---- figures -----------------------------------------------------------------

TEST(RrcFigures, TextAndJsonCarryTheSameValuesAndNoneForFiguresWithoutOne) {
    e2e::TempDir dir;
    const e2e::RunResult text = e2e::run_rrc(dir.path(), figures("2400", "1", "8", "0"));
    std::vector<std::string> json_arguments = figures("2400", "1", "8", "0");
    json_arguments.push_back("--json");
    const e2e::RunResult json = e2e::run_rrc(dir.path(), json_arguments);
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> text_lines = lines(text.out);
    ASSERT_EQ(text_lines.size(), 15u) << text.out;
    EXPECT_EQ(text_lines[0], "symbol rate FS                    2400.0");
    EXPECT_EQ(text_lines[9], "-3 dB frequency (Hz)              none (the level stays above -3 dB up to M*FS/2)");
    EXPECT_EQ(text_lines[11], "stop-band attenuation (dB)        none (no stop band below M*FS/2)");
    EXPECT_EQ(lines(json.out).size(), 1u);
    EXPECT_NE(json.out.find("\"minus3db_frequency\": null, "), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"stopband_attenuation_db\": null, \"sidelobe_attenuation_db\": null, "),
              std::string::npos)
        << json.out;
    // Each number of the text is the JSON's.
    for (const std::string& line : text_lines) {
        const std::string value = line.substr(34);
        if (value.rfind("none", 0) == 0) continue;
        const std::size_t at = json.out.find(": " + value);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_NE(std::string(",}").find(json.out[at + 2 + value.size()]), std::string::npos) << line;
    }
}

// ---- sweep -------------------------------------------------------------------

TEST(RrcSweep, GivesTheSameBytesWithOneAndTwoJobsAndOneRowPerDesign) {
    e2e::TempDir dir;
    const std::vector<std::string> sweep = {"sweep", "--fs", "2400", "-m", "1:8:1", "-l", "1,2,4,8", "--alpha", "0:1:0.25"};
    for (const char* format : {"csv", "json"}) {
        std::vector<std::string> one = sweep, two = sweep;
        for (auto* arguments : {&one, &two}) arguments->insert(arguments->end(), {"--format", format});
        one.insert(one.end(), {"--jobs", "1"});
        two.insert(two.end(), {"--jobs", "2", "-o", "rows"});
        const e2e::RunResult first = e2e::run_rrc(dir.path(), one);
        const e2e::RunResult second = e2e::run_rrc(dir.path(), two);
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(second.out, "");
        EXPECT_TRUE(first.out == e2e::read_file(dir.file("rows"))) << format;
        // 8 M times 4 L times 5 ALPHA, and a header line in CSV.
        EXPECT_EQ(lines(first.out).size(), std::string(format) == "csv" ? 161u : 160u) << format;
    }
}

TEST(RrcSweep, RowsComeMOutermostAndEqualRrcFiguresAndSkippedCombinationsAreCounted) {
    e2e::TempDir dir;
    const e2e::RunResult run = e2e::run_rrc(
        dir.path(), {"sweep", "--fs", "2400", "-m", "1,700", "-l", "12,2", "--alpha", "0.25,0.5", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "rrc: 2 combinations with M*L > 8192 skipped\n");
    const std::vector<std::string> rows = lines(run.out);
    ASSERT_EQ(rows.size(), 6u);
    const char* const expected[6][3] = {{"1", "12", "0.25"}, {"1", "12", "0.5"},   {"1", "2", "0.25"},
                                        {"1", "2", "0.5"},   {"700", "2", "0.25"}, {"700", "2", "0.5"}};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string> one = figures("2400", expected[r][0], expected[r][1], expected[r][2]);
        one.push_back("--json");
        EXPECT_EQ(rows[r] + "\n", e2e::run_rrc(dir.path(), one).out) << r;
    }
}

TEST(RrcSweep, ControlCEndsWithStatus130AndWholeRows) {
    e2e::TempDir dir;
    e2e::RrcOptions options;
    options.interrupt_after_bytes = 3000;
    const e2e::RunResult run = e2e::run_rrc(
        dir.path(), {"sweep", "--fs", "2400", "-m", "8", "-l", "1:64:1", "--alpha", "0:1:0.01", "--jobs", "2"}, options);
    EXPECT_EQ(run.status, 130) << run.err;
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n');
    const std::vector<std::string> rows = lines(run.out);
    EXPECT_LT(rows.size(), 64u * 101u + 1u);
    for (const std::string& row : rows) EXPECT_EQ(std::count(row.begin(), row.end(), ','), 14) << row;
}

}  // namespace

#endif  // RRC_BINARY
