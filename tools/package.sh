#!/bin/sh
# Builds the Debian package build/package/velloran_VERSION_amd64.deb and checks it: lintian finds
# no error (the README explains what it still reports), desktop-file-validate and appstreamcli
# validate accept the desktop entry and the metainfo as installed. With Emscripten there
# (tools/deps.sh installs it) it also makes build/package/velloran-web_VERSION.tar.gz, the web app
# for any static host: its files at the top of one folder, served as they are.
#   tools/package.sh
# VELLORAN_PACKAGE_BUILD names a Release build folder to package (build/package/build, set up
# here, when it is not set); VELLORAN_WEBAPP a web app built already by tools/web.sh.
set -e
cd "$(dirname "$0")/.."
OUT=$(mkdir -p build/package && cd build/package && pwd)
BUILD=${VELLORAN_PACKAGE_BUILD:-$OUT/build}
[ -f "$BUILD/CMakeCache.txt" ] ||
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLORAN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
DEB="$OUT/velloran_${VERSION}_amd64.deb"
rm -f "$DEB"
(cd "$BUILD" && cpack -G DEB -B "$OUT" >"$OUT/cpack.log") || { cat "$OUT/cpack.log"; exit 1; }
[ -f "$DEB" ] || { echo "package.sh: cpack made no $DEB" >&2; exit 1; }

# lintian's root warning aside, everything it says is shown; an error fails.
lintian --fail-on error --info "$DEB" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "$DEB" >/dev/null 2>&1 || { echo "package.sh: lintian reports errors" >&2; exit 1; }
TREE=$(mktemp -d)
trap 'rm -rf "$TREE"' EXIT
dpkg-deb -x "$DEB" "$TREE"
desktop-file-validate "$TREE/usr/share/applications/velloran.desktop"
appstreamcli validate --no-net --explain "$TREE"/usr/share/metainfo/*.metainfo.xml >"$OUT/appstream.log" ||
    { cat "$OUT/appstream.log"; exit 1; }
echo "package: $DEB"

# The web app, built here unless given.
WEB=${VELLORAN_WEBAPP:-}
if [ -z "$WEB" ] && command -v emcc >/dev/null 2>&1; then
    WEB="$OUT/webapp"
    VELLORAN_HOST_BUILD="$BUILD" tools/web.sh "$WEB" >/dev/null
fi
if [ -n "$WEB" ]; then
    TARBALL="$OUT/velloran-web_$VERSION.tar.gz"
    # One folder, velloran-web-VERSION, its files owned by root and dated 2000-01-01 whatever
    # the build machine's clock, so that the same build gives the same tarball.
    tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=2000-01-01 --mode=go-w \
        --transform "s|^\\.|velloran-web-$VERSION|" -C "$WEB" -czf "$TARBALL" .
    # The page, its service worker, the manifest, the guide and the calculator's WebAssembly
    # (named after its contents) at the folder's top.
    for file in 'index\.html' 'sw\.js' 'manifest\.webmanifest' 'Velloran\.htm' 'velloran\..*wasm'; do
        tar -tzf "$TARBALL" | grep -q -x "velloran-web-$VERSION/$file" ||
            { echo "package.sh: the web app's tarball has no $file" >&2; exit 1; }
    done
    echo "web app: $TARBALL"
else
    echo "package.sh: no Emscripten (tools/deps.sh installs it): the web app's tarball is not made" >&2
fi
