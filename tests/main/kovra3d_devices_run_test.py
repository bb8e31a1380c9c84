#!/usr/bin/env python3
"""The display devices in play: the built game, headless, on copies of the
sample game with OpenGL allowed, chooses each device from the program menu
(Performance, 3D Hardware Acceleration; Full Screen ON), as a player does.

- Each device in a window and in full screen shows the whole window as the
  software device shows it at the same moment on the water: the menu bar,
  the 3D view, the control panel, and the open Performance drop-down with
  its 3D Hardware Acceleration list, band by band within a stated tolerance.
- One run switches software -> OpenGL -> Direct3D -> Glide -> software in a
  window on the water, and back through full screen in the navigation
  screen: after each switch no band of the window is black, and a key and a
  click act.

Each run is a CTest test of its own (kovra3d_run.NAME), as those of
kovra3d_run_test.py.

Usage: kovra3d_devices_run_test.py KOVRA3D MKDATA --run NAME|all [--optimised]
       kovra3d_devices_run_test.py --list Debug|Release
"""

import os
import subprocess
import sys

from runlib import EVERY_BUILD, HANG_GUARD, OPTIMISED, Run, check, main, read_bmp_if, run
from runlib import tan as tan_pixel

# The program menu: Performance on the bar, its items, and the items of the
# 3D Hardware Acceleration list with OpenGL allowed (the four devices).
PERFORMANCE, HARDWARE, FULL_SCREEN = (247, 12), (300, 32), (270, 49)
OFF, GLIDE, DIRECT3D, OPENGL = (410, 32), (410, 59), (450, 76), (400, 93)
# Glide cannot draw in a window: from one it asks first (Yes takes the screen).
YES = (243, 282)
# The control panel's Nav button on the water; the navigation screen's
# Fishing button.
NAV, FISHING = (60, 459), (62, 460)


def click(t, at):
    return "%d click %d %d\n" % (t, at[0], at[1])


def choose(t, item, question=False):
    """Performance, 3D Hardware Acceleration and the device's item (and Yes
    to the question a device asks that cannot draw in a window)."""
    return click(t, PERFORMANCE) + click(t + 400, HARDWARE) + click(t + 800, item) + (
        click(t + 1300, YES) if question else "")


def full_screen(t):
    """Performance, Full Screen ON (or OFF: the item turns the other way)."""
    return click(t, PERFORMANCE) + click(t + 400, FULL_SCREEN)


def pixels(image):
    """The rows of a 640 x 480 24-bit shot, top down, as lists of (r, g, b)."""
    width, height, bits, data = image
    stride = (width * 3 + 3) & ~3
    out = []
    for y in range(height):
        row = data[(height - 1 - y) * stride:(height - y) * stride]
        out.append([(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]) for x in range(width)])
    return out


def black_share(picture, box):
    x0, x1, y0, y1 = box
    n = sum(1 for y in range(y0, y1) for x in range(x0, x1) if max(picture[y][x]) < 24)
    return n / float((x1 - x0) * (y1 - y0))


def difference(a, b, box):
    """The mean of each pixel's largest channel difference, and the share of
    pixels whose largest difference is over 48."""
    x0, x1, y0, y1 = box
    total = off = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            d = max(abs(a[y][x][i] - b[y][x][i]) for i in range(3))
            total += d
            off += d > 48
    n = (x1 - x0) * (y1 - y0)
    return total / float(n), off / float(n)


def grey_share(picture, box):
    """The share of grey pixels (neither dark nor tinted) in the box."""
    x0, x1, y0, y1 = box
    n = sum(1 for y in range(y0, y1) for x in range(x0, x1)
            if max(picture[y][x]) >= 48 and max(picture[y][x]) - min(picture[y][x]) < 16)
    return n / float((x1 - x0) * (y1 - y0))


def game_with_opengl(ctx, name):
    """A copy of the sample game that starts with OpenGL allowed: every run
    shows the same four devices, its menus the same."""
    game = ctx.game(name)
    path = os.path.join(game, "Kovra3D.ini")
    with open(path, "rb") as f:
        text = f.read()
    with open(path, "wb") as f:
        f.write(text.replace(b"[Kovra3D]\r\n", b"[Hardware]\r\nOpenGL=1\r\n\r\n[Kovra3D]\r\n", 1))
    return game


def play(ctx, game, script_text, shots, what):
    """Plays the script on the game; the shots (name -> path) as pictures,
    or None when the run failed or a shot is missing."""
    script = ctx.script(os.path.basename(game) + ".txt", script_text)
    try:
        r = run(ctx.exe, ["--headless", "--script", script, game], ctx.env, timeout=HANG_GUARD)
    except subprocess.TimeoutExpired:
        check(False, "%s: the run ends" % what)
        return None
    check(r.returncode == 0, "%s: the run exits 0 (got %d; stderr %s)" % (what, r.returncode, r.stderr[-400:]))
    images = {name: read_bmp_if(path) for name, path in shots.items()}
    missing = sorted(name for name, image in images.items() if image is None)
    check(not missing, "%s: the shots were saved (missing %s)" % (what, missing))
    return None if missing else {name: pixels(image) for name, image in images.items()}


# ---- each device against the software device ------------------------------------------------

# Bands of the window, and the two lists of the open menu in front of the
# view: the Performance drop-down's part left of its list, and the list.
MENU_BAR, VIEW, PANEL = (0, 640, 0, 22), (0, 640, 110, 400), (0, 640, 400, 480)
SCREEN = (0, 640, 22, 480)  # a 2D screen below the bar
DROP_DOWN, HARDWARE_LIST = (194, 246, 24, 96), (246, 638, 24, 106)
# The 2D parts (bar, main menu, panel, lists) are the same pictures on every
# device, to its colour depth: a mean difference of at most 6 and at most 2%
# of pixels off by more than 48. The 3D view is drawn by each device's own
# renderer: there a mean of at most 32 (OpenGL and Direct3D come within 6,
# Glide's brighter scene within 26), and no more black than the software
# view has and 2% more.
FLAT_MEAN, FLAT_OFF, VIEW_MEAN, VIEW_BLACK = 6.0, 0.02, 32.0, 0.02


def compare_devices(ctx, devices, full):
    # Each device chosen at the main menu (a shot of the main menu just
    # before the keys), then, half a second after the last click of the
    # choice, Quick Fish (Alt, Go To, Quick Fish): the keys reach the menu
    # bar on every device. On the water at 23 s a shot;
    # Performance opened by its keys (Alt, P; P alone pauses) and its 3D
    # Hardware Acceleration list by a click, at 24.6 s a shot. The software
    # device (the first of the list) gives the pictures the others are held
    # to.
    shots = []
    for name, choice in devices:
        what = "%s %s" % (name, "full screen" if full else "in a window")
        tag = "%s_%s" % (name.lower(), "full" if full else "window")
        game = game_with_opengl(ctx, "devices_" + tag)
        paths = {shot: ctx.path("devices_%s_%s.bmp" % (tag, shot)) for shot in ("main_menu", "water", "menu")}
        # The choice ends half a second before the keys, which come at the
        # same time on every device: the trips start together.
        keys = 18000
        took = max([int(line.split()[0]) for line in choice(0).splitlines()] + [0])
        chosen = choice(keys - 500 - took)
        script = (chosen + "%d shot %s\n" % (keys - 100, paths["main_menu"]) +
                  "%d key ALT\n%d key G\n%d key Q\n" % (keys, keys + 200, keys + 400) +
                  "23000 shot %s\n" % paths["water"] +
                  "23500 key ALT\n23700 key P\n" + click(24000, HARDWARE) + "24600 shot %s\n" % paths["menu"] +
                  "24800 key ESCAPE\n25000 key ESCAPE\n25200 key ESCAPE\n26000 quit\n26200 key N\n26400 key Y\n")
        got = play(ctx, game, script, paths, what)
        if got is not None:
            # The control panel's tan strip: the keys took the player to the water.
            x0, x1, y0, y1 = PANEL
            tan = sum(1 for y in range(y0, y1) for x in range(x0, x1) if tan_pixel(*got["water"][y][x]))
            tan /= float((x1 - x0) * (y1 - y0))
            check(tan > 0.3, "%s: Quick Fish half a second after the choice goes to the water (%.2f of the "
                  "panel's band tan)" % (what, tan))
            # Alt and P opened Performance (not the panel's pause), whose
            # item then opened the grey list of devices.
            grey = grey_share(got["menu"], HARDWARE_LIST)
            check(grey > 0.8, "%s: Alt and P open Performance, and its item the device list (%.2f of the list's "
                  "box grey)" % (what, grey))
        shots.append((what, got))
    reference = shots[0][1]
    if reference is None:
        return
    for what, got in shots[1:]:
        if got is None:
            continue
        for shot, bands in (("main_menu", (("menu bar", MENU_BAR), ("main menu", SCREEN))),
                            ("water", (("menu bar", MENU_BAR), ("control panel", PANEL))),
                            ("menu", (("menu bar", MENU_BAR), ("control panel", PANEL),
                                      ("Performance drop-down", DROP_DOWN),
                                      ("3D Hardware Acceleration list", HARDWARE_LIST)))):
            for band, box in bands:
                mean, off = difference(got[shot], reference[shot], box)
                print("%s, %s shot, %s: mean difference %.1f, %.3f off" % (what, shot, band, mean, off))
                check(mean <= FLAT_MEAN and off <= FLAT_OFF,
                      "%s, %s shot: the %s is the software device's (mean difference %.1f, %.3f of pixels off)"
                      % (what, shot, band, mean, off))
            if shot == "main_menu":
                continue
            mean, _ = difference(got[shot], reference[shot], VIEW)
            black, soft_black = black_share(got[shot], VIEW), black_share(reference[shot], VIEW)
            print("%s, %s shot, 3D view: mean difference %.1f, %.3f black" % (what, shot, mean, black))
            check(mean <= VIEW_MEAN and black <= soft_black + VIEW_BLACK,
                  "%s, %s shot: the 3D view agrees with the software device's (mean difference %.1f, "
                  "%.3f black against %.3f)" % (what, shot, mean, black, soft_black))


def run_devices_in_a_window(ctx):
    """Software, OpenGL and Direct3D in a window."""
    compare_devices(ctx, (("software", lambda t: ""),
                          ("OpenGL", lambda t: choose(t, OPENGL)),
                          ("Direct3D", lambda t: choose(t, DIRECT3D))), False)


def run_devices_full_screen(ctx):
    """Software, OpenGL, Direct3D and Glide full screen."""
    # Full Screen ON goes to the full-screen device (Glide, the first of the
    # table), then the device is chosen; Glide chosen in a window asks
    # first and takes the screen.
    compare_devices(ctx, (("software", lambda t: full_screen(t) + choose(t + 1000, OFF)),
                          ("OpenGL", lambda t: full_screen(t) + choose(t + 1000, OPENGL)),
                          ("Direct3D", lambda t: full_screen(t) + choose(t + 1000, DIRECT3D)),
                          ("Glide", lambda t: choose(t, GLIDE, question=True))), True)


# ---- switching the devices ----------------------------------------------------------------------

def bands_not_black(picture, what, bands):
    for band, box in bands:
        black = black_share(picture, box)
        check(black < 0.5, "%s: the %s is drawn (%.2f of it black)" % (what, band, black))


def changed(a, b, box):
    mean, off = difference(a, b, box)
    return off > 0.05


WATER_BANDS = (("menu bar", MENU_BAR), ("3D view", (0, 640, 22, 400)), ("control panel", PANEL))
# The navigation screen: its panels down the left, the view of the lake from
# above beside them.
NAV_BANDS = (("menu bar", MENU_BAR), ("depth sounder and map panels", (0, 100, 22, 300)),
             ("throttle panel", (0, 100, 330, 480)), ("3D view", (110, 640, 22, 480)))
FILE_ITEM = (4, 44, 2, 20)


def run_device_switches(ctx):
    """Every device in turn, on the water and in the navigation screen."""
    # Quick Fish, then in a window on the water: OpenGL, Direct3D, Glide
    # (Yes to its question: it takes the screen), "Off" (software, still
    # full screen), Full Screen OFF (the window's device, Direct3D) and
    # "Off". Then in the navigation screen, back through full screen: Full
    # Screen ON (software), OpenGL, Direct3D, Full Screen OFF (software in
    # a window) and ON again (Direct3D), Glide, "Off" and Full Screen OFF.
    # After each switch a shot; on the water C hides the control panel (a
    # shot; C shows it again) and the panel's Nav opens the navigation
    # screen (a shot; its Fishing goes back to the water); in the
    # navigation screen Alt highlights the menu bar's File (a shot; Esc lets
    # it go) and Fishing goes to the water (a shot; Nav goes back).
    steps = (
        ("OpenGL in a window", "water", lambda t: choose(t, OPENGL)),
        ("Direct3D in a window", "water", lambda t: choose(t, DIRECT3D)),
        ("Glide", "water", lambda t: choose(t, GLIDE, question=True)),
        ("software full screen", "water", lambda t: choose(t, OFF)),
        ("Direct3D in a window again", "water", full_screen),
        ("software in a window", "water", lambda t: choose(t, OFF)),
        ("software full screen, navigating", "nav", full_screen),
        ("OpenGL full screen", "nav", lambda t: choose(t, OPENGL)),
        ("Direct3D full screen", "nav", lambda t: choose(t, DIRECT3D)),
        ("software in a window, navigating", "nav", full_screen),
        ("Direct3D full screen again", "nav", full_screen),
        ("Glide full screen", "nav", lambda t: choose(t, GLIDE)),
        ("software full screen again", "nav", lambda t: choose(t, OFF)),
        ("software in a window, navigating again", "nav", full_screen),
    )
    game = game_with_opengl(ctx, "switches")
    paths = {}

    def shot(t, name):
        paths[name] = ctx.path("switch_%s.bmp" % name)
        return "%d shot %s\n" % (t, paths[name])

    script = "15000 key ALT\n15200 key G\n15400 key Q\n"
    t = 20000
    for i, (what, where, act) in enumerate(steps):
        if where == "nav" and steps[i - 1][1] == "water":
            script += click(t, NAV)
            t += 3000
        script += act(t)
        t += 2500
        script += shot(t, "%d_after" % i)
        if where == "water":
            script += ("%d key C\n" % (t + 200) + shot(t + 800, "%d_key" % i) + "%d key C\n" % (t + 1000) +
                       click(t + 1500, NAV) + shot(t + 4500, "%d_click" % i) + click(t + 4700, FISHING))
            t += 8000
        else:
            script += ("%d key ALT\n" % (t + 200) + shot(t + 800, "%d_key" % i) + "%d key ESCAPE\n" % (t + 900) +
                       click(t + 1000, FISHING) +
                       shot(t + 4000, "%d_click" % i) + click(t + 4200, NAV))
            t += 7500
    script += "%d quit\n%d key N\n%d key Y\n" % (t, t + 200, t + 400)
    got = play(ctx, game, script, paths, "the run switching devices")
    if got is None:
        return
    for i, (what, where, act) in enumerate(steps):
        after, key, clicked = got["%d_after" % i], got["%d_key" % i], got["%d_click" % i]
        if where == "water":
            bands_not_black(after, "on the water after %s" % what, WATER_BANDS)
            check(changed(after, key, PANEL), "on the water after %s: C hides the control panel" % what)
            bands_not_black(clicked, "the Nav button's navigation screen after %s" % what, NAV_BANDS)
            check(changed(after, clicked, NAV_BANDS[1][1]), "after %s the Nav button opens the navigation screen"
                  % what)
        else:
            bands_not_black(after, "in the navigation screen after %s" % what, NAV_BANDS)
            check(changed(after, key, FILE_ITEM), "in the navigation screen after %s: Alt highlights File" % what)
            bands_not_black(clicked, "the Fishing button's water after %s" % what, WATER_BANDS)
            check(changed(after, clicked, NAV_BANDS[1][1]), "after %s the Fishing button goes to the water" % what)


# Every run, where it goes and its rough cost (seconds under the sanitizers).
RUNS = [
    Run("devices_in_a_window", run_devices_in_a_window, OPTIMISED, 480),
    Run("devices_full_screen", run_devices_full_screen, OPTIMISED, 600),
    Run("device_switches", run_device_switches, OPTIMISED, 300),
]

if __name__ == "__main__":
    sys.exit(main(RUNS))
