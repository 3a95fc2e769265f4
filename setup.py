# pip's entry to the CMake build (python/pip_build.py); see pyproject.toml.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "python"))
from pip_build import setup_vt  # noqa: E402

setup_vt()
