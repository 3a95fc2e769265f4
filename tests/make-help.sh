#!/usr/bin/env bash
# make help: tests/make-help.sh SOURCE. Every target of the Makefile has its
# one line, "make TARGET  what it does", and only targets that exist do.
set -u
src=$1
targets=$(sed -n 's/^\([a-z][a-z0-9-]*\):.*/\1/p' "$src/Makefile" | sort -u)
listed=$(make -s -C "$src" --no-print-directory help | awk '/^make / { t = substr($0, 6, 12); gsub(/ /, "", t); print t == "" ? "all" : t }' | sort)
status=0
for t in $targets; do
  [ "$(grep -cx "$t" <<<"$listed")" -eq 1 ] || { echo "FAIL: make help has $(grep -cx "$t" <<<"$listed") lines for $t" >&2; status=1; }
done
for t in $listed; do
  grep -qx "$t" <<<"$targets" || { echo "FAIL: make help names $t, which the Makefile lacks" >&2; status=1; }
done
exit $status
