// The console dialogue of the real binary: prompts, refusals, answers that
// end the run.
#include <regex>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using e2e::InputFrom;

// A traceback row: image 17, PC 16 hex digits, routine 17, line 10, source.
const std::regex traceback_row("[^\n]{17}  [0-9A-F]{16}  [^\n]{17}  [^\n]{10}  [^\n]*\n");

void expect_severe(const e2e::RunResult& result, int number, const std::string& line) {
    EXPECT_EQ(result.status, number);
    std::string first = "quill: severe (" + std::to_string(number) + "): " + line + "\r\n";
    ASSERT_EQ(result.err.substr(0, first.size()), first) << result.err;
    std::string rest = result.err.substr(first.size());
    ASSERT_EQ(rest.substr(0, e2e::traceback_header.size()), e2e::traceback_header);
    const std::string rows = rest.substr(e2e::traceback_header.size());
    EXPECT_TRUE(std::regex_search(rows, traceback_row)) << rest;
    // The first row is the reporting routine's, in the program's own image,
    // which the image column names by the program's file name.
    const std::string path = e2e::program_command().back();
    const std::string image = path.substr(path.find_last_of("/\\") + 1).substr(0, 17);
    EXPECT_EQ(rows.substr(0, 19), image + std::string(19 - image.size(), ' ')) << rest;
}

class Dialogue : public ::testing::TestWithParam<InputFrom> {
protected:
    e2e::RunResult run(const std::string& input) {
        e2e::RunOptions options;
        options.input_from = GetParam();
        return e2e::run_program(dir_.path(), input, options);
    }
    e2e::TempDir dir_;
};

TEST_P(Dialogue, AsksSevenQuestionsOnOneLineAndCreatesTheFiles) {
    e2e::RunResult result = run(e2e::answers("list.txt", "poly.txt", "resp.txt", "2400", "4", "8", "0.25"));
    EXPECT_EQ(result.out, e2e::all_prompts());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    for (const char* name : {"list.txt", "poly.txt", "resp.txt"}) EXPECT_TRUE(e2e::file_exists(dir_.file(name)));
}

TEST_P(Dialogue, RefusesAProductAbove512AndAsksMLAndAlphaAgain) {
    std::string input = e2e::answers("a", "b", "c", "1", "4", "200", "0.5") + "32\n16\n0.25\n";
    e2e::RunResult result = run(input);
    EXPECT_EQ(result.out, e2e::all_prompts() + e2e::refusal_record + e2e::prompt_m + e2e::prompt_l + e2e::prompt_alpha);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST_P(Dialogue, RefusesProductsBeyondThe32BitRangeAndKeepsNullAnswers) {
    // 65536 * 65536 wraps to 0 in 32 bits and 1 * 513 is one above the
    // limit; a lone comma for L keeps 513 from the pass before, so the third
    // set is refused too; a lone comma for ALPHA keeps 0.25.
    std::string input =
        e2e::answers("a", "b", "c", "1", "65536", "65536", "0") + "1\n513\n0\n" + "4\n,\n0.25\n" + "4\n8\n,\n";
    e2e::RunResult result = run(input);
    std::string again = e2e::refusal_record + e2e::prompt_m + e2e::prompt_l + e2e::prompt_alpha;
    EXPECT_EQ(result.out, e2e::all_prompts() + again + again + again);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(e2e::lines_of(e2e::read_file(dir_.file("a"))).size(), 65u);
}

TEST_P(Dialogue, EndOfInputAtEachPromptIsError24) {
    const std::string full[] = {"l.txt", "p.txt", "r.txt", "2400", "4", "8", "0.25"};
    for (int answered = 0; answered < 7; ++answered) {
        std::string input;
        for (int i = 0; i < answered; ++i) input += full[i] + "\n";
        e2e::TempDir dir;
        e2e::RunOptions options;
        options.input_from = GetParam();
        e2e::RunResult result = e2e::run_program(dir.path(), input, options);
        SCOPED_TRACE("answers given: " + std::to_string(answered));
        expect_severe(result, 24, "end-of-file during read, unit -4, file CONIN$");
    }
}

TEST_P(Dialogue, MalformedAnswersEndTheRun) {
    struct Case {
        const char* fs;
        const char* m;
        int error;
        const char* text;
    };
    const Case cases[] = {
        {"abc", "4", 59, "list-directed I/O syntax error"},
        {"12;5", "4", 59, "list-directed I/O syntax error"},
        {"1E39", "4", 64, "input conversion error"},
        {"2400", "INF", 64, "input conversion error"},
        {"2400", "2147483648", 64, "input conversion error"},
        {"\x1a", "4", 24, "end-of-file during read"},
    };
    for (const Case& c : cases) {
        e2e::TempDir dir;
        e2e::RunOptions options;
        options.input_from = GetParam();
        e2e::RunResult result = e2e::run_program(dir.path(), e2e::answers("l", "p", "r", c.fs, c.m, "8", "0.25"), options);
        SCOPED_TRACE(std::string(c.fs) + " / " + c.m);
        expect_severe(result, c.error, std::string(c.text) + ", unit -4, file CONIN$");
        EXPECT_TRUE(e2e::file_exists(dir.file("l")));
        EXPECT_EQ(e2e::read_file(dir.file("l")), "");
    }
}

TEST_P(Dialogue, TakesOneAnswerPerLineAndSkipsBlankLines) {
    // Extra values on a line are ignored; blank lines before a number are
    // passed over; CR LF line ends work; the last line needs no line end.
    std::string input = "list.txt\r\npoly.txt\nresp.txt\n\n  \t\n2400 9 9\n4,200\n8\n0.25";
    e2e::RunResult result = run(input);
    EXPECT_EQ(result.out, e2e::all_prompts());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(e2e::lines_of(e2e::read_file(dir_.file("list.txt"))).size(), 65u);
}

INSTANTIATE_TEST_SUITE_P(InputFrom, Dialogue, ::testing::Values(InputFrom::file, InputFrom::pipe),
                         [](const ::testing::TestParamInfo<InputFrom>& info) {
                             return info.param == InputFrom::file ? "File" : "Pipe";
                         });

}  // namespace
