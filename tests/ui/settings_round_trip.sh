#!/usr/bin/env bash
# The program's own settings across runs of the window, without a display:
# placement applied at start and stored at the end, auto-save forced on, a
# port given for one run not stored, and a settings file or language code
# that cannot be used giving the defaults with a message instead of ending
# the program. Usage: settings_round_trip.sh <bin dir> <work dir>
set -euo pipefail
bin="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
ini="$work/config/VESK_S1/trelmorlo.ini"

# One screen of the given size; window frames as a desktop draws them.
screen() {
  cat >"$work/screen-$1x$2.json" <<JSON
{ "windowFrameMargins": true,
  "screens": [ { "name": "s", "x": 0, "y": 0, "width": $1, "height": $2,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
JSON
  echo "offscreen:configfile=$work/screen-$1x$2.json"
}
big=$(screen 1920 1080)
small=$(screen 1024 600)

fail() { echo "FAILED: $*"; [ -f "$ini" ] && cat "$ini"; exit 1; }

# run <platform> <name> [options...]: runs the window until its screenshot.
run() {
  local platform="$1" name="$2"
  shift 2
  set +e
  XDG_CONFIG_HOME="$work/config" HOME="$work" QT_QPA_PLATFORM="$platform" \
    timeout 60 "$bin/trelmorlo" --port /nonexistent/trel --screenshot "$work/$name.png" \
    --screenshot-delay 300 "$@" >"$work/$name.out" 2>"$work/$name.err"
  local rc=$?
  set -e
  [ $rc -eq 0 ] || { cat "$work/$name.err"; fail "$name: exit code $rc"; }
}
key() { sed -n "s/^$1=//p" "$ini"; }
expect_key() { [ "$(key "$1")" = "$2" ] || fail "$3: $1=$(key "$1"), expected $2"; }
expect_window() { grep -qx "window: $2" "$work/$1.out" || fail "$1: $(grep window: "$work/$1.out")"; }

# 1. No settings yet: the 1024 x 700 window centred on the screen with its
#    frame, then stored where it was.
run "$big" first
expect_window first "446,188 1028x704"
expect_key PosCenter 0 first
expect_key PosLeft 446 first
expect_key PosTop 188 first
expect_key AutoSave 1 first

# 2. A stored place, auto-save off and the fitter's port: the window comes
#    up at that place, auto-save is written back on, and the port given on
#    the command line for this run does not replace the fitter's.
cat >"$ini" <<INI
; kept by hand
[Settings]
ComMultiPort=/dev/ttyFITTER
AutoSave=0
PosCenter=0
PosLeft=100
PosTop=120
INI
run "$big" stored
expect_window stored "100,120 1028x704"
expect_key PosLeft 100 stored
expect_key PosTop 120 stored
expect_key AutoSave 1 stored
expect_key ComMultiPort /dev/ttyFITTER stored
grep -q '^; kept by hand$' "$ini" || fail "stored: comment lost"

# 3. Maximised: the window fills the screen and the next start is
#    maximised and centred.
sed -i 's/^Maximized=.*/Maximized=1/' "$ini"
run "$big" maximised
grep -q '^window: .* maximized$' "$work/maximised.out" || fail "maximised: $(cat "$work/maximised.out")"
expect_key Maximized 1 maximised
expect_key PosCenter 1 maximised

# 4. A screen 600 pixels high: the window with its frame fits it, so the
#    status line stays in sight.
rm -f "$ini"
run "$small" small
expect_window small "0,0 1024x600"

# 5. A folder where the settings file belongs: the defaults and a message,
#    and the folder is left as it was.
rm -f "$ini"
mkdir -p "$ini"
echo kept >"$ini/kept.txt"
run "$big" folder
grep -q "Cannot read the settings file $ini: Is a directory. The default settings are used." \
  "$work/folder.err" || fail "folder: no message: $(cat "$work/folder.err")"
[ "$(cat "$ini/kept.txt")" = kept ] || fail "folder: content changed"
rm -rf "$ini"

# 6. Language codes from the command line: the program's own in any case,
#    anything else English with a message.
run "$big" language-pl --language PL
if grep -q "not known" "$work/language-pl.err"; then fail "PL refused"; fi
if grep -q '^status: OFF-LINE mode' "$work/language-pl.out"; then fail "PL: English texts"; fi
run "$big" language-path --language ../../x
grep -q 'The language code "../../x" is not known. English texts are used.' \
  "$work/language-path.err" || fail "../../x: $(cat "$work/language-path.err")"
grep -q '^status: OFF-LINE mode' "$work/language-path.out" || fail "../../x: not English"
[ "$(key Language)" != "../../x" ] || fail "../../x stored"
echo "settings round trip: all checks passed"
