"""Pictures that show themselves in a notebook: PNG bytes with
_repr_png_, .save(path) and .to_numpy()."""
import os

from . import _vt


class Picture(bytes):
    """A PNG picture: the bytes vt writes to a .png file, which a notebook
    shows when a cell ends with one."""

    def _repr_png_(self):
        return bytes(self)

    def save(self, path):
        """Writes the PNG to path (a new file beside it first, then renamed
        over it, so that a failure leaves any old file as it was)."""
        path = os.fspath(path)
        folder = os.path.dirname(os.path.abspath(path))
        temporary = os.path.join(folder, f".{os.path.basename(path)}.{os.getpid()}.tmp")
        try:
            with open(temporary, "wb") as out:
                out.write(self)
            os.replace(temporary, path)
        except BaseException:
            if os.path.exists(temporary):
                os.remove(temporary)
            raise
        return path

    def to_numpy(self):
        """The pixels as an (H, W, 4) uint8 array of RGBA."""
        return _vt._png_pixels(self)

    @property
    def size(self):
        """(W, H) in pixels, from the PNG's header."""
        return int.from_bytes(self[16:20], "big"), int.from_bytes(self[20:24], "big")

    def __repr__(self):
        w, h = self.size
        return f"<vt.Picture {w}x{h}, {len(self)} bytes of PNG>"


def plot(name, points=None, transient=None, size=(1024, 1024), axes=None, range=None, orbits=1, series=False,
         sweep=None, columns=None, bare=False, background="dark", threads=None, args=(), messages=(), preset=None):
    """The picture vt plot draws, as a vt.Picture: the density of the orbit
    (the default), the outlets against the step (series=True), or a
    diagram over a swept message (sweep=(MSG, FROM, TO)); the options are
    vt plot's, size=(W, H), range=(x0, x1, y0, y1), background 'dark' or
    'white'."""
    return Picture(_vt._plot(name, points=points, transient=transient, size=size, axes=axes, range=range,
                             orbits=orbits, series=series, sweep=sweep, columns=columns, bare=bare,
                             background=background, threads=threads, args=args, messages=messages, preset=preset))


def plane_png(values, name="", a_msg="", a=(0, 1), b_msg="", b=(0, 1), sequence=""):
    """The PNG vt lyapunov --plane writes for these exponents (H rows of W),
    given the plane's class, messages, ranges and sequence as vt.plane takes
    them; without them, the plane alone, a pixel per exponent. A vt.Picture."""
    return Picture(_vt._plane_png(values, name, a_msg, a, b_msg, b, sequence))


def sweep_png(name, msg, lo, hi, rows):
    """The PNG vt lyapunov --sweep -o writes for these rows of (value,
    exponent, error). A vt.Picture."""
    return Picture(_vt._sweep_png(name, msg, lo, hi, rows))
