#!/bin/sh
# Installs the Debian 12 packages that are missing, as root or through sudo.
#   tools/deps.sh run    what building and starting the calculator needs (tools/run.sh)
#   tools/deps.sh        that and what the tests need (tools/test.sh): GoogleTest, Xvfb, tmux,
#                        Emscripten, Chromium, clang, the packaging tools and npm's test driver
#   tools/deps.sh --list run|test   prints the packages of that set and installs nothing
set -e
LIST=""
[ "$1" = --list ] && { LIST=1; shift; }
# Building: the compiler, CMake, Ninja; the libraries the program links (SDL2, FreeType,
# fontconfig, libpng, ncurses); the fonts the face is drawn with; xdg-open for the guide.
RUN_PACKAGES="build-essential cmake ninja-build pkg-config libsdl2-dev libfreetype-dev
libfontconfig-dev libpng-dev libncurses-dev fonts-dejavu-core fonts-dejavu-extra xdg-utils"
# Testing: GoogleTest and the benchmarks; the window under Xvfb, the terminal in tmux; the peers
# of the benchmarks; the JSON schema check of batch mode's output (python3-jsonschema); the web
# app (Emscripten, Chromium, Node.js); the fuzz targets (clang with
# its libFuzzer and sanitizer runtimes); the package, its checks and the clean root it is
# installed into.
TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool python3 python3-jsonschema tmux
procps dc hyperfine time sc galculator emscripten chromium clang libclang-rt-14-dev
dpkg-dev file lintian desktop-file-utils appstream mmdebstrap"
case "${1:-test}" in
run) PACKAGES="$RUN_PACKAGES" ;;
test) PACKAGES="$RUN_PACKAGES $TEST_PACKAGES" ;;
*) echo "usage: tools/deps.sh [--list] [run|test]" >&2; exit 2 ;;
esac
[ -z "$LIST" ] || { echo $PACKAGES; exit 0; }
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Node.js with npm for the browser test, unless a Node.js of another source is there already.
if [ "${1:-test}" = test ] && ! command -v npm >/dev/null 2>&1; then
    missing="$missing nodejs npm"
fi
if [ -n "$missing" ]; then
    echo "installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
[ "${1:-test}" = test ] || exit 0
# The browser test's driver, playwright-core, and its accessibility checkers, axe-core and
# Lighthouse, from npm as the lockfile pins them; they drive the Chromium installed above and
# download no browser of their own.
cd "$(dirname "$0")/../tests/web"
for module in playwright-core axe-core lighthouse; do
    [ -d "node_modules/$module" ] || { npm ci --no-audit --no-fund; break; }
done
