// The POSIX platform layer's sets of outputs: a rename that fails after
// another succeeded, which no run of rrc can be made to meet at will.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/platform.h"
#include "scratch_directory.h"

namespace {

class PlatformOutputs : public test_support::ScratchDirectory {
protected:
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
};

// The third name became a directory after it was opened: its rename fails
// once the first two are in place, and the failure says so.
TEST_F(PlatformOutputs, ARenameThatFailsAfterOthersNamesItsIndexAndLeavesNoTemporaryFile) {
    const char* const files[3] = {"a", "b", "c"};
    for (const char* name : files) put_content(path(name), "old");
    platform::Output outputs[3];
    open_and_write(outputs, files);
    std::filesystem::remove(path("c"));
    std::filesystem::create_directories(path("c/inside"));
    const platform::OutputsFailure failure = platform::finish_outputs(outputs, 3);
    EXPECT_EQ(failure.code, EISDIR);
    EXPECT_EQ(failure.index, 2u);
    EXPECT_TRUE(failure.renaming);
    EXPECT_EQ(content_of(path("a")), "new a");
    EXPECT_EQ(content_of(path("b")), "new b");
    EXPECT_EQ(names(), (std::set<std::string>{"a", "b", "c"}));
}

}  // namespace
