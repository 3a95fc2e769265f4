"""python3 -m vt.distributed plane|sweep ...: vt lyapunov --plane and --sweep
on Dask's distributed scheduler, writing what vt lyapunov writes."""
import argparse
import sys

import vt
import vt.distributed
from vt._vt import number_text

PROGRAM = "python3 -m vt.distributed"


def size_of(text):
    w, x, h = text.partition("x")
    if not (x and w.isdigit() and h.isdigit()):
        raise argparse.ArgumentTypeError(f"{text}: needs WxH, e.g. 400x300")
    return int(w), int(h)


def exact_of(text):
    selector, _, number = text.partition(" ")
    try:
        return selector, float(number)
    except ValueError:
        raise argparse.ArgumentTypeError('needs "MSG NUMBER", e.g. "c 2.6666666666666665"') from None


def parser():
    p = argparse.ArgumentParser(prog=PROGRAM, description=__doc__)
    commands = p.add_subparsers(dest="command", required=True)

    def common(sub):
        sub.add_argument("--scheduler", metavar="ADDRESS",
                         help="the Dask scheduler, tcp://HOST:PORT (default: a LocalCluster on 127.0.0.1)")
        sub.add_argument("--workers", type=int, metavar="N",
                         help="one-thread workers of the LocalCluster (default: the cores)")
        sub.add_argument("--shards", type=int, metavar="N", help="tasks the work is split into")
        sub.add_argument("-m", "--message", dest="messages", action="append", default=[], metavar="MSG",
                         help="a message sent after creation, as typed in vt run (repeatable)")
        sub.add_argument("--exact", action="append", type=exact_of, default=[], metavar="'MSG NUMBER'",
                         help="a float message whose number reaches the class as the full double")
        sub.add_argument("--steps", type=int, metavar="N", help="steps measured")
        sub.add_argument("--transient", type=int, default=1000, metavar="N", help="steps run first")
        sub.add_argument("cls", metavar="CLASS")
        sub.add_argument("args", nargs="*", metavar="ARG", help="creation arguments")

    plane = commands.add_parser("plane", help="the exponent over a plane of two float messages, as a PNG")
    plane.add_argument("--plane", nargs=6, required=True, metavar=("MSG1", "FROM", "TO", "MSG2", "FROM", "TO"))
    plane.add_argument("--size", type=size_of, default=(400, 400), metavar="WxH")
    plane.add_argument("--sequence", default="", metavar="AB...")
    plane.add_argument("-o", "--output", required=True, metavar="FILE.png")
    common(plane)

    sweep = commands.add_parser("sweep", help="the exponent over a float message, CSV on standard output")
    sweep.add_argument("--sweep", nargs=3, required=True, metavar=("MSG", "FROM", "TO"))
    sweep.add_argument("--points", type=int, default=100, metavar="P")
    sweep.add_argument("-o", "--output", metavar="FILE.png", help="the curve as a PNG too")
    common(sweep)
    return p


def number(p, text, what):
    try:
        return float(text)
    except ValueError:
        p.error(f"{what} needs numbers for FROM and TO, not {text}")


def main(argv=None):
    p = parser()
    a = p.parse_args(argv)
    client = None
    if a.scheduler:
        from distributed import Client

        client = Client(a.scheduler)
    try:
        common = dict(transient=a.transient, args=a.args, messages=a.messages, exact=a.exact, shards=a.shards,
                      client=client, workers=a.workers)
        if a.command == "plane":
            m1, f1, t1, m2, f2, t2 = a.plane
            x = (number(p, f1, "--plane"), number(p, t1, "--plane"))
            y = (number(p, f2, "--plane"), number(p, t2, "--plane"))
            values = vt.distributed.plane(a.cls, m1, x, m2, y, sequence=a.sequence, size=a.size,
                                          steps=a.steps or 2000, **common)
            png = vt.plane_png(values, a.cls, m1, x, m2, y, a.sequence or "")
            with open(a.output, "wb") as f:
                f.write(png)
        else:
            msg, lo, hi = a.sweep
            lo, hi = number(p, lo, "--sweep"), number(p, hi, "--sweep")
            rows = vt.distributed.sweep(a.cls, msg, lo, hi, points=a.points, steps=a.steps or 100000, **common)
            out = ["value,exponent,error"]
            out += [",".join(number_text(v) for v in row) for row in rows]
            sys.stdout.write("\n".join(out) + "\n")
            if a.output:
                with open(a.output, "wb") as f:
                    f.write(vt.sweep_png(a.cls, msg, lo, hi, rows))
    except (ValueError, LookupError, OSError) as e:
        print(f"{PROGRAM}: {e}", file=sys.stderr)
        return 2
    finally:
        if client is not None:
            client.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
