#!/bin/sh
# Builds the web app into OUTDIR: index.html at its root, the calculator as velloran.wasm with
# its loaders, the page's script, the service worker, the manifest, the icons, the guide and
# the pictures and glyphs of the larger scales (face-2x.bin to face-4x.bin). The pictures and
# the glyph atlas are the native build's own (its velloran_art target), from the build folder
# in VELLORAN_HOST_BUILD (build/web-host, made here, when it is not set).
#   tools/web.sh OUTDIR
set -e
[ $# -eq 1 ] || { echo "usage: tools/web.sh OUTDIR" >&2; exit 2; }
cd "$(dirname "$0")/.."
mkdir -p "$1"
OUT=$(cd "$1" && pwd)
# Debian's Emscripten finds its JavaScript tools (acorn) among Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
HOST=${VELLORAN_HOST_BUILD:-build/web-host}
[ -f "$HOST/CMakeCache.txt" ] || cmake -S . -B "$HOST" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$HOST" --target velloran_art
ART=$(cd "$HOST/art" && pwd)
emcmake cmake -S web -B build/web-wasm -G Ninja -DVELLORAN_ART_DIR="$ART" >/dev/null
cmake --build build/web-wasm
cp build/web-wasm/velloran.js build/web-wasm/velloran.wasm build/web-wasm/velloran.worker.js \
    web/index.html web/velloran_page.js web/manifest.webmanifest resources/Velloran.htm "$OUT/"
cp "$ART"/face-2x.bin "$ART"/face-3x.bin "$ART"/face-4x.bin "$OUT/"
cp "$ART/icons/velloran_128.png" "$OUT/icon-128.png"
cp "$ART/icons/velloran_256.png" "$OUT/icon-256.png"
# The service worker keeps the files of this very build: its cache is named after them.
BUILD=$(cd "$OUT" && cat velloran.js velloran.wasm velloran.worker.js index.html \
    velloran_page.js face-2x.bin face-3x.bin face-4x.bin | sha256sum | cut -c1-16)
sed "s/@BUILD@/$BUILD/" web/sw.js >"$OUT/sw.js"
echo "web app in $OUT"
