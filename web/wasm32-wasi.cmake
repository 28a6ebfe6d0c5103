# Cross-compiling for WebAssembly with Debian's clang 16 and its wasm32-wasi
# C and C++ libraries (packages clang-16, lld-16, libc++-16-dev-wasm32,
# libc++abi-16-dev-wasm32, libclang-rt-16-dev-wasm32, wasi-libc).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# Debian keeps the target's headers beside the host's, and clang would fall
# back on /usr/include, the host's C library. So every default include
# directory is dropped and the target's are named in order: libc++, clang's
# own, then wasi-libc.
set(RRC_WASM_INCLUDES
    /usr/lib/llvm-16/include/wasm32-wasi/c++/v1
    /usr/lib/llvm-16/lib/clang/16/include
    /usr/include/wasm32-wasi)
list(TRANSFORM RRC_WASM_INCLUDES PREPEND "-isystem ")
string(JOIN " " RRC_WASM_INCLUDE_FLAGS ${RRC_WASM_INCLUDES})
set(CMAKE_CXX_FLAGS_INIT "-nostdinc ${RRC_WASM_INCLUDE_FLAGS} -fno-exceptions")
# The compiler flags reach the link line too, where -nostdinc means nothing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wno-unused-command-line-argument")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
