#!/usr/bin/env bash
# pip's install: python/tests/pip.sh SOURCE BUILD PYTHON makes a venv with
# --system-site-packages, installs the source tree into it with pip offline
# (the CMake build BUILD reused), and imports vt from it, away from the
# tree; then a distribution vt-py beside it makes import vt fail in one line.
set -u
src=$1 build=$2 python=$3
tmp=$(mktemp -d /tmp/vt-python-pip-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$python" -m venv --system-site-packages "$tmp/env" || fail "python3 -m venv (the python3-venv package)"
VT_CMAKE_BUILD=$build PIP_NO_INDEX=1 "$tmp/env/bin/pip" install --no-build-isolation --no-deps -q "$src" \
  >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "pip install --no-build-isolation"; }
site=$("$tmp/env/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
want=$'[[1.         1.        ]\n [0.60000002 0.30000001]\n [0.79599998 0.18000001]]'
got=$(cd "$tmp" && env -u VT_PATH -u PYTHONPATH "$tmp/env/bin/python" -c 'import vt; print(vt.orbit("vt-henon", 3))' 2>&1)
[ "$got" == "$want" ] || fail "vt.orbit from the venv: wanted [$want], got [$got]"
got=$(cd "$tmp" && env -u VT_PATH -u PYTHONPATH "$tmp/env/bin/python" -c 'import vt; print(vt.__file__, vt.plugin_path()[-1], len(vt.classes()) > 20)')
[ "$got" == "$site/vt/__init__.py $site/vt/plugins True" ] || fail "the package and its bundled plug-ins: [$got]"
shown=$("$tmp/env/bin/pip" show vt-dynamics 2>/dev/null | grep -E '^(Name|Location):' | tr '\n' ' ')
[ "$shown" == "Name: vt-dynamics Location: $site " ] || fail "pip show vt-dynamics: [$shown]"
# Another distribution imported as vt, beside it: one line naming both.
mkdir -p "$site/vt_py-0.22.0.dist-info"
printf 'Metadata-Version: 2.1\nName: vt-py\nVersion: 0.22.0\n' >"$site/vt_py-0.22.0.dist-info/METADATA"
err=$(cd "$tmp" && env -u PYTHONPATH "$tmp/env/bin/python" -c 'import vt' 2>&1 >/dev/null | tail -1)
case "$err" in
  "ImportError: import vt: "*vt-dynamics*vt-py*) ;;
  *) fail "import vt beside vt-py: [$err]" ;;
esac
exit 0
