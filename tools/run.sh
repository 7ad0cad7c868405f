#!/bin/sh
# Builds the calculator and starts it: the window when a display is there, batch mode otherwise.
set -e
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target velloran
exec build/release/velloran "$@"
