#!/usr/bin/env bash
# The host library and three objects compiled to WebAssembly by emscripten
# (no dlopen, no threads, the C++ library without floating-point to_chars),
# linked as vt_link_objects() links them, and run under node's WASI: the same
# output as the native vt_linked, to the byte.
#   tests/wasm.sh SOURCE LINKED_PROGRAM
set -u
src=$1 native=$2
classes=(vt-lorenz vt-lorenz.e vt-fibonacci)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
for tool in em++ node; do
  command -v $tool >/dev/null || { echo "wasm: $tool is missing (scripts/setup web): skipped"; exit 0; }
done
tmp=$(mktemp -d /tmp/vt-wasm-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
flags=(-std=c++20 -O2 -ffp-contract=off -fno-fast-math -I"$src")
pids=()
for f in host/host host/dispatch host/parse host/number host/loader host/banner host/embed classdata/classdata tests/linked; do
  em++ "${flags[@]}" -c "$src/$f.cpp" -o "$tmp/${f//\//_}.o" & pids+=($!)
done
for c in "${classes[@]}"; do
  em++ "${flags[@]}" -DVT_EXPORT= -Dmain=vt_main_${c//[-.]/_} -c "$src/objects/$c/$c.cpp" -o "$tmp/$c.o" & pids+=($!)
done
cmake -DOUT="$tmp/table.cpp" -DCLASSES="$(IFS='|'; echo "${classes[*]}")" -DSOURCE="$src" -DTARGET=wasm \
  -P "$src/cmake/vtLinkTable.cmake" || exit 1
em++ "${flags[@]}" -c "$tmp/table.cpp" -o "$tmp/table.o" & pids+=($!)
for p in "${pids[@]}"; do wait "$p" || { echo "wasm: em++ failed"; exit 1; }; done
em++ -sSTANDALONE_WASM -O2 "$tmp"/*.o -o "$tmp/linked.wasm" || { echo "wasm: the link failed"; exit 1; }
status=0
for mode in linked facts; do
  want=$("$native" $mode "${classes[@]}" 2>/dev/null)
  got=$(node --no-warnings "$src/tests/wasi.mjs" "$tmp/linked.wasm" $mode "${classes[@]}" 2>"$tmp/err") || { cat "$tmp/err"; echo "wasm: $mode failed"; status=1; continue; }
  [ -n "$want" ] && [ "$want" == "$got" ] || { echo "wasm: $mode differs from the native program"; status=1; }
done
exit $status
