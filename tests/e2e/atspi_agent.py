#!/usr/bin/env python3
"""Reads the program's accessibility tree over AT-SPI, as a screen reader does.

Runs as its own process on the session bus of one test session (the bus
address comes from its environment), because libatspi keeps one connection
for the life of a process. It answers one JSON request per line on stdin with
one JSON line on stdout:

    {"op": "tree"}                        every object of the program's windows
    {"op": "act", "role": R, "name": N, "action": A}
                                          does the named action of that object
    {"op": "set_value", "role": R, "name": N, "value": V}
    {"op": "events"}                      events seen since the last request

It needs Debian's python3-gi and gir1.2-atspi-2.0.
"""

import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# What a screen reader listens to when a window or an alert comes up, and
# when what it reads of an object changes.
EVENTS = ("window:activate", "window:create", "object:state-changed:showing", "object:state-changed:focused",
          "object:property-change:accessible-name", "object:property-change:accessible-description")

APP_NAME = sys.argv[1] if len(sys.argv) > 1 else "RGB Separation"


def describe(acc, path):
    node = {"path": path, "role": acc.get_role_name(), "name": acc.get_name(),
            "description": acc.get_description()}
    states = acc.get_state_set()
    node["showing"] = states.contains(Atspi.StateType.SHOWING)
    node["focusable"] = states.contains(Atspi.StateType.FOCUSABLE)
    interfaces = acc.get_interfaces()
    if "Value" in interfaces:
        node["value"] = acc.get_current_value()
    if "Text" in interfaces:
        node["text"] = acc.get_text(0, acc.get_character_count())
    if "Action" in interfaces:
        node["actions"] = actions(acc)
    return node


def actions(acc):
    return [acc.get_action_name(i) for i in range(acc.get_n_actions())]


def walk(acc, path, out):
    out.append(describe(acc, path))
    for i in range(acc.get_child_count()):
        walk(acc.get_child_at_index(i), path + [i], out)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == APP_NAME:
            return app
    return None


def tree():
    # A window that closes while it is read leaves gaps: read it again.
    for _ in range(10):
        app = application()
        if app is None:
            return []
        out = []
        try:
            for i in range(app.get_child_count()):
                walk(app.get_child_at_index(i), [i], out)
            return out
        except (AttributeError, GLib.Error):
            time.sleep(0.05)
    raise RuntimeError("the tree kept changing while it was read")


def find(role, name):
    app = application()
    if app is None:
        raise LookupError("the program is not on the accessibility bus")
    pending = [app]
    while pending:
        acc = pending.pop()
        if acc.get_role_name() == role and acc.get_name() == name:
            return acc
        pending.extend(c for c in (acc.get_child_at_index(i) for i in range(acc.get_child_count())) if c)
    raise LookupError("no %s named %r" % (role, name))


seen = []


def on_event(event):
    try:
        source = event.source
        seen.append({"type": event.type, "role": source.get_role_name(), "name": source.get_name(),
                     "detail1": event.detail1, "at": time.monotonic()})
    except GLib.Error:
        pass


def answer(request):
    op = request["op"]
    if op == "tree":
        return tree()
    if op == "events":
        out = list(seen)
        seen.clear()
        return out
    acc = find(request["role"], request["name"])
    if op == "act":
        return acc.do_action(actions(acc).index(request["action"]))
    if op == "set_value":
        return acc.set_current_value(float(request["value"]))
    raise ValueError("unknown request %r" % op)


def on_request(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    try:
        reply = {"ok": answer(json.loads(line))}
    except Exception as e:  # the driver reports it
        reply = {"error": "%s: %s" % (type(e).__name__, e)}
    sys.stdout.write(json.dumps(reply) + "\n")
    sys.stdout.flush()
    return True


listener = Atspi.EventListener.new(on_event)
for kind in EVENTS:
    listener.register(kind)
loop = GLib.MainLoop()
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_request)
sys.stdout.write(json.dumps({"ok": "ready"}) + "\n")
sys.stdout.flush()
loop.run()
