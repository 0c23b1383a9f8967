#!/usr/bin/env bash
# The program started against the simulator shows the connected gas ECU in
# its caption and the connection in its status line. Usage: connect_smoke.sh <bin dir> <work dir>
set -euo pipefail
bin="$1"
work="$2"
mkdir -p "$work"
link="$work/sim-link"
rm -f "$link"
"$bin/trelsim" --link "$link" --release K >"$work/sim.out" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done
[ -e "$link" ] || { echo "simulator did not link $link"; cat "$work/sim.out"; exit 1; }
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
  "$bin/trelmorlo" --port "$link" --screenshot "$work/connected.png" --screenshot-delay 3000 \
  | tee "$work/gui.out"
grep -q '^status: Device connected ' "$work/gui.out"
grep -q '^caption: .*  |  Trel .* - 4\.[0-9]K ' "$work/gui.out"
