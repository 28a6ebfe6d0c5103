// rrc's --window, --shape and --normalise, run as the real binary: with no
// option every byte is as before; the options' names in the figures, the
// sweep's rows and the export stamp; their refusals; rrc design beyond the
// dialogue's 512.
#ifdef RRC_BINARY

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"
#include "run_rrc.h"

namespace {

using Arguments = std::vector<std::string>;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

Arguments with(Arguments arguments, const Arguments& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

const Arguments typical = {"--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"};

std::string run_ok(const Arguments& arguments) {
    e2e::TempDir dir;
    const e2e::RunResult run = e2e::run_rrc(dir.path(), arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
}

// The defaults named: the same figures, with the choices' lines after ALPHA
// and the ISI's measure last; everything else byte for byte.
TEST(RrcChoices, NamedDefaultsAddOnlyTheirOwnLinesAndKeys) {
    const std::string today = run_ok(with({"figures"}, typical));
    const Arguments defaults = {"--window", "hamming", "--shape", "root", "--normalise", "none"};
    std::vector<std::string> named = lines_of(run_ok(with(with({"figures"}, typical), defaults)));
    ASSERT_EQ(named.size(), 19u);
    EXPECT_EQ(named[4], "window                            hamming");
    EXPECT_EQ(named[5], "pulse shape                       root");
    EXPECT_EQ(named[6], "normalisation                     none");
    EXPECT_EQ(named[18], "ISI measured on                   matched pair");
    named.erase(named.begin() + 18);
    named.erase(named.begin() + 4, named.begin() + 7);
    std::string rest;
    for (const std::string& line : named) rest += line + "\n";
    EXPECT_EQ(rest, today);

    const std::string json = run_ok(with(with({"figures", "--json"}, typical), {"--window", "kaiser:8"}));
    EXPECT_EQ(json.rfind("{\"fs\": 2400.0, \"m\": 4, \"l\": 8, \"alpha\": 0.25, \"window\": \"kaiser:8.0\", "
                         "\"shape\": \"root\", \"normalise\": \"none\", \"taps\": 65, ",
                         0),
              0u)
        << json;
    EXPECT_NE(json.find(", \"isi_of\": \"matched pair\"}\n"), std::string::npos) << json;
    const std::string full = run_ok(with(with({"figures", "--json"}, typical), {"--shape", "full"}));
    EXPECT_NE(full.find("\"isi_peak_db\": null, \"isi_total_db\": null, \"isi_of\": \"pulse\"}\n"), std::string::npos)
        << full;
}

TEST(RrcChoices, SweepRowsComeWithTheChoicesInnermostEachNamingItsOwn) {
    const std::string csv = run_ok({"sweep", "--fs", "2400", "-m", "4,8", "-l", "8", "--alpha", "0.25,0.5", "--window",
                                    "hamming,kaiser:4,kaiser:8", "--jobs", "3"});
    const std::vector<std::string> rows = lines_of(csv);
    ASSERT_EQ(rows.size(), 1u + 2 * 2 * 3);
    EXPECT_EQ(rows[0].rfind("fs,m,l,alpha,window,shape,normalise,taps,", 0), 0u) << rows[0];
    EXPECT_EQ(rows[0].substr(rows[0].size() - 7), ",isi_of");
    const char* const windows[] = {"hamming", "kaiser:4.0", "kaiser:8.0"};
    const char* const designs[] = {"2400.0,4,8,0.25,", "2400.0,4,8,0.5,", "2400.0,8,8,0.25,", "2400.0,8,8,0.5,"};
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::string start = std::string(designs[(r - 1) / 3]) + windows[(r - 1) % 3] + ",root,none,";
        EXPECT_EQ(rows[r].rfind(start, 0), 0u) << r << ": " << rows[r];
    }
    // Each JSON row is rrc figures --json with the same choice named.
    const std::vector<std::string> json = lines_of(run_ok({"sweep", "--fs", "2400", "-m", "4", "-l", "8", "--alpha",
                                                            "0.25", "--window", "hann,kaiser:4", "--shape",
                                                            "root,full", "--normalise", "energy", "--format", "json"}));
    ASSERT_EQ(json.size(), 4u);
    const Arguments choices[] = {{"--window", "hann", "--shape", "root"},
                                 {"--window", "hann", "--shape", "full"},
                                 {"--window", "kaiser:4", "--shape", "root"},
                                 {"--window", "kaiser:4", "--shape", "full"}};
    for (std::size_t r = 0; r < json.size(); ++r) {
        EXPECT_EQ(json[r] + "\n",
                  run_ok(with(with(with({"figures", "--json"}, typical), choices[r]), {"--normalise", "energy"})))
            << r;
    }
    // With no choice option, the header and rows are as before.
    EXPECT_EQ(lines_of(run_ok({"sweep", "--fs", "2400", "-m", "4", "-l", "8", "--alpha", "0.25"}))[0].find("window"),
              std::string::npos);
}

TEST(RrcChoices, ExportStampNamesTheChoicesOnlyWhenGiven) {
    const std::string plain = run_ok(with({"export", "--format", "csv"}, typical));
    EXPECT_EQ(plain.find("choices"), std::string::npos);
    const std::string chosen =
        run_ok(with({"export", "--format", "csv", "--window", "blackman", "--normalise", "peak"}, typical));
    EXPECT_NE(chosen.find("choices: window = blackman, shape = root, normalise = peak\n"), std::string::npos) << chosen;
    // g(0) is 1 exactly: the centre row of k,t,g.
    EXPECT_NE(chosen.find("\n0,0.0,1.0\n"), std::string::npos) << chosen;
}

TEST(RrcChoices, DesignBeyondTheDialoguesLimitWritesItsFilesWhenTheIndicesFit) {
    e2e::TempDir dir;
    const e2e::RunResult run =
        e2e::run_rrc(dir.path(), {"design", "--fs", "2400", "-m", "2", "-l", "500", "--alpha", "0.25", "--window",
                                  "kaiser:6"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_of(e2e::read_file(dir.file("rrc_list.txt"))).size(), 2001u);
    const std::string subfilters = e2e::read_file(dir.file("rrc_subfilters.txt"));
    EXPECT_EQ(lines_of(subfilters).size(), 1u + 2 * (1 + 1000));
    EXPECT_NE(subfilters.find("      g[  1][999] = "), std::string::npos);
    EXPECT_EQ(lines_of(e2e::read_file(dir.file("rrc_response.txt"))).size(), 5u * 2001 + 1);
}

struct Refused {
    Arguments arguments;
    std::string line;  // standard error, whole
};

void PrintTo(const Refused& r, std::ostream* os) {
    for (const std::string& a : r.arguments) *os << a << " ";
}

class RrcChoiceRefusal : public ::testing::TestWithParam<Refused> {};

TEST_P(RrcChoiceRefusal, IsOneLineNamingTheOptionAndStatusTwo) {
    e2e::TempDir dir;
    const e2e::RunResult run = e2e::run_rrc(dir.path(), GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().line);
}

const std::string beta_range = "the Kaiser beta must lie within [0, 50]\n";

INSTANTIATE_TEST_SUITE_P(
    Refusals, RrcChoiceRefusal,
    ::testing::Values(
        Refused{with(with({"figures"}, typical), {"--window", "triangle"}),
                "rrc: --window: 'triangle' is not a window (hamming, rectangular, hann, blackman, kaiser:BETA)\n"},
        Refused{with(with({"figures"}, typical), {"--window", "kaiser"}),
                "rrc: --window: kaiser needs its beta: kaiser:BETA, e.g. kaiser:8\n"},
        Refused{with(with({"figures"}, typical), {"--window", "kaiser:-1"}), "rrc: --window: " + beta_range},
        Refused{with(with({"export", "--format", "csv"}, typical), {"--window", "kaiser:50.000001"}),
                "rrc: --window: " + beta_range},
        Refused{with(with({"design"}, typical), {"--window", "kaiser:1e999"}), "rrc: --window: " + beta_range},
        Refused{with(with({"figures"}, typical), {"--window", "kaiser:nan"}),
                "rrc: --window: the Kaiser beta 'nan' is not a decimal number (digits, an optional point, an "
                "optional exponent e)\n"},
        Refused{with(with({"figures"}, typical), {"--shape", "half"}),
                "rrc: --shape: 'half' is not a shape (root, full)\n"},
        Refused{with(with({"figures"}, typical), {"--normalise", "unit"}),
                "rrc: --normalise: 'unit' is not a normalisation (none, energy, dc, peak)\n"},
        Refused{with(with({"sweep"}, typical), {"--window", "hann,,kaiser:4"}),
                "rrc: --window: '' is not a window (hamming, rectangular, hann, blackman, kaiser:BETA)\n"},
        Refused{with(with({"sweep"}, typical), {"--shape", "root,full:2"}),
                "rrc: --shape: 'full:2' is not a shape (root, full)\n"},
        Refused{{"figures", "--fs", "2400", "-m", "4", "-l", "2049", "--alpha", "0.25", "--shape", "full"},
                "rrc: -l: M*L must be at most 8192\n"},
        Refused{{"design", "--fs", "2400", "-m", "1", "-l", "513", "--alpha", "0.25"},
                "rrc: -l: the subfilter file's index j < 2L must fit its three digits: L at most 500 when M*L > "
                "512\n"},
        Refused{{"design", "--fs", "2400", "-m", "1001", "-l", "1", "--alpha", "0.25"},
                "rrc: -m: the subfilter file's index i < M must fit its three digits: M at most 1000 when M*L > "
                "512\n"}));

}  // namespace

#endif  // RRC_BINARY
