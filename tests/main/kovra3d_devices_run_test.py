#!/usr/bin/env python3
"""The display devices in play: the built game, headless, on copies of the
sample game with OpenGL allowed, chooses each device from the program menu
(Performance, 3D Hardware Acceleration; Full Screen ON), as a player does.

- Each device in a window and in full screen, chosen at the main menu,
  takes the player to the water with the mouse through the front end
  (Single Player, Go Fishing, a lake, its day, the photo map, the
  navigation screen), and shows the whole window as the software device
  shows it at the same moment on the water: the menu bar, the 3D view, the
  control panel, and the open Performance drop-down with its 3D Hardware
  Acceleration list, band by band within a stated tolerance; the lake as
  bright as the software device draws it, and no black shape where it
  draws none. The game started again on the hardware device it kept
  (Direct3D in a window, Glide full screen) takes the same way to the water.
- One run switches software -> OpenGL -> Direct3D -> Glide -> software in a
  window on the water, and back through full screen in the navigation
  screen: after each switch no band of the window is black, the lake is as
  bright as the software device draws it, and a key and a click act.
- Sessions begun on each device the settings keep (software; Direct3D,
  OpenGL and Glide, each chosen at the main menu in a first session that
  goes on to Quick Fish) switch on the water to "Off" and through the other
  devices: after each switch the lake on the water and in the navigation
  screen is as bright as the software device draws it, within 8%. The same
  in a window under a virtual X server, to "Off".
- In a window under a virtual X server, software full screen and Glide full
  screen are left through the menus: the window comes back at its size with
  the menu bar's band above the screen, and the front end answers the mouse.
- In a window, by the machine's own keys and pointer (xdotool): Esc closes
  an open menu and the next key acts, on the main menu and on the water; a
  quick click opens a drop-down of the bar and a click on the water closes
  it; the device list opens below its item; Y answers the quit question;
  Alt+P pressed as a chord opens Performance every time.
- Every device on every screen a player sees on a trip begun by Go Fishing
  and on one begun by Quick Fish (one copy of the game per device and trip
  kind, the device kept in the settings): each box of a screen that sees
  the land, the water or the sky, or a 2D screen, within 8% of the software
  device's mean on the same trip; the tackle box's cast movie inside its
  area, filling it.
- Every headless copy of the game runs no rasteriser threads of Mesa's:
  with them Mesa 22 now and then writes to a fence it has freed.

Each run is a CTest test of its own (kovra3d_run.NAME), as those of
kovra3d_run_test.py.

Usage: kovra3d_devices_run_test.py KOVRA3D MKDATA --run NAME|all [--optimised]
       kovra3d_devices_run_test.py --list Debug|Release
"""

import os
import re
import shutil
import subprocess
import sys
import threading
import time

from runlib import EVERY_BUILD, HANG_GUARD, OPTIMISED, Run, check, main, read_bmp_if, run, run_in_window
import runlib
from runlib import tan as tan_pixel

# The program menu: Performance on the bar, its items, and the items of the
# 3D Hardware Acceleration list with OpenGL allowed (the four devices): the
# list, too wide to open beside its item, opens below it.
PERFORMANCE, HARDWARE, FULL_SCREEN = (247, 12), (300, 32), (270, 49)
OFF, GLIDE, DIRECT3D, OPENGL = (330, 53), (330, 80), (330, 97), (330, 114)
# Glide cannot draw in a window: from one it asks first (Yes takes the screen).
YES = (243, 282)
# Options on the bar, its Brightness item and two of its ten steps.
OPTIONS, BRIGHTNESS, BRIGHTEST, MIDDLE_BRIGHTNESS = (152, 12), (180, 229), (365, 382), (365, 297)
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


NET_LINE = re.compile(r"kovra3d: net at \d+: .* fishing (\d+) screen (\d+)")


def play_headless(ctx, args):
    """Runs the game headless to its end; the ended process (None when it
    did not end) and the names of the rasteriser threads Mesa ran in it,
    seen in /proc while it ran. Mesa 22's threads now and then write to a
    fence the drawing thread has freed, corrupting the heap: the game runs
    none unless the player sets them, and the suite sets none."""
    rasterisers, ended = set(), threading.Event()
    with subprocess.Popen(args, env=ctx.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as p:
        tasks = "/proc/%d/task" % p.pid

        def watch():
            while not ended.is_set():
                try:
                    for task in os.listdir(tasks):
                        with open(os.path.join(tasks, task, "comm")) as f:
                            name = f.read().strip()
                        if name.startswith("llvmpipe"):
                            rasterisers.add(name)
                except OSError:
                    pass  # a thread or the process ended while it was read
                ended.wait(0.2)

        watcher = threading.Thread(target=watch, daemon=True)
        watcher.start()
        try:
            out, err = p.communicate(timeout=HANG_GUARD)
        except subprocess.TimeoutExpired:
            p.kill()
            p.communicate()
            return None, rasterisers
        finally:
            ended.set()
            watcher.join()
    return subprocess.CompletedProcess(args, p.returncode, out, err), rasterisers


def play(ctx, game, script_text, shots, what, window=False, raw=False):
    """Plays the script on the game (headless, or in a window on a virtual
    X server); the shots (name -> path) as pictures (with raw, as read),
    or None when the run failed or a shot is missing, and the places its
    "net" lines found: (fishing, screen id) pairs. Every headless shot is
    the game's 640 x 480 screen."""
    script = ctx.script(os.path.basename(game) + ".txt", script_text)
    if window:
        r = run_in_window([ctx.exe, "--script", script, game], ctx.env, what)
        if r is None:
            return None, []
    else:
        r, rasterisers = play_headless(ctx, [ctx.exe, "--headless", "--script", script, game])
        if r is None:
            check(False, "%s: the run ends" % what)
            return None, []
        check(not rasterisers, "%s: the devices draw on the game's own thread, Mesa's rasteriser running no threads "
              "of its own (found %s)" % (what, sorted(rasterisers)))
    check(r.returncode == 0, "%s: the run exits 0 (got %d; stderr %s)" % (what, r.returncode, r.stderr[-400:]))
    places = [(int(m.group(1)), int(m.group(2))) for m in NET_LINE.finditer(r.stdout)]
    images = {name: read_bmp_if(path) for name, path in shots.items()}
    missing = sorted(name for name, image in images.items() if image is None)
    check(not missing, "%s: the shots were saved (missing %s)" % (what, missing))
    if not window:
        sizes = sorted(set((image[0], image[1]) for image in images.values() if image is not None))
        check(sizes in ([], [(640, 480)]), "%s: every shot is the 640 x 480 screen (%s)" % (what, sizes))
    if missing:
        return None, places
    return (images if raw else {name: pixels(image) for name, image in images.items()}), places


# ---- the front end with the mouse -------------------------------------------------------------

# Single Player, Go Fishing, Choose a Lake, Fish (the first lake), the day's
# Start, the photo map's Done, the navigation screen's Fishing; a "net" line
# before each step and on the water, and the places they must find: the
# main menu, Single Player, the lakes, the day's conditions, the navigation
# screen (no screen id) and the water.
FRONT_END = ((0, "net"), (100, "click 320 126"), (1500, "net"), (1600, "click 320 136"), (3100, "click 320 227"),
             (4900, "net"), (5000, "click 100 446"), (10900, "net"), (11000, "click 540 446"),
             (12500, "click 570 454"), (13900, "net"), (14000, "click 62 460"), (16400, "net"))
FRONT_END_PLACES = [(0, 10000), (0, 11000), (0, 25800), (0, 26200), (0, 0), (1, 0)]
FRONT_END_TIME = 16500


def front_end(t):
    return "".join("%d %s\n" % (t + dt, event) for dt, event in FRONT_END)


def check_front_end(places, what):
    check(places == FRONT_END_PLACES, "%s: the mouse takes the player from the main menu through Single Player, "
          "Go Fishing, a lake and its day to the water (places %s, wanted %s)" % (what, places, FRONT_END_PLACES))


def panel_tan(picture):
    x0, x1, y0, y1 = PANEL
    tan = sum(1 for y in range(y0, y1) for x in range(x0, x1) if tan_pixel(*picture[y][x]))
    return tan / float((x1 - x0) * (y1 - y0))


# ---- each device against the software device ------------------------------------------------

# Bands of the window, and the two lists of the open menu in front of the
# view: the Performance drop-down's row above its list, and the list.
MENU_BAR, VIEW, PANEL = (0, 640, 0, 22), (0, 640, 110, 400), (0, 640, 400, 480)
SCREEN = (0, 640, 22, 480)  # a 2D screen below the bar
DROP_DOWN, HARDWARE_LIST = (194, 418, 25, 41), (198, 588, 45, 125)
# The 2D parts (bar, main menu, panel, lists) are the same pictures on every
# device, to its colour depth: a mean difference of at most 6 and at most 2%
# of pixels off by more than 48. The 3D view is drawn by each device's own
# renderer: there a mean of at most 12 (each comes within 8; a lake drawn
# unlit, 1.4 times as bright at this hour, is 26 off), and no more black than
# the software view has and 2% more; its mean channel within 8% of the
# software view's (a lake 1.2 times as bright is far outside, and each
# device comes within 5%); and no patch of black where the software view
# has none (a pixel dark with the four beside it: a thin line drawn a pixel
# aside is none, the key colour of a texture drawn as black is).
FLAT_MEAN, FLAT_OFF, VIEW_MEAN, VIEW_BLACK, VIEW_BRIGHTNESS, BLACK_PATCHES = 6.0, 0.02, 12.0, 0.02, 0.08, 4


def black_patches(picture, reference, box):
    """The pixels of the box dark (no channel above 40) with the four
    pixels beside them, where the reference has no dark pixel within one."""
    x0, x1, y0, y1 = box
    dark = lambda p: max(p) < 40
    stray = [[dark(picture[y][x]) and not any(dark(reference[v][u]) for v in range(max(y - 1, 0), min(y + 2, 480))
                                            for u in range(max(x - 1, 0), min(x + 2, 640)))
              for x in range(x0, x1)] for y in range(y0, y1)]
    return sum(1 for y in range(1, len(stray) - 1) for x in range(1, x1 - x0 - 1)
               if stray[y][x] and stray[y - 1][x] and stray[y + 1][x] and stray[y][x - 1] and stray[y][x + 1])


def compare_devices(ctx, devices, full):
    # Each device chosen at the main menu (a shot of the main menu just
    # before the first click), then, half a second after the last click of
    # the choice, the front end with the mouse to the water, at the same
    # times on every device: the trips start together. On the water a shot;
    # Performance opened by its keys (Alt, P; P alone pauses) and its 3D
    # Hardware Acceleration list by a click, a shot. The software device
    # (the first of the list) gives the pictures the others are held to. A
    # device given a restart is started again on the settings the run left:
    # it opens on that device and the mouse takes the player to the water.
    shots = []
    for name, choice, restart in devices:
        what = "%s %s" % (name, "full screen" if full else "in a window")
        tag = "%s_%s" % (name.lower(), "full" if full else "window")
        game = game_with_opengl(ctx, "devices_" + tag)
        paths = {shot: ctx.path("devices_%s_%s.bmp" % (tag, shot)) for shot in ("main_menu", "water", "menu")}
        start = 18000
        took = max([int(line.split()[0]) for line in choice(0).splitlines()] + [0])
        chosen = choice(start - 500 - took)
        water = start + FRONT_END_TIME
        script = (chosen + "%d shot %s\n" % (start - 100, paths["main_menu"]) + front_end(start) +
                  "%d shot %s\n" % (water + 500, paths["water"]) +
                  "%d key ALT\n%d key P\n" % (water + 1000, water + 1200) + click(water + 1500, HARDWARE) +
                  "%d shot %s\n" % (water + 2100, paths["menu"]) +
                  "%d key ESCAPE\n%d key ESCAPE\n%d quit\n%d key N\n%d key Y\n" %
                  (water + 2300, water + 2500, water + 3500, water + 3700, water + 3900))
        got, places = play(ctx, game, script, paths, what)
        check_front_end(places, what)
        if got is not None:
            # The control panel's tan strip: the mouse took the player to the water.
            tan = panel_tan(got["water"])
            check(tan > 0.3, "%s: the front end's way ends on the water (%.2f of the panel's band tan)" % (what, tan))
            # Alt and P opened Performance (not the panel's pause), whose
            # item then opened the grey list of devices.
            grey = grey_share(got["menu"], HARDWARE_LIST)
            check(grey > 0.8, "%s: Alt and P open Performance, and its item the device list (%.2f of the list's "
                  "box grey)" % (what, grey))
            check_device_rows(got["menu"], what)
        shots.append((what, got))
        if restart:
            with open(os.path.join(game, "Kovra3D.ini"), "rb") as f:
                ini = f.read().decode("latin-1").split("\r\n")
            check(all(line in ini for line in restart), "%s: the settings keep the device for the next start (%s)"
                  % (what, ", ".join(restart)))
            again = {"water": ctx.path("devices_%s_again.bmp" % tag)}
            script = front_end(15000) + "%d shot %s\n%d quit\n%d key N\n%d key Y\n" % (
                15000 + FRONT_END_TIME + 500, again["water"], 15000 + FRONT_END_TIME + 1000,
                15000 + FRONT_END_TIME + 1200, 15000 + FRONT_END_TIME + 1400)
            got_again, places = play(ctx, game, script, again, what + ", started again on it")
            check_front_end(places, what + ", started again on it")
            if got_again is not None:
                tan = panel_tan(got_again["water"])
                check(tan > 0.3, "%s, started again on it: the way ends on the water (%.2f of the panel's band tan)"
                      % (what, tan))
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
            ratio = brightness(got[shot], VIEW) / brightness(reference[shot], VIEW)
            patches = black_patches(got[shot], reference[shot], VIEW)
            print("%s, %s shot, 3D view: mean difference %.1f, %.3f black, %.2f times as bright, %d black patch "
                  "pixels" % (what, shot, mean, black, ratio, patches))
            check(mean <= VIEW_MEAN and black <= soft_black + VIEW_BLACK,
                  "%s, %s shot: the 3D view agrees with the software device's (mean difference %.1f, "
                  "%.3f black against %.3f)" % (what, shot, mean, black, soft_black))
            check(abs(ratio - 1) <= VIEW_BRIGHTNESS, "%s, %s shot: the lake is as bright as the software device "
                  "draws it (%.2f times)" % (what, shot, ratio))
            # Glide, chosen through its question, reaches the water with the
            # angler a moment further in his stance: his outline is no patch.
            check(patches <= BLACK_PATCHES or what.startswith("Glide"), "%s, %s shot: no black shape where the "
                  "software device draws none (%d pixels)" % (what, shot, patches))


def text_rows(picture, box):
    """The runs of rows (first, end) of the box that hold white letters."""
    x0, x1, y0, y1 = box
    lit = [any(min(picture[y][x]) > 200 for x in range(x0, x1)) for y in range(y0, y1)]
    runs, start = [], None
    for i, on in enumerate(lit + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            runs.append((y0 + start, y0 + i))
            start = None
    return runs


def check_device_rows(picture, what):
    """The device list's rows: Off, its separator, then the devices, with
    no row's worth of blank between Off's letters and the first device's
    (the separator's line is grey, no letter)."""
    rows = text_rows(picture, (HARDWARE_LIST[0] + 20, HARDWARE_LIST[0] + 200, HARDWARE_LIST[2], HARDWARE_LIST[3]))
    if len(rows) < 3:
        check(False, "%s: the device list shows Off and the devices (rows of letters %s)" % (what, rows))
        return
    pitch = rows[2][0] - rows[1][0]
    check(rows[1][0] - rows[0][1] < pitch, "%s: no empty row between the device list's Off and its first device "
          "(%d blank rows between their letters; the devices' rows are %d apart)"
          % (what, rows[1][0] - rows[0][1], pitch))


def run_devices_in_a_window(ctx):
    """Software, OpenGL and Direct3D in a window."""
    compare_devices(ctx, (("software", lambda t: "", None),
                          ("OpenGL", lambda t: choose(t, OPENGL), None),
                          ("Direct3D", lambda t: choose(t, DIRECT3D), ("HardwareFullScreen=0", "WindowDevice=2,0"))),
                    False)


def run_devices_full_screen(ctx):
    """Software, OpenGL, Direct3D and Glide full screen."""
    # Full Screen ON goes to the full-screen device (Glide, the first of the
    # table), then the device is chosen; Glide chosen in a window asks
    # first and takes the screen.
    compare_devices(ctx, (("software", lambda t: full_screen(t) + choose(t + 1000, OFF), None),
                          ("OpenGL", lambda t: full_screen(t) + choose(t + 1000, OPENGL), None),
                          ("Direct3D", lambda t: full_screen(t) + choose(t + 1000, DIRECT3D), None),
                          ("Glide", lambda t: choose(t, GLIDE, question=True),
                           ("HardwareFullScreen=1", "FullScreenDevice=1,0"))),
                    True)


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
# The depth sounder's chart (white) at the top left of the water, and the
# Performance drop-down's box (70 off the water's picture while it is open).
SOUNDER_CHART, PERFORMANCE_LIST = (10, 150, 52, 158), (196, 418, 26, 94)


def share_of(picture, box, test):
    x0, x1, y0, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(*picture[y][x])) / float(
        (x1 - x0) * (y1 - y0))
# The lake's brightness: the mean of the 3D view's pixels (the water view
# down to the control panel, the navigation screen's lake from above) against
# the software device's shot of the same view before the switches. The
# devices draw the day's light level alike: a device that drew the lake
# unlit would be 1.4 times as bright at this hour.
BRIGHTNESS_BOXES = {"water": (0, 640, 22, 400), "nav": (110, 640, 22, 480)}
BRIGHTNESS_TOLERANCE = 0.08


def brightness(picture, box):
    x0, x1, y0, y1 = box
    total = sum(sum(picture[y][x]) for y in range(y0, y1, 2) for x in range(x0, x1, 2))
    return total / (3.0 * len(range(y0, y1, 2)) * len(range(x0, x1, 2)))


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
    # it go) and Fishing goes to the water (a shot; Nav goes back). A shot
    # of the water and one of the navigation screen on the software device
    # before the switches give the lake's brightness. The game's settings
    # say nothing of the window's state (it starts maximised).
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
    ini = os.path.join(game, "Kovra3D.ini")
    with open(ini, "rb") as f:
        text = f.read()
    with open(ini, "wb") as f:
        f.write(text.replace(b"MainFullScreen=0\r\n", b""))
    paths = {}

    def shot(t, name):
        paths[name] = ctx.path("switch_%s.bmp" % name)
        return "%d shot %s\n" % (t, paths[name])

    # First, with the software device on the water, the menus and keys: the
    # 3D Hardware Acceleration list opened by the mouse, Esc closes it, Esc
    # the drop-down, and the next key, D, opens the depth sounder at once (a
    # shot; D closes it). Then Performance opened and a click on the water,
    # the mouse coming straight from the bar, closes it (a shot).
    script = ("15000 key ALT\n15200 key G\n15400 key Q\n" + shot(19000, "water") + click(19100, PERFORMANCE) +
              click(19500, HARDWARE) + "20000 key ESCAPE\n20200 key ESCAPE\n20400 key D\n" +
              shot(21000, "sounder") + "21200 key D\n" + click(21500, PERFORMANCE) + click(21900, (320, 250)) +
              shot(22500, "menu_closed") + click(23000, NAV) + shot(25500, "nav") + click(25600, FISHING))
    t = 28000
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
            if what == "Glide":
                # Full screen on a hardware device the brightness is the
                # player's: Options, Brightness, its brightest step (a shot),
                # and back to the middle one.
                script += (click(t, OPTIONS) + click(t + 500, BRIGHTNESS) + click(t + 1100, BRIGHTEST) +
                           shot(t + 2500, "%d_brightest" % i) + click(t + 2700, OPTIONS) +
                           click(t + 3200, BRIGHTNESS) + click(t + 3800, MIDDLE_BRIGHTNESS))
                t += 5000
        else:
            script += ("%d key ALT\n" % (t + 200) + shot(t + 800, "%d_key" % i) + "%d key ESCAPE\n" % (t + 900) +
                       click(t + 1000, FISHING) +
                       shot(t + 4000, "%d_click" % i) + click(t + 4200, NAV))
            t += 7500
    script += "%d quit\n%d key N\n%d key Y\n" % (t, t + 200, t + 400)
    got, _ = play(ctx, game, script, paths, "the run switching devices")
    if got is None:
        return
    sounder = share_of(got["sounder"], SOUNDER_CHART, lambda r, g, b: min(r, g, b) > 200)
    check(sounder > 0.5, "the key after Esc closed the menu acts: D opens the depth sounder (%.2f of its chart "
          "white)" % sounder)
    mean, _ = difference(got["menu_closed"], got["water"], PERFORMANCE_LIST)
    check(mean < 12, "a click on the water closes the open Performance drop-down (its box %.1f off the water's "
          "picture)" % mean)
    for i, (what, where, act) in enumerate(steps):
        after, key, clicked = got["%d_after" % i], got["%d_key" % i], got["%d_click" % i]
        for picture, there in ((after, where), (clicked, "nav" if where == "water" else "water")):
            shown = brightness(picture, BRIGHTNESS_BOXES[there])
            ratio = shown / brightness(got[there], BRIGHTNESS_BOXES[there])
            print("after %s, %s: the lake %.2f times as bright as on the software device" % (what, there, ratio))
            check(abs(ratio - 1) <= BRIGHTNESS_TOLERANCE, "after %s the lake %s is as bright as the software "
                  "device draws it (%.2f times)" % (what, "in the navigation screen" if there == "nav" else
                                                     "on the water", ratio))
        if "%d_brightest" % i in got:
            ratio = brightness(got["%d_brightest" % i], BRIGHTNESS_BOXES["water"]) / brightness(
                after, BRIGHTNESS_BOXES["water"])
            check(ratio > 1.5, "on the water after %s the brightest step of Options, Brightness brightens the lake "
                  "(%.2f times)" % (what, ratio))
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


# ---- switches from the device a session begins on -----------------------------------------------

# The devices a session can begin on, as a player leaves them in the settings
# by choosing one (at the main menu, as the player's first session did): its
# item, the settings lines that keep it, and whether it begins full screen.
KEPT_DEVICES = (("software", OFF, (), False),
                ("Direct3D", DIRECT3D, ("HardwareFullScreen=0", "WindowDevice=2,0"), False),
                ("OpenGL", OPENGL, ("HardwareFullScreen=0", "WindowDevice=5,0"), False),
                ("Glide", GLIDE, ("HardwareFullScreen=1", "FullScreenDevice=1,0"), True))
# Quick Fish (Alt, G, Q) at 15 s: the trip's first 10:00 on 15 May, whatever
# happened before it, is lit the same on every device.
QUICK_FISH = "15000 key ALT\n15200 key G\n15400 key Q\n"
# The lake's brightness within 8% of the software device's: a lake drawn
# 1.2 times as bright, or black, is far outside.
LAKE_TOLERANCE = 0.08


def view_brightness(picture, box):
    """The mean channel of the box of the screen (below the menu bar's rows
    of a window's shot)."""
    bar = len(picture) - 480
    x0, x1, y0, y1 = box
    return brightness(picture, (x0, x1, y0 + bar, y1 + bar))


def check_lake(ctx_what, picture, reference, where):
    """The lake in the shot (on the water or in the navigation screen) is
    drawn, and as bright as the software device's reference shot of it."""
    bar = len(picture) - 480
    bands = WATER_BANDS if where == "water" else NAV_BANDS
    if bar > 0:
        # In a window the menu bar's rows lie above the screen.
        bands = (("menu bar", (0, 640, -bar, 0)),) + tuple(b for b in bands if b[0] != "menu bar")
    bands_not_black(picture, ctx_what, [(band, (x0, x1, y0 + bar, y1 + bar)) for band, (x0, x1, y0, y1) in bands])
    ratio = view_brightness(picture, BRIGHTNESS_BOXES[where]) / view_brightness(reference, BRIGHTNESS_BOXES[where])
    print("%s: the lake %.2f times as bright as on the software device" % (ctx_what, ratio))
    check(abs(ratio - 1) <= LAKE_TOLERANCE, "%s: the lake is as bright as the software device draws it (%.2f times)"
          % (ctx_what, ratio))


def keep_device(ctx, game, name, item, kept, window=False):
    """A first session on the game: the device chosen at the main menu (from
    a window Glide asks first and takes the screen), then Quick Fish; the
    water's and the navigation screen's shots, and a check that the settings
    keep the device for the next start."""
    paths = {shot: ctx.path("kept_%s_%s_first_%s.bmp" % (name.lower(), "window" if window else "headless", shot))
             for shot in ("water", "nav")}
    script = (("0 pace 20\n" if window else "") + choose(12000, item, question=item == GLIDE) + QUICK_FISH +
              "19000 shot %(water)s\n" % paths + click(19100, NAV) + "21600 shot %(nav)s\n" % paths +
              "22000 quit\n22200 key N\n22400 key Y\n")
    got, _ = play(ctx, game, script, paths, "%s chosen at the main menu" % name, window=window)
    with open(os.path.join(game, "Kovra3D.ini"), "rb") as f:
        ini = f.read().decode("latin-1").split("\r\n")
    check(all(line in ini for line in kept), "%s chosen at the main menu: the settings keep it for the next start (%s)"
          % (name, ", ".join(kept)))
    return got


def switch_steps(start, full):
    """The switches after a session began on the device (named): Off, then
    each other hardware device followed by Off; from a window Glide asks
    first and takes the screen. Each: (what, script of a choice at t)."""
    steps = []
    others = [item for name, item, _, _ in KEPT_DEVICES[1:] if name != start]
    for item in ([] if start == "software" else [OFF]) + [i for other in others for i in (other, OFF)]:
        name = [n for n, i, _, _ in KEPT_DEVICES if i == item][0]
        question = item == GLIDE and not full
        full = full or item == GLIDE
        what = "%s %s" % (name, "full screen" if full else "in a window")
        steps.append((what, lambda t, item=item, question=question: choose(t, item, question)))
    return steps


def switches_from(ctx, game, name, full, window=False):
    """A session begun on the device the settings keep: Quick Fish, the
    water and the navigation screen (Nav, a shot, Fishing), then each
    switch (a shot of the water, Nav, a shot of the navigation screen,
    Fishing). The shots by name ("start" or the step's index, with _water
    or _nav), or None when the run failed; and the steps."""
    steps = switch_steps(name, full)
    paths = {}

    def shot(t, key):
        paths[key] = ctx.path("kept_%s_%s_%s.bmp" % (name.lower(), "window" if window else "headless", key))
        return "%d shot %s\n" % (t, paths[key])

    script = (("0 pace 20\n" if window else "") + QUICK_FISH + shot(19000, "start_water") + click(19100, NAV) +
              shot(21600, "start_nav") + click(21700, FISHING))
    t = 24200
    for i, (what, act) in enumerate(steps):
        script += (act(t) + shot(t + 2500, "%d_water" % i) + click(t + 2600, NAV) + shot(t + 5100, "%d_nav" % i) +
                   click(t + 5200, FISHING))
        t += 7700
    script += "%d quit\n%d key N\n%d key Y\n" % (t, t + 200, t + 400)
    got, _ = play(ctx, game, script, paths, "a session begun on %s" % name, window=window)
    return got, steps


def check_switches(name, got, steps, reference, where_run):
    if got is None:
        return
    for where in ("water", "nav"):
        check_lake("begun on %s%s, before any switch, %s" % (name, where_run, "on the water" if where == "water" else
                                                             "in the navigation screen"),
                   got["start_" + where], reference[where], where)
    for i, (what, _) in enumerate(steps):
        for where in ("water", "nav"):
            check_lake("begun on %s%s, after the switch to %s, %s" % (
                name, where_run, what, "on the water" if where == "water" else "in the navigation screen"),
                got["%d_%s" % (i, where)], reference[where], where)


def run_switches_from_kept_devices(ctx):
    """Sessions begun on each device the settings keep, headless: the lake
    after each switch as the software device draws it."""
    # The software device's session (nothing chosen, the sample's settings)
    # gives the lake's pictures: its Quick Fish water and navigation screen.
    # Each hardware device is chosen at the main menu in a first session,
    # which goes on to Quick Fish (the lake as bright there as on the
    # software device); a second session begins on it, as the settings keep
    # it, and switches: "Off" first (the software device), then each other
    # hardware device and "Off" after it. After each switch the lake on the
    # water and in the navigation screen is drawn and as bright as on the
    # software device.
    reference = None
    for name, item, kept, full in KEPT_DEVICES:
        game = game_with_opengl(ctx, "kept_" + name.lower())
        if name != "software":
            first = keep_device(ctx, game, name, item, kept)
            if first is not None and reference is not None:
                for where in ("water", "nav"):
                    check_lake("%s chosen at the main menu, %s" % (name, "on the water" if where == "water" else
                                                                   "in the navigation screen"),
                               first[where], reference[where], where)
        got, steps = switches_from(ctx, game, name, full)
        if name == "software":
            if got is None:
                return
            reference = {"water": got["start_water"], "nav": got["start_nav"]}
        check_switches(name, got, steps, reference, "")


def run_switch_off_kept_devices_in_a_window(ctx):
    """In a window under a virtual X server: sessions begun on Direct3D,
    OpenGL and Glide, as the settings keep them, switched to "Off"."""
    # As the player does it: the device chosen in a window (Glide takes the
    # screen), the game started again on it, Quick Fish, then Performance,
    # 3D Hardware Acceleration, "Off" (software in the window, or full
    # screen after Glide). The lake on the water and in the navigation
    # screen against a session begun on the software device in a window.
    reference = None
    for name, item, kept, full in KEPT_DEVICES:
        game = game_with_opengl(ctx, "kept_window_" + name.lower())
        if name != "software":
            keep_device(ctx, game, name, item, kept, window=True)
        steps = [] if name == "software" else switch_steps(name, full)[:1]
        paths = {}

        def shot(t, key):
            paths[key] = ctx.path("kept_window_%s_%s.bmp" % (name.lower(), key))
            return "%d shot %s\n" % (t, paths[key])

        script = "0 pace 20\n" + QUICK_FISH + shot(19000, "start_water")
        t = 19500
        for i, (what, act) in enumerate(steps):
            script += (act(t) + shot(t + 2500, "%d_water" % i) + click(t + 2600, NAV) + shot(t + 5100, "%d_nav" % i) +
                       click(t + 5200, FISHING))
            t += 7700
        if name == "software":
            script += click(t, NAV) + shot(t + 2500, "start_nav")
            t += 3000
        script += "%d quit\n%d key N\n%d key Y\n" % (t, t + 200, t + 400)
        got, _ = play(ctx, game, script, paths, "a session begun on %s in a window" % name, window=True)
        if got is None:
            if name == "software":
                return
            continue
        if name == "software":
            reference = {"water": got["start_water"], "nav": got["start_nav"]}
            continue
        check_lake("begun on %s in a window, before the switch, on the water" % name, got["start_water"],
                   reference["water"], "water")
        for i, (what, _) in enumerate(steps):
            for where in ("water", "nav"):
                check_lake("begun on %s in a window, after the switch to %s, %s" % (
                    name, what, "on the water" if where == "water" else "in the navigation screen"),
                    got["%d_%s" % (i, where)], reference[where], where)


# ---- the window's own keys and pointer ----------------------------------------------------------

def play_by_hand(ctx, game, steps, what, script="", look=None, name="hand", pace=20):
    """Plays the game in a window on a virtual X server of its own, the
    machine's keys and pointer let in: each step (script time, xdotool
    commands, "WINDOW" standing for the game's window) waits in the script
    until the commands were given. The script takes a shot and waits before
    each step, so the shot of a step shows what the step before did; a last
    shot ("end") and a quit follow 1.5 s after the last step. The script's
    own events (script, at their times) play beside the steps; look(i,
    display, window), when given, is called once step i's shot is written,
    before its commands. The files are named after name. The script's clock
    runs up to `pace` times as fast as the real one (1: no faster, where the
    hand's own timing counts). The shots (step index or "end" -> picture,
    None when not written), the screens its "net" line before each step
    found, and the run's exit code (None when it did not run)."""
    if not runlib.x_server_installed() or shutil.which("xdotool") is None:
        check(False, "%s: Xvfb and xdotool are installed (scripts/setup.sh)" % what)
        return {}, [], None
    lines = ["0 pace %d" % pace, "0 input machine"]
    for i, (t, _) in enumerate(steps):
        lines += ["%d net" % t, "%d shot %s" % (t, ctx.path("%s_%d.bmp" % (name, i))),
                  "%d wait %s" % (t + 100, ctx.path("%s_go_%d" % (name, i)))]
    last = steps[-1][0]
    lines += ["%d shot %s" % (last + 1500, ctx.path("%s_end.bmp" % name)), "%d quit" % (last + 2000)]
    script = ctx.script(name + ".txt", "\n".join(lines) + "\n" + script)
    code, out = None, ""
    with runlib.XServer() as x:
        if not runlib.check_x_server(x, what):
            return {}, [], None
        env = runlib.window_env(ctx.env, x.display)
        game_process = subprocess.Popen([ctx.exe, "--script", script, game], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        window = None
        # A guard against a hang only: each step's shot comes in seconds.
        deadline = time.monotonic() + HANG_GUARD
        try:
            for i, (_, commands) in enumerate(steps):
                # The game is at the step once its shot is written (or it ended).
                while (not os.path.exists(ctx.path("%s_%d.bmp" % (name, i))) and game_process.poll() is None and
                       time.monotonic() < deadline):
                    time.sleep(0.05)
                if game_process.poll() is not None or time.monotonic() >= deadline:
                    break
                if window is None:
                    # The devices' OpenGL contexts draw in hidden windows of their own.
                    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(game_process.pid)],
                                           env=env, capture_output=True, text=True, timeout=60).stdout.split()
                    check(len(found) == 1, "%s: the game has one window (%s)" % (what, found))
                    window = found[0] if found else "0"
                if look is not None:
                    look(i, x.display, window)
                for command in commands:
                    given = subprocess.run(["xdotool"] + [window if a == "WINDOW" else a for a in command], env=env,
                                           capture_output=True, text=True, timeout=60)
                    check(given.returncode == 0, "%s: xdotool %s (%s)" % (what, " ".join(command), given.stderr))
                open(ctx.path("%s_go_%d" % (name, i)), "w").close()
            out, err = game_process.communicate(timeout=HANG_GUARD)
            code = game_process.returncode
            reported = [line for line in err.splitlines() if "Sanitizer" in line or "runtime error" in line]
            check(not reported, "%s: nothing reported (%s)" % (what, reported[:3]))
        except subprocess.TimeoutExpired:
            game_process.kill()
            game_process.communicate()
            check(False, "%s: the run ends" % what)
    shots = {i: read_bmp_if(ctx.path("%s_%d.bmp" % (name, i))) for i in range(len(steps))}
    shots["end"] = read_bmp_if(ctx.path("%s_end.bmp" % name))
    screens = [int(m.group(2)) for m in NET_LINE.finditer(out)]
    return {k: (pixels(v) if v is not None else None) for k, v in shots.items()}, screens, code


def run_keys_in_a_window(ctx):
    """The machine's own keys and pointer in a window: the menus, Esc and the
    key after it, a click on the water, the device list, a Yes/No box."""
    # In a window on an X server of its own, by xdotool's key presses and
    # pointer clicks (never the script's): on the main menu Alt, F opens
    # File, Esc closes it and the next key, Return, acts (Single Player
    # opens). Alt, G, Q go fishing; on the water Alt, P opens Performance,
    # Esc closes it and the next key, D, opens the depth sounder (D closes
    # it). The pointer opens Performance on the bar and a click on the water
    # closes it. Performance by the pointer again, Down to 3D Hardware
    # Acceleration and Right opens its list below the item, whose name stays
    # whole. Esc, Esc; Alt, F, X (File, Exit) asks to save the trip, N, and
    # asks whether to quit: Y ends the game.
    game = ctx.game("by_hand")
    # The pointer rests on what it clicks a step before the click, as a
    # person's hand does.
    to_performance = [["mousemove", "--window", "WINDOW", str(PERFORMANCE[0]), "9"]]
    steps = [(15000, [["key", "alt", "f"]]), (15500, [["key", "Escape"]]), (16000, [["key", "Return"]]),
             (17500, [["key", "alt", "g", "q"]]), (21500, [["key", "alt", "p"]]), (22000, [["key", "Escape"]]),
             (22500, [["key", "d"]]), (23500, [["key", "d"]] + to_performance), (24500, [["click", "1"]]),
             (25000, [["mousemove", "--window", "WINDOW", "320", "268"]]), (25500, [["click", "1"]]),
             (26000, to_performance), (26500, [["click", "1"], ["key", "Down"]]), (27000, [["key", "Right"]]),
             (27500, [["key", "Escape", "Escape"]]), (28000, [["key", "alt", "f", "x"]]), (29000, [["key", "n"]]),
             (30000, [["key", "y"]])]
    what = "the keys and pointer in a window"
    shots, screens, code = play_by_hand(ctx, game, steps, what)
    check(code == 0, "%s: the run exits 0 (got %s)" % (what, code))
    check(screens[:4] == [10000, 10000, 10000, 11000], "%s: on the main menu Alt, F and Esc leave it up, and the "
          "next key, Return, opens Single Player (screens %s)" % (what, screens[:4]))
    check(shots["end"] is None and len(screens) == len(steps), "%s: Y answers the question whether to quit, and the "
          "game ends before the script does (the last shot %s)" % (what, "missing" if shots["end"] is None else
                                                                     "written"))
    if any(shots[i] is None for i in range(len(steps))):
        check(False, "%s: every step's shot was written" % what)
        return
    bar = len(shots[0]) - 480
    check(bar > 0, "%s: the menu bar lies above the screen (%d rows)" % (what, bar))
    file_list = (0, 200, 26, 120)
    opened, closed = difference(shots[1], shots[0], file_list)[0], difference(shots[2], shots[0], file_list)[0]
    check(opened > 12 and closed < 4, "%s: Alt, F opens File and Esc closes it (its box %.1f off the main menu, "
          "then %.1f)" % (what, opened, closed))
    chart = (SOUNDER_CHART[0], SOUNDER_CHART[1], SOUNDER_CHART[2] + bar, SOUNDER_CHART[3] + bar)
    sounder = share_of(shots[7], chart, lambda r, g, b: min(r, g, b) > 200)
    check(sounder > 0.5, "%s: on the water the key after Esc closed Performance acts: D opens the depth sounder "
          "(%.2f of its chart white)" % (what, sounder))
    water, pointed, clicked = shots[8], shots[9], shots[11]
    opened, closed = difference(pointed, water, PERFORMANCE_LIST)[0], difference(clicked, water, PERFORMANCE_LIST)[0]
    check(opened > 30 and closed < 12, "%s: the pointer opens Performance and a click on the water closes it (its "
          "box %.1f off the water's picture, then %.1f)" % (what, opened, closed))
    item = (DROP_DOWN[0] + 4, DROP_DOWN[1] - 4, DROP_DOWN[2], DROP_DOWN[3])
    mean, _ = difference(shots[14], shots[13], item)
    check(mean < 2, "%s: the 3D Hardware Acceleration list opens below its item, whose name stays whole (the item's "
          "row %.1f off)" % (what, mean))
    listed = grey_share(shots[14], (200, 470, 48, 108))
    check(listed > 0.7, "%s: Right opens the device list (%.2f of its box grey)" % (what, listed))


def run_alt_chord_in_a_window(ctx):
    """Alt+P pressed as a chord in a window opens Performance every time."""
    # In a window on an X server of its own, on the main menu: six times
    # xdotool's "alt+p" (Alt down, P down and up, Alt up, as a hand presses
    # them together), each followed by Esc. Each chord opens the Performance
    # drop-down (the letter is not lost behind the Alt), and Esc closes it.
    game = ctx.game("alt_chord")
    steps = []
    for i in range(6):
        steps += [(15000 + 1400 * i, [["key", "alt+p"]]), (15700 + 1400 * i, [["key", "Escape"]])]
    steps.append((15000 + 1400 * 6, []))
    what = "Alt+P as a chord in a window"
    shots, _, code = play_by_hand(ctx, game, steps, what)
    check(code == 0, "%s: the run exits 0 (got %s)" % (what, code))
    if any(shots[i] is None for i in range(len(steps))):
        check(False, "%s: every step's shot was written" % what)
        return
    bar = len(shots[0]) - 480
    box = (PERFORMANCE_LIST[0], PERFORMANCE_LIST[1], PERFORMANCE_LIST[2] + bar, PERFORMANCE_LIST[3] + bar)
    opened = [grey_share(shots[i], box) > 0.5 for i in range(1, len(steps), 2)]
    closed = [grey_share(shots[i], box) < 0.1 for i in range(2, len(steps), 2)]
    check(all(opened) and all(closed), "%s: each chord opens Performance (%d of 6) and Esc closes it (%d of 6)"
          % (what, sum(opened), sum(closed)))


# ---- leaving full screen in a window ------------------------------------------------------------

def run_leaving_full_screen(ctx):
    """Software full screen and Glide full screen left in a window."""
    # In a window on an X server of its own (up to 20 times as fast as the
    # real clock): Quick Fish (a shot of the window), Full Screen ON (the
    # Glide board) and "Off" (software full screen, a shot), Full Screen OFF
    # (a shot); then Glide from the window (Yes to its question, a shot),
    # "Off" and Full Screen OFF (a shot). Back in the window the game goes to
    # the main menu (No to saving the trip) and Single Player is clicked.
    game = game_with_opengl(ctx, "leaving_full_screen")
    names = ("window", "software_full", "software_left", "glide", "glide_left")
    paths = {name: ctx.path("leaving_%s.bmp" % name) for name in names}
    script = ("0 pace 20\n15000 key ALT\n15200 key G\n15400 key Q\n19000 shot %(window)s\n" +
              full_screen(19500) + choose(21500, OFF) + "24500 shot %(software_full)s\n" + full_screen(25000) +
              "28000 shot %(software_left)s\n" + choose(28500, GLIDE, question=True) + "31500 shot %(glide)s\n" +
              choose(32000, OFF) + full_screen(35000) + "38000 shot %(glide_left)s\n" +
              "38500 key ALT\n38700 key G\n38900 key M\n39500 key N\n42000 net\n" + click(42100, (320, 126)) +
              "43600 net\n44000 quit\n") % paths
    got, places = play(ctx, game, script, paths, "leaving full screen in a window", window=True)
    check(places == [(0, 10000), (0, 11000)], "back in the window from full screen the front end answers the mouse: "
          "the main menu's Single Player opens (places %s)" % places)
    if got is None:
        return
    size = lambda picture: (len(picture[0]), len(picture))
    window = size(got["window"])
    bar = window[1] - 480
    check(window[0] == 640 and bar > 0, "in a window the menu bar lies above the screen (%d x %d)" % window)
    for name in ("software_full", "glide"):
        check(size(got[name]) == (640, 480), "full screen (%s) shows the screen alone (%d x %d)"
              % (name, size(got[name])[0], size(got[name])[1]))
    for name in ("software_left", "glide_left"):
        picture = got[name]
        what = "after %s full screen was left" % ("software" if name == "software_left" else "Glide")
        check(size(picture) == window, "%s the window has its size again (%d x %d, wanted %d x %d)"
              % ((what,) + size(picture) + window))
        if size(picture) != window:
            continue
        mean, off = difference(picture, got["window"], (0, 640, 0, bar))
        check(mean <= FLAT_MEAN and off <= FLAT_OFF, "%s the menu bar's band lies above the screen as before "
              "(mean difference %.1f, %.3f off)" % (what, mean, off))
        bands_not_black(picture, what, (("3D view", (0, 640, bar, bar + 378)),
                                        ("control panel", (0, 640, bar + 400, bar + 480))))


# ---- every screen of a trip on every device -------------------------------------------------------

# The devices as the settings keep them from a player's earlier session, so
# that every copy of the game plays the same trip: the [WinInfo] lines for
# the Go Fishing trip and for the Quick Fish one. The hardware devices run
# in a window on the first and full screen on the second (Glide only full
# screen), the software device in a window on both.
TRIP_DEVICES = (
    ("software", (), ()),
    ("Direct3D", ("HardwareFullScreen=0", "WindowDevice=2,0"), ("HardwareFullScreen=1", "FullScreenDevice=2,0")),
    ("OpenGL", ("HardwareFullScreen=0", "WindowDevice=5,0"), ("HardwareFullScreen=1", "FullScreenDevice=5,0")),
    ("Glide", ("HardwareFullScreen=1", "FullScreenDevice=1,0"), ("HardwareFullScreen=1", "FullScreenDevice=1,0")),
)

# Boxes of the screens, each seeing one thing: the sky, the land (the
# shore's grass and mud), the water, or a 2D screen or pop-up; a list of
# rectangles (x0, x1, y0, y1) each. The views are those of the trips' start
# points at their hours (the Go Fishing trip's and the tournament day's
# dusk, Quick Fish's morning), the sides of a pop-up in the middle clear of
# it.
FLAT = (("screen", [SCREEN]),)
FRONT = (("menu bar", [MENU_BAR]),) + FLAT
NAV_VIEW = (("panels", [(0, 200, 22, 480)]), ("water", [(230, 640, 30, 200)]), ("land", [(300, 640, 370, 478)]))
DUSK_WATER = (("sky", [(140, 400, 26, 60)]), ("land", [(0, 640, 80, 140)]),
              ("water", [(0, 250, 170, 395), (400, 640, 170, 395)]), ("control panel", [PANEL]))
DUSK_SIDES = (("sky", [(140, 400, 26, 60)]), ("land", [(0, 140, 80, 140), (500, 640, 80, 140)]),
              ("water", [(0, 140, 170, 395), (500, 640, 170, 395)]))
MORNING_WATER = (("sky", [(20, 580, 26, 75)]), ("land", [(0, 640, 98, 112)]),
                 ("water", [(0, 250, 150, 395), (400, 640, 150, 395)]), ("control panel", [PANEL]))
MORNING_SIDES = (("sky", [(20, 580, 26, 70)]), ("land", [(0, 140, 98, 112), (500, 640, 98, 112)]),
                 ("water", [(0, 140, 150, 395), (500, 640, 150, 395)]))
TACKLE_BOX, MOVIE_AREA = (140, 500, 75, 405), (270, 430, 155, 275)
CAST_PAGE = (("tackle box", [TACKLE_BOX]), ("movie area", [MOVIE_AREA]))
# The cast page below and beside the movie's area (the Replay button among it).
BESIDE_MOVIE = ((150, 490, 285, 395), (440, 495, 120, 280))

# Each trip's walk: the player's timed events before each shot, the shot's
# time, the screen, its boxes and its place (the "net" line's fishing flag
# and screen id). The Go Fishing trip: the front end with the mouse to the
# water, a bass landed and kept, the live well, the tackle box's cast page
# (its movie playing and after it) and the navigation screen. Quick Fish's
# trip: the water, the cast page, the Well button's notice, the navigation
# screen and its Big Map; then the main menu (No to saving) and a tournament
# day (Single Player, Tournament, New, OK, Fish, Start, Start, Continue,
# Launch, Done), weighed in from its navigation screen: the standings.
GO_FISHING_WALK = (
    ((), 15000, "main menu", FRONT, (0, 10000)),
    (((15200, "click 320 126"),), 16500, "Single Player", FLAT, (0, 11000)),
    (((16600, "click 320 136"), (18100, "click 320 227")), 20000, "lake select", FLAT, (0, 25800)),
    (((20100, "click 100 446"),), 26000, "conditions", FLAT, (0, 26200)),
    (((26100, "click 540 446"),), 27500, "photo map", FLAT, (0, 13000)),
    (((27600, "click 570 454"),), 29000, "navigation", NAV_VIEW, (0, 0)),
    (((29100, "click 62 460"),), 31000, "water", DUSK_WATER, (1, 0)),
    (((31100, "click 318 438"), (33000, "down 320 300"), (43500, "up 320 300")), 44500, "fish caught",
     (("sky", [(0, 640, 0, 60)]), ("water", [(0, 170, 90, 395), (470, 640, 90, 395)]),
      ("dialog", [(170, 470, 140, 340)])), (1, 0)),
    (((45000, "click 249 312"), (47000, "key ALT"), (47200, "key I"), (47400, "key I")), 48700, "live well",
     DUSK_SIDES + (("live well", [(160, 480, 110, 370)]),), (1, 0)),
    (((49000, "click 400 346"), (50000, "key T")), 51000, "tackle box", DUSK_SIDES + (("tackle box", [TACKLE_BOX]),),
     (1, 0)),
    (((51100, "click 328 90"),), 51500, "cast movie", CAST_PAGE, (1, 0)),
    ((), 53000, "after the movie", CAST_PAGE, (1, 0)),
    (((53500, "click 465 90"), (54000, "click 60 459")), 56500, "navigation again", NAV_VIEW, (0, 0)),
)
QUICK_FISH_WALK = (
    ((), 15000, "main menu", FRONT, (0, 10000)),
    (((15100, "key ALT"), (15300, "key G"), (15500, "key Q")), 19000, "water", MORNING_WATER, (1, 0)),
    (((19100, "key T"),), 20100, "tackle box", MORNING_SIDES + (("tackle box", [TACKLE_BOX]),), (1, 0)),
    (((20200, "click 328 90"),), 20600, "cast movie", CAST_PAGE, (1, 0)),
    ((), 22100, "after the movie", CAST_PAGE, (1, 0)),
    (((22200, "click 465 90"), (22700, "click 60 421")), 23500, "live well's notice", MORNING_SIDES, (1, 0)),
    (((23600, "click 60 459"),), 26100, "navigation", NAV_VIEW, (0, 0)),
    (((26200, "click 48 289"),), 28100, "photo map", FLAT, (0, 13000)),
    (((28200, "key ALT"), (28400, "key G"), (28600, "key M"), (29000, "key N"), (31200, "click 320 126"),
      (32600, "click 320 180"), (33600, "click 320 205"), (34600, "click 260 348"), (36600, "click 100 446"),
      (42100, "click 430 434"), (43100, "click 540 446"), (44100, "click 550 434"), (45100, "click 320 436"),
      (46700, "click 570 454")), 49000, "tournament day's water", DUSK_WATER, (1, 0)),
    (((49100, "click 60 460"),), 51500, "tournament day's navigation", NAV_VIEW, (0, 0)),
    (((51600, "key ALT"), (51800, "key G"), (52000, "key UP"), (52200, "key RETURN"), (52400, "key Y")), 54000,
     "standings", FLAT, (0, 25500)),
)
TRIPS = (("Go Fishing", GO_FISHING_WALK), ("Quick Fish", QUICK_FISH_WALK))
# A box's mean channel within 8% of the software device's, on the same trip
# and screen: the navigation view's land drawn unlit at the Go Fishing
# trip's dusk is 1.9 times as bright; each device comes within 4%.
TRIP_TOLERANCE = 0.08


def box_colour(image, rects):
    """The mean red, green and blue over the rectangles of a 640 x 480 shot
    (as read, bottom-up rows of blue, green, red)."""
    width, height, _, data = image
    stride = (width * 3 + 3) & ~3
    sums, n = [0, 0, 0], 0
    for x0, x1, y0, y1 in rects:
        for y in range(y0, y1):
            row = data[(height - 1 - y) * stride + x0 * 3:(height - 1 - y) * stride + x1 * 3]
            sums[0] += sum(row[2::3])
            sums[1] += sum(row[1::3])
            sums[2] += sum(row[0::3])
        n += (x1 - x0) * (y1 - y0)
    return tuple(s / float(n) for s in sums)


def sees(part, colour):
    """Whether a box's mean colour is what its name says: sky and water
    bluer than red or green, land (grass, mud) greener or redder than blue.
    Other boxes (2D screens and pop-ups) say nothing of their colour."""
    r, g, b = colour
    if part in ("sky", "water"):
        return b > max(r, g)
    return max(r, g) > b if part == "land" else True


def changed_share(a, b, box):
    """The share of a box's pixels differing by more than 24 in a channel."""
    width, height, _, da = a
    db = b[3]
    stride = (width * 3 + 3) & ~3
    x0, x1, y0, y1 = box
    off = 0
    for y in range(y0, y1):
        start = (height - 1 - y) * stride
        ra, rb = da[start + x0 * 3:start + x1 * 3], db[start + x0 * 3:start + x1 * 3]
        if ra != rb:
            off += sum(1 for i in range(0, len(ra), 3) if max(abs(ra[i + k] - rb[i + k]) for k in range(3)) > 24)
    return off / float((x1 - x0) * (y1 - y0))


def walk_trip(ctx, trip, walk, device, lines):
    """Plays the trip's walk headless on the device kept in the settings; the
    shots by screen (as read) or None, and the places found."""
    game = game_with_opengl(ctx, "trip_%s_%s" % (trip.split()[0].lower(), device.lower()))
    if lines:
        ini = os.path.join(game, "Kovra3D.ini")
        with open(ini, "rb") as f:
            text = f.read()
        with open(ini, "wb") as f:
            f.write(text.replace(b"HardwareFullScreen=0\r\n", b"".join(l.encode() + b"\r\n" for l in lines), 1))
    paths, script = {}, ""
    for events, at, screen, _, _ in walk:
        paths[screen] = ctx.path("trip_%s_%s_%s.bmp" % (trip.split()[0].lower(), device.lower(),
                                                        re.sub(r"\W+", "_", screen)))
        script += "".join("%d %s\n" % event for event in events) + "%d shot %s\n%d net\n" % (at, paths[screen], at)
    end = walk[-1][1]
    script += "%d quit\n%d key N\n%d key Y\n" % (end + 500, end + 700, end + 900)
    return play(ctx, game, script, paths, "%s, a %s trip" % (device, trip), raw=True)


def run_trip_screens(ctx):
    """Every device on every screen of a Go Fishing trip and of a Quick Fish
    one, against the software device on the same trip."""
    # One copy of the game per device and trip; the shots are compared
    # afterwards. On each screen each box's mean within 8% of the software
    # device's; the software device's boxes see what they are named for,
    # and its walk reaches each screen (the others reach the same places).
    # On every device the cast page's movie plays inside its area, filling
    # it, and leaves the page beside it as it was.
    for trip, walk in TRIPS:
        reference = None
        for device, go_lines, quick_lines in TRIP_DEVICES:
            what = "%s, the %s trip" % (device, trip)
            got, places = walk_trip(ctx, trip, walk, device, go_lines if trip == "Go Fishing" else quick_lines)
            wanted = [place for _, _, _, _, place in walk]
            check(places == wanted, "%s: the walk reaches every screen (places %s, wanted %s)" % (what, places, wanted))
            if got is None:
                continue
            check_movie(got, what)
            if device == "software":
                reference = got
                for _, _, screen, boxes, _ in walk:
                    for part, rects in boxes:
                        colour = box_colour(got[screen], rects)
                        check(sees(part, colour), "%s, %s: the %s box sees the %s (mean colour %s)"
                              % (what, screen, part, part, tuple(int(c) for c in colour)))
                continue
            if reference is None:
                continue
            for _, _, screen, boxes, _ in walk:
                for part, rects in boxes:
                    ratio = sum(box_colour(got[screen], rects)) / sum(box_colour(reference[screen], rects))
                    print("%s, %s, %s: %.3f times the software device's mean" % (what, screen, part, ratio))
                    check(abs(ratio - 1) <= TRIP_TOLERANCE, "%s, %s: the %s is as bright as on the software device "
                          "(%.2f times its mean)" % (what, screen, part, ratio))


def check_movie(got, what):
    """The cast page's movie, shot while it plays and after it: inside its
    area and filling it, the page beside it untouched."""
    playing, after = got["cast movie"], got["after the movie"]
    x0, x1, y0, y1 = MOVIE_AREA
    mx, my = (x0 + x1) // 2, (y0 + y1) // 2
    quarters = [changed_share(playing, after, q) for q in ((x0, mx, y0, my), (mx, x1, y0, my), (x0, mx, my, y1),
                                                         (mx, x1, my, y1))]
    check(min(quarters) > 0.3, "%s: the cast movie fills its area (%s of each quarter off the page after it)"
          % (what, ", ".join("%.2f" % q for q in quarters)))
    beside = max(changed_share(playing, after, box) for box in BESIDE_MOVIE)
    check(beside < 0.01, "%s: the cast movie stays inside its area (%.3f of the page beside it changed)"
          % (what, beside))


# Every run, where it goes and its rough cost (seconds under the sanitizers).
RUNS = [
    Run("devices_in_a_window", run_devices_in_a_window, OPTIMISED, 480),
    Run("devices_full_screen", run_devices_full_screen, OPTIMISED, 600),
    Run("device_switches", run_device_switches, OPTIMISED, 300),
    Run("devices_leaving_full_screen", run_leaving_full_screen, OPTIMISED, 120),
    Run("device_switches_from_kept_devices", run_switches_from_kept_devices, OPTIMISED, 600),
    Run("device_switch_off_kept_in_a_window", run_switch_off_kept_devices_in_a_window, OPTIMISED, 300),
    Run("keys_in_a_window", run_keys_in_a_window, OPTIMISED, 90),
    Run("alt_chord_in_a_window", run_alt_chord_in_a_window, EVERY_BUILD, 60),
    Run("trip_screens_on_every_device", run_trip_screens, OPTIMISED, 600),
]

if __name__ == "__main__":
    sys.exit(main(RUNS))
