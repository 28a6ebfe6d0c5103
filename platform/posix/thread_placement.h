// Where a new thread first runs.
//
// Linux starts a new thread on its creator's processor. An idle processor
// takes it over only when the busy one's scheduling tick asks it to (every
// few milliseconds), so until then the two threads share one processor while
// another idles: a worker started next to the program's thread was measured
// here to begin up to 4 ms late, or to hold the program's thread back that
// long. A thread that is to run beside its creator is started on the other
// processors the process may use, and is let run anywhere again as soon as it
// has begun.
#pragma once

#include <pthread.h>

namespace platform {

// Sets attributes to start the thread on the processors the process may use
// other than the calling thread's. False (attributes unchanged) when there
// is no other or the system does not say.
bool start_away_from_this_processor(pthread_attr_t* attributes);

// In a thread so started: lets it run on every processor the process may use.
void run_anywhere();

}  // namespace platform
