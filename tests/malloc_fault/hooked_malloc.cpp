// A heap with a lock of its own around the C library's, for a test build of
// rrcdesign: RRC_MALLOC_FAULT=<n> makes the n-th allocation (malloc, calloc
// or realloc) fault while it holds that lock, as a fault inside the heap
// would. Allocations made before the program has its fault handler are not
// counted (a fault there cannot be reported by any program). Whatever the
// fault report or the ending after it allocates or frees then waits for the
// lock for ever, and the test sees the hang.
#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

pthread_mutex_t heap_lock = PTHREAD_MUTEX_INITIALIZER;
long counted = 0;

// The setting, read without allocating; 0 when none.
long fault_at() {
    static long at = -1;
    if (at >= 0) return at;
    long value = 0;
    if (const char* text = std::getenv("RRC_MALLOC_FAULT")) {
        for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    }
    at = value;
    return at;
}

bool fault_handler_installed() {
    struct sigaction current;
    return ::sigaction(SIGSEGV, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0;
}

// Called with the lock held.
void count_and_maybe_fault() {
    if (fault_at() == 0 || !fault_handler_installed()) return;
    if (++counted == fault_at()) *static_cast<volatile int*>(nullptr) = 1;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    pthread_mutex_lock(&heap_lock);
    count_and_maybe_fault();
    void* block = __libc_malloc(size);
    pthread_mutex_unlock(&heap_lock);
    return block;
}

void* calloc(std::size_t count, std::size_t size) {
    pthread_mutex_lock(&heap_lock);
    count_and_maybe_fault();
    void* block = __libc_calloc(count, size);
    pthread_mutex_unlock(&heap_lock);
    return block;
}

void* realloc(void* block, std::size_t size) {
    pthread_mutex_lock(&heap_lock);
    count_and_maybe_fault();
    void* moved = __libc_realloc(block, size);
    pthread_mutex_unlock(&heap_lock);
    return moved;
}

void free(void* block) {
    pthread_mutex_lock(&heap_lock);
    __libc_free(block);
    pthread_mutex_unlock(&heap_lock);
}

}  // extern "C"
