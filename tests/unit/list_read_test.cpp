// The list-directed READ of one number from the console input unit, fed
// through a pipe and through a regular file.
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "console_input_feed.h"
#include "textio/input.h"

namespace {

using input_test::ConsoleInputFeed;
using input_test::Feed;
using textio::NumberKind;

constexpr std::uint32_t untouched = 0x5A5A5A5Au;  // what the variable holds before the READ

struct ListCase {
    std::string input;
    NumberKind kind;
    int error;
    bool stored;         // false: the variable keeps its value (null, slash, error)
    std::uint32_t bits;  // the stored bits: the float's pattern or the integer
};

ListCase real_value(std::string input, float value) {
    return {std::move(input), NumberKind::real32, 0, true, std::bit_cast<std::uint32_t>(value)};
}
ListCase real_bits(std::string input, std::uint32_t bits) {
    return {std::move(input), NumberKind::real32, 0, true, bits};
}
ListCase integer(std::string input, std::int32_t value) {
    return {std::move(input), NumberKind::int32, 0, true, static_cast<std::uint32_t>(value)};
}
ListCase keeps(std::string input, NumberKind kind) { return {std::move(input), kind, 0, false, untouched}; }
ListCase fails(std::string input, NumberKind kind, int error) {
    return {std::move(input), kind, error, false, untouched};
}

constexpr NumberKind real = NumberKind::real32;
constexpr NumberKind int32 = NumberKind::int32;

const ListCase list_cases[] = {
    // Finding the value: blanks, tabs, blank lines, CRs, separators.
    integer("4 200 0.5\n", 4),
    integer("  -12  \n", -12),
    integer("+12\n", 12),
    integer("007\n", 7),
    integer("\n   \t\n\n\t 5\n", 5),
    integer("5\r\r\n", 5),  // every CR at the end goes in a list-directed READ
    integer("5\r\n", 5),
    integer("5", 5),        // last line without a line end
    integer("\t8,9\n", 8),
    real_value("12,5\n", 12.0f),
    real_value("12/5\n", 12.0f),
    fails("12;5\n", real, 59),
    fails("1\r2\n", int32, 59),  // a CR inside the line is no separator
    // Null values, slashes, repeat counts.
    keeps(",\n", int32),
    keeps(" , 7\n", int32),
    keeps("/\n", real),
    keeps("3*\n", int32),
    keeps("3* 7\n", int32),
    keeps("3*,7\n", int32),
    keeps("3*/\n", int32),
    integer("2*7\n", 7),
    real_value("2*1.5\n", 1.5f),
    integer("0*7\n", 7),
    integer("-2147483648*7\n", 7),
    fails("*5\n", int32, 59),
    fails("+*5\n", int32, 59),
    fails("2*3*4\n", int32, 59),
    fails("1.5*3\n", int32, 64),
    fails("99999999999*3\n", int32, 64),
    // The parenthesised form: the first number counts.
    real_value("(1.5, 2.0)\n", 1.5f),
    integer("(3,4)\n", 3),
    integer("( 3\n", 3),
    integer("(\n\n 6)\n", 6),
    keeps("(,4)\n", int32),
    fails(")\n", int32, 59),
    fails("((1)\n", int32, 59),
    fails("1(\n", int32, 59),
    // Integers.
    integer("2147483647\n", 2147483647),
    integer("-2147483648\n", INT32_MIN),
    fails("2147483648\n", int32, 64),
    fails("-2147483649\n", int32, 64),
    fails("99999999999999999999999\n", int32, 64),
    fails("12-3\n", int32, 64),
    // Reals for an integer item: truncated, out of range gives the most
    // negative integer without error.
    integer("1.5\n", 1),
    integer("-1.5\n", -1),
    integer("-0.99\n", 0),
    integer("1E3\n", 1000),
    integer("2.5e\n", 2),
    integer("1e10\n", INT32_MIN),
    integer("-1e10\n", INT32_MIN),
    integer("2147483647.9\n", 2147483647),
    integer("-2147483648.9\n", INT32_MIN),
    integer("2147483648.0\n", INT32_MIN),
    fails("1E999\n", int32, 64),
    // Reals.
    real_value("1.0D2\n", 100.0f),
    real_value("1.0Q2\n", 100.0f),
    real_value("1.0e+2\n", 100.0f),
    real_value("1.0+2\n", 100.0f),
    real_value("100\n", 100.0f),
    real_value("2E\n", 2.0f),
    real_value("12-3\n", 0.012f),
    real_value("-.5\n", -0.5f),
    real_value("5.\n", 5.0f),
    real_bits("0.1\n", 0x3DCCCCCDu),
    real_bits("1E-45\n", 0x00000001u),
    real_bits("1E-50\n", 0x00000000u),
    real_bits("-1E-50\n", 0x80000000u),
    real_bits("3.4028235E38\n", 0x7F7FFFFFu),
    fails("1E39\n", real, 64),
    fails("3.40282357E38\n", real, 64),
    real_bits("INF\n", 0x7F800000u),
    real_bits("-Infinity\n", 0xFF800000u),
    real_bits("nan\n", 0xFFC00000u),
    real_bits("-NaN\n", 0xFFC00000u),
    real_bits("+NaN\n", 0x7FC00000u),
    real_bits("NaN(q_1) 5\n", 0xFFC00000u),
    real_bits("inf,2\n", 0x7F800000u),
    fails("INFIN\n", real, 64),
    fails("NANA\n", real, 64),
    fails("NaN(a\n", real, 64),
    fails("INF\n", int32, 64),
    fails("nan\n", int32, 64),
    fails("1E2.5\n", real, 64),
    // Syntax errors of a numeric token.
    fails("abc\n", real, 59),
    fails("yes\n", real, 59),
    fails("5x\n", int32, 59),
    fails("1.2.3\n", real, 59),
    fails("--5\n", int32, 59),
    fails("E5\n", real, 59),
    fails("-E5\n", real, 59),
    fails("1E2E3\n", real, 59),
    fails(".\n", real, 59),
    fails("+\n", int32, 59),
    fails("5-\n", int32, 59),
    fails("1N\n", real, 59),
    fails("1;\n", real, 59),
    // Logical tokens and character constants are no numbers.
    fails("T\n", int32, 64),
    fails("F\n", real, 64),
    fails(".TRUE.\n", int32, 64),
    fails("true\n", real, 64),
    fails("fifty\n", int32, 64),
    fails("'5'\n", int32, 64),
    fails("\"5\"\n", real, 64),
    fails("'it''s'\n", int32, 64),
    fails("'5", int32, 59),
    fails("'5\n'\n", int32, 64),
    fails("'a''\n", int32, 59),
    fails("'" + std::string(2049, 'x') + "'\n", int32, 64),
    fails("'" + std::string(2050, 'x') + "'\n", int32, 59),
    // The end of input while a value is awaited.
    fails("", real, 24),
    fails("\n \n\t\n", real, 24),
    fails("\x1A\n", int32, 24),
    fails("\x1A\r\n", int32, 24),
    fails("\n\x1A\n7\n", int32, 24),
};

TEST(ListRead, EdgeCaseTable) {
    input_test::ProgramFloatingPointMode mode;
    for (Feed feed : {Feed::pipe, Feed::file}) {
        for (const ListCase& c : list_cases) {
            SCOPED_TRACE(std::string(input_test::feed_name(feed)) + " input \"" + c.input.substr(0, 40) + "\"");
            ConsoleInputFeed input(feed, c.input);
            std::uint32_t variable = untouched;
            int error = textio::read_list_value(textio::console_input_unit, c.kind, &variable, true);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(variable, c.bits) << std::hex << "0x" << variable << " instead of 0x" << c.bits;
        }
    }
}

// Each READ starts with a new record: what is left of a line, further
// values or a quoted constant's continuation, never reaches the next READ.
TEST(ListRead, EveryReadTakesANewRecord) {
    for (Feed feed : {Feed::pipe, Feed::file}) {
        SCOPED_TRACE(input_test::feed_name(feed));
        ConsoleInputFeed input(feed, "4 200 0.5\n\n  9 8\n'ab\ncd' 1\n2.5,\n3*\n-7\n");
        std::int32_t m = 0;
        ASSERT_EQ(textio::read_list_value(-4, int32, &m, true), 0);
        EXPECT_EQ(m, 4);
        ASSERT_EQ(textio::read_list_value(-4, int32, &m, true), 0);
        EXPECT_EQ(m, 9);
        EXPECT_EQ(textio::read_list_value(-4, int32, &m, true), 64);
        float fs = 0.0f;
        ASSERT_EQ(textio::read_list_value(-4, real, &fs, true), 0);
        EXPECT_EQ(fs, 2.5f);
        ASSERT_EQ(textio::read_list_value(-4, int32, &m, true), 0);
        EXPECT_EQ(m, 9);  // a null value keeps the previous answer
        ASSERT_EQ(textio::read_list_value(-4, int32, &m, true), 0);
        EXPECT_EQ(m, -7);
        EXPECT_EQ(textio::read_list_value(-4, int32, &m, true), 24);
    }
}

// After each READ from a regular file the file stands at the start of the
// next line, whatever the READ left unread.
TEST(ListRead, FilePositionFollowsEachRecord) {
    const std::string text = "12 13\n\n  3.5 7\r\nname of a file\n(\n1,2)\n4";
    ConsoleInputFeed input(Feed::file, text);
    auto position = [&] { return ::lseek(input.fd(), 0, SEEK_CUR); };
    std::int32_t m = 0;
    float fs = 0.0f;
    char field[70];
    ASSERT_EQ(textio::read_list_value(-4, int32, &m, true), 0);
    EXPECT_EQ(position(), 6);
    ASSERT_EQ(textio::read_list_value(-4, real, &fs, true), 0);  // passes the blank line
    EXPECT_EQ(position(), 16);
    ASSERT_EQ(textio::read_text_field(-4, field, sizeof field, sizeof field, true), 0);
    EXPECT_EQ(position(), 31);
    EXPECT_EQ(std::string(field, 14), "name of a file");
    ASSERT_EQ(textio::read_list_value(-4, int32, &m, true), 0);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(position(), 38);
    ASSERT_EQ(textio::read_list_value(-4, int32, &m, true), 0);
    EXPECT_EQ(m, 4);
    EXPECT_EQ(position(), static_cast<off_t>(text.size()));
}

}  // namespace
