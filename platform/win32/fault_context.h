// What the Win32 exception handler and the stack walk share: the processor
// context of a fault.
#pragma once

#include <windows.h>

namespace platform {

struct FaultContext {
    CONTEXT context;  // the registers at the faulting instruction
    DWORD code;       // the EXCEPTION_* code
};

}  // namespace platform
