#!/usr/bin/env bash
# Installs what is missing, builds a Release build, starts the device
# simulator and the program connected to it.
#   ./run.sh                      simulated gas ECU on a pseudo-terminal
#   ./run.sh --port /dev/ttyUSB0  a real device
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
trel_install_missing

port=""
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift 2 ;;
    --port=*) port="${1#--port=}"; shift ;;
    *) break ;;
  esac
done

build=build/release
if ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTREL_BUILD_TESTS=OFF -DTREL_BUILD_BENCH=OFF >/dev/null; then
  scripts/check-packages.sh --configure-failed "$build" || true
  exit 1
fi
# This machine has what the build needs; a fresh one might not (see test.sh).
scripts/check-packages.sh "$build" || echo "Continuing: this machine has these packages."
cmake --build "$build" -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: using Qt's offscreen platform (nothing will be shown)."
  export QT_QPA_PLATFORM=offscreen
fi

sim_pid=""
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT INT TERM

if [ -z "$port" ]; then
  if [ -x "$build/bin/trelsim" ]; then
    port="${XDG_RUNTIME_DIR:-/tmp}/trelsim-$$"
    sim_cmd=("$build/bin/trelsim" --link "$port")
    echo "Starting the simulator: ${sim_cmd[*]}"
    "${sim_cmd[@]}" &
    sim_pid=$!
    for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done
    echo "Simulated device on $port"
  else
    echo "The simulator is not built; starting without a device."
  fi
fi

gui=("$build/bin/trelmorlo")
[ -n "$port" ] && gui+=(--port "$port")
echo "Starting: ${gui[*]} $*"
"${gui[@]}" "$@"
