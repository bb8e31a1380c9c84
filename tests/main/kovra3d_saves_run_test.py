#!/usr/bin/env python3
"""Saved games played across processes: a trip, a two-day tournament and a
career saved on every screen where File > Save is enabled, each save opened
by a new copy of the game and played on to the day's weigh-in; the standings
opened on request from each screen that offers them and left by Continue; a
game left with or without saving, and what offers it for saving afterwards.
Each run is a CTest test of its own (kovra3d_run.NAME), as those of
kovra3d_run_test.py.

Usage: kovra3d_saves_run_test.py KOVRA3D MKDATA --run NAME|all [--optimised]
       kovra3d_saves_run_test.py --list Debug|Release
"""

import os
import re
import shutil
import sys

from runlib import EVERY_BUILD, OPTIMISED, Run, check, main, run

# The screen a script's "net" line names: the screen's id and whether the
# fishing view runs (the navigation screen and the water have no screen id).
SCREENS = {(26200, 0): "conditions", (25300, 0): "rules", (25600, 0): "launch", (13000, 0): "photo map",
           (0, 1): "water", (0, 0): "navigation", (25500, 0): "standings", (25650, 0): "status",
           (25550, 0): "career standings", (25400, 0): "schedule", (10000, 0): "main menu"}

# The moves of a game day: what the player clicks or types, and how long the
# screen it leads to takes to come up (the water draws its lake first).
WEIGH_IN = ("key ALT", "key G", "key UP", "key RETURN", "key Y")
MOVES = {
    "Start": (("click 540 446",), 1500),          # the conditions' Start
    "Rules": (("click 550 434",), 1500),          # the rules' Continue
    "Launch": (("click 320 436",), 1500),
    "Done": (("click 570 454",), 3000),           # the photo map's Done
    "Nav": (("click 60 460",), 1500),             # the control panel's Nav
    "Fishing": (("click 62 460",), 3000),         # the navigation screen's Fishing
    "Lake Map": (("key ALT", "key G", "key L"), 1500),
    "Weigh-In": (WEIGH_IN, 2500),                 # Go To, Weigh-In, Yes to the trip there
    "Continue": (("click 555 444",), 1500),       # the standings' and the career standings' Continue
    "Status": (("click 550 434",), 1500),         # the status' Continue
    "Options": (("click 430 434",), 1500),        # the career options' Start
    "Schedule": (("click 550 434",), 1500),       # the schedule's Continue
}
WATER_AND_WEIGH_IN = [("Launch", "photo map"), ("Done", "water"), ("Nav", "navigation"),
                      ("Weigh-In", "standings")]
# From a day's conditions to the next day's (day 1 has its rules), the
# weigh-in made from the navigation screen.
FIRST_DAY = [("Start", "rules"), ("Rules", "launch")] + WATER_AND_WEIGH_IN + \
            [("Continue", "status"), ("Status", "conditions")]
LATER_DAY = [("Start", "launch")] + WATER_AND_WEIGH_IN + [("Continue", "status"), ("Status", "conditions")]

# Where a game saved on a screen opens again: the screen itself when a saved
# game can resume there, else the one the player passed last that can.
RESUMES_ON = {"rules": "conditions", "launch": "conditions", "status": "standings",
              "career standings": "standings"}


class Steps:
    """A script built move by move, each event timed after the one before."""

    def __init__(self, start=15000):
        self.t, self.lines = start, []

    def do(self, gap, *events):
        for event in events:
            self.t += gap
            self.lines.append("%d %s" % (self.t, event))
            gap = 200
        return self

    def wait(self, ms):
        self.t += ms
        return self

    def move(self, name):
        events, settle = MOVES[name]
        self.do(100, *events).wait(settle)
        return self

    def text(self):
        return "".join(line + "\n" for line in self.lines + ["%d quit" % (self.t + 1000),
                                                             "%d key N" % (self.t + 1200),
                                                             "%d key Y" % (self.t + 1400)])


def screens_of(stdout):
    """The screens the script's net lines found, in order."""
    return [SCREENS.get((int(screen), int(fishing)), "screen %s fishing %s" % (screen, fishing))
            for fishing, screen in re.findall(r"^kovra3d: net at \d+: .* fishing (\d+) screen (\d+)$", stdout, re.M)]


def fish_of(stdout):
    """The fish and the ducks near the boat of each fish line, in order."""
    return [(int(f), int(d)) for f, d in
            re.findall(r"^kovra3d: fish at \d+: fish \d+ near (\d+) ducks \d+ near (\d+)$", stdout, re.M)]


def messages_of(stdout):
    return re.findall(r"^kovra3d: message at \d+: (.*)$", stdout, re.M)


def within_tenth(now, then):
    return abs(now - then) * 10 <= then


def save_here(steps, letter, named):
    """File, Save, the description `letter` and Save (the player's name
    first when the game has none), with the screen, the fish and the ducks
    written just before and the message box looked at just after."""
    steps.do(100, "net", "fish")
    steps.do(100, "key ALT", "key F", "key S")
    if not named:
        steps.do(600, "key S", "key A", "key M", "click 260 349").wait(800)
    steps.do(600, "key " + letter)
    steps.do(300, "click 430 435").wait(1200)
    steps.do(100, "message")


def play_path(steps, path, saves=(), named=True, opened=False):
    """Walks the path (moves and the screens they lead to), with a net line
    on every screen (the first not when the game was just opened, whose
    lines are written already) and a fish line on the water of an opened
    game; saves on the path's screens listed in `saves` (0 the screen before
    the first move). Returns the save letters."""
    letters = []
    for i, (move, screen) in enumerate([(None, None)] + path):
        if move is not None:
            steps.move(move)
        if i in saves:
            letters.append(chr(ord("A") + len(letters)))
            save_here(steps, letters[-1], named or len(letters) > 1)
        elif i > 0 or not opened:
            steps.do(100, "net")
        if opened and screen == "water":
            steps.do(100, "fish")
    return letters


def resume_table(ctx, kind, begin, path, saves, named, load):
    """The table of a game kind: begun by the events `begin` (which end on
    the path's first screen), walked along `path` with a save on each of its
    `saves` (indexes of path's screens, 0 the first); each save opened by a
    new copy of the game (the menus' events `load`) and played on from the
    screen it resumed on to the next weigh-in after the save (or to the
    path's end)."""
    screens = [screen for _, screen in path]
    moves = path[1:]
    game = ctx.game("resume_" + kind)
    steps = Steps()
    steps.do(200, *begin).wait(1500)
    letters = play_path(steps, moves, saves, named)
    r = run(ctx.exe, ["--headless", "--script", ctx.script("%s_save.txt" % kind, steps.text()), game], ctx.env)
    check(r.returncode == 0, "%s: the saving run exits 0 (got %d; stderr %s)" % (kind, r.returncode, r.stderr[-400:]))
    seen, fish, boxes = screens_of(r.stdout), fish_of(r.stdout), messages_of(r.stdout)
    check(seen == screens, "%s: the saving run goes %s (saw %s)" % (kind, " > ".join(screens), " > ".join(seen)))
    check(boxes == ["none"] * len(saves), "%s: every save closes without a message (%s)" % (kind, boxes))
    folder = os.path.join(game, "SaveGames")
    stash = ctx.path("stash_" + kind)
    os.mkdir(stash)
    files = {}
    for name in sorted(os.listdir(folder)):
        if name[-4:].upper() in (".FRE", ".TOU", ".CAR"):
            with open(os.path.join(folder, name), "rb") as f:
                head = f.read(120)
            for letter in letters:
                if (b"\0%s\0" % letter.lower().encode()) in head:  # typed without Shift
                    files[letter] = name
            shutil.move(os.path.join(folder, name), stash)
    check(sorted(files) == letters, "%s: each save was written (%s)" % (kind, files))
    results = []
    for n, (at, letter) in enumerate(zip(saves, letters)):
        saved_on = screens[at]
        resumed = RESUMES_ON.get(saved_on, saved_on)
        back = max(i for i in range(at + 1) if screens[i] == resumed)
        later = [i for i in range(at + 1, len(screens)) if screens[i] == "standings"]
        end = later[0] if later else len(screens) - 1
        case = "%s saved on the %s (step %d)" % (kind, saved_on, at)
        if letter not in files:
            continue
        shutil.move(os.path.join(stash, files[letter]), folder)
        steps = Steps()
        steps.do(200, *load).wait(1500)
        steps.do(100, "net", "fish", "message")
        way_on = moves[back:end]
        if resumed == "photo map":
            # The map a game opens on goes to the water by Done, as a
            # tournament day's does, also on a trip.
            way_on = [("Done", "water")] + way_on[[s for _, s in way_on].index("water") + 1:]
        play_path(steps, way_on, opened=True)
        r = run(ctx.exe, ["--headless", "--script", ctx.script("%s_open%d.txt" % (kind, n), steps.text()), game],
                ctx.env)
        shutil.move(os.path.join(folder, files[letter]), stash)
        check(r.returncode == 0, "%s: the opening run exits 0 (got %d; stderr %s)"
              % (case, r.returncode, r.stderr[-400:]))
        opened, opened_fish, opened_boxes = screens_of(r.stdout), fish_of(r.stdout), messages_of(r.stdout)
        wanted = [resumed] + [screen for _, screen in way_on]
        results.append("%s: opened on %s, %s fish and ducks near the boat (saved with %s), played on to %s"
                       % (case, opened[:1], opened_fish[:1], fish[n:n + 1], opened[-1:]))
        check(opened_boxes[:1] == ["none"], "%s: it opens without a message (%s)" % (case, opened_boxes))
        check(opened[:1] == [resumed], "%s: it opens on the %s (opened on %s)" % (case, resumed, opened[:1]))
        check(opened == wanted, "%s: it plays on %s (saw %s)" % (case, " > ".join(wanted), " > ".join(opened)))
        if opened_fish and n < len(fish):
            (now_fish, now_ducks), (then_fish, then_ducks) = opened_fish[0], fish[n]
            check(within_tenth(now_fish, then_fish) and within_tenth(now_ducks, then_ducks),
                  "%s: the fish and ducks near the boat are those of the save within 10%% (%d and %d, saved with "
                  "%d and %d)" % (case, now_fish, now_ducks, then_fish, then_ducks))
        else:
            check(False, "%s: the fish lines were written (%r, %r)" % (case, opened_fish, fish))
        # The day played on is fished on a lake with fish around the boat.
        on_water = opened_fish[1:]
        check(all(f > 0 for f, _ in on_water) and len(on_water) == wanted[1:].count("water"),
              "%s: the water played on has fish near the boat (%r)" % (case, on_water))
    print("\n".join(results))


# Single Player, then the game kind's button, then its second button: a new
# game or the saved games to load, with the first listed opened.
SINGLE_PLAYER = "click 320 126"
OPEN_FIRST = ("click 200 104", "click 430 435")


def run_resume_trip(ctx):
    """A trip saved on the photo map and the navigation screen on the way
    to the water, on the water, and on the navigation screen and the lake
    map opened from the water (its conditions offer no save), each opened
    again by a new copy of the game on the screen it was saved on, with its
    fish and ducks, and played on to the water."""
    begin = (SINGLE_PLAYER, "click 320 136", "click 320 227", "click 100 446")
    path = [(None, "conditions"), ("Start", "photo map"), ("Done", "navigation"), ("Fishing", "water"),
            ("Nav", "navigation"), ("Fishing", "water"), ("Lake Map", "photo map"), ("Done", "water")]
    load = (SINGLE_PLAYER, "click 320 136", "click 320 271") + OPEN_FIRST
    resume_table(ctx, "trip", begin, path, (1, 2, 3, 4, 6), False, load)


def run_resume_tournament(ctx):
    """A two-day tournament saved on every screen of both days where File >
    Save is enabled, each save opened by a new copy of the game and played
    on to the next weigh-in (after the last, to the main menu)."""
    # Single Player, Tournament, New Tournament, the player's OK, Fish, the
    # options' Days (two days) and Start.
    begin = (SINGLE_PLAYER, "click 320 180", "click 320 205", "click 260 348", "click 100 446", "click 340 113",
             "click 430 434")
    path = [(None, "conditions")] + FIRST_DAY + LATER_DAY[:-2] + [("Continue", "status"), ("Status", "main menu")]
    load = (SINGLE_PLAYER, "click 320 180", "click 320 249") + OPEN_FIRST
    saves = [i for i, screen in enumerate(s for _, s in path) if screen != "main menu"]
    resume_table(ctx, "tournament", begin, path, saves, True, load)


def run_resume_career(ctx):
    """A career's first event (three days) saved on the screens of its first
    day, on the second day's launch, on the event's final standings and on
    the career standings after them; each save opened by a new copy of the
    game and played on to the next weigh-in, the last ones into the second
    event."""
    # Single Player, Career, New Career, the player's OK, the options' Start.
    begin = (SINGLE_PLAYER, "click 320 224", "click 320 205", "click 260 348", "click 430 434")
    path = ([(None, "schedule"), ("Schedule", "conditions")] + FIRST_DAY + LATER_DAY + LATER_DAY[:-2] +
            [("Continue", "career standings"), ("Continue", "conditions")] + FIRST_DAY[:-2])
    screens = [s for _, s in path]
    day2_launch = screens.index("launch", screens.index("status") + 1)
    final = screens.index("career standings") - 1
    saves = list(range(1, 9)) + [day2_launch, final, final + 1]
    load = (SINGLE_PLAYER, "click 320 224", "click 320 249") + OPEN_FIRST
    resume_table(ctx, "career", begin, path, saves, True, load)


def standings_item(letter):
    """Information, Standings (the list's last item, opened to the right),
    and the item of the letter: T the tournament's, C the career's."""
    return ("key ALT", "key I", "key UP", "key RIGHT", "key " + letter)


def run_standings_way_back(ctx):
    """The standings opened on request from each screen that offers them,
    and left by Continue, go back to that screen: Information, Standings,
    Tournament from a two-day tournament's first status and its second
    day's conditions, launch, photo map, water (its fish and ducks kept)
    and navigation screen; Information, Standings, Career from the screens
    of the first day of a career's second event (conditions, rules, launch,
    photo map, water, navigation)."""
    tournament_path = FIRST_DAY + LATER_DAY[:-3]
    career_path = ([("Schedule", "conditions")] + FIRST_DAY + LATER_DAY + LATER_DAY[:-2] +
                   [("Continue", "career standings"), ("Continue", "conditions")] + FIRST_DAY[:-3])
    kinds = [
        ("tournament", (SINGLE_PLAYER, "click 320 180", "click 320 205", "click 260 348", "click 100 446",
                        "click 340 113", "click 430 434"),
         tournament_path, tournament_path.index(("Continue", "status")), "T", "standings", True),
        ("career", (SINGLE_PLAYER, "click 320 224", "click 320 205", "click 260 348", "click 430 434"),
         career_path, len(career_path) - 6, "C", "career standings", False),
    ]
    for kind, begin, path, first, item, shown, keeps_fish in kinds:
        steps = Steps()
        steps.do(200, *begin).wait(1500)
        wanted = []
        for i, (move, screen) in enumerate(path):
            steps.move(move)
            if i < first:
                continue
            steps.do(100, "net", "fish", *standings_item(item)).wait(1500)
            steps.do(100, "net").move("Continue").do(100, "net", "fish")
            wanted += [screen, shown, screen]
        r = run(ctx.exe, ["--headless", "--script", ctx.script("way_back_%s.txt" % kind, steps.text()),
                          ctx.game("way_back_" + kind)], ctx.env)
        check(r.returncode == 0, "%s: the run exits 0 (got %d; stderr %s)" % (kind, r.returncode, r.stderr[-400:]))
        seen, fish = screens_of(r.stdout), fish_of(r.stdout)
        print("%s: screens: %s\nfish and ducks near the boat before and after: %s" % (kind, " > ".join(seen), fish))
        for n in range(len(wanted) // 3):
            case, got = wanted[3 * n], seen[3 * n:3 * n + 3]
            check(got == wanted[3 * n:3 * n + 3], "%s: the %s opened from the %s go back to it (saw %s)"
                  % (kind, shown, case, " > ".join(got)))
            before, after = fish[2 * n:2 * n + 2] if len(fish) >= 2 * n + 2 else ((0, 0), (-1, -1))
            check(not keeps_fish or (within_tenth(after[0], before[0]) and within_tenth(after[1], before[1])),
                  "%s: the %s keeps its fish and ducks near the boat past the standings (%r, then %r)"
                  % (kind, case, before, after))


def run_left_game_not_offered(ctx):
    """A game left for the main menu, by "No" to the save question, by a
    save, or by the end of a tournament, is offered for saving by nothing
    after: File, Open, Career and the main menu's Quit ask their own
    questions only."""
    game = ctx.game("left")
    steps = Steps()
    quick_fish = ("key ALT", "key G", "key Q")
    main_menu = ("key ALT", "key G", "key M")
    ways = [
        ("a trip left with No", quick_fish, (main_menu, ("key N",))),
        ("a trip left with a save", quick_fish,
         (main_menu, ("key Y",), ("key S", "key A", "key M", "click 260 349"), ("key L",), ("click 430 435",))),
        ("a tournament played to its end", (SINGLE_PLAYER, "click 320 180", "click 320 205", "click 260 348",
                                            "click 100 446", "click 430 434"),
         tuple(MOVES[m][0] for m, _ in FIRST_DAY[:-2] if m != "Nav") + (("click 555 444",), ("click 550 434",))),
    ]
    for _, begin, leave in ways:
        steps.do(200, *begin).wait(3000)
        for events in leave:
            steps.do(200, *events).wait(1500)
        steps.do(100, "net")
        # File, Open, Career: no careers are saved, which it says; Return.
        steps.do(100, "key ALT", "key F", "key O", "key C").wait(800)
        steps.do(100, "message", "key RETURN").wait(800)
        # Quit, then No to the question asked.
        steps.do(100, "click 320 346").wait(800)
        steps.do(100, "message", "key N").wait(800)
    r = run(ctx.exe, ["--headless", "--script", ctx.script("left.txt", steps.text()), game], ctx.env)
    check(r.returncode == 0, "the run exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    seen, boxes = screens_of(r.stdout), messages_of(r.stdout)
    print("screens: %s\nmessages: %s" % (seen, boxes))
    for n, (way, _, _) in enumerate(ways):
        check(seen[n:n + 1] == ["main menu"], "%s reaches the main menu (%s)" % (way, seen[n:n + 1]))
        check(boxes[2 * n:2 * n + 2] == ["No Saved Careers Were Found.", "Do you really want to quit Kovra 3D?"],
              "after %s, Open and Quit ask no save question (%s)" % (way, boxes[2 * n:2 * n + 2]))
    saved = [n for n in os.listdir(os.path.join(game, "SaveGames")) if n.upper().endswith(".FRE")]
    check(len(saved) == 1, "the trip left with a save was saved (%s)" % saved)


RUNS = [
    Run("resume_trip", run_resume_trip, OPTIMISED, 60),
    Run("resume_tournament", run_resume_tournament, OPTIMISED, 90),
    Run("resume_career", run_resume_career, OPTIMISED, 90),
    Run("standings_way_back", run_standings_way_back, OPTIMISED, 50),
    Run("left_game_not_offered", run_left_game_not_offered, EVERY_BUILD, 90),
]

if __name__ == "__main__":
    sys.exit(main(RUNS))
