// The POSIX platform layer: floating-point mode, console control events,
// processor exceptions and the call stack.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/signal_sets.h"
#include "run_in_child.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using platform::ExceptionKind;

#if defined(__x86_64__)
TEST(FloatingPointMode, FlushesDenormalsAndMasksEveryException) {
    unsigned before = _mm_getcsr();
    platform::set_floating_point_mode();
    unsigned mode = _mm_getcsr();
    EXPECT_EQ(mode & (1u << 15), 1u << 15);  // flush to zero
    EXPECT_EQ(mode & (1u << 6), 1u << 6);    // denormals are zero
    EXPECT_EQ(mode & 0x1F80u, 0x1F80u);      // all six masks
    volatile double tiny = 1e-310;           // a denormal operand reads as zero
    volatile double scale = 1.0;
    EXPECT_EQ(tiny * scale, 0.0);
    volatile double small = 1e-300;  // a denormal result becomes zero
    EXPECT_EQ(small * 1e-10, 0.0);
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero));  // masked: no trap

    platform::clear_floating_point_status();
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    EXPECT_EQ(_mm_getcsr() & 0x3Fu, 0u);
    _mm_setcsr(before);
}
#endif

// A child that installs the handler, says so on a pipe, and waits; the
// handler ends it with 10 + the event.
void run_event_child(int ready_fd) {
    platform::install_console_event_handler([](int event) { _exit(10 + event); });
    if (write(ready_fd, "r", 1) != 1) _exit(1);
    for (;;) pause();
}

TEST(ConsoleEvents, ReachTheHandlerOnItsThread) {
    struct Case {
        int signal_number;
        int event;
    };
    const Case cases[] = {{SIGINT, platform::control_c},
                          {SIGQUIT, platform::control_break},
                          {SIGHUP, platform::window_close}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal_number);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            run_event_child(ready[1]);
        }
        close(ready[1]);
        char mark = 0;
        ASSERT_EQ(read(ready[0], &mark, 1), 1);
        close(ready[0]);
        kill(child, c.signal_number);
        int wait_status = 0;
        ASSERT_EQ(waitpid(child, &wait_status, 0), child);
        ASSERT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
        EXPECT_EQ(WEXITSTATUS(wait_status), 10 + c.event);
    }
}

// The entry point's signal mask, written for the kernel, is exactly the set
// that the start holds through the C library.
TEST(StartSignals, TheEntryPointsMaskIsTheSetTheStartHolds) {
    test_support::ChildOutcome outcome = test_support::run_in_child([] {
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        platform::hold_start_signals();
        sigset_t held;
        pthread_sigmask(SIG_BLOCK, nullptr, &held);
        std::uint64_t first_word = 0;
        std::memcpy(&first_word, &held, sizeof first_word);
        if (first_word != platform::kernel_start_signal_mask()) {
            std::fprintf(stderr, "held %llx, entry %llx\n", static_cast<unsigned long long>(first_word),
                         static_cast<unsigned long long>(platform::kernel_start_signal_mask()));
            _exit(1);
        }
        _exit(0);
    });
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

// The signals thread `tid` of this process blocks, as /proc shows them
// (bit n - 1 for signal n); all bits set when it cannot be read.
std::uint64_t blocked_signals_of(long tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/status";
    std::FILE* status = std::fopen(path.c_str(), "r");
    if (status == nullptr) return ~std::uint64_t{0};
    std::uint64_t mask = ~std::uint64_t{0};
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned long long bits = 0;
        if (std::sscanf(line, "SigBlk: %llx", &bits) == 1) mask = bits;
    }
    std::fclose(status);
    return mask;
}

// The threads of this process, the program's own first.
std::vector<long> threads_of_this_process() {
    std::vector<long> tids{static_cast<long>(getpid())};
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return tids;
    while (const dirent* entry = readdir(tasks)) {
        const long tid = std::atol(entry->d_name);
        if (tid > 0 && tid != getpid()) tids.push_back(tid);
    }
    closedir(tasks);
    return tids;
}

void park(void*) {
    for (;;) pause();
}

// A termination signal sent to the process is always taken by the
// program's thread: the event thread and a work thread are started with
// those signals blocked, and the program's thread keeps them open.
TEST(Threads, LeaveTheTerminationSignalsToTheProgramsThread) {
    test_support::ChildOutcome outcome = test_support::run_in_child([] {
        platform::install_console_event_handler([](int event) { _exit(10 + event); });
        platform::Thread worker;
        if (!platform::start_thread(&worker, park, nullptr)) _exit(2);
        std::vector<long> tids = threads_of_this_process();
        for (int tries = 0; tids.size() < 3 && tries < 1000; ++tries) {
            usleep(1000);
            tids = threads_of_this_process();
        }
        if (tids.size() != 3) _exit(3);
        for (std::size_t i = 0; i < tids.size(); ++i) {
            const std::uint64_t mask = blocked_signals_of(tids[i]);
            for (int signal_number : {SIGTERM, SIGUSR1, SIGALRM, SIGXCPU}) {
                const bool blocked = (mask >> (signal_number - 1)) & 1;
                if (blocked != (i != 0)) {
                    std::fprintf(stderr, "thread %zu, signal %d: %s\n", i, signal_number,
                                 blocked ? "blocked" : "open");
                    _exit(4);
                }
            }
        }
        _exit(0);
    });
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

volatile std::uintptr_t wild_address = 0x10;
volatile int zero_divisor = 0;
volatile int keep_recursing = 1;

// Left to the processor even in a build with the undefined-behaviour checks.
__attribute__((noinline, no_sanitize("undefined"))) void divide_by_zero() { _exit(7 / zero_divisor); }

__attribute__((noinline)) int recurse_forever(int depth) {
    volatile char frame[512];
    frame[depth % 512] = 1;
    return (keep_recursing ? recurse_forever(depth + 1) : 0) + frame[(depth + 3) % 512];
}

// The handler ends the child with 100 + the kind, after checking that the
// stack walk from the fault starts at the faulting instruction, inside this
// test's own image.
void on_test_fault(ExceptionKind kind, const platform::FaultContext* context) {
    std::uintptr_t pcs[16];
    int count = platform::capture_stack(context, pcs, 16);
    if (count < 1) _exit(1);
    char image[64];
    platform::image_name_of(pcs[0], image, sizeof image);
    if (std::strcmp(image, "unit_tests") != 0) _exit(2);
    _exit(100 + static_cast<int>(kind));
}

TEST(ProcessorExceptions, AreHandedOverWithTheirKind) {
    struct Case {
        const char* what;
        void (*commit)();
        ExceptionKind kind;
    };
    const Case cases[] = {
        {"wild pointer", [] { *reinterpret_cast<volatile int*>(wild_address) = 1; }, ExceptionKind::access_violation},
        {"trap", [] { __builtin_trap(); }, ExceptionKind::illegal_instruction},
        {"division", divide_by_zero, ExceptionKind::int_divide_by_zero},
        {"recursion", [] { _exit(recurse_forever(0)); }, ExceptionKind::stack_overflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ChildOutcome outcome = test_support::run_in_child([&] {
            platform::install_exception_handler(on_test_fault);
            c.commit();
        });
        EXPECT_EQ(outcome.term_signal, 0);
        EXPECT_EQ(outcome.status, 100 + static_cast<int>(c.kind));
    }
}

__attribute__((noinline)) int capture_here(std::uintptr_t* pcs, int capacity) {
    int count = platform::capture_stack(nullptr, pcs, capacity);
    asm volatile("" ::: "memory");  // keeps the call from becoming a jump
    return count;
}

TEST(CaptureStack, StartsAtTheCallerAndNamesTheImages) {
    std::uintptr_t pcs[64];
    int count = capture_here(pcs, 64);
    ASSERT_GE(count, 3);
    // The first frame is a return address inside capture_here.
    auto start = reinterpret_cast<std::uintptr_t>(&capture_here);
    EXPECT_GT(pcs[0], start);
    EXPECT_LT(pcs[0], start + 256);
    EXPECT_EQ(platform::image_name_of(pcs[0]), "unit_tests");

    EXPECT_EQ(capture_here(pcs, 2), 2);

    EXPECT_EQ(platform::image_name_of(reinterpret_cast<std::uintptr_t>(&::getpid)), "libc.so.6");
    EXPECT_EQ(platform::image_name_of(0), "");
    char cut[5];
    EXPECT_EQ(platform::image_name_of(pcs[0], cut, sizeof cut), 4u);
    EXPECT_STREQ(cut, "unit");
}

}  // namespace

// The program's thread takes a handle table of its own once its files are
// open: its writes still reach those files, and a thread that shares the
// old table still reaches them through the same handles, also after the
// program's thread has closed its copy (an event or a fault reported on
// another thread closes the files and writes its report there).
struct HandOver {
    platform::Handle handle;
    std::atomic<int> step{0};
    int written = -1;
};

void write_after_close(void* record) {
    HandOver& over = *static_cast<HandOver*>(record);
    while (over.step.load() == 0) usleep(100);
    over.written = platform::write(over.handle, "other\n", 6);
}

TEST(Threads, AHandleTableOfItsOwnKeepsTheOtherThreadsFiles) {
    char directory[] = "/tmp/rrc_handles_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string path = std::string(directory) + "/file.txt";
    test_support::ChildOutcome outcome = test_support::run_in_child([&] {
        const platform::OpenResult opened =
            platform::open_file(path, platform::OpenMode::read_write_deny_writers);
        if (opened.failure != platform::OpenFailure::none) _exit(2);
        static HandOver over;
        over.handle = opened.handle;
        platform::Thread other;
        if (!platform::start_thread(&other, write_after_close, &over)) _exit(3);
        platform::keep_handles_to_this_thread();
        if (platform::write(opened.handle, "main\n", 5) != 0) _exit(4);
        if (platform::close(opened.handle) != 0) _exit(5);
        over.step.store(1);
        platform::join_thread(&other);
        if (over.written != 0) _exit(6);
        _exit(0);
    });
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    std::string contents;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[64];
        contents.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
        std::fclose(file);
    }
    EXPECT_EQ(contents, "main\nother\n");
    std::remove(path.c_str());
    rmdir(directory);
}
