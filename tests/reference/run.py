#!/usr/bin/env python3
"""Each class's step against a model of it written apart from the C++ (models/<class>.py),
compared to the bit: the defaults, then random settings near them with value messages on
the way, every value of every bang through `vt run`.

A model says the class's positions of set in order (SET), their defaults (DEFAULTS,
exact doubles), the value each outlet sends (OUTLETS, left to right), the float
messages a scenario may send (MESSAGES) and the step (step(v), on a dict of the
values). Python's floats are doubles and each operation rounds once, as the classes'
do; numbers that arrive in messages are single-precision, as typed atoms are.

    run.py VT PLUGIN_DIR [MODEL ...]   exit 1 on any difference, naming the first
"""
import importlib.util
import math
import os
import random
import struct
import subprocess
import sys

BANGS = 300
SCENARIOS = 12


def f32(x):
    """x as a single-precision number, widened back."""
    return struct.unpack("f", struct.pack("f", x))[0]


def text(x):
    """A number as vt run reads it: the shortest text of its single-precision value."""
    for digits in range(1, 18):
        t = "%.*g" % (digits, x)
        if f32(float(t)) == f32(x):
            return t
    return repr(x)


def same(a, b):
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return struct.pack("d", a) == struct.pack("d", b)


def load(path):
    spec = importlib.util.spec_from_file_location(os.path.basename(path)[:-3].replace("-", "_"), path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def scenarios(model, rng):
    """Lines for vt run and what the model expects each bang to send."""
    for n in range(SCENARIOS):
        v = dict(model.DEFAULTS)
        lines = []
        if n > 0:
            # A setting near the defaults: each position moved by up to a few per cent.
            spread = getattr(model, "SPREAD", 0.03)
            values = [f32(model.DEFAULTS[k] * (1 + rng.uniform(-spread, spread)) + rng.uniform(-spread, spread) * 0.1)
                      for k in model.SET]
            lines.append("set " + " ".join(text(x) for x in values))
            for k, x in zip(model.SET, values):
                v[k] = f32(float(text(x)))
        message_at = rng.randrange(BANGS) if n > 0 and model.MESSAGES else -1
        expected = []
        for b in range(BANGS):
            if b == message_at:
                name = rng.choice(model.MESSAGES)
                x = f32(v[name] * (1 + rng.uniform(-0.01, 0.01)))
                lines.append("%s %s" % (name, text(x)))
                v[name] = f32(float(text(x)))
            lines.append("bang")
            sent = [(k, v[model.OUTLETS[k]]) for k in reversed(range(len(model.OUTLETS)))]
            expected.append((len(lines), sent))
            model.step(v)
        yield lines, expected


def check(vt, plugins, path):
    model = load(path)
    rng = random.Random(model.NAME)
    for index, (lines, expected) in enumerate(scenarios(model, rng)):
        run = subprocess.run([vt, "--path", plugins, "run", model.NAME], input="\n".join(lines) + "\n",
                             capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            return "%s: vt run exited %d: %s" % (model.NAME, run.returncode, run.stderr.strip())
        got = [line.split() for line in run.stdout.splitlines()]
        at = 0
        for bang, (line, sent) in enumerate(expected):
            for outlet, value in sent:
                if at >= len(got):
                    return "%s, scenario %d: vt run sent too little" % (model.NAME, index)
                o, x = int(got[at][0]), float(got[at][1])
                at += 1
                if o != outlet or not same(x, value):
                    return ("%s, scenario %d (%s), bang %d: outlet %d sent %r where the model sends %r on outlet %d"
                            % (model.NAME, index, lines[0] if index else "the defaults", bang, o, x, value, outlet))
        if at != len(got):
            return "%s, scenario %d: vt run sent more than the model" % (model.NAME, index)
    return None


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    vt, plugins = argv[1], argv[2]
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "models")
    paths = argv[3:] or sorted(os.path.join(here, f) for f in os.listdir(here) if f.endswith(".py"))
    failed = 0
    for path in paths:
        fault = check(vt, plugins, path)
        if fault:
            print(fault)
            failed += 1
    print("%d models, %d differ" % (len(paths), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
