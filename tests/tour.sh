#!/usr/bin/env bash
# The quick tour of README.md: tests/tour.sh README BUILD. Runs every `$ `
# command of its console blocks, from a scratch folder where `build` is the
# build, with build/bin first on PATH, and compares what it prints with the
# lines shown under it (a line `...` stands for any lines). A command must
# exit 0 and say nothing on standard error but the plug-ins' banners. Pd runs
# headless and quits once the patch is open.
set -u
readme=$1 build=$2
tmp=$(mktemp -d /tmp/vt-tour-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
ln -s "$build" "$tmp/build"
failures=0 commands=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# matches WANT GOT: each a file of lines; `...` in WANT matches any lines.
matches() {
  local -a want got
  mapfile -t want <"$1"
  mapfile -t got <"$2"
  local n=${#want[@]} k=0 pos=0 anchored=1 m p q ok
  while [ $k -lt $n ]; do
    if [ "${want[$k]}" = ... ]; then anchored=0; k=$((k + 1)); continue; fi
    m=$k
    while [ $m -lt $n ] && [ "${want[$m]}" != ... ]; do m=$((m + 1)); done
    local len=$((m - k)) from=$pos to=$pos
    if [ $anchored -eq 0 ]; then
      to=$((${#got[@]} - len))
      [ $m -eq $n ] && from=$to  # the last lines must be the last lines
    fi
    ok=0
    for ((p = from; p <= to && !ok; p++)); do
      ok=1
      for ((q = 0; q < len; q++)); do [ "${got[$((p + q))]-}" == "${want[$((k + q))]}" ] || { ok=0; break; }; done
      [ $ok -eq 1 ] && pos=$((p + len))
    done
    [ $ok -eq 1 ] || return 1
    anchored=1 k=$m
  done
  [ $anchored -eq 0 ] || [ $pos -eq ${#got[@]} ]
}

run() {  # run COMMAND WANT_FILE
  commands=$((commands + 1))
  (
    cd "$tmp" && export PATH=$build/bin:$PATH
    pd_program=$(type -P pd)
    pd() {
      # Externals built with the sanitizers (make sanitize) need their runtimes first.
      if [ -n "${VT_PD_PRELOAD-}" ]; then local -x LD_PRELOAD=$VT_PD_PRELOAD ASAN_OPTIONS=detect_leaks=0; fi
      timeout 60 "$pd_program" -nogui -noaudio -nomidi -noprefs -stderr -send "pd quit" "$@"
    }
    set -o pipefail
    eval "$1"
  ) >"$tmp/out" 2>"$tmp/err"
  local status=$?
  [ $status -eq 0 ] || fail "\$ $1: exit status $status: $(head -c 1000 "$tmp/err")"
  grep -v '^Vantrel Lib :: ' "$tmp/err" >"$tmp/said" && fail "\$ $1 said on standard error: $(head -c 1000 "$tmp/said")"
  matches "$2" "$tmp/out" || fail "\$ $1 printed
$(cat "$tmp/out")
where the README shows
$(cat "$2")"
}

# The commands and their output, from the tour's console blocks.
awk '/^## / { tour = ($0 == "## A quick tour") } tour' "$readme" >"$tmp/tour.md"
[ -s "$tmp/tour.md" ] || { echo "FAIL: no section \"## A quick tour\" in $readme" >&2; exit 1; }
command="" inside=0
: >"$tmp/want"
while IFS= read -r line; do
  if [ $inside -eq 0 ]; then
    [ "$line" = '```console' ] && inside=1
    continue
  fi
  if [ "$line" = '```' ] || [[ $line == '$ '* ]]; then
    [ -n "$command" ] && run "$command" "$tmp/want"
    command="" && : >"$tmp/want"
    [ "$line" = '```' ] && { inside=0; continue; }
    command=${line#\$ }
  else
    printf '%s\n' "$line" >>"$tmp/want"
  fi
done <"$tmp/tour.md"
[ $commands -ge 6 ] || fail "only $commands commands in the tour"
for f in lorenz.png lorenz.wav lorenz.mp4; do [ -s "$tmp/$f" ] || fail "the tour made no $f"; done
[ $failures -eq 0 ]
