#!/bin/sh
# The package as a person installs it: a clean Debian 12 root made by mmdebstrap from this
# machine's own apt sources, the package installed there with apt (which fetches what it depends
# on), the program run from the installed files in all three local faces (--version and a batch
# calculation; --terminal in a tmux pane; the window on an Xvfb display, keys typed and the state
# saved), then the package purged, leaving none of its files. Needs root (mmdebstrap's root mode
# and chroot), mmdebstrap, tmux, Xvfb and xdotool.
#
# usage: package_test.sh PATH/TO/velloran_VERSION_amd64.deb
set -eu
DEB=$(realpath "$1")
WORK=$(mktemp -d /var/tmp/velloran-package-test.XXXXXX)
SOCKET="velloran-package-$$"
cleanup() {
    tmux -L "$SOCKET" kill-server 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# What runs inside the root, once the package is there: it sees the root as $1 and the host's
# Xvfb and tmux through their sockets (the X server's abstract socket is shared with the host).
cat >"$WORK/in_root.sh" <<'SCRIPT'
set -eu
ROOT=$1
FAILED=0
pass() { echo "ok: $1"; }
fail() { echo "FAIL: $1"; FAILED=$((FAILED + 1)); }
in_root() { chroot "$ROOT" env -i PATH=/usr/bin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

in_root apt-get install -y -q --no-install-recommends /tmp/package.deb >"$ROOT/tmp/apt.log" 2>&1 ||
    { cat "$ROOT/tmp/apt.log"; echo "FAIL: apt installs the package"; exit 1; }
pass "apt installs the package with its dependencies"
in_root dpkg -L velloran | sort >"$WORK/files"

version=$(in_root velloran --version)
case $version in *"$VERSION"*) pass "velloran --version: $version" ;; *) fail "--version says '$version'" ;; esac
result=$(in_root velloran --batch 360 n 6 g i 100000 PV PMT)
[ "$result" = "-599.55" ] && pass "a batch calculation gives -599.55" || fail "the batch calculation gives '$result'"
[ -f "$ROOT/usr/share/doc/velloran/Velloran.htm" ] && [ -f "$ROOT/usr/share/man/man1/velloran.1.gz" ] &&
    pass "the guide and the manual page are installed" || fail "the guide or the manual page is missing"

# The terminal face in a tmux pane of the host, its program the installed one.
T() { tmux -L "$SOCKET" -f /dev/null "$@"; }
mkdir -p -m 700 "$ROOT/tmp/run"
T new-session -d -x 80 -y 24 -s calc \
    "chroot $ROOT env -i PATH=/usr/bin:/bin HOME=/root TERM=screen LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=/tmp/run velloran --terminal --state /root/terminal; echo EXIT=\$?; sleep 600"
T set-option -s escape-time 0
seen() {
    tries=0
    while [ $tries -lt 100 ]; do
        T capture-pane -p -t calc | grep -F -q -- "$1" && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}
seen "Ctrl+Q quit" && pass "--terminal draws the face" || fail "--terminal shows no face"
T send-keys -t calc F1
seen "guide: /usr/share/doc/velloran/Velloran.htm" && pass "F1 names the installed guide" ||
    fail "F1 does not name /usr/share/doc/velloran/Velloran.htm"
T send-keys -t calc -l "2"
T send-keys -t calc Enter
T send-keys -t calc -l "3+"
seen "5.00" && pass "--terminal computes 2 ENTER 3 + = 5.00" || fail "--terminal does not show 5.00"
T send-keys -t calc C-q
seen "EXIT=0" && pass "Ctrl+Q ends --terminal" || fail "--terminal did not end with 0"
T kill-server

# The window on the host's Xvfb: keys typed into it, Ctrl+Q closes it, the state it saved holds
# the result.
chroot "$ROOT" env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="$X_DISPLAY" LC_ALL=C.UTF-8 \
    SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=/tmp/run velloran --state /root/window --scale 1 >"$WORK/window.log" 2>&1 &
window_pid=$!
X() { DISPLAY="$X_DISPLAY" xdotool "$@" 2>/dev/null; }
window=""
tries=0
while [ -z "$window" ] && [ $tries -lt 100 ]; do
    window=$(X search --onlyvisible --name '^Velloran$' | head -1) || true
    sleep 0.1
    tries=$((tries + 1))
done
if [ -n "$window" ]; then
    pass "the window opens"
    tries=0
    while [ "$(X getwindowfocus)" != "$window" ] && [ $tries -lt 100 ]; do
        X windowfocus "$window" || true
        sleep 0.05
        tries=$((tries + 1))
    done
    for key in 7 Return 6 asterisk ctrl+q; do
        X key "$key"
        sleep 0.15
    done
else
    fail "no window opened"
    cat "$WORK/window.log"
    kill "$window_pid" 2>/dev/null || true
fi
if wait "$window_pid"; then pass "Ctrl+Q closes the window with exit code 0"; else fail "the window ended with $?"; fi
result=$(in_root velloran --batch --state /root/window)
[ "$result" = "42.00" ] && pass "the window's keys gave 42.00, saved" || fail "the window's state shows '$result', not 42.00"

# What tools/run.sh installs on a fresh machine: the build and run set alone, without the test
# tools (apt's plan for it, in this clean root, names none of them).
in_root apt-get install -s -q --no-install-recommends $RUN_PACKAGES >"$WORK/run_set" 2>&1 ||
    { cat "$WORK/run_set"; fail "apt cannot install the run set"; }
if grep '^Inst ' "$WORK/run_set" | grep -E -q '^Inst (nodejs|npm|chromium|clang|emscripten|libclang|llvm)'; then
    fail "the run set pulls in test tools: $(grep -E -o '^Inst (nodejs|npm|chromium|clang|emscripten|libclang|llvm)[^ ]*' "$WORK/run_set" | tr '\n' ' ')"
else
    pass "the run set ($(grep -c '^Inst ' "$WORK/run_set") packages) has no npm, Chromium, clang or Emscripten"
fi

in_root apt-get purge -y -q velloran >"$ROOT/tmp/apt.log" 2>&1 || { cat "$ROOT/tmp/apt.log"; fail "apt purges the package"; }
if in_root dpkg -s velloran >/dev/null 2>&1; then fail "dpkg still knows the package"; else pass "the package is purged"; fi
left=0
while read -r file; do
    [ -d "$ROOT$file" ] && continue  # shared folders (/usr/share/doc) stay
    [ -e "$ROOT$file" ] && { echo "left: $file"; left=1; }
done <"$WORK/files"
[ "$left" = 0 ] && pass "no file of the package is left" || fail "files of the package are left"
[ -d "$ROOT/usr/share/doc/velloran" ] && fail "its doc folder is left" || true
echo "in the root: $FAILED failed"
[ "$FAILED" -eq 0 ]
SCRIPT

# An X server on a free display; -noreset keeps it from starting afresh (and dropping the
# calculator) whenever its last client, an xdotool call, leaves.
mkfifo "$WORK/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$WORK/displayfd" >/dev/null 2>&1 &
XVFB_PID=$!
read -r number <"$WORK/displayfd"
X_DISPLAY=":$number"
VERSION=$(dpkg-deb -f "$DEB" Version)
# The machine's apt sources and the settings apt needs to use them here (a mirror snapshot's
# dates, a proxy), as the root's own.
set --
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$file" ] && set -- "$@" "$file"
done
[ $# -gt 0 ] || { echo "FAIL: this machine has no apt sources"; exit 1; }
apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy)' >"$WORK/apt.conf" || true
RUN_PACKAGES=$(sh "$(dirname "$0")/../tools/deps.sh" --list run)
export WORK SOCKET X_DISPLAY VERSION RUN_PACKAGES
start=$(date +%s)
mmdebstrap --quiet --variant=apt --aptopt="$WORK/apt.conf" \
    --customize-hook="copy-in $DEB /tmp" \
    --customize-hook="mv \"\$1/tmp/$(basename "$DEB")\" \"\$1/tmp/package.deb\"" \
    --customize-hook="sh $WORK/in_root.sh \"\$1\"" \
    bookworm "$WORK/root" "$@"
echo "the package test took $(($(date +%s) - start)) s"
