#!/usr/bin/env python3
"""Full screen and back in a window, from the settings every path leaves.

The display's lines of the settings ([WinInfo] and [Hardware]) are written
by the start (the software device kept until an orderly end), by the end
(the devices chosen, whether the game was full screen), by the main window
as it goes (its place, whether it was maximised) and by the preferences
(OpenGL allowed). Each table case is a session started on what one of
those paths leaves, in a window on a virtual X server of its own: on the
main menu, each way into full screen and then out of it (Performance >
Full Screen by the pointer, Alt, P, F by the keys, and Alt+Enter pressed as
a chord on the machine's keyboard). After each the window and the picture
agree, as the X server shows them to a player:

- full screen, the window covers the screen and shows the game's picture
  whole at its centre (640 x 480, the menu bar over its top); in a window,
  the window is the picture's size, the menu bar's rows above the screen
  (maximised, the screen's size, the game's screen on the wallpaper),
  wholly on the screen, and shows the picture as it is;
- the menu bar is at rest: the chord's Alt lights none of its items.

The session ends as it began, and its orderly end writes the display's
lines back as it read them.

Usage: kovra3d_fullscreen_run_test.py KOVRA3D MKDATA --run NAME|all [--optimised]
       kovra3d_fullscreen_run_test.py --list Debug|Release
"""

import os
import sys
import time

from kovra3d_devices_run_test import FULL_SCREEN, PERFORMANCE, click, difference, pixels, play_by_hand
from runlib import OPTIMISED, Run, check, main, read_bmp_if, read_x_window

# What each path leaves in the settings, as the next start reads it: what
# left it, its [WinInfo] lines (each key written over the sample's, or
# added), its [Hardware] lines, and whether the session starts full screen.
# The sample's own lines are HardwareFullScreen=0, MainFullScreen=0 and
# ChildFullscreen=0; the main window writes its place on a 1024 x 768
# screen as ChildX=192, ChildY=144 and the parent's margins 0.
PLACE = ("ChildX=192", "ChildY=144", "ParentX=0", "ParentY=0", "ParentW=0", "ParentH=0")
KEPT = (
    ("a fresh install", (), (), False),
    # The start's own write, which a run that does not end in order leaves,
    # is these lines without the place.
    ("Glide, 3D Hardware Acceleration > Off, Full Screen OFF",
     ("HardwareFullScreen=0", "FullScreenDevice=0,0", "WindowDevice=0,0") + PLACE, ("OpenGL=0",), False),
    ("the end in software full screen",
     ("HardwareFullScreen=1", "FullScreenDevice=0,0", "WindowDevice=0,0") + PLACE, ("OpenGL=0",), True),
    ("the end in Glide full screen",
     ("HardwareFullScreen=1", "FullScreenDevice=1,0", "WindowDevice=0,0") + PLACE, ("OpenGL=0",), True),
    ("Direct3D chosen in a window and full screen",
     ("HardwareFullScreen=0", "FullScreenDevice=2,0", "WindowDevice=2,0") + PLACE, ("OpenGL=0",), False),
    ("the end in Direct3D full screen",
     ("HardwareFullScreen=1", "FullScreenDevice=2,0", "WindowDevice=2,0") + PLACE, ("OpenGL=0",), True),
    ("OpenGL allowed and chosen in a window and full screen",
     ("HardwareFullScreen=0", "FullScreenDevice=5,0", "WindowDevice=5,0") + PLACE, ("OpenGL=1",), False),
    ("the end maximised, software kept for full screen",
     ("MainFullScreen=1", "HardwareFullScreen=0", "FullScreenDevice=0,0", "WindowDevice=0,0") + PLACE,
     ("OpenGL=0",), False),
)

# The ways into full screen and out of it, each taken twice in a row: the
# script's events at a time, or the machine's keys (xdotool).
WAYS = (
    ("Performance > Full Screen", lambda t: click(t, PERFORMANCE) + click(t + 400, FULL_SCREEN), []),
    ("Alt, P, F", lambda t: "%d key ALT\n%d key P\n%d key F\n" % (t, t + 200, t + 400), []),
    ("Alt+Enter", lambda t: "", [["key", "alt+Return"]]),
)
STEP = 2000  # script time from one step's shot to the next
# The bar's first item, File: lit, it is a light blue box.
FILE_ITEM = (4, 44, 2, 20)
# At most this share of the picture's pixels may differ from what the X
# server shows of it (the main menu stands still: each agrees exactly).
PICTURE_OFF = 0.01


def with_settings(game, winfo, hardware):
    """Writes the lines into the game's settings: each [WinInfo] key over
    the sample's line or after the header, [Hardware] as a section of its
    own."""
    path = os.path.join(game, "Kovra3D.ini")
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    at = lines.index("[WinInfo]") + 1
    for line in winfo:
        key = line.split("=")[0] + "="
        old = [i for i, l in enumerate(lines) if l.startswith(key)]
        if old:
            lines[old[0]] = line
        else:
            lines.insert(at, line)
    if hardware:
        lines = ["[Hardware]"] + list(hardware) + [""] + lines
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode("latin-1"))


def placed(picture, shown):
    """Where the picture (rows of (r, g, b)) lies in what the X server shows
    of a window (read_x_window): whole and centred at a whole factor, as the
    host shows a picture on a screen larger than it. The share of its
    pixels (every third) that differ there; 1 when it does not fit."""
    rows = shown["rows"]
    height, width = len(picture), len(picture[0])
    if not rows or len(rows) < height or len(rows[0]) < width:
        return 1.0
    factor = max(1, min(len(rows[0]) // width, len(rows) // height))
    left, top = (len(rows[0]) - width * factor) // 2, (len(rows) - height * factor) // 2
    n = off = 0
    for y in range(0, height, 3):
        row = rows[top + y * factor]
        for x in range(0, width, 3):
            n += 1
            off += row[left + x * factor] != picture[y][x]
    return off / float(n)


def settled_x_window(shot_path, display, window):
    """What the X server shows of the window once the shot's picture has
    reached it (the shot is read from the host's renderer, the screen a
    moment later): read again until it holds the picture, 5 s at most."""
    deadline = time.monotonic() + 5
    while True:
        shown = read_x_window(display, window)
        image = read_bmp_if(shot_path)
        if shown is None or image is None or time.monotonic() >= deadline:
            return shown
        try:
            picture = pixels(image)
        except IndexError:
            picture = None  # the shot is still being written
        if picture is not None and placed(picture, shown) <= PICTURE_OFF:
            return shown
        time.sleep(0.1)


def agree(what, picture, shown, full, maximised):
    """The checks of one step: the picture's layout, the window on the
    screen, the picture in it."""
    size = (len(picture[0]), len(picture))
    if shown is None:
        check(False, "%s: the X server shows the game's window" % what)
        return
    screen = shown["screen"]
    if full:
        check(size == (640, 480), "%s: full screen, the picture is the 640 x 480 screen with the menu bar over its "
              "top (%d x %d)" % ((what,) + size))
    elif maximised:
        check(size == screen, "%s: maximised, the picture is laid out over the whole %d x %d screen (%d x %d)"
              % ((what,) + screen + size))
    else:
        check(size[0] == 640 and size[1] > 480, "%s: in a window, the picture is the screen with the menu bar's "
              "rows above it (%d x %d)" % ((what,) + size))
    where = (shown["x"], shown["y"], shown["width"], shown["height"])
    if full:
        check(where == (0, 0) + screen, "%s: full screen, the window covers the %d x %d screen (it lies at %d, %d, "
              "%d x %d)" % ((what,) + screen + where))
    else:
        check(where[2:] == size and where[0] >= 0 and where[1] >= 0 and where[0] + where[2] <= screen[0] and
              where[1] + where[3] <= screen[1], "%s: in a window, the window is the picture's %d x %d, wholly on "
              "the screen (it lies at %d, %d, %d x %d)" % ((what,) + size + where))
    off = placed(picture, shown)
    check(off <= PICTURE_OFF, "%s: the window shows the game's picture whole, the menu bar from File to Help "
          "(%.3f of its pixels otherwise)" % (what, off))


def run_full_screen_from_kept_settings(ctx):
    """Each path's settings, read back at the next start; each way into full
    screen and out of it."""
    # Per case, a session in a window: on the main menu (12 s) a shot, then
    # each way twice, a shot after each (the window read from the X server
    # once the shot is written), and a last step that does nothing.
    for number, (kept, winfo, hardware, starts_full) in enumerate(KEPT):
        game = ctx.game("kept_%d" % number)
        with_settings(game, winfo, hardware)
        steps, script, names = [], "", []
        t = 12000
        for way, events, keys in WAYS:
            for turn in ("into", "out of") if not starts_full else ("out of", "into"):
                steps.append((t, keys))
                script += events(t + 300)
                names.append("%s, %s full screen" % (way, turn))
                t += STEP
        steps.append((t, []))
        name = "kept_%d" % number
        shown = {}

        def look(i, display, window, name=name):
            shown[i] = settled_x_window(ctx.path("%s_%d.bmp" % (name, i)), display, window)

        what = "settings left by %s" % kept
        shots, _, code = play_by_hand(ctx, game, steps, what, script=script, look=look, name=name)
        check(code == 0, "%s: the run exits 0 (got %s)" % (what, code))
        with open(os.path.join(game, "Kovra3D.ini"), "rb") as f:
            written = f.read().decode("latin-1").split("\r\n")
        kept_lines = [line for line in winfo + hardware if not line.startswith(("Child", "Parent"))]
        missing = [line for line in kept_lines if line not in written]
        check(not missing, "%s: the session's end writes back what its start read (missing %s)" % (what, missing))
        for i in range(len(steps)):
            picture = shots.get(i)
            step = "%s, at the start" % what if i == 0 else "%s, after %s" % (what, names[i - 1])
            if picture is None:
                check(False, "%s: the shot was written" % step)
                continue
            full = starts_full != (i % 2 == 1)
            agree(step, picture, shown.get(i), full, "MainFullScreen=1" in winfo)
            if i > 0 and shots.get(0) is not None:
                lit, _ = difference(picture, shots[0], FILE_ITEM)
                check(lit < 4, "%s: the menu bar is at rest, File not lit (its box %.1f off the start's)"
                      % (step, lit))


# Every run, where it goes and its rough cost (seconds under the sanitizers).
RUNS = [
    Run("full_screen_from_kept_settings", run_full_screen_from_kept_settings, OPTIMISED, 150),
]

if __name__ == "__main__":
    sys.exit(main(RUNS))
