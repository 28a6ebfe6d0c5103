// Records of the console input unit and the A-field READ: line ends, the end
// of input, long lines, and the three ways of reading (terminal, disk file,
// pipe).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "console_input_feed.h"
#include "textio/input.h"

namespace {

using input_test::ConsoleInputFeed;
using input_test::Feed;
using platform::HandleKind;

// A console input unit record outside the unit table, for read_record alone.
struct RawUnit {
    textio::Unit unit;
    RawUnit(int fd, HandleKind kind) {
        unit.number = -4;
        unit.name = "CONIN$";
        unit.handle = fd;
        unit.handle_kind = kind;
    }
    ~RawUnit() { std::free(unit.in.buffer); }
    std::string record() const {
        return std::string(unit.in.buffer + unit.in.record_start, unit.in.record_end - unit.in.record_start);
    }
};

std::string field_of(std::string_view text, std::size_t width = 70) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

std::string read_field() {
    char field[70];
    std::memset(field, '#', sizeof field);
    int error = textio::read_text_field(-4, field, sizeof field, sizeof field, true);
    if (error != 0) return "error " + std::to_string(error);
    return std::string(field, sizeof field);
}

struct FieldCase {
    std::string input;
    std::string field;  // the text before the blanks, or "error N"
};

TEST(ConsoleInput, TextFieldTable) {
    const std::string eighty = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-*/=!?_0123456789";
    const FieldCase cases[] = {
        {"abc\r\n", "abc"},
        {"abc\n", "abc"},
        {"abc\r\r\n", "abc\r"},  // only the CR before the LF goes
        {"a\rb\n", "a\rb"},
        {"\n", ""},
        {"\r\n", ""},
        {"  two leading\n", "  two leading"},
        {"a,b c\td/e;f\n", "a,b c\td/e;f"},
        {eighty + "\n", eighty.substr(0, 70)},
        {"\x1A" "x\n", "\x1A" "x"},
        {"x\x1A\n", "x\x1A"},
        {"\x1A\x1A\r\n", "\x1A\x1A"},
        {" \x1A\n", " \x1A"},
        {"last line", "last line"},
        {"", "error 24"},
        {"\x1A\n", "error 24"},
        {"\x1A\r\n", "error 24"},
        {"\x1A", "error 24"},
    };
    for (Feed feed : {Feed::pipe, Feed::file}) {
        for (const FieldCase& c : cases) {
            SCOPED_TRACE(std::string(input_test::feed_name(feed)) + " input \"" + c.input + "\"");
            bool line_ended = !c.input.empty() && c.input.back() == '\n';
            ConsoleInputFeed input(feed, line_ended ? c.input + "next\n" : c.input);
            std::string expected = c.field.rfind("error", 0) == 0 ? c.field : field_of(c.field);
            EXPECT_EQ(read_field(), expected);
            // The rest of the line never reaches the next READ.
            if (line_ended && c.field.rfind("error", 0) != 0) {
                EXPECT_EQ(read_field(), field_of("next"));
            }
        }
    }
}

TEST(ConsoleInput, FieldWidthAgainstVariableLength) {
    ConsoleInputFeed input(Feed::pipe, "abcdef\nabcdef\nab\n");
    char variable[5];
    // A field wider than the variable gives its rightmost characters.
    ASSERT_EQ(textio::read_text_field(-4, variable, 3, 5, true), 0);
    EXPECT_EQ(std::string(variable, 3), "cde");
    // A narrower one is padded with blanks.
    ASSERT_EQ(textio::read_text_field(-4, variable, 5, 3, true), 0);
    EXPECT_EQ(std::string(variable, 5), "abc  ");
    ASSERT_EQ(textio::read_text_field(-4, variable, 3, 5, true), 0);
    EXPECT_EQ(std::string(variable, 3), "   ");  // "ab   ", rightmost three
}

std::string long_line(std::size_t length) {
    std::string line(length, 'x');
    for (std::size_t i = 0; i < length; i += 997) line[i] = static_cast<char>('a' + i % 26);
    return line;
}

struct Strategy {
    const char* name;
    Feed feed;
    HandleKind kind;  // a pipe labelled console reads like a terminal: all it can get
};
const Strategy strategies[] = {
    {"disk file", Feed::file, HandleKind::disk_file},
    {"pipe", Feed::pipe, HandleKind::pipe},
    {"console", Feed::pipe, HandleKind::console},
};

TEST(ConsoleInput, LongLineIsReadWhole) {
    const std::string line = long_line(100000);
    for (const Strategy& s : strategies) {
        SCOPED_TRACE(s.name);
        int fd = input_test::make_input(s.feed, line + "\r\nnext\n");
        ASSERT_GE(fd, 0);
        {
            RawUnit raw(fd, s.kind);
            ASSERT_EQ(textio::read_record(raw.unit), 0);
            EXPECT_TRUE(raw.record() == line) << "record of " << raw.record().size() << " bytes";
            ASSERT_EQ(textio::read_record(raw.unit), 0);
            EXPECT_EQ(raw.record(), "next");
            EXPECT_EQ(raw.unit.in.record_count, 2);
        }
        ::close(fd);
    }
    ConsoleInputFeed input(Feed::file, line + "\nnext\n");
    EXPECT_EQ(read_field(), line.substr(0, 70));
    EXPECT_EQ(read_field(), field_of("next"));
}

// The last line needs no line end, however it falls against the buffer.
TEST(ConsoleInput, LastLineWithoutLineEnd) {
    for (const Strategy& s : strategies) {
        for (std::size_t length : {1u, 4095u, 4096u, 4097u, 8192u, 10000u}) {
            SCOPED_TRACE(std::string(s.name) + ", " + std::to_string(length) + " bytes");
            const std::string line = long_line(length);
            int fd = input_test::make_input(s.feed, "first\n" + line);
            ASSERT_GE(fd, 0);
            {
                RawUnit raw(fd, s.kind);
                ASSERT_EQ(textio::read_record(raw.unit), 0);
                EXPECT_EQ(raw.record(), "first");
                ASSERT_EQ(textio::read_record(raw.unit), 0);
                EXPECT_TRUE(raw.record() == line) << "record of " << raw.record().size() << " bytes";
                EXPECT_EQ(textio::read_record(raw.unit), 24);
            }
            ::close(fd);
        }
    }
}

TEST(ConsoleInput, TrailingCarriageReturns) {
    struct Case {
        const char* input;
        bool strip_all;
        const char* record;
    };
    const Case cases[] = {
        {"a\r\r\n", false, "a\r"}, {"a\r\r\n", true, "a"},   {"\r\r\r\n", true, ""},
        {"\r\r\n", false, "\r"},   {"a\rb\r\n", true, "a\rb"}, {"a\r", true, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        int fd = input_test::make_input(Feed::pipe, c.input);
        ASSERT_GE(fd, 0);
        {
            RawUnit raw(fd, HandleKind::pipe);
            raw.unit.in.strip_all_cr = c.strip_all;
            ASSERT_EQ(textio::read_record(raw.unit), 0);
            EXPECT_EQ(raw.record(), c.record);
        }
        ::close(fd);
    }
}

// A pipe is read one byte at a time: what follows the record stays in it.
TEST(ConsoleInput, PipeKeepsWhatFollowsTheRecord) {
    int fd = input_test::make_input(Feed::pipe, "first\r\nsecond\n");
    ASSERT_GE(fd, 0);
    {
        RawUnit raw(fd, HandleKind::pipe);
        ASSERT_EQ(textio::read_record(raw.unit), 0);
        EXPECT_EQ(raw.record(), "first");
        EXPECT_EQ(raw.unit.in.surplus_count, 0u);
    }
    char rest[32];
    ssize_t got = ::read(fd, rest, sizeof rest);
    EXPECT_EQ(std::string(rest, got > 0 ? static_cast<std::size_t>(got) : 0), "second\n");
    ::close(fd);
}

// A disk file is read in blocks and given back what lies beyond the record.
TEST(ConsoleInput, DiskFileStandsBehindEachRecord) {
    int fd = input_test::make_input(Feed::file, "one\r\n\ntwo\nthree");
    ASSERT_GE(fd, 0);
    {
        RawUnit raw(fd, HandleKind::disk_file);
        const char* records[] = {"one", "", "two", "three"};
        const off_t positions[] = {5, 6, 10, 15};
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(textio::read_record(raw.unit), 0);
            EXPECT_EQ(raw.record(), records[i]);
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), positions[i]);
            EXPECT_EQ(raw.unit.in.surplus_count, 0u);
        }
        EXPECT_EQ(textio::read_record(raw.unit), 24);
    }
    ::close(fd);
}

// A console read may bring several lines; the later ones answer the next
// records without another read.
TEST(ConsoleInput, ConsoleReadKeepsSurplusLines) {
    int fd = input_test::make_input(Feed::pipe, "first\r\nsecond\nthi");
    ASSERT_GE(fd, 0);
    {
        RawUnit raw(fd, HandleKind::console);
        ASSERT_EQ(textio::read_record(raw.unit), 0);
        EXPECT_EQ(raw.record(), "first");
        char probe;
        EXPECT_EQ(::read(fd, &probe, 1), 0) << "the first read took every byte";
        ASSERT_EQ(textio::read_record(raw.unit), 0);
        EXPECT_EQ(raw.record(), "second");
        ASSERT_EQ(textio::read_record(raw.unit), 0);
        EXPECT_EQ(raw.record(), "thi");
        EXPECT_EQ(textio::read_record(raw.unit), 24);
        EXPECT_EQ(raw.unit.in.record_count, 3);
    }
    ::close(fd);
}

// A real terminal: one typed line per read. Its line discipline must not
// take Ctrl-Z for the suspend character here.
TEST(ConsoleInput, TerminalLines) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0) ::close(master);
        GTEST_SKIP() << "no pseudo-terminal here";
    }
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(platform::handle_kind(terminal), HandleKind::console);
    termios settings;
    ASSERT_EQ(::tcgetattr(terminal, &settings), 0);
    settings.c_lflag |= ICANON;
    settings.c_lflag &= ~static_cast<tcflag_t>(ISIG | ECHO);
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &settings), 0);
    const std::string typed = "  list.txt\nsecond line\n\x1A\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    textio::connect_console_input_to(terminal);
    // Never block: each READ starts only once its line has arrived.
    auto line_ready = [&] {
        pollfd wanted{terminal, POLLIN, 0};
        return ::poll(&wanted, 1, 5000) == 1;
    };
    ASSERT_TRUE(line_ready());
    EXPECT_EQ(read_field(), field_of("  list.txt"));
    ASSERT_TRUE(line_ready());
    EXPECT_EQ(read_field(), field_of("second line"));
    ASSERT_TRUE(line_ready());
    EXPECT_EQ(read_field(), "error 24");
    ::close(terminal);
    ::close(master);
}

// A console record written without its line end gets it before the read.
TEST(ConsoleInput, PendingLineEndIsWrittenFirst) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    int fd = input_test::make_input(Feed::pipe, "a\nb\n");
    ASSERT_GE(fd, 0);
    {
        textio::Unit console_output;
        console_output.number = -1;
        console_output.handle = output[1];
        textio::ConsoleNode node;
        node.pending_line_end = true;
        node.pending_unit = &console_output;
        RawUnit raw(fd, HandleKind::pipe);
        raw.unit.node = &node;
        ASSERT_EQ(textio::read_record(raw.unit), 0);
        EXPECT_FALSE(node.pending_line_end);
        ASSERT_EQ(textio::read_record(raw.unit), 0);  // nothing more is owed
        ::close(output[1]);
        char written[8];
        ssize_t got = ::read(output[0], written, sizeof written);
        EXPECT_EQ(std::string(written, got > 0 ? static_cast<std::size_t>(got) : 0), "\n");

        // A line end that cannot be written stops the READ.
        console_output.handle = output[0];  // the read end: writing fails
        node.pending_line_end = true;
        node.pending_unit = &console_output;
        EXPECT_EQ(textio::read_record(raw.unit), 38);
    }
    ::close(output[0]);
    ::close(fd);
}

TEST(ConsoleInput, ReadFailureIsError39) {
    int directory = ::open("/", O_RDONLY);
    ASSERT_GE(directory, 0);
    {
        RawUnit raw(directory, HandleKind::pipe);
        EXPECT_EQ(textio::read_record(raw.unit), 39);
        EXPECT_NE(raw.unit.system_error, 0);
    }
    ::close(directory);
}

TEST(ConsoleInput, ControlZRecordIsCountedAndEndsInput) {
    int fd = input_test::make_input(Feed::file, "a\n\x1A\nb\n");
    ASSERT_GE(fd, 0);
    {
        RawUnit raw(fd, HandleKind::disk_file);
        ASSERT_EQ(textio::read_record(raw.unit), 0);
        EXPECT_EQ(textio::read_record(raw.unit), 24);
        EXPECT_EQ(raw.unit.in.record_count, 2);
        ASSERT_EQ(textio::read_record(raw.unit), 0);  // what follows is still there
        EXPECT_EQ(raw.record(), "b");
        EXPECT_EQ(raw.unit.in.record_count, 3);
    }
    ::close(fd);
}

}  // namespace
