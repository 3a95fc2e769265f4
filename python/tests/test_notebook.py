"""What a notebook user meets: sizes past the limits, bad types, messages
of several lines, memory in proportion to the data, many orbits in one
call, the step-at-a-time path, names, console lines and warnings, Ctrl-C,
pictures, and out of memory as MemoryError."""
import gc
import logging
import os
import signal
import subprocess
import sys
import textwrap
import threading
import time
import warnings

import numpy as np
import pytest

import vt
from conftest import run_vt, vt_error
from test_module import cli_orbit, same_bits


def run_python(code, limit_bytes=None, timeout=120):
    """A fresh interpreter running code; (status, stdout, stderr)."""
    prelude = ""
    if limit_bytes:
        prelude = f"import resource; resource.setrlimit(resource.RLIMIT_AS, ({limit_bytes}, {limit_bytes}))\n"
    p = subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)], capture_output=True, text=True,
                       timeout=timeout, env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    return p.returncode, p.stdout, p.stderr


# ---- refusals: a table per kind ---------------------------------------------------------------

VALUE_ERRORS = [
    # Sizes that wrapped or were taken as something else, now refused with the limits of the command line.
    (lambda: vt.orbit("vt-henon", 2**60 + 1), "n 1152921504606846977: too large"),
    (lambda: vt.orbit("vt-henon", 2**64), "too large"),
    (lambda: vt.orbits("vt-logistic", 2**62, values={"lambda": [3.5]}), "too large"),
    (lambda: vt.render("vt-henon", samples=2**62, outlets=[0] * 4), "samples 4611686018427387904: too large"),
    (lambda: vt.render("vt-henon", samples=4, outlets=[0] * 8192), "more than 1024"),
    (lambda: vt.density("vt-henon", points=-1), "points -1: not a count"),
    (lambda: vt.search("vt-logistic", "lambda", 3, 4, count=1, first=2**31 - 1), "first 2147483647: too large"),
    (lambda: vt.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), size=(16385, 1)), "the width 16385"),
    (lambda: vt.sweep("vt-logistic", "lambda", 3, 4, points=10**6 + 1), "points 1000001: too large"),
    # Line breaks and NULs in a message, as vt orbit -m refuses them.
    (lambda: vt.orbit("vt-henon", 3, messages=["a 1\nfrob"]), "holds a line break"),
    (lambda: vt.lyapunov("vt-logistic", messages=["lambda 3.9\nlambda 2"]), "holds a line break"),
    (lambda: vt.render("vt-henon", samples=10, at={5: "a 1\rb"}), "holds a line break"),
    (lambda: vt.orbit("vt-henon", 3, messages=["fr\0ob 1"]), "holds a NUL"),
    (lambda: vt.Instance("vt-henon").send("a 1\nfrob"), "holds a line break"),
    (lambda: vt.orbits("vt-duffing", 3, starts=[[0, 0]]), "set only through set"),
    (lambda: vt.orbits("vt-logistic", 3), "values= or starts="),
    (lambda: vt.orbits("vt-henon", 3, values={"a": [1, 1.2], "b": [0.3]}), "has 1 rows"),
    (lambda: vt.bifurcation("vt-henon", "om", [1, 2]), "om"),
]


@pytest.mark.parametrize("call, text", VALUE_ERRORS)
def test_bad_values_are_one_line_value_errors(call, text):
    with pytest.raises(ValueError) as e:
        call()
    assert text in str(e.value) and "\n" not in str(e.value)


def test_a_line_break_is_refused_in_the_words_of_vt_orbit():
    with pytest.raises(ValueError) as e:
        vt.orbit("vt-henon", 3, messages=["a 1\nfrob"])
    assert str(e.value).endswith(vt_error("orbit", "-m", "a 1\nfrob", "vt-henon").split(": ", 1)[1])


TYPE_ERRORS = [
    lambda: vt.orbit("vt-henon", 3, messages=5),
    lambda: vt.orbit("vt-henon", 3, messages=[1, 2]),
    lambda: vt.orbit("vt-henon", 3.5),
    lambda: vt.orbit("vt-henon", "3"),
    lambda: vt.orbit("vt-henon", 3, args=(None,)),
    lambda: vt.orbit("vt-henon", 3, args="1 2"),
    lambda: vt.orbit(3, 3),
    lambda: vt.lyapunov("vt-logistic", exact=[1, 2]),
    lambda: vt.lyapunov("vt-logistic", exact=iter([("lambda", "x")])),
    lambda: vt.plane("vt-logistic", "lambda", 2, "lambda", (2, 4)),
]


@pytest.mark.parametrize("call", TYPE_ERRORS)
def test_wrong_types_are_type_errors_that_say_what_was_wanted(call):
    with pytest.raises(TypeError) as e:
        call()
    assert "Unable to cast" not in str(e.value) and " not " in str(e.value)


@pytest.mark.parametrize("what", ["bang", "outlets", "repr", "send", "run", "values"])
def test_an_instance_never_made_is_refused_not_a_crash(what):
    code = f"""
        import vt
        i = vt.Instance.__new__(vt.Instance)
        try:
            {{"bang": lambda: i.bang(), "outlets": lambda: i.outlets, "repr": lambda: print(repr(i)),
              "send": lambda: i.send("a", 1), "run": lambda: i.run(3), "values": lambda: i.values}}["{what}"]()
        except TypeError as e:
            print("TypeError", e)
    """
    status, out, err = run_python(code)
    assert status == 0, err
    assert "TypeError" in out or "never made" in out


# ---- memory --------------------------------------------------------------------------------------


def test_ten_thousand_small_orbits_take_memory_in_proportion():
    status, out, err = run_python("""
        import resource, vt
        def rss():
            return int(open("/proc/self/statm").read().split()[1]) * resource.getpagesize()
        vt.orbit("vt-henon", 3)
        before = rss()
        kept = [vt.orbit("vt-henon", 3) for _ in range(10000)]
        print(rss() - before)
    """)
    assert status == 0, err
    assert int(out) < 50 * 2**20, f"{int(out) / 2**20:.1f} MB for 10000 orbits of 3 rows"


def test_a_short_render_of_many_channels_takes_little_memory():
    status, out, err = run_python("""
        import resource, vt
        vt.render("vt-henon", samples=4)
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        a = vt.render("vt-henon", samples=4, outlets=[0] * 1024)
        print(a.shape, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
    """)
    assert status == 0, err
    shape, grown = out.rsplit(")", 1)
    assert shape == "(4, 1024" and int(grown) < 64 * 1024, out  # KiB


@pytest.mark.parametrize("call", [
    'vt.density("vt-henon", size=(16384, 16384), points=10)',
    'vt.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), size=(16384, 16384), steps=1, transient=0)',
    'vt.render("vt-henon", samples=2**36)',
    'vt.orbit("vt-henon", 10**11)',
])
def test_out_of_memory_is_a_memory_error(call):
    status, out, err = run_python(f"""
        import vt
        try:
            {call}
            print("made")
        except MemoryError:
            print("MemoryError")
    """, limit_bytes=3 * 2**30)
    assert status == 0 and out.strip() == "MemoryError", (status, out, err[-500:])


# ---- many orbits in one call ----------------------------------------------------------------------


def test_orbits_are_orbits_one_by_one_for_any_thread_count():
    lam = np.linspace(2.8, 4, 203)
    want = np.stack([vt.orbit("vt-logistic", 50, transient=100, exact={"lambda": v}) for v in lam])
    for threads in (1, 3, 8):
        got = vt.orbits("vt-logistic", 50, values={"lambda": lam}, transient=100, threads=threads)
        assert got.shape == (203, 50, 1)
        same_bits(got, want)
    points = vt.bifurcation("vt-logistic", "lambda", lam, transient=100, keep=50, threads=2)
    same_bits(points, want[:, :, 0])


def test_orbits_over_two_parameters_and_starts_every_few_bangs():
    ab = np.array([[1.4, 0.3], [1.2, 0.2], [1.0, 0.1]])
    starts = np.array([[0.1, 0.0], [0.0, 0.2], [-0.3, 0.1]])
    got = vt.orbits("vt-henon", 20, values={("a", "b"): ab}, starts=starts, every=3, transient=2)
    for k in range(3):
        exact = {"a": ab[k, 0], "b": ab[k, 1], "x": starts[k, 0], "y": starts[k, 1]}
        same_bits(got[k], vt.orbit("vt-henon", 20, exact=exact, every=3, transient=2))


def test_a_blow_up_is_a_warning_with_the_line():
    with pytest.warns(vt.BlowUp, match="vt-henon: the orbit blows up .* at row"):
        vt.orbit("vt-henon", 50, messages=["a 3"])
    with pytest.warns(vt.BlowUp, match="the orbit blew up"):
        vt.render("vt-henon", samples=100, messages=["a 3"])


# ---- one step at a time ----------------------------------------------------------------------------


def test_the_step_path_sends_what_the_orbit_holds():
    inst = vt.Instance("vt-lorenz")
    first = inst.bang()
    assert first == [(2, 0.1), (1, 0.1), (0, 0.1)] and len(first) == 3 and first[0] == (2, 0.1)
    assert list(first) == [tuple(p) for p in first] and first[-1] == (0, 0.1)
    rows = inst.run(1000)
    same_bits(rows, vt.orbit("vt-lorenz", 1001)[1:])
    same_bits(inst.values, rows[-1])
    assert inst.send("dt", 0.005) == [] and inst.send("r 20") == []
    other = vt.Instance("vt-lorenz")
    other.run(1001)
    other.send("dt 0.005")
    other.send("r", 20)
    assert inst.bang() == other.bang()
    # Floats reach the class as float atoms, as a line's numbers do: by the shortest text of the double.
    a, b = vt.Instance("vt-henon"), vt.Instance("vt-henon")
    for v in (0.1, 1 / 3, 1.4000000000000001, 2.0**-140, 3.4e38, 0.30000001192092896):
        a.send("a", v)
        b.send(f"a {vt.number_text(v)}")
        assert a.bang() == b.bang()


def test_a_class_held_for_repeated_calls_has_its_data():
    henon = vt.load("vt-henon")
    assert henon == vt.load("vt-henon") and henon.name == "vt-henon"
    assert henon.outlets == (("x", "float"), ("y", "float")) and henon.outlets[0].name == "x"
    assert "a" in [p.name for p in henon.parameters] and henon.state == ("x", "y")
    assert vt.load("vt-clifford").presets["wings"]
    same_bits(henon.orbit(10), vt.orbit("vt-henon", 10))
    assert henon.Instance().bang() == vt.Instance("vt-henon").bang()
    with pytest.raises(LookupError):
        vt.load("henon")


def test_names_of_the_columns():
    values, names = vt.orbit("vt-lorenz", 5, columns=True)
    header, _ = cli_orbit("-n", 1, "vt-lorenz")
    assert list(names) == header and values.shape == (5, 3)
    pandas = pytest.importorskip("pandas")
    frame = vt.orbit_frame("vt-lorenz", 5, every=2)
    assert list(frame.columns) == header and list(frame.index) == [0, 2, 4] and frame.index.name == "bang"
    assert isinstance(frame, pandas.DataFrame)


# ---- console, pictures ------------------------------------------------------------------------------


def test_console_lines_go_to_logging_not_to_file_descriptor_1():
    status, out, err = run_python("""
        import logging, vt
        lines = []
        class Keep(logging.Handler):
            def emit(self, record):
                lines.append(record.getMessage())
        logging.getLogger("vt").addHandler(Keep())
        vt.orbit("vt-fibonacci", 3, messages=["tst -5"])
        print(len(lines), lines[0].startswith("vt-fibonacci: tst -5: no such entry"))
    """)
    assert status == 0, err
    assert out.strip() == "1 True"


def test_a_picture_shows_itself_and_saves(tmp_path):
    run_vt("plot", "--size", "120x90", "--points", 20000, "-o", tmp_path / "vt.png", "vt-clifford")
    picture = vt.plot("vt-clifford", size=(120, 90), points=20000)
    assert isinstance(picture, vt.Picture) and picture._repr_png_() == (tmp_path / "vt.png").read_bytes()
    assert picture.size == (120, 90)
    pixels = picture.to_numpy()
    assert pixels.shape == (90, 120, 4) and pixels.dtype == np.uint8 and (pixels[:, :, 3] == 255).all()
    assert len(np.unique(pixels.reshape(-1, 4), axis=0)) > 2
    saved = picture.save(tmp_path / "p.png")
    assert open(saved, "rb").read() == picture
    assert sorted(os.listdir(tmp_path)) == ["p.png", "vt.png"]


# ---- Ctrl-C and other threads ------------------------------------------------------------------------

LONG_CALLS = {
    "orbit": 'vt.orbit("vt-lorenz", 10**12, every=10**8)',
    "orbits": 'vt.orbits("vt-logistic", 10**9, values={"lambda": [3.7, 3.8]})',
    "render": 'vt.render("vt-lorenz", seconds=3000, outlets=[0], interp="cubic")',
    "density": 'vt.density("vt-clifford", points=4 * 10**9, threads=2)',
    "lyapunov": 'vt.lyapunov("vt-lorenz", steps=10**11)',
    "sweep": 'vt.sweep("vt-logistic", "lambda", 3, 4, points=4, steps=10**11, threads=2)',
    "plane": 'vt.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), size=(2, 2), steps=10**11, threads=2)',
    "search": 'vt.search("vt-logistic", "lambda", 3, 4, count=2, steps=10**11)',
}


@pytest.mark.parametrize("what", sorted(LONG_CALLS))
def test_ctrl_c_stops_a_long_call(what):
    code = f"""
        import sys, time, vt
        print("start", flush=True)
        t = time.monotonic()
        try:
            {LONG_CALLS[what]}
            print("ended")
        except KeyboardInterrupt:
            print("interrupted", flush=True)
    """
    p = subprocess.Popen([sys.executable, "-c", textwrap.dedent(code)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    assert p.stdout.readline().strip() == "start"
    time.sleep(1.0)
    sent = time.monotonic()
    p.send_signal(signal.SIGINT)
    out, err = p.communicate(timeout=60)
    # The call would take hours: it ends because of the signal (the 100 ms is bench-python's figure).
    assert out.strip() == "interrupted", (out, err)
    assert time.monotonic() - sent < 30
    assert p.returncode == 0


def test_a_long_call_does_not_hold_up_other_threads():
    # One thread runs a long exponent; another loads a class (which waits for
    # running work, with the GIL released) and runs a short orbit of a class
    # loaded before; a ticker keeps ticking throughout.
    vt.orbit("vt-henon", 3)
    done, stop = threading.Event(), threading.Event()
    ticks = []

    def ticker():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.01)

    def long_one():
        vt.lyapunov("vt-lorenz", steps=4 * 10**7)
        done.set()

    threads = [threading.Thread(target=ticker), threading.Thread(target=long_one)]
    for t in threads:
        t.start()
    time.sleep(0.3)
    start = time.monotonic()
    vt.orbit("vt-henon", 3)
    quick = time.monotonic() - start
    vt.orbit("vt-torus", 3)  # loaded now
    loaded_while_running = not done.is_set()
    threads[1].join()
    stop.set()
    threads[0].join()
    gaps = np.diff(ticks)
    assert loaded_while_running or quick < 1
    assert quick < 1, f"{quick:.2f} s for a short orbit beside a long call"
    assert gaps.max() < 2, f"the ticker stalled {gaps.max():.2f} s"
