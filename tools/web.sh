#!/bin/sh
# Builds the web app into OUTDIR: index.html at its root, the calculator as velloran.wasm with
# its loaders, the page's script, the service worker, the manifest, the icons, the guide and
# the pictures and glyphs of the display's larger scales (face-2x.bin to face-4x.bin). The
# pictures, the glyph atlas and the keys' labels that the page's script prints on its buttons
# (web_keys.json, from the key facts) are the native build's own (its velloran_art target), from
# the build folder in VELLORAN_HOST_BUILD (build/web-host, made here, when it is not set).
#
# Every file that the page names is stored under a name with the hash of its content
# (velloran.0123456789ab.wasm), so that a server may let browsers keep it for good; index.html,
# the service worker, the manifest, the icons and the guide keep their names. Beside each file
# that compresses lie its .gz and .br forms for servers that send those as they are.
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

# hashed SOURCE NAME EXTENSION: copies SOURCE to NAME.HASH.EXTENSION and prints that name. The
# copies an earlier build made under other hashes go.
HEX=[0-9a-f]
HASH12=$HEX$HEX$HEX$HEX$HEX$HEX$HEX$HEX$HEX$HEX$HEX$HEX
hashed() {
    for old in "$OUT/$2".$HASH12."$3" "$OUT/$2".$HASH12."$3".gz "$OUT/$2".$HASH12."$3".br; do
        [ -f "$old" ] && rm -f "$old"
    done
    name="$2.$(sha256sum <"$1" | cut -c1-12).$3"
    cp "$1" "$OUT/$name"
    echo "$name"
}
JS=$(hashed build/web-wasm/velloran.js velloran js)
WASM=$(hashed build/web-wasm/velloran.wasm velloran wasm)
WORKER=$(hashed build/web-wasm/velloran.worker.js velloran.worker js)
FACE2=$(hashed "$ART/face-2x.bin" face-2x bin)
FACE3=$(hashed "$ART/face-3x.bin" face-3x bin)
FACE4=$(hashed "$ART/face-4x.bin" face-4x bin)
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
sed -e "s/@VELLORAN_JS@/$JS/" -e "s/@VELLORAN_WASM@/$WASM/" -e "s/@VELLORAN_WORKER_JS@/$WORKER/" \
    -e "s/@FACE_2X@/$FACE2/" -e "s/@FACE_3X@/$FACE3/" -e "s/@FACE_4X@/$FACE4/" \
    web/velloran_page.js >"$STAGE/velloran_page.js"
# The keys' labels, tones and spoken names, which the face generator wrote from the key facts.
node -e '
const {readFileSync, writeFileSync} = require("node:fs");
const [page, facts] = process.argv.slice(1);
const json = JSON.stringify(JSON.parse(readFileSync(facts, "utf8")));
const text = readFileSync(page, "utf8");
if (!text.includes("@KEY_FACTS@")) throw new Error(page + " has no @KEY_FACTS@");
writeFileSync(page, text.replace("@KEY_FACTS@", () => json));
' "$STAGE/velloran_page.js" "$ART/web_keys.json"
PAGE=$(hashed "$STAGE/velloran_page.js" velloran_page js)
sed -e "s/@PAGE_JS@/$PAGE/" -e "s/@ICON@/icon-128.png/" -e "s/@VELLORAN_JS@/$JS/" \
    -e "s/@VELLORAN_WASM@/$WASM/" web/index.html >"$OUT/index.html"
cp web/manifest.webmanifest resources/Velloran.htm "$OUT/"
cp "$ART/icons/velloran_128.png" "$OUT/icon-128.png"
cp "$ART/icons/velloran_256.png" "$OUT/icon-256.png"
# The service worker keeps the files that every start needs, under the name of this very build,
# so that a new build replaces the files of the old one; the display's larger scales and the
# guide it keeps once they were fetched.
BUILD=$(cat "$OUT/index.html" "$OUT/$PAGE" | sha256sum | cut -c1-16)
sed -e "s/@BUILD@/$BUILD/" \
    -e "s/@FILES@/'.\/', 'index.html', '$PAGE', '$JS', '$WASM', '$WORKER', 'manifest.webmanifest', 'icon-128.png'/" \
    web/sw.js >"$OUT/sw.js"
# The compressed forms, at the strongest settings; a form that saves nothing is left out.
(cd "$OUT" && node - index.html "$PAGE" "$JS" "$WASM" "$WORKER" "$FACE2" "$FACE3" "$FACE4" sw.js \
    manifest.webmanifest Velloran.htm <<'EOF'
const {readFileSync, writeFileSync, rmSync} = require('node:fs');
const zlib = require('node:zlib');
for (const name of process.argv.slice(2)) {
  const body = readFileSync(name);
  const forms = {
    gz: zlib.gzipSync(body, {level: 9}),
    br: zlib.brotliCompressSync(body, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length}}),
  };
  for (const [suffix, packed] of Object.entries(forms)) {
    if (packed.length < body.length) writeFileSync(`${name}.${suffix}`, packed);
    else rmSync(`${name}.${suffix}`, {force: true});
  }
}
EOF
)
echo "web app in $OUT"
