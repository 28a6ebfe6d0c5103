#!/bin/sh
# Builds the design's pure parts for WebAssembly with Debian's clang 16 for
# wasm32-wasi.
#
#     web/build.sh [BUILD_DIR]        (default: build-web)
#
# Packages: clang-16 lld-16 libc++-16-dev-wasm32 libc++abi-16-dev-wasm32
# libclang-rt-16-dev-wasm32 wasi-libc libfast-float-dev cmake make
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)

cmake -S "$root/web" -B "$out/wasm" -DCMAKE_TOOLCHAIN_FILE="$root/web/wasm32-wasi.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/wasm" -j2

