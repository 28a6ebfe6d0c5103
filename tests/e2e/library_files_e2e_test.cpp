// The design library's three files in memory are the dialogue program's
// files, byte for byte: the real binary runs the dialogue in a temporary
// directory, and the library designs from the same texts, converted as a
// front end converts them.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "design/design.h"
#include "design/files.h"
#include "run_program.h"
#include "textio/format/text_to_number.h"

namespace {

struct Case {
    const char* FS;
    std::int64_t M;
    std::int64_t L;
    const char* ALPHA;
};

float single_of(const char* text) {
    float value = 0.0f;
    EXPECT_EQ(textio::text_to_real(text, std::char_traits<char>::length(text), 4, &value), 0) << text;
    return value;
}

std::string bytes_of(const design::Design& d, design::File file) {
    design::FileBytes bytes;
    EXPECT_EQ(design::file_bytes(d, file, bytes), design::Status::ok);
    return std::string(bytes.view());
}

TEST(LibraryFiles, AreTheDialogueFilesByteForByte) {
    const Case cases[] = {
        {"2400", 4, 8, "0.25"},          // the typical design
        {"2400", 16, 32, "0.25"},        // the largest
        {"2400", 4, 8, "0"},             // ALPHA = 0
        {"2400", 4, 8, "1"},             // ALPHA = 1
        {"9600", 1, 16, "0.35"},         // M = 1
        {"2400", 32, 1, "0.22"},         // L = 1
        {"1", 1, 512, "0.5"},            // every tap a side in one subfilter
        {"2400", 512, 1, "0.125"},       // 512 subfilters
        {"2400.1", 3, 7, "0.3"},         // FS and ALPHA not exact in binary
        {"1e-30", 16, 32, "0.25"},       // the smallest FS
        {"1e30", 4, 8, "1.17549435E-38"},  // the largest FS, the least normal ALPHA
        {"4800", 6, 8, "0.375"},         // singular taps at |t| = 2/3
    };
    const std::unique_ptr<design::Design> d = design::new_design();
    ASSERT_TRUE(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FS " << c.FS << " M " << c.M << " L " << c.L << " ALPHA " << c.ALPHA);
        e2e::TempDir dir;
        const e2e::RunResult run = e2e::run_program(
            dir.path(), e2e::answers("list.txt", "poly.txt", "resp.txt", c.FS, std::to_string(c.M),
                                     std::to_string(c.L), c.ALPHA));
        ASSERT_EQ(run.status, 0) << run.err;

        const design::Values values{single_of(c.FS), c.M, c.L, single_of(c.ALPHA)};
        ASSERT_FALSE(design::check_values(values).refused());
        ASSERT_EQ(design::compute_design(values, *d), design::Status::ok);
        // EXPECT_TRUE on the comparison: a failure would print two large files.
        const std::string list = bytes_of(*d, design::File::list);
        EXPECT_EQ(list.size(), static_cast<std::size_t>(d->tap_count()) * 50u);
        EXPECT_TRUE(list == e2e::read_file(dir.file("list.txt")));
        EXPECT_TRUE(bytes_of(*d, design::File::subfilters) == e2e::read_file(dir.file("poly.txt")));
        EXPECT_TRUE(bytes_of(*d, design::File::response) == e2e::read_file(dir.file("resp.txt")));
    }
}

}  // namespace
