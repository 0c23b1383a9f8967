#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Exits non-zero on failure.
#
#   ./test.sh [CTEST OPTIONS]   the whole build and every test (what CI runs)
#   ./test.sh --tsan [GTEST OPTIONS]
#                               ThreadSanitizer instead, in build/tsan, for the
#                               model and communication suites only (the
#                               layers whose threads share data); any race
#                               report fails the run
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
trel_install_missing

if [ "${1:-}" = "--tsan" ]; then
  shift
  build=build/tsan
  if ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTREL_SANITIZE=thread \
        -DTREL_BUILD_UI=OFF -DTREL_BUILD_BENCH=OFF >/dev/null; then
    scripts/check-packages.sh --configure-failed "$build" || true
    exit 1
  fi
  cmake --build "$build" --target test_model test_comm -j "$(nproc)"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1}"
  status=0
  for suite in test_model test_comm; do
    echo "== $suite (ThreadSanitizer)"
    "$build/bin/$suite" "$@" || status=1
  done
  exit "$status"
fi

build=build/asan
# The package check names a package CMake could not find, and one the build
# uses that scripts/deps.sh would not install on a fresh machine.
if ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTREL_SANITIZE=ON \
      -DTREL_BUILD_BENCH=ON >/dev/null; then
  scripts/check-packages.sh --configure-failed "$build" || true
  exit 1
fi
scripts/check-packages.sh "$build"
cmake --build "$build" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
