"""vt.spectrum, vt.section and vt.basins: the values of vt lyapunov
--spectrum --json and vt orbit --section, bit for bit; basins the same for
any threads and in bands, on Dask too."""
import csv
import io
import json

import numpy as np
import pytest

import vt
from conftest import run_vt, vt_error


def test_spectrum_is_that_of_the_command():
    for cls, argv, kwargs in [
        ("vt-henon", ["--exact", "a 1.4"], dict(exact={"a": 1.4})),
        ("vt-lorenz", ["--every", 4, "-m", "r 30"], dict(every=4, messages=["r 30"])),
    ]:
        _, out, _ = run_vt("lyapunov", "--spectrum", "--json", "--steps", 20000, *argv, cls)
        want = json.loads(out)
        got = vt.spectrum(cls, steps=20000, **kwargs)
        for key in ("exponents", "errors", "per_time", "per_time_errors"):
            if want[key] is None:
                assert got[key] is None
            else:
                assert got[key].dtype == np.float64 and got[key].tolist() == want[key], key
        for key in ("dimension", "dimension_error", "steps", "every", "kinks", "outcome", "at"):
            assert got[key] == want[key], key


def test_spectrum_refuses_what_the_command_refuses():
    for cls in ("vt-collatz", "vt-henonf"):
        with pytest.raises(ValueError) as e:
            vt.spectrum(cls, steps=10)
        assert str(e.value) == vt_error("lyapunov", "--spectrum", cls)
    assert vt.spectrum("vt-lyapunov")["outcome"] == "blowup"


def test_section_is_vt_orbit_section():
    _, out, _ = run_vt("orbit", "--section", "x = 0", "--direction", "both", "-n", 50, "--transient", 300,
                       "vt-rossler")
    rows = list(csv.reader(io.StringIO(out.decode())))
    assert rows[0] == ["step", "x", "y", "z"]
    want = np.array([[float(v) for v in row] for row in rows[1:]])
    got = vt.section("vt-rossler", "x = 0", n=50, direction="both", transient=300)
    assert got.shape == (50, 4) and got.tobytes() == want.tobytes()
    assert vt.section("vt-lorenz", "z = 300", n=5).shape == (0, 4)
    with pytest.raises(ValueError, match="no outlet of vt-lorenz"):
        vt.section("vt-lorenz", "w = 1")


def test_basins_the_same_for_any_threads_and_in_bands():
    args = dict(size=(36, 30), messages=["set 0.25 0.2 1 0.1 0 0"])
    whole = vt.basins("vt-duffing", "x", (-1.5, 1.5), "y", (-1.5, 1.5), threads=1, **args)
    assert whole["labels"].shape == (30, 36) and whole["labels"].dtype == np.int32
    assert len(whole["attractors"]) == 2 and whole["attractors"][0].shape == (2000, 2)
    assert set(np.unique(whole["labels"])) <= {0, 1, 2}
    other = vt.basins("vt-duffing", "x", (-1.5, 1.5), "y", (-1.5, 1.5), threads=5, **args)
    assert other["labels"].tobytes() == whole["labels"].tobytes()
    bands = [vt.basins("vt-duffing", "x", (-1.5, 1.5), "y", (-1.5, 1.5), rows=rows, **args)
             for rows in [(0, 11), (11, 30)]]
    assert np.concatenate([b["labels"] for b in bands]).tobytes() == whole["labels"].tobytes()
    assert np.concatenate([b["steps"] for b in bands]).tobytes() == whole["steps"].tobytes()
    with pytest.raises(ValueError, match="q sets no coordinate of its state"):
        vt.basins("vt-henon", "q", (-1, 1), "y", (-1, 1))


def test_distributed_basins_are_those_of_one_run():
    distributed = pytest.importorskip("distributed", reason="no Dask distributed (scripts/setup python)")
    import vt.distributed

    args = dict(size=(32, 24), exact={"a": 1.4})
    whole = vt.basins("vt-henon", "x", (-2, 2), "y", (-2, 2), **args)
    with vt.distributed.local_cluster(2) as cluster, distributed.Client(cluster) as client:
        parts = vt.distributed.basins("vt-henon", "x", (-2, 2), "y", (-2, 2), client=client, shards=5, **args)
    assert parts["labels"].tobytes() == whole["labels"].tobytes()
    assert parts["attractors"][0].tobytes() == whole["attractors"][0].tobytes()
