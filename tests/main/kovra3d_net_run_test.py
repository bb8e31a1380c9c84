#!/usr/bin/env python3
"""Two copies of the built game, both headless, play network games over
loopback. Each copy has its own game directory, settings folder and
temporary folder; they share one port range of their own. The scripts keep
step with "pace" and "wait" (a copy waits for a shot the other writes when
it has got somewhere), "until" holds a script until a screen is up, so that
a click does not miss a screen that comes late, "net" writes each copy's
players and waiting notices and "rows" the rows of a list as shown.

The tournament (run "tournament"), of two days: the host opens it
(Multiplayer, the local network, its name, Host, the lake, the tournament's
Start) and waits in the ready list; the joiner finds it, joins and is sent
the host's lake. The host starts the day from its ready list (answering Yes
when it asks whether to go ahead without a player it has not heard ready
yet), both copies launch from the day's launch screen (the rules hidden and
the shortest day set in their settings), each is shown the other's boat on
the water, and they fish the day to its end and the day's standings. Each
goes on to the status screen and the second day's conditions; the host
starts the second day from its ready list, both fish it to its end and show
the final standings: the computer anglers by their names and home towns,
and on both copies the same prize for each place, the prize of that place.

The fishing trip (run "trip"): both copies choose a fishing trip by clicking
its toggle on the network screen; the host hosts it and starts it from the
lake's conditions, the joiner joins, starts from the conditions it is shown,
and both fish, each shown the other's boat. The joiner types a chat line;
the host, whose chat window never opened, shows it filtered in its notice.
The host then leaves the trip from the program menu, and the joiner, told
so, is left alone in it as its host and leaves it too: both end on the main
menu out of the game.

Usage: kovra3d_net_run_test.py KOVRA3D MKDATA [tournament|trip]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from runlib import make_sample_game

FAILURES = []

# The computer anglers' first names in the sample names table: a name is one
# of these and a family name, a home town is not.
FIRST_NAMES = ("Arlo", "Bram", "Cody", "Dale", "Ezra", "Finn", "Gus", "Hank", "Ivo", "Jed",
               "Abby", "Bess", "Cleo", "Dina", "Edie", "Faye", "Greta", "Hope", "Iris", "June")
# The Standard format's prizes by place, halved as a tournament of fewer than
# three days pays them; 3000 more to each holder of the biggest fish of bass.
STANDARD_PRIZES = ([50000, 30000, 25000, 10000, 7500, 6000, 5000, 4500, 4000, 3500, 3000, 2750, 2500, 2250] +
                   [2000] * 6 + [1900] * 5 + [1800] * 5 + [1700] * 5 + [1600] * 5 + [1500] * 2 + [1400] * 8 +
                   [1000] * 5 + [0] * 45)
BIG_FISH_BONUS = 3000
MAIN_MENU, STANDINGS, LAUNCH, CONDITIONS = 10000, 25500, 25600, 26200


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def typed(name, at):
    return "".join("%d key %s\n" % (at + 100 * i, "SPACE" if c == " " else c) for i, c in enumerate(name))


def to_network_screen(name):
    """Main menu: Multiplayer; the hub's local network; the player's name and OK."""
    return ("0 pace 4\n15000 click 320 170\n16500 click 320 220\n17800 click 370 157\n" + typed(name, 18000) +
            "19000 click 258 348\n")


def standings_rows(at):
    """The "rows" lines of the standings' columns: place, name, home town,
    prize (the final layout's), the biggest fish's marker."""
    return "".join("%d rows %d\n" % (at + 10 * i, column) for i, column in enumerate((25506, 25507, 25508, 25519,
                                                                                      25521)))


def tournament_scripts(sync):
    at = {n: os.path.join(sync, n + ".bmp") for n in
          ("hosted", "joined", "started", "host_day1", "guest_day1", "guest_ready2", "started2", "host_end",
           "guest_end")}
    # The host: Host, the lake select's first lake, the tournament options'
    # Start; the ready list is up. It waits for the joiner, then tells its
    # players. Then it starts the day: the ready list's Start, once the
    # joiner's "joined the game" notice (5 s) no longer lies over it (twice,
    # should a later notice have taken the first click), and the question's
    # Yes.
    host = (to_network_screen("HOST") + "21000 click 500 296\n23000 click 100 446\n25500 click 430 434\n"
            "28000 shot %(hosted)s\n28100 wait %(joined)s\n29000 net\n35000 click 68 370\n35500 click 68 370\n"
            "37000 click 246 271\n37100 shot %(started)s\n" % at)
    # The joiner waits for the host's session, refreshes the list, takes its
    # row and joins; some seconds on it is on the host's lake (4 s of real
    # time at this pace: the host's answer and the lake's loading).
    guest = (to_network_screen("JOE") + "21000 wait %(hosted)s\n21500 click 500 196\n23000 click 110 188\n"
             "23500 click 500 246\n40000 net\n40100 shot %(joined)s\n" % at)
    # Each day (the rules hidden, the shortest day): once the day's launch
    # screen is up each launches (Launch, the photo map's Done), tells its
    # players on the water and fishes on as fast as the machine goes until
    # the standings are shown. The day's end is the host's: the joiner goes
    # at a fifth of the host's pace, so that on a busy machine its wait (600 s
    # of its own clock at most) does not run out before the host's day has.
    host += ("37200 until %d\n38000 click 320 436\n39500 click 570 454\n46000 net\n47000 pace 50\n"
             "47100 until %d\n47200 pace 4\n49000 net\n49100 shot %s\n49200 wait %s\n"
             % (LAUNCH, STANDINGS, at["host_day1"], at["guest_day1"]))
    guest += ("40200 wait %s\n40300 until %d\n41000 click 320 436\n42500 click 570 454\n49000 net\n"
              "50000 pace 10\n50100 until %d\n50200 pace 4\n52000 net\n52100 shot %s\n52200 wait %s\n"
              % (at["started"], LAUNCH, STANDINGS, at["guest_day1"], at["host_day1"]))
    # Between the days: the standings' Continue, the status screen's
    # Continue; the host's second day's conditions come with its ready list,
    # the joiner's once the host has sent it the day's start. The host starts
    # the day as before, once the joiner is on its conditions.
    host += ("50000 click 555 445\n52000 click 550 435\n53000 until %d\n53100 wait %s\n58000 click 68 370\n"
             "58500 click 68 370\n60000 click 246 271\n60100 shot %s\n"
             % (CONDITIONS, at["guest_ready2"], at["started2"]))
    guest += ("53000 click 555 445\n55000 click 550 435\n56000 until %d\n56100 net\n56200 shot %s\n"
              % (CONDITIONS, at["guest_ready2"]))
    host += ("60200 until %d\n61000 click 320 436\n62500 click 570 454\n69000 net\n70000 pace 50\n70100 until %d\n"
             "70200 pace 4\n72000 net\n%s72100 shot %s\n72200 wait %s\n73000 quit\n"
             % (LAUNCH, STANDINGS, standings_rows(72010), at["host_end"], at["guest_end"]))
    guest += ("56300 wait %s\n56400 until %d\n57000 click 320 436\n58500 click 570 454\n65000 net\n66000 pace 10\n"
              "66100 until %d\n66200 pace 4\n68000 net\n%s68100 shot %s\n69000 quit\n"
              % (at["started2"], LAUNCH, STANDINGS, standings_rows(68010), at["guest_end"]))
    return host, guest


def trip_scripts(sync):
    at = {n: os.path.join(sync, n + ".bmp") for n in ("hosted", "joined", "on_water", "listening", "chatted",
                                                      "host_left", "guest_left")}
    # Both: the network screen's Fishing Trip toggle. The host: Host, the
    # lake select's first lake, the conditions' Start, the photo map's Done
    # and the navigation screen's Fishing.
    host = (to_network_screen("HOST") + "21000 click 465 96\n24000 click 500 296\n25000 shot %(hosted)s\n"
            "28000 click 100 446\n30000 click 540 446\n32000 click 570 454\n34000 click 62 463\n" % at)
    # The joiner: the toggle, then the host's trip in the refreshed list;
    # the conditions it is shown, their Start, Done and Fishing.
    guest = (to_network_screen("JOE") + "21000 click 465 96\n21100 wait %(hosted)s\n21500 click 500 196\n"
             "23000 click 110 188\n23500 click 500 246\n23600 until %(conditions)d\n25000 net\n"
             "26000 click 540 446\n28000 click 570 454\n30000 click 62 463\n36000 net\n36100 shot %(on_water)s\n"
             % dict(at, conditions=CONDITIONS))
    # On the water, the host listens; the joiner types a line (the chat
    # window opens on its first letter) and sends it with Enter.
    host += "36000 wait %(on_water)s\n40000 net\n40100 shot %(listening)s\n40200 wait %(chatted)s\n40700 net\n" % at
    guest += ("36200 wait %s\n%s38300 key RETURN\n38400 shot %s\n" % (at["listening"], typed("DARN HECKLE", 37000),
                                                                        at["chatted"]))
    # The end: the host leaves (Go To, Main Menu, OK); the joiner, told so,
    # fishes on alone as the game's host, then leaves the same way.
    # The host's shot that lets the joiner look comes as soon as the host is
    # out (its leave has sent the notice): the joiner shows it for 5 s of its
    # own clock, which may run ahead of the host's.
    host += ("42000 click 84 12\n43000 click 118 49\n44000 click 256 271\n44100 until %d\n44200 shot %s\n"
             "46000 net\n46200 wait %s\n47000 quit\n" % (MAIN_MENU, at["host_left"], at["guest_left"]))
    guest += ("38500 wait %s\n42000 net\n43000 click 84 12\n44000 click 118 49\n45000 click 256 271\n"
              "45100 until %d\n47000 net\n47100 shot %s\n48000 quit\n"
              % (at["host_left"], MAIN_MENU, at["guest_left"]))
    return host, guest


def net_states(log):
    """Every "net" event of a run: its header's fields, its players, its notices."""
    states = []
    for part in re.split(r"(?=kovra3d: net at )", log)[1:]:
        head = re.search(r"net at \d+: local (\d+) host (\d+) running (\d) start (\d) day-end (\d) awaiting (\d) "
                         r"fishing (\d) screen (\d+)", part)
        rows = re.findall(r"net player (\d+) (\S+)( \(this copy\))? ready (\d+) lake (\d+) (no boat|boat (\S+) (\S+))",
                          part)
        notices = re.findall(r"^kovra3d: net notice (.*)$", part, re.M)
        states.append((head, {int(r[0]): {"name": r[1], "self": bool(r[2]), "lake": int(r[4]),
                                          "boat": (float(r[6]), float(r[7])) if r[6] else None} for r in rows},
                       notices))
    return states


def players(log, n):
    """The n-th "net" event of a run: the header's fields and each player's."""
    states = net_states(log)
    return (states[n][0], states[n][1]) if n < len(states) else (None, {})


def other_boat_seen(rows):
    """Whether the other player's boat is on this copy's water (not at 0,0)."""
    return any(not r["self"] and r["boat"] and r["boat"] != (0.0, 0.0) for r in rows.values())


def shown_standings(log):
    """The last standings a run wrote with "rows": one (place, name, home,
    prize, marker) a row."""
    columns = {}
    for column, row, text in re.findall(r"^kovra3d: row (\d+) (\d+): (.*)$", log, re.M):
        columns.setdefault(int(column), {})[int(row)] = text
    wanted = (25506, 25507, 25508, 25519, 25521)
    if not all(c in columns for c in wanted):
        return []
    return [tuple(columns[c].get(i, "") for c in wanted) for i in range(len(columns[25506]))]


def check_final_standings(out, humans):
    """Both copies' final standings: every computer angler by a name and a
    home town of the names table, the players by their names (in any letter
    case), the same rows on both copies, and each place paid its own prize
    (the holders of the biggest fish a bonus)."""
    shown = {who: shown_standings(log) for who, log in out.items()}
    humans = [h.lower() for h in humans]
    for who, rows in shown.items():
        check(len(rows) == 100, "the %s shows the final standings' 100 rows (%d)" % (who, len(rows)))
        names = [r for r in rows if r[1].lower() not in humans]
        wrong = [r for r in names if not re.match(r"^(%s) [A-Z][a-z]+$" % "|".join(FIRST_NAMES), r[1]) or
                 re.match(r"^(%s) " % "|".join(FIRST_NAMES), r[2]) or not re.match(r"^[A-Z][a-z]+", r[2])]
        check(len(names) == 100 - len(humans) and not wrong,
              "the %s names each computer angler and its home town (%d rows wrong, the first %s)"
              % (who, len(wrong), wrong[:1]))
        check(sorted(r[1].lower() for r in rows if r[1].lower() in humans) == sorted(humans),
              "the %s lists both players (%s)" % (who, [r for r in rows if r[1].lower() in humans]))
        unpaid = [r for i, r in enumerate(rows) if r[0] != str(i + 1) or
                  r[3] != "$%d" % (STANDARD_PRIZES[i] // 2 + (BIG_FISH_BONUS if r[4].startswith("<") else 0))]
        check(rows and not unpaid, "the %s pays each place its prize (%d rows not, the first %s)"
              % (who, len(unpaid), unpaid[:1]))
    if all(shown.values()):
        check(shown["host"] == shown["guest"], "both copies show the same final standings")


def run_copies(exe, mkdata, work, texts, settings):
    """Both copies on their scripts; each one's stdout once it has ended."""
    game = os.path.join(work, "game")
    make_sample_game(mkdata, game)
    # A port range of this run's own.
    base = 43000 + (os.getpid() % 300) * 8
    runs = {}
    for who in ("host", "guest"):
        own = os.path.join(work, who)
        for sub in ("tmp", "config"):
            os.makedirs(os.path.join(own, sub))
        # The data are only read: linked; the settings are each copy's own.
        shutil.copytree(game, os.path.join(own, "game"),
                        copy_function=lambda a, b: shutil.copy2(a, b) if a.lower().endswith(".ini")
                        else os.link(a, b))
        ini = os.path.join(own, "game", "Kovra3D.ini")
        with open(ini) as f:
            text = f.read()
        for key, value in settings:
            check(key in text, "the sample settings have %s" % key)
            text = text.replace(key, value)
        with open(ini, "w") as f:
            f.write(text)
        script = os.path.join(own, "script.txt")
        with open(script, "w") as f:
            f.write(texts[who])
        env = dict(os.environ, TMPDIR=os.path.join(own, "tmp"), KOVRA3D_CONFIG=os.path.join(own, "config"),
                   KV_DPLAY_PORTS="%d-%d" % (base, base + 7), KOVRA3D_HEADLESS="1")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        runs[who] = subprocess.Popen([exe, "--headless", "--script", script, os.path.join(own, "game")],
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    began = time.time()
    # A hang guard only: a day that cannot go on ends by the copies' own
    # waits (600 s of their clocks) first.
    out = finish(runs, 900)
    print("the two runs took %.1f s" % (time.time() - began))
    return out


def finish(runs, limit):
    """Each run's stdout once it ended (killed past the limit)."""
    out = {}
    for who, p in runs.items():
        try:
            stdout, stderr = p.communicate(timeout=limit)
        except subprocess.TimeoutExpired:
            p.kill()
            stdout, stderr = p.communicate()
            check(False, "the %s's run ends" % who)
        out[who] = stdout
        check(p.returncode == 0, "the %s's run exits 0 (got %s; stderr %s)" % (who, p.returncode, stderr[-400:]))
        check("did not come" not in stderr, "the %s's waits were met (%s)" % (who, stderr[-300:]))
    return out


def run_tournament(exe, mkdata, work):
    sync = os.path.join(work, "sync")
    os.makedirs(sync)
    # The rules hidden, the shortest day, two days.
    out = run_copies(exe, mkdata, work, dict(zip(("host", "guest"), tournament_scripts(sync))),
                     (("HideRules=0", "HideRules=1"), ("DayLength=32", "DayLength=96"),
                      ("NumberOfDays=1", "NumberOfDays=2")))
    host, guest = net_states(out["host"]), net_states(out["guest"])
    check(len(host) == 5 and len(guest) == 6, "each copy wrote its net lines (%d, %d)" % (len(host), len(guest)))
    if len(host) < 5 or len(guest) < 6:
        return out
    head, rows, _ = host[0]
    check(head is not None and head.group(1) == head.group(2), "the host hosts (%s)" % (head and head.group(0)))
    guests = [r for r in rows.values() if not r["self"]]
    check(len(rows) == 2 and len(guests) == 1 and guests[0]["name"].lower() == "joe",
          "the host has the joiner in its game (%s)" % rows)
    check(guests and guests[0]["lake"] == 1, "the host confirmed the joiner's lake (%s)" % rows)

    head, rows, _ = guest[0]
    check(head is not None and head.group(2) != "0" and head.group(1) != head.group(2),
          "the joiner knows the host (%s)" % (head and head.group(0)))
    check(head is not None and head.group(3) == "1" and head.group(6) == "1",
          "the joiner was sent the game's start and waits for the day (%s)" % (head and head.group(0)))
    # Sent the game's start, the joiner has the lake but waits on the
    # conditions screen: its fishing view is not running under it.
    check(head is not None and head.group(7) == "0",
          "the joiner's fishing view waits for the day (%s)" % (head and head.group(0)))
    check(len(rows) == 2 and any(not r["self"] and r["name"].lower() == "host" for r in rows.values()),
          "the joiner has the host in its game (%s)" % rows)

    # The joiner, on its second day's conditions, waits for the host's start.
    head, _, _ = guest[3]
    check(head is not None and head.group(4) == "0" and head.group(6) == "1" and head.group(8) == str(CONDITIONS),
          "the joiner waits on the second day's conditions (%s)" % (head and head.group(0)))
    # Each day, on the water: the day has started in both and each has the
    # other's boat; at its end both left the water for the standings. The
    # net lines of each day on the water and at its end, by copy.
    days = {"host": {1: (1, 2), 2: (3, 4)}, "guest": {1: (1, 2), 2: (4, 5)}}
    for who, states, other in (("host", host, "joiner"), ("guest", guest, "host")):
        for day, (water, end) in days[who].items():
            head, rows, _ = states[water]
            check(head is not None and head.group(4) == "2" and head.group(6) == "0" and head.group(7) == "1",
                  "day %d has started and the %s fishes (%s)" % (day, who, head and head.group(0)))
            check(len(rows) == 2 and other_boat_seen(rows), "day %d: the %s sees the %s's boat (%s)"
                  % (day, who, other, rows))
            head, _, _ = states[end]
            check(head is not None and head.group(5) == "4" and head.group(7) == "0" and
                  head.group(8) == str(STANDINGS),
                  "day %d: the %s's day has ended in the standings (%s)" % (day, who, head and head.group(0)))
    check_final_standings(out, ("HOST", "JOE"))
    return out


def run_trip(exe, mkdata, work):
    sync = os.path.join(work, "sync")
    os.makedirs(sync)
    out = run_copies(exe, mkdata, work, dict(zip(("host", "guest"), trip_scripts(sync))), ())
    host, guest = net_states(out["host"]), net_states(out["guest"])
    check(len(host) == 3 and len(guest) == 4, "each copy wrote its net lines (%d, %d)" % (len(host), len(guest)))
    if len(host) < 3 or len(guest) < 4:
        return out
    # The joiner, shown the host's conditions, has not started yet.
    head, rows, _ = guest[0]
    check(head is not None and head.group(2) == "1" and head.group(4) == "0" and head.group(8) == str(CONDITIONS),
          "the joiner is shown the trip's conditions (%s)" % (head and head.group(0)))
    # Both on the water, each with the other's boat; a fishing trip's day
    # starts with its conditions, not with a ready list.
    for who, (head, rows, _) in (("host", host[0]), ("guest", guest[1])):
        check(head is not None and head.group(4) == "1" and head.group(7) == "1",
              "the %s fishes the trip (%s)" % (who, head and head.group(0)))
        check(len(rows) == 2 and other_boat_seen(rows), "the %s sees the other's boat (%s)" % (who, rows))
    # The joiner's line, filtered, in the host's notices.
    _, _, notices = host[1]
    lines = [n for n in notices if n.lower().startswith("joe: ")]
    masked = [re.sub(r"[!@#$%&*+?]", "#", n) for n in lines]
    check(masked == ["joe: #### ####le"], "the host's notice shows the joiner's line filtered (%s)" % lines)
    # The host left; the joiner was told and has the trip to itself.
    head, rows, notices = guest[2]
    check(head is not None and head.group(1) == head.group(2) and len(rows) == 1,
          "the joiner fishes on alone as the trip's host (%s %s)" % (head and head.group(0), rows))
    check(any("left the game" in n for n in notices), "the joiner is told the host left (%s)" % notices)
    # Both out of the game on the main menu.
    for who, (head, rows, _) in (("host", host[2]), ("guest", guest[3])):
        check(head is not None and head.group(1) == "0" and head.group(8) == str(MAIN_MENU) and not rows,
              "the %s has left the trip for the main menu (%s)" % (who, head and head.group(0)))
    return out


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 64
    exe, mkdata = sys.argv[1], sys.argv[2]
    which = sys.argv[3] if len(sys.argv) > 3 else "tournament"
    runs = {"tournament": run_tournament, "trip": run_trip}
    if which not in runs:
        print(__doc__)
        return 64
    work = tempfile.mkdtemp(prefix="kovra3d_net_")
    try:
        out = runs[which](exe, mkdata, work)
        if FAILURES:
            for who in out:
                print("--- the %s's net lines:" % who)
                print("".join(l + "\n" for l in out[who].splitlines() if "kovra3d: net" in l))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
