#!/usr/bin/env bash
# Processor time of the main window, connected to the simulated devices with
# the readings moving: the share of one core the window process takes over a
# measuring window, read from /proc/PID/stat (user + system time).
#
#   bench/window_cpu.sh [--seconds N] [--warmup N] [--xvfb] BUILD_DIR [trelsim options...]
#
#   BUILD_DIR      the build with bin/trelmorlo and bin/trelsim
#   --seconds N    length of the measuring window (default 60)
#   --warmup N     seconds between the start and the measuring (default 20):
#                  connecting and reading the settings are not the idle cost
#   --xvfb         a virtual X display instead of Qt's offscreen platform
#   trelsim options choose the devices on the line, e.g.
#                  --ecu-obd --ecu-aio, and the line's speed: with --baud 9600
#                  answers take as long as on a cable; without it the
#                  pseudo-terminal answers at once and the polling thread
#                  reads as fast as it can, which no device allows
#
# With an adapter on the line (--devices ecu,adapter) the window asks
# whether to connect to the car once the adapter found its protocol; the
# open question holds the main timer back, so that figure is not the one of
# a working window.
#
# Prints the share, the ticks counted, the user-interface thread's part and
# the load average before and after; the load tells how far the figure can
# be trusted on a shared machine.
set -euo pipefail

seconds=60
warmup=20
xvfb=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --xvfb) xvfb=1; shift ;;
    -h|--help) sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "window_cpu: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "window_cpu: no build folder (see --help)" >&2; exit 2; }
bin="$1/bin"
shift
for program in trelmorlo trelsim; do
  [ -x "$bin/$program" ] || { echo "window_cpu: no $bin/$program" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/trel-window-cpu-XXXXXX")"
sim=""
gui=""
window=""
stop() {
  # Under xvfb-run the window is the wrapper's child: once the window ends,
  # the wrapper ends too and takes its display with it.
  if [ -n "$window" ]; then kill "$window" 2>/dev/null || true; fi
  if [ -n "$gui" ]; then
    if [ "$xvfb" != 1 ] || [ -z "$window" ]; then kill "$gui" 2>/dev/null || true; fi
    wait "$gui" 2>/dev/null || true
  fi
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT

"$bin/trelsim" --link "$work/line" "$@" >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do [ -e "$work/line" ] && break; sleep 0.05; done
[ -e "$work/line" ] || { echo "window_cpu: the simulator did not start" >&2; cat "$work/sim.log" >&2; exit 1; }

# Fresh settings of its own: the user's settings file is neither read nor
# written, and no question about an old file comes up.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
if [ "$xvfb" = 1 ]; then
  xvfb-run --auto-servernum --server-args="-screen 0 1280x900x24" \
    "$bin/trelmorlo" --language en --port "$work/line" >"$work/gui.log" 2>&1 &
else
  QT_QPA_PLATFORM=offscreen "$bin/trelmorlo" --language en --port "$work/line" \
    >"$work/gui.log" 2>&1 &
fi
gui=$!

# Under xvfb-run the window is a child of the wrapper: measure the program.
window_pid() {
  if [ "$xvfb" = 1 ]; then
    pgrep -n -P "$gui" -x trelmorlo
  else
    echo "$gui"
  fi
}

# utime + stime, in clock ticks; the name may hold blanks, so fields count
# from the closing parenthesis.
cpu_ticks() {
  local stat
  stat="$(cat "$1/stat")"
  stat="${stat##*) }"
  set -- $stat
  echo $(( ${12} + ${13} ))
}

# The same for the user-interface thread alone (its id is the process's):
# what is left is the communication with the devices.
main_ticks() { cpu_ticks "$1/task/${1##*/}"; }

sleep "$warmup"
pid="$(window_pid || true)"
window="$pid"
[ -n "$pid" ] && [ -e "/proc/$pid" ] || { echo "window_cpu: the window is gone" >&2; cat "$work/gui.log" >&2; exit 1; }
hz="$(getconf CLK_TCK)"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
start="$(cpu_ticks "/proc/$pid")"
start_main="$(main_ticks "/proc/$pid")"
sleep "$seconds"
end="$(cpu_ticks "/proc/$pid")"
end_main="$(main_ticks "/proc/$pid")"
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
ticks=$((end - start))
awk -v t="$ticks" -v m="$((end_main - start_main))" -v hz="$hz" -v s="$seconds" -v lb="$load_before" -v la="$load_after" \
  -v devices="${*:-ecu}" 'BEGIN {
    printf "window cpu: %.2f %% of a core over %d s (%d ticks at %d/s), devices: %s\n",
           100.0 * t / hz / s, s, t, hz, devices
    printf "  of which the user-interface thread: %.2f %%, the other threads: %.2f %%\n",
           100.0 * m / hz / s, 100.0 * (t - m) / hz / s
    printf "load average: before %s, after %s\n", lb, la
  }'
