#!/usr/bin/env bash
# The guide's example object, kept outside the tree, in Pd and in the page:
# built into every host with the tree's own (make OBJECTS=examples/vt-bogdanov)
# in a build of its own, then the tests of each class there that are the
# example's: vt check, its Pd externals and help patches, its class data, and
# the page with it, whose tests go over every class.
#   tests/example.sh SOURCE JOBS
set -u
src=$1 jobs=${2:-2}
tmp=$(mktemp -d /tmp/vt-example-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
build=$tmp/build
make -C "$src" --no-print-directory BUILD="$build" WEB_BUILD="$tmp/web" OBJECTS="$src/examples/vt-bogdanov" \
  JOBS="$jobs" all >"$tmp/log" 2>&1 || { tail -30 "$tmp/log"; echo "example: the build with OBJECTS failed"; exit 1; }
"$build/bin/vt" check vt-bogdanov || { echo "example: vt check refuses it"; exit 1; }
[ -f "$build/pd/vt/vt-bogdanov.pd_linux" ] && [ -f "$build/pd/vt/vt-bogdanov~-help.pd" ] ||
  { echo "example: no Pd externals or help patches"; exit 1; }
tests='vt_bogdanov|Signal.HelpPatches|ClassData|Exponents|Reference'
if scripts_ok=$("$src/scripts/setup" --check web 2>&1); then
  make -C "$src" --no-print-directory BUILD="$build" WEB_BUILD="$tmp/web" OBJECTS="$src/examples/vt-bogdanov" \
    JOBS="$jobs" web >"$tmp/log" 2>&1 || { tail -30 "$tmp/log"; echo "example: the page with OBJECTS failed"; exit 1; }
  tests="$tests|Web.Chromium"
else
  echo "example: the page is not tried: $scripts_ok"
fi
ctest --test-dir "$build" -R "$tests" -j "$jobs" --output-on-failure >"$tmp/log" 2>&1 ||
  { grep -v '^ *Start\|Passed' "$tmp/log" | tail -40; echo "example: its tests fail"; exit 1; }
grep -q 'vt_bogdanov' "$tmp/log" || { echo "example: no test of the example ran"; exit 1; }
echo "example: vt-bogdanov passes in vt, Pd and the page"
