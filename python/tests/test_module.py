"""The module against the command line: the same values, bit for bit, and
the same one-line errors."""
import csv
import io
import json
import math
import struct
import threading

import numpy as np
import pytest

import vt
from conftest import run_vt, vt_error

CLASSES = vt.classes()
STEPPING = [c for c in CLASSES if c != "vt-fibonacci"]


def cli_orbit(*argv):
    """vt orbit's table as a float array, NaN for an empty cell."""
    _, out, _ = run_vt("orbit", *argv)
    rows = list(csv.reader(io.StringIO(out.decode())))
    return rows[0], np.array([[float(v) if v else math.nan for v in row] for row in rows[1:]], dtype=float)


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    assert a.shape == b.shape
    # NaN counts as NaN whatever its sign and payload.
    both_nan = np.isnan(a) & np.isnan(b)
    assert (both_nan | (a.view(np.uint64) == b.view(np.uint64))).all()


@pytest.mark.parametrize("cls", CLASSES)
def test_orbit_is_vt_orbit(cls):
    # The class data's example arguments and its first preset, if any.
    facts = vt.info(cls)
    args = facts["example_args"].split()
    preset = facts["presets"][0]["name"] if facts["presets"] else None
    options = ["--preset", preset] if preset else []
    header, want = cli_orbit("-n", 500, "--transient", 7, "--every", 3, *options, cls, *args)
    got = vt.orbit(cls, 500, args=args, preset=preset, transient=7, every=3)
    assert got.dtype == np.float64 and got.shape == (167, len(header))
    same_bits(got, want)


@pytest.mark.parametrize(
    "args, messages, typed",
    [
        ((1, 0.5), (), ["1", "0.5"]),  # int and float atoms
        ((1.0, 2.0**-30), ("a 1.3", "om 1"), ["1.", str(2.0**-30)]),  # a whole float stays a float
        (("x", "-0.25", -3), ["y 0.125"], ["x", "-0.25", "-3"]),  # str as typed, a symbol where it is no number
    ],
)
def test_creation_atoms_are_typed_as_the_host_types_them(args, messages, typed):
    options = [a for m in messages for a in ("-m", m)]
    _, want = cli_orbit("-n", 50, *options, "vt-henon", "--", *typed)
    same_bits(vt.orbit("vt-henon", 50, args=args, messages=messages), want)


def test_an_outlet_that_sends_nothing_is_nan():
    # vt-fibonacci with fire off sends on bang only what it holds: its one outlet.
    got = vt.orbit("vt-fibonacci", 3, messages=["fire 0", "10"])
    assert got.shape == (3, 1) and (got[:, 0] == 89).all()
    # vt-collatz sends its int, exactly, as a float64.
    assert vt.orbit("vt-collatz", 3).tolist() == [[71.0], [214.0], [107.0]]
    empty = vt.orbit("vt-henon", 0)
    assert empty.shape == (0, 2)


def test_orbit_is_written_in_place_and_releases_the_gil():
    # A small array is numpy's own; a large one (8 MiB on) a mapping of its own.
    small, large = vt.orbit("vt-lorenz", 10), vt.orbit("vt-lorenz", 400_000)
    assert small.flags.owndata and small.flags.c_contiguous
    assert not large.flags.owndata and large.base is not None and large.flags.c_contiguous
    same_bits(large[:10], small)
    ticks = []
    done = threading.Event()

    def long_orbit():
        vt.orbit("vt-lorenz", 20_000_000)
        done.set()

    t = threading.Thread(target=long_orbit)
    t.start()
    # With the GIL held for the whole orbit this loop would not run until it ended.
    while not done.is_set():
        ticks.append(done.is_set())
    t.join()
    assert ticks.count(False) > 1


def test_orbits_on_threads_are_those_of_one_thread():
    want = vt.orbit("vt-ikeda", 20000)
    out = [None] * 4

    def run(k):
        out[k] = vt.orbit("vt-ikeda", 20000)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for o in out:
        same_bits(o, want)


def test_info_is_the_class_data():
    facts = vt.info("vt-clifford")
    header, _ = cli_orbit("-n", 1, "vt-clifford")
    assert [o["label"] for o in facts["outlets"]] == header == ["y", "x"]
    assert "wings" in [p["name"] for p in facts["presets"]]
    assert {m["selector"] for m in facts["messages"] if m["kind"] == "message"} >= {"set", "reset", "a", "om"}
    assert facts["file"].endswith("/vt-clifford.so")
    assert facts["time_step"] is None and vt.info("vt-lorenz")["time_step"] == "dt"
    assert set(CLASSES) >= {"vt-henon", "vt-lorenz", "vt-logistic"} and len(CLASSES) == len(set(CLASSES))


# ---- instances: what vt run prints -------------------------------------------------------


def vt_run(cls, args, lines):
    """(outlet, value) pairs as vt run prints them."""
    p = __import__("subprocess").run([__import__("conftest").VT, "run", cls, *args], input="\n".join(lines) + "\n",
                                     capture_output=True, text=True)
    pairs = []
    for line in p.stdout.splitlines():
        outlet, value = line.split()
        pairs.append((int(outlet), float(value)))
    return pairs


@pytest.mark.parametrize(
    "cls, args, lines",
    [
        ("vt-henon", [], ["bang", "om 1", "a 1.3", "x 0.5", "bang", "set 0.1 0.2", "reset", "bang"]),
        ("vt-lorenz", ["1", "1", "1"], ["bang", "dt 0.005", "3", "bang", "om 1", "r 99.96", "bang"]),
        ("vt-logistic", [], ["385", "bang", "om 1", "3.9", "seed 0.25", "bang"]),
        ("vt-fibonacci", ["5"], ["bang", "10", "fire 0", "46", "bang", "tst 3", "bang", "-7", "bang"]),
        ("vt-collatz", ["27", "1000"], ["bang", "bang", "om 1", "mode 1", "offset 3", "bang"]),
        ("vt-clifford", [], ["bang", "a -1.7", "bang", "om 1", "y 0.25"]),
    ],
)
def test_instance_sends_what_vt_run_prints(cls, args, lines):
    inst = vt.Instance(cls, *args)
    got = []
    for line in lines:
        got += inst.bang() if line == "bang" else inst.send(line)
    want = vt_run(cls, args, lines)
    assert [o for o, _ in got] == [o for o, _ in want]
    same_bits([v for _, v in got], [v for _, v in want])
    # An int outlet's values are Python ints, a float outlet's floats.
    outlets = vt.info(cls)["outlets"]
    assert all(isinstance(v, int) == outlets[o]["int"] for o, v in got)
    assert inst.name == cls and inst.path == vt.info(cls)["file"]


def test_instance_takes_python_atoms():
    a, b = vt.Instance("vt-henon", 1, 0.5), vt.Instance("vt-henon", "1", "0.5")
    assert a.bang() == b.bang()
    assert a.send("a", 1.25) == b.send("a 1.25") == []
    assert a.send("om", 1) == b.send("om 1")
    assert a.send("y", -0.5) == b.send("y -0.5") != []
    lorenz = vt.Instance("vt-lorenz")
    assert lorenz.send(2) == [] and lorenz.outlets == 3  # a number at the inlet: dt 0.02
    with pytest.raises(ValueError, match="no method"):
        a.send("frob")
    with pytest.raises(LookupError):
        vt.Instance("frob")


# ---- sound: what vt render writes ----------------------------------------------------------


def wav_samples(path):
    """A 32-bit float WAV's samples as (frames, channels)."""
    data = path.read_bytes()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    at, channels, frames = 12, None, None
    while at < len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            channels = struct.unpack("<H", body[2:4])[0]
        elif chunk == b"data":
            frames = np.frombuffer(body, dtype="<f4")
        at += 8 + size + (size & 1)
    return frames.reshape(-1, channels)


@pytest.mark.parametrize("k, cls", list(enumerate(STEPPING)))
def test_render_is_vt_render(k, cls, tmp_path):
    interp = ("none", "linear", "cubic")[k % 3]
    freq = (48000, 3000, 130000)[k % 3]
    facts = vt.info(cls)
    messages = facts["presets"][0]["messages"] if facts["presets"] else []
    options = [a for m in messages for a in ("-m", m)]
    out = tmp_path / "r.wav"
    run_vt("render", "--samples", 3000, "--freq", freq, "--interp", interp, "--at", "1000 bang", *options,
           "-o", out, cls)
    got = vt.render(cls, samples=3000, freq=freq, interp=interp, messages=messages, at={1000: "bang"})
    assert got.dtype == np.float32 and got.shape == (3000, len(facts["outlets"]))
    assert got.tobytes() == wav_samples(out).astype(np.float32).tobytes()


def test_render_takes_signal_messages_and_chosen_outlets(tmp_path):
    out = tmp_path / "r.wav"
    run_vt("render", "--seconds", 0.05, "--samplerate", 8000, "-m", "interp 2", "-m", "freq 700", "--at",
           "64 freq 3000", "--outlets", "2,0", "-o", out, "vt-lorenz", 1, 1, 1)
    got = vt.render("vt-lorenz", seconds=0.05, samplerate=8000, messages=["interp 2", "freq 700"],
                    at=[(64, "freq 3000")], outlets=[2, 0], args=(1, 1, 1))
    assert got.shape == (400, 2) and got.tobytes() == wav_samples(out).tobytes()


# ---- errors: the command line's lines -------------------------------------------------

ERRORS = [
    # (exception, call, vt's arguments for the same thing)
    (LookupError, lambda: vt.orbit("lorenz", 3), ["orbit", "-n", 3, "lorenz"]),
    (LookupError, lambda: vt.lyapunov("lorenz"), ["lyapunov", "lorenz"]),
    (ValueError, lambda: vt.orbit("vt-lorenz", 3, messages=["frob 1"]), ["orbit", "-m", "frob 1", "vt-lorenz"]),
    (ValueError, lambda: vt.orbit("vt-clifford", 3, preset="nope"), ["orbit", "--preset", "nope", "vt-clifford"]),
    (ValueError, lambda: vt.orbit("vt-henon", 3, messages=["1 2"]), ["orbit", "-m", "1 2", "vt-henon"]),
    (ValueError, lambda: vt.orbit("vt-henon", 3, messages=["x foo"]), ["orbit", "-m", "x foo", "vt-henon"]),
    (ValueError, lambda: vt.lyapunov("vt-collatz"), ["lyapunov", "vt-collatz"]),
    (ValueError, lambda: vt.sweep("vt-logistic", "seedling", 0, 1), ["lyapunov", "--sweep", "seedling", 0, 1,
                                                                       "vt-logistic"]),
    (ValueError, lambda: vt.plane("vt-henon", "a", (1, 1.4), "om", (0, 1)),
     ["lyapunov", "--plane", "a", 1, 1.4, "om", 0, 1, "-o", "/tmp/vt-never.png", "vt-henon"]),
    (ValueError, lambda: vt.lyapunov("vt-logistic", exact={"gamma": 1.0}),
     ["lyapunov", "--exact", "gamma 1", "vt-logistic"]),
    (ValueError, lambda: vt.search("vt-henon", "om", 0, 1), ["search", "--vary", "om", "--range", 0, 1, "vt-henon"]),
    (ValueError, lambda: vt.render("vt-henon", messages=["frob"]), ["render", "-m", "frob", "-o", "/tmp/vt-never.wav",
                                                                   "vt-henon"]),
    (ValueError, lambda: vt.render("vt-henon", messages=["interp 5"]), ["render", "-m", "interp 5", "-o",
                                                                       "/tmp/vt-never.wav", "vt-henon"]),
    (ValueError, lambda: vt.render("vt-henon", messages=["interp"]), ["render", "-m", "interp", "-o",
                                                                     "/tmp/vt-never.wav", "vt-henon"]),
    (ValueError, lambda: vt.render("vt-henon", messages=["freq x"]), ["render", "-m", "freq x", "-o",
                                                                     "/tmp/vt-never.wav", "vt-henon"]),
    (ValueError, lambda: vt.density("vt-henon", axes=(0, 5)), ["plot", "--axes", "0,5", "-o", "/tmp/vt-never.png",
                                                                "vt-henon"]),
]


@pytest.mark.parametrize("exception, call, argv", ERRORS)
def test_errors_carry_the_command_lines_message(exception, call, argv):
    with pytest.raises(exception) as e:
        call()
    assert str(e.value) == vt_error(*argv)


@pytest.mark.parametrize(
    "call",
    [
        lambda: vt.orbit("vt-henon", -1),
        lambda: vt.orbit("vt-henon", 3, every=0),
        lambda: vt.orbit("vt-henon", 3, args=(2**31,)),
        lambda: vt.orbit("vt-henon", 3, args=("two words",)),
        lambda: vt.plane("vt-logistic", "lambda", (4, 2), "lambda", (2, 4)),
        lambda: vt.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), size=(0, 10)),
        lambda: vt.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), sequence="AC"),
        lambda: vt.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), size=(4, 4), shard=(4, 4)),
        lambda: vt.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), size=(4, 4), shard=(0, 5)),
        lambda: vt.sweep("vt-logistic", "lambda", 3, 4, points=0),
        lambda: vt.sweep("vt-logistic", "lambda", 3, 4, points=10, part=(5, 11)),
        lambda: vt.lyapunov("vt-logistic", steps=0),
        lambda: vt.density("vt-henon", size=(0, 10)),
        lambda: vt.density("vt-henon", range=(1, 0, 0, 1)),
        lambda: vt.render("vt-henon", samples=10, seconds=1),
        lambda: vt.render("vt-henon", samples=10, interp="quintic"),
        lambda: vt.render("vt-henon", samples=10, outlets=[2]),
        lambda: vt.render("vt-henon", samples=10, at={5: "frob"}),
        lambda: vt.render("vt-henon", samples=10, at={-1: "bang"}),
        lambda: vt.render("vt-henon", samples=-1),
        lambda: vt.render("vt-henon", samples=2**41),
        lambda: vt.render("vt-henon", seconds=86401),
        lambda: vt.render("vt-henon", samples=10, samplerate=1000001),
        lambda: vt.render("vt-henon", samples=10, outlets=[]),
        lambda: vt.render("vt-henon", samples=10, outlets=[0] * 1025),
    ],
)
def test_bad_arguments_are_value_errors(call):
    with pytest.raises(ValueError) as e:
        call()
    assert str(e.value) and "\n" not in str(e.value)


# ---- exponents, sweeps, planes ----------------------------------------------------------------


@pytest.mark.parametrize(
    "cls, options, kwargs",
    [
        ("vt-logistic", ["-m", "lambda 4"], dict(messages=["lambda 4"])),
        ("vt-henon", [], {}),
        ("vt-lorenz", ["--exact", "c 2.6666666666666665"], dict(exact={"c": 2.6666666666666665})),
        ("vt-duffing", [], {}),
        ("vt-lyapunov", [], {}),  # blows up
        ("vt-logistic", ["-m", "lambda 2"], dict(messages=["lambda 2"])),  # superstable, and so near collapse
    ],
)
def test_lyapunov_is_vt_lyapunov_json(cls, options, kwargs):
    _, out, _ = run_vt("lyapunov", "--json", "--steps", 20000, "--transient", 300, *options, cls)
    assert vt.lyapunov(cls, steps=20000, transient=300, **kwargs) == json.loads(out)


def test_sweep_is_vt_lyapunov_sweep(tmp_path):
    png = tmp_path / "sweep.png"
    _, out, _ = run_vt("lyapunov", "--sweep", "lambda", 2.8, 4, "--points", 41, "--steps", 3000, "-o", png,
                       "vt-logistic")
    rows = vt.sweep("vt-logistic", "lambda", 2.8, 4, points=41, steps=3000)
    lines = out.decode().splitlines()
    assert lines[0] == "value,exponent,error"
    assert [",".join(vt._vt.number_text(v) for v in row) for row in rows] == lines[1:]
    assert vt.sweep_png("vt-logistic", "lambda", 2.8, 4, rows) == png.read_bytes()
    parts = [vt.sweep("vt-logistic", "lambda", 2.8, 4, points=41, steps=3000, part=p, threads=1)
             for p in [(0, 10), (10, 10), (10, 41)]]
    same_bits(np.concatenate(parts), rows)


def read_shard(path):
    data = path.read_bytes()
    header, _, values = data.partition(b"\n\n")
    size = [line for line in header.decode().splitlines() if line.startswith("rows ")][0].split()
    rows = int(size[2]) - int(size[1])
    return np.array(struct.unpack(f"<{len(values) // 8}d", values)).reshape(rows, -1)


def test_plane_is_vt_lyapunov_plane(tmp_path):
    plane = ["--plane", "lambda", 2, 4, "lambda", 2, 4, "--sequence", "AB", "--size", "48x40", "--steps", 300,
             "--transient", 100]
    run_vt("lyapunov", *plane, "-o", tmp_path / "whole.png", "vt-logistic")
    run_vt("lyapunov", *plane, "--shard", "1/3", "-o", tmp_path / "1.shard", "vt-logistic")
    kwargs = dict(sequence="AB", size=(48, 40), steps=300, transient=100)
    values = vt.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), **kwargs)
    assert values.shape == (40, 48)
    assert vt.plane_png(values, "vt-logistic", "lambda", (2, 4), "lambda", (2, 4), "AB") == \
        (tmp_path / "whole.png").read_bytes()
    shards = [vt.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), shard=(k, 3), threads=1, **kwargs)
              for k in range(3)]
    same_bits(shards[1], read_shard(tmp_path / "1.shard"))
    same_bits(np.concatenate(shards), values)
    assert [vt.shard_rows(40, k, 3) for k in range(3)] == [(0, 13), (13, 26), (26, 40)]


def test_plane_of_a_flow_is_per_unit_of_time(tmp_path):
    run_vt("lyapunov", "--plane", "r", 20, 40, "a", 5, 15, "--size", "6x4", "--steps", 400, "--shard", "0/1",
           "-o", tmp_path / "p.shard", "vt-lorenz")
    same_bits(vt.plane("vt-lorenz", "r", (20, 40), "a", (5, 15), size=(6, 4), steps=400),
              read_shard(tmp_path / "p.shard"))


# ---- density and search ----------------------------------------------------------------------


def test_density_is_the_histogram_of_vt_plot(tmp_path):
    import matplotlib.image

    png = tmp_path / "d.png"
    run_vt("plot", "--bare", "--size", "96x64", "--points", 30000, "--preset", "wings", "-o", png, "vt-clifford")
    counts, window = vt.density("vt-clifford", points=30000, size=(96, 64), preset="wings")
    assert counts.shape == (64, 96) and counts.dtype == np.uint32
    assert counts.sum() == 30000  # the window is the orbit's own, with a margin
    x0, x1, y0, y1 = window
    assert x0 < x1 and y0 < y1
    # Every pixel that holds points is lit, and no other.
    pixels = matplotlib.image.imread(png)[:, :, :3]
    background = pixels[counts == 0][0]
    lit = (np.abs(pixels - background) > 1e-6).any(axis=2)
    assert (lit == (counts > 0)).all()
    # Pieces on threads add up to the same counts.
    kwargs = dict(points=30000, size=(96, 64), orbits=4, range=window, preset="wings")
    same = [vt.density("vt-clifford", threads=t, **kwargs)[0] for t in (1, 3)]
    assert (same[0] == same[1]).all()


def test_search_is_vt_search():
    _, out, _ = run_vt("search", "--vary", "lambda", "--range", 3, 4, "--count", 12, "--seed", 3,
                       "--steps", 4000, "vt-logistic")
    finds = vt.search("vt-logistic", "lambda", 3, 4, count=12, seed=3, steps=4000)
    lines = out.decode().splitlines()
    assert len(finds) == len(lines) == 12
    for find, line in zip(finds, lines):
        number, rest = line.split(None, 1)
        assert int(number) == find["number"]
        assert rest.startswith(find["kind"]) and line.endswith(", ".join(find["messages"]))
        if find["exponent"] is not None:
            assert f"{find['exponent']:.4f}" in rest
    # A part of the sequence is those settings of the whole.
    assert vt.search("vt-logistic", "lambda", 3, 4, first=5, count=4, seed=3, steps=4000) == finds[5:9]
