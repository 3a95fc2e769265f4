"""The examples in examples/python run with matplotlib's Agg backend and
draw their pictures."""
import os
import subprocess
import sys

import pytest

from conftest import SOURCE

matplotlib = pytest.importorskip("matplotlib", reason="no matplotlib (scripts/setup python)")
import matplotlib.image  # noqa: E402

EXAMPLES = [
    ("orbit.py", (600, 600)),
    ("bifurcation.py", (500, 800)),
    pytest.param("plane.py", (520, 600), marks=pytest.mark.skipif(
        not __import__("importlib").util.find_spec("distributed"), reason="no Dask distributed")),
]


@pytest.mark.parametrize("example, shape", EXAMPLES)
def test_example_draws_its_picture(example, shape, tmp_path):
    out = tmp_path / "picture.png"
    script = os.path.join(SOURCE, "examples", "python", example)
    env = dict(os.environ, MPLBACKEND="Agg", PYTHONPATH=os.pathsep.join(sys.path))
    p = subprocess.run([sys.executable, script, str(out)], cwd=tmp_path, env=env, capture_output=True, text=True,
                       timeout=300)
    assert p.returncode == 0, p.stderr
    picture = matplotlib.image.imread(out)
    assert picture.shape[:2] == shape
    # The middle of the plot is drawn on, where empty axes leave it white.
    h, w = shape
    middle = picture[h // 4:3 * h // 4, w // 4:3 * w // 4, :3]
    assert (middle.min(axis=2) < 0.9).mean() > 0.05
