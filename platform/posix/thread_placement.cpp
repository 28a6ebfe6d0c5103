// Where a new thread first runs (thread_placement.h).
#include "platform/posix/thread_placement.h"

#include <sched.h>
#include <unistd.h>

namespace platform {

bool start_away_from_this_processor(pthread_attr_t* attributes) {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    const int here = ::sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed)) return false;
    CPU_CLR(here, &allowed);
    if (CPU_COUNT(&allowed) == 0) return false;
    return ::pthread_attr_setaffinity_np(attributes, sizeof allowed, &allowed) == 0;
}

// The process's processors are those of its first thread, whose id is the
// process id: the program's thread, which is never restricted.
void run_anywhere() {
    cpu_set_t allowed;
    if (::sched_getaffinity(::getpid(), sizeof allowed, &allowed) == 0)
        ::sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace platform
