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

from runlib import EVERY_BUILD, OPTIMISED, Run, check, main, read_bmp_if, run as run_exe, run_in_window, tan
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
        table.append("%-11s %-5s %-12s list %d pixels off, Esc: face %.2f, lit %s, Return: screen %s, lit %s"
                     % (title, opening, pointer, on_top, closed, lit_after_esc, screens.get(case), lit_after_key))
        check(on_top <= 20, "%s: %s by the %s, the pointer %s: the list lies on top, as with the pointer away "
              "(%d pixels of its box differ)" % (what, title, opening, pointer, on_top))
        check(closed < 0.05 and not lit_after_esc, "%s: %s by the %s, the pointer %s: Esc closes the list (%.2f of "
              "its box its face) and leaves no title lit (%s)" % (what, title, opening, pointer, closed,
                                                                   lit_after_esc))
        check(screens.get(case) == SINGLE_PLAYER and not lit_after_key,
              "%s: %s by the %s, the pointer %s: the next key, Return, goes to the main menu, which opens Single "
              "Player (screen %s), and no title is lit after it (%s)" % (what, title, opening, pointer,
                                                                        screens.get(case), lit_after_key))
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
    # main menu, wherever the pointer rests: Single Player, its focused
    # button, opens, as with no menu opened before.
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
    # Last, Multiplayer's tip up and Information opened by its keys: a click
    # on the list's Tournament Info row, where the tip lay, opens the row's
    # own list, to its left: the click is the list's, not the tip's.
    cascade = ctx.path("cascade.bmp")
    lines += ["%d move %d %d" % (at, MULTIPLAYER[0], MULTIPLAYER[1]), "%d key ALT" % (at + 1200),
              "%d key I" % (at + 1300), "%d click 380 195" % (at + 1700), "%d shot %s" % (at + 2500, cascade),
              "%d quit" % (at + 2600)]
    r = play(ctx, "titles", lines, tips=True)
    if r is None:
        return
    opened = picture(cascade)
    share = face_share(opened, (115, 295, 192, 252)) if opened is not None else 0.0
    check(share > 0.8, "a click on Information's Tournament Info row under where the tip lay opens its list (%.2f of "
          "its box the list's face)" % share)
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


# ---- the menu's items of the water on every way to the water -------------------------------------

class Script:
    """A script's lines laid one step after another: each step's events are
    timed from the step's start, and the next step starts after it."""

    def __init__(self, start):
        self.t, self.lines = start, []

    def step(self, events, length):
        self.lines += ["%d %s" % (self.t + dt, event) for dt, event in events]
        self.t += length
        return self.t - length


# The ways to the water from the main menu, each its steps and how long it
# takes to the water: Quick Fish (Go To, Quick Fish); Single Player, Go
# Fishing, Quick Start; Single Player, Go Fishing, Choose a Lake, Fish,
# Start, the photo map's Done and the navigation screen's Fishing; the same
# from the water back through the control panel's Nav and the navigation
# screen's Fishing; a trip saved there (File, Save, the player's name "sam",
# OK, Save) and opened from the main menu (Single Player, Go Fishing, Load a
# Trip, its row, Open); a new tournament's first day (Single Player,
# Tournament, New Tournament, the player's OK, Fish, the options' Start, the
# conditions' Start, the rules' Continue, Launch, the photo map's Done); a
# new career's first event, the same way.
QUICK_FISH = [(0, "key ALT"), (200, "key G"), (400, "key Q")]
QUICK_START = [(0, "click 320 126"), (1500, "click 320 136"), (2500, "click 320 183")]
THROUGH_THE_MAPS = [(0, "click 320 126"), (1500, "click 320 136"), (3000, "click 320 227"), (5000, "click 100 446"),
                    (11000, "click 540 446"), (12500, "click 570 454"), (14000, "click 62 460")]
BACK_FROM_NAVIGATION = [(0, "click 60 459"), (2500, "click 62 460")]
SAVED_TRIP = [(0, "key ALT"), (200, "key F"), (400, "key S"), (1000, "key S"), (1100, "key A"), (1200, "key M"),
              (1500, "click 260 349"), (3000, "click 430 435"), (4500, "key ALT"), (4700, "key G"), (4900, "key M"),
              (7000, "click 320 126"), (8500, "click 320 136"), (9500, "click 320 271"), (10500, "click 200 104"),
              (11000, "click 430 435")]
TOURNAMENT_DAY = [(0, "click 320 126"), (1400, "click 320 180"), (2400, "click 320 205"), (3400, "click 260 348"),
                  (5400, "click 100 446"), (10900, "click 430 434"), (11900, "click 540 446"),
                  (12900, "click 550 434"), (13900, "click 320 436"), (15300, "shot %(photo_map)s"),
                  (15500, "click 570 454")]
CAREER_EVENT = [(0, "click 320 126"), (1400, "click 320 224"), (2400, "click 320 205"), (3400, "click 260 348"),
                (5300, "click 430 434"), (6900, "click 550 434"), (8900, "click 540 446"), (10800, "click 550 434"),
                (12400, "click 320 436"), (14400, "click 570 454")]
# Back to the main menu from the water: Go To, Main Menu, No to saving.
TO_MAIN_MENU = [(0, "key ALT"), (200, "key G"), (400, "key M"), (1200, "key N")]

# The lists whose items the water sets, opened by Alt and their letters:
# their left edges and their rows from the top (None a separator, 10 rows;
# an item 17); and what each item is on the water.
LISTS = (("Go To", "G", 54, ("Quick Fish", "Main Menu", None, "Lake Map", "Nav Screen", "Fishing")),
         ("Information", "I", 305, ("Chat", "Clock", "Conditions", "Control Panel", "Depth Sounder", "Livewell",
                                    "Tackle Box")),
         ("File", "F", 6, ("Save", "Open", "Delete", "Pause")))
ON_THE_WATER = {"Quick Fish": False, "Main Menu": True, "Lake Map": True, "Nav Screen": True, "Fishing": False,
                "Clock": True, "Conditions": True, "Depth Sounder": True, "Livewell": True, "Tackle Box": True,
                "Save": True, "Pause": True}


def item_states(p, left, rows):
    """Each item's state in an open list's shot: True when its text is drawn
    in the plain or the highlighted colour, False when greyed."""
    states, top = {}, 26
    for name in rows:
        if name is None:
            top += 10
            continue
        lit = 0
        for y in range(top + 2, top + 15):
            row = p[y]
            lit += sum(1 for x in range(left + 20, left + 110)
                       if min(row[x]) >= 230 or (row[x][0] > 200 and row[x][1] > 200 and row[x][2] < 100))
        states[name] = lit > 10
        top += 17
    return states


def look_at_lists(script, name, shots):
    """Steps that open each list by its keys, shoot it and close it."""
    for title, letter, _, _ in LISTS:
        shots[(name, title)] = "list%d" % len(shots)
        script.step([(0, "key ALT"), (200, "key " + letter), (600, "shot %%(%s)s" % shots[(name, title)]),
                     (700, "key ESCAPE")], 1000)


def check_water_items(ctx, runs):
    """Plays each run (a name and its ways, each a name, its steps, their
    length and the steps back to the main menu after it) and checks the
    items on the water after each way."""
    table = []
    for run_name, ways in runs:
        script, shots, places_at = Script(15000), {}, {}
        for name, steps, length, back in ways:
            script.step(steps, length)
            places_at[name] = script.step([(0, "net")], 200)
            look_at_lists(script, name, shots)
            if back:
                script.step(back, 3500)
                places_at[name + ", left"] = script.step([(0, "net")], 200)
        paths = {shot: ctx.path("%s_%s.bmp" % (run_name, shot)) for shot in shots.values()}
        paths.update({"photo_map": ctx.path(run_name + "_photo_map.bmp")})
        lines = [line % paths for line in script.lines] + ["%d quit" % script.t, "%d key N" % (script.t + 200),
                                                          "%d key Y" % (script.t + 400)]
        r = play(ctx, run_name, lines)
        found = places(r.stdout) if r is not None else {}
        left = {name: found.get(t) for name, t in places_at.items() if name.endswith(", left")}
        check(all(place == (0, MAIN_MENU) for place in left.values()), "%s: each way starts from the main menu "
              "(places after leaving the water: %s)" % (run_name, left))
        if run_name == "water_trips":
            saved = os.listdir(os.path.join(ctx.work, run_name, "SaveGames"))
            check(any(n.upper().endswith(".FRE") for n in saved), "the trip opened again was saved (%s)" % saved)
        for name, _, _, _ in ways:
            on_water = found.get(places_at[name]) == (1, 0)
            states = {}
            for title, _, left, rows in LISTS:
                p = picture(paths[shots[(name, title)]])
                if p is not None:
                    states.update(item_states(p, left, rows))
            wrong = sorted(item for item, wanted in ON_THE_WATER.items() if states.get(item) != wanted)
            table.append("%-22s on the water %s, items not as on the water: %s" % (name, on_water, wrong or "none"))
            check(on_water and not wrong, "%s: on the water (place %s) the menu's items are the water's (wrong: %s)"
                  % (name, found.get(places_at[name]), wrong))
    print("the menu's items of the water:\n  " + "\n  ".join(table))


def run_water_items(ctx):
    """The menu's items of the water on every way to the water."""
    # Each way starts on the main menu, where the items of the water are
    # greyed (Clock, Conditions; Main Menu) or enabled (Quick Fish); on the
    # water Go To, Information and File are opened by their keys and shot,
    # and each item read as enabled or greyed from its text's colour. The
    # trip saved and opened, the tournament and the career each follow the
    # ways before them in the same process, from the main menu.
    check_water_items(ctx, [
        ("water_trips", [("Quick Fish", QUICK_FISH, 4000, TO_MAIN_MENU),
                         ("Quick Start", QUICK_START, 7000, TO_MAIN_MENU),
                         ("Go Fishing, the maps", THROUGH_THE_MAPS, 16500, None),
                         ("back from Nav", BACK_FROM_NAVIGATION, 5000, None),
                         ("a trip opened again", SAVED_TRIP, 13000, TO_MAIN_MENU)]),
        ("water_tournaments", [("a tournament day", TOURNAMENT_DAY, 17000, TO_MAIN_MENU),
                               ("a career event", CAREER_EVENT, 16000, None)])])


# ---- the throttle's knob -------------------------------------------------------------------------

# The control panel's throttle: a click at its top runs full ahead, at its
# foot full astern.
THROTTLE_X, FULL_AHEAD_Y, FULL_ASTERN_Y, STOPPED_Y = 148, 405, 453, 432
KNOB = (158, 89, 67)


def knob_middle(p):
    """The middle row of the throttle's knob (its colour down the slot), or None."""
    ys = [y for y in range(398, 480) if p[y][THROTTLE_X] == KNOB]
    return (ys[0] + ys[-1]) // 2 if ys else None


def run_throttle_stops(ctx):
    """The throttle's knob after the boat is stopped: each motor x full ahead
    or astern x S or M (the motor changed)."""
    # Quick Fish; each case selects its motor (M when the other one is on),
    # runs the boat full ahead or astern by a click on the throttle (a shot),
    # then stops it by S or M. A shot after: the knob stands at the stop,
    # where the boat's throttle now is.
    cases = [("trolling", FULL_AHEAD_Y, "S"), ("trolling", FULL_ASTERN_Y, "S"), ("outboard", FULL_AHEAD_Y, "S"),
             ("outboard", FULL_ASTERN_Y, "S"), ("trolling", FULL_AHEAD_Y, "M"), ("outboard", FULL_ASTERN_Y, "M")]
    script, motor, shots = Script(15000), "trolling", []
    script.step(QUICK_FISH, 4000)
    for i, (wanted, y, stop) in enumerate(cases):
        if motor != wanted:
            script.step([(0, "key M")], 500)
            motor = wanted
        names = ("throttle%d_running" % i, "throttle%d_stopped" % i)
        script.step([(0, "click %d %d" % (THROTTLE_X, y)), (400, "move 400 200"), (800, "shot %s" % ctx.path(
            names[0] + ".bmp"))], 1000)
        script.step([(0, "key " + stop), (500, "shot %s" % ctx.path(names[1] + ".bmp"))], 700)
        if stop == "M":
            motor = "outboard" if motor == "trolling" else "trolling"
        shots.append(names)
    r = play(ctx, "throttle", script.lines + ["%d quit" % script.t, "%d key N" % (script.t + 200),
                                              "%d key Y" % (script.t + 400)])
    if r is None:
        return
    table = []
    for (motor, y, stop), (running, stopped) in zip(cases, shots):
        a, b = picture(ctx.path(running + ".bmp")), picture(ctx.path(stopped + ".bmp"))
        if a is None or b is None:
            check(False, "the throttle's shots were saved (%s)" % running)
            continue
        moved, after = knob_middle(a), knob_middle(b)
        way = "ahead" if y == FULL_AHEAD_Y else "astern"
        table.append("%-8s full %-6s stopped by %s: knob at %s, then %s" % (motor, way, stop, moved, after))
        check(moved is not None and abs(moved - STOPPED_Y) > 15, "%s, full %s: the knob leaves the stop (row %s)"
              % (motor, way, moved))
        check(after is not None and abs(after - STOPPED_Y) <= 2, "%s, full %s, stopped by %s: the knob stands at "
              "the stop (row %s, wanted %d)" % (motor, way, stop, after, STOPPED_Y))
    print("the throttle's knob:\n  " + "\n  ".join(table))


# ---- layouts ---------------------------------------------------------------------------------------

def dark_rows(p, x0, x1, y0, y1):
    """The rows of the box that hold dark ink (a text's)."""
    return [y for y in range(y0, y1) if any(max(p[y][x]) < 90 for x in range(x0, x1))]


def check_sounder_title(p, what):
    """The depth sounder's title stands whole above its white chart."""
    chart = [y for y in range(20, 200) if all(min(p[y][x]) >= 240 for x in range(20, 120, 4))]
    if not chart:
        check(False, "%s: the depth sounder's chart is up" % what)
        return
    ink = dark_rows(p, 40, 160, chart[0] - 24, chart[0])
    check(len(ink) >= 9 and ink[-1] <= chart[0] - 3, "%s: the depth sounder's title stands whole above its chart "
          "(its ink on rows %s, the chart from row %d)" % (what, ink, chart[0]))


def run_layouts(ctx):
    """The depth sounder's title, the photo map's buttons, the final
    standings' prize column; in a window the save screen and the navigation
    screen's sounder."""
    # Headless: a new tournament of one day (Single Player, Tournament, New
    # Tournament, the player's OK, Fish, Start, Start, Continue, Launch): its
    # photo map (a shot), Done; on the water D opens the depth sounder (a
    # shot) and closes it; Nav, then Go To, Weigh-In (Up from the bottom)
    # and Yes travel to the weigh-in: the final standings (a shot). The
    # photo map's row of buttons stands on one line (Waypoints' and
    # Weigh-In's left edges alike, row by row), the sounder's title above
    # its chart, the standings' PRIZE heading and prize box within the list
    # (right of it the screen's background, as beyond the list).
    names = ("photo_map", "sounder", "final")
    paths = {name: ctx.path("layout_%s.bmp" % name) for name in names}
    script = Script(15000)
    script.step([(dt, event) for dt, event in TOURNAMENT_DAY if not event.startswith("shot")] +
                [(15300, "shot %(photo_map)s")], 17500)
    script.step([(0, "key D"), (1000, "shot %(sounder)s"), (1100, "key D")], 1500)
    at = script.step([(0, "click 60 460"), (1500, "key ALT"), (1700, "key G"), (1900, "key UP"), (2100, "key RETURN"),
                      (2300, "key Y"), (4000, "shot %(final)s"), (4000, "net")], 4200)
    r = play(ctx, "layouts", [line % paths for line in script.lines] + ["%d quit" % script.t])
    found = places(r.stdout) if r is not None else {}
    check(found.get(at + 4000) == (0, 25500), "the weigh-in's final standings are up (place %s)"
          % (found.get(at + 4000),))
    shots = {name: picture(path) for name, path in paths.items()}
    if None in shots.values():
        check(False, "the layouts' shots were saved (%s)" % sorted(n for n, p in shots.items() if p is None))
        return
    photo, final = shots["photo_map"], shots["final"]
    waypoints, weigh_in = [photo[y][262] for y in range(425, 478)], [photo[y][382] for y in range(425, 478)]
    check(waypoints == weigh_in, "the photo map's Weigh-In stands on the line of Waypoints (their left edges %s)"
          % ("alike" if waypoints == weigh_in else "differ"))
    check_sounder_title(shots["sounder"], "on the water")
    beyond = [(y, x) for y in list(range(66, 84)) + list(range(402, 422)) for x in range(622, 636)
              if final[y][x] != final[y][638]]
    check(not beyond, "the final standings' PRIZE heading and prize box end within the list (%d pixels beyond it)"
          % len(beyond))
    # In a window, where the bar lies above the screen: Quick Fish; File,
    # Save, the player's name and OK: the save screen (a shot), Esc; Nav:
    # the navigation screen (a shot). The save screen covers the screen to
    # its foot, no row of the control panel under it; the navigation
    # screen's sounder shows its temperature line as whole as its depth
    # line, above the map's panel.
    names = ("save", "navigation")
    paths = {name: ctx.path("window_%s.bmp" % name) for name in names}
    script = Script(15000)
    script.step([(0, "pace 20")] + QUICK_FISH, 4000)
    script.step([(0, "key ALT"), (200, "key F"), (400, "key S"), (1000, "key S"), (1100, "key A"), (1200, "key M"),
                 (1500, "click 260 349"), (3000, "shot %(save)s"), (3100, "key ESCAPE")], 4000)
    script.step([(0, "click 60 459"), (2500, "shot %(navigation)s")], 2600)
    text = "".join("%s\n" % (line % paths) for line in script.lines + ["%d quit" % script.t,
                                                                       "%d key N" % (script.t + 200),
                                                                       "%d key Y" % (script.t + 400)])
    r = run_in_window([ctx.exe, "--script", ctx.script("window.txt", text), ctx.game("window")], ctx.env,
                      "the layouts in a window")
    check(r is not None and r.returncode == 0, "the layouts in a window: the run exits 0 (%s)"
          % (None if r is None else r.returncode))
    shots = {name: picture(path) for name, path in paths.items()}
    if None in shots.values():
        check(False, "the layouts' window shots were saved")
        return
    save, navigation = shots["save"], shots["navigation"]
    foot = len(save) - 12
    panel = sum(1 for y in range(foot, len(save)) for x in range(0, 640, 4) if tan(*save[y][x]))
    check(panel == 0, "in a window the save screen covers the screen to its foot (%d points of the control panel "
          "under it)" % panel)
    # The sounder's read-outs below its chart, 115 and 129 rows lower: the
    # depth's and the temperature's ink rows.
    chart = [y for y in range(0, 240) if all(min(navigation[y][x]) >= 240 for x in range(20, 120, 4))]
    top = chart[0] if chart else 0
    depth = dark_rows(navigation, 122, 170, top + 115, top + 129)
    temperature = dark_rows(navigation, 122, 170, top + 129, top + 142)
    check(len(depth) >= 7 and len(temperature) >= 7, "in a window the navigation screen's sounder shows its "
          "temperature line whole, as its depth line (ink on %d rows, the depth's on %d)"
          % (len(temperature), len(depth)))


# Every run, where it goes and its rough cost (seconds under the sanitizers).
RUNS = [
    Run("menu_titles", run_menu_titles, EVERY_BUILD, 130),
    Run("menu_titles_in_a_window", run_menu_titles_in_a_window, OPTIMISED, 150),
    Run("water_items", run_water_items, OPTIMISED, 220),
    Run("throttle_stops", run_throttle_stops, EVERY_BUILD, 65),
    Run("layouts", run_layouts, OPTIMISED, 135),
]

if __name__ == "__main__":
    sys.exit(main(RUNS))
