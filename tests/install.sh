#!/usr/bin/env bash
# The installed tree: tests/install.sh SOURCE BUILD VERSION CLASSES CASE
#   moved     install into a temporary prefix, move it, and use vt from there
#   example   build examples/vt-bogdanov against the moved prefix by both
#             routes of its README, as written, and run it through vt
#   embed     build examples/embed against the moved prefix through pkg-config
#             and run it: two instances with two sinks through vt/embed.h
#   oom       a program built against the moved prefix through pkg-config
#             catches bad_alloc, its own and the host library's, under ulimit -v
#   refused   make install with a prefix that cannot be written or a DESTDIR
#             with a space: one line and a non-zero status, nothing installed
#   pd        make install's Pd library: staged for /usr/local, in a folder on
#             Pd's own search list, binaries stripped; installed for a user
#             (make install-pd), Pd with no -path creates [vt/vt-lorenz], and
#             [vt-lorenz] under [declare -stdpath vt]; PD_EXTRA moves it
set -u
src=$1 build=$2 version=$3 classes=$4 case=$5
tmp=$(mktemp -d /tmp/vt-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# expect WHAT WANT GOT
expect() { [ "$2" == "$3" ] || fail "$1: wanted [$2], got [$3]"; }

install_moved() {
  cmake --install "$build" --prefix "$tmp/first" >/dev/null || { fail "cmake --install"; exit 1; }
  mv "$tmp/first" "$tmp/moved"
  prefix=$tmp/moved
}

case $case in
moved)
  install_moved
  vt=$prefix/bin/vt
  expect "vt --version" "vt $version" "$("$vt" --version)"
  expect "vt list" "$(tr ',' '\n' <<<"$classes" | sort)" "$("$vt" list 2>&1)"
  expect "vt run" $'1 1\n0 1\n1 0.30000001192092896\n0 0.6000000238418579' "$(printf 'bang\nbang\n' | "$vt" run vt-henon 2>/dev/null)"
  expect "the plug-ins used" "file      $prefix/lib/vt/plugins/vt-henon.so" "$("$vt" info vt-henon | grep '^file ')"
  expect "the host library used" "$prefix/lib/libvthost.so.${version%.*}" "$(realpath -s "$(ldd "$vt" | awk '/libvthost/ {print $3}')")"
  expect "the facts beside the plug-ins" "vt-henon the Henon map" "$("$vt" list -l | grep '^vt-henon ' | tr -s ' ')"
  # The picture and sound commands are programs of their own in libexec/vt, found from the moved vt.
  for c in plot lyapunov merge search render; do
    [ -x "$prefix/libexec/vt/$c" ] || fail "libexec/vt/$c is not installed"
  done
  "$vt" plot --points 1000 --size 64x64 -o "$tmp/p.svg" vt-henon 2>/dev/null || fail "vt plot from the moved prefix"
  grep -q '<svg' "$tmp/p.svg" 2>/dev/null || fail "vt plot wrote no SVG"
  "$vt" render --samples 480 -o "$tmp/r.wav" vt-henon 2>/dev/null || fail "vt render from the moved prefix"
  [ -s "$tmp/r.wav" ] || fail "vt render wrote no WAV"
  expect "vt lyapunov from the moved prefix" "steps     100 after a transient of 1000" \
    "$("$vt" lyapunov --steps 100 vt-logistic 2>/dev/null | tail -1)"
  ldd "$vt" | grep -qE 'libcairo|libsndfile' && fail "the installed vt links cairo or libsndfile"
  grep -q "VERSION $version" "$prefix/lib/pd-externals/vt/vt-meta.pd" || fail "vt-meta.pd has no VERSION $version"
  for f in include/vt/plugin.h include/vt/host.h include/vt/frame.h include/vt/embed.h share/man/man1/vt.1 lib/pd-externals/vt/vt-henon.pd_linux \
           lib/pd-externals/vt/vt-henon-help.pd lib/pd-externals/vt/LICENSE.txt lib/pd-externals/vt/README.txt; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
  done
  # <vt/math.h> stands alone: a program of its own builds on it and runs.
  printf '#include <vt/math.h>\nint main() { return vt::math::exp(1.0) == 0x1.5bf0a8b145769p+1 ? 0 : 1; }\n' >"$tmp/math.cpp"
  c++ -std=c++20 -ffp-contract=off -I"$prefix/include" "$tmp/math.cpp" -o "$tmp/math" 2>"$tmp/math.err" || { cat "$tmp/math.err"; fail "a program on the installed vt/math.h does not build"; }
  "$tmp/math" || fail "exp(1) from the installed vt/math.h is not e"
  # A broken plug-in among the others: listed as broken, the others still work.
  echo "not a library" >"$prefix/lib/vt/plugins/vt-junk.so"
  listing=$("$vt" list 2>&1)
  grep -q '^vt-junk  *broken: .*vt-junk.so is not a plug-in' <<<"$listing" || fail "vt list: no broken vt-junk in [$listing]"
  expect "the others beside vt-junk" "$(tr ',' '\n' <<<"$classes" | sort)" "$(grep -v '^vt-junk' <<<"$listing")"
  expect "vt run beside vt-junk" "0 0.7770000100135803" "$(echo bang | "$vt" run vt-logistic 2>/dev/null)"
  err=$("$vt" run vt-junk </dev/null 2>&1); status=$?
  expect "vt run vt-junk: status" 2 $status
  expect "vt run vt-junk: one line" 1 "$(wc -l <<<"$err")"
  # Staged under DESTDIR, the tree is complete, and runs from there too.
  DESTDIR=$tmp/stage cmake --install "$build" --prefix /opt/vt >/dev/null || fail "cmake --install with DESTDIR"
  expect "vt run, staged" "0 0.7770000100135803" "$(echo bang | "$tmp/stage/opt/vt/bin/vt" run vt-logistic 2>/dev/null)"
  # No plug-ins at all: vt list names the directory it searched.
  mv "$prefix/lib/vt/plugins" "$tmp/away"
  err=$("$vt" list 2>&1 >/dev/null); status=$?
  expect "vt list, no plug-ins: status" 1 $status
  grep -qF "searched $prefix/lib/vt/plugins" <<<"$err" || fail "vt list, no plug-ins, said [$err]"
  ;;
example)
  # The example's README as written, its /usr/local being the moved prefix:
  # its first block builds with CMake, its second with pkg-config, its third
  # checks and runs what either built.
  install_moved
  blocks=$tmp/blocks
  mkdir -p "$blocks"
  awk -v dir="$blocks" '/^```sh$/ { n++; on = 1; next } /^```$/ { on = 0; next }
                        on { print > (dir "/" n) }' "$src/examples/vt-bogdanov/README.md"
  [ -f "$blocks/3" ] || fail "examples/vt-bogdanov/README.md: not three sh blocks"
  sed -i "s|/usr/local|$prefix|g" "$blocks"/*
  input=$'bang\nbang\nk 1.5\nbang\nset 0.3 0 0.001 1.2 0.1\nbang\nom 1\nm 0.2\nreset\nbang'
  first=""
  for route in 1 2; do
    dir=$tmp/route-$route
    cp -r "$src/examples/vt-bogdanov" "$dir"
    rm -rf "$dir/build"
    (cd "$dir" && PATH=$prefix/bin:$PATH bash -e "$blocks/$route") >"$tmp/log" 2>&1 ||
      { cat "$tmp/log" >&2; fail "route $route of the example's README: $(cat "$blocks/$route")"; }
    [ -f "$dir/build/vt-bogdanov.facts" ] || fail "route $route: no vt-bogdanov.facts beside the plug-in"
    out=$(cd "$dir" && PATH=$prefix/bin:$PATH bash -e "$blocks/3" 2>&1); status=$?
    expect "route $route: the README's check and run" 0 $status
    grep -q '^vt-bogdanov.*ok' <<<"$out" || fail "route $route: vt check said [$out]"
    grep -qx '1 0' <<<"$out" && grep -qx '0 0.1' <<<"$out" || fail "route $route: the bang sent [$out]"
    run=$(cd "$dir" && VT_PATH=build "$prefix/bin/vt" run vt-bogdanov <<<"$input" 2>/dev/null)
    expect "route $route: the first bang sends the defaults" $'1 0\n0 0.1' "$(head -2 <<<"$run")"
    # y = 1.2 x (x - 1) = -0.108, x = 0.1 + y = -0.008: the second bang.
    awk 'NR == 3 { if (($2 + 0.108) ^ 2 > 1e-12) exit 1 } NR == 4 { if (($2 + 0.008) ^ 2 > 1e-12) exit 1 }' \
      <<<"$run" || fail "route $route: the second bang is not one step of the map: [$run]"
    [ -z "$first" ] && first=$run
    expect "route $route: the same as the other route" "$first" "$run"
    expect "route $route: vt info" "vt-bogdanov: the Bogdanov map" "$(cd "$dir" && VT_PATH=build "$prefix/bin/vt" info vt-bogdanov | head -1)"
  done
  ;;
embed)
  # examples/embed built as its README says, through pkg-config against the
  # moved prefix: two instances with two sinks, each sending what vt run sends.
  install_moved
  dir=$tmp/embed
  cp -r "$src/examples/embed" "$dir"
  rm -f "$dir/drive"
  block=$(awk '/^```sh$/ { on = 1; next } /^```$/ { exit } on' "$src/examples/embed/README.md")
  (cd "$dir" && bash -e -c "${block//\/usr\/local/$prefix}") >"$tmp/log" 2>&1 ||
    { cat "$tmp/log" >&2; fail "the example's README: $block"; }
  out=$(cd "$dir" && ./drive 2>&1); status=$?
  expect "drive: status" 0 $status
  first=$(printf 'bang\nbang\ndt 0.015625\nbang\nbang\n' | "$prefix/bin/vt" run vt-lorenz 1 1 1 2>/dev/null)
  second=$(printf 'r 20\nbang\nbang\nbang\nbang\n' | "$prefix/bin/vt" run vt-lorenz 0.5 0.5 0.5 2>/dev/null)
  expect "drive: the first instance" "$first" "$(grep '^first ' <<<"$out" | cut -d' ' -f2-)"
  expect "drive: the second instance" "$second" "$(grep '^second ' <<<"$out" | cut -d' ' -f2-)"
  expect "drive: 12 values each" "12 12" "$(grep -c '^first ' <<<"$out") $(grep -c '^second ' <<<"$out")"
  ;;
oom)
  # Out of memory is an exception the program catches, whoever throws it:
  # its own operator new and one inside the host library alike.
  install_moved
  cat >"$tmp/oom.cpp" <<'EOF'
#include <vt/embed.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
int main() {
    try {
        std::vector<char> v(1ull << 46);
        std::puts("allocated");
    } catch (const std::bad_alloc&) {
        std::puts("caught");
    }
    // 1.2 GB of zeros, untouched; the symbol's copy of them is past the limit.
    const std::size_t size = 1200000000;
    const char* text = static_cast<const char*>(std::calloc(size, 1));
    try {
        vt::embed::symbol(std::string_view(text, text ? size : 0));
        std::puts("allocated");
    } catch (const std::bad_alloc&) {
        std::puts("caught");
    }
}
EOF
  flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs vt) || fail "pkg-config vt"
  g++ -std=c++20 -o "$tmp/oom" "$tmp/oom.cpp" $flags -Wl,-rpath,"$prefix/lib" 2>"$tmp/log" ||
    { cat "$tmp/log" >&2; fail "building oom.cpp"; }
  out=$( (ulimit -v 2000000; "$tmp/oom") 2>&1); status=$?
  expect "oom: status" 0 $status
  expect "oom: both caught" $'caught\ncaught' "$out"
  ;;
refused)
  touch "$tmp/file"
  # A make of its own: under make -j the jobserver of the caller would add a warning line.
  for args in "PREFIX=$tmp/file/vt" "DESTDIR=$tmp/with space"; do
    err=$(env -u MAKEFLAGS -u MFLAGS make -C "$src" --no-print-directory install BUILD="$build" "$args" 2>&1 >/dev/null); status=$?
    [ $status -ne 0 ] || fail "make install $args: status 0"
    expect "make install $args: one line" 1 "$(wc -l <<<"$err")"
    grep -qE 'cannot write|white space' <<<"$err" || fail "make install $args said [$err]"
  done
  [ ! -e "$tmp/with space" ] || fail "make install made the DESTDIR with a space"
  ;;
pd)
  # Externals built with the sanitizers (make sanitize) need their runtimes
  # first; installed, they are stripped as the others are.
  pd_env=()
  [ -z "${VT_PD_PRELOAD-}" ] || pd_env=(env LD_PRELOAD="$VT_PD_PRELOAD" ASAN_OPTIONS=detect_leaks=0)
  # Pd's search list: the folders it tries for an object it cannot find.
  mkdir -p "$tmp/patches"
  printf '#N canvas 0 0 300 200 10;\n#X obj 10 10 vt-no-such-object;\n' >"$tmp/patches/search.pd"
  searched=$("${pd_env[@]}" timeout 60 pd -nogui -noaudio -nomidi -noprefs -verbose -open "$tmp/patches/search.pd" \
    -send "pd quit" 2>&1 | sed -n 's|^verbose([0-9]*): tried \(.*\)/vt-no-such-object\.pd_linux and failed$|\1|p')
  grep -qx /usr/local/lib/pd-externals <<<"$searched" || fail "Pd does not search /usr/local/lib/pd-externals: [$searched]"

  DESTDIR=$tmp/stage PD_EXTRA= "$src/scripts/install" "$build" /usr/local >/dev/null || fail "scripts/install /usr/local"
  found=$(cd "$tmp/stage" && find . -name vt-meta.pd | sed 's|^\.||; s|/vt/vt-meta\.pd$||')
  expect "the Pd library's folder, staged for /usr/local" /usr/local/lib/pd-externals "$found"
  grep -qx "$found" <<<"$searched" || fail "$found is not on Pd's search list [$searched]"
  [ -f "$tmp/stage/usr/local/lib/pd-externals/vt/vt-lorenz~.pd_linux" ] || fail "no vt-lorenz~ in the Pd library"
  for f in bin/vt lib/libvthost.so.$version lib/vt/plugins/vt-henon.so lib/pd-externals/vt/vt-henon.pd_linux; do
    sections=$(readelf -S "$tmp/stage/usr/local/$f" 2>&1)
    grep -qE '\.symtab|\.debug_' <<<"$sections" && fail "$f is not stripped"
  done

  DESTDIR=$tmp/other PD_EXTRA=/opt/pd "$src/scripts/install" "$build" /usr/local >/dev/null || fail "PD_EXTRA=/opt/pd"
  [ -f "$tmp/other/opt/pd/vt/vt-meta.pd" ] || fail "PD_EXTRA=/opt/pd: no /opt/pd/vt"

  # A user's own install, and Pd started without -path.
  HOME=$tmp/home PD_EXTRA= "$src/scripts/install" "$build" --pd >/dev/null || fail "scripts/install --pd"
  [ -f "$tmp/home/.local/lib/pd/extra/vt/vt-lorenz.pd_linux" ] || fail "install-pd: not in ~/.local/lib/pd/extra/vt"
  patch() {  # patch FILE DECLARE OBJECT: a bang into OBJECT, its left outlet printed
    local first=0
    { echo '#N canvas 0 0 300 200 10;'
      [ -z "$2" ] || { printf '#X declare %s;\n#X obj 10 100 declare %s;\n' "$2" "$2"; first=1; }
      printf '#X obj 10 10 loadbang;\n#X obj 10 40 %s;\n#X obj 10 70 print out;\n' "$3"
      printf '#X connect %d 0 %d 0;\n#X connect %d 0 %d 0;\n' $first $((first + 1)) $((first + 1)) $((first + 2))
    } >"$1"
  }
  for test in "|vt/vt-lorenz" "-stdpath vt|vt-lorenz" "-stdpath vt|vt-henon 0 0"; do
    patch "$tmp/patches/p.pd" "${test%%|*}" "${test#*|}"
    said=$(cd "$tmp" && HOME=$tmp/home "${pd_env[@]}" timeout 60 pd -nogui -noaudio -nomidi -noprefs -stderr \
      -open "$tmp/patches/p.pd" -send "pd quit" 2>&1 | grep -v '^Vantrel Lib :: ')
    want=$([ "${test#*|}" = "vt-henon 0 0" ] && echo "out: 0" || echo "out: 0.1")
    expect "Pd, [${test%%|*}] [${test#*|}]" "$want" "$said"
  done
  ;;
*) echo "unknown case $case" >&2; exit 2 ;;
esac
[ $failures -eq 0 ]
