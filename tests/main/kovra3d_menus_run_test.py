#!/usr/bin/env python3
"""The program menu bar and what it shows, as a player meets them, on copies
of the sample game:

- every title of the bar on the main menu, opened by the mouse and by Alt
  and its letter, closed by Esc with the pointer resting on the title, away
  from the bar, and with a tool tip up when it opens: the list lies on top,
  Esc leaves no title lit, and the next key (Return) goes to the screen;
  headless, and in a window by the machine's own keys and pointer (xdotool);
- the menu's items of the water on every way to the water;
- the throttle's knob after the boat is stopped, by each motor;
- the layouts the water, the navigation screen, the photo map, the save
  screen and the final standings show.

Each run is a CTest test of its own (kovra3d_run.NAME), as those of
kovra3d_run_test.py.

Usage: kovra3d_menus_run_test.py KOVRA3D MKDATA --run NAME|all [--optimised]
       kovra3d_menus_run_test.py --list Debug|Release
"""

import os
import re
import subprocess
import sys

from runlib import EVERY_BUILD, OPTIMISED, Run, check, main, read_bmp_if, run as run_exe
from kovra3d_devices_run_test import play_by_hand

NET_LINE = re.compile(r"kovra3d: net at (\d+): .* fishing (\d+) screen (\d+)")
MAIN_MENU, SINGLE_PLAYER = 10000, 11000

# The bar's titles: each one's letter and the middle of its cell.
TITLES = (("File", "F", 28), ("Go To", "G", 83), ("Options", "O", 152), ("Performance", "P", 247),
          ("Information", "I", 355), ("Rods", "R", 435), ("Casts", "C", 495), ("Lures", "L", 557),
          ("Help", "H", 616))
# Where the pointer rests on the main menu: away from the bar and the lists
# (on no control); on a button whose tool tip comes up 750 ms after, below
# and right of the pointer: Single Player's, where the Options list opens
# over it, else Multiplayer's, where the Information list does.
AWAY = (600, 460)
TIPPED = {"Options": (230, 126)}
MULTIPLAYER = (330, 170)
# A list's face and the rows of the bar's titles.
LIST_FACE = (97, 97, 97)
BAR_ROWS = (2, 18)


def game_with_tips(ctx, name):
    """A fresh copy of the sample game with tool tips on (Button Help ON)."""
    game = ctx.game(name)
    with open(os.path.join(game, "Kovra3D.ini"), "ab") as f:
        f.write(b"[Preferences]\r\nToolTips=1\r\n")
    return game


def play(ctx, name, lines, tips=False):
    """Plays the lines headless on a fresh copy of the sample game (with tool
    tips on when asked); the ended process, or None when it did not end."""
    script = ctx.script(name + ".txt", "".join(line + "\n" for line in lines))
    try:
        game = game_with_tips(ctx, name) if tips else ctx.game(name)
        r = run_exe(ctx.exe, ["--headless", "--script", script, game], ctx.env)
    except subprocess.TimeoutExpired:
        check(False, "the %s run ends" % name)
        return None
    check(r.returncode == 0, "the %s run exits 0 (got %d; stderr %s)" % (name, r.returncode, r.stderr[-400:]))
    return r


def places(stdout):
    """The places the "net" lines found: time -> (fishing, screen id)."""
    return {int(m.group(1)): (int(m.group(2)), int(m.group(3))) for m in NET_LINE.finditer(stdout)}


class Picture:
    """A shot's rows, top down, as lists of (r, g, b), each made when first
    read: the runs read a few bands of many shots."""

    def __init__(self, image):
        self.width, self.height, _, self.data = image
        self.stride = (self.width * 3 + 3) & ~3
        self.rows = {}

    def __len__(self):
        return self.height

    def __getitem__(self, y):
        if isinstance(y, slice):
            return [self[i] for i in range(*y.indices(self.height))]
        if y not in self.rows:
            raw = self.data[(self.height - 1 - y) * self.stride:(self.height - y) * self.stride]
            self.rows[y] = [(raw[x * 3 + 2], raw[x * 3 + 1], raw[x * 3]) for x in range(self.width)]
        return self.rows[y]


def picture(path):
    image = read_bmp_if(path)
    return Picture(image) if image is not None else None


def bar_band(p):
    """The rows of the bar's titles (in a window its last columns show the
    frame's edge, drawn late)."""
    return [row[:636] for row in p[BAR_ROWS[0]:BAR_ROWS[1]]]


def list_box(p):
    """The box (x0, x1, y0, y1) of a list's face opened below the bar, or None."""
    xs, ys = [], []
    for y in range(20, min(len(p), 340)):
        row = p[y]
        hits = [x for x in range(0, 640, 2) if row[x] == LIST_FACE]
        if len(hits) > 8:
            xs += [hits[0], hits[-1]]
            ys.append(y)
    return (min(xs), max(xs) + 1, ys[0], ys[-1] + 1) if ys else None


def face_share(p, box):
    x0, x1, y0, y1 = box
    n = sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2) if p[y][x] == LIST_FACE)
    return n / float(len(range(y0, y1, 2)) * len(range(x0, x1, 2)))


def differing(a, b, box):
    """How many pixels of the box differ between two pictures."""
    x0, x1, y0, y1 = box
    return sum(1 for y in range(y0, y1) if a[y][x0:x1] != b[y][x0:x1] for x in range(x0, x1) if a[y][x] != b[y][x])


# ---- every title x how it opens x where the pointer rests ----------------------------------------

OPENINGS = ("mouse", "keys")
POINTERS = ("on the title", "away", "tool tip up")


def title_cases():
    return [(title, letter, x, opening, pointer) for title, letter, x in TITLES for opening in OPENINGS
            for pointer in POINTERS]


def rests_on_bar(opening, pointer):
    """Whether the pointer rests on the bar when Esc closes the list: the
    mouse opens a list from its title, and stays there unless moved away."""
    return pointer == "on the title" or (opening == "mouse" and pointer == "tool tip up")


def check_title_cases(what, cases, shots, screens, bar):
    """Checks each case's shots (open, closed, after: pictures, None when
    missing) and the screen after its Return; bar: the bar's rows with no
    title lit. Prints the table."""
    references = {}
    for case in cases:
        title, _, _, opening, pointer = case
        if pointer == "away" and shots[case]["open"] is not None:
            references[(title, opening)] = shots[case]["open"]
    table = []
    for case in cases:
        title, _, _, opening, pointer = case
        got = shots[case]
        reference = references.get((title, opening))
        box = list_box(reference) if reference is not None else None
        if None in got.values() or box is None:
            check(False, "%s: %s by the %s, the pointer %s: the shots were saved and the list opened (box %s)"
                  % (what, title, opening, pointer, box))
            continue
        on_top = differing(got["open"], reference, box)
        closed = face_share(got["closed"], box)
        lit_after_esc = bar_band(got["closed"]) != bar
        lit_after_key = bar_band(got["after"]) != bar
        wanted = MAIN_MENU if rests_on_bar(opening, pointer) else SINGLE_PLAYER
        table.append("%-11s %-5s %-12s list %d pixels off, Esc: face %.2f, lit %s, Return: screen %s, lit %s"
                     % (title, opening, pointer, on_top, closed, lit_after_esc, screens.get(case), lit_after_key))
        check(on_top <= 20, "%s: %s by the %s, the pointer %s: the list lies on top, as with the pointer away "
              "(%d pixels of its box differ)" % (what, title, opening, pointer, on_top))
        check(closed < 0.05 and not lit_after_esc, "%s: %s by the %s, the pointer %s: Esc closes the list (%.2f of "
              "its box its face) and leaves no title lit (%s)" % (what, title, opening, pointer, closed,
                                                                   lit_after_esc))
        check(screens.get(case) == wanted and not lit_after_key,
              "%s: %s by the %s, the pointer %s: the next key, Return, goes to the main menu (screen %s, wanted %d) "
              "and no title is lit after it (%s)" % (what, title, opening, pointer, screens.get(case), wanted,
                                                     lit_after_key))
    print("%s:\n  %s" % (what, "\n  ".join(table)))


def run_menu_titles(ctx):
    """Every title of the bar on the main menu x opened by the mouse or by
    Alt and its letter x Esc with the pointer on the title, away from the
    bar, or with a tool tip up when the list opens."""
    # With tool tips on: the pointer is put where the case rests it (on the
    # title, away from the bar and the lists, or on Multiplayer, whose tip
    # is up 1.2 s later); the list opens (a click on its title, then for
    # "away" the pointer away; or Alt and the letter), a shot; Esc, a shot;
    # Return, and 1.4 s later the screen and a shot; Esc goes back from
    # Single Player. The list must lie on top as with the pointer away (no
    # tip over it), Esc close it and light no title, and Return go to the
    # main menu: Single Player, its focused button, opens, but for a pointer
    # resting on the bar, where Return presses nothing.
    cases = title_cases()
    lines, shots, at = ["14000 move %d %d" % AWAY, "14500 shot %s" % ctx.path("bar.bmp")], {}, 15000
    for i, (title, letter, x, opening, pointer) in enumerate(cases):
        rest = {"on the title": (x, 12), "away": AWAY, "tool tip up": TIPPED.get(title, MULTIPLAYER)}[pointer]
        lines.append("%d move %d %d" % (at, rest[0], rest[1]))
        if opening == "mouse":
            lines.append("%d click %d 12" % (at + 1200, x))
            if pointer == "away":
                # Once the click's button is up (a script's click holds it
                # 100 ms): moved off while held, it would drag off the list.
                lines.append("%d move %d %d" % (at + 1600, AWAY[0], AWAY[1]))
        else:
            lines += ["%d key ALT" % (at + 1200), "%d key %s" % (at + 1300, letter)]
        names = {name: ctx.path("case%d_%s.bmp" % (i, name)) for name in ("open", "closed", "after")}
        lines += ["%d shot %s" % (at + 1900, names["open"]), "%d key ESCAPE" % (at + 2000),
                  "%d shot %s" % (at + 2500, names["closed"]), "%d key RETURN" % (at + 2600),
                  "%d net" % (at + 4000), "%d shot %s" % (at + 4000, names["after"]), "%d key ESCAPE" % (at + 4100)]
        shots[cases[i]] = names
        at += 5500
    lines.append("%d quit" % at)
    r = play(ctx, "titles", lines, tips=True)
    if r is None:
        return
    found = places(r.stdout)
    screens = {case: found.get(15000 + 5500 * i + 4000, (None, None))[1] for i, case in enumerate(cases)}
    bar = picture(ctx.path("bar.bmp"))
    check(bar is not None, "the shot of the bar with nothing lit was saved")
    if bar is None:
        return
    got = {case: {name: picture(path) for name, path in names.items()} for case, names in shots.items()}
    check_title_cases("headless", cases, got, screens, bar_band(bar))


def run_menu_titles_in_a_window(ctx):
    """The same table in a window, by the machine's own keys and pointer."""
    # In a window on an X server of its own, by xdotool: each case's steps
    # give its pointer's move, the list's opening (a click on the title,
    # then the pointer away for "away"; or Alt and the letter), Esc, Return
    # and Esc, each step's shot taken before it: the shots of the opening's,
    # Esc's and Return's results and the screen the last one found. The bar
    # hangs from the window's top; the screen's points lie the bar's height
    # lower.
    cases = title_cases()
    game = game_with_tips(ctx, "titles_window")
    steps, at = [(14500, [["mousemove", "--window", "WINDOW", str(AWAY[0]), str(AWAY[1] + 18)]])], 15000
    for title, letter, x, opening, pointer in cases:
        move = lambda point, below=True: ["mousemove", "--window", "WINDOW", str(point[0]),
                                          str(point[1] + (18 if below else 0))]
        rest = {"on the title": move((x, 9), False), "away": move(AWAY),
                "tool tip up": move(TIPPED.get(title, MULTIPLAYER))}[pointer]
        opened = [["click", "1"]] + ([move(AWAY)] if pointer == "away" else []) if opening == "mouse" else \
            [["key", "alt", letter.lower()]]
        if opening == "mouse":
            opened = [move((x, 9), False)] + opened
        steps += [(at, [rest]), (at + 1200, opened), (at + 1700, [["key", "Escape"]]),
                  (at + 2300, [["key", "Return"]]), (at + 3700, [["key", "Escape"]])]
        at += 5000
    what = "in a window"
    shots, screens, code = play_by_hand(ctx, game, steps, what)
    check(code == 0, "%s: the run exits 0 (got %s)" % (what, code))
    bar = shots.get(1)
    if bar is None:
        check(False, "%s: the shot of the bar with nothing lit was saved" % what)
        return
    got, after = {}, {}
    for i, case in enumerate(cases):
        first = 1 + 5 * i
        # A step's shot shows what the step before did.
        got[case] = {"open": shots.get(first + 2), "closed": shots.get(first + 3), "after": shots.get(first + 4)}
        after[case] = screens[first + 4] if first + 4 < len(screens) else None
    check_title_cases(what, cases, got, after, bar_band(bar))


# Every run, where it goes and its rough cost (seconds under the sanitizers).
RUNS = [
    Run("menu_titles", run_menu_titles, EVERY_BUILD, 120),
    Run("menu_titles_in_a_window", run_menu_titles_in_a_window, OPTIMISED, 150),
]

if __name__ == "__main__":
    sys.exit(main(RUNS))
