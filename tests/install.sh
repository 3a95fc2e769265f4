#!/usr/bin/env bash
# The installed tree: tests/install.sh SOURCE BUILD VERSION CLASSES CASE
#   moved     install into a temporary prefix, move it, and use vt from there
#   example   build examples/vt-standard against the moved prefix, through
#             find_package and through pkg-config, and run it through vt
#   refused   make install with a prefix that cannot be written or a DESTDIR
#             with a space: one line and a non-zero status, nothing installed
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
  grep -q "VERSION $version" "$prefix/lib/pd/extra/vt/vt-meta.pd" || fail "vt-meta.pd has no VERSION $version"
  for f in include/vt/plugin.h include/vt/host.h include/vt/frame.h include/vt/embed.h share/man/man1/vt.1 lib/pd/extra/vt/vt-henon.pd_linux \
           lib/pd/extra/vt/vt-henon-help.pd lib/pd/extra/vt/LICENSE.txt lib/pd/extra/vt/README.txt; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
  done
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
  install_moved
  cp -r "$src/examples/vt-standard" "$tmp/by-pkg-config"
  cp -r "$src/examples/vt-standard" "$tmp/source"
  cmake -S "$tmp/source" -B "$tmp/by-cmake" -DCMAKE_PREFIX_PATH="$prefix" >"$tmp/log" 2>&1 &&
    cmake --build "$tmp/by-cmake" >>"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "find_package(vt) build"; }
  PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -s -C "$tmp/by-pkg-config" >"$tmp/log" 2>&1 ||
    { cat "$tmp/log" >&2; fail "pkg-config build"; }
  input=$'bang\nbang\nk 5\nbang\nset 3 0.1 1.2\nbang\nom 1\np 0.5\nreset\nbang'
  first=""
  for dir in "$tmp/by-cmake" "$tmp/by-pkg-config"; do
    [ -f "$dir/vt-standard.facts" ] || fail "$dir: no vt-standard.facts beside the plug-in"
    out=$(VT_PATH=$dir "$prefix/bin/vt" check vt-standard 2>&1); status=$?
    expect "$dir: vt check status" 0 $status
    grep -q '^vt-standard.*ok' <<<"$out" || fail "$dir: vt check said [$out]"
    run=$(VT_PATH=$dir "$prefix/bin/vt" run vt-standard <<<"$input" 2>/dev/null)
    expect "$dir: the first bang sends the defaults" $'1 0.25\n0 0.5' "$(head -2 <<<"$run")"
    # p = 0.25 + 0.9716354 sin 0.5, theta = 0.5 + p: the second bang.
    awk 'NR == 3 { if (($2 - 0.71582682) ^ 2 > 1e-12) exit 1 } NR == 4 { if (($2 - 1.21582682) ^ 2 > 1e-12) exit 1 }' \
      <<<"$run" || fail "$dir: the second bang is not one step of the map: [$run]"
    [ -z "$first" ] && first=$run
    expect "$dir: the same as the other build" "$first" "$run"
    expect "$dir: vt info" "vt-standard: the standard map" "$(VT_PATH=$dir "$prefix/bin/vt" info vt-standard | head -1)"
  done
  ;;
refused)
  touch "$tmp/file"
  for args in "PREFIX=$tmp/file/vt" "DESTDIR=$tmp/with space"; do
    err=$(make -C "$src" --no-print-directory install BUILD="$build" "$args" 2>&1 >/dev/null); status=$?
    [ $status -ne 0 ] || fail "make install $args: status 0"
    expect "make install $args: one line" 1 "$(wc -l <<<"$err")"
    grep -qE 'cannot write|white space' <<<"$err" || fail "make install $args said [$err]"
  done
  [ ! -e "$tmp/with space" ] || fail "make install made the DESTDIR with a space"
  ;;
*) echo "unknown case $case" >&2; exit 2 ;;
esac
[ $failures -eq 0 ]
