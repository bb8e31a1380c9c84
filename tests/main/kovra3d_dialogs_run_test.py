#!/usr/bin/env python3
"""The dialogs a player types into and the lists a player picks from, played
by the mouse and the keys the way a player finishes each: one table of cases
a run, each case a step of one script (headless) or of one window driven by
the machine's own keys and pointer (xdotool). Each run is a CTest test of its
own (kovra3d_run.NAME), as those of kovra3d_run_test.py.

Usage: kovra3d_dialogs_run_test.py KOVRA3D MKDATA --run NAME|all [--optimised]
       kovra3d_dialogs_run_test.py --list Debug|Release
"""

import os
import re
import subprocess
import sys

import kovra3d_net_run_test as net_run
from kovra3d_devices_run_test import NET_LINE, play_by_hand
from kovra3d_run_test import script_rows
from runlib import EVERY_BUILD, HANG_GUARD, OPTIMISED, Run, check, main, run

# The two copies' run reports through this run's checks.
net_run.check = check

# Where the script finds the game's controls (points of the 640 x 480 screen).
QUICK_FISH = ["ALT", "G", "Q"]
# The player information dialog (360 x 280, centred): the Name and City
# fields, OK and Cancel.
INFO_NAME, INFO_CITY, INFO_OK, INFO_CANCEL = (370, 157), (370, 193), (260, 348), (380, 348)
# The save screen: the description field, Save and Cancel.
SAVE_FIELD, SAVE_BUTTON, SAVE_CANCEL = (320, 374), (430, 435), (550, 435)
# The photo map's Waypoints button; the waypoint list's Add, Go, Delete and
# its first row; the name entry's field, OK and Cancel.
MAP_WAYPOINTS = (310, 455)
WAYPOINT_ADD, WAYPOINT_GO, WAYPOINT_DELETE, WAYPOINT_ROW = (410, 144), (410, 184), (410, 224), (250, 138)
WAYPOINT_CANCEL = (410, 364)
NAME_FIELD, NAME_OK, NAME_CANCEL = (320, 230), (250, 280), (390, 280)
# The main menu's Multiplayer; the hub's Modem and Local Network; the network
# and modem screens' Back; the modem screen's first number ("Dial New
# Number") and Dial; the phone number's field, OK and Cancel.
MULTIPLAYER, HUB_MODEM, HUB_LOCAL = (320, 170), (320, 160), (320, 220)
NET_BACK, MODEM_ROW, MODEM_DIAL = (500, 416), (200, 188), (500, 196)
PHONE_FIELD, PHONE_OK, PHONE_CANCEL = (320, 235), (265, 281), (375, 281)
NETWORK_SCREEN, HUB_SCREEN = 27400, 25200
# The network screen's Fishing Trip toggle, Refresh, Join and Host and its
# list's first game; the lake screen's Fish, the conditions' Start, the
# photo map's Done and the navigation screen's Fishing.
NET_TRIP, NET_REFRESH, NET_JOIN, NET_HOST, SESSION_ROW = (465, 96), (500, 196), (500, 246), (500, 296), (110, 188)
NAV_FISHING = (62, 463)
# The large chat window (440 x 300, centred): its line, Send, the close box,
# the switch to the small form, Ignore and its list's first two players;
# the small one (420 x 44): its line, Send, the close box and the switch to
# the large form.
# The program menu's Information and its Chat.
INFORMATION, CHAT_ITEM = (354, 12), (350, 32)
CHAT_LINE, CHAT_SEND, CHAT_CLOSE, CHAT_SMALL = (265, 366), (480, 366), (516, 107), (476, 107)
CHAT_IGNORE, CHAT_PLAYER, CHAT_OTHER = (480, 292), (473, 131), (473, 147)
SMALL_LINE, SMALL_SEND, SMALL_CLOSE, SMALL_LARGE = (261, 240), (435, 240), (510, 240), (478, 240)
# The main menu's Single Player, its Go Fishing and the lake screen's Load a
# Trip; the open screen's second row (a trip under its player's name) and Open.
SINGLE_PLAYER, GO_FISHING, LOAD_TRIP = (320, 126), (320, 136), (320, 271)
TRIP_ROW, OPEN_BUTTON = (200, 104), (430, 435)
# Single Player's Tournament and Career; their New and Load buttons; the
# lake screen's first lake and its Fish button; Go Fishing's Choose a Lake;
# the first options' Start (and the career schedule's Continue), the
# conditions' Start, the rules' Continue, the day's Launch and the photo
# map's Done; the Delete screen's Delete and Close.
TOURNAMENT, CAREER, NEW_EVENT, LOAD_EVENT = (320, 180), (320, 224), (320, 205), (320, 249)
LAKE_ROW, LAKE_FISH, CHOOSE_LAKE = (165, 68), (100, 446), (320, 227)
OPTIONS_START, CONDITIONS_START, RULES_CONTINUE, LAUNCH, MAP_DONE = (430, 434), (540, 446), (550, 434), (320, 436), \
    (570, 454)
DELETE_BUTTON, DELETE_CLOSE = (430, 385), (550, 385)
# The save screen's list of the player's games: the first game's row.
SAVE_ROW = (200, 96)
# The hall of fame's species button, its drop-down list's rows (one a
# species group, 16 pixels high) and its Close.
HALL_SPECIES, HALL_CLOSE = (140, 73), (570, 445)
def hall_row(n):
    return (140, 94 + 16 * n)
LAKE_SCREEN, CONDITIONS_SCREEN = 25800, 26200


class Timeline:
    """A script built step by step: each line at the running time, which
    moves on by the step's wait."""

    def __init__(self, start):
        self.t, self.lines = start, []

    def add(self, line, wait=200):
        self.lines.append("%d %s" % (self.t, line))
        self.t += wait

    def click(self, point, wait=200):
        self.add("click %d %d" % point, wait)

    def keys(self, keys, wait=100):
        for k in keys:
            self.add("key %s" % k, wait)

    def text(self):
        return "\n".join(self.lines) + "\n"


def letters(word):
    return [c.upper() for c in word]


def play(ctx, game, timeline, what):
    """Plays the timeline headless on the game; its stdout, or "" when the
    run did not end with 0."""
    script = ctx.script(what.replace(" ", "_") + ".txt", timeline.text())
    try:
        r = run(ctx.exe, ["--headless", "--script", script, game], ctx.env, timeout=HANG_GUARD)
    except subprocess.TimeoutExpired:
        check(False, "the %s run ends" % what)
        return ""
    check(r.returncode == 0, "the %s run exits 0 (got %d; stderr %s)" % (what, r.returncode, r.stderr[-400:]))
    return r.stdout if r.returncode == 0 else ""


def saved_descriptions(game, player):
    """The descriptions of the player's saved trips in the game's folder."""
    found = []
    folder = os.path.join(game, "SaveGames")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if name.upper().endswith(".FRE"):
            with open(os.path.join(folder, name), "rb") as f:
                m = re.search(b"\0" + player.encode() + b"\0([^\0]*)\0", f.read()[:96])
            if m:
                found.append(m.group(1).decode("latin-1"))
    return found


# ---- the dialogs with a text field --------------------------------------------------------------

# Each way a player finishes a dialog with a text field: whether the field is
# clicked before the typing, the keys after it, the button clicked then, and
# whether what was typed is kept. Where the field has the keys when the
# dialog opens, a way without a click types at once: the letters 10 ms apart
# from the key that opened the dialog, while it opens.
FINISHES = [
    # (way, click the field first, keys after the typing, button clicked after them, kept)
    ("click the field, type, click OK", True, [], "ok", True),
    ("type, Return", False, ["RETURN"], None, True),
    ("type, Tab, then OK", False, ["TAB"], "ok", True),
    ("type, Cancel", False, [], "cancel", False),
    ("type, Esc", False, ["ESCAPE"], None, False),
    # The letters 10 ms apart and OK clicked 10 ms after the last: the
    # frames take the keys one a frame (a key and its letter two), the click
    # comes before they have.
    ("type, click OK at once", False, [], "ok at once", True),
]


def finish(tl, field, ok, cancel, word, click_field, keys, button, clear=0):
    """One way of finishing a dialog: `clear` Backspaces rub out what the
    field held before the click's typing."""
    if click_field:
        tl.t += 800
        tl.click(field)
        tl.keys(["END"] + ["BACK"] * clear)
    if button == "ok at once":
        tl.keys(letters(word), wait=10)
        tl.click(ok, wait=300)
        button = None
    elif click_field:
        tl.keys(letters(word))
    else:
        tl.keys(letters(word), wait=10)
        # The click after them waits until the frames have taken the last.
        tl.t += 100 * len(word)
    tl.t += 300
    tl.keys(keys, wait=300)
    if button is not None:
        tl.click(ok if button == "ok" else cancel, wait=300)
    tl.t += 1200


def run_dialog_entries(ctx):
    """The player information, the save screen and the waypoint name entry,
    each finished in every way a player does it."""
    # One trip (Quick Fish) for a player never named. Information, Player
    # Info, one way each (the Name has the keys at the opening and what is
    # typed replaces it; the click types into City), then opened again to
    # read what it kept, and closed with Esc. File, Save the same way (the
    # description has the keys at the opening, the proposal selected). The
    # lake map's Waypoints, Add: the name entry opens without the keys, each
    # way starts with a click on its field; a waypoint saved is deleted
    # again, so that Add stays open at the boat's spot.
    game = ctx.game("entries")
    tl = Timeline(15000)
    tl.keys(QUICK_FISH, wait=200)
    tl.t = 19000

    info_words = ["kim", "ely", "ann", "zed", "zoe", "bea"]
    for i, (way, click_field, keys, button, _) in enumerate(FINISHES):
        tl.keys(["ALT", "I", "P"], wait=200)
        tl.t -= 190
        finish(tl, INFO_CITY, INFO_OK, INFO_CANCEL, info_words[i], click_field, keys, button)
        tl.keys(["ALT", "I", "P"], wait=200)
        tl.t += 800
        tl.add("rows 21003", 0)
        tl.add("rows 21004", 100)
        tl.add("key ESCAPE", 1000)

    save_words = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot"]
    for i, (way, click_field, keys, button, _) in enumerate(FINISHES):
        tl.keys(["ALT", "F", "S"], wait=200)
        tl.t -= 190
        finish(tl, SAVE_FIELD, SAVE_BUTTON, SAVE_CANCEL, save_words[i], click_field, keys, button, clear=30)

    tl.keys(["ALT", "G", "L"], wait=300)
    tl.t += 1500
    tl.click(MAP_WAYPOINTS, wait=1500)
    waypoint_words = ["cove", "dock", "reef", "bay", "pier", "isle"]
    for i, (way, _, keys, button, _) in enumerate(FINISHES):
        tl.click(WAYPOINT_ADD, wait=400)
        finish(tl, NAME_FIELD, NAME_OK, NAME_CANCEL, waypoint_words[i], True, keys, button)
        tl.add("rows 27705", 100)
        tl.click(WAYPOINT_DELETE, wait=800)
    tl.add("quit", 200)
    tl.keys(["N", "Y"], wait=200)
    out = play(ctx, game, tl, "dialog entries")

    # The player information: opened again after each way, its Name and
    # City are what that way kept.
    names, cities = script_rows(out, 21003), script_rows(out, 21004)
    check(len(names) == len(FINISHES) and len(cities) == len(FINISHES) and None not in names + cities,
          "the player information opened again after each way (%s, %s)" % (names, cities))
    name, city = None, ""
    if len(names) == len(FINISHES) and None not in names + cities:
        for i, (way, click_field, _, _, kept) in enumerate(FINISHES):
            if kept and click_field:
                city = info_words[i]
            elif kept:
                name = info_words[i]
            got = (names[i][0], cities[i][0])
            check(got[1] == city and (name is None or got[0] == name),
                  "player information, %s: %s (Name %r, City %r; expected %s, %r)"
                  % (way, "kept" if kept else "cancelled", got[0], got[1], name or "the first name", city))

    # The save screen: the trips saved, as typed; none for Cancel and Esc.
    saved = saved_descriptions(game, name or "")
    for i, (way, _, _, _, kept) in enumerate(FINISHES):
        check((save_words[i] in saved) == kept, "save screen, %s: %s (%s's trips saved %s)"
              % (way, "saved" if kept else "cancelled", name, saved))
    check(len(saved) == sum(1 for f in FINISHES if f[4]), "only the trips saved are on the disk (%s)" % saved)

    # The waypoint name entry: the list after each, with the new waypoint
    # when it was saved.
    lists = script_rows(out, 27705)
    check(len(lists) == len(FINISHES), "the waypoint list was there after each name entry (%s)" % lists)
    for i, (way, _, _, _, kept) in enumerate(FINISHES[:len(lists)]):
        expected = [waypoint_words[i]] if kept else []
        check(lists[i] == expected, "Save Waypoint (its field clicked first), %s: %s (the list %s)"
              % (way, "saved" if kept else "cancelled", lists[i]))


def run_multiplayer_entries(ctx):
    """The player information the multiplayer hub asks for and the modem's
    phone number, each finished in every way a player does it, and the
    modem's list of numbers picked in every way."""
    # Multiplayer, then for each way the hub's Local Network: the player
    # information, a name required, opens with the name kept before (read
    # first); the ways in which a name is typed come first (the click types
    # into City). OK goes on to the network screen, whose Back comes back to
    # the hub; Cancel and Esc stay on it. At the end the information opens
    # once more to read what was kept, and Esc closes it.
    game = ctx.game("multiplayer")
    tl = Timeline(15000)
    tl.click(MULTIPLAYER, wait=1500)
    ways = FINISHES[1:] + FINISHES[:1]
    words = ["kim", "ely", "ann", "zed", "bea", "cy"]
    for i, (way, click_field, keys, button, kept) in enumerate(ways + [(None, False, [], None, False)]):
        tl.click(HUB_LOCAL, wait=1200)
        tl.add("rows 21003", 0)
        tl.add("rows 21004", 100)
        if way is None:
            tl.add("key ESCAPE", 1000)
            break
        finish(tl, INFO_CITY, INFO_OK, INFO_CANCEL, words[i], click_field, keys, button)
        tl.add("net", 100)
        if kept:
            tl.click(NET_BACK, wait=1500)
    # The hub's Modem and OK to the information: the modem screen. Its first
    # number picked each way: the phone number opens when it is dialled (Esc
    # closes it). Then the phone number finished each way: a number given
    # starts the dialling (the list emptied while it waits for the other
    # side); Back and the hub's Modem again for the next.
    tl.click(HUB_MODEM, wait=1200)
    tl.click(INFO_OK, wait=2000)
    for way, clicks, apart, press_button, acted in PICKS:
        pick(tl, MODEM_ROW, MODEM_DIAL, clicks, apart, press_button)
        tl.add("rows 27803", 100)
        if acted:
            tl.add("key ESCAPE", 1000)
    numbers = ["5551", "5552", "5553", "5554", "5555", "5556"]
    for i, (way, click_field, keys, button, kept) in enumerate(FINISHES):
        tl.click(MODEM_ROW, wait=300)
        tl.click(MODEM_DIAL, wait=1000)
        finish(tl, PHONE_FIELD, PHONE_OK, PHONE_CANCEL, numbers[i], click_field, keys, button)
        tl.add("rows 27211", 100)
        if kept:
            tl.click(NET_BACK, wait=1500)
            tl.click(HUB_MODEM, wait=1200)
            tl.click(INFO_OK, wait=2000)
    tl.add("quit", 200)
    tl.keys(["Y"], wait=200)
    out = play(ctx, game, tl, "multiplayer entries")

    # The information: the name it opens with is the one the way before
    # kept; the screen after each way the network screen when kept.
    names, cities = script_rows(out, 21003), script_rows(out, 21004)
    screens = [int(m.group(2)) for m in NET_LINE.finditer(out)]
    check(len(names) == len(ways) + 1 and len(cities) == len(ways) + 1 and None not in names + cities and
          len(screens) == len(ways), "the player information opened each time (%s, %s, screens %s)"
          % (names, cities, screens))
    if len(names) == len(ways) + 1 and len(cities) == len(ways) + 1 and None not in names + cities:
        name, city = "", ""
        for i, (way, click_field, _, _, kept) in enumerate(ways):
            if kept and click_field:
                city = words[i]
            elif kept:
                name = words[i]
            got = (names[i + 1][0] if names[i + 1] else "", cities[i + 1][0] if cities[i + 1] else "")
            on = screens[i] if i < len(screens) else None
            check(got == (name, city) and on == (NETWORK_SCREEN if kept else HUB_SCREEN),
                  "player information from Multiplayer, %s: %s (Name %r, City %r, then screen %s; expected %r, "
                  "%r, screen %d)" % (way, "kept" if kept else "cancelled", got[0], got[1], on, name, city,
                                      NETWORK_SCREEN if kept else HUB_SCREEN))

    dialogs = script_rows(out, 27803)
    check(len(dialogs) == len(PICKS), "a rows line after each pick on the modem's numbers (%s)" % dialogs)
    for (way, _, _, _, acted), shown in zip(PICKS, dialogs):
        check((shown is not None) == acted, "the modem's numbers, %s: %s (the phone number %s)"
              % (way, "the phone number opens" if acted else "the number is only chosen",
                 "open" if shown is not None else "not open"))
    lists = script_rows(out, 27211)
    check(len(lists) == len(FINISHES), "the modem's list after each phone number (%s)" % lists)
    for (way, _, _, _, kept), shown in zip(FINISHES, lists):
        check((shown == []) == kept, "phone number, %s: %s (the numbers listed %s)"
              % (way, "dialled" if kept else "cancelled", shown))


# ---- the lists a player picks from -------------------------------------------------------------

# Each way a player picks a row: a click on it and then the list's button, or
# a double click on it at the intervals a hand makes them; a single click
# alone only chooses the row.
PICKS = [
    # (way, clicks on the row and the ms between them, the button after them, the row is acted on)
    ("click the row, then the button", 1, 0, True, True),
    ("double click, 40 ms apart", 2, 40, False, True),
    ("double click, 150 ms apart", 2, 150, False, True),
    ("double click, 300 ms apart", 2, 300, False, True),
    ("one click alone", 1, 0, False, False),
]


def pick(tl, row, button, clicks, apart, press_button):
    tl.click(row, wait=apart if clicks == 2 else 500)
    if clicks == 2:
        tl.click(row, wait=500)
    if press_button:
        tl.click(button, wait=500)
    tl.t += 2000


def run_list_picks(ctx):
    """The saved trips of Load a Trip and the lake's waypoints, each row
    picked in every way a player picks it."""
    # Quick Fish; File, Save "alpha" (a trip to open). Then for each way, from
    # the main menu (Go To, Main Menu, No to saving the trip): Single Player, Go Fishing, Load a
    # Trip, the trip's row; the game is on the water when the trip opened,
    # else the list is closed with Cancel. Then on the water the lake map's
    # Waypoints, Add "cove": for each way the waypoint list, its row; the
    # list closes when the boat went to the waypoint, else Cancel closes it.
    game = ctx.game("picks")
    tl = Timeline(15000)
    tl.keys(QUICK_FISH, wait=200)
    tl.t = 19000
    tl.keys(["ALT", "F", "S"], wait=1200)
    tl.keys(letters("alpha") + ["RETURN"], wait=100)
    tl.t += 1500
    for way, clicks, apart, press_button, acted in PICKS:
        # No to saving the trip, when the game asks.
        tl.keys(["ALT", "G", "M"], wait=1500)
        tl.add("key N", 1000)
        tl.click(SINGLE_PLAYER, wait=1400)
        tl.click(GO_FISHING, wait=1000)
        tl.click(LOAD_TRIP, wait=1000)
        pick(tl, TRIP_ROW, OPEN_BUTTON, clicks, apart, press_button)
        tl.add("net", 100)
        if not acted:
            tl.click(SAVE_CANCEL, wait=1000)
    tl.keys(["ALT", "G", "Q"], wait=4000)
    tl.keys(["ALT", "G", "L"], wait=1500)
    tl.click(MAP_WAYPOINTS, wait=1500)
    tl.click(WAYPOINT_ADD, wait=800)
    tl.click(NAME_FIELD)
    tl.keys(letters("cove") + ["RETURN"], wait=200)
    tl.click(WAYPOINT_CANCEL, wait=1000)
    for way, clicks, apart, press_button, acted in PICKS:
        tl.click(MAP_WAYPOINTS, wait=1500)
        pick(tl, WAYPOINT_ROW, WAYPOINT_GO, clicks, apart, press_button)
        tl.add("rows 27705", 100)
        if not acted:
            tl.click(WAYPOINT_CANCEL, wait=1000)
    tl.add("quit", 200)
    tl.keys(["N", "Y"], wait=200)
    out = play(ctx, game, tl, "list picks")

    fishing = [int(m.group(1)) for m in NET_LINE.finditer(out)]
    check(len(fishing) == len(PICKS), "a net line after each pick on the saved trips (%s)" % fishing)
    for (way, _, _, _, acted), on_water in zip(PICKS, fishing):
        check(on_water == int(acted), "Load a Trip, %s: the trip %s (fishing %d)"
              % (way, "opens" if acted else "is only chosen", on_water))
    lists = script_rows(out, 27705)
    check(len(lists) == len(PICKS), "a rows line after each pick on the waypoints (%s)" % lists)
    for (way, _, _, _, acted), shown in zip(PICKS, lists):
        check((shown is None) == acted, "the waypoint list, %s: %s (the list %s)"
              % (way, "the boat goes there" if acted else "the waypoint is only chosen", shown))


def run_saved_list_picks(ctx):
    """The saved tournaments and careers, the lakes, the Delete screen's
    list, the save screen's and the hall of fame's species, each row picked
    in every way a player picks it."""
    # A tournament (Single Player, Tournament, New Tournament, the player
    # "sam", the first lake, the options' Start, the conditions' Start, the
    # rules' Continue, Launch, Done) saved on the water as "tour"; a career
    # the same way (its schedule's Continue after the options) saved as
    # "car". Then from the main menu (Go To, Main Menu, No to saving) for
    # each way: Load a Tournament, its row; Load a Career, its row (the game
    # is on the water when it opened, else Cancel closes the list); Go
    # Fishing's Choose a Lake, the first lake (the conditions come when it
    # was chosen for the trip). Last, on the water of Quick Fish, File,
    # Delete, Career for each way (the one that deletes last): the question
    # whether to delete it answered Yes, the list closes with nothing left;
    # else Close closes it.
    game = ctx.game("saved_picks")
    tl = Timeline(15000)

    def to_water(kind, schedule):
        tl.click(SINGLE_PLAYER, wait=1400)
        tl.click(kind, wait=1000)
        tl.click(NEW_EVENT, wait=1000)
        if kind == TOURNAMENT:
            tl.keys(letters("sam"), wait=100)
        tl.click(INFO_OK, wait=2000)
        if kind == TOURNAMENT:
            tl.click(LAKE_FISH, wait=3000)
        tl.click(OPTIONS_START, wait=2200)
        if schedule:
            tl.click(RULES_CONTINUE, wait=2000)
        tl.click(CONDITIONS_START, wait=2000)
        tl.click(RULES_CONTINUE, wait=2000)
        tl.click(LAUNCH, wait=2000)
        tl.click(MAP_DONE, wait=2500)

    def save(name):
        # The description proposed is selected: the name typed replaces it.
        tl.keys(["ALT", "F", "S"], wait=300)
        tl.t += 600
        tl.keys(letters(name), wait=100)
        tl.click(SAVE_BUTTON, wait=1500)

    def main_menu():
        tl.keys(["ALT", "G", "M"], wait=300)
        tl.t += 1000
        tl.add("key N", 1000)

    to_water(TOURNAMENT, False)
    save("tour")
    main_menu()
    to_water(CAREER, True)
    save("car")
    for kind in (TOURNAMENT, CAREER):
        for way, clicks, apart, press_button, acted in PICKS:
            main_menu()
            tl.click(SINGLE_PLAYER, wait=1400)
            tl.click(kind, wait=1000)
            tl.click(LOAD_EVENT, wait=1000)
            pick(tl, TRIP_ROW, OPEN_BUTTON, clicks, apart, press_button)
            tl.add("net", 100)
            if not acted:
                tl.click(SAVE_CANCEL, wait=1000)
    for way, clicks, apart, press_button, acted in PICKS:
        main_menu()
        tl.click(SINGLE_PLAYER, wait=1400)
        tl.click(GO_FISHING, wait=1000)
        tl.click(CHOOSE_LAKE, wait=2500)
        pick(tl, LAKE_ROW, LAKE_FISH, clicks, apart, press_button)
        tl.add("net", 100)
    main_menu()
    tl.keys(QUICK_FISH, wait=200)
    tl.t += 4000
    # Only Delete deletes: a double click on the Delete screen's list only
    # chooses the row.
    deletes = [(way, clicks, apart, press_button, press_button) for way, clicks, apart, press_button, _ in
               PICKS[1:] + PICKS[:1]]
    for way, clicks, apart, press_button, acted in deletes:
        tl.keys(["ALT", "F", "D", "C"], wait=300)
        tl.t += 1200
        pick(tl, TRIP_ROW, DELETE_BUTTON, clicks, apart, press_button)
        if acted:
            tl.add("key Y", 1500)
        tl.add("rows 18004", 100)
        if not acted:
            tl.click(DELETE_CLOSE, wait=1000)
    # Then File, Save, "one": the trip saved; for each way File, Save and
    # the saved trip's row in the save screen's list: its description comes
    # into the field, and Save writes the trip over it; else Cancel.
    save("one")
    for way, clicks, apart, press_button, acted in PICKS:
        tl.keys(["ALT", "F", "S"], wait=300)
        tl.t += 900
        pick(tl, SAVE_ROW, SAVE_BUTTON, clicks, apart, press_button)
        tl.add("rows 18058", 100)
        if not press_button:
            tl.click(SAVE_CANCEL, wait=1000)
    # Go To, Hall of Fame: its species list dropped down by its button and a
    # species picked each way (a row of its own each); the list dropped
    # again shows the species the hall shows chosen, and is closed again.
    # The list has no button: a click on a row picks it.
    hall_picks = [p for p in PICKS if not p[3]]
    tl.keys(["ALT", "G", "H"], wait=300)
    tl.t += 1500
    for n, (way, clicks, apart, _, _) in enumerate(hall_picks):
        tl.click(HALL_SPECIES, wait=800)
        pick(tl, hall_row(n + 1), None, clicks, apart, False)
        tl.click(HALL_SPECIES, wait=800)
        tl.add("rows 25775", 100)
        tl.click(HALL_SPECIES, wait=800)
    tl.click(HALL_CLOSE, wait=1000)
    tl.add("quit", 200)
    tl.keys(["N", "Y"], wait=200)
    out = play(ctx, game, tl, "saved list picks")

    seen = [(int(m.group(1)), int(m.group(2))) for m in NET_LINE.finditer(out)]
    check(len(seen) == 3 * len(PICKS), "a net line after each pick on the saved games and the lakes (%s)" % seen)
    if len(seen) == 3 * len(PICKS):
        for n, what in enumerate(("Load a Tournament", "Load a Career")):
            for (way, _, _, _, acted), (fishing, _) in zip(PICKS, seen[n * len(PICKS):]):
                check(fishing == int(acted), "%s, %s: the game %s (fishing %d)"
                      % (what, way, "opens" if acted else "is only chosen", fishing))
        for (way, _, _, _, acted), (_, screen) in zip(PICKS, seen[2 * len(PICKS):]):
            expected = CONDITIONS_SCREEN if acted else LAKE_SCREEN
            check(screen == expected, "Choose a Lake, %s: %s (screen %d, expected %d)"
                  % (way, "the lake's conditions" if acted else "the lake only chosen", screen, expected))
    lists = script_rows(out, 18004)
    check(len(lists) == len(deletes), "a rows line after each pick on the Delete screen (%s)" % lists)
    for (way, _, _, _, acted), shown in zip(deletes, lists):
        check((shown is None) == acted and (acted or len(shown) == 2),
              "File, Delete, Career, %s: %s (the list %s)"
              % (way, "asked and deleted" if acted else "only chosen", shown))
    fields = script_rows(out, 18058)
    check(len(fields) == len(PICKS), "a rows line after each pick on the save screen's list (%s)" % fields)
    for (way, _, _, press_button, _), shown in zip(PICKS, fields):
        check(shown == (None if press_button else ["one"]), "the save screen's list, %s: %s (the description %s)"
              % (way, "saved over it" if press_button else "its description chosen", shown))
    species = selected_rows(out, 25775)
    check(len(species) == len(hall_picks), "a rows line after each pick on the hall's species (%s)" % species)
    for n, ((way, _, _, _, _), chosen) in enumerate(zip(hall_picks, species)):
        check(chosen == [n + 1], "the hall of fame's species, %s: picked (the list dropped again shows %s, "
              "expected [%d])" % (way, chosen, n + 1))
    left = sorted(n[-3:].upper() for n in os.listdir(os.path.join(game, "SaveGames")) if not n.upper().endswith(".PLA"))
    check(left == ["FRE", "TOU"], "the tournament is kept, the career deleted and the trip saved over (%s)" % left)


def selected_rows(stdout, control):
    """The rows chosen at each of a script's `rows` lines of a list."""
    return [[int(n) for n in line.split(":", 2)[2].split()] for line in stdout.splitlines()
            if line.startswith("kovra3d: selected %d:" % control)]


def run_network_picks(ctx):
    """Two copies in a network trip: the joiner picks the host's game each
    way, types into the large and the small chat window each way, and picks
    a player of the chat's list each way."""
    sync = ctx.path("sync")
    os.makedirs(sync)
    at = {n: os.path.join(sync, n + ".bmp") for n in ("hosted", "on_water", "done")}
    # The host: the local network, the Fishing Trip toggle, Host, the first
    # lake, the conditions' Start, Done and Fishing; on the water it notes
    # the notices of the Messages window every 2 s while the joiner chats.
    host = (net_run.to_network_screen("HOST") + "21000 click %d %d\n24000 click %d %d\n25000 shot %s\n"
            "28000 click %d %d\n30000 click %d %d\n32000 click %d %d\n34000 click %d %d\n36000 wait %s\n"
            % (NET_TRIP + NET_HOST + (at["hosted"],) + LAKE_FISH + CONDITIONS_START + MAP_DONE + NAV_FISHING +
               (at["on_water"],)))
    host += "".join("%d net\n" % t for t in range(37000, 157000, 2000)) + "157100 wait %s\n158000 quit\n" % at["done"]
    # The joiner: the toggle, then the host's game in the refreshed list,
    # picked each way (the way that joins last); the conditions it is shown,
    # Start, Done and Fishing.
    tl = Timeline(21000)
    tl.click(NET_TRIP, wait=100)
    tl.add("wait %s" % at["hosted"], 400)
    tl.click(NET_REFRESH, wait=1500)
    # Only Join joins: a double click on the list only chooses the game.
    joins = [(way, clicks, apart, press_button, press_button) for way, clicks, apart, press_button, _ in
             PICKS[1:] + PICKS[:1]]
    for way, clicks, apart, press_button, acted in joins:
        pick(tl, SESSION_ROW, NET_JOIN, clicks, apart, press_button)
        tl.add("rows 27410", 100)
        tl.add("net", 100)
    tl.add("until %d" % net_run.CONDITIONS, 1000)
    tl.click(CONDITIONS_START, wait=2000)
    tl.click(MAP_DONE, wait=2000)
    tl.click(NAV_FISHING, wait=4000)
    tl.add("shot %s" % at["on_water"], 1000)
    # The chat, large then small: for each way Information, Chat (by the
    # mouse) opens the window (its line as the way before left it, read
    # first), and the way finishes it; Send or Return sends the line, the
    # close box or Esc keep it for the next.
    def open_chat():
        tl.click(INFORMATION, wait=500)
        tl.click(CHAT_ITEM, wait=1000)

    words = {"large": ["cove", "dock", "reef", "bay", "pier", "isle"],
             "small": ["alpha", "bravo", "kilo", "delta", "echo", "golf"]}
    for form, line, send, close in (("large", CHAT_LINE, CHAT_SEND, CHAT_CLOSE),
                                    ("small", SMALL_LINE, SMALL_SEND, SMALL_CLOSE)):
        for i, (way, click_field, keys, button, kept) in enumerate(FINISHES):
            open_chat()
            tl.add("rows %d" % (27310 if form == "large" else 27315), 100)
            finish(tl, line, send, close, words[form][i], click_field, keys, button)
        if form == "large":
            open_chat()
            tl.click(CHAT_SMALL, wait=1200)
            tl.click(SMALL_CLOSE, wait=1000)
    # The chat's players, large form: each way on the host's row, the
    # joiner's row clicked before it to take the choice away from it.
    open_chat()
    tl.click(SMALL_LARGE, wait=1500)
    for way, clicks, apart, press_button, acted in PICKS:
        tl.click(CHAT_OTHER, wait=600)
        pick(tl, CHAT_PLAYER, CHAT_IGNORE, clicks, apart, press_button)
        tl.add("rows 27308", 100)
    tl.add("shot %s" % at["done"], 1000)
    tl.add("quit", 100)
    guest = net_run.to_network_screen("JOE") + tl.text()
    out = net_run.run_copies(ctx.exe, ctx.mkdata, ctx.work, {"host": host, "guest": guest}, ())

    # The host's game: only the way with Join joins; each other way leaves
    # the joiner on the network screen with the game chosen.
    screens = [int(m.group(2)) for m in NET_LINE.finditer(out["guest"])]
    chosen = selected_rows(out["guest"], 27410)
    check(len(screens) >= len(joins) and len(chosen) == len(joins) - 1,
          "a rows and a net line after each pick on the network games (%s, %s)" % (screens, chosen))
    for (way, _, _, _, acted), screen, rows in zip(joins, screens, chosen + [None]):
        check((screen != NETWORK_SCREEN) == acted and (acted or rows == [0]),
              "the network games, %s: %s (screen %d, chosen %s)"
              % (way, "joined" if acted else "the game only chosen", screen, rows))

    # The chat: the lines the host was shown, in order, and the line each
    # opening of the joiner's window showed.
    shown = []
    for _, _, notices in net_run.net_states(out["host"]):
        for n in notices:
            if n.startswith("joe: ") and n[5:] not in shown:
                shown.append(n[5:])
    # Sent, the host is shown the line once, the letters of the way whole
    # at its end (a line kept before comes first when the way added to it);
    # kept, the window opens with it the next time.
    opened = {"large": script_rows(out["guest"], 27310), "small": script_rows(out["guest"], 27315)}
    sending = []
    for form in ("large", "small"):
        check(len(opened[form]) == len(FINISHES), "the %s chat window opened each time (%s)" % (form, opened[form]))
        for i, (way, _, _, _, sent) in enumerate(FINISHES):
            if sent:
                sending.append((form, way, words[form][i]))
            elif i + 1 < len(opened[form]):
                got = opened[form][i + 1][0] if opened[form][i + 1] else ""
                check(got.endswith(words[form][i]), "chat, %s form, %s: kept (the next opening shows %r)"
                      % (form, way, got))
    check(len(shown) == len(sending), "the host is shown one line for each way that sends (%s)" % shown)
    for (form, way, word), line in zip(sending, shown):
        check(line.endswith(word), "chat, %s form, %s: sent (the host shown %r)" % (form, way, line))

    # The chat's players: Ignore marks the host's row; the other ways
    # choose it alone.
    lists, chosen = script_rows(out["guest"], 27308), selected_rows(out["guest"], 27308)
    check(len(lists) == len(PICKS) and len(chosen) == len(PICKS),
          "a rows line after each pick on the chat's players (%s, %s)" % (lists, chosen))
    for (way, _, _, _, acted), rows, picked in zip(PICKS, lists, chosen):
        check(rows and rows[0] == "(I)host" and picked == [0],
              "the chat's players, %s: %s (the rows %s, chosen %s)"
              % (way, "the host ignored" if acted else "the host only chosen", rows, picked))


def run_picks_by_hand(ctx):
    """On Direct3D in a window (slow frames), by the machine's own keys and
    pointer: letters typed at once into the dialog that opens, letters
    typed and OK clicked at once, and a saved trip opened by a double click
    at each interval a hand makes one."""
    # Alt, G, Q go fishing; Alt, F, S and "kim" typed 5 ms apart at once: the
    # player information opens for a player never named and takes the three
    # letters; Return keeps the name and Return saves the trip as proposed.
    # Information, Player Info: "zoe" typed 5 ms apart over the name, the
    # pointer onto OK and a click at once (the frames have not yet taken the
    # letters). Then three times File, Open, Fishing Trip (No to saving the
    # trip) and a double click on the trip's row (xdotool's two clicks 40,
    # 150 and 300 ms apart): the list closes and the trip opens. The
    # script's clock runs no faster than the real one, so that the hand's
    # intervals are the game's.
    game = ctx.game("by_hand", settings=("HardwareFullScreen=0", "WindowDevice=2,0"))
    # The menu bar's rows above the screen in a window; a dialog is centred
    # on the window's client area, the bar's rows included, but one as tall
    # as the screen (the saved games' list) lies on the screen.
    bar = 18
    row = ["mousemove", "--window", "WINDOW", str(TRIP_ROW[0]), str(TRIP_ROW[1] + bar)]
    ok = ["mousemove", "--window", "WINDOW", str(INFO_OK[0]), str(INFO_OK[1] + bar // 2)]
    steps = [(15000, [["key", "alt", "g", "q"]]),
             (19000, [["key", "alt", "f", "s"], ["key", "--delay", "5", "k", "i", "m"]]),
             (20500, [["key", "Return"]]), (22000, [["key", "Return"]]),
             (23500, [["key", "alt", "i", "p"], ["key", "--delay", "5", "z", "o", "e"], ok, ["click", "1"]])]
    opens = 25500
    for i, apart in enumerate((40, 150, 300)):
        t = opens + 3000 * i
        # No to saving the trip opened before, when File, Open asks.
        answer = [["sleep", "1"], ["key", "n"]] if i > 0 else []
        steps += [(t, [["key", "alt", "f", "o", "f"]] + answer),
                  (t + 1500, [row, ["click", "--repeat", "2", "--delay", str(apart), "1"]])]
    steps.append((opens + 3000 * 3, []))
    what = "the picks by hand in a window"
    shots, _, code = play_by_hand(ctx, game, steps, what, pace=1)
    check(code == 0, "%s: the run exits 0 (got %s)" % (what, code))
    check(saved_descriptions(game, "kim") != [], "%s: the three letters typed at once into the dialog that opens "
          "all arrive (the trip saved for %s)" % (what, os.listdir(os.path.join(game, "SaveGames"))))
    with open(os.path.join(game, "Kovra3D.ini"), "rb") as f:
        names = re.findall(rb"\nName=([^\r\n]*)", f.read())
    check(names == [b"zoe"], "%s: the letters typed and OK clicked at once all arrive (the name kept %s)"
          % (what, names))
    if any(shots[i] is None for i in range(len(steps))):
        check(False, "%s: every step's shot was written" % what)
        return
    grey = lambda r, g, b: abs(r - g) < 6 and abs(g - b) < 6 and 40 < r < 100
    listed = lambda image: sum(1 for y in range(bar + 90, bar + 340, 10) for x in range(60, 580, 20)
                               if grey(*image[y][x])) > 400
    first = 6
    for i, apart in enumerate((40, 150, 300)):
        before, after = shots[first + 2 * i], shots[first + 1 + 2 * i]
        check(listed(before) and not listed(after), "%s: a double click %d ms apart on a saved trip opens it (the "
              "list shown before it %s, after it %s)" % (what, apart, listed(before), listed(after)))


RUNS = [
    Run("dialog_entries", run_dialog_entries, EVERY_BUILD, 60),
    Run("list_picks", run_list_picks, EVERY_BUILD, 60),
    Run("multiplayer_entries", run_multiplayer_entries, EVERY_BUILD, 60),
    Run("saved_list_picks", run_saved_list_picks, OPTIMISED, 60),
    Run("network_picks", run_network_picks, OPTIMISED, 60),
    Run("picks_by_hand", run_picks_by_hand, OPTIMISED, 40),
]

if __name__ == "__main__":
    sys.exit(main(RUNS))
