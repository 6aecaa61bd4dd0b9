"""The pointer's shape as the X server shows it, read through XFixes, for
checking what a program sets it to."""

import ctypes
import ctypes.util
import hashlib
import threading
import time


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong))]


class PointerWatch:
    """Samples the shown pointer's image every few milliseconds in a thread of
    its own until stopped; shapes are told apart by a digest of their pixels."""

    def __init__(self, display, every=0.005):
        self._x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self._xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11.XFree.argtypes = [ctypes.c_void_p]
        self._xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
        self._xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self._display = self._x11.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError("cannot open display %s" % display)
        self._every = every
        self._stop = threading.Event()
        self._thread = None
        self.shapes = []  # one digest a sample, in order

    def shape(self):
        image = self._xfixes.XFixesGetCursorImage(self._display)
        if not image:
            return None
        c = image.contents
        count = c.width * c.height
        # Xlib gives each ARGB pixel in an unsigned long.
        pixels = bytes(ctypes.cast(c.pixels, ctypes.POINTER(ctypes.c_ulong * count)).contents) if count else b""
        digest = hashlib.sha1(b"%d %d %d %d " % (c.width, c.height, c.xhot, c.yhot) + pixels).hexdigest()
        self._x11.XFree(image)
        return digest

    def __enter__(self):
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        self._x11.XCloseDisplay(self._display)
        return False

    def _run(self):
        while not self._stop.is_set():
            self.shapes.append(self.shape())
            time.sleep(self._every)
