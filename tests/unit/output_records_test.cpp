// Formatted and list-directed output statements, through to the exact bytes
// of a file unit.
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue/record_pipeline.h"
#include "textio/format/format_program.h"
#include "textio/output.h"
#include "textio/format/record_buffer.h"
#include "textio/units.h"

namespace {

using textio::int32_item;
using textio::put_next_item;
using textio::real32_item;
using textio::real64_item;
using textio::start_formatted_write;
using textio::start_list_write;
using textio::text_item;

constexpr int unit = 40;
constexpr int unconnected_unit = 49;

// A new directory under the system's temporary directory.
std::string fresh_directory() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("rrcdesign-output-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(dir, error)) return dir.string();
    }
    return {};
}

// Each test writes unit 40 on a new file in a directory of its own.
class OutputRecords : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fresh_directory();
        ASSERT_FALSE(dir_.empty());
        path_ = dir_ + "/out.txt";
        ASSERT_EQ(textio::open_unit(unit, path_.data(), path_.size(), textio::OpenStatus::unknown, true), 0);
    }
    void TearDown() override {
        for (int number : {unit, unconnected_unit}) textio::discard_unit(textio::find_unit(number));
        std::filesystem::remove_all(dir_);
    }
    std::string written() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static int coefficient_line(int i, int j, double value) {
        int error = start_formatted_write(unit, textio::coefficient_format, int32_item(i), true);
        if (error == 0) error = put_next_item(int32_item(j));
        if (error == 0) error = put_next_item(real64_item(value, true));
        return error;
    }
    // One list-directed statement of the items, the last one marked.
    static int list_statement(std::initializer_list<textio::IoItem> items) {
        return list_statement(std::vector<textio::IoItem>(items));
    }
    static int list_statement(const std::vector<textio::IoItem>& items) {
        int error = 0;
        std::size_t index = 0;
        for (textio::IoItem item : items) {
            item.last = ++index == items.size();
            error = index == 1 ? start_list_write(unit, item, true) : put_next_item(item);
            if (error != 0) break;
        }
        return error;
    }
    std::string dir_;
    std::string path_;
};

TEST_F(OutputRecords, CoefficientLinesWithAsterisksForAWideIndex) {
    EXPECT_EQ(coefficient_line(2, 13, 0.5), 0);
    EXPECT_EQ(coefficient_line(2, 1000, -1.0E-300), 0);
    EXPECT_EQ(coefficient_line(0, -5, std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(written(),
              "      g[  2][ 13] =    0.500000E+00;\r\n"
              "      g[  2][***] =   -0.100000-299;\r\n"
              "      g[  0][ -5] =             NaN;\r\n");
}

TEST_F(OutputRecords, PromptsLeaveTheRecordOpenForWhatFollows) {
    EXPECT_EQ(start_formatted_write(unit, textio::prompt_format, text_item("FS? ", true), true), 0);
    EXPECT_EQ(written(), "FS? ");
    EXPECT_EQ(start_formatted_write(unit, textio::prompt_format, text_item("M? ", true), true), 0);
    EXPECT_EQ(list_statement({text_item(" M*L MUST BE LESS THAN OR EQUAL TO 512.")}), 0);
    EXPECT_EQ(written(), "FS? M?   M*L MUST BE LESS THAN OR EQUAL TO 512.\r\n");
}

TEST_F(OutputRecords, TheProgramsListDirectedRecords) {
    const std::string header =
        "/*  In g[i][j], i is subfilter index, j is coefficient index in subfilter */";
    ASSERT_EQ(header.size(), 76u);
    EXPECT_EQ(list_statement({text_item(header)}), 0);
    EXPECT_EQ(list_statement({text_item(" ")}), 0);
    EXPECT_EQ(list_statement({real64_item(-2.0), real64_item(0.0)}), 0);
    EXPECT_EQ(list_statement({real32_item(0.0f), real64_item(0.0)}), 0);
    EXPECT_EQ(list_statement({real32_item(4800.00244140625f), real64_item(-21.5)}), 0);
    EXPECT_EQ(written(), " " + header + "\r\n" +
                             "  \r\n" +
                             "  -2.00000000000000       0.000000000000000E+000\r\n" +
                             "  0.0000000E+00  0.000000000000000E+000\r\n" +
                             "   4800.002      -21.5000000000000     \r\n");
}

TEST_F(OutputRecords, NumbersWrapAtTheLineWidth) {
    EXPECT_EQ(list_statement({real64_item(1.0), real64_item(2.0), real64_item(3.0), real64_item(4.0)}), 0);
    // 24 + 24 + 24 + 15 = 87 > 80: the real32 moves on as well
    EXPECT_EQ(list_statement({real64_item(1.0), real64_item(2.0), real64_item(3.0), real32_item(1.0f)}), 0);
    const std::string one = "   1.00000000000000     ";
    const std::string two = "   2.00000000000000     ";
    const std::string three = "   3.00000000000000     ";
    EXPECT_EQ(written(), one + two + three + "\r\n" + "   4.00000000000000     \r\n" +
                             one + two + three + "\r\n" + "   1.000000    \r\n");
}

TEST_F(OutputRecords, LongTextsContinueInRecordsOfTheirOwn) {
    std::string eighty;
    for (int i = 0; i < 80; ++i) eighty += static_cast<char>('0' + i % 10);
    const std::string text161 = eighty + eighty + "x";
    EXPECT_EQ(list_statement({text_item(eighty)}), 0);
    EXPECT_EQ(list_statement({text_item(text161)}), 0);
    EXPECT_EQ(list_statement({text_item(eighty + eighty)}), 0);
    EXPECT_EQ(written(),
              // 80 characters: the leading blank and 79, then one blank and the last
              " " + eighty.substr(0, 79) + "\r\n" + " " + eighty.substr(79) + "\r\n" +
                  // 161: no leading blank (longer than the room), 80, then blank + 79, blank + 2
                  eighty + "\r\n" + " " + eighty.substr(0, 79) + "\r\n" + " " + eighty.substr(79) + "x\r\n" +
                  // 160: a last piece exactly as long as the line takes no blank
                  eighty + "\r\n" + eighty + "\r\n");
}

TEST_F(OutputRecords, TextsAfterNumbersAndAfterTexts) {
    EXPECT_EQ(list_statement({real64_item(1.0), text_item("ab"), text_item("cd")}), 0);
    // a text too long for the room left after three numbers begins a record
    EXPECT_EQ(list_statement({real64_item(1.0), real64_item(1.0), real64_item(1.0), text_item("0123456789")}), 0);
    const std::string one = "   1.00000000000000     ";
    EXPECT_EQ(written(), one + " abcd\r\n" + one + one + one + " \r\n" + " 0123456789\r\n");
}

TEST_F(OutputRecords, FormatReversionAndRepeatCounts) {
    using textio::FormatEntry;
    using textio::FormatKind;
    const FormatEntry entries[] = {
        {FormatKind::begin, 0, 0, 0, {}},
        {FormatKind::literal, 0, 0, 0, "<"},
        {FormatKind::iw, 2, 3, 0, {}},
        {FormatKind::literal, 0, 0, 0, ">"},
        {FormatKind::end, 0, 0, 0, {}},
    };
    const textio::FormatProgram format{entries};
    // three items: the program reverts once; the last record stops at the
    // descriptor that has no item left
    EXPECT_EQ(start_formatted_write(unit, format, int32_item(1), true), 0);
    EXPECT_EQ(written(), "");
    EXPECT_EQ(put_next_item(int32_item(2)), 0);
    EXPECT_EQ(put_next_item(int32_item(3, true)), 0);
    EXPECT_EQ(written(), "<  1  2>\r\n<  3\r\n");
}

TEST_F(OutputRecords, RecordsGrowPastTheInitialBuffer) {
    const std::string long_text(1000, 'a');
    EXPECT_EQ(start_formatted_write(unit, textio::prompt_format, text_item(long_text, true), true), 0);
    textio::OutputState& out = textio::find_unit(unit)->out;
    // 134 bytes, then the shortfall of 866
    EXPECT_EQ(out.capacity, 1000u);
    EXPECT_EQ(start_formatted_write(unit, textio::coefficient_format, int32_item(1), true), 0);
    EXPECT_EQ(put_next_item(int32_item(2)), 0);
    EXPECT_EQ(put_next_item(real64_item(1.0, true)), 0);
    // the terminator needs 2 more: 512 is larger than both 2 and 1000 / 8
    const std::string coefficient = "      g[  1][  2] =    0.100000E+01;\r\n";
    EXPECT_EQ(written(), long_text + coefficient);
    EXPECT_EQ(start_formatted_write(unit, textio::prompt_format, text_item(std::string(2000, 'b'), true), true), 0);
    // 1000 + max(1000, 512, 125)
    EXPECT_EQ(out.capacity, 2000u);
    EXPECT_EQ(list_statement({text_item("c")}), 0);
    EXPECT_EQ(written(), long_text + coefficient + std::string(2000, 'b') + " c\r\n");
}

TEST_F(OutputRecords, ErrorsEndTheStatementAndReleaseTheUnit) {
    using textio::FormatEntry;
    using textio::FormatKind;
    const FormatEntry no_descriptor[] = {
        {FormatKind::begin, 0, 0, 0, {}},
        {FormatKind::literal, 0, 0, 0, "x"},
        {FormatKind::end, 0, 0, 0, {}},
    };
    EXPECT_EQ(start_formatted_write(unit, textio::coefficient_format, text_item("i"), true), 61);
    EXPECT_EQ(start_formatted_write(unit, textio::prompt_format, real64_item(1.0, true), true), 61);
    EXPECT_EQ(start_formatted_write(unit, textio::FormatProgram{no_descriptor}, int32_item(1, true), true), 105);
    // a descriptor only before the reversion point: the second item finds none
    const FormatEntry descriptor_before_begin[] = {
        {FormatKind::iw, 1, 3, 0, {}},
        {FormatKind::begin, 0, 0, 0, {}},
        {FormatKind::end, 0, 0, 0, {}},
    };
    EXPECT_EQ(start_formatted_write(unit, textio::FormatProgram{descriptor_before_begin}, int32_item(1), true), 105);
    EXPECT_EQ(start_list_write(unconnected_unit, text_item("x", true), true), 30);
    // items with no statement under way
    EXPECT_EQ(put_next_item(int32_item(1, true)), 40);
    // a mismatch in the middle of the statement: nothing of its record is written
    EXPECT_EQ(start_formatted_write(unit, textio::coefficient_format, int32_item(1), true), 0);
    EXPECT_EQ(put_next_item(real64_item(2.0)), 61);
    EXPECT_EQ(put_next_item(real64_item(2.0, true)), 40);
    textio::find_unit(unit)->read_only = true;
    EXPECT_EQ(list_statement({text_item("ro")}), 47);
    textio::find_unit(unit)->read_only = false;
    // the unit is free again and the next record begins blank
    EXPECT_EQ(coefficient_line(7, 8, 0.0), 0);
    EXPECT_EQ(written(), "      g[  7][  8] =    0.000000E+00;\r\n");
}

TEST_F(OutputRecords, ARecordBufferGetsTheUnitsBytes) {
    // The same statements on the unit and into memory: every rule that
    // shapes a record (its length, CR LF unless suppressed, the line width,
    // the blank of an empty statement, growing past the first buffer) is
    // the record writers', whichever sink takes the records.
    using textio::FormatEntry;
    using textio::FormatKind;
    const FormatEntry reverting[] = {
        {FormatKind::literal, 0, 0, 0, "<"},
        {FormatKind::begin, 0, 0, 0, {}},
        {FormatKind::iw, 2, 3, 0, {}},
        {FormatKind::end, 0, 0, 0, {}},
    };
    struct Statement {
        textio::FormatProgram format;  // empty: list-directed
        std::vector<textio::IoItem> items;
    };
    std::string eighty;
    for (int i = 0; i < 80; ++i) eighty += static_cast<char>('0' + i % 10);
    const std::string text161 = eighty + eighty + "x";
    const std::string text160 = eighty + eighty;  // the items only view their texts
    const std::string long_prompt(1000, 'p');
    const std::vector<Statement> statements = {
        {{}, {text_item("/*  In g[i][j], i is subfilter index, j is coefficient index in subfilter */")}},
        {{}, {text_item(" ")}},
        {{}, {text_item("")}},
        {{}, {real64_item(-2.0), real64_item(0.0)}},
        {{}, {real32_item(4800.00244140625f), real64_item(-21.5)}},
        {{}, {real64_item(1.0), real64_item(2.0), real64_item(3.0), real32_item(1.0f)}},
        {{}, {text_item(eighty)}},
        {{}, {text_item(text161)}},
        {{}, {text_item(text160)}},
        {{}, {real64_item(1.0), text_item("ab"), text_item("cd"), int32_item(-7)}},
        {textio::coefficient_format, {int32_item(2), int32_item(1000), real64_item(-1.0E-300)}},
        {textio::coefficient_format, {int32_item(0), int32_item(-5), real64_item(std::numeric_limits<double>::quiet_NaN())}},
        {textio::prompt_format, {text_item(long_prompt)}},
        {textio::prompt_format, {text_item("M? ")}},
        {{}, {text_item(" M*L MUST BE LESS THAN OR EQUAL TO 512.")}},
        {textio::FormatProgram{reverting}, {int32_item(1), int32_item(2), int32_item(3)}},
    };
    textio::RecordBuffer buffer;
    textio::open_record_buffer(buffer);
    for (const Statement& statement : statements) {
        std::vector<textio::IoItem> items = statement.items;
        items.back().last = true;
        if (statement.format.empty()) {
            EXPECT_EQ(textio::buffer_list_write(buffer, items), 0);
            EXPECT_EQ(list_statement(items), 0);
        } else {
            EXPECT_EQ(textio::buffer_formatted_write(buffer, statement.format, items), 0);
            int error = start_formatted_write(unit, statement.format, items[0], true);
            for (std::size_t n = 1; error == 0 && n < items.size(); ++n) error = put_next_item(items[n]);
            EXPECT_EQ(error, 0);
        }
    }
    const std::string in_memory(buffer.bytes, buffer.size);
    textio::release_record_buffer(buffer);
    EXPECT_EQ(in_memory, written());
    EXPECT_NE(in_memory.find(long_prompt + "M?   M*L"), std::string::npos);
    EXPECT_NE(in_memory.find("\r\n \r\n  -2.0"), std::string::npos);  // the empty statement's blank
}

TEST_F(OutputRecords, AShapedRecordIsTheStatementsOneRecordAndWritesLikeIt) {
    // Statements shaped ahead into a slot: one that makes exactly one record
    // that fits the slot is shaped to the unit's bytes and writes them in
    // one statement; one that makes several records, a longer one, or a
    // formatted one that leaves its record open (a prompt), is left to the
    // unit.
    std::string eighty(80, 'e');
    struct Statement {
        textio::FormatProgram format;  // empty: list-directed
        std::vector<textio::IoItem> items;
    };
    const std::vector<Statement> statements = {
        {{}, {real32_item(0.0f), real64_item(0.0)}},
        {{}, {real32_item(4800.00244140625f), real64_item(-std::numeric_limits<double>::infinity())}},
        {{}, {real32_item(std::numeric_limits<float>::quiet_NaN()), real64_item(-1.0E-300)}},
        {{}, {real64_item(-2.0), real64_item(0.0)}},
        {{}, {real64_item(-32.0), real64_item(-2.489294555531501E-005)}},  // a list file line
        {{}, {text_item(" ")}},
        {{}, {real64_item(1.0), real64_item(2.0), real64_item(3.0), real32_item(1.0f)}},  // two records
        {{}, {text_item(eighty)}},                                                          // two records
        {textio::coefficient_format, {int32_item(2), int32_item(13), real64_item(0.5)}},
        {textio::coefficient_format, {int32_item(0), int32_item(-5), real64_item(-1.0E-300)}},
        {textio::prompt_format, {text_item("FS? ")}},  // open record: last
    };
    dialogue::RecordShaper shaper;
    dialogue::open_shaper(shaper);
    for (Statement statement : statements) {
        std::vector<textio::IoItem>& items = statement.items;
        items.back().last = true;
        dialogue::ShapedRecord slot{};
        shaper.slot = &slot;
        const design::StatementTarget to = dialogue::shaper_target(shaper);
        const int error = statement.format.empty() ? to.list(&shaper, items)
                                                      : to.formatted(&shaper, statement.format, items);
        const std::string before = written();
        if (statement.format.empty()) {
            EXPECT_EQ(list_statement(items), 0);
        } else {
            int unit_error = start_formatted_write(unit, statement.format, items[0], true);
            for (std::size_t n = 1; unit_error == 0 && n < items.size(); ++n) unit_error = put_next_item(items[n]);
            EXPECT_EQ(unit_error, 0);
        }
        const std::string record = written().substr(before.size());
        SCOPED_TRACE(record);
        const bool one_record = record.find("\r\n") + 2 == record.size();
        if (!one_record || record.size() > dialogue::ShapedRecord::capacity) {
            EXPECT_NE(error, 0);
            EXPECT_EQ(slot.count, 0);
        } else {
            ASSERT_EQ(error, 0);
            EXPECT_EQ(std::string(slot.bytes, slot.count), record);
            EXPECT_EQ(textio::write_shaped_record(unit, slot.bytes, slot.count, true), 0);
            EXPECT_EQ(written().substr(before.size() + record.size()), record);
        }
    }
    EXPECT_EQ(textio::write_shaped_record(unit, "\r\n", 2, true), 0);  // ends the prompt's record
    // The errors of a statement: the unit taken and given back as for any.
    EXPECT_EQ(textio::write_shaped_record(unconnected_unit, "x\r\n", 3, true), 30);
    textio::find_unit(unit)->read_only = true;
    EXPECT_EQ(textio::write_shaped_record(unit, "x\r\n", 3, true), 47);
    textio::find_unit(unit)->read_only = false;
    EXPECT_EQ(coefficient_line(7, 8, 0.0), 0);
}

TEST_F(OutputRecords, WithoutErrorReturnAnErrorEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start_formatted_write(unit, textio::coefficient_format, text_item("i")),
                ::testing::ExitedWithCode(61),
                "quill: severe \\(61\\): format/variable-type mismatch, unit 40, file .*out.txt");
}

TEST(RecordBuffer, RunningOutOfMemoryIsReportedAndKeepsTheRecordsBefore) {
    textio::RecordBuffer buffer;
    textio::open_record_buffer(buffer);
    const textio::IoItem short_text[] = {text_item("ab", true)};
    ASSERT_EQ(textio::buffer_list_write(buffer, short_text), 0);
    // The record state's memory runs out when a record outgrows its buffer.
    auto* const reallocate = buffer.out.reallocate;
    buffer.out.reallocate = [](void*, std::size_t) -> void* { return nullptr; };
    const std::string long_text(1000, 'x');
    const textio::IoItem long_prompt[] = {text_item(long_text, true)};
    EXPECT_EQ(textio::buffer_formatted_write(buffer, textio::prompt_format, long_prompt), textio::message_no_buffer_memory);
    EXPECT_EQ(std::string(buffer.bytes, buffer.size), " ab\r\n");
    // With memory again the buffer goes on from there.
    buffer.out.reallocate = reallocate;
    EXPECT_EQ(textio::buffer_list_write(buffer, short_text), 0);
    EXPECT_EQ(std::string(buffer.bytes, buffer.size), " ab\r\n ab\r\n");
    textio::release_record_buffer(buffer);
}

}  // namespace
