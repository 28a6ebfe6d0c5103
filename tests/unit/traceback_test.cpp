// The traceback table: header, row layout and the end notices.
#include "textio/traceback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

using textio::TracebackFrame;

// The composed length covers the whole row and no terminator is counted, so the string is built
// from pointer and length; a refused row, length 0, becomes the empty string. The source starts at
// column 68, which leaves ample room in 256 bytes for the short names used here.
std::string row_of(const TracebackFrame& frame) {
    char out[256];
    std::size_t length = textio::compose_traceback_row(frame, out, sizeof out);
    return std::string(out, length);
}

TEST(TracebackRow, FieldsHaveTheirWidthsAndAlignment) {
    struct Case {
        TracebackFrame frame;
        const char* row;
    };
    const Case cases[] = {
        {{"rrcdesign", 0x401a2b, nullptr, 0, nullptr},
         "rrcdesign          0000000000401A2B  Unknown               Unknown  Unknown\n"},
        {{"", 0xFFFFFFFFFFFFFFFFu, nullptr, 0, nullptr},
         "                   FFFFFFFFFFFFFFFF  Unknown               Unknown  Unknown\n"},
        // image and routine cut at 17, line cut at 10
        {{"a_very_long_library_name.so", 0x7f0012345678, "routine_with_a_long_name", 12345678901234, "source.cpp"},
         "a_very_long_libra  00007F0012345678  routine_with_a_lo  1234567890  source.cpp\n"},
        {{"libc.so.6", 0, "main", 42, "main.cpp"},
         "libc.so.6          0000000000000000  main                       42  main.cpp\n"},
        {{"exactly_17_chars_", 1, "exactly_17_chars_", 1234567890, "s"},
         "exactly_17_chars_  0000000000000001  exactly_17_chars_  1234567890  s\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(row_of(c.frame), c.row);
}

TEST(TracebackRow, ColumnsLineUpWithTheHeader) {
    const std::string header = textio::traceback_header;
    ASSERT_EQ(header.size(), 88u);
    EXPECT_EQ(header, "Image              PC                Routine            Line        Source             \n");
    std::string row = row_of({"img", 0xABC, "fn", 7, "src.c"});
    EXPECT_EQ(row.find("0000000000000ABC"), header.find("PC"));
    EXPECT_EQ(row.find("fn"), header.find("Routine"));
    // The columns before the source add up to 17 + 2 + 16 + 2 + 17 + 2 + 10 + 2 = 68.
    EXPECT_EQ(row.find("src.c"), header.find("Source"));
    // the line number ends two columns before the source
    EXPECT_EQ(row.find("7  src.c") + 1 + 2, header.find("Source"));
}

TEST(TracebackRow, RefusesABufferTooSmall) {
    char out[40];
    EXPECT_EQ(textio::compose_traceback_row({"img", 1, nullptr, 0, nullptr}, out, sizeof out), 0u);
    std::string full = row_of({"img", 1, nullptr, 0, nullptr});
    // This row takes 76 bytes, too many for the 40 above. A buffer of exactly 76 must do, so
    // composing may not ask for one more byte for a terminator.
    std::vector<char> exact(full.size());
    EXPECT_EQ(textio::compose_traceback_row({"img", 1, nullptr, 0, nullptr}, exact.data(), exact.size()),
              full.size());
}

// The 15 blanks are 10 that pad the routine's Unknown to 17, the gap of 2, and 3 that right-align
// the line's Unknown in 10.
const std::regex row_layout("[^\n]{17}  [0-9A-F]{16}  Unknown {15}Unknown  Unknown\n");

TEST(AppendTraceback, ListsTheCallersFramesBehindTheLine) {
    char buffer[16384];
    const char line[] = "quill: severe (29): x\r\n";
    // The terminator is left out, so the table follows the 23 bytes of the line directly. The
    // returned length counts from the start of the buffer, line included.
    std::memcpy(buffer, line, sizeof line - 1);
    std::size_t used = textio::append_traceback(buffer, sizeof line - 1, sizeof buffer, nullptr);
    std::string report(buffer, used);
    ASSERT_EQ(report.substr(0, sizeof line - 1), line);
    std::string table = report.substr(sizeof line - 1);
    ASSERT_EQ(table.substr(0, std::strlen(textio::traceback_header)), textio::traceback_header);
    std::string rows = table.substr(std::strlen(textio::traceback_header));
    ASSERT_FALSE(rows.empty());
    // Every row has the layout; the innermost is this test's own image.
    std::size_t row_length = 17 + 2 + 16 + 2 + 17 + 2 + 10 + 2 + 7 + 1;
    // Slicing by a fixed length works only while every source is Unknown; a row with a real source
    // name would have another length.
    ASSERT_EQ(rows.size() % row_length, 0u) << rows;
    for (std::size_t at = 0; at < rows.size(); at += row_length)
        EXPECT_TRUE(std::regex_match(rows.substr(at, row_length), row_layout)) << rows.substr(at, row_length);
#ifdef _WIN32
    EXPECT_EQ(rows.substr(0, 17), "unit_tests.exe   ");
#else
    EXPECT_EQ(rows.substr(0, 17), "unit_tests       ");
#endif
}

// Behind the 10 bytes in use, the header takes 88 and the first row 76, which leaves the notice
// plus 20. A second row would take the notice's place, so a row may be added only while the notice
// still fits behind it.
TEST(AppendTraceback, StopsWithTheOverflowNoticeWhenRowsDoNotFit) {
    const std::string notice = textio::traceback_overflow_notice;
    const std::size_t header = std::strlen(textio::traceback_header);
    // Room for the header, one row and the notice, but not for two rows.
    const std::size_t capacity = 10 + header + 76 + notice.size() + 20;
    char buffer[512];
    // The fill exposes a write past the limit: the byte at capacity must still be '#' afterwards,
    // so capacity has to stay below 512.
    std::memset(buffer, '#', sizeof buffer);
    std::size_t used = textio::append_traceback(buffer, 10, capacity, nullptr);
    ASSERT_LE(used, capacity);
    std::string report(buffer, used);
    EXPECT_EQ(report.size(), 10 + header + 76 + notice.size());
    EXPECT_EQ(report.substr(report.size() - notice.size()), notice);
    EXPECT_EQ(buffer[capacity], '#');

    // Without room even for the header, only the notice.
    used = textio::append_traceback(buffer, 10, 10 + header, nullptr);
    // The 88 bytes from offset 10 would hold the header exactly but no notice behind it, so the
    // header gives way.
    EXPECT_EQ(std::string(buffer + 10, used - 10), notice);
}

}  // namespace
