#!/usr/bin/env bash
# Checks that everything a configured build found (CMake packages, the
# programs it runs, the libraries it links) comes from a Debian package that
# scripts/deps.sh installs: one it lists, or one those pull in through their
# hard dependencies (Depends, Pre-Depends), or one every Debian system has
# (Essential, Priority: required). Anything else is present here only because
# it was installed by hand or as a recommendation, and a fresh machine
# (apt-get --no-install-recommends) would stop without it: the check names the
# package to add to the list.
#
#   scripts/check-packages.sh [--configure-failed] [--without PKG]... BUILD_DIR
#
#   --configure-failed  configuring stopped: also name the Debian package of
#                       each package or program CMake could not find
#   --without PKG       check as if PKG were not in the list (shows what the
#                       list would miss without it)
#
# Exit status: 0 all covered, 1 something is missing from the list,
# 2 bad usage or no configured build.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
configure_failed=0
without=()
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --configure-failed) configure_failed=1; shift ;;
    --without) [ $# -ge 2 ] || { echo "check-packages: --without needs a package" >&2; exit 2; }
               without+=("$2"); shift 2 ;;
    --without=*) without+=("${1#--without=}"); shift ;;
    -*) echo "check-packages: unknown option $1" >&2; exit 2 ;;
    *) build="$1"; shift ;;
  esac
done
if [ -z "$build" ]; then
  echo "usage: scripts/check-packages.sh [--configure-failed] [--without PKG]... BUILD_DIR" >&2
  exit 2
fi
cache="$build/CMakeCache.txt"
if [ ! -f "$cache" ]; then
  echo "check-packages: $cache not found: configure the build first" >&2
  exit 2
fi
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "Package check skipped: not a Debian system (no dpkg-query)."
  exit 0
fi

# shellcheck source=deps.sh
source "$here/deps.sh"
listed=()
for p in "${TREL_PACKAGES[@]}"; do
  skip=0
  for w in "${without[@]}"; do [ "$p" = "$w" ] && skip=1; done
  [ $skip -eq 0 ] && listed+=("$p")
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The packages and programs the project itself asks for; a miss of one of
# these (or of a known dependency) is what stopped a failed configure.
src="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")"
asked=""
if [ -n "$src" ] && [ -d "$src" ]; then
  asked="$(grep -rhoE '(find_package|find_program)\([[:space:]]*[A-Za-z0-9_]+' \
             --include=CMakeLists.txt --include='*.cmake' \
             --exclude-dir=build --exclude-dir=.git "$src" 2>/dev/null |
           sed -E 's/.*\([[:space:]]*//' | sort -u | tr '\n' ' ')" || true
fi

# Items to check, one a line: "what<TAB>path" for a file the build uses,
# "what<TAB>" for something CMake could not find.
#  - <Name>_DIR of every find_package in config mode (also those pulled in by
#    find_dependency): its <Name>Config.cmake, since a package's directory can
#    be shared with others;
#  - the compiler, CMake's build tools and every find_program of the project;
#  - every library the link lines name by its full path.
items="$work/items"
: >"$items"
while IFS= read -r line; do
  name="${line%%:*}"
  rest="${line#*:}"
  type="${rest%%=*}"
  value="${rest#*=}"
  case "$name" in
    *_INCLUDE_DIR) continue ;;
    *_DIR)
      [ "$type" = PATH ] || continue
      pkg="${name%_DIR}"
      if [[ "$value" == *-NOTFOUND ]]; then
        printf '%s\t\n' "$pkg" >>"$items"
        continue
      fi
      lower="$(printf '%s' "$pkg" | tr '[:upper:]' '[:lower:]')"
      for f in "$value/${pkg}Config.cmake" "$value/${lower}-config.cmake"; do
        if [ -f "$f" ]; then printf '%s\t%s\n' "$pkg" "$f" >>"$items"; break; fi
      done
      ;;
    CMAKE_COMMAND | CMAKE_CXX_COMPILER | CMAKE_C_COMPILER | CMAKE_MAKE_PROGRAM | \
      CMAKE_AR | CMAKE_RANLIB | CMAKE_LINKER | CMAKE_CXX_COMPILER_AR | CMAKE_CXX_COMPILER_RANLIB)
      [[ "$value" == *-NOTFOUND || -z "$value" ]] || printf '%s\t%s\n' "$name" "$value" >>"$items"
      ;;
    *)
      [ "$type" = FILEPATH ] || continue
      case " $asked " in *" $name "*) ;; *) continue ;; esac
      if [[ "$value" == *-NOTFOUND ]]; then
        printf '%s\t\n' "$name" >>"$items"
      else
        printf '%s\t%s\n' "$name" "$value" >>"$items"
      fi
      ;;
  esac
done < <(grep -E '^[A-Za-z0-9_]+:(PATH|FILEPATH|INTERNAL)=' "$cache")
if [ "$configure_failed" -eq 0 ] && [ -f "$build/build.ninja" ]; then
  grep -h '^  LINK_LIBRARIES = ' "$build/build.ninja" | tr ' ' '\n' | grep '^/' | sort -u |
    while IFS= read -r lib; do printf 'linked library\t%s\n' "$lib"; done >>"$items"
fi

# Owners of every path in one dpkg call: the path as found, where its symbolic
# links lead (/usr/bin/c++ is an alternative), and each without /usr for
# packages that still register files in /bin or /lib.
paths="$work/paths"
: >"$paths"
while IFS=$'\t' read -r _ path; do
  [ -n "$path" ] || continue
  real="$(realpath -e -- "$path" 2>/dev/null || printf '%s' "$path")"
  for p in "$path" "$real"; do
    printf '%s\n' "$p"
    case "$p" in /usr/bin/* | /usr/sbin/* | /usr/lib/*) printf '%s\n' "${p#/usr}" ;; esac
  done >>"$paths"
  printf '%s\t%s\n' "$path" "$real" >>"$work/real"
done <"$items"
: >>"$work/real"
: >"$work/owners"
if [ -s "$paths" ]; then
  sort -u "$paths" | tr '\n' '\0' | xargs -0 dpkg-query -S -- >"$work/owners" 2>/dev/null || true
fi

dpkg-query -W -f='${Package}\t${Status}\t${Essential}\t${Priority}\t${Provides}\t${Pre-Depends}, ${Depends}\n' \
  >"$work/status"

awk -F'\t' -v listed="${listed[*]}" -v configure_failed="$configure_failed" -v asked="$asked" \
    -v build="$build" '
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
# "libfoo:amd64 (>= 1.2)" -> "libfoo"
function pkgname(s) { s = trim(s); sub(/[ (].*/, "", s); sub(/:.*/, "", s); return s }
function reach(p) { if ((p in installed) && !(p in covered)) { covered[p] = 1; queue[++qn] = p } }
# The Debian package that provides what CMake could not find, for the
# packages this build asks for and the ones they pull in.
function provider(name) {
  if (name == "Qt6OpenGL") return "libqt6opengl6-dev"
  if (name == "Qt6Charts") return "qt6-charts-dev"
  if (name ~ /^Qt6/) return "qt6-base-dev"
  if (name == "GTest") return "libgtest-dev"
  if (name == "GMock") return "libgmock-dev"
  if (name == "benchmark") return "libbenchmark-dev"
  if (name == "CLI11") return "libcli11-dev"
  if (name == "nlohmann_json") return "nlohmann-json3-dev"
  if (name == "MSGFMT" || name == "XGETTEXT") return "gettext"
  if (name == "Threads") return "libc6-dev"
  return ""
}
FILENAME == ARGV[1] {            # dpkg-query -W: the installed packages
  if ($2 !~ / installed$/) next
  installed[$1] = 1
  deps[$1] = $6
  n = split($5, pv, ",")
  for (i = 1; i <= n; i++) { v = pkgname(pv[i]); if (v != "") providers[v] = providers[v] " " $1 }
  if ($3 == "yes" || $4 == "required") base[$1] = 1
  next
}
FILENAME == ARGV[2] {            # dpkg-query -S: "pkg:arch, pkg2: /path"
  if ($0 ~ /^diversion by /) next
  at = index($0, ": /")
  if (at == 0) next
  owners[substr($0, at + 2)] = substr($0, 1, at - 1)
  next
}
FILENAME == ARGV[3] { real[$1] = $2; next }
{ nitems++; what[nitems] = $1; path[nitems] = $2 }
END {
  nl = split(listed, l, " ")
  for (i = 1; i <= nl; i++) { inlist[l[i]] = 1; reach(l[i]) }
  for (p in base) reach(p)
  # Hard-dependency closure. Every installed alternative of a dependency and
  # every installed provider of a virtual package counts.
  for (q = 1; q <= qn; q++) {
    nd = split(deps[queue[q]], d, ",")
    for (i = 1; i <= nd; i++) {
      na = split(d[i], alt, "|")
      for (j = 1; j <= na; j++) {
        a = pkgname(alt[j])
        if (a == "") continue
        reach(a)
        np = split(providers[a], pr, " ")
        for (k = 1; k <= np; k++) reach(pr[k])
      }
    }
  }

  bad = 0; checked = 0; add = ""
  head = "Package check of " build ":"
  for (i = 1; i <= nitems; i++) {
    w = what[i]; p = path[i]
    if (p == "") {
      if (!configure_failed) continue
      pkg = provider(w)
      if (pkg == "" && index(" " asked " ", " " w " ") == 0) continue
      if (!bad++) print head
      if (pkg == "") {
        printf "  %s: not found, and no Debian package is known for it here" \
               " (apt-file search %sConfig.cmake names it)\n", w, w
      } else if ((pkg in inlist) && (pkg in installed)) {
        printf "  %s: not found, although %s, which has it, is installed" \
               " (see the error of CMake above)\n", w, pkg
      } else if (pkg in inlist) {
        printf "  %s: not found; it comes with %s, which scripts/deps.sh lists" \
               " but is not installed\n", w, pkg
      } else {
        printf "  %s: not found; it comes with %s, which scripts/deps.sh does not install\n", w, pkg
        if (index(" " add " ", " " pkg " ") == 0) add = add " " pkg
      }
      continue
    }
    checked++
    # Owners of the path as found, else of where it leads.
    r = real[p]; o = ""
    cand[1] = p; cand[2] = p; sub(/^\/usr/, "", cand[2]); cand[3] = r; cand[4] = r; sub(/^\/usr/, "", cand[4])
    for (c = 1; c <= 4 && o == ""; c++) if (cand[c] in owners) { o = owners[cand[c]]; via = cand[c] }
    if (o == "") {
      if (!bad++) print head
      printf "  %s: %s belongs to no Debian package (installed by hand?)\n", w, p
      continue
    }
    no = split(o, os, ",")
    ok = 0; first = ""
    for (k = 1; k <= no; k++) {
      op = pkgname(os[k])
      if (first == "") first = op
      if (op in covered) ok = 1
    }
    if (ok) continue
    if (!bad++) print head
    printf "  %s: %s belongs to %s, which scripts/deps.sh neither lists nor pulls in" \
           " (here it was installed by hand or as a recommendation)\n", w, via, first
    if (index(" " add " ", " " first " ") == 0) add = add " " first
  }
  if (bad) {
    if (add != "") printf "Add to TREL_PACKAGES in scripts/deps.sh:%s\n", add
    exit 1
  }
  printf "Package check: the %d files %s uses all come with the packages scripts/deps.sh installs.\n", \
         checked, build
}
'  "$work/status" "$work/owners" "$work/real" "$items"
