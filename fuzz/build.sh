#!/usr/bin/env bash
# Builds the libFuzzer targets of the I/O layer with clang into fuzz-build/
# (or the directory given as $1). Installs clang-14 and its fuzzer runtime
# with apt-get when they are missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/fuzz-build}"

# A compiler that can link a libFuzzer program with the sanitizers.
can_fuzz() {
    local probe
    probe="$(mktemp -d)"
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/probe.cpp"
    "$1" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
    local status=$?
    rm -rf "$probe"
    return $status
}

find_compiler() {
    local candidate
    for candidate in clang++-14 clang++; do
        if command -v "$candidate" >/dev/null 2>&1 && can_fuzz "$candidate"; then
            command -v "$candidate"
            return 0
        fi
    done
    return 1
}

if ! compiler="$(find_compiler)" || ! command -v cmake >/dev/null 2>&1; then
    echo "fuzz/build.sh: installing clang-14, libclang-rt-14-dev and cmake" >&2
    packages=(clang-14 libclang-rt-14-dev cmake)
    if ! apt-get install -y --no-install-recommends "${packages[@]}" >/dev/null; then
        apt-get update >/dev/null
        apt-get install -y --no-install-recommends "${packages[@]}" >/dev/null
    fi
    compiler="$(find_compiler)" || { echo "fuzz/build.sh: no clang that links libFuzzer programs" >&2; exit 1; }
fi

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2
