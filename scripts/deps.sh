#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Sourced by run.sh and test.sh; safe to run again and again.
set -euo pipefail

# Installed without recommendations, so every package the build uses must be
# here or a hard dependency of one that is: Qt6Charts needs Qt6OpenGL, which
# qt6-base-dev only recommends. scripts/check-packages.sh checks this against
# what a configured build found. locales lets the tests compile a German
# locale, so that number formatting is checked under a decimal comma.
TREL_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev
  libdw-dev
  gettext
  locales
)

trel_install_missing() {
  local missing=()
  local p
  for p in "${TREL_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
