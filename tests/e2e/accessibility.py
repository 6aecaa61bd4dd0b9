"""The program as a screen reader finds it: its AT-SPI tree, read and used
over the session's own bus by atspi_agent.py in a process of its own."""

import json
import os
import select
import subprocess
import sys
import time

from xsession import DriverError

HERE = os.path.dirname(os.path.abspath(__file__))
# Qt puts its widgets on the accessibility bus only when asked to, or when a
# screen reader is known to be running.
APP_ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}


def agent_python():
    """An interpreter that has Debian's GObject bindings for AT-SPI: the one
    running this driver, or else the system's."""
    probe = "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi"
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and subprocess.run([candidate, "-c", probe], capture_output=True).returncode == 0:
            return candidate
    raise DriverError("no Python with python3-gi and gir1.2-atspi-2.0; scripts/setup.sh installs them")


class Reader:
    """Requests to the agent; started in a session, ended with it."""

    def __init__(self, session, timeout=30):
        self.session = session
        self.proc = session.spawn([agent_python(), os.path.join(HERE, "atspi_agent.py")], env=session.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=open(os.path.join(session.tmp.name, "atspi.log"), "ab"))
        self._read(timeout)

    def _read(self, timeout):
        if not select.select([self.proc.stdout], [], [], timeout)[0]:
            raise DriverError("the AT-SPI reader did not answer within %d s" % timeout)
        line = self.proc.stdout.readline()
        if not line:
            with open(os.path.join(self.session.tmp.name, "atspi.log"), "rb") as f:
                raise DriverError("the AT-SPI reader ended: " + f.read().decode(errors="replace"))
        reply = json.loads(line)
        if "error" in reply:
            raise DriverError("AT-SPI: " + reply["error"])
        return reply["ok"]

    def request(self, timeout=30, **request):
        self.proc.stdin.write((json.dumps(request) + "\n").encode())
        self.proc.stdin.flush()
        return self._read(timeout)

    def tree(self):
        return self.request(op="tree")

    def act(self, role, name, action="Press"):
        return self.request(op="act", role=role, name=name, action=action)

    def set_value(self, role, name, value):
        return self.request(op="set_value", role=role, name=name, value=value)

    def events(self):
        return self.request(op="events")

    def wait_tree(self, condition, timeout=10, what="the accessibility tree to change"):
        """Reads the tree until condition(tree) holds; returns that tree."""
        deadline = time.monotonic() + timeout
        while True:
            nodes = self.tree()
            if condition(nodes):
                return nodes
            if time.monotonic() > deadline:
                raise DriverError("timed out waiting for %s; last tree:\n%s" % (what, listing(nodes)))
            self.session.require_alive()
            time.sleep(0.1)


def with_reader(session_class):
    """The session class with a Reader that starts before the program does.
    Qt asks the accessibility registry once, as it starts, which events anyone
    listens to; listeners that come later were missed in about half the runs."""
    class WithReader(session_class):
        def _start_bus(self):
            super()._start_bus()
            self.reader = Reader(self)

    WithReader.__name__ = session_class.__name__ + "WithReader"
    return WithReader


def listing(nodes):
    """The tree as indented text: role, name and description of every object."""
    lines = []
    for n in nodes:
        extra = ""
        if "value" in n:
            extra += " value=%g" % n["value"]
        if n["description"]:
            extra += " (%s)" % n["description"]
        lines.append("%s%s %r%s" % ("  " * (len(n["path"]) - 1), n["role"], n["name"], extra))
    return "\n".join(lines)


def window_controls(nodes, window_name="Form1"):
    """The direct children of the named top-level window."""
    top = [n for n in nodes if len(n["path"]) == 1 and n["name"] == window_name]
    if not top:
        return []
    root = top[0]["path"]
    return [n for n in nodes if len(n["path"]) == 2 and n["path"][0] == root[0]]


def alerts(nodes):
    """Each alert window with the texts of its labels and its buttons."""
    out = []
    for top in (n for n in nodes if len(n["path"]) == 1 and n["role"] == "alert"):
        inside = [n for n in nodes if n["path"][:1] == top["path"] and len(n["path"]) > 1]
        out.append({"name": top["name"],
                    "labels": [n["name"] for n in inside if n["role"] == "label" and n["name"]],
                    "buttons": [n["name"] for n in inside if n["role"] == "push button"]})
    return out
