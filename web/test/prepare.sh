#!/bin/sh
# Puts the web tests and their one npm package (playwright-core, at the
# version in package-lock.json) into BUILD_WEB_DIR/test.
set -e
here=$(cd "$(dirname "$0")" && pwd)
dir=$1/test
mkdir -p "$dir"
cp "$here"/package.json "$here"/package-lock.json "$here"/*.mjs "$dir"/
cd "$dir"
npm ci --no-audit --no-fund --loglevel=error
