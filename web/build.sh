#!/bin/sh
# Builds the page: the design library compiled to WebAssembly with Debian's
# clang 16 for wasm32-wasi, and the static site around it.
#
#     web/build.sh [BUILD_DIR]        (default: build-web)
#
# The site lands in BUILD_DIR/site; serve it with any static server, e.g.
# python3 -m http.server -d build-web/site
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

rm -rf "$out/site"
mkdir -p "$out/site"
cp "$root"/web/site/* "$out/site/"
cp "$out/wasm/rrc.wasm" "$out/site/rrc.wasm"
echo "site: $out/site"
