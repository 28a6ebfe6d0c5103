/*
 * Checks how names become connected units and how units are shared between threads. Device names
 * are first matched on their own, without opening anything. The OpenUnit tests then pass
 * blank-padded names to open_unit, look the unit up by number and write records through it,
 * comparing its flags with what is on disk. The last tests take and release the console output
 * unit, which is shared by the whole process, so they must leave it as they found it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "textio/device_names.h"
#include "textio/units.h"

namespace {

using textio::DeviceTarget;

struct DeviceCase {
    const char* name;
    DeviceTarget target;
    const char* unit_name;
    const char* device_name;
};

TEST(DeviceNames, FollowTheTableAndItsExtensionRules) {
    const DeviceCase cases[] = {
        {"CON", DeviceTarget::standard_output, "CON", ""},
        {"con", DeviceTarget::standard_output, "CON", ""},
        {"con.txt", DeviceTarget::standard_output, "CON", ""},
        {"CONOUT$", DeviceTarget::standard_output, "CONOUT$", ""},
        {"conout$.txt", DeviceTarget::none, "", ""},
        {"CONIN$", DeviceTarget::standard_input, "CONIN$", ""},
        {"conin$.dat", DeviceTarget::none, "", ""},
        {"USER", DeviceTarget::standard_output, "CON", ""},
        {"user.dat", DeviceTarget::none, "", ""},
        {"ERR", DeviceTarget::standard_error, "ERR", ""},
        {"err.log", DeviceTarget::none, "", ""},
        {"NUL", DeviceTarget::opened_by_name, "NUL", "NUL"},
        {"nul.dat", DeviceTarget::opened_by_name, "NUL", "NUL"},
        {"aux", DeviceTarget::opened_by_name, "AUX", "COM1"},
        {"LINE", DeviceTarget::opened_by_name, "LINE", "COM1"},
        {"line.dat", DeviceTarget::none, "", ""},
        {"lpt1.txt", DeviceTarget::none, "", ""},
        {"LPT2", DeviceTarget::opened_by_name, "LPT2", "LPT2"},
        {"com3.x", DeviceTarget::opened_by_name, "COM3", "COM3"},
        {"prn.", DeviceTarget::opened_by_name, "PRN", "PRN"},
        {"console", DeviceTarget::none, "", ""},
        {"nul.tar.gz", DeviceTarget::none, "", ""},
        {"out.txt", DeviceTarget::none, "", ""},
    };
    for (const DeviceCase& c : cases) {
        textio::DeviceMatch match = textio::match_device_name(c.name);
        EXPECT_EQ(match.target, c.target) << c.name;
        EXPECT_EQ(match.unit_name, c.unit_name) << c.name;
        EXPECT_EQ(match.device_name, c.device_name) << c.name;
    }
}

// Runs each test in a fresh directory of its own.
class OpenUnit : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/rrcdesign-units-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a
        // literal.
        dir_ = mkdtemp(pattern);
        old_dir_ = std::filesystem::current_path();
        // Relative names in the tests resolve against the working directory, which belongs to the
        // whole process, so the old one is kept for TearDown.
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Units are dropped before their files are removed. A number the test never opened gives a
        // null unit here, so discard_unit has to accept null.
        for (int number : {20, 21, 22}) textio::discard_unit(textio::find_unit(number));
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }
    static int open(int number, const std::string& name) {
        std::string field = name;
        // The name arrives as a field of 70 characters filled with blanks, not as a terminated
        // string; a name longer than 70 would be cut. Since the length is passed along, a NUL
        // inside the name survives.
        field.resize(70, ' ');
        return textio::open_unit(number, field.data(), field.size(), textio::OpenStatus::unknown, true);
    }
    static std::string content(const std::string& path) {
        // Binary mode keeps CR LF as written, so sizes and contents compare byte for byte. A
        // missing file reads as empty text.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir_;
    std::filesystem::path old_dir_;
};

TEST_F(OpenUnit, TrimsBlanksAndNamesTheUnitByItsAbsolutePath) {
    ASSERT_EQ(open(20, "  out.txt"), 0);
    textio::Unit* unit = textio::find_unit(20);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->name, dir_ + "/out.txt");
    EXPECT_TRUE(unit->disk_file);
    EXPECT_TRUE(unit->truncate_at_first_write);
    EXPECT_FALSE(unit->read_only);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/out.txt"));
}

TEST_F(OpenUnit, CutsAnExistingFileBehindTheFirstRecordOnly) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the unit opens it.
    std::ofstream(dir_ + "/old.txt") << std::string(1000, 'x');
    ASSERT_EQ(open(20, "old.txt"), 0);
    EXPECT_EQ(content(dir_ + "/old.txt").size(), 1000u) << "opening must not shorten";
    textio::Unit* unit = textio::find_unit(20);
    ASSERT_EQ(textio::put_record(*unit, "ab\r\n", 4), 0);
    // The first record cuts 1000 bytes down to its own 4; the second must only append, giving 8.
    EXPECT_EQ(content(dir_ + "/old.txt"), "ab\r\n");
    ASSERT_EQ(textio::put_record(*unit, "cd\r\n", 4), 0);
    EXPECT_EQ(content(dir_ + "/old.txt"), "ab\r\ncd\r\n");
}

TEST_F(OpenUnit, ASecondWriterOfTheSameFileIsReadOnly) {
    ASSERT_EQ(open(20, "same.txt"), 0);
    // The second open succeeds all the same; the conflict shows only in read_only and in error 47
    // at the first write.
    ASSERT_EQ(open(21, "same.txt"), 0);
    EXPECT_FALSE(textio::find_unit(20)->read_only);
    EXPECT_TRUE(textio::find_unit(21)->read_only);
    EXPECT_EQ(textio::put_record(*textio::find_unit(21), "x\r\n", 3), 47);
    EXPECT_EQ(textio::put_record(*textio::find_unit(20), "x\r\n", 3), 0);
}

TEST_F(OpenUnit, MapsFailuresToErrorNumbersAndLeavesNoUnit) {
    std::filesystem::create_directory(dir_ + "/adir");
    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {
        {"", 29},
        {"nodir/x.txt", 29},
        {"adir", 9},
        {std::string("a\0b", 3), 43},
    };
    // Unit 22 is reused for each case, which relies on a failed open leaving nothing connected.
    // The empty name reaches open_unit as 70 blanks, and the name with a NUL needs the length
    // given to its constructor, or it would end at "a".
    for (const Case& c : cases) {
        EXPECT_EQ(open(22, c.name), c.error) << c.name;
        EXPECT_EQ(textio::find_unit(22), nullptr) << c.name;
    }
}

TEST_F(OpenUnit, ConnectsStandardStreamDevicesWithoutOpening) {
    ASSERT_EQ(open(20, "con.txt"), 0);
    textio::Unit* unit = textio::find_unit(20);
    EXPECT_EQ(unit->name, "CON");
    EXPECT_TRUE(unit->standard_handle);
    EXPECT_EQ(unit->handle, platform::standard_output());
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/con.txt"));
    ASSERT_EQ(open(21, "NUL"), 0);
    EXPECT_EQ(textio::put_record(*textio::find_unit(21), "gone\r\n", 6), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/NUL"));
}

TEST(Units, TheSameThreadCannotTakeAUnitTwice) {
    textio::Unit* unit = nullptr;
    ASSERT_EQ(textio::acquire_unit(textio::console_output_unit, &unit), 0);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->name, "CONOUT$");
    textio::Unit* again = nullptr;
    // Waiting here would never end, since the holder is the waiting thread itself; error 40 is
    // returned instead.
    EXPECT_EQ(textio::acquire_unit(textio::console_output_unit, &again), 40);
    textio::release_unit(unit);
    ASSERT_EQ(textio::acquire_unit(textio::console_output_unit, &again), 0);
    textio::release_unit(again);
}

// Another thread waits while the unit is held, takes it once it is given
// back, and sees what the holder did to it meanwhile.
TEST(Units, AnotherThreadWaitsForTheUnitAndFindsItAsLeft) {
    textio::Unit* unit = nullptr;
    ASSERT_EQ(textio::acquire_unit(textio::console_output_unit, &unit), 0);
    std::atomic<int> taken{0};
    std::atomic<int> width_seen{0};
    std::thread other([&] {
        textio::Unit* mine = nullptr;
        // Leaving early keeps taken at 0, so a failed acquire shows up in the check after the
        // join.
        if (textio::acquire_unit(textio::console_output_unit, &mine) != 0) return;
        width_seen = mine->out.line_width;
        taken = 1;
        textio::release_unit(mine);
    });
    // The pause gives the other thread time to reach acquire_unit. If it starts later, the check
    // below still passes, so a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This must not be an ASSERT: returning here would destroy a joinable thread, which terminates
    // the program.
    EXPECT_EQ(taken.load(), 0);
    const int width = unit->out.line_width;
    // The change is made while the unit is still held, so the other thread must read width + 1
    // once it gets the unit.
    unit->out.line_width = width + 1;
    textio::release_unit(unit);
    other.join();
    EXPECT_EQ(taken.load(), 1);
    EXPECT_EQ(width_seen.load(), width + 1);
    // The other thread has been joined, so the width can be put back without taking the unit
    // again.
    unit->out.line_width = width;
}

}  // namespace
