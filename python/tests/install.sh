#!/usr/bin/env bash
# The installed module: python/tests/install.sh BUILD PYTHON PYTHONDIR
# installs into a temporary prefix, moves it, and imports vt from there with
# the interpreter it was built for, on PYTHONPATH=PREFIX/PYTHONDIR.
set -u
build=$1 python=$2 pythondir=$3
tmp=$(mktemp -d /tmp/vt-python-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/first" >/dev/null || { echo "FAIL: cmake --install" >&2; exit 1; }
mv "$tmp/first" "$tmp/moved"
want=$'[[1.         1.        ]\n [0.60000002 0.30000001]\n [0.79599998 0.18000001]]'
got=$(cd "$tmp" && env -u VT_PATH PYTHONPATH="$tmp/moved/$pythondir" "$python" -c 'import vt; print(vt.orbit("vt-henon", 3))' 2>&1)
[ "$got" == "$want" ] || { echo "FAIL: vt.orbit from the moved prefix: wanted [$want], got [$got]" >&2; exit 1; }
got=$(cd "$tmp" && env -u VT_PATH PYTHONPATH="$tmp/moved/$pythondir" "$python" -c 'import vt; print(vt.plugin_path()[-1], vt.__file__)')
[ "$got" == "$tmp/moved/lib/vt/plugins $tmp/moved/$pythondir/vt/__init__.py" ] ||
  { echo "FAIL: the module and its plug-ins: [$got]" >&2; exit 1; }
