#!/usr/bin/env bash
# Pictures of the main window on a virtual X display, for the manual and for
# a look after changes to the window: connected to the simulated gas ECU
# with live readings, with the gas ECU in its bootloader, off-line, and each
# page the program has built.
#
#   scripts/screenshots.sh [--bin DIR] [--dark] [--screen WxH] [OUT_DIR]
#
#   --bin DIR  folder with trelmorlo and trelsim (default build/release/bin,
#              the build run.sh makes)
#   --dark     the colours of a dark desktop
#   --screen WxH  the size of the virtual screen (default 1280x900; the
#              window fits itself into a smaller one, as on a netbook's
#              1024x600)
#   OUT_DIR    where connected.png, bootloader.png, offline.png,
#              page-<PageName>.png and splash.png go (default
#              build/screenshots)
#
# Each run starts with fresh settings in a temporary folder: the user's own
# settings file is neither read nor written. The program prints its status
# line and caption for each picture. The manual shows some of them: after a
# change of the window copy those over docs/manual/pictures/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/release/bin"
out="$root/build/screenshots"
dark=()
screen=1280x900
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) [ $# -ge 2 ] || { echo "screenshots: --bin needs a folder" >&2; exit 2; }
           bin="$2"; shift 2 ;;
    --bin=*) bin="${1#--bin=}"; shift ;;
    --dark) dark=(--dark); shift ;;
    --screen) [ $# -ge 2 ] || { echo "screenshots: --screen needs WxH" >&2; exit 2; }
              screen="$2"; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "screenshots: unknown option $1" >&2; exit 2 ;;
    *) out="$1"; shift ;;
  esac
done
for program in trelmorlo trelsim; do
  if [ ! -x "$bin/$program" ]; then
    echo "screenshots: no $bin/$program (build it, or give --bin)" >&2
    exit 2
  fi
done

# The virtual display, only when missing.
source "$root/scripts/deps.sh"
trel_install_missing xvfb xauth

# In a sanitizer build the desktop libraries' own leaks at exit (D-Bus under
# the virtual display) would fail a picture that was taken.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/trel-screenshots-XXXXXX")"
sim=""
stop_sim() {
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    sim=""
  fi
}
trap 'stop_sim; rm -rf "$work"' EXIT

# start_sim NAME [trelsim options...]: a simulated gas ECU on $work/NAME.
start_sim() {
  local link="$work/$1"
  shift
  "$bin/trelsim" --link "$link" "$@" >"$link.log" 2>&1 &
  sim=$!
  for _ in $(seq 100); do [ -e "$link" ] && return 0; sleep 0.05; done
  echo "screenshots: the simulator did not start:" >&2
  cat "$link.log" >&2
  exit 1
}

# shoot NAME DELAY_MS [trelmorlo options...]: one picture, settings of its own
# (the folder may hold a settings file prepared beforehand).
shoot() {
  local name="$1" delay="$2"
  shift 2
  mkdir -p "$work/$name-config"
  echo "== $name.png"
  XDG_CONFIG_HOME="$work/$name-config" XDG_STATE_HOME="$work/$name-state" \
    xvfb-run --auto-servernum --server-args="-screen 0 ${screen}x24" \
    "$bin/trelmorlo" --language en "${dark[@]}" --screenshot "$out/$name.png" \
    --screenshot-delay "$delay" "$@"
}

# Connected: the engine has started and idles, the panel shows its readings.
start_sim ecu --release K
shoot connected 6000 --port "$work/ecu"
stop_sim

# The gas ECU waits in its bootloader: the program says so and asks whether
# to update (a box the picture of the window leaves out).
start_sim boot --release K --mode boot
shoot bootloader 4000 --port "$work/boot"
stop_sim

# Off-line from the start, as the settings file keeps it: no device is
# searched for, so no question about a missing one comes up.
mkdir -p "$work/offline-config/VESK_S1"
printf '[Settings]\nOfflineMode=1\n' >"$work/offline-config/VESK_S1/trelmorlo.ini"
shoot offline 1500

# The pages that are built and can be shown (the others show a notice in
# their tab), each opened with --show-page once the readings have settled,
# with the devices that bring its tab: the analog in/out unit in the gas ECU
# for In/Out, the OBD adapter beside it for OBD. The two lambda emulation
# pages are built too, but the window offers them to no device yet.
shoot_page() {
  local page="$1"
  shift
  start_sim "$page" --release K "$@"
  shoot "page-$page" 8000 --port "$work/$page" --show-page "$page"
  stop_sim
}
shoot_page PageReadings --devices ecu,adapter --ecu-aio
shoot_page PageInOut --ecu-aio
shoot_page PageOBDTroubleCodes --devices ecu,adapter
# The configuration pages of the simple layout (the one a new program
# shows), the model and map pages and the workshop page.
for page in PageConfigCarParams PageConfigGasECUParams PageConfigStrategiesParams \
  PageConfigAdvancedParams PageModel PageMap PageWorkshop; do
  shoot_page "$page"
done

# The splash screen the program shows while it starts.
echo "== splash.png"
QT_QPA_PLATFORM=offscreen "$bin/trelmorlo" --splash-picture "$out/splash.png"

echo "Pictures in $out"
