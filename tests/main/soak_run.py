#!/usr/bin/env python3
"""The soak run: one process of the game, headless, plays eight fishing trips
and a two-day tournament from a scripted timeline, saving each and opening it
again, and is watched from outside.

Usage: soak_run.py KOVRA3D MKDATA [--trips N] [--rss-slack KB] [--keep DIR]

Each trip goes from the main menu to the water (Single Player, Go Fishing,
Choose a Lake, Fish, Start, Done, Fishing), casts and ends the cast, is saved
with File, Save under a two-letter description (the first save asks for the
player's name), goes back to the main menu and is opened again (Load a Trip,
the first row, Open: the newest trip sorts first), and the opened trip is
saved once more under a description of the same length. The tournament is
saved on each day's water and opened again from the main menu before its
weigh-in, in the same way.

What is checked:
- the run exits 0, and under AddressSanitizer reports no error and no leak;
- the resident memory after each trip stays within a bound of what it was
  after the first one (printed per trip);
- every save opened again and saved at once gives the same file, but for its
  description and the fields that run on between the two: the lake's clock,
  the temperatures of the hour, the rain's intensity and the boat's drift
  (within 5 m and half a radian); the reel speed may differ within its menu
  item (opening a game sets it by the item's command), and the waypoint
  lists' lake id is filled in by the first save of a trip (the player file
  is brought up to date after the list is written).

It runs for about a minute in the optimised build and for most of an hour
in the sanitized one (461 s of game time): it is run by hand, not by the
test suite. Under AddressSanitizer the resident memory also holds the
allocator's quarantine, which fills over the first trips: give it a larger
--rss-slack there.
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from runlib import rss_kb

FAILURES = []


def check(condition, what):
    print("%s: %s" % ("ok" if condition else "FAILED", what))
    if not condition:
        FAILURES.append(what)


class Timeline:
    def __init__(self):
        self.lines = []
        self.t = 15000  # the main menu is up by then

    def at(self, delay, event):
        self.t += delay
        self.lines.append("%d %s" % (self.t, event))

    def keys(self, text, step=150):
        for c in text:
            self.at(step, "key %s" % c.upper())

    def text(self):
        return "\n".join(self.lines) + "\n"


def menu_to_water(tl):
    # Single Player, Go Fishing, Choose a Lake, Fish, the conditions' Start,
    # the photo map's Done, the navigation screen's Fishing.
    tl.at(3000, "click 320 126")
    tl.at(1400, "click 320 136")
    tl.at(1500, "click 320 227")
    tl.at(1900, "click 100 446")
    tl.at(6000, "click 540 446")
    tl.at(1500, "click 570 454")
    tl.at(1500, "click 62 460")


def file_save(tl, description, first=False):
    tl.at(1500, "key ALT")
    tl.at(200, "key F")
    tl.at(200, "key S")
    # The menu's S reaches the text field as its first character: a
    # backspace takes it out again.
    if first:
        # The player's name, asked for once.
        tl.at(500, "key BACK")
        tl.keys("sam")
        tl.at(500, "click 260 349")
    tl.at(800, "key BACK")
    tl.keys(description)
    tl.at(500, "click 430 435")


def to_main_menu(tl):
    tl.at(1500, "key ALT")
    tl.at(200, "key G")
    tl.at(200, "key M")


def open_first_row(tl, load_button_y):
    tl.at(3000, "click 320 126")
    tl.at(1400, "click 320 %d" % (136 if load_button_y == 271 else 180))
    tl.at(1000, "click 320 %d" % load_button_y)
    tl.at(1000, "click 200 104")
    tl.at(500, "click 430 435")


def trip(tl, n, shots):
    first = "hgfedcba"[n]
    menu_to_water(tl)
    tl.at(2000, "click 318 438")  # Cast
    tl.at(3000, "key X")          # back to idle
    file_save(tl, first + "a", first=(n == 0))
    tl.at(1500, "shot %s" % shots("trip%d_saved" % n))
    to_main_menu(tl)
    open_first_row(tl, 271)       # Load a Trip
    tl.at(3000, "shot %s" % shots("trip%d_opened" % n))
    file_save(tl, first + "r")
    tl.at(1500, "shot %s" % shots("trip%d_end" % n))
    to_main_menu(tl)


def tournament(tl, shots):
    # New Tournament, the player's OK, Fish, Days (two), Start, the
    # conditions' Start, the rules' Continue, Launch, Done: the water.
    tl.at(3000, "click 320 126")
    tl.at(1400, "click 320 180")
    tl.at(1000, "click 320 205")
    tl.at(1000, "click 260 348")
    tl.at(2000, "click 100 446")
    tl.at(3400, "click 340 113")
    tl.at(2100, "click 430 434")
    tl.at(1000, "click 540 446")
    tl.at(1000, "click 550 434")
    tl.at(1000, "click 320 436")
    tl.at(1600, "click 570 454")
    for day in range(2):
        first = "zy"[day]
        file_save(tl, first + "a")
        tl.at(1500, "shot %s" % shots("tour%d_saved" % day))
        to_main_menu(tl)
        open_first_row(tl, 249)   # Load a Tournament: on the photo map
        tl.at(3000, "click 570 454")  # Done: the water
        file_save(tl, first + "r")
        tl.at(1500, "shot %s" % shots("tour%d_end" % day))
        # The control panel's Nav button, then the weigh-in: Alt, Go To,
        # Up to Weigh-In, Return, Yes; the standings' and the status'
        # Continue.
        tl.at(500, "click 60 460")
        tl.at(1000, "key ALT")
        tl.at(200, "key G")
        tl.at(200, "key 38")
        tl.at(200, "key RETURN")
        tl.at(200, "key Y")
        tl.at(2000, "click 555 444")
        tl.at(1000, "click 550 434")
        if day == 0:
            # The second day: the conditions' Start, Launch, Done.
            tl.at(1000, "click 540 446")
            tl.at(1600, "click 320 436")
            tl.at(1600, "click 570 454")
    tl.at(2000, "shot %s" % shots("tour_back"))


def saved_games(folder):
    """The saved games by description: {description: bytes}."""
    out = {}
    for name in sorted(os.listdir(folder)):
        if name.upper()[-4:] not in (".FRE", ".TOU", ".CAR"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if data[:4] != b"GAM:":
            continue
        at = 12
        name_end = data.index(b"\0", at)
        desc_end = data.index(b"\0", name_end + 1)
        out[data[name_end + 1:desc_end].decode("latin-1")] = data
    return out


class Layout:
    """Where the fields of a saved game lie that may differ between a game
    saved and the same game opened and saved again a few seconds later."""

    def __init__(self, data):
        self.fields = {}
        at = 12
        at = data.index(b"\0", at) + 1                  # player name
        self.fields["description"] = (at, data.index(b"\0", at))
        at = self.fields["description"][1] + 1 + 4      # resume screen
        at = data.index(b"\0", at + 4) + 1              # lake part: version, name
        at += 4                                         # water level
        self.fields["lake clock"] = (at, at + 64)
        at += 64                                        # the weather
        self.fields["air temperature"] = (at + 6, at + 8)
        self.fields["water temperature"] = (at + 14, at + 16)
        at += 4 + 2 + 8 + 8 + 11 * 4 + 2                # up to its rain
        self.fields["rain"] = (at, at + 4)
        self.fields["lake date and time"] = (at + 4, at + 40)
        at += 4 + 36 + 6 + 4                            # weather's end
        self.fields["player's waypoint lake"] = (at + 4 + 196, at + 4 + 200)
        at += 4 + 200 + 6 + 2                           # player, angler, cast type
        self.fields["boat"] = (at + 4, at + 28)
        at += 28
        self.fields["reel speed"] = (at + 14, at + 18)
        at += 18 + 6 + 23                               # pole, rod page, lure
        at += 4 + 2 + 2 + 4 + 2 + 1 + 12 + 25 * 4       # fish population
        count = struct.unpack_from("<H", data, at + 4)[0]
        at += 6
        for _ in range(count):                          # live well
            marker = struct.unpack_from("<H", data, at)[0]
            at += 2 if marker == 0xFFFF else 24
        self.fields["waypoint list's lake"] = (at + 4, at + 8)
        end = len(data) - 4 - 8
        self.fields["reel speed text"] = (end - 9, end)

    def field(self, offset):
        for name, (lo, hi) in self.fields.items():
            if lo <= offset < hi:
                return name
        return None


# Fields that run on between the save and the second save: the lake's clock,
# the temperatures of the hour, the rain's intensity and the boat drifting
# with the wind and the waves.
RUNNING = ("lake clock", "lake date and time", "air temperature", "water temperature", "rain", "boat")


def reel_item(speed):
    return int(5 * speed + 0.5)


def compare(a, b, what):
    """Equal but for the description (same length) and the fields that run
    on; the reel speed may differ only within its menu item, and the
    waypoint lists' lake id is filled in by the first save of a trip."""
    if len(a) != len(b):
        check(False, "%s: the opened and saved again game has %d bytes, the first %d" % (what, len(b), len(a)))
        return
    layout = Layout(a)
    differ, ran = [], set()
    for i in range(len(a)):
        if a[i] == b[i]:
            continue
        name = layout.field(i)
        if name == "description":
            continue
        if name in RUNNING:
            ran.add(name)
            continue
        if name == "reel speed":
            lo = layout.fields[name][0]
            if reel_item(struct.unpack_from("<f", a, lo)[0]) == reel_item(struct.unpack_from("<f", b, lo)[0]):
                continue
        if name == "reel speed text":
            lo, hi = layout.fields[name]
            if reel_item(float(a[lo:hi - 1])) == reel_item(float(b[lo:hi - 1])):
                continue
        if name in ("player's waypoint lake", "waypoint list's lake"):
            lo = layout.fields[name][0]
            if struct.unpack_from("<I", a, lo)[0] == 0:
                continue
        differ.append((i, name))
    # The boat runs on, but only a drift's way.
    lo = layout.fields["boat"][0]
    pa, pb = struct.unpack_from("<6f", a, lo), struct.unpack_from("<6f", b, lo)
    moved = max(abs(x - y) for x, y in zip(pa[:3], pb[:3]))
    turned = max(min(abs(x - y), 2 * math.pi - abs(x - y)) for x, y in zip(pa[3:], pb[3:]))
    if moved > 5.0 or turned > 0.5:
        differ.append((lo, "boat moved %.2f m, turned %.2f" % (moved, turned)))
    check(not differ, "%s: %d bytes, opened and saved again equal (ran on: %s)%s"
          % (what, len(a), ", ".join(sorted(ran)) or "nothing", "" if not differ else "; differ at %s" % differ[:16]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("mkdata")
    parser.add_argument("--trips", type=int, default=8)
    # What the resident memory may grow by after the first trip.
    parser.add_argument("--rss-slack", type=int, default=16 * 1024, help="kB")
    parser.add_argument("--keep")
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="kovra3d-soak-")
    os.makedirs(work, exist_ok=True)
    game = os.path.join(work, "game")
    if os.path.exists(game):
        shutil.rmtree(game)
    subprocess.run([args.mkdata, game], check=True, capture_output=True)
    env = dict(os.environ)
    env["KOVRA3D_CONFIG"] = os.path.join(work, "config")
    for name in ("KOVRA3D_DIR", "KOVRA3D_HOST", "KV_LOBBY_START", "XDG_RUNTIME_DIR"):
        env.pop(name, None)
    env["TMPDIR"] = os.path.join(work, "tmp")
    os.makedirs(env["TMPDIR"], exist_ok=True)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:intercept_tls_get_addr=0")

    marks = []

    def shots(name):
        path = os.path.join(work, name + ".bmp")
        if os.path.exists(path):
            os.remove(path)
        marks.append((name, path))
        return path

    tl = Timeline()
    for n in range(args.trips):
        trip(tl, n, shots)
    tournament(tl, shots)
    tl.at(2000, "quit")
    script = os.path.join(work, "soak.txt")
    with open(script, "w") as f:
        f.write(tl.text())
    print("timeline: %d events, %.0f s of game time" % (len(tl.lines), tl.t / 1000.0))

    started = time.time()
    err_path = os.path.join(work, "stderr.txt")
    with open(err_path, "w") as err:
        p = subprocess.Popen([args.exe, "--headless", "--script", script, game], env=env,
                             stdout=subprocess.DEVNULL, stderr=err)
        seen = {}
        peak = 0
        while p.poll() is None:
            rss = rss_kb(p.pid)
            if rss:
                peak = max(peak, rss)
                for name, path in marks:
                    if name not in seen and os.path.exists(path):
                        seen[name] = rss
            time.sleep(0.1)
    seconds = time.time() - started
    with open(err_path) as f:
        stderr = f.read()
    check(p.returncode == 0, "the soak run exits 0 (got %d; stderr %s)" % (p.returncode, stderr[-600:]))
    check("ERROR: AddressSanitizer" not in stderr and "ERROR: LeakSanitizer" not in stderr,
          "no sanitizer report")
    print("run: %.0f s; peak resident %d kB" % (seconds, peak))
    for name, _ in marks:
        print("  %-14s %s kB" % (name, seen.get(name, "-")))
    missing = [name for name, path in marks if not os.path.exists(path)]
    check(not missing, "every shot of the timeline was taken (missing %s)" % missing)
    ends = [seen.get("trip%d_end" % n) for n in range(args.trips)]
    if args.trips > 1 and None not in ends:
        growth = max(ends[1:]) - ends[0]
        check(growth <= args.rss_slack, "resident memory after trips 2..%d within %d kB of the first (%+d kB)"
              % (args.trips, args.rss_slack, growth))

    games = saved_games(os.path.join(game, "SaveGames"))
    print("saved games: %s" % sorted(games))
    for n in range(args.trips):
        first = "hgfedcba"[n]
        a, b = games.get(first + "a"), games.get(first + "r")
        check(a is not None and b is not None, "trip %d saved and saved again" % (n + 1))
        if a is not None and b is not None:
            compare(a, b, "trip %d" % (n + 1))
    for day in range(2):
        a, b = games.get("zy"[day] + "a"), games.get("zy"[day] + "r")
        check(a is not None and b is not None, "tournament day %d saved and saved again" % (day + 1))
        if a is not None and b is not None:
            compare(a, b, "tournament day %d" % (day + 1))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (0 if FAILURES else 1, 1 if FAILURES else 0))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
