"""The program as a native Wayland client of weston, started with no X display.

Two ways to run weston without a screen:

- HeadlessSession: weston 10's headless backend, which renders with pixman into
  memory. It has no seat at all, so no pointer or keyboard exists and nothing
  can be clicked or typed: the program is used through AT-SPI over the session
  bus, and seen through weston's own screenshots, which its debug protocol
  allows.
- NestedSession: weston's X11 backend inside a private Xvfb. Its output is an X
  window, so the screen can be read exactly as for X, and the X pointer moved
  over it becomes the pointer of weston's seat: the program gets real Wayland
  pointer events, while it still knows nothing of X.
"""

import os
import subprocess
import time

from xsession import DriverError, Screenshot, Session

BACKGROUND = (255, 255, 128)


def client_rect(shot):
    """The window's client area: the rectangle of the form's light yellow."""
    pattern = bytes(BACKGROUND)
    stride = shot.width * 3
    xs, ys = [], []
    for y in range(shot.height):
        row = shot.data[y * stride:(y + 1) * stride]
        if pattern not in row:
            continue
        found = [i // 3 for i in range(0, stride, 3) if row[i:i + 3] == pattern]
        if found:
            xs += [found[0], found[-1]]
            ys.append(y)
    if not ys:
        return None
    return min(xs), ys[0], max(xs) - min(xs) + 1, ys[-1] - ys[0] + 1


class _Weston:
    """What both sessions share: weston on a private socket, the program on it."""

    def start_weston(self, backend_args):
        # weston and its clients meet in the runtime folder, which must be private.
        os.chmod(self.tmp.name, 0o700)
        self.env["XDG_RUNTIME_DIR"] = self.tmp.name
        self.socket = "rgb-e2e-%d" % os.getpid()
        # desktop-shell: kiosk-shell's screenshots came out all black.
        # --idle-time=0: the output would fade to black after 5 idle minutes.
        self.spawn(["weston", "--shell=desktop-shell.so", "--socket=" + self.socket, "--no-config",
                    "--idle-time=0"] + backend_args,
                   env=self.env, stdout=subprocess.DEVNULL,
                   stderr=open(os.path.join(self.tmp.name, "weston.log"), "wb"))
        weston = self.procs[-1]
        path = os.path.join(self.tmp.name, self.socket)
        deadline = time.monotonic() + 20
        while not os.path.exists(path):
            if weston.poll() is not None or time.monotonic() > deadline:
                raise DriverError("weston did not start:\n" + self.weston_log())
            time.sleep(0.05)

    def weston_log(self):
        with open(os.path.join(self.tmp.name, "weston.log"), "rb") as f:
            return f.read().decode(errors="replace")

    def start_app(self):
        env = {k: v for k, v in self.env.items() if k != "DISPLAY"}
        # Wayland only: with no X server to fall back to, a missing plugin is fatal.
        env.update({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": self.socket})
        env.update(self.extra_env)
        self.app = self.spawn([self.binary], env=env, cwd=self.workdir,
                               stdout=subprocess.DEVNULL, stderr=open(self.app_log, "ab"))
        # Wherever the shell put it, and under its title bar.
        shot = self.wait_until(lambda s: client_rect(s) is not None, timeout=20,
                               what="the window on weston's output")
        x, y, w, h = client_rect(shot)
        self.origin = (x, y)
        self.size = (w, h)


class HeadlessSession(_Weston, Session):
    """Headless weston, a private session bus and the program."""

    OUTPUT = (1024, 768)

    def _start_x(self):
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "DBUS_", "XDG_", "WAYLAND", "DESKTOP", "GNOME", "KDE", "DISPLAY"))}
        self.env.update({"QT_QPA_PLATFORMTHEME": "", "QT_STYLE_OVERRIDE": "", "LANG": "C.UTF-8",
                         "LC_ALL": "C.UTF-8"})
        for var in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            self.env[var] = self.tmp.name
        self.shots = os.path.join(self.tmp.name, "shots")
        os.mkdir(self.shots)
        # --debug: lets weston-screenshooter read the output.
        self.start_weston(["--backend=headless-backend.so", "--use-pixman", "--debug",
                           "--width=%d" % self.OUTPUT[0], "--height=%d" % self.OUTPUT[1]])
        self.env["WAYLAND_DISPLAY"] = self.socket

    def grab(self):
        for name in os.listdir(self.shots):
            os.remove(os.path.join(self.shots, name))
        done = subprocess.run(["weston-screenshooter"], env=self.env, cwd=self.shots, capture_output=True,
                              timeout=30)
        taken = os.listdir(self.shots)
        if done.returncode != 0 or len(taken) != 1:
            raise DriverError("weston-screenshooter failed (%d, %s): %s"
                              % (done.returncode, taken, done.stderr.decode(errors="replace")))
        raw = subprocess.run(["convert", os.path.join(self.shots, taken[0]), "-depth", "8", "ppm:-"],
                             capture_output=True, timeout=30, check=True).stdout
        return Screenshot.from_ppm(raw, self.origin)


class NestedSession(_Weston, Session):
    """weston's X11 backend in a private Xvfb, a session bus and the program."""

    def _start_bus(self):
        super()._start_bus()
        # The output window sits at the X screen's top-left, one X pixel for
        # one output pixel, so client positions map straight to X positions.
        self.start_weston(["--backend=x11-backend.so", "--use-pixman", "--width=1024", "--height=768"])

    def start_app(self):
        # weston moves its pointer by how far the X pointer moves from where
        # it entered the output window. Xvfb starts its pointer in the middle
        # of the screen, inside that window, where it never entered: the first
        # move would count from (0, 0). Leaving the window and coming back in
        # gives weston the pointer's place.
        width, height = (int(side) for side in self.screen.split("x")[:2])
        self.xdotool("mousemove", width - 1, height - 1)
        self.xdotool("mousemove", 2, 760)
        super().start_app()
