#!/usr/bin/env bash
# make demo as a new user sees it: tests/demo.sh SOURCE VT. Every section has
# something in it, nothing reaches standard error, the status is 0, and the
# sounds and the gallery are where it says.
set -u
src=$1 vt=$2
tmp=$(mktemp -d /tmp/vt-demo-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$src/scripts/demo" "$vt" "$tmp/out" >"$tmp/said" 2>"$tmp/err"
status=$?
[ $status -eq 0 ] || fail "scripts/demo exited with $status"
[ -s "$tmp/err" ] && fail "scripts/demo wrote to standard error: $(head -c 2000 "$tmp/err")"
sections=$(grep -c '^== ' "$tmp/said")
[ "$sections" -ge 8 ] || fail "only $sections sections"
# A section is its header and the lines up to the next one.
empty=$(awk '/^== / { if (title != "" && lines == 0) print title; title = $0; lines = 0; next }
             NF { lines++ } END { if (title != "" && lines == 0) print title }' "$tmp/said")
[ -z "$empty" ] && [ "$sections" -gt 0 ] || fail "empty sections: $empty"
for f in sound/lorenz-cubic.wav sound/rossler-linear.wav sound/henon-noise.wav sound/logistic-steps.wav \
         gallery/index.html gallery/vt-lorenz.png gallery/vt-baker.png; do
  [ -s "$tmp/out/$f" ] || fail "no $f"
  grep -qF "$tmp/out/$f" "$tmp/said" || [[ $f == gallery/*.png ]] || fail "the demo does not say where $f is"
done
# Under every picture of the contact sheet, the sentence of its class data.
pictures=$(grep -c '<figure>' "$tmp/out/gallery/index.html")
captioned=$(grep -c '<figcaption><p>[^<]' "$tmp/out/gallery/index.html")
[ "$pictures" -gt 0 ] && [ "$pictures" -eq "$captioned" ] || fail "$captioned of $pictures pictures have a caption"
grep -q 'the 25th bang sends 0' "$tmp/out/gallery/index.html" || fail "no vt-baker caption in the gallery"
[ $failures -eq 0 ] || { cat "$tmp/said" >&2; exit 1; }
