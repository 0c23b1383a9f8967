#!/usr/bin/env bash
# scripts/check-packages.sh against this build's own cache with packages left
# out of the list: it names what a fresh machine would then lack even though
# this machine has it, accepts a package that a listed one depends on, and
# after a failed configure names the package of what CMake could not find.
#   check_packages_test.sh <check script> <build dir> <work dir>
set -uo pipefail
check="$1"
build="$2"
work="$3"

# The cache of a configure that stopped: Qt6Charts found, its dependency
# Qt6OpenGL and the project's msgfmt not; the misses of optional probes
# (XKB, an unknown package) are no reason to add anything.
failed="$work/failed-configure"
mkdir -p "$failed"
src="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
cat >"$failed/CMakeCache.txt" <<EOF
CMAKE_HOME_DIRECTORY:INTERNAL=$src
Qt6OpenGL_DIR:PATH=Qt6OpenGL_DIR-NOTFOUND
MSGFMT:FILEPATH=MSGFMT-NOTFOUND
XKB_INCLUDE_DIR:PATH=XKB_INCLUDE_DIR-NOTFOUND
SomeOptionalThing_DIR:PATH=SomeOptionalThing_DIR-NOTFOUND
EOF

has_ui=0
grep -q '^Qt6OpenGL_DIR:PATH=/' "$build/CMakeCache.txt" && has_ui=1

# case | arguments | exit status | text expected (extended regex) | text not allowed
cases=(
  "list as it is|$build|0|all come with the packages|"
  "qt6-base-dev only recommends libqt6opengl6-dev|--without libqt6opengl6-dev $build|1|Qt6OpenGL: [^ ]*/Qt6OpenGLConfig.cmake belongs to libqt6opengl6-dev|"
  "a program the build runs|--without gettext $build|1|MSGFMT: /usr/bin/msgfmt belongs to gettext.*Add to TREL_PACKAGES in scripts/deps.sh: gettext$|"
  "the compiler behind the c++ alternative|--without g++ $build|1|CMAKE_CXX_COMPILER: [^ ]* belongs to g\+\+-[0-9]+|"
  "libgmock-dev depends on libgtest-dev|--without libgtest-dev $build|0|all come with the packages|"
  "failed configure, packages not listed|--configure-failed --without libqt6opengl6-dev --without gettext $failed|1|Qt6OpenGL: not found; it comes with libqt6opengl6-dev.*MSGFMT: not found; it comes with gettext.*Add to TREL_PACKAGES in scripts/deps.sh: libqt6opengl6-dev gettext$|XKB|SomeOptionalThing"
  "failed configure, packages listed and installed|--configure-failed $failed|1|Qt6OpenGL: not found, although libqt6opengl6-dev.*is installed|Add to TREL_PACKAGES"
)

failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r name args status expected forbidden1 forbidden2 <<<"$c"
  if [ $has_ui -eq 0 ] && [[ "$expected" == *Qt6OpenGL* ]]; then
    echo "SKIP  $name (built without the user interface)"
    continue
  fi
  # shellcheck disable=SC2086  # the arguments are words
  out="$("$check" $args 2>&1)"
  got=$?
  flat="$(printf '%s' "$out" | tr '\n' ' ' | sed 's/ $//')"
  why=""
  [ "$got" -eq "$status" ] || why="exit status $got, expected $status"
  printf '%s' "$flat" | grep -Eq -- "$expected" || why="${why:+$why; }no match for: $expected"
  for f in "${forbidden1:-}" "${forbidden2:-}"; do
    [ -n "$f" ] && printf '%s' "$flat" | grep -q -- "$f" && why="${why:+$why; }mentions $f"
  done
  if [ -n "$why" ]; then
    failures=$((failures + 1))
    printf 'FAIL  %s: %s\n%s\n' "$name" "$why" "$out"
  else
    echo "ok    $name"
  fi
done
exit $((failures > 0))
