# Cross-compiling for Windows x86-64 with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The -posix compilers use the POSIX thread model (winpthreads): GCC 12's
# win32 model has no std::mutex or std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RRC_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RRC_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RRC_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RRC_MINGW_TRIPLET}-windres)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${RRC_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: without -static it needs libwinpthread-1.dll,
# libstdc++-6.dll and libgcc_s_seh-1.dll beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs the cross-built test programs through wine.
find_program(RRC_WINE wine)
if(RRC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RRC_WINE})
endif()
