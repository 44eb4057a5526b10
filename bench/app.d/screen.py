"""Reads pixels of the X screen (the Xvfb display in $DISPLAY) through
libX11 with ctypes, and recognises the painted lock screen in them.

Both programs under comparison are judged by this same outside observer:
nothing is asked of the program itself.
"""
import ctypes
import ctypes.util
import struct
import zlib

_ZPIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)


class _XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


class Screen:
    """The default screen of the display named by $DISPLAY."""

    def __init__(self):
        self._x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x.XGetImage.restype = ctypes.POINTER(_XImage)
        self._x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self._x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self._x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        for name in ("XDisplayWidth", "XDisplayHeight"):
            getattr(self._x, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
        self._display = self._x.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("cannot open the X display")
        self._root = self._x.XDefaultRootWindow(self._display)
        self.width = self._x.XDisplayWidth(self._display, 0)
        self.height = self._x.XDisplayHeight(self._display, 0)

    def close(self):
        if self._display:
            self._x.XCloseDisplay(self._display)
            self._display = None

    def grab(self, x=0, y=0, width=None, height=None):
        """Pixels of a rectangle as an Image (4 bytes a pixel, B G R X)."""
        width = self.width - x if width is None else width
        height = self.height - y if height is None else height
        image = self._x.XGetImage(self._display, self._root, x, y, width, height, _ALL_PLANES, _ZPIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        try:
            info = image.contents
            if info.bits_per_pixel != 32:
                raise RuntimeError(f"expected a 32-bit screen, got {info.bits_per_pixel}")
            data = ctypes.string_at(info.data, info.bytes_per_line * info.height)
            return Image(x, y, width, height, info.bytes_per_line, data)
        finally:
            self._x.XDestroyImage(image)


class Image:
    def __init__(self, x, y, width, height, stride, data):
        self.x, self.y, self.width, self.height, self.stride, self.data = x, y, width, height, stride, data

    def pixel(self, column, row):
        """(r, g, b) at a position relative to the image."""
        offset = row * self.stride + column * 4
        b, g, r = self.data[offset:offset + 3]
        return r, g, b

    def row(self, row):
        return self.data[row * self.stride:row * self.stride + self.width * 4]

    def save_png(self, path):
        rows = b"".join(b"\x00" + bytes(v for i in range(self.width)
                                         for v in self.pixel(i, r)) for r in range(self.height))
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(rows, 6)))
            out.write(chunk(b"IEND", b""))


# The page's accent colour (#c81e1e, light theme): the heart icon and the button.
ACCENT = (0xC8, 0x1E, 0x1E)


def _is_accent(pixel, tolerance=0):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, ACCENT))


def _is_reddish(pixel):
    # The heart is a thin anti-aliased stroke: few of its pixels are exactly
    # the accent, but all of them are clearly red on white.
    r, g, b = pixel
    return r > 180 and g < 150 and b < 150 and r - g > 80


def _is_dark(pixel):
    return sum(pixel) < 200


class LockScreenWatcher:
    """Recognises the lock screen in setup mode: the red heart with the
    "Mendora" title beside it, and below them the card whose red button sits
    under two password fields (in unlock mode, the first frame the page
    paints before the core has answered, there is one field and the button
    sits about 52 px higher).

    poll() costs one 1-pixel-wide column of the screen until the button's
    red appears in it, then one region grab to confirm the rest.
    """

    # Distance from the heart's top to the button's top. Measured: 176 px
    # with one field, 228 px with two; the threshold lies between.
    SETUP_MIN_GAP = 202

    def __init__(self, screen, centre_x=None):
        self.screen = screen
        self.centre_x = screen.width // 2 if centre_x is None else centre_x
        self.last = None  # what the last confirming grab saw, for diagnostics

    def _button_top(self):
        column = self.screen.grab(self.centre_x, 0, 1, self.screen.height)
        run, top = 0, None
        for y in range(column.height):
            if _is_accent(column.pixel(0, y)):
                if run == 0:
                    top = y
                run += 1
                if run >= 12:  # a solid run: the button, not a stray pixel
                    return top
            else:
                run = 0
        return None

    def poll(self):
        """True when the lock screen in setup mode is on the screen."""
        button_top = self._button_top()
        if button_top is None:
            return False
        top = max(0, button_top - 320)
        left = max(0, self.centre_x - 200)
        region = self.screen.grab(left, top, min(400, self.screen.width - left), button_top - 4 - top)
        heart = None  # bounding box of red pixels above the button
        for y in range(region.height):
            row = region.row(y)
            for x in range(region.width):
                o = 4 * x
                if row[o + 2] > 180 and row[o + 1] < 150 and row[o] < 150 and row[o + 2] - row[o + 1] > 80:
                    if heart is None:
                        heart = [x, y, x, y]
                    else:
                        heart = [min(heart[0], x), min(heart[1], y), max(heart[2], x), max(heart[3], y)]
        if heart is None:
            self.last = ("button only", button_top)
            return False
        hx0, hy0, hx1, hy1 = heart
        if not (16 <= hx1 - hx0 <= 40 and 14 <= hy1 - hy0 <= 40 and hx1 < region.width // 2):
            self.last = ("no heart", heart)
            return False
        dark = 0
        for y in range(hy0, hy1 + 1):
            for x in range(hx1 + 4, min(region.width, hx1 + 160)):
                if _is_dark(region.pixel(x, y)):
                    dark += 1
        if dark < 80:
            self.last = ("no title", dark)
            return False
        gap = button_top - (top + hy0)
        self.last = ("setup" if gap >= self.SETUP_MIN_GAP else "unlock", gap)
        return gap >= self.SETUP_MIN_GAP

    def anything_shown(self):
        """True while any non-black pixel is on the centre column (a window
        of an earlier run still mapped)."""
        column = self.screen.grab(self.centre_x, 0, 1, self.screen.height)
        return any(b for i, b in enumerate(column.data) if i % 4 != 3)
