// Test helpers: feed bytes to the console input unit -4 through a pipe or a
// temporary regular file, and run code under the program's floating-point
// mode.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/support/program_fp_mode.h"
#include "textio/units.h"

namespace input_test {

enum class Feed { pipe, file };

inline const char* feed_name(Feed feed) { return feed == Feed::pipe ? "pipe" : "file"; }

// A readable descriptor holding exactly the bytes, then end of input.
inline int make_input(Feed feed, std::string_view bytes) {
    int fd = -1;
    if (feed == Feed::pipe) {
        int fds[2];
        if (::pipe(fds) != 0) return -1;
        // Large enough for every test input, so the writer never blocks.
        ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
        fd = fds[0];
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t put = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            if (put <= 0) break;
            done += static_cast<std::size_t>(put);
        }
        ::close(fds[1]);
        if (done != bytes.size()) {
            ::close(fd);
            return -1;
        }
    } else {
        char path[] = "/tmp/rrc_input_XXXXXX";
        fd = ::mkstemp(path);
        if (fd < 0) return -1;
        ::unlink(path);
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::lseek(fd, 0, SEEK_SET) != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// Connects unit -4 to the bytes for the lifetime of the object.
class ConsoleInputFeed {
public:
    ConsoleInputFeed(Feed feed, std::string_view bytes) : fd_(make_input(feed, bytes)) {
        EXPECT_GE(fd_, 0) << "cannot make the " << feed_name(feed) << " input";
        textio::connect_console_input_to(fd_);
    }
    ~ConsoleInputFeed() {
        if (fd_ >= 0) ::close(fd_);
    }
    ConsoleInputFeed(const ConsoleInputFeed&) = delete;
    ConsoleInputFeed& operator=(const ConsoleInputFeed&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Flush-to-zero and denormals-are-zero, as the program runs, for a scope.
using test_support::ProgramFloatingPointMode;

}  // namespace input_test
