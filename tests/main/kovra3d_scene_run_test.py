#!/usr/bin/env python3
"""The lake's scene as the player sees it on every display device: the
built game, headless, on copies of the sample game with OpenGL allowed.
The mouse takes the player through the front end to the water, where the
program menu switches the display device (Performance, 3D Hardware
Acceleration; Full Screen ON for Glide) from software to Direct3D, OpenGL
and Glide, a shot after each switch.

- Rain and snow show: the same trip played with the Rain detail option on
  and with it off, under an overcast sky (rain; snow with the air below the
  settings' snow temperature). On each device the 3D views of the two plays
  differ in enough light pixels, over the view, for a player to see the
  rain and the snow.
- The sky comes down to the water over open water: no dark band between
  the sky and the far water, on the sample pond at its north shore (the
  photo map's click takes the boat there), on Pinewood Lake and on Marsh
  Bay, under an overcast sky.
- OpenGL draws the sky as the software device does along the seams of the
  sky ring's panels: no column of the sky lighter than those beside it, at
  Quick Fish's start, looking each way round.

The day a trip starts on is drawn at random (and its season is the
month's): each run first plays the front end to the lake's conditions and
reads there what the sky is, then clicks it to the sky it needs.

Each run is a CTest test of its own (kovra3d_run.NAME), as those of
kovra3d_run_test.py.

Usage: kovra3d_scene_run_test.py KOVRA3D MKDATA --run NAME|all [--optimised]
       kovra3d_scene_run_test.py --list Debug|Release
"""

import os
import sys

from runlib import OPTIMISED, Run, add_settings, check, main
from kovra3d_devices_run_test import DIRECT3D, OPENGL, choose, click, full_screen, game_with_opengl, play

# The front end: the main menu's Single Player, Go Fishing, Choose a Lake,
# a lake's row in the list, Fish; the conditions' Sky value (each click the
# next: Sunny, Partly Cloudy, Overcast) and Start; the photo map's Done, the
# navigation screen's Fishing.
SINGLE_PLAYER, GO_FISHING, CHOOSE_A_LAKE, FISH = (320, 126), (320, 136), (320, 227), (100, 446)
LAKES = {"the sample pond": (100, 68), "Marsh Bay": (100, 84), "Pinewood Lake": (100, 100)}
SKY, START, DONE, FISHING = (340, 96), (540, 446), (570, 454), (62, 460)
SKIES = ("Sunny", "Partly Cloudy", "Overcast")
TRIP_START = 15000
# The 3D view between the menu bar and the control panel.
VIEW = (0, 640, 22, 400)


def to_conditions(t, lake):
    """From the main menu to the lake's conditions: the lines and the time
    the conditions are up."""
    return (click(t, SINGLE_PLAYER) + click(t + 1500, GO_FISHING) + click(t + 3000, CHOOSE_A_LAKE) +
            click(t + 4700, LAKES[lake]) + click(t + 4900, FISH)), t + 10800


def sky_clicks(ctx, lake, sky):
    """How many clicks on the Sky value turn the day's sky of the lake's
    first trip into the sky wanted: the front end played to the conditions,
    the value shot as it is and after one and two clicks. The three names
    differ in length (Sunny, Overcast, Partly Cloudy): the shortest is Sunny."""
    game = game_with_opengl(ctx, "sky_%s" % lake.replace(" ", "_"))
    lines, t = to_conditions(TRIP_START, lake)
    paths = {}
    for i in range(3):
        paths[i] = ctx.path("sky_%s_%d.bmp" % (lake.replace(" ", "_"), i))
        lines += "%d shot %s\n" % (t + 600 * i + 300, paths[i]) + click(t + 600 * i + 400, SKY)
    got, _ = play(ctx, game, lines + "%d quit\n" % (t + 2000), paths, "the conditions of %s" % lake)
    if got is None:
        return 0

    def text_end(picture):
        # The value's field from x 240: its last column holding text.
        background = picture[84][430]
        ends = [x for x in range(240, 440) for y in range(84, 108) if picture[y][x] != background]
        return max(ends) if ends else 0

    widths = [text_end(got[i]) for i in range(3)]
    shown = (widths.index(min(widths)) * -1) % 3  # the sky shown first, as an index of SKIES
    check(len(set(widths)) == 3, "the conditions of %s: the Sky value steps through three names (text ends %s)"
          % (lake, widths))
    return (SKIES.index(sky) - shown) % 3


def trip(t, lake, clicks, map_click=None):
    """From the main menu to the water: the lake, its day (the Sky value
    clicked on), the photo map (a click on it travels there) and the
    navigation screen. The script's lines and the time on the water."""
    lines, t = to_conditions(t, lake)
    # Apart by more than the double-click time: each click a step.
    for i in range(clicks):
        lines += click(t + 600 * i, SKY)
    t += 600 * clicks + 300
    lines += click(t, START)
    if map_click is not None:
        lines += click(t + 1500, map_click)
    lines += click(t + 2000, DONE) + click(t + 3500, FISHING)
    return lines, t + 6000


# On the water: each device in turn (Full Screen ON takes the software
# window to the full-screen device, Glide, without a question), a shot 3 s
# after each switch.
DEVICES = (("software", lambda t: ""), ("Direct3D", lambda t: choose(t, DIRECT3D)),
           ("OpenGL", lambda t: choose(t, OPENGL)), ("Glide", full_screen))


def every_device(t, path):
    """The devices switched in turn from t on the water: the lines, the
    shots (device -> path) and the time after the last."""
    lines, shots = "", {}
    for name, switch in DEVICES:
        shots[name] = path(name)
        lines += switch(t) + "%d shot %s\n" % (t + 3000, shots[name])
        t += 3500
    return lines, shots, t


def end(t):
    """Quit, No to saving the trip, Yes to quitting."""
    return "%d quit\n%d key N\n%d key Y\n" % (t, t + 200, t + 400)


def brightness(p):
    return p[0] + p[1] + p[2]


# ---- rain and snow ---------------------------------------------------------------------------

# The drops' pixels: light grey (rain is drawn in the grey nearest 140,
# 140, 140, snow in the white nearest 255, 255, 255) where the play with the
# Rain option off shows something darker by more than 24 in every channel.
# Some 20 to 60 drops lie in the view at once, each a streak a pixel wide
# and a few to twenty rows tall, the flakes two to five pixels across: each
# device draws 90 to 140 pixels of rain and 45 to 90 of snow at the shots
# (drops that sank under the water and stayed there, and streaks narrower
# than a pixel, made 0 to 8 and 9 to 17).
RAIN_SHOWS = {"rain": 60, "snow": 25}
# ... spread over the view: in at least this many of its 8 x 4 cells.
RAIN_CELLS = 6


def drop(on, off):
    return (max(on) - min(on) <= 24 and min(on) >= 90 and
            all(a - b > 24 for a, b in zip(on, off)))


def run_rain_on_every_device(ctx):
    """Rain and snow, with the Rain option on and off, on every device."""
    # The Rain option as the Detail Levels dialog keeps it in the settings
    # (the software and the hardware record), and the snow temperature below
    # or above every air temperature of the conditions (40 to 100 degrees).
    clicks = sky_clicks(ctx, "the sample pond", "Overcast")
    for kind, snow_temperature in (("rain", 20), ("snow", 100)):
        shots = {}
        for rain in (True, False):
            option = "Rain=%d" % rain
            game = game_with_opengl(ctx, "%s_%s" % (kind, "on" if rain else "off"))
            add_settings(game, ["SnowTemp=%d" % snow_temperature])
            with open(os.path.join(game, "Kovra3D.ini"), "ab") as f:
                f.write(("\r\n[HardwareOptions]\r\n%s\r\n\r\n[SoftwareOptions]\r\n%s\r\n" % (option, option)).encode())
            # Half a minute on the water first: snow takes 18 s to fall
            # through the air over the water.
            lines, t = trip(TRIP_START, "the sample pond", clicks)
            sweep, paths, t = every_device(t + 30000, lambda name: ctx.path("%s_%s_%s.bmp" % (
                kind, "on" if rain else "off", name.lower())))
            shots[rain], _ = play(ctx, game, lines + sweep + end(t), paths, "%s with the Rain option %s" % (
                kind, "on" if rain else "off"))
        if shots[True] is None or shots[False] is None:
            continue
        for name, _ in DEVICES:
            on, off = shots[True][name], shots[False][name]
            drops = [(x, y) for y in range(VIEW[2], VIEW[3]) for x in range(VIEW[0], VIEW[1])
                     if drop(on[y][x], off[y][x])]
            cells = len(set((x * 8 // 640, (y - 22) * 4 // 378) for x, y in drops))
            print("%s, %s: %d pixels of drops in the view with the Rain option on, in %d of its 32 cells" % (
                name, kind, len(drops), cells))
            check(len(drops) >= RAIN_SHOWS[kind] and cells >= RAIN_CELLS,
                  "%s: the %s shows (%d pixels of light drops where the view with the Rain option off is darker, "
                  "at least %d wanted; in %d of the view's 32 cells, at least %d)" % (
                      name, kind, len(drops), RAIN_SHOWS[kind], cells, RAIN_CELLS))


# ---- the horizon -------------------------------------------------------------------------------

# The angler stands in the middle of the view: the columns beside him.
HORIZON_COLUMNS = [x for x in range(0, 640, 2) if not 240 <= x < 400]
HORIZON_ROWS = (40, 240)
# A pixel of a dark band: less than half as bright as the pixels 12 rows
# above and below it (a band is up to ten rows tall).
BAND_REACH = 12


def band_columns(picture):
    """The columns beside the angler with a pixel darker than half the
    pixels a band's reach above and below it."""
    banded = 0
    for x in HORIZON_COLUMNS:
        for y in range(HORIZON_ROWS[0], HORIZON_ROWS[1]):
            here = brightness(picture[y][x])
            if (2 * here < brightness(picture[y - BAND_REACH][x]) and
                    2 * here < brightness(picture[y + BAND_REACH][x])):
                banded += 1
                break
    return banded


def run_horizon_on_every_device(ctx):
    """No dark band between the sky and the far water, on every device."""
    # Under an overcast sky, whose fog brings the sky ring in to 135 m (its
    # panels 1.5 m over the water; on a clear day 220 m and 0.4 m, a band of
    # a row or two, and none in a fog that hides the ring): the sample pond,
    # the photo map's click taking the boat to the north shore, whose land
    # lies beyond the ring (on arriving it looks north), Pinewood Lake and
    # Marsh Bay. Each lake in a session of its own, through every device on
    # the water.
    for where, lake, sky, map_click in (("the sample pond's north shore", "the sample pond", "Overcast", (330, 110)),
                                        ("Pinewood Lake", "Pinewood Lake", "Overcast", None),
                                        ("Marsh Bay", "Marsh Bay", "Overcast", None)):
        tag = lake.replace(" ", "_").lower()
        game = game_with_opengl(ctx, "horizon_%s" % tag)
        lines, t = trip(TRIP_START, lake, sky_clicks(ctx, lake, sky), map_click)
        sweep, paths, t = every_device(t, lambda name: ctx.path("horizon_%s_%s.bmp" % (tag, name.lower())))
        got, _ = play(ctx, game, lines + sweep + end(t), paths, "%s over open water" % where)
        if got is None:
            continue
        for name, _ in DEVICES:
            banded = band_columns(got[name])
            print("%s, %s: %d of %d columns with a dark band at the horizon" % (name, where, banded,
                                                                               len(HORIZON_COLUMNS)))
            check(banded <= len(HORIZON_COLUMNS) // 20, "%s, %s: the sky comes down to the water, no dark band "
                  "between them (%d of %d columns banded)" % (name, where, banded, len(HORIZON_COLUMNS)))


# ---- the sky's seams -----------------------------------------------------------------------------

# A streak: a column of the sky lighter by more than this (the mean of its
# sky's channels) than the columns four to each side, where the software
# device's sky has no such column within three. A cloud's edge, filtered by
# OpenGL and not by the software device, is a slope and no streak.
SEAM_STREAK = 12
HEADINGS = 4


def land_row(picture, x):
    """The first row of column x below the menu bar that is not sky (land:
    green over blue)."""
    y = 24
    while y < 300 and not picture[y][x][1] > picture[y][x][2]:
        y += 1
    return y


def streaks(picture, reference):
    """The columns of the picture's sky that stand lighter than the columns
    four to each side, where the reference's do not."""
    def peak(p, x, rows):
        mean = lambda c: sum(brightness(p[y][c]) for y in rows) / (3.0 * len(rows))
        return mean(x) - max(mean(x - 4), mean(x + 4))

    found = []
    for x in range(8, 632):
        rows = range(24, min(land_row(reference, c) for c in range(x - 7, x + 8)) - 2)
        if len(rows) < 5 or peak(picture, x, rows) <= SEAM_STREAK:
            continue
        if all(peak(reference, c, rows) <= SEAM_STREAK / 2 for c in range(x - 3, x + 4)):
            found.append(x)
    return found


def run_sky_seams_on_opengl(ctx):
    """OpenGL's sky against software's along the seams of the sky ring."""
    # Quick Fish, whose day is its own whatever came before it, on the
    # software device and with OpenGL chosen at the main menu: a shot, then
    # the view turned a quarter right (]) and a shot, four times round, at the
    # same moments in both sessions.
    got = {}
    for name, device in (("software", ""), ("OpenGL", choose(12000, OPENGL))):
        game = game_with_opengl(ctx, "seams_%s" % name.lower())
        paths, t = {}, 19000
        script = device + "%d key ALT\n%d key G\n%d key Q\n" % (TRIP_START, TRIP_START + 200, TRIP_START + 400)
        for i in range(HEADINGS):
            paths[i] = ctx.path("seams_%s_%d.bmp" % (name.lower(), i))
            script += "%d shot %s\n%d key OEM_6\n" % (t, paths[i], t + 100)
            t += 1000
        got[name], _ = play(ctx, game, script + end(t), paths, "the sky on %s" % name)
    if got["software"] is None or got["OpenGL"] is None:
        return
    for i in range(HEADINGS):
        found = streaks(got["OpenGL"][i], got["software"][i])
        print("heading %d: columns of OpenGL's sky standing lighter than those beside them: %s" % (i, found))
        check(not found, "heading %d: OpenGL draws the sky as software does along the ring's seams (columns %s "
              "stand lighter than those beside them by more than %d)" % (i, found, SEAM_STREAK))


# Every run, where it goes and its rough cost (seconds under the sanitizers).
RUNS = [
    Run("rain_on_every_device", run_rain_on_every_device, OPTIMISED, 300),
    Run("horizon_on_every_device", run_horizon_on_every_device, OPTIMISED, 240),
    Run("sky_seams_on_opengl", run_sky_seams_on_opengl, OPTIMISED, 60),
]

if __name__ == "__main__":
    sys.exit(main(RUNS))
