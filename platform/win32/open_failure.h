// The condition an open failure's system error code stands for.
#pragma once

#include "platform/platform.h"

namespace platform {

OpenFailure open_failure_of(unsigned long code);

}  // namespace platform
