"""python3 -m vt.distributed plane|sweep ...: vt lyapunov --plane and --sweep
on Dask's distributed scheduler, writing what vt lyapunov writes. An error
is one line on standard error and status 2."""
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


def count(lo):
    def read(text):
        try:
            n = int(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text}: not a whole number") from None
        if n < lo:
            raise argparse.ArgumentTypeError(f"{text}: needs a whole number from {lo} on")
        return n
    return read


def seconds_of(text):
    try:
        s = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text}: not a number of seconds") from None
    if not s > 0:
        raise argparse.ArgumentTypeError(f"{text}: needs a number of seconds above 0")
    return s


class Parser(argparse.ArgumentParser):
    # A usage error is one line and status 2, as from vt.
    def error(self, message):
        self.exit(2, f"{self.prog}: {message}\n")


def exact_of(text):
    selector, _, number = text.partition(" ")
    try:
        return selector, float(number)
    except ValueError:
        raise argparse.ArgumentTypeError('needs "MSG NUMBER", e.g. "c 2.6666666666666665"') from None


def parser():
    p = Parser(prog=PROGRAM, description=__doc__)
    commands = p.add_subparsers(dest="command", required=True, parser_class=Parser)

    def common(sub):
        sub.add_argument("--scheduler", metavar="ADDRESS",
                         help="the Dask scheduler, tcp://HOST:PORT (default: a LocalCluster on 127.0.0.1)")
        sub.add_argument("--connect-timeout", type=seconds_of, default=10, metavar="SECONDS",
                         help="how long to try to reach the scheduler and its first worker (default 10)")
        sub.add_argument("--worker-timeout", type=seconds_of, default=60, metavar="SECONDS",
                         help="how long a run may go without a worker before it is given up (default 60)")
        sub.add_argument("--workers", type=count(1), metavar="N",
                         help="one-thread workers of the LocalCluster (default: the cores)")
        sub.add_argument("--shards", type=count(1), metavar="N", help="tasks the work is split into")
        sub.add_argument("-m", "--message", dest="messages", action="append", default=[], metavar="MSG",
                         help="a message sent after creation, as typed in vt run (repeatable)")
        sub.add_argument("--exact", action="append", type=exact_of, default=[], metavar="'MSG NUMBER'",
                         help="a float message whose number reaches the class as the full double")
        sub.add_argument("--steps", type=count(1), metavar="N", help="steps measured")
        sub.add_argument("--transient", type=count(0), default=1000, metavar="N", help="steps run first")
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
    sweep.add_argument("--points", type=count(1), default=100, metavar="P")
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
    try:
        # The output is checked before any work, by the file rules of vt.
        if a.output:
            vt._vt._writable(a.output)
        common = dict(transient=a.transient, args=a.args, messages=a.messages, exact=a.exact, shards=a.shards,
                      workers=a.workers, worker_timeout=a.worker_timeout)
        if a.command == "plane":
            m1, f1, t1, m2, f2, t2 = a.plane
            x = (number(p, f1, "--plane"), number(p, t1, "--plane"))
            y = (number(p, f2, "--plane"), number(p, t2, "--plane"))
            run = dict(sequence=a.sequence, size=a.size, steps=a.steps if a.steps is not None else 2000, **common)
            vt.plane(a.cls, m1, x, m2, y, _check=True, **{k: v for k, v in run.items() if k in
                                                          ("sequence", "size", "steps", "transient", "args",
                                                           "messages", "exact")})
        else:
            msg, lo, hi = a.sweep
            lo, hi = number(p, lo, "--sweep"), number(p, hi, "--sweep")
            run = dict(points=a.points, steps=a.steps if a.steps is not None else 100000, **common)
            vt.sweep(a.cls, msg, lo, hi, _check=True, **{k: v for k, v in run.items() if k in
                                                         ("points", "steps", "transient", "args", "messages",
                                                          "exact")})
        if a.scheduler:
            from distributed import Client

            try:
                client = Client(a.scheduler, timeout=a.connect_timeout)
            except Exception as e:
                raise RuntimeError(f"cannot reach the scheduler {a.scheduler} within {a.connect_timeout:g} s "
                                   f"({type(e).__name__})") from None
        if a.command == "plane":
            values = vt.distributed.plane(a.cls, m1, x, m2, y, client=client, **run)
            vt._vt._write_file(a.output, vt.plane_png(values, a.cls, m1, x, m2, y, a.sequence or ""))
        else:
            rows = vt.distributed.sweep(a.cls, msg, lo, hi, client=client, **run)
            out = ["value,exponent,error"]
            out += [",".join(number_text(v) for v in row) for row in rows]
            sys.stdout.write("\n".join(out) + "\n")
            if a.output:
                vt._vt._write_file(a.output, vt.sweep_png(a.cls, msg, lo, hi, rows))
    except KeyboardInterrupt:
        print(f"{PROGRAM}: interrupted", file=sys.stderr)
        return 130
    except (ValueError, LookupError, OSError, TypeError, RuntimeError) as e:
        print(f"{PROGRAM}: {e}".splitlines()[0], file=sys.stderr)
        return 2
    except Exception as e:  # the scheduler gone mid-run, a cancelled task, ...
        print(f"{PROGRAM}: the run failed: {type(e).__name__}: {e}".splitlines()[0], file=sys.stderr)
        return 2
    finally:
        if client is not None:
            try:
                client.close(timeout=a.connect_timeout)
            except Exception:
                pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
