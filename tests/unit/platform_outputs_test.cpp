// The POSIX platform layer's sets of outputs: a rename that fails after
// another succeeded, which no run of rrc can be made to meet at will.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/platform.h"

namespace {

class PlatformOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/platform-outputs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string content_of(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) found.insert(entry.path().filename());
        return found;
    }
    void open_and_write(platform::Output* outputs, const char* const* files) const {
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(platform::open_output(path(files[i]), &outputs[i]), 0) << files[i];
            const std::string text = std::string("new ") + files[i];
            ASSERT_EQ(platform::write_output(&outputs[i], text.data(), text.size()), 0) << files[i];
        }
    }
    std::string dir_;
};

// The third name became a directory after it was opened: its rename fails
// once the first two are in place, and the failure says so.
TEST_F(PlatformOutputs, ARenameThatFailsAfterOthersNamesItsIndexAndLeavesNoTemporaryFile) {
    const char* const files[3] = {"a", "b", "c"};
    for (const char* name : files) put(name, "old");
    platform::Output outputs[3];
    open_and_write(outputs, files);
    std::filesystem::remove(path("c"));
    std::filesystem::create_directories(path("c/inside"));
    const platform::OutputsFailure failure = platform::finish_outputs(outputs, 3);
    EXPECT_EQ(failure.code, EISDIR);
    EXPECT_EQ(failure.index, 2u);
    EXPECT_TRUE(failure.renaming);
    EXPECT_EQ(content_of("a"), "new a");
    EXPECT_EQ(content_of("b"), "new b");
    EXPECT_EQ(names(), (std::set<std::string>{"a", "b", "c"}));
}

}  // namespace
