#!/bin/sh
# Builds the calculator and starts it: the window when a display is there, batch mode otherwise.
# Installs only what building and running need (tools/deps.sh run), none of the test tools.
set -e
cd "$(dirname "$0")/.."
tools/deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLORAN_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target velloran
echo "velloran is $(pwd)/build/release/velloran (sudo cmake --install build/release puts it on the PATH)" >&2
exec build/release/velloran "$@"
