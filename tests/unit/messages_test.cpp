// The table of messages and the prefixes of diagnostic lines.
#include "textio/format/messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "textio/diagnostics.h"

namespace {

// The string is built from the returned length rather than from a terminator, so a wrong length
// shows up in the comparisons. The 64 bytes hold the longest prefix expected here, "quill: warning
// (12): ", three times over.
std::string prefix(std::int32_t severity, std::int32_t number) {
    char buffer[64];
    int length = textio::format_prefix(buffer, sizeof buffer, severity, number);
    return std::string(buffer, static_cast<std::size_t>(length));
}

TEST(Messages, PrefixNamesTheClassAndNumber) {
    // Severity 0 prints neither class nor number: the 504 passed in leaves no trace in the result.
    EXPECT_EQ(prefix(0, 504), "quill: ");
    EXPECT_EQ(prefix(1, 7), "quill: info (7): ");
    EXPECT_EQ(prefix(2, 12), "quill: warning (12): ");
    EXPECT_EQ(prefix(3, 200), "quill: error (200): ");
    EXPECT_EQ(prefix(4, 29), "quill: severe (29): ");
    EXPECT_EQ(prefix(4, -1), "quill: severe (-1): ");
}

TEST(Messages, TemplatesTakeTheUnitAndName) {
    struct Case {
        int number;
        int severity;
        const char* filled;
    };
    // Each row is a message number, its severity and the template after filling. The last row, 41,
    // names neither unit nor file.
    const Case cases[] = {
        {9, 4, "permission to access file denied, unit 10, file /tmp/f"},
        {24, 4, "end-of-file during read, unit 10, file /tmp/f"},
        {28, 4, "CLOSE error, unit 10, file /tmp/f"},
        {29, 4, "file not found, unit 10, file /tmp/f"},
        {30, 4, "open failure, unit 10, file /tmp/f"},
        {38, 4, "error during write, unit 10, file /tmp/f"},
        {39, 4, "error during read, unit 10, file /tmp/f"},
        {42, 4, "no such device, unit 10, file /tmp/f"},
        {43, 4, "file name specification error, unit 10, file /tmp/f"},
        {47, 4, "write to READONLY file, unit 10, file /tmp/f"},
        {59, 4, "list-directed I/O syntax error, unit 10, file /tmp/f"},
        {64, 4, "input conversion error, unit 10, file /tmp/f"},
        {61, 4, "format/variable-type mismatch, unit 10, file /tmp/f"},
        {66, 4, "output statement overflows record, unit 10, file /tmp/f"},
        {105, 4, "there is no data-edit-descriptor to match a data-item in the I/O list, unit 10, file /tmp/f"},
        {98, 4, "cannot allocate memory for the file buffer - out of memory, unit 10, file /tmp/f"},
        {41, 4, "insufficient virtual memory"},
    };
    for (const Case& c : cases) {
        const textio::Message* entry = textio::find_message(c.number);
        // An assertion, not an expectation, because the next lines dereference the entry.
        ASSERT_NE(entry, nullptr) << c.number;
        EXPECT_EQ(entry->severity, c.severity) << c.number;
        char text[256];
        // The template itself is the format string, so its conversions must take an int and then a
        // string, in that order; the compiler cannot check this. Message 41 uses neither argument,
        // which is allowed: printf ignores surplus arguments.
        std::snprintf(text, sizeof text, entry->text, 10, "/tmp/f");
        EXPECT_STREQ(text, c.filled);
    }
    const textio::Message* event = textio::find_message(200);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->severity, 3);
    char text[128];
    // This template takes a single string, unlike the unit and file pair above.
    std::snprintf(text, sizeof text, event->text, "control-C");
    EXPECT_STREQ(text, "program aborting due to control-C event");
    const textio::Message* no_text = textio::find_message(504);
    ASSERT_NE(no_text, nullptr);
    // Here the single argument is an integer.
    std::snprintf(text, sizeof text, no_text->text, 123456);
    EXPECT_STREQ(text, "FormatMessage failed for sysmem message number 123456");
    // An unknown number gives a null pointer, so a caller has to test the result before using it.
    EXPECT_EQ(textio::find_message(12345), nullptr);
}

TEST(Messages, EveryProcessorExceptionHasItsOwnSevereMessage) {
    std::set<std::int32_t> numbers;
    // The loop reaches each kind only while the enumerators run without gaps from 0 and unknown
    // stays the last one. A kind added after unknown would go untested.
    for (int kind = 0; kind <= static_cast<int>(platform::ExceptionKind::unknown); ++kind) {
        std::int32_t number = textio::exception_message(static_cast<platform::ExceptionKind>(kind));
        SCOPED_TRACE(number);
        // The second member is false when the number is already in the set, so two kinds sharing
        // one message fail here.
        EXPECT_TRUE(numbers.insert(number).second);
        EXPECT_GE(number, 140);  // an exit status of its own, clear of the I/O errors
        EXPECT_LE(number, 199);
        const textio::Message* entry = textio::find_message(number);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->severity, 4);
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the leading words.
        EXPECT_EQ(std::string(entry->text).rfind("Program Exception - ", 0), 0u);
    }
    EXPECT_STREQ(textio::find_message(textio::exception_message(platform::ExceptionKind::access_violation))->text,
                 "Program Exception - access violation");
    EXPECT_STREQ(textio::find_message(textio::exception_message(platform::ExceptionKind::stack_overflow))->text,
                 "Program Exception - stack overflow");
}

}  // namespace
