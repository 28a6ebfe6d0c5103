// The POSIX platform layer: handle kinds, reading and writing, opening files
// and devices, absolute names and the system's error texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "scratch_directory.h"

namespace {

using platform::OpenFailure;
using platform::OpenMode;

class PlatformFiles : public test_support::ScratchDirectory {};

TEST_F(PlatformFiles, HandleKindsFollowWhatTheHandleIs) {
    int file = open(path("f").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    EXPECT_EQ(platform::handle_kind(file), platform::HandleKind::disk_file);
    close(file);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(platform::handle_kind(ends[0]), platform::HandleKind::pipe);
    EXPECT_EQ(platform::handle_kind(ends[1]), platform::HandleKind::pipe);
    close(ends[0]);
    close(ends[1]);

    int null_device = open("/dev/null", O_RDWR);
    ASSERT_GE(null_device, 0);
    // The null device is a character device but no terminal, and it counts as a pipe; the console
    // kind is expected for the terminal below.
    EXPECT_EQ(platform::handle_kind(null_device), platform::HandleKind::pipe);
    close(null_device);

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The terminal side can be opened only after grantpt and unlockpt. Where no pseudo-terminal is
    // to be had the test is skipped from here, after the file, pipe and null device checks have
    // run.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal here";
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    EXPECT_EQ(platform::handle_kind(terminal), platform::HandleKind::console);
    close(terminal);
    close(master);
}

TEST_F(PlatformFiles, ReadAndWriteThroughAPipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Five bytes fit in the pipe's own buffer, so one thread can write first and read afterwards
    // without blocking.
    ASSERT_EQ(platform::write(ends[1], "abc\r\n", 5), 0);
    // With the write end still open the second read below would wait for more data instead of
    // reporting the end.
    close(ends[1]);
    char buffer[16];
    platform::ReadResult first = platform::read(ends[0], buffer, sizeof buffer);
    EXPECT_EQ(first.status, platform::ReadStatus::ok);
    ASSERT_EQ(first.count, 5u);
    EXPECT_EQ(std::string(buffer, 5), "abc\r\n");
    // The end of the data is not a failure: the status stays ok and the count is 0.
    platform::ReadResult end = platform::read(ends[0], buffer, sizeof buffer);
    EXPECT_EQ(end.status, platform::ReadStatus::ok);
    EXPECT_EQ(end.count, 0u);
    close(ends[0]);
}

TEST_F(PlatformFiles, FailuresCarryTheSystemCode) {
    // Writing to a pipe nobody reads: EPIPE comes back instead of a signal.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    // The default action of SIGPIPE would end the whole test process, so it is ignored before the
    // write. The former action is saved in before and put back afterwards for the other tests.
    sigaction(SIGPIPE, &ignore, &before);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_EQ(platform::write(ends[1], "x", 1), EPIPE);
    close(ends[1]);
    sigaction(SIGPIPE, &before, nullptr);

    int write_only = open(path("w").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(write_only, 0);
    char buffer[4];
    platform::ReadResult result = platform::read(write_only, buffer, sizeof buffer);
    EXPECT_EQ(result.status, platform::ReadStatus::failed);
    EXPECT_EQ(result.system_error, EBADF);
    close(write_only);
    // Nothing has been opened since the close above, so the number is still unused and closing it
    // again must give EBADF.
    EXPECT_EQ(platform::close(write_only), EBADF);
}

TEST_F(PlatformFiles, ReadWriteOpenKeepsContentUntilTheEndIsSet) {
    put_content(path("old"), std::string(100, 'x'));
    platform::OpenResult opened = platform::open_file(path("old"), OpenMode::read_write_deny_writers);
    ASSERT_EQ(opened.failure, OpenFailure::none);
    EXPECT_EQ(content_of(path("old")), std::string(100, 'x'));
    ASSERT_EQ(platform::write(opened.handle, "new\r\n", 5), 0);
    // Opening does not truncate, and the first write starts at offset 0: 5 of the 100 old bytes
    // are replaced and 95 remain.
    EXPECT_EQ(content_of(path("old")), "new\r\n" + std::string(95, 'x'));
    // The end is set at the current position, which is 5 after the write, so the 95 old bytes go.
    ASSERT_EQ(platform::set_end_of_file(opened.handle), 0);
    EXPECT_EQ(content_of(path("old")), "new\r\n");
    // From position 5 back by 2 is 3, the CR. The "!" replaces it and the LF after it stays,
    // giving "new!\n".
    ASSERT_EQ(platform::seek_relative(opened.handle, -2), 0);
    ASSERT_EQ(platform::write(opened.handle, "!", 1), 0);
    EXPECT_EQ(content_of(path("old")), "new!\n");
    EXPECT_EQ(platform::close(opened.handle), 0);

    platform::OpenResult created = platform::open_file(path("created"), OpenMode::read_write_deny_writers);
    ASSERT_EQ(created.failure, OpenFailure::none);
    EXPECT_TRUE(std::filesystem::is_regular_file(path("created")));
    EXPECT_EQ(std::filesystem::file_size(path("created")), 0u);
    platform::close(created.handle);
}

TEST_F(PlatformFiles, SecondWriterIsRefusedButReadersAreNot) {
    platform::OpenResult first = platform::open_file(path("shared"), OpenMode::read_write_deny_writers);
    ASSERT_EQ(first.failure, OpenFailure::none);

    // The refusal has to work between two opens in one process as well; traditional fcntl record
    // locks belong to the process and would not conflict here.
    platform::OpenResult second = platform::open_file(path("shared"), OpenMode::read_write_deny_writers);
    EXPECT_EQ(second.failure, OpenFailure::sharing_violation);
    EXPECT_EQ(second.handle, platform::no_handle);

    platform::OpenResult reader = platform::open_file(path("shared"), OpenMode::read_only);
    ASSERT_EQ(reader.failure, OpenFailure::none);

    // Another process running the same code is refused the same way.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::OpenResult other = platform::open_file(path("shared"), OpenMode::read_write_deny_writers);
        platform::OpenResult other_reader = platform::open_file(path("shared"), OpenMode::read_only);
        // The child reports through its exit status and leaves by _exit. Returning from the test
        // instead would run the teardown in the child and remove the directory the parent is still
        // using.
        _exit(other.failure == OpenFailure::sharing_violation && other_reader.failure == OpenFailure::none ? 0 : 1);
    }
    int wait_status = 0;
    ASSERT_EQ(waitpid(child, &wait_status, 0), child);
    // The exit status has a meaning only if the child ended normally, so WIFEXITED is tested
    // first.
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);

    // A reader does not keep a writer out; the writer's close lets the next in.
    platform::close(first.handle);
    platform::OpenResult next = platform::open_file(path("shared"), OpenMode::read_write_deny_writers);
    EXPECT_EQ(next.failure, OpenFailure::none);
    platform::close(next.handle);
    platform::close(reader.handle);
}

TEST_F(PlatformFiles, OpenFailuresAreMappedToTheirConditions) {
    put_content(path("plain"), "x");
    // 300 characters exceed the usual limit of 255 for one component of a name.
    std::string long_component(300, 'n');
    struct Case {
        std::string name;
        OpenFailure failure;
    };
    // The failure given is the one for a read-write open. A regular file in the middle of a path
    // counts as not found, like a missing directory. A directory is refused in both modes,
    // although POSIX open would accept it for reading. The explicit length 3 keeps the NUL inside
    // the name; without it the string would end at "a".
    const Case cases[] = {
        {path("missing"), OpenFailure::none},  // created by read-write, missing for read-only
        {path("nodir/x.txt"), OpenFailure::not_found},
        {path("plain/x.txt"), OpenFailure::not_found},
        {dir_, OpenFailure::access_denied},
        {std::string("a\0b", 3), OpenFailure::invalid_name},
        {"", OpenFailure::not_found},
        {path(long_component), OpenFailure::invalid_name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read-only has to come first: the read-write open creates path("missing"), and a
        // read-only open after it would succeed instead of giving not_found.
        platform::OpenResult read_only = platform::open_file(c.name, OpenMode::read_only);
        platform::OpenResult read_write = platform::open_file(c.name, OpenMode::read_write_deny_writers);
        EXPECT_EQ(read_write.failure, c.failure);
        EXPECT_EQ(read_only.failure, c.failure == OpenFailure::none ? OpenFailure::not_found : c.failure);
        if (read_write.failure == OpenFailure::none) platform::close(read_write.handle);
    }

    // A loop of links is none of the named conditions: its code is kept.
    ASSERT_EQ(symlink(path("loop").c_str(), path("loop").c_str()), 0);
    platform::OpenResult loop = platform::open_file(path("loop"), OpenMode::read_write_deny_writers);
    EXPECT_EQ(loop.failure, OpenFailure::other);
    EXPECT_EQ(loop.system_error, ELOOP);
}

TEST_F(PlatformFiles, DevicesOpenByTheirNames) {
    // Case does not matter, and neither does an extension: "Nul.dat" is still the null device.
    for (const char* name : {"NUL", "nul", "Nul.dat"}) {
        SCOPED_TRACE(name);
        platform::OpenResult opened = platform::open_device(name);
        ASSERT_EQ(opened.failure, OpenFailure::none);
        EXPECT_EQ(platform::write(opened.handle, "gone\r\n", 6), 0);
        EXPECT_EQ(platform::handle_kind(opened.handle), platform::HandleKind::pipe);
        // Blocking again after the non-waiting open.
        EXPECT_EQ(fcntl(static_cast<int>(opened.handle), F_GETFL) & O_NONBLOCK, 0);
        platform::close(opened.handle);
    }
    EXPECT_EQ(platform::open_device("XYZ").failure, OpenFailure::no_device);
    EXPECT_EQ(platform::open_device("").failure, OpenFailure::no_device);
    // LPT4 is tied to /dev/lp3, one number lower, and the expectation holds only on a machine
    // without that device.
    if (access("/dev/lp3", F_OK) != 0) {
        EXPECT_EQ(platform::open_device("LPT4").failure, OpenFailure::no_device);
    }
}

TEST(AbsolutePath, IsFormedLexicallyAgainstTheWorkingDirectory) {
    char directory[4096];
    ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
    std::string here = directory;
    std::string parent = here.substr(0, here.rfind('/'));
    // With a working directory directly under the root, such as "/x", the part before the last
    // slash is empty and the parent is the root itself.
    if (parent.empty()) parent = "/";
    struct Case {
        std::string name;
        std::string absolute;
    };
    // The names are worked out as text, so "nodir" need not exist for "nodir/.." to vanish. A ".."
    // at the root is dropped, a trailing slash and a blank inside a name are kept, and an empty
    // name stays empty.
    const Case cases[] = {
        {"", ""},
        {"out.txt", here + "/out.txt"},
        {"./a//b/./c.txt", here + "/a/b/c.txt"},
        {"nodir/../x.txt", here + "/x.txt"},
        {"..", parent},
        {"/x//y/./z/..", "/x/y"},
        {"/../..", "/"},
        {"/", "/"},
        {"/tmp/dir/", "/tmp/dir/"},
        {"out .txt", here + "/out .txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::absolute_path(c.name), c.absolute) << c.name;
}

// What is opened for a name: its dots resolved as text, a relative name
// staying relative, so that it is the file absolute_path shows.
TEST(OpeningPath, ResolvesDotsAsTextAndKeepsARelativeNameRelative) {
    struct Case {
        std::string name;
        std::string opened;
    };
    // In "a/../../x.txt" the first ".." cancels "a" and the second has nothing left to cancel, so
    // it stays: "../x.txt". In the absolute "/a/../../x" it is dropped at the root. "a/.." becomes
    // "." because an empty name would not mean the current directory.
    const Case cases[] = {
        {"link/../x.txt", "x.txt"}, {"a/./b//c.txt", "a/b/c.txt"}, {"a/../../x.txt", "../x.txt"},
        {"../../x", "../../x"},     {"a/..", "."},                 {"./", "./"},
        {"dir/", "dir/"},           {"/a/../../x", "/x"},          {"/", "/"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        const std::size_t length = platform::opening_path(c.name, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, length), c.opened) << c.name;
    }
    char small[4];
    // A name that does not fit gives length 0 rather than a shortened name, which could open a
    // different file.
    EXPECT_EQ(platform::opening_path("long.txt", small, sizeof small), 0u);
}

TEST(SystemErrorText, IsTheSystemsTextEndedByCrLf) {
    EXPECT_EQ(platform::system_error_text(ENOENT), std::optional<std::string>("No such file or directory\r\n"));
    EXPECT_EQ(platform::system_error_text(ENOSPC), std::optional<std::string>("No space left on device\r\n"));
    // A code the system does not know gives no text at all, where strerror would typically supply
    // an "Unknown error" line.
    EXPECT_EQ(platform::system_error_text(99999), std::nullopt);
    EXPECT_EQ(platform::system_error_text(-3), std::nullopt);
}

}  // namespace
