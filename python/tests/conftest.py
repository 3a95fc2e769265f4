"""What the Python tests share: the vt program beside the module, run as a
command, for the values to compare with."""
import os
import re
import subprocess

import pytest

VT = os.environ.get("VT_PROGRAM", "vt")
SOURCE = os.environ.get("VT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


def run_vt(*argv, check=True):
    """vt ARGV: (status, standard output as bytes, standard error as text)."""
    p = subprocess.run([VT, *map(str, argv)], capture_output=True, env=dict(os.environ, VT_PATH=""))
    if check and p.returncode != 0:
        raise AssertionError(f"vt {' '.join(map(str, argv))}: status {p.returncode}: {p.stderr.decode()}")
    return p.returncode, p.stdout, p.stderr.decode()


def vt_error(*argv):
    """The one line vt prints for a refused command, without its 'vt ...: ' prefix."""
    status, _, err = run_vt(*argv, check=False)
    assert status == 2, f"vt {' '.join(map(str, argv))}: status {status}"
    # A class's banner, which some commands let through, is not the error.
    lines = [line for line in err.strip().splitlines() if not line.startswith("Vantrel Lib :: ")]
    assert len(lines) == 1, lines
    return re.sub(r"^vt( [a-z]+|: [a-z]+)?: ", "", lines[0])


@pytest.fixture
def vt_program():
    return VT
