// The event thread as a runner of work between events: the POSIX side of
// platform::start_interruptible_thread (platform.h).
#pragma once

#include "platform/platform.h"

namespace platform {

// Hands the thread's body to the event thread when it waits for events with
// nothing to do, and wakes it; false (nothing done) when there is no event
// thread or it runs another body.
bool run_on_event_thread(Thread* thread);

// Waits until the event thread has run the body handed to it, and frees it
// for the next.
void wait_for_event_thread_work();

}  // namespace platform
