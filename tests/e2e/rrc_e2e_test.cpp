// rrc, the command line for scripts, run as a real binary in temporary
// directories: its design files against the dialogue's, its usage errors,
// its sweep's rows and its handling of a failed write and of control-C.
#ifdef RRC_BINARY

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"
#include "run_rrc.h"

namespace {

// One design, each value kept as the text that will be typed. The dialogue and the command line
// thus get the same characters and each does its own reading of forms such as 1e-30 or 9600.5,
// which is part of what the comparison covers.
struct Values {
    const char* FS;
    const char* M;
    const char* L;
    const char* ALPHA;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Values. Without it a failing case would be shown as the raw bytes of four pointers.
void PrintTo(const Values& v, std::ostream* os) { *os << v.FS << "," << v.M << "," << v.L << "," << v.ALPHA; }

// Splits at each newline and drops it. A final newline adds no empty last line: "a\nb\n" gives two
// entries, "a\n\n" gives "a" and an empty one, and empty text gives none. Text without a final
// newline gives the same result as text with one, so a caller that cares must look at the last
// character itself.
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

// Both programs run in a fresh directory of their own, so a file found afterwards comes from this
// run. Both must end with status 0 before their files are compared.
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
    // The command line above names no output files, so the right-hand names are the ones rrc takes
    // by default.
    const std::pair<const char*, const char*> files[] = {
        {"list.txt", "rrc_list.txt"}, {"poly.txt", "rrc_subfilters.txt"}, {"resp.txt", "rrc_response.txt"}};
    for (const auto& [dialogue_name, rrc_name] : files) {
        const std::string expected = e2e::read_file(dialogue_dir.file(dialogue_name));
        // Two empty texts would compare equal, so the dialogue's file must hold something before
        // the comparison counts.
        ASSERT_FALSE(expected.empty()) << dialogue_name;
        // Comparing inside EXPECT_TRUE keeps a mismatch to one line; EXPECT_EQ would print both
        // files, which run to thousands of lines for the largest design.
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
    // The mask can be read only by setting it, so it is set to 0 and put back at once. The mask
    // belongs to the whole process, and a later test would create its files with the wrong mode if
    // the second call were left out.
    const mode_t mask = umask(0);
    umask(mask);
    for (const char* name : {"a", "b", "c"}) {
        struct stat info;
        ASSERT_EQ(stat(dir.file(name).c_str(), &info), 0) << name;
        // A newly created file gets 0666 less the mask, for example 0644 under a mask of 022. A
        // file made with a private mode such as 0600 and then renamed into place would fail here.
        // The 0777 strips the file type bits from st_mode.
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << name;
    }
}

// The three old files are given distinct contents, so that a file that was truncated, replaced or
// swapped with another shows up when they are read back.
TEST(RrcDesign, AFailedWriteLeavesTheOldFilesWholeAndNoTemporaryFile) {
    e2e::TempDir dir;
    for (const char* name : {"rrc_list.txt", "rrc_subfilters.txt", "rrc_response.txt"})
        e2e::write_file(dir.file(name), std::string("old ") + name + "\n");
    // The largest design's list file (1025 records) is larger than the limit.
    e2e::RrcOptions options;
    // In bytes, so 1025 records pass it once they average about 20 bytes each.
    options.file_size_limit = 20000;
    const e2e::RunResult run =
        e2e::run_rrc(dir.path(), {"design", "--fs", "2400", "-m", "16", "-l", "32", "--alpha", "0.25"}, options);
    // A process that leaves SIGXFSZ at its default action is killed on passing the limit. An exit
    // status of 1 with a message shows that the write came back as an error and was reported.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rrc: cannot write rrc_list.txt: File too large\n");
    for (const char* name : {"rrc_list.txt", "rrc_subfilters.txt", "rrc_response.txt"})
        EXPECT_EQ(e2e::read_file(dir.file(name)), std::string("old ") + name + "\n");
    // The iterator leaves out the dot entries, so a count of 3 means the old files and nothing
    // else. A temporary file left behind would make it 4, whatever its name.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 3u);
}

// ---- usage errors ------------------------------------------------------------

struct Refusal {
    // The whole command line after the program's name, beginning with the subcommand.
    std::vector<std::string> arguments;
    const char* option;  // named on the line
};

void PrintTo(const Refusal& r, std::ostream* os) {
    for (const std::string& a : r.arguments) *os << a << " ";
}

class RrcUsageError : public ::testing::TestWithParam<Refusal> {};

// The checks build on each other: the line count must be exactly one before the text is examined,
// which also keeps back() from being called on an empty string. As lines() accepts an unfinished
// line, the closing newline is checked separately.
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

// Values are passed on as text, since a number type could not carry refused spellings such as
// "2,400" or " 2400".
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

// An empty text, which for -o, --jobs, --bits and --frac would read as the
// option left out, is refused the same way by every subcommand, and as
// --list and -m refuse theirs: the same line, status 2, nothing written.
TEST(RrcUsageError, AnEmptyValueIsRefusedAlikeByEverySubcommand) {
    const std::vector<std::string> values = {"--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"};
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{"sweep", "-o", ""}, "rrc: -o: the file name is empty\n"},
        {{"export", "--format", "csv", "-o", ""}, "rrc: -o: the file name is empty\n"},
        {{"design", "--list", ""}, "rrc: --list: the file name is empty\n"},
        {{"sweep", "--jobs", ""}, "rrc: --jobs: '' is not a decimal integer\n"},
        {{"figures", "--bits", ""}, "rrc: --bits: '' is not a decimal integer\n"},
        {{"export", "--format", "c", "--bits", ""}, "rrc: --bits: '' is not a decimal integer\n"},
        {{"export", "--format", "c", "--bits", "8", "--frac", ""}, "rrc: --frac: '' is not a decimal integer\n"},
    };
    for (const auto& c : cases) {
        e2e::TempDir dir;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin() + 1, values.begin(), values.end());
        const e2e::RunResult run = e2e::run_rrc(dir.path(), arguments);
        EXPECT_EQ(run.status, 2) << c.line;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.line);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.line;
    }
}

// A misspelt word is named before any required option is missed, with the
// nearest valid word when one is near; npy is not poured onto a terminal.
TEST(RrcUsageError, MessagesNameWhatWasMeant) {
    // The subcommand with the four values, then the rest.
    const auto valued = [](std::vector<std::string> arguments) {
        const std::vector<std::string> values = {"--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"};
        arguments.insert(arguments.begin() + 1, values.begin(), values.end());
        return arguments;
    };
    const struct {
        std::vector<std::string> arguments;
        bool terminal;
        const char* err;
    } cases[] = {
        {{"design", "--fs", "2400", "--m", "4", "-l", "8", "--alpha", "0.25"}, false,
         "rrc: unknown option '--m'; did you mean -m?\n"},
        {{"design", "--fs", "2400", "-m", "4", "-l", "8", "--beta", "0.25"}, false,
         "rrc: unknown option '--beta' (rrc design --help lists them)\n"},
        {{"figures", "--fs", "2400", "-m", "4", "-l", "8", "-alpha", "0.25"}, false,
         "rrc: unknown option '-alpha'; did you mean --alpha?\n"},
        {valued({"figures", "--jsno"}), false, "rrc: unknown option '--jsno'; did you mean --json?\n"},
        {valued({"sweep", "--job", "2"}), false, "rrc: unknown option '--job'; did you mean --jobs?\n"},
        {valued({"export", "--format", "csv", "--bit=8"}), false, "rrc: unknown option '--bit'; did you mean --bits?\n"},
        {{"desing", "--fs", "2400"}, false, "rrc: unknown subcommand 'desing'; did you mean design?\n"},
        {{"figurs"}, false, "rrc: unknown subcommand 'figurs'; did you mean figures?\n"},
        {{"plot"}, false, "rrc: unknown subcommand 'plot' (rrc --help lists them)\n"},
        {{"--verison"}, false, "rrc: unknown option '--verison'; did you mean --version?\n"},
        // A negative value is a value, refused by its own check.
        {{"figures", "--fs", "-2400", "-m", "4", "-l", "8", "--alpha", "0.25"}, false,
         "rrc: --fs: FS must lie within [1e-30, 1e30]\n"},
        {valued({"export", "--format", "npy"}), true, "rrc: --format npy: binary output to a terminal; use -o FILE\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        e2e::TempDir dir;
        e2e::RrcOptions options;
        options.terminal = c.terminal;
        const e2e::RunResult run = e2e::run_rrc(dir.path(), c.arguments, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    // On a terminal, text is written; npy to a file or a pipe is.
    e2e::TempDir dir;
    std::vector<std::string> csv = {"export", "--fs", "1", "-m", "1", "-l", "1", "--alpha", "0.5", "--format", "csv"};
    e2e::RrcOptions on_terminal;
    on_terminal.terminal = true;
    const e2e::RunResult text = e2e::run_rrc(dir.path(), csv, on_terminal);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("k,t,g\r\n", 0), 0u) << text.out;  // the terminal turns each \n into \r\n
    csv.back() = "npy";
    const e2e::RunResult piped = e2e::run_rrc(dir.path(), csv);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.rfind("\x93NUMPY", 0), 0u);
}

// Each subcommand's help ends with examples, each one a command line that runs.
TEST(RrcHelp, EachSubcommandEndsWithExamplesThatRun) {
    for (const char* subcommand : {"design", "figures", "sweep", "export"}) {
        SCOPED_TRACE(subcommand);
        e2e::TempDir dir;
        const e2e::RunResult help = e2e::run_rrc(dir.path(), {subcommand, "--help"});
        ASSERT_EQ(help.status, 0);
        const std::size_t at = help.out.rfind("\nExamples:\n");
        ASSERT_NE(at, std::string::npos) << help.out;
        const std::vector<std::string> examples = lines(help.out.substr(at + 11));
        EXPECT_GE(examples.size(), 2u);
        EXPECT_LE(examples.size(), 3u);
        for (const std::string& example : examples) {
            std::istringstream words(example);
            std::vector<std::string> arguments;
            for (std::string word; words >> word;) arguments.push_back(word);
            ASSERT_GE(arguments.size(), 2u);
            EXPECT_EQ(arguments[0], "rrc");
            EXPECT_EQ(arguments[1], subcommand);
            const e2e::RunResult run = e2e::run_rrc(dir.path(), {arguments.begin() + 1, arguments.end()});
            EXPECT_EQ(run.status, 0) << example << "\n" << run.err;
        }
    }
}

// ---- figures -----------------------------------------------------------------

TEST(RrcFigures, TextAndJsonCarryTheSameValuesAndNoneForFiguresWithoutOne) {
    // M = 1 with ALPHA = 0 is chosen because this design has neither a -3 dB frequency nor a stop
    // band, so the text must say none and the JSON null.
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
        // Labels are padded to 34 columns and the value begins right after them. A wider label
        // column would need this offset changed too.
        const std::string value = line.substr(34);
        if (value.rfind("none", 0) == 0) continue;
        const std::size_t at = json.out.find(": " + value);
        ASSERT_NE(at, std::string::npos) << line;
        // The character after the match must end the JSON value. Otherwise 2400.0 would also be
        // found at the front of a longer number such as 2400.05.
        EXPECT_NE(std::string(",}").find(json.out[at + 2 + value.size()]), std::string::npos) << line;
    }
}

// ---- sweep -------------------------------------------------------------------

TEST(RrcSweep, GivesTheSameBytesWithOneAndTwoJobsAndOneRowPerDesign) {
    e2e::TempDir dir;
    // Ranges are start:end:step with the end included, so 0:1:0.25 gives five values. The largest
    // M*L is 8*8 = 64, so no combination is skipped and the row count is the plain product.
    const std::vector<std::string> sweep = {"sweep", "--fs", "2400", "-m", "1:8:1", "-l", "1,2,4,8", "--alpha", "0:1:0.25"};
    for (const char* format : {"csv", "json"}) {
        std::vector<std::string> one = sweep, two = sweep;
        for (auto* arguments : {&one, &two}) arguments->insert(arguments->end(), {"--format", format});
        one.insert(one.end(), {"--jobs", "1"});
        // The two-job run writes to a file and the one-job run to standard output, so one
        // comparison covers both the number of jobs and the -o option.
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
    // 130 is the shell's convention for an end by SIGINT, 128 + 2, given here as an ordinary exit
    // status.
    EXPECT_EQ(run.status, 130) << run.err;
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n');
    const std::vector<std::string> rows = lines(run.out);
    // A full sweep has 64 L times 101 ALPHA rows and a header, 6465 lines. Fewer shows that the
    // interrupt really cut it short; without this check a run that finished first would pass.
    EXPECT_LT(rows.size(), 64u * 101u + 1u);
    // 14 commas make 15 columns, in the header as in the rows. A row cut in the middle would have
    // fewer.
    for (const std::string& row : rows) EXPECT_EQ(std::count(row.begin(), row.end(), ','), 14) << row;
}

// Under a limit on the address space that holds a few of the sixteen
// workers' 8 MiB stacks, but not all of them nor their designs beside
// them, the sweep goes on with fewer threads and gives the rows of one job.
// The limits run from just above the least that one job needs through
// five stacks more, in steps of half a stack, so that the room left beside
// the stacks that fit takes every size.
TEST(RrcSweep, UnderATightMemoryLimitGoesOnWithFewerThreads) {
#ifdef RRC_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit here gives";
#else
    e2e::TempDir dir;
    // The largest designs, M*L = 512, among smaller ones.
    const std::vector<std::string> sweep = {"sweep", "--fs", "2400", "-m", "2,4,8,16", "-l", "8,32", "--alpha", "0.25"};
    auto with_jobs = [&](const char* jobs) {
        std::vector<std::string> arguments = sweep;
        arguments.insert(arguments.end(), {"--jobs", jobs});
        return arguments;
    };
    const e2e::RunResult unlimited = e2e::run_rrc(dir.path(), with_jobs("1"));
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    constexpr rlim_t mib = 1024 * 1024;
    e2e::RrcOptions limited;
    limited.stack_limit = 8 * mib;
    // The least whole MiB under which one job sweeps the largest design,
    // found by halving [4 MiB, 256 MiB].
    rlim_t low = 4, high = 256, least = 0;
    while (low <= high) {
        const rlim_t middle = (low + high) / 2;
        limited.address_space_limit = middle * mib;
        if (e2e::run_rrc(dir.path(), {"sweep", "--fs", "2400", "-m", "16", "-l", "32", "--alpha", "0.25", "--jobs", "1"},
                         limited)
                .status == 0) {
            least = middle * mib;
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    ASSERT_NE(least, 0u) << "one job did not run under 256 MiB";
    for (rlim_t extra = mib; extra <= 41 * mib; extra += 4 * mib) {
        limited.address_space_limit = least + extra;
        const e2e::RunResult run = e2e::run_rrc(dir.path(), with_jobs("16"), limited);
        EXPECT_EQ(run.status, 0) << (least + extra) / mib << " MiB: " << run.err;
        EXPECT_TRUE(run.out == unlimited.out) << (least + extra) / mib << " MiB";
    }
#endif
}

// What rrc draws on standard error when that is a pseudo-terminal
// `columns` wide, its standard input and output the null device.
std::string drawn_on_terminal(const std::string& dir, const std::vector<std::string>& arguments,
                              unsigned short columns) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(terminal, 0);
    struct winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    EXPECT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);
    std::vector<std::string> words = {RRC_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(dir.c_str()) != 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(terminal, 2) < 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(terminal);
    std::string drawn;
    char buffer[4096];
    // Once the program has ended, the last side of the terminal is closed
    // and a read fails (EIO).
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) drawn.append(buffer, static_cast<std::size_t>(got));
    close(master);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << drawn;
    return drawn;
}

// Each drawing of the bar, the text between two carriage returns or line
// ends, the erasing of the line taken out.
std::vector<std::string> drawings(std::string drawn) {
    for (std::size_t at; (at = drawn.find("\033[K")) != std::string::npos;) drawn.erase(at, 3);
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= drawn.size(); ++at) {
        if (at == drawn.size() || drawn[at] == '\r' || drawn[at] == '\n') {
            if (at > start) out.push_back(drawn.substr(start, at - start));
            start = at + 1;
        }
    }
    return out;
}

// The progress bar on a terminal fits its width, leaving the last column
// free: the bar narrows, then goes, then the rate and the time left go.
// Where standard error is not a terminal nothing is drawn (the other sweep
// tests see an empty standard error).
TEST(RrcSweep, ProgressBarFitsTheTerminalsWidth) {
    e2e::TempDir dir;
    const std::vector<std::string> sweep = {"sweep", "--fs", "2400", "-m", "2,4,8,16", "-l", "8,32",
                                            "--alpha", "0.25", "--jobs", "2"};
    const std::string bar(30, '#');
    const struct {
        unsigned short columns;
        std::string last_begins;  // the final drawing, with every design done
    } cases[] = {
        {200, "[" + bar + "] 8/8 designs, "},
        {60, "[" + std::string(10, '#')},  // narrowed (its width depends on the rate's digits)
        {40, "8/8 designs, "},
        {20, "8/8 designs "},
        {8, "8/8 des"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> seen = drawings(drawn_on_terminal(dir.path(), sweep, c.columns));
        ASSERT_FALSE(seen.empty()) << c.columns;
        for (const std::string& drawing : seen) EXPECT_LT(drawing.size(), c.columns) << c.columns << ": " << drawing;
        EXPECT_EQ(seen.back().rfind(c.last_begins, 0), 0u) << c.columns << ": " << seen.back();
        if (c.columns == 200) {
            EXPECT_EQ(seen.back().find(" left "), seen.back().size() - 6) << seen.back();
        } else if (c.columns == 60) {
            const std::size_t end = seen.back().find("] ");
            ASSERT_NE(end, std::string::npos) << seen.back();
            EXPECT_LT(end - 1, 30u) << seen.back();
            EXPECT_EQ(seen.back().substr(1, end - 1), std::string(end - 1, '#')) << seen.back();
        }
    }
}

}  // namespace

#endif  // RRC_BINARY
