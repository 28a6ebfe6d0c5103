// The three files of every design in tests/golden/designs.tsv against the
// SHA-256 digests recorded there from a trusted build: the dialogue for
// every row, rrc design for the rows it accepts (and a refusal, with no
// file, for the others). Any change of a record's bytes, on any path of the
// record writing, shows here as a changed digest.
#include <cstdint>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/export/sha256.h"
#include "run_program.h"
#ifdef RRC_BINARY
#include "run_rrc.h"
#endif

namespace {

struct GoldenDesign {
    std::string FS, M, L, ALPHA;
    bool rrc_accepts = false;
    std::string digest[3];  // list, subfilters, response
};

void PrintTo(const GoldenDesign& d, std::ostream* os) { *os << d.FS << "," << d.M << "," << d.L << "," << d.ALPHA; }

// The rows of the table, after its header line; a malformed row is kept
// with empty digests, so that it fails rather than vanishes.
std::vector<GoldenDesign> golden_designs() {
    std::vector<GoldenDesign> designs;
    std::ifstream table(GOLDEN_DESIGNS);
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
        fields.resize(8);
        GoldenDesign d{fields[0], fields[1], fields[2], fields[3], fields[4] == "accepted",
                       {fields[5], fields[6], fields[7]}};
        designs.push_back(d);
    }
    return designs;
}

std::string digest_of(const std::string& path) {
    const std::string bytes = e2e::read_file(path);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return design::exports::sha256_hex(design::exports::sha256(std::span(data, bytes.size())));
}

class GoldenDialogue : public ::testing::TestWithParam<GoldenDesign> {};

TEST_P(GoldenDialogue, FilesHaveTheRecordedDigests) {
    const GoldenDesign& d = GetParam();
    e2e::TempDir dir;
    const e2e::RunResult result =
        e2e::run_program(dir.path(), e2e::answers("list.txt", "poly.txt", "resp.txt", d.FS, d.M, d.L, d.ALPHA));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(digest_of(dir.file("list.txt")), d.digest[0]);
    EXPECT_EQ(digest_of(dir.file("poly.txt")), d.digest[1]);
    EXPECT_EQ(digest_of(dir.file("resp.txt")), d.digest[2]);
}

std::string row_name(const ::testing::TestParamInfo<GoldenDesign>& info) { return "row" + std::to_string(info.index + 2); }

INSTANTIATE_TEST_SUITE_P(Golden, GoldenDialogue, ::testing::ValuesIn(golden_designs()), row_name);

#ifdef RRC_BINARY
class RrcGolden : public ::testing::TestWithParam<GoldenDesign> {};

TEST_P(RrcGolden, DesignWritesTheRecordedFilesOrRefuses) {
    const GoldenDesign& d = GetParam();
    e2e::TempDir dir;
    const e2e::RunResult result =
        e2e::run_rrc(dir.path(), {"design", "--fs", d.FS, "-m", d.M, "-l", d.L, "--alpha", d.ALPHA});
    if (!d.rrc_accepts) {
        EXPECT_NE(result.status, 0);
        EXPECT_FALSE(e2e::file_exists(dir.file("rrc_list.txt")));
        return;
    }
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(digest_of(dir.file("rrc_list.txt")), d.digest[0]);
    EXPECT_EQ(digest_of(dir.file("rrc_subfilters.txt")), d.digest[1]);
    EXPECT_EQ(digest_of(dir.file("rrc_response.txt")), d.digest[2]);
}

INSTANTIATE_TEST_SUITE_P(Golden, RrcGolden, ::testing::ValuesIn(golden_designs()), row_name);
#endif

}  // namespace
