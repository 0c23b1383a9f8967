#!/usr/bin/env bash
# Without a display the program says what is missing instead of aborting,
# and --help and --version answer anyway. Usage: no_display.sh <bin dir>
set -uo pipefail
bin="$1"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/trelmorlo" "$@" 2>&1; }

out=$(run --help); code=$?
[ "$code" -eq 0 ] || { echo "--help exited $code: $out"; exit 1; }
grep -q -- '--port' <<<"$out" || { echo "--help lists no --port: $out"; exit 1; }

out=$(run --version); code=$?
[ "$code" -eq 0 ] || { echo "--version exited $code: $out"; exit 1; }
grep -q '^trelmorlo [0-9]' <<<"$out" || { echo "--version printed: $out"; exit 1; }

out=$(run --port /dev/null); code=$?
[ "$code" -ne 0 ] && [ "$code" -lt 128 ] || { echo "a start without a display exited $code"; exit 1; }
[ "$(wc -l <<<"$out")" -eq 1 ] || { echo "expected one line, got: $out"; exit 1; }
grep -q 'QT_QPA_PLATFORM=offscreen' <<<"$out" || { echo "the line does not say how: $out"; exit 1; }
echo ok
