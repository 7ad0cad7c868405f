#!/bin/sh
# Builds with warnings as errors and runs every test, then again under AddressSanitizer with
# UndefinedBehaviorSanitizer, then under ThreadSanitizer; last the Release configuration is built
# with warnings as errors (the optimiser warns about things the other builds do not see), the
# web app is tested in Chromium, the Debian package is built, checked, installed into a clean
# root and removed, and the fuzz targets run for a while (tools/fuzz.sh).
set -e
cd "$(dirname "$0")/.."
tools/deps.sh
JOBS=$(nproc)
run() {
    dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DVELLORAN_WERROR=ON "$@"
    cmake --build "$dir" -j "$JOBS"
    (cd "$dir" && ctest --output-on-failure -j "$JOBS")
}
run build/ci
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run build/asan -DVELLORAN_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    run build/tsan -DVELLORAN_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake -S . -B build/release-check -G Ninja -DVELLORAN_WERROR=ON -DCMAKE_BUILD_TYPE=Release
cmake --build build/release-check -j "$JOBS"
# The web app, built with Emscripten and tested in headless Chromium against the desktop
# program's batch mode.
VELLORAN_HOST_BUILD=build/release-check tools/web.sh build/webapp
(cd tests/web && VELLORAN_WEBAPP="$OLDPWD/build/webapp" VELLORAN_BINARY="$OLDPWD/build/ci/velloran" \
    node --test web.test.mjs)
# The Debian package of the Release build, with the web app's tarball beside it; installed with
# apt into a clean Debian 12 root, run there in its three local faces and removed (as root:
# mmdebstrap and chroot).
VELLORAN_PACKAGE_BUILD=build/release-check VELLORAN_WEBAPP=build/webapp tools/package.sh
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release-check/CMakeCache.txt)
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO sh tests/package_test.sh "build/package/velloran_${VERSION}_amd64.deb"
# The fuzz targets, half a minute each, under AddressSanitizer and UndefinedBehaviorSanitizer.
tools/fuzz.sh "${VELLORAN_FUZZ_SECONDS:-30}"
echo "all tests passed"
