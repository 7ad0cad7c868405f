#!/bin/sh
# Installs the Debian 12 packages the build and the tests need, when they are missing.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
libbenchmark-dev libsdl2-dev libfreetype-dev libfontconfig-dev libpng-dev fonts-dejavu-core
fonts-dejavu-extra xvfb xdotool python3 xdg-utils
libncurses-dev tmux procps dc hyperfine time emscripten chromium"
# The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
PACKAGES="$PACKAGES clang libclang-rt-14-dev"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Node.js with npm, unless a Node.js of another source is there already.
command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"
if [ -n "$missing" ]; then
    echo "installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
# The browser test's driver, playwright-core, and its accessibility checker, axe-core, from npm
# as the lockfile pins them; playwright-core drives the Chromium installed above and downloads
# no browser of its own.
cd "$(dirname "$0")/../tests/web"
[ -d node_modules/playwright-core ] && [ -d node_modules/axe-core ] || npm ci --no-audit --no-fund
