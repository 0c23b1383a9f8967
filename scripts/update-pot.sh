#!/usr/bin/env bash
# Regenerates locale/Trelapp.pot from the texts marked with Tr(...),
# TrContext(...) and TrNoop(...) in the sources.
#   scripts/update-pot.sh           write the template only
#   scripts/update-pot.sh --merge   also merge it into every locale/po/*.po
set -euo pipefail
cd "$(dirname "$0")/.."

pot=locale/Trelapp.pot
mapfile -t sources < <(find src tools -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)

# The catalogue rows (*.def) give descriptions and hints as plain strings in
# .Described(...) and .Paired(...); they are handed to xgettext as TrNoop
# calls in a copy that keeps each text on its own line number.
defs=$(mktemp -d)
trap 'rm -rf "$defs"' EXIT
while IFS= read -r def; do
  mkdir -p "$defs/$(dirname "$def")"
  perl -ne 'my @t;
    while (/\.(?:Described|Paired)\(((?:\s*"(?:[^"\\]|\\.)*"\s*,?)+)\)/g) {
      my $args = $1;
      push @t, $1 while $args =~ /"((?:[^"\\]|\\.)*)"/g;
    }
    print join(" ", map { "TrNoop(\"$_\");" } grep { /\S/ } @t), "\n";' "$def" >"$defs/$def"
  sources+=("$defs/$def")
done < <(find src -name '*.def' | LC_ALL=C sort)

xgettext --language=C++ --from-code=UTF-8 \
  --keyword= --keyword=Tr --keyword=TrNoop --keyword=TrContext:1c,2 --keyword=Translate \
  --add-comments=TRANSLATORS: --add-location=file --sort-by-file --no-wrap \
  --package-name=Trelapp --msgid-bugs-address="Trel Workshop developers" \
  --output="$pot" "${sources[@]}"
# Locations of the catalogue texts name the rows, not the copy.
sed -i "s|$defs/||g" "$pot"

# The creation date changes on every run; keep the file stable when the
# texts did not change.
if git rev-parse --verify -q HEAD:"$pot" >/dev/null 2>&1; then
  if diff -q <(git show HEAD:"$pot" | grep -v '^"POT-Creation-Date:') \
             <(grep -v '^"POT-Creation-Date:' "$pot") >/dev/null; then
    git checkout -q -- "$pot"
  fi
fi

if [ "${1:-}" = "--merge" ]; then
  # No fuzzy matching: a new text would otherwise get the translation of a
  # similar old one, marked fuzzy, and such guesses are easily kept by
  # mistake. A new or changed text starts untranslated instead.
  for po in locale/po/*.po; do
    msgmerge --quiet --update --backup=none --no-wrap --add-location=file \
      --no-fuzzy-matching "$po" "$pot"
  done
fi
echo "Updated $pot"
