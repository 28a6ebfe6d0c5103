// The Win32 platform layer: handle kinds, opening with its share modes and
// read-only retries, the mapping of system error codes to error numbers,
// the system's texts, and the image names of the stack walk.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>

#include <xmmintrin.h>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/platform.h"
#include "platform/win32/open_failure.h"
#include "textio/input.h"
#include "textio/output.h"
#include "textio/units.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A new directory under the system's temporary directory, removed at the end.
class Win32Files : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        dir_ = (std::filesystem::temp_directory_path() / ("rrc-win32-" + std::to_string(random()))).string();
        ASSERT_TRUE(std::filesystem::create_directory(dir_));
    }
    void TearDown() override {
        for (int number : {8, 10, 11}) textio::discard_unit(textio::find_unit(number));
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string file(const std::string& name) const { return dir_ + "\\" + name; }
    static int open(int unit, const std::string& name) {
        return textio::open_unit(unit, name.data(), name.size(), textio::OpenStatus::unknown, true);
    }
    static int write_line(int unit) { return textio::start_list_write(unit, textio::int32_item(1, true), true); }
    std::string dir_;
};

TEST_F(Win32Files, HandleKindsOfDiskFilePipeAndNullDevice) {
    platform::OpenResult disk = platform::open_file(file("kind.txt"), platform::OpenMode::read_write_deny_writers);
    ASSERT_EQ(disk.failure, platform::OpenFailure::none);
    EXPECT_EQ(platform::handle_kind(disk.handle), platform::HandleKind::disk_file);
    platform::close(disk.handle);

    HANDLE read_end, write_end;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
    EXPECT_EQ(platform::handle_kind(reinterpret_cast<platform::Handle>(read_end)), platform::HandleKind::pipe);
    ::CloseHandle(read_end);
    ::CloseHandle(write_end);

    // NUL is a character device without a console mode: not the console.
    platform::OpenResult null_device = platform::open_device("NUL");
    ASSERT_EQ(null_device.failure, platform::OpenFailure::none);
    EXPECT_EQ(::GetFileType(reinterpret_cast<HANDLE>(null_device.handle)), static_cast<DWORD>(FILE_TYPE_CHAR));
    EXPECT_EQ(platform::handle_kind(null_device.handle), platform::HandleKind::pipe);
    EXPECT_EQ(platform::write(null_device.handle, "x\r\n", 3), 0);
    platform::close(null_device.handle);
}

TEST_F(Win32Files, ConsoleBuffersAreTheConsole) {
    if (!win32_test::has_console()) GTEST_SKIP() << "no console: run with a terminal on standard input";
    for (const char* name : {"CONIN$", "CONOUT$"}) {
        HANDLE console = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(console, INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(platform::handle_kind(reinterpret_cast<platform::Handle>(console)), platform::HandleKind::console)
            << name;
        ::CloseHandle(console);
    }
}

// Key presses put into the console's input buffer, as if typed.
void type_into(HANDLE input, const std::string& text) {
    std::vector<INPUT_RECORD> records;
    for (char c : text) {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.wVirtualKeyCode = c == '\r' ? VK_RETURN : 0;
        record.Event.KeyEvent.uChar.AsciiChar = c;
        record.Event.KeyEvent.bKeyDown = TRUE;
        records.push_back(record);
        record.Event.KeyEvent.bKeyDown = FALSE;
        records.push_back(record);
    }
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputA(input, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
}

// A console read gives one typed line with its CR LF; through the console
// input unit a name fills its field and Ctrl-Z alone on a line is the end
// of input.
TEST(Win32Console, TypedLinesEndInCrLfAndCtrlZAloneEndsTheInput) {
    if (!win32_test::has_console()) GTEST_SKIP() << "no console: run with a terminal on standard input";
    HANDLE input = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::SetConsoleMode(input, ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT));
    ::FlushConsoleInputBuffer(input);
    const platform::Handle handle = reinterpret_cast<platform::Handle>(input);

    type_into(input, "two words\r");
    char buffer[64];
    platform::ReadResult read = platform::read(handle, buffer, sizeof buffer);
    ASSERT_EQ(read.status, platform::ReadStatus::ok);
    EXPECT_EQ(std::string(buffer, read.count), "two words\r\n");

    type_into(input, "  list.txt\r\x1a\r");
    textio::connect_console_input_to(handle);
    char field[70];
    EXPECT_EQ(textio::read_text_field(textio::console_input_unit, field, sizeof field, sizeof field, true), 0);
    EXPECT_EQ(std::string(field, sizeof field), "  list.txt" + std::string(60, ' '));
    EXPECT_EQ(textio::read_text_field(textio::console_input_unit, field, sizeof field, sizeof field, true), 24);
    textio::connect_console_input_to(platform::standard_input());
    ::CloseHandle(input);
}

TEST_F(Win32Files, SecondWriterOfTheSameFileIsReadOnly) {
    const std::string name = file("same.txt");
    // The system's share modes: a second read-write open is refused, a
    // read-only one beside the writer is not.
    platform::OpenResult first = platform::open_file(name, platform::OpenMode::read_write_deny_writers);
    ASSERT_EQ(first.failure, platform::OpenFailure::none);
    platform::OpenResult second = platform::open_file(name, platform::OpenMode::read_write_deny_writers);
    EXPECT_EQ(second.failure, platform::OpenFailure::sharing_violation);
    EXPECT_EQ(second.system_error, ERROR_SHARING_VIOLATION);
    platform::OpenResult reader = platform::open_file(name, platform::OpenMode::read_only);
    ASSERT_EQ(reader.failure, platform::OpenFailure::none);
    platform::close(reader.handle);
    platform::close(first.handle);

    // Through OPEN: unit 8 on unit 10's file is connected read-only and its
    // first write is error 47; unit 10 writes on.
    ASSERT_EQ(open(10, name), 0);
    ASSERT_EQ(open(8, name), 0);
    EXPECT_EQ(write_line(10), 0);
    EXPECT_EQ(write_line(8), 47);
    EXPECT_EQ(write_line(10), 0);
}

TEST_F(Win32Files, ExistingFileIsCutBehindTheFirstRecord) {
    const std::string name = file("old.txt");
    std::string old(100000, 'x');
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD put = 0;
    ASSERT_TRUE(::WriteFile(h, old.data(), static_cast<DWORD>(old.size()), &put, nullptr));
    ::CloseHandle(h);
    ASSERT_EQ(open(10, name), 0);
    ASSERT_EQ(write_line(10), 0);
    std::uintmax_t record = std::filesystem::file_size(name);
    EXPECT_LT(record, 100u);
    ASSERT_EQ(write_line(10), 0);
    EXPECT_EQ(std::filesystem::file_size(name), 2 * record);
}

// The conditions of the open failures and the numbers OPEN gives them.
TEST_F(Win32Files, OpenFailuresMapToTheirErrorNumbers) {
    std::filesystem::create_directory(file("sub"));
    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {
        {file("nodir\\x.txt"), 29},                 // ERROR_PATH_NOT_FOUND
        {file("a*b.txt"), 43},                      // ERROR_INVALID_NAME
        {file("a?b.txt"), 43},                      // ERROR_INVALID_NAME
        {file("sub"), 9},                           // a directory: ERROR_ACCESS_DENIED
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open(11, c.name), c.error) << c.name;
        textio::discard_unit(textio::find_unit(11));
    }
    // OPEN keeps 256 characters of a name; longer than MAX_PATH reaches the
    // system only from the layer's own callers.
    platform::OpenResult long_name =
        platform::open_file(file(std::string(300, 'n') + ".txt"), platform::OpenMode::read_write_deny_writers);
    EXPECT_EQ(long_name.failure, platform::OpenFailure::invalid_name);
    EXPECT_EQ(long_name.system_error, ERROR_FILENAME_EXCED_RANGE);
}

// Every code of OPEN's error table, including those wine never gives (a
// missing drive is ERROR_PATH_NOT_FOUND there, and a write-protected medium
// needs one).
TEST(Win32OpenFailure, SystemCodesMapToTheConditionsOfTheErrorTable) {
    using platform::OpenFailure;
    struct Case {
        unsigned long code;
        OpenFailure failure;
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, OpenFailure::not_found},      {ERROR_PATH_NOT_FOUND, OpenFailure::not_found},
        {ERROR_INVALID_NAME, OpenFailure::invalid_name},     {ERROR_BAD_PATHNAME, OpenFailure::invalid_name},
        {ERROR_FILENAME_EXCED_RANGE, OpenFailure::invalid_name}, {ERROR_FILE_EXISTS, OpenFailure::exists},
        {ERROR_ALREADY_EXISTS, OpenFailure::exists},         {ERROR_ACCESS_DENIED, OpenFailure::access_denied},
        {ERROR_WRITE_PROTECT, OpenFailure::access_denied},   {ERROR_SHARING_VIOLATION, OpenFailure::sharing_violation},
        {ERROR_INVALID_DRIVE, OpenFailure::no_device},       {ERROR_BAD_UNIT, OpenFailure::no_device},
        {ERROR_NOT_READY, OpenFailure::no_device},           {ERROR_TOO_MANY_OPEN_FILES, OpenFailure::other},
        {ERROR_DISK_FULL, OpenFailure::other},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::open_failure_of(c.code), c.failure) << c.code;
}

TEST_F(Win32Files, AbsoluteNamesAreFormedFromTheWorkingDirectory) {
    char directory[MAX_PATH + 1];
    DWORD length = ::GetCurrentDirectoryA(sizeof directory, directory);
    ASSERT_GT(length, 0u);
    std::string here(directory, length);
    if (here.back() != '\\') here += '\\';
    EXPECT_EQ(platform::absolute_path("out.txt"), here + "out.txt");
    EXPECT_EQ(platform::absolute_path("a\\..\\b.txt"), here + "b.txt");
    EXPECT_EQ(platform::absolute_path("C:\\x\\.\\y.txt"), "C:\\x\\y.txt");
    EXPECT_EQ(platform::absolute_path(""), "");
}

TEST(Win32SystemText, EndsWithCarriageReturnLineFeedOrIsMissing) {
    for (int code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_TOO_MANY_OPEN_FILES}) {
        std::optional<std::string> text = platform::system_error_text(code);
        ASSERT_TRUE(text.has_value()) << code;
        ASSERT_GE(text->size(), 3u) << code;
        EXPECT_EQ(text->substr(text->size() - 2), "\r\n") << code;
        EXPECT_EQ(text->find_first_of("\r\n"), text->size() - 2) << *text;
    }
    // A code the system has no text for: the caller writes its own line.
    EXPECT_FALSE(platform::system_error_text(0x2000ABCD).has_value());
}

TEST(Win32Stack, WalkFromHereNamesThisImageThenTheSystemLibraries) {
    std::uintptr_t pcs[64];
    int count = platform::capture_stack(nullptr, pcs, 64);
    ASSERT_GE(count, 2);
    EXPECT_EQ(lower(platform::image_name_of(pcs[0])), "win32_platform_tests.exe");
    // The walk leaves this image for the system's start-up code, and stops.
    EXPECT_NE(lower(platform::image_name_of(pcs[count - 1])), "win32_platform_tests.exe");
    for (int i = 0; i < count; ++i) EXPECT_NE(pcs[i], 0u);

    FARPROC in_kernel32 = ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetTickCount");
    ASSERT_NE(in_kernel32, nullptr);
    EXPECT_EQ(lower(platform::image_name_of(reinterpret_cast<std::uintptr_t>(in_kernel32))), "kernel32.dll");
    // Cut to the buffer, without directory; nothing for an address in no image.
    char cut[5];
    EXPECT_EQ(platform::image_name_of(pcs[0], cut, sizeof cut), 4u);
    EXPECT_EQ(lower(cut), "win3");
    EXPECT_EQ(platform::image_name_of(16), "");
}

TEST(Win32FloatingPoint, ModeSetsFlushToZeroDenormalsAreZeroAndMasks) {
    unsigned saved = _mm_getcsr();
    _mm_setcsr(0x1F80u & ~(1u << 9));  // divide-by-zero unmasked
    platform::set_floating_point_mode();
    EXPECT_EQ(_mm_getcsr() & 0xFFC0u, 0x8000u | 0x0040u | 0x1F80u);
    volatile float tiny = 1e-38f;
    volatile float smaller = tiny / 1e4f;  // a subnormal result is flushed to zero
    EXPECT_EQ(smaller, 0.0f);
    volatile double zero = 0.0;
    volatile double quotient = 1.0 / zero;  // masked: no trap
    EXPECT_TRUE(quotient > 1e308);
    platform::clear_floating_point_status();
    EXPECT_EQ(_mm_getcsr() & 0x3Fu, 0u);
    _mm_setcsr(saved);
}

}  // namespace
