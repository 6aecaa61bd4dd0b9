#!/usr/bin/env python3
"""End-to-end checks of the built program in a private X server.

Each group starts its own Xvfb, session bus and program, drives it with the
pointer and keyboard only, and judges it by the screen's pixels and by the
process's life. Run one group, several, or all:

    run_e2e.py --binary build/app/rgb-separation [group ...]
    run_e2e.py --binary build/app/rgb-separation --screenshot docs/screenshot.png
"""

import argparse
import os
import struct
import subprocess
import sys
import time
import traceback
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accessibility  # noqa: E402
from wlsession import HeadlessSession, NestedSession  # noqa: E402
import xcursor  # noqa: E402
from xsession import DriverError, Session, end_cleanly_on_signals  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BUILTIN_PICTURE = os.path.join(HERE, "..", "..", "resources", "nebula.jpg")

# Window layout in logical pixels, from the form's definition.
CLIENT = (600, 571)
BACKGROUND = (255, 255, 128)
DRAW_W, DRAW_H = 181, 149           # a picture box's drawing area
FRAME = 2                           # its sunken border
BOXES = {                           # outer top-left of each picture box
    "Picture1": (368, 48), "Picture2": (24, 48), "Picture3": (8, 248),
    "Picture4": (200, 248), "Picture5": (392, 248), "Picture6": (80, 408),
}
BUTTONS = {                         # x, y, width, height
    "Command2": (240, 24, 89, 41), "Command1": (240, 72, 89, 41),
    "Command5": (424, 456, 89, 33), "Command4": (424, 496, 89, 33),
}
SCROLLS = {"HScroll1": (280, 432, 73, 17), "HScroll2": (280, 464, 73, 17),
           "HScroll3": (280, 496, 73, 17)}
LABELS = {                          # x, y, width, height as laid out, background
    "Label5": (64, 16, 89, 31, (255, 255, 255)), "Label4": (400, 16, 117, 31, (64, 64, 64)),
    "Label1": (96, 216, 23, 31, (255, 0, 0)), "Label2": (280, 216, 24, 31, (0, 255, 0)),
    "Label3": (464, 216, 23, 31, (0, 0, 255)), "Label6": (368, 432, 41, 17, (255, 255, 255)),
    "Label7": (368, 464, 41, 17, (255, 255, 255)), "Label8": (368, 496, 41, 17, (255, 255, 255)),
}
# What a screen reader finds in the window, role and name, from its captions:
# each picture box after the caption above it or the command that fills it,
# each scroll bar and value label after its channel.
SPOKEN = sorted([
    ("image", "原画像"), ("image", "反転画像"), ("image", "R 画像"), ("image", "G 画像"),
    ("image", "B 画像"), ("image", "合成画像"),
    ("push button", "画像入力"), ("push button", "三色分解"), ("push button", "合成"), ("push button", "終了"),
    ("scroll bar", "R %"), ("scroll bar", "G %"), ("scroll bar", "B %"),
    ("label", "R %: 100"), ("label", "G %: 100"), ("label", "B %: 100"),
    ("label", "原画像"), ("label", "反転画像"), ("label", "R"), ("label", "G"), ("label", "B"),
    ("text", "Help tip"),
])
TIP_SIZE = (57, 57)
TIP_BASE = (192, 255, 255)
MESSAGE_TITLE = "^RGB Separation$"


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# -- expected pictures --------------------------------------------------------

def decode_builtin():
    """The built-in picture's top-left drawing area, decoded by ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", BUILTIN_PICTURE],
                          capture_output=True, check=True).stdout.split()
    width = int(size[0])
    raw = subprocess.run(["stream", "-map", "rgb", "-storage-type", "char", BUILTIN_PICTURE, "-"],
                         capture_output=True, check=True).stdout
    return [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(DRAW_W)]
            for y in range(DRAW_H)]


def weighted(value, percent):
    """value * percent / 100, nearest whole number with halves to even, at most 255."""
    q, r = divmod(value * percent, 100)
    if 2 * r > 100 or (2 * r == 100 and q % 2 == 1):
        q += 1
    return min(q, 255)


def separated(source):
    """What the red, green, blue and inverted boxes must show for a source."""
    def each(f):
        return [[f(p) for p in row] for row in source]
    return {
        "Picture3": each(lambda p: (p[0], 0, 0)),
        "Picture4": each(lambda p: (0, p[1], 0)),
        "Picture5": each(lambda p: (0, 0, p[2])),
        "Picture1": each(lambda p: (255 - p[0], 255 - p[1], 255 - p[2])),
    }


def composed(source, percents):
    return [[tuple(weighted(c, pc) for c, pc in zip(p, percents)) for p in row] for row in source]


def png_bytes(width, height, rgb_rows):
    """An 8-bit RGB PNG, written with the standard library only."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    scan = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(scan, 9)) + chunk(b"IEND", b""))


# -- reading the window --------------------------------------------------------

def area(shot, name, scale=1):
    """A picture box's drawing area in logical pixels; at a scale, each logical
    pixel must be one solid block of device pixels."""
    x0, y0 = BOXES[name]
    x0, y0 = x0 + FRAME, y0 + FRAME
    if scale == 1:
        return shot.region(x0, y0, DRAW_W, DRAW_H)
    rows = []
    for y in range(DRAW_H):
        row = []
        for x in range(DRAW_W):
            block = {shot.pixel((x0 + x) * scale + i, (y0 + y) * scale + j)
                     for i in range(scale) for j in range(scale)}
            check(len(block) == 1, "%s pixel (%d, %d) is not one solid %dx%d block: %s"
                  % (name, x, y, scale, scale, sorted(block)))
            row.append(block.pop())
        rows.append(row)
    return rows


def compare(name, got, want, limit=5):
    bad = [(x, y, got[y][x], want[y][x]) for y in range(len(want)) for x in range(len(want[0]))
           if got[y][x] != want[y][x]]
    check(not bad, "%s: %d of %d pixels differ, first %s" % (
        name, len(bad), len(want) * len(want[0]),
        ", ".join("(%d,%d) shown %s want %s" % b for b in bad[:limit])))


def expect_areas(s, wants, timeout=10, scale=1):
    """Waits for picture boxes to show what they must; fails naming the first
    difference if they do not within the timeout. Returns the matching shot."""
    deadline = time.monotonic() + timeout
    while True:
        shot = s.grab()
        try:
            for name, want in wants.items():
                compare(name, area(shot, name, scale), want)
            return shot
        except Failure:
            if time.monotonic() > deadline:
                raise
            s.require_alive()
            time.sleep(0.1)


def uniform(name, pixels):
    colours = {p for row in pixels for p in row}
    check(len(colours) == 1, "%s is not one colour: %d colours" % (name, len(colours)))
    return colours.pop()


def label_extent(shot, name):
    """A label's current width and height, found from its border against the background."""
    x, y = LABELS[name][:2]
    w = 0
    while shot.pixel(x + w, y) != BACKGROUND:
        w += 1
    h = 0
    while shot.pixel(x, y + h) != BACKGROUND:
        h += 1
    return w, h


def label_ink(shot, name):
    """Where a label's text covers its background, as a set of offsets."""
    x, y, _, _, back = LABELS[name]
    w, h = label_extent(shot, name)
    return frozenset((i, j) for j in range(1, h - 1) for i in range(1, w - 1)
                     if shot.pixel(x + i, y + j) != back)


def same_outside(before, after, rects, name):
    """Every client pixel outside the given rectangles (x, y, w, h) is unchanged."""
    def skipped(x, y):
        return any(rx <= x < rx + rw and ry <= y < ry + rh for rx, ry, rw, rh in rects)
    for y in range(CLIENT[1]):
        for x in range(CLIENT[0]):
            if not skipped(x, y) and before.pixel(x, y) != after.pixel(x, y):
                raise Failure("%s: pixel (%d, %d) changed from %s to %s"
                              % (name, x, y, before.pixel(x, y), after.pixel(x, y)))


def same_but_buttons(before, after, name):
    """Unchanged apart from the buttons, whose hover and focus looks follow the pointer."""
    same_outside(before, after, list(BUTTONS.values()), name)


def whole(shot):
    return shot.crop_ppm(0, 0, *CLIENT)


# -- actions a person takes ----------------------------------------------------

def lower_right(button, scale=1):
    """A point in a button's lower-right quarter, where no help tip shows."""
    x, y, w, h = BUTTONS[button]
    return (x + 3 * w // 4) * scale, (y + 3 * h // 4) * scale


def click_button_and_confirm(s, button, scale=1):
    """Clicks a button whose handler reports with a message box; returns the
    box's screen shot and geometry once it is up, after dismissing it."""
    s.click(*lower_right(button, scale))
    box = s.wait_window(MESSAGE_TITLE)
    geometry = window_rect(s, box)
    shot = s.wait_stable()
    s.key("Return")
    s.wait_no_window(MESSAGE_TITLE)
    return shot, geometry


def window_rect(s, window):
    fields = {}
    for line in s.run(["xwininfo", "-id", window]).splitlines():
        key, _, value = line.strip().partition(":")
        fields[key.strip()] = value.strip()
    return (int(fields["Absolute upper-left X"]) - s.origin[0],
            int(fields["Absolute upper-left Y"]) - s.origin[1],
            int(fields["Width"]), int(fields["Height"]))


def open_file(s, path):
    """Chooses a file through the program's own open dialog by typing its path."""
    x, y, w, h = BUTTONS["Command2"]
    s.click(x + 3 * w // 4, y + 3 * h // 4)
    s.wait_window("^Open$")
    s.type(path)
    s.key("Return")
    s.wait_no_window("^Open$")


def scroll_arrow(name, right):
    x, y, w, h = SCROLLS[name]
    return (x + w - 5, y + h // 2) if right else (x + 4, y + h // 2)


def separate(s, scale=1):
    return click_button_and_confirm(s, "Command1", scale)


# -- groups ---------------------------------------------------------------------

def test_start(s):
    """The window as it first appears."""
    check(tuple(s.size) == CLIENT, "client size is %s, want %s" % (s.size, CLIENT))
    shot = s.wait_stable()
    for x, y in [(0, 0), (599, 0), (0, 570), (599, 570), (300, 10), (590, 300),
                 (20, 480), (560, 540), (340, 160), (196, 300)]:
        check(shot.pixel(x, y) == BACKGROUND, "background at (%d, %d) is %s" % (x, y, shot.pixel(x, y)))
    # Each label's own background dominates its inside, and its border stands out.
    for name, (x, y, _, _, back) in LABELS.items():
        w, h = label_extent(shot, name)
        inside = [shot.pixel(x + i, y + j) for j in range(1, h - 1) for i in range(1, w - 1)]
        commonest = max(set(inside), key=inside.count)
        check(commonest == back, "%s: its inside is mostly %s, want %s" % (name, commonest, back))
        check(shot.pixel(x, y) != BACKGROUND and shot.pixel(x - 1, y - 1) == BACKGROUND,
              "%s: border not at (%d, %d)" % (name, x, y))
    compare("Picture2 (built-in picture)", area(shot, "Picture2"), decode_builtin())
    check(uniform("Picture1", area(shot, "Picture1")) == (255, 255, 255), "Picture1 is not white")
    blank = {uniform(n, area(shot, n)) for n in ("Picture3", "Picture4", "Picture5", "Picture6")}
    check(len(blank) == 1 and BACKGROUND not in blank, "result boxes differ at start: %s" % blank)
    # Each box's sunken border: darker top and left lines just outside the drawing area.
    for name, (x, y) in BOXES.items():
        far_x, far_y = x + DRAW_W + 2 * FRAME - 1, y + DRAW_H + 2 * FRAME - 1
        for (px, py), (qx, qy) in [((x, y + 40), (far_x, y + 40)), ((x + 40, y), (x + 40, far_y)),
                                   ((x + 1, y + 40), (far_x - 1, y + 40)), ((x + 40, y + 1), (x + 40, far_y - 1))]:
            dark, light = shot.pixel(px, py), shot.pixel(qx, qy)
            check(BACKGROUND not in (dark, light) and sum(dark) < sum(light),
                  "%s: no sunken border: %s at (%d, %d), %s at (%d, %d)" % (name, dark, px, py, light, qx, qy))
    # The help tip is hidden: nothing of its colour anywhere.
    check(TIP_BASE not in {shot.pixel(x, y) for y in range(0, 200) for x in range(300, 420)},
          "help tip shows at start")


def test_separation(s):
    """Separation, then the painted boxes survive unmapping and covering."""
    start = s.wait_stable()
    source = area(start, "Picture2")
    want = separated(source)
    waiting, box = separate(s)
    bx, by, bw, bh = box
    # While "Complete !" waits, everything painted is already on screen.
    for name, pixels in want.items():
        x0, y0 = BOXES[name][0] + FRAME, BOXES[name][1] + FRAME
        got = area(waiting, name)
        for y in range(DRAW_H):
            for x in range(DRAW_W):
                if bx <= x0 + x < bx + bw and by <= y0 + y < by + bh:
                    continue
                check(got[y][x] == pixels[y][x], "%s (%d, %d) is %s while the message waits, want %s"
                      % (name, x, y, got[y][x], pixels[y][x]))
    after = s.wait_stable()
    for name, pixels in want.items():
        compare(name, area(after, name), pixels)
    compare("Picture2 after separation", area(after, "Picture2"), source)
    compare("Picture6 after separation", area(after, "Picture6"), area(start, "Picture6"))

    # Unmapped and mapped again.
    s.xdotool("windowunmap", "--sync", s.window)
    s.xdotool("windowmap", "--sync", s.window)
    again = s.wait_until(lambda shot: shot.pixel(300, 5) == BACKGROUND, what="the window to come back")
    again = s.wait_stable()
    check(whole(again) == whole(after), "the window differs after unmap and map")

    # Covered by another program's window, then uncovered.
    cover = s.spawn(["xmessage", "-geometry", "%dx%d+%d+%d" % (CLIENT + s.origin), "-bg", "black",
                      "cover"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.wait_until(lambda shot: shot.pixel(300, 300) != after.pixel(300, 300)
                 or shot.pixel(100, 100) != after.pixel(100, 100), what="the cover to show")
    cover.terminate()
    cover.wait(timeout=5)
    again = s.wait_until(lambda shot: whole(shot) == whole(after), timeout=10,
                         what="the window to repaint exactly as before after being covered")


def test_composition(s):
    """Composition before and after separation, with scroll bars moved by keys and mouse."""
    source = area(s.grab(), "Picture2")
    # Nothing separated yet: every stored value reads as 0.
    shot, _ = click_button_and_confirm(s, "Command5")
    shot = s.wait_stable()
    check(uniform("Picture6 before separation", area(shot, "Picture6")) == (0, 0, 0),
          "composition before separation is not black")

    separate(s)
    click_button_and_confirm(s, "Command5")
    at_100 = s.wait_stable()
    compare("Picture6 at 100/100/100", area(at_100, "Picture6"), source)
    start_labels = {n: label_ink(at_100, n) for n in ("Label6", "Label7", "Label8")}

    # Keyboard: a click on the right arrow gives focus and one step, then keys.
    s.click(*scroll_arrow("HScroll1", right=True))                 # 101
    s.key("End")                                                    # 500: saturates red
    s.click(*scroll_arrow("HScroll2", right=True))                 # 101
    s.key(*["Left"] * 51)                                           # 50: halves go to even
    # Mouse only: arrow clicks on the third.
    for _ in range(7):
        s.click(*scroll_arrow("HScroll3", right=False))            # 93
    s.click(*scroll_arrow("HScroll3", right=True))                 # 94
    moved = s.wait_stable()
    for name in ("Label6", "Label7", "Label8"):
        check(label_ink(moved, name) != start_labels[name], "%s still shows 100" % name)
    # Until "合成" is clicked again the old result stays.
    compare("Picture6 before recomposing", area(moved, "Picture6"), source)

    click_button_and_confirm(s, "Command5")
    shot = s.wait_stable()
    compare("Picture6 at 500/50/94", area(shot, "Picture6"), composed(source, (500, 50, 94)))

    # Both ends of one bar by keyboard: 0 empties the channel.
    s.click(*scroll_arrow("HScroll1", right=False))
    s.key("Home")
    s.click(*scroll_arrow("HScroll2", right=True))
    s.key("Right", "Right")                                        # 53
    click_button_and_confirm(s, "Command5")
    shot = s.wait_stable()
    compare("Picture6 at 0/53/94", area(shot, "Picture6"), composed(source, (0, 53, 94)))
    # The separation's boxes are untouched by composing.
    for name, pixels in separated(source).items():
        compare(name + " after composing", area(shot, name), pixels)


def find_pixel(source, predicate):
    for y in range(2, DRAW_H - 2):
        for x in range(2, DRAW_W - 2):
            if predicate(source[y][x]):
                return x, y
    raise Failure("the source picture has no pixel for this probe")


def probe(s, x, y):
    bx, by = BOXES["Picture2"]
    s.click(bx + FRAME + x, by + FRAME + y)
    return s.wait_stable()


def test_probe(s):
    """A press in the source box shows that pixel's stored values."""
    start = s.wait_stable()
    source = area(start, "Picture2")
    channel_labels = ("Label1", "Label2", "Label3")
    # Sized to their letters from the start: no wider than laid out, and as
    # tall as the font, which digits share.
    sizes = {n: label_extent(start, n) for n in channel_labels}
    check(all(2 < w <= LABELS[n][2] and h == LABELS[n][3] for n, (w, h) in sizes.items()),
          "label sizes at start: %s" % sizes)

    # Before separation nothing is stored: the labels empty and shrink to their border.
    shot = probe(s, 90, 70)
    for n in channel_labels:
        check(label_extent(shot, n) == (2, 2), "%s is %s with no stored value, want its 2x2 border"
              % (n, label_extent(shot, n)))

    separate(s)
    # Three, two and one digits: the labels narrow in that order, equal in height.
    x, y = find_pixel(source, lambda p: p[0] >= 100 and 10 <= p[1] < 100 and p[2] < 10)
    shot = probe(s, x, y)
    (w1, h1), (w2, h2), (w3, h3) = (label_extent(shot, n) for n in channel_labels)
    check(w1 > w2 > w3 > 2 and h1 == h2 == h3 == sizes["Label1"][1],
          "labels for %s at (%d, %d) are %s" % (source[y][x], x, y, [(w1, h1), (w2, h2), (w3, h3)]))
    # Equal values: the three labels carry the same text, ink for ink.
    x, y = find_pixel(source, lambda p: p[0] == p[1] == p[2])
    shot = probe(s, x, y)
    inks = [label_ink(shot, n) for n in channel_labels]
    check(inks[0] and inks[0] == inks[1] == inks[2], "labels differ for equal values %s at (%d, %d)"
          % (source[y][x], x, y))
    # Different red and green values: different text in their labels.
    x, y = find_pixel(source, lambda p: 100 <= p[0] and p[0] != p[1])
    shot = probe(s, x, y)
    check(label_ink(shot, "Label1") != label_ink(shot, "Label2"),
          "Label1 and Label2 look alike for %s" % (source[y][x],))
    # A press on the border, outside the drawing area, changes nothing.
    bx, by = BOXES["Picture2"]
    s.click(bx, by + 60)
    after = s.wait_stable()
    check(whole(after) == whole(shot), "a press on the source box's border changed the window")


def test_file_input(s):
    """Choosing pictures through the real open dialog: good, cancelled and bad."""
    folder = s.tmp.name
    w, h = 120, 90                                   # smaller than the box: its white shows beyond
    picture = [[((x * 2) % 256, (y * 3) % 256, (x * y) % 256) for x in range(w)] for y in range(h)]
    good = os.path.join(folder, "pattern.png")
    with open(good, "wb") as f:
        f.write(png_bytes(w, h, picture))
    start = s.wait_stable()

    separate(s)
    probe(s, 90, 70)
    painted = s.wait_stable()
    check(label_ink(painted, "Label1") != label_ink(start, "Label1"), "the probe did not change Label1")

    # Cancelling leaves everything, paint included.
    x, y, bw, bh = BUTTONS["Command2"]
    s.click(x + 3 * bw // 4, y + 3 * bh // 4)
    s.wait_window("^Open$")
    s.key("Escape")
    s.wait_no_window("^Open$")
    same_but_buttons(painted, s.wait_stable(), "cancelling the dialog")

    # Bad files: a warning naming the file, then the window exactly as it was.
    bad = {"truncated.png": png_bytes(w, h, picture)[:200], "notes.png": b"not a picture at all\n",
           "empty.png": b""}
    sizes = {}
    for name, data in bad.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        open_file(s, path)
        box = s.wait_window(MESSAGE_TITLE)
        bx, by, bw, bh = window_rect(s, box)
        shown = s.wait_stable()
        icon = [shown.pixel(bx + i, by + j) for j in range(min(bh, 60)) for i in range(50)]
        check(any(r > 200 and g > 180 and b < 80 for r, g, b in icon), "%s: no warning sign" % name)
        sizes[name] = (bw, bh)
        s.key("Return")
        s.wait_no_window(MESSAGE_TITLE)
        same_but_buttons(painted, s.wait_stable(), name)
    # The same reason with a longer name makes a larger message: the name is in it.
    longer = os.path.join(folder, "a-much-longer-name-for-the-same-bad-file.png")
    with open(longer, "wb") as f:
        f.write(bad["notes.png"])
    open_file(s, longer)
    box = s.wait_window(MESSAGE_TITLE)
    bw, bh = window_rect(s, box)[2:]
    short_w, short_h = sizes["notes.png"]
    check(bw >= short_w and bh >= short_h and (bw, bh) != (short_w, short_h),
          "the warning does not grow with the file's name: %dx%d, was %dx%d" % (bw, bh, short_w, short_h))
    s.key("Return")
    s.wait_no_window(MESSAGE_TITLE)

    # A good picture: shown at the top-left over white; results and labels reset.
    open_file(s, good)
    want = [[picture[y][x] if x < w and y < h else (255, 255, 255) for x in range(DRAW_W)]
            for y in range(DRAW_H)]
    cleared = {name: area(start, name) for name in ("Picture1", "Picture3", "Picture4", "Picture5", "Picture6")}
    loaded = expect_areas(s, dict(cleared, Picture2=want))
    # The channel labels show their letters again, drawn where and as large
    # as they were at start.
    for name in ("Label1", "Label2", "Label3"):
        w, h = label_extent(loaded, name)
        check((w, h) == label_extent(start, name), "%s is %dx%d, was %s at start"
              % (name, w, h, label_extent(start, name)))
        letter = {(i, j) for i, j in label_ink(start, name) if i < w - 1 and j < h - 1}
        check(label_ink(loaded, name) == letter, "%s does not show its letter again" % name)
    # And the new picture separates like any other.
    separate(s)
    shot = s.wait_stable()
    for name, pixels in separated(want).items():
        compare(name + " of the input picture", area(shot, name), pixels)


def read_picture(data):
    """A picture file's pixels as rows of RGB, decoded by ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", "-"], input=data,
                          capture_output=True, check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", "-", "-depth", "8", "rgb:-"], input=data, capture_output=True,
                         check=True).stdout
    return [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]


def small_picture(w, h):
    """A picture smaller than a box, and what the box shows of it."""
    picture = [[((x * 5) % 256, (y * 7) % 256, (x + y) % 256) for x in range(w)] for y in range(h)]
    shown = [[picture[y][x] if x < w and y < h else (255, 255, 255) for x in range(DRAW_W)]
             for y in range(DRAW_H)]
    return png_bytes(w, h, picture), shown


def input_cleared(s, start, shown):
    """Waits for Picture2 to show a picture taken in, with the results cleared."""
    cleared = {name: area(start, name) for name in ("Picture1", "Picture3", "Picture4", "Picture5", "Picture6")}
    return expect_areas(s, dict(cleared, Picture2=shown))


def refused(s, before, what):
    """A warning box comes, and once answered the window is as it was."""
    s.wait_window(MESSAGE_TITLE)
    s.key("Return")
    s.wait_no_window(MESSAGE_TITLE)
    same_but_buttons(before, s.wait_stable(), what)


def test_open_with(s):
    """Files given on the command line, as a file manager's "Open With" gives them."""
    data, shown = small_picture(140, 100)
    good = os.path.join(s.tmp.name, "given.png")
    bad = os.path.join(s.tmp.name, "notes.png")
    with open(good, "wb") as f:
        f.write(data)
    with open(bad, "wb") as f:
        f.write(b"not a picture at all\n")
    start = s.wait_stable()
    # A bad file: the warning over the window; the built-in picture stays.
    s.restart_app([bad])
    refused(s, start, "a bad file argument")
    # Several files: the first is opened, and stderr says the rest were not.
    s.restart_app([good, bad])
    input_cleared(s, start, shown)
    check("opening only the first" in s.app_stderr(), "nothing on stderr about the second file")


def test_busy_pointer(s):
    """While a picture takes long to open, the pointer over the window shows
    that the program is busy, and shows as before once the picture is in."""
    # Noise defeats the coder: a progressive 6000 x 4000 JPEG of it takes
    # about a second to decode, as a large photograph can.
    w, h = 6000, 4000
    raw = os.path.join(s.tmp.name, "noise.ppm")
    path = os.path.join(s.tmp.name, "slow.jpg")
    with open(raw, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        f.write(os.urandom(w * h * 3))
    subprocess.run(["cjpeg", "-progressive", "-sample", "1x1", "-quality", "95", "-outfile", path, raw], check=True)
    # What the box must show: djpeg's decode of the same corner.
    subprocess.run(["djpeg", "-outfile", raw, path], check=True)
    with open(raw, "rb") as f:
        for _ in range(3):  # P6, the size, the depth: one line each as djpeg writes them
            f.readline()
        rows = [f.read(w * 3)[:DRAW_W * 3] for _ in range(DRAW_H)]
    shown = [[tuple(row[3 * x:3 * x + 3]) for x in range(DRAW_W)] for row in rows]
    start = s.wait_stable()
    with xcursor.PointerWatch(s.display) as watch:
        open_file(s, path)
        # The dialog's own pointers (a text cursor over its fields) come
        # before the picture is read: only what follows its close counts.
        since = len(watch.shapes)
        input_cleared(s, start, shown)
        s.wait_stable()
        usual = watch.shape()
    during = watch.shapes[since:]
    check(usual in during, "the pointer was not restored after the picture opened")
    check(any(shape != usual for shape in during), "the pointer never showed busy while the picture opened")


def spelled(x, y):
    """A pixel that spells out its own place: x and y within a square of 256,
    and which square, 16 across and 1 down."""
    return (x & 255, y & 255, 16 * (x >> 8) + (y >> 8))


def part_at(w, h, ox, oy):
    """What the source box shows of a spelled-out w x h picture with its part at ox, oy."""
    return [[spelled(ox + x, oy + y) if ox + x < w and oy + y < h else (255, 255, 255) for x in range(DRAW_W)]
            for y in range(DRAW_H)]


def open_spelled(s, w, h):
    """Opens a spelled-out w x h picture, shown from its top-left; returns the
    window as it was before."""
    path = os.path.join(s.tmp.name, "large.png")
    with open(path, "wb") as f:
        f.write(png_bytes(w, h, [[spelled(x, y) for x in range(w)] for y in range(h)]))
    start = s.wait_stable()
    open_file(s, path)
    input_cleared(s, start, part_at(w, h, 0, 0))
    return start


def test_move(s):
    """Real wheel notches, Shift+wheel, a horizontal wheel and keys over the
    source box move the part shown of a picture larger than the box."""
    w, h = 600, 400                                  # the part goes from 0, 0 to 419, 251
    start = open_spelled(s, w, h)
    separate(s)
    bx, by = BOXES["Picture2"]
    over = (bx + FRAME + 90, by + FRAME + 70)
    s.move(*over)
    # A notch is the desktop's three lines of 20 pixels; the results of the
    # part shown before clear as after image input.
    s.xdotool("click", 5)
    input_cleared(s, start, part_at(w, h, 0, 60))
    wheel = [(("keydown", "shift", "click", 5, "keyup", "shift"), (60, 60)),
             (("click", 4), (60, 0)),
             (("click", 4), (60, 0)),                # at the top already
             (("click", 7), (120, 0)),               # a horizontal wheel, to the right
             (("click", 6), (60, 0))]
    for args, (ox, oy) in wheel:
        s.xdotool(*args)
        expect_areas(s, {"Picture2": part_at(w, h, ox, oy)})
    # A press still probes and focuses the box for the keys.
    s.click(*over)
    keys = [("End", (419, 251)), ("Right", (419, 251)), ("Prior", (419, 102)), ("Left", (418, 102)),
            ("Home", (0, 0)), ("Next", (0, 149)), ("Down", (0, 150))]
    for key, (ox, oy) in keys:
        s.key(key)
        expect_areas(s, {"Picture2": part_at(w, h, ox, oy)})


def zoomed(w, h, ox, oy, times):
    """What the source box shows of a spelled-out w x h picture magnified
    `times` (or, below 1, zoomed out to a half by averaging 2 x 2 pixels,
    rounding halves up), with its part at ox, oy in the zoomed picture."""
    def pixel(x, y):
        if times >= 1:
            return spelled(x // times, y // times)
        block = [spelled(2 * x + dx, 2 * y + dy) for dy in (0, 1) for dx in (0, 1)]
        return tuple((2 * sum(c[i] for c in block) + 4) // 8 for i in range(3))
    zw, zh = int(w * times), int(h * times)
    return [[pixel(ox + x, oy + y) if ox + x < zw and oy + y < zh else (255, 255, 255) for x in range(DRAW_W)]
            for y in range(DRAW_H)]


def test_zoom(s):
    """Real Ctrl+wheel notches over the source box zoom about the pointer, in
    to single pixels and out to averages; Ctrl+plus zooms about the box's
    middle once a press has focused it."""
    w, h = 600, 400
    open_spelled(s, w, h)
    bx, by = BOXES["Picture2"]
    s.move(bx + FRAME + 90, by + FRAME + 70)
    # The pointed pixel, 90, 70, keeps its middle under the pointer: at 2:1
    # the part starts at 2 * 90.5 - 90.5 and 2 * 70.5 - 70.5, rounded.
    steps = [(("click", 4), zoomed(w, h, 91, 71, 2)),
             (("click", 5), part_at(w, h, 0, 0)),
             (("click", 5), zoomed(w, h, 0, 0, 0.5))]
    for args, want in steps:
        s.xdotool("keydown", "ctrl", *args, "keyup", "ctrl")
        expect_areas(s, {"Picture2": want})
    # The box's middle, 90, 74, is the picture's 181, 149 at 1:2.
    s.click(bx + FRAME + 5, by + FRAME + 5)
    s.key("ctrl+plus")
    expect_areas(s, {"Picture2": part_at(w, h, 91, 75)})


def clipboard_owner(s, target, data):
    """Another program that holds data on the clipboard until the session ends."""
    owner = s.spawn(["xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i"], env=s.env,
                    stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    owner.stdin.write(data)
    owner.stdin.close()
    deadline = time.monotonic() + 10
    while target not in s.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], check=False):
        check(time.monotonic() < deadline, "xclip did not take the clipboard")
        time.sleep(0.05)


def test_paste(s):
    """Ctrl+V with picture data that another program put on the clipboard."""
    start = s.wait_stable()
    separate(s)
    before = s.wait_stable()
    clipboard_owner(s, "text/plain", b"a few words, no picture")
    s.key("ctrl+v")
    refused(s, before, "pasting text")
    data, shown = small_picture(160, 120)
    clipboard_owner(s, "image/png", data)
    s.key("ctrl+v")
    input_cleared(s, start, shown)


def test_copy_save(s):
    """Ctrl+C and Ctrl+S on a focused box: the clipboard and the file hold its pixels exactly."""
    separate(s)
    x, y = BOXES["Picture3"]
    s.click(x + 90, y + 70)                              # the red box takes the focus
    shot = s.wait_stable()
    red = area(shot, "Picture3")
    s.key("ctrl+c")
    copied = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], env=s.env,
                            capture_output=True, timeout=30, check=True).stdout
    compare("the copied picture", read_picture(copied), red)

    saved = os.path.join(s.tmp.name, "red.png")
    s.key("ctrl+s")
    s.wait_window("^Save As$")
    s.type(saved)
    s.key("Return")
    s.wait_no_window("^Save As$")
    deadline = time.monotonic() + 10
    while not os.path.exists(saved):
        check(time.monotonic() < deadline, "nothing was saved")
        time.sleep(0.05)
    with open(saved, "rb") as f:
        compare("the saved picture", read_picture(f.read()), red)

    # A folder nobody may write into; root may write anywhere chmod allows.
    locked = os.path.join(s.tmp.name, "locked")
    os.mkdir(locked, 0o555)
    if os.access(locked, os.W_OK):
        locked = "/sys"
    before = s.wait_stable()
    s.key("ctrl+s")
    s.wait_window("^Save As$")
    s.type(os.path.join(locked, "red.png"))
    s.key("Return")
    s.wait_no_window("^Save As$")
    refused(s, before, "saving into a read-only folder")
    check(not os.path.exists(os.path.join(locked, "red.png")), "a file appeared in the read-only folder")


def changed_box(before, after, rect):
    """The bounding box of the pixels that changed inside a rectangle."""
    rx, ry, rw, rh = rect
    points = [(x, y) for y in range(ry, ry + rh) for x in range(rx, rx + rw)
              if before.pixel(x, y) != after.pixel(x, y)]
    if not points:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def tip_shown_at(shot, left, top):
    w, h = TIP_SIZE
    inside = [shot.pixel(left + i, top + j) for j in range(h) for i in range(w)]
    return inside.count(TIP_BASE) > len(inside) // 2


def test_help_tip(s):
    """The tip shows only while the pointer is strictly inside a button's upper-left quarter."""
    start = s.wait_stable()
    for button in ("Command1", "Command2"):
        bx, by, bw, bh = BUTTONS[button]
        tip = (bx + bw, by, TIP_SIZE[0], TIP_SIZE[1])
        # Halves are 44.5 and 20.5 (or 16.5): the last pixels inside, then the first outside.
        qx, qy = (bw - 1) // 2, (bh - 1) // 2
        steps = [((1, 1), True), ((0, 1), False), ((qx, 1), True), ((qx + 1, 1), False),
                 ((qx, qy), True), ((qx, qy + 1), False), ((1, qy), True), ((1, 0), False),
                 ((2, 2), True), ((bw - 2, bh - 2), False)]
        for (x, y), shown in steps:
            s.move(bx + x, by + y)
            shot = s.wait_until(lambda sh: tip_shown_at(sh, tip[0], tip[1]) == shown,
                                timeout=5, what="%s tip %s at (%d, %d)" % (
                                    button, "shown" if shown else "hidden", x, y))
            if shown:
                same_outside(start, shot, [tip] + list(BUTTONS.values()),
                             "%s tip at (%d, %d)" % (button, x, y))
                # Left edge exactly at the button's right edge, top level with its top.
                changed = changed_box(start, shot, tip)
                check(changed == tip, "%s tip covers %s, want %s" % (button, changed, tip))
            else:
                same_but_buttons(start, shot, "%s, hidden tip at (%d, %d)" % (button, x, y))

    # The other buttons never touch the tip: shown stays shown, hidden stays hidden.
    bx, by, bw, bh = BUTTONS["Command1"]
    tip = (bx + bw, by)
    for shown_before in (True, False):
        s.move(bx + (2 if shown_before else bw - 3), by + (2 if shown_before else bh - 3))
        s.wait_until(lambda sh: tip_shown_at(sh, *tip) == shown_before, timeout=5, what="tip state")
        for other in ("Command4", "Command5"):
            ox, oy, _, _ = BUTTONS[other]
            for x, y in [(2, 2), (5, 3), (30, 20)]:
                s.move(ox + x, oy + y)
            time.sleep(0.3)
            check(tip_shown_at(s.grab(), *tip) == shown_before,
                  "moving over %s changed the tip" % other)


def expect_exit(s):
    """After 終了 the program ends at once, with exit code 0."""
    try:
        code = s.app.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise Failure("the program still runs 5 s after 終了")
    check(code == 0, "exit code %d" % code)


def test_quit(s):
    """"終了" ends the program at once with exit code 0."""
    s.click(*lower_right("Command4"))
    expect_exit(s)
    check(not s.windows("^Form1$"), "the window outlived the process")


def test_scale2(s):
    """Separation with every logical pixel drawn as 2x2 device pixels."""
    check(tuple(s.size) == (2 * CLIENT[0], 2 * CLIENT[1]), "client size at scale 2 is %s" % (s.size,))
    source = area(s.grab(), "Picture2", scale=2)
    compare("Picture2 at scale 2", source, decode_builtin())
    separate(s, scale=2)
    shot = s.wait_stable()
    for name, pixels in separated(source).items():
        compare(name + " at scale 2", area(shot, name, scale=2), pixels)


def spoken(nodes):
    return sorted((n["role"], n["name"]) for n in accessibility.window_controls(nodes))


def the_alert(reader, trigger, what):
    """Does trigger(), then waits for the one alert the program raises and for
    the events a screen reader takes as its cue to read it out."""
    reader.events()
    trigger()
    nodes = reader.wait_tree(lambda t: accessibility.alerts(t), what=what)
    deadline = time.monotonic() + 5
    seen, cues = [], []
    while not cues and time.monotonic() < deadline:
        seen += reader.events()
        cues = [e for e in seen if e["role"] == "alert"
                and (e["type"] == "window:activate"
                     or e["type"] == "object:state-changed:showing" and e["detail1"] == 1)]
        time.sleep(0.05)
    found = accessibility.alerts(nodes)
    check(len(found) == 1, "%s: %d alerts" % (what, len(found)))
    check(cues, "%s: the alert raised no window:activate or showing event; events: %s" % (what, seen))
    return found[0], sorted({e["type"] for e in cues})


def test_accessibility(s):
    """Over AT-SPI every control has a distinct name from the window's own
    captions; the labels carry their values; the messages are alerts."""
    reader = s.reader
    nodes = reader.wait_tree(lambda t: len(accessibility.window_controls(t)) >= len(SPOKEN),
                             what="the window's controls on the accessibility bus")
    print(accessibility.listing(nodes))
    names = spoken(nodes)
    check(names == SPOKEN, "names and roles differ:\n  shown %s\n  want  %s" % (names, SPOKEN))
    check(len(set(names)) == len(names), "two controls share a role and a name")
    controls = accessibility.window_controls(nodes)
    for n in controls:
        if n["role"] in ("image", "scroll bar") or n["name"].startswith(("R", "G", "B")):
            check(n["description"], "%s %r has no description" % (n["role"], n["name"]))
        if n["role"] == "scroll bar":
            check(n.get("value") == 100, "%s reads %s" % (n["name"], n.get("value")))
    check(all(n["focusable"] for n in controls if n["role"] == "image"), "a picture box cannot take the focus")

    # The value label follows its scroll bar moved as a screen reader moves it.
    reader.set_value("scroll bar", "G %", 250)
    reader.wait_tree(lambda t: ("label", "G %: 250") in spoken(t), what="G %'s label to read 250")

    # "Complete !" after a click with the real pointer, answered over AT-SPI.
    source = area(s.wait_stable(), "Picture2")
    alert, cues = the_alert(reader, lambda: s.click(*lower_right("Command1")), "the separation's message")
    print("alert after 三色分解: %s, cued by %s" % (alert, cues))
    check(alert == {"name": "RGB Separation", "labels": ["Complete !"], "buttons": ["OK"]},
          "the separation's alert reads %s" % alert)
    reader.act("push button", "OK")
    s.wait_no_window(MESSAGE_TITLE)
    reader.wait_tree(lambda t: not accessibility.alerts(t), what="the alert to go")

    # A press on the source box: the labels read out that pixel's values.
    x, y = find_pixel(source, lambda p: p[0] != p[1] != p[2] and p[0] > 20)
    bx, by = BOXES["Picture2"]
    s.click(bx + FRAME + x, by + FRAME + y)
    want = [("label", "%s: %d" % (c, v)) for c, v in zip("RGB", source[y][x])]
    reader.wait_tree(lambda t: all(w in spoken(t) for w in want), what="the probe's values %s" % want)

    # The source box says which part of its picture it shows, and says so
    # anew as a wheel notch moves it: the built-in picture is 186 x 167.
    def source_box(t):
        return [n for n in accessibility.window_controls(t) if n["name"] == "原画像" and n["role"] == "image"][0]
    check(source_box(reader.tree())["description"].startswith("1:1, x 0\u2013180, y 0\u2013148 of 186 \u00d7 167. "),
          "the source box's description: %r" % source_box(reader.tree())["description"])
    reader.events()
    s.xdotool("click", 5)
    reader.wait_tree(lambda t: source_box(t)["description"].startswith("1:1, x 0\u2013180, y 18\u2013166 of 186 \u00d7 167. "),
                     what="the description to give the part moved to")
    # Once: a screen reader would say it twice.
    deadline = time.monotonic() + 5
    told = []
    while not told and time.monotonic() < deadline:
        told = reader.events()
        time.sleep(0.05)
    time.sleep(0.5)
    told = [e for e in told + reader.events() if e["type"] == "object:property-change:accessible-description"
            and e["name"] == "原画像"]
    check(len(told) == 1, "%d description changes were sent for the source box" % len(told))

    # A refused file is an alert too, naming the file.
    path = os.path.join(s.tmp.name, "notes.png")
    with open(path, "wb") as f:
        f.write(b"not a picture at all\n")
    alert, cues = the_alert(reader, lambda: open_file(s, path), "the refusal")
    print("alert for a bad file: %s, cued by %s" % (alert, cues))
    check(alert["name"] == "RGB Separation" and alert["buttons"] == ["OK"]
          and any(t.startswith("Cannot open") and "notes.png" in t for t in alert["labels"]),
          "the refusal's alert reads %s" % alert)
    reader.act("push button", "OK")
    s.wait_no_window(MESSAGE_TITLE)


# What the program says on a desktop in each language, read over AT-SPI: the
# texts it adds and the file dialog Qt draws for it. The window's own texts
# (captions, help tips) are the same in every language.
LANGUAGES = {
    "japanese": {
        "title": "三色分解",
        "help tip": "ヘルプ",
        "described": "1:1、186 \u00d7 167 のうち x 0\uff5e180、y 0\uff5e148。分解する画像です。",
        "zoomed": "186 \u00d7 167 のうち x 0\uff5e185、y 0\uff5e166",
        "menu": ["コピー(C)", "名前を付けて保存(S)\u2026"],
        "open title": "開く",
        "open buttons": ["開く(O)", "キャンセル"],
        "refused": "\u300c%s\u300dを開けません:",
        "reason": "このプログラムが読める形式の画像ではありません。",
    },
    "english": {
        "title": "RGB Separation",
        "help tip": "Help tip",
        "described": "1:1, x 0\u2013180, y 0\u2013148 of 186 \u00d7 167. The picture to separate.",
        "zoomed": "x 0\u2013185, y 0\u2013166 of 186 \u00d7 167",
        "menu": ["Copy", "Save As\u2026"],
        "open title": "Open",
        "open buttons": ["Open", "Cancel"],
        "refused": "Cannot open \u201c%s\u201d:",
        "reason": "it is not a picture in a format this program reads;",
    },
}
LANGUAGE_ENV = {"japanese": {"LANG": "ja_JP.UTF-8", "LC_ALL": "", "LC_MESSAGES": "", "LANGUAGE": ""},
                "english": {}}


def test_language(s, language):
    """The texts the program adds, and Qt's file dialog, in the desktop's
    language; the captions as the window defines them."""
    texts = LANGUAGES[language]
    reader = s.reader
    nodes = reader.wait_tree(lambda t: len(accessibility.window_controls(t)) >= len(SPOKEN),
                             what="the window's controls on the accessibility bus")
    want = sorted(n if n != ("text", "Help tip") else ("text", texts["help tip"]) for n in SPOKEN)
    check(spoken(nodes) == want, "names and roles:\n  shown %s\n  want  %s" % (spoken(nodes), want))

    def control(t, role, name):
        return [n for n in accessibility.window_controls(t) if n["role"] == role and n["name"] == name][0]
    described = control(nodes, "image", "原画像")["description"]
    check(described.startswith(texts["described"]), "the source box's description: %r" % described)

    # Zoomed out to the whole picture, the description says so (and the
    # tooltip, which Qt does not put on the bus, says the same).
    bx, by = BOXES["Picture2"]
    s.move(bx + FRAME + 60, by + FRAME + 60)
    s.xdotool("keydown", "ctrl", "click", 5, "keyup", "ctrl")
    reader.wait_tree(lambda t: texts["zoomed"] in control(t, "image", "原画像")["description"],
                     what="the description of the zoomed-out part")

    # A result box's menu: Qt keeps popups off the tree, and a screen reader
    # hears each item as it is stepped onto.
    rx, ry = BOXES["Picture1"]
    reader.events()
    s.click(rx + 50, ry + 40, button=3)
    s.wait_stable()
    s.key("Down", "Down")
    deadline = time.monotonic() + 5
    items = []
    while len(items) < len(texts["menu"]) and time.monotonic() < deadline:
        for e in reader.events():
            if e["role"] == "menu item" and e["name"] not in items:
                items.append(e["name"])
        time.sleep(0.05)
    check(items == texts["menu"], "the menu's items read %s" % items)
    s.key("Escape")

    # Qt's own file dialog, then a refusal naming the file.
    x, y, w, h = BUTTONS["Command2"]
    s.click(x + 3 * w // 4, y + 3 * h // 4)
    dialog = reader.wait_tree(lambda t: [n for n in t if len(n["path"]) == 1 and n["name"] != "Form1"],
                              what="the file dialog on the accessibility bus")
    top = [n for n in dialog if len(n["path"]) == 1 and n["name"] != "Form1"][0]
    check(top["name"] == texts["open title"], "the file dialog's title: %r" % top["name"])
    buttons = [n["name"] for n in dialog if n["path"][:1] == top["path"] and n["role"] == "push button"]
    check(all(b in buttons for b in texts["open buttons"]), "the file dialog's buttons: %s" % buttons)
    path = os.path.join(s.tmp.name, "notes.png")
    with open(path, "wb") as f:
        f.write(b"not a picture at all\n")
    s.type(path)
    alert, _ = the_alert(reader, lambda: s.key("Return"), "the refusal")
    print("alert for a bad file: %s" % alert)
    check(alert["name"] == texts["title"], "the refusal's title: %r" % alert["name"])
    check(any(t.startswith(texts["refused"] % path) and texts["reason"] in t for t in alert["labels"]),
          "the refusal reads %s" % alert["labels"])
    reader.act("push button", "OK")
    reader.wait_tree(lambda t: not accessibility.alerts(t), what="the refusal to go")


def test_dark_theme(s):
    """Under GNOME's dark theme, through Qt's GTK 3 platform theme, every
    label's and the tip's text stands out from its fixed background by at
    least 4.5 : 1 on the screen."""
    def luminance(c):
        lin = [v / 255 / 12.92 if v / 255 <= 0.04045 else ((v / 255 + 0.055) / 1.055) ** 2.4 for v in c]
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]

    def contrast(a, b):
        la, lb = sorted((luminance(a), luminance(b)))
        return (lb + 0.05) / (la + 0.05)

    def strongest_ink(shot, x, y, w, h, back):
        inside = {shot.pixel(x + i, y + j) for j in range(h) for i in range(w)}
        return max(inside, key=lambda c: contrast(c, back))

    # The theme really is dark: the buttons' faces went dark.
    shot = s.wait_stable()
    bx, by, bw, bh = BUTTONS["Command4"]
    face = shot.pixel(bx + 4, by + bh // 2)
    check(sum(face) < 3 * 100, "the button face is %s: no dark theme" % (face,))
    found = {}
    for name, (x, y, w, h, back) in LABELS.items():
        ink = strongest_ink(shot, x + 1, y + 1, w - 2, h - 2, back)
        found[name] = (ink, round(contrast(ink, back), 2))
    # The tip, shown by the pointer in Command2's upper-left quarter.
    s.move(BUTTONS["Command2"][0] + 5, BUTTONS["Command2"][1] + 5)
    tx, ty = BUTTONS["Command2"][0] + BUTTONS["Command2"][2], BUTTONS["Command2"][1]
    shot = s.wait_until(lambda sh: tip_shown_at(sh, tx, ty), what="the tip")
    ink = strongest_ink(shot, tx + 4, ty + 4, TIP_SIZE[0] - 20, TIP_SIZE[1] - 8, TIP_BASE)
    found["Text1"] = (ink, round(contrast(ink, TIP_BASE), 2))
    print("text colour and contrast on its background: %s" % found)
    weak = {n: f for n, f in found.items() if f[1] < 4.5}
    check(not weak, "text that does not read under the dark theme: %s" % weak)


def test_wayland(s):
    """Start, separation, "Complete !" and exit as a native Wayland client of
    a headless weston: driven over AT-SPI, judged by weston's screenshots."""
    check("DISPLAY" not in s.env, "an X display is set")
    test_start(s)
    reader = s.reader
    nodes = reader.wait_tree(lambda t: len(accessibility.window_controls(t)) >= len(SPOKEN),
                             what="the window's controls on the accessibility bus")
    check(spoken(nodes) == SPOKEN, "names and roles differ on Wayland: %s" % spoken(nodes))

    source = area(s.wait_stable(), "Picture2")
    alert, _ = the_alert(reader, lambda: reader.act("push button", "三色分解"), "the separation's message")
    check(alert == {"name": "RGB Separation", "labels": ["Complete !"], "buttons": ["OK"]},
          "the separation's alert reads %s" % alert)
    reader.act("push button", "OK")
    reader.wait_tree(lambda t: not accessibility.alerts(t), what="the alert to go")
    expect_areas(s, separated(source))
    # Only a probe shows the stored values, and a probe needs a pointer, which
    # this compositor lacks (wayland-pointer has one): the letters stay.
    check(all(("label", n) in spoken(reader.tree()) for n in "RGB"), "the channel labels changed without a probe")

    reader.act("push button", "終了")
    expect_exit(s)


def test_wayland_pointer(s):
    """The same program on weston with a seat: a real pointer separates,
    probes and quits, and the screen is read exactly."""
    check(tuple(s.size) == CLIENT, "client size is %s, want %s" % (s.size, CLIENT))
    # weston draws the pointer into its output: keep it off the window.
    s.xdotool("mousemove", 2, 760)
    start = s.wait_stable()
    source = area(start, "Picture2")
    compare("Picture2 (built-in picture)", source, decode_builtin())
    reader = s.reader

    alert, _ = the_alert(reader, lambda: s.click(*lower_right("Command1")), "the separation's message")
    check(alert["labels"] == ["Complete !"], "the separation's alert reads %s" % alert)
    s.key("Return")
    reader.wait_tree(lambda t: not accessibility.alerts(t), what="Return to answer the alert")
    expect_areas(s, separated(source))

    x, y = find_pixel(source, lambda p: p[0] >= 100 and 10 <= p[1] < 100 and p[2] < 10)
    bx, by = BOXES["Picture2"]
    s.click(bx + FRAME + x, by + FRAME + y)
    want = [("label", "%s: %d" % (c, v)) for c, v in zip("RGB", source[y][x])]
    reader.wait_tree(lambda t: all(w in spoken(t) for w in want), what="the probe's values %s" % want)
    s.xdotool("mousemove", 2, 760)
    shot = s.wait_stable()
    (w1, h1), (w2, h2), (w3, h3) = (label_extent(shot, n) for n in ("Label1", "Label2", "Label3"))
    check(w1 > w2 > w3 > 2 and h1 == h2 == h3 > 2, "labels for %s are %s"
          % (source[y][x], [(w1, h1), (w2, h2), (w3, h3)]))

    s.click(*lower_right("Command4"))
    expect_exit(s)


def wayland_client(s, argv, **kw):
    """Another Wayland program on the program's compositor."""
    env = {k: v for k, v in s.env.items() if k != "DISPLAY"}
    env["WAYLAND_DISPLAY"] = s.socket
    return s.spawn(argv, env=env, **kw), env


def test_wayland_clipboard(s):
    """Ctrl+V of another Wayland program's picture, and Ctrl+C read back by
    another, on weston with a seat: the clipboard as a Wayland desktop has it."""
    s.xdotool("mousemove", 2, 760)
    start = s.wait_stable()
    data, shown = small_picture(150, 110)
    owner, env = wayland_client(s, ["wl-copy", "--foreground", "--type", "image/png"], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    owner.stdin.write(data)
    owner.stdin.close()
    deadline = time.monotonic() + 10
    while "image/png" not in subprocess.run(["wl-paste", "--list-types"], env=env, capture_output=True,
                                             timeout=30).stdout.decode():
        check(time.monotonic() < deadline, "wl-copy did not take the clipboard")
        time.sleep(0.05)
    x, y = BOXES["Picture2"]
    s.click(x + 90, y + 70)                              # the window and the source box take the focus
    s.xdotool("mousemove", 2, 760)                       # weston draws the pointer into its output
    s.key("ctrl+v")
    input_cleared(s, start, shown)

    s.key("ctrl+c")
    deadline = time.monotonic() + 10
    while True:
        copied = subprocess.run(["wl-paste", "--no-newline", "--type", "image/png"], env=env,
                                capture_output=True, timeout=30).stdout
        if copied and copied != data:
            break
        check(time.monotonic() < deadline, "the copied picture did not reach the clipboard")
        time.sleep(0.05)
    compare("the copied picture", read_picture(copied), shown)


GROUPS = {
    "start": (test_start, {}),
    "separation": (test_separation, {}),
    "composition": (test_composition, {}),
    "probe": (test_probe, {}),
    "file-input": (test_file_input, {}),
    "help-tip": (test_help_tip, {}),
    "quit": (test_quit, {}),
    "open-with": (test_open_with, {}),
    "paste": (test_paste, {}),
    "copy-save": (test_copy_save, {}),
    "move": (test_move, {}),
    "zoom": (test_zoom, {}),
    "busy-pointer": (test_busy_pointer, {}),
    "scale2": (test_scale2, {"QT_SCALE_FACTOR": "2"}),
    "accessibility": (test_accessibility, accessibility.APP_ENV),
    "dark-theme": (test_dark_theme, {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}),
    "wayland": (test_wayland, accessibility.APP_ENV),
    "wayland-pointer": (test_wayland_pointer, accessibility.APP_ENV),
    "wayland-clipboard": (test_wayland_clipboard, {}),
    "japanese": (lambda s: test_language(s, "japanese"), dict(accessibility.APP_ENV, **LANGUAGE_ENV["japanese"])),
    "english": (lambda s: test_language(s, "english"), dict(accessibility.APP_ENV, **LANGUAGE_ENV["english"])),
}
# Groups that run somewhere other than a plain private Xvfb.
SESSIONS = {"accessibility": accessibility.with_reader(Session),
            "japanese": accessibility.with_reader(Session),
            "english": accessibility.with_reader(Session),
            "wayland": accessibility.with_reader(HeadlessSession),
            "wayland-pointer": accessibility.with_reader(NestedSession),
            "wayland-clipboard": NestedSession}


# What a group may make the program write to stderr: a truncated PNG makes
# libpng itself say so (the program's answer is the warning box), and a second
# file on the command line is named as not opened.
ALLOWED_STDERR = {"file-input": ["libpng error: Read Error"], "open-with": ["opening only the first"]}


def make_screenshot(binary, out):
    """A real picture of the window after a separation and a composition."""
    with Session(binary) as s:
        separate(s)
        s.click(*scroll_arrow("HScroll1", right=True))
        s.key(*["Right"] * 19)                                      # red at 120
        s.click(*scroll_arrow("HScroll3", right=False))
        s.key(*["Left"] * 39)                                       # blue at 60
        click_button_and_confirm(s, "Command5")
        s.move(*lower_right("Command4"))
        shot = s.wait_stable()
        rows = [shot.region(0, y, CLIENT[0], 1)[0] for y in range(CLIENT[1])]
    with open(out, "wb") as f:
        f.write(png_bytes(CLIENT[0], CLIENT[1], rows))
    print("wrote", out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--screenshot", metavar="PNG", help="write a screenshot instead of testing")
    parser.add_argument("--shots", metavar="DIR",
                        help="where a failure's screen is written (default: the binary's build folder)")
    parser.add_argument("groups", nargs="*", help="groups to run (default all): " + " ".join(GROUPS))
    args = parser.parse_args()
    end_cleanly_on_signals()
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit("not an executable: %s" % binary)
    if args.screenshot:
        make_screenshot(binary, args.screenshot)
        return 0
    shots = os.path.abspath(args.shots) if args.shots else os.path.dirname(binary)
    failed = []
    for name in args.groups or list(GROUPS):
        if name not in GROUPS:
            sys.exit("unknown group %r" % name)
        test, env = GROUPS[name]
        allowed = ALLOWED_STDERR.get(name, [])
        began = time.monotonic()
        last_screen = [None]
        try:
            with SESSIONS.get(name, Session)(binary, extra_env=env) as s:
                try:
                    test(s)
                finally:
                    try:
                        last_screen[0] = s.grab()
                    except Exception:
                        pass
                # Qt complains on stderr about a missing bus, theme or font: keep it quiet.
                if s.app.poll() is None:
                    s.require_alive()
                noise = "\n".join(line for line in s.app_stderr().splitlines()
                                  if line.strip() and not any(ok in line for ok in allowed))
                if noise:
                    raise Failure("the program wrote to stderr:\n" + noise)
            print("PASS %s (%.1f s)" % (name, time.monotonic() - began))
        except (Failure, DriverError, subprocess.SubprocessError) as e:
            failed.append(name)
            if last_screen[0] is not None:
                shot = last_screen[0]
                out = os.path.join(shots, "e2e-%s-failure.png" % name)
                rows = [shot.data[y * shot.width * 3:(y + 1) * shot.width * 3] for y in range(shot.height)]
                with open(out, "wb") as f:
                    f.write(png_bytes(shot.width, shot.height, [[tuple(r[i:i + 3]) for i in range(0, len(r), 3)] for r in rows]))
                print("screen at the failure: %s" % out)
            print("FAIL %s (%.1f s): %s" % (name, time.monotonic() - began, e))
            if not isinstance(e, Failure):
                traceback.print_exc()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
