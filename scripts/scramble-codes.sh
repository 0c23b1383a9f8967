#!/usr/bin/env bash
# Scrambles or unscrambles one code-list file by hand with the trelscramble of
# a build (the newest build/*/bin/trelscramble, else the one on PATH); builds
# nothing. The build makes bin/Resource/OBD-Codes-<language>.lng itself.
#
#   scripts/scramble-codes.sh IN OUT
#   e.g. scripts/scramble-codes.sh build/asan/bin/Resource/OBD-Codes-de.lng /tmp/de.txt
set -euo pipefail
tool=$(ls -t "$(dirname "$0")"/../build/*/bin/trelscramble 2>/dev/null | head -n 1 || true)
exec "${tool:-trelscramble}" "$@"
