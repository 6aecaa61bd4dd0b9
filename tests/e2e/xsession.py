"""A private X server with the program running in it, driven from outside.

Everything here talks to the program the way a person would: through the X
server's pointer and keyboard, and by reading the screen. Nothing reaches into
the process. Every process started is ended again, also when a test fails.
"""

import ctypes
import os
import select
import signal
import subprocess
import tempfile
import time

# Qt's own dialogs, Qt's own style: no desktop theme may slip in from the host.
QUIET_ENV = {
    "QT_QPA_PLATFORM": "xcb",
    "QT_QPA_PLATFORMTHEME": "",
    "QT_STYLE_OVERRIDE": "",
    "QT_AUTO_SCREEN_SCALE_FACTOR": "0",
    "QT_ENABLE_HIGHDPI_SCALING": "1",
    "LANG": "C.UTF-8",
    "LC_ALL": "C.UTF-8",
}


class DriverError(Exception):
    pass


def _die_with_parent():
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def _raise_on_signal(signum, frame):
    raise SystemExit(128 + signum)


def end_cleanly_on_signals():
    """A CTest timeout or ^C becomes an exit that runs every clean-up."""
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, _raise_on_signal)


class Screenshot:
    """An 8-bit RGB picture of the whole screen, read at client coordinates."""

    def __init__(self, width, height, data, origin=(0, 0)):
        self.width = width
        self.height = height
        self.data = data
        self.origin = origin

    @classmethod
    def from_ppm(cls, raw, origin):
        # P6 header: magic, width, height, maxval, each followed by whitespace.
        fields = []
        pos = 0
        while len(fields) < 4:
            while raw[pos:pos + 1].isspace():
                pos += 1
            if raw[pos:pos + 1] == b"#":
                pos = raw.index(b"\n", pos) + 1
                continue
            end = pos
            while not raw[end:end + 1].isspace():
                end += 1
            fields.append(raw[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise DriverError("screen grab is not 8-bit binary PPM: %r" % fields)
        width, height = int(fields[1]), int(fields[2])
        data = raw[pos:pos + width * height * 3]
        if len(data) != width * height * 3:
            raise DriverError("screen grab is short")
        return cls(width, height, data, origin)

    def pixel(self, x, y):
        """The colour at client pixel (x, y)."""
        sx, sy = x + self.origin[0], y + self.origin[1]
        if not (0 <= sx < self.width and 0 <= sy < self.height):
            raise DriverError("pixel (%d, %d) is off the screen" % (x, y))
        i = (sy * self.width + sx) * 3
        return tuple(self.data[i:i + 3])

    def region(self, x, y, w, h):
        """Rows of colours of a client rectangle."""
        return [[self.pixel(x + i, y + j) for i in range(w)] for j in range(h)]

    def crop_ppm(self, x, y, w, h):
        """A client rectangle as a binary PPM, for saving."""
        rows = []
        for j in range(h):
            sy = y + j + self.origin[1]
            start = (sy * self.width + x + self.origin[0]) * 3
            rows.append(self.data[start:start + w * 3])
        return b"P6\n%d %d\n255\n" % (w, h) + b"".join(rows)


class Session:
    """Xvfb, a private session bus and the program, for one group of tests."""

    def __init__(self, binary, screen="1400x1200x24", extra_env=None, workdir=None):
        self.binary = binary
        self.screen = screen
        self.extra_env = dict(extra_env or {})
        self.procs = []
        self.tmp = tempfile.TemporaryDirectory(prefix="rgb-e2e-")
        self.workdir = workdir or self.tmp.name
        self.display = None
        self.env = None
        self.app = None
        self.window = None
        self.origin = (0, 0)
        self.size = (0, 0)
        self.app_log = os.path.join(self.tmp.name, "app.log")

    # -- life ---------------------------------------------------------------

    def __enter__(self):
        try:
            self._start_x()
            self._start_bus()
            self.start_app()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def spawn(self, argv, env=None, **kw):
        # Own process group, so that the whole tree can be ended by its id; and
        # ended by the kernel too should this driver be killed outright.
        proc = subprocess.Popen(argv, env=env, start_new_session=True, preexec_fn=_die_with_parent, **kw)
        self.procs.append(proc)
        return proc

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        try:
            self.spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen,
                         "-nolisten", "tcp", "-noreset", "+extension", "XTEST"],
                        pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                        stderr=open(os.path.join(self.tmp.name, "xvfb.log"), "wb"))
            os.close(write_fd)
            write_fd = None
            # Xvfb writes the number and the newline separately: read to the newline.
            text = b""
            deadline = time.monotonic() + 20
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                    raise DriverError("Xvfb did not report a display")
                chunk = os.read(read_fd, 64)
                if not chunk:
                    raise DriverError("Xvfb exited before reporting a display")
                text += chunk
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)
        self.display = ":" + text.decode().strip()
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "DBUS_", "XDG_", "WAYLAND", "DESKTOP", "GNOME", "KDE"))}
        self.env.update(QUIET_ENV)
        self.env["DISPLAY"] = self.display
        # Nothing the dialogs remember may land in the real home.
        for var in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            self.env[var] = self.tmp.name
        os.chmod(self.tmp.name, 0o700)

    def _start_bus(self):
        # A bus of our own: otherwise Qt may autolaunch one that outlives the test.
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--print-address=1"], env=self.env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
        if not select.select([bus.stdout], [], [], 10)[0]:
            raise DriverError("dbus-daemon did not report its address")
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise DriverError("dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_app(self, args=()):
        env = dict(self.env)
        env.update(self.extra_env)
        self.app = self.spawn([self.binary] + list(args), env=env, cwd=self.workdir,
                               stdout=subprocess.DEVNULL, stderr=open(self.app_log, "ab"))
        self.window = self.wait_window("^Form1$")
        self._read_geometry()
        # The first frame can lag the map by a little.
        self.wait_until(lambda s: s.pixel(self.size[0] // 2, 2) == (255, 255, 128),
                        what="the window's first paint")

    def restart_app(self, args=()):
        """Ends the program and starts it again with these arguments."""
        old = self.app
        os.killpg(old.pid, signal.SIGTERM)
        old.wait(timeout=10)
        self.procs.remove(old)
        self.wait_no_window("^Form1$")
        self.start_app(args)

    def _read_geometry(self):
        info = self.run(["xwininfo", "-id", self.window])
        fields = {}
        for line in info.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                fields[key.strip()] = value.strip()
        self.origin = (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]))
        self.size = (int(fields["Width"]), int(fields["Height"]))

    def app_stderr(self):
        with open(self.app_log, "rb") as f:
            return f.read().decode(errors="replace")

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for proc in reversed(self.procs):
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait(timeout=5)
            if proc.stdout:
                proc.stdout.close()
        self.procs = []
        self.tmp.cleanup()

    # -- tools --------------------------------------------------------------

    def run(self, argv, timeout=30, check=True):
        done = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout)
        if check and done.returncode != 0:
            raise DriverError("%s failed (%d): %s" % (argv[0], done.returncode,
                                                        done.stderr.decode(errors="replace").strip()))
        return done.stdout.decode(errors="replace")

    def xdotool(self, *args, timeout=30, check=True):
        return self.run(["xdotool"] + [str(a) for a in args], timeout=timeout, check=check)

    def wait_window(self, name_regex, timeout=20):
        """The id of the first window whose title matches, waiting for it to appear."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.require_alive()
            out = self.xdotool("search", "--onlyvisible", "--name", name_regex, check=False)
            ids = out.split()
            if ids:
                return ids[0]
            time.sleep(0.05)
        raise DriverError("no window named %r appeared" % name_regex)

    def windows(self, name_regex):
        return self.xdotool("search", "--onlyvisible", "--name", name_regex, check=False).split()

    def wait_no_window(self, name_regex, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.windows(name_regex):
                return
            time.sleep(0.05)
        raise DriverError("window %r is still shown" % name_regex)

    def require_alive(self):
        if self.app is not None and self.app.poll() is not None:
            raise DriverError("the program exited with %s; stderr:\n%s"
                              % (self.app.returncode, self.app_stderr()))

    # -- input at client coordinates -----------------------------------------

    def move(self, x, y):
        # No --sync: a move to where the pointer already is would wait 15 s.
        self.xdotool("mousemove", self.origin[0] + x, self.origin[1] + y)
        self.settle()

    def click(self, x, y, button=1):
        self.move(x, y)
        self.xdotool("click", button)
        self.settle()

    def press(self, x, y, button=1):
        self.move(x, y)
        self.xdotool("mousedown", button)
        self.settle()

    def release(self, button=1):
        self.xdotool("mouseup", button)
        self.settle()

    def key(self, *keys):
        self.xdotool("key", "--delay", 30, *keys)
        self.settle()

    def type(self, text):
        self.xdotool("type", "--delay", 10, text)
        self.settle()

    def settle(self, seconds=0.05):
        # Round trips through the server leave the program time to react.
        time.sleep(seconds)

    # -- screen -------------------------------------------------------------

    def grab(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                             capture_output=True, timeout=30, check=True).stdout
        return Screenshot.from_ppm(raw, self.origin)

    def wait_until(self, condition, timeout=10, what="the screen to change"):
        """Grabs the screen until condition(shot) holds; returns that shot."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.grab()
            if condition(shot):
                return shot
            if time.monotonic() > deadline:
                raise DriverError("timed out waiting for %s" % what)
            self.require_alive()
            time.sleep(0.1)

    def wait_stable(self, quiet=0.3, timeout=10):
        """Grabs until two grabs `quiet` seconds apart agree."""
        deadline = time.monotonic() + timeout
        last = self.grab()
        while time.monotonic() < deadline:
            time.sleep(quiet)
            shot = self.grab()
            if shot.data == last.data:
                return shot
            last = shot
        raise DriverError("the screen kept changing")
