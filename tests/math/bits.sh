#!/usr/bin/env bash
# vt::math gives the same bits in every build: tests/math/bits.cpp built by
# gcc and clang at -O0 and -O3 (-march=native), and by emscripten for
# WebAssembly (with and without its SIMD) run under node, against the
# native build of the tests.   tests/math/bits.sh SOURCE NATIVE_PROGRAM
set -u
src=$1 native=$2
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
tmp=$(mktemp -d /tmp/vt-math-bits-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
want=$("$native") || { echo "bits: the native program failed"; exit 1; }
flags=(-std=c++20 -ffp-contract=off -fno-fast-math -I"$src" -I"$src/tests/math" "$src/tests/math/bits.cpp")
builds=("g++ -O0" "g++ -O3 -march=native" "clang++ -O0" "clang++ -O3 -march=native")
if command -v em++ >/dev/null && command -v node >/dev/null; then
  builds+=("em++ -O2" "em++ -O3 -msimd128")
else
  echo "bits: em++ or node is missing (scripts/setup web): WebAssembly not compared"
fi
pids=()
for i in "${!builds[@]}"; do
  read -r -a b <<<"${builds[$i]}"
  if [ "${b[0]}" = em++ ]; then
    "${b[@]}" -sSTANDALONE_WASM "${flags[@]}" -o "$tmp/$i.wasm" 2>"$tmp/$i.err" & pids+=($!)
  else
    command -v "${b[0]}" >/dev/null || { echo "bits: ${b[0]} is missing: skipped"; pids+=(0); continue; }
    "${b[@]}" "${flags[@]}" -o "$tmp/$i" 2>"$tmp/$i.err" & pids+=($!)
  fi
done
status=0
for i in "${!builds[@]}"; do
  [ "${pids[$i]}" = 0 ] && continue
  wait "${pids[$i]}" || { cat "$tmp/$i.err"; echo "bits: ${builds[$i]} failed to build"; status=1; continue; }
  if [ -f "$tmp/$i.wasm" ]; then got=$(node --no-warnings "$src/tests/wasi.mjs" "$tmp/$i.wasm" 2>&1); else got=$("$tmp/$i"); fi
  if [ "$got" != "$want" ]; then
    echo "bits: ${builds[$i]} differs from the native build:"
    diff <(echo "$want") <(echo "$got") | head -20
    status=1
  fi
done
[ $status -eq 0 ] && echo "bits: $(wc -l <<<"$want") hashes equal in ${#builds[@]} builds"
exit $status
