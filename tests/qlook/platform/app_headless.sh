#!/usr/bin/env bash
# The screen check (EGA and CGA builds) on the headless display: scripted keys,
# printer dump, and a clean end when the script runs out.
set -uo pipefail
qlook=$1
cga=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

# Up, Ctrl-Right, F10, Alt-H and "a" give the key codes 1E D0 DB FF 61.
QLOOK_DISPLAY=headless QLOOK_KEYS='Up C-Right F10 A-h a snap Enter snap p Esc' \
  QLOOK_SNAPSHOT=ega QLOOK_PRINTER=ega.prn QLOOK_PRINT_PNG=ega-print timeout 30 "$qlook"
rc=$?
[ $rc -eq 0 ] || fail "qlook ended with status $rc"
grep -qx '  Keys: 1E D0 DB FF 61' ega-01.txt || fail "key codes on the text screen: $(grep Keys ega-01.txt)"
[ "$(head -1 ega-01.txt)" = "mode 0x02 text 80x25 cursor 24,39 on" ] || fail "text mode header: $(head -1 ega-01.txt)"
[ "$(head -1 ega-02.txt)" = "mode 0x10 graphics 640x350" ] || fail "graphics header: $(head -1 ega-02.txt)"
grep -qx '  GRAPHICS TEST PATTERN' ega-02.txt || fail "text written in graphics mode"
[ "$(stat -c %s ega.prn)" -eq $((6 + 44 * (4 + 640 + 2))) ] || fail "EGA printer dump size $(stat -c %s ega.prn)"
[ -s ega-print-001.png ] || fail "no printer PNG"
grep -qx '  Keys: 1E D0 DB FF 61 0D 70 1B' ega-exit.txt || fail "exit snapshot: $(grep Keys ega-exit.txt)"

# The script ends while the CGA build shows its pattern: the program ends cleanly.
QLOOK_DISPLAY=headless QLOOK_KEYS='Enter p' QLOOK_SNAPSHOT=cga QLOOK_PRINTER=cga.prn \
  QLOOK_PRINT_PNG= timeout 30 "$cga"
rc=$?
[ $rc -eq 0 ] || fail "qlook-cga ended with status $rc"
[ "$(head -1 cga-exit.txt)" = "mode 0x06 graphics 640x200" ] || fail "CGA graphics header: $(head -1 cga-exit.txt)"
[ "$(stat -c %s cga.prn)" -eq $((6 + 25 * (4 + 640 + 2))) ] || fail "CGA printer dump size $(stat -c %s cga.prn)"
[ ! -e qlook-print-001.png ] || fail "PNG written although switched off"

# A bad key script is refused before anything starts.
QLOOK_DISPLAY=headless QLOOK_KEYS='Up Sideways' timeout 30 "$qlook" 2>err.txt && fail "bad script accepted"
grep -q 'Sideways' err.txt || fail "bad script message: $(cat err.txt)"
echo "qlook headless: all checks passed"
