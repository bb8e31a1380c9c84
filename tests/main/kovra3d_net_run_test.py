#!/usr/bin/env python3
"""Two copies of the built game, both headless, play one network tournament
over loopback: the host opens it (Multiplayer, the local network, its name,
Host, the lake, the tournament's Start) and waits in the ready list; the
joiner finds it, joins and is sent the host's lake. Each copy has its own
game directory, settings folder and temporary folder; they share one port
range of their own. The scripts keep step with "pace" and "wait" (the
joiner waits for the host's shot that says it is hosting, the host for the
joiner's shot after its join), and "net" writes each copy's players.
Then the host starts the day from its ready list (answering Yes when it
asks whether to go ahead without a player it has not heard ready yet), and
both copies launch from the day's launch screen (the rules hidden and the
shortest day set in their settings), each is shown the other's boat on the
water, and they fish the whole day to its end, where both show the final
standings. "until" holds a script until a screen is up, so that a click
does not miss a screen that comes late.

Usage: kovra3d_net_run_test.py KOVRA3D MKDATA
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


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def typed(name, at):
    return "".join("%d key %s\n" % (at + 100 * i, c) for i, c in enumerate(name))


def scripts(sync):
    # Main menu: Multiplayer; the hub's local network; the player's name and
    # OK. Both copies go the same way to the network screen.
    def start(name):
        return ("0 pace 4\n15000 click 320 170\n16500 click 320 220\n17800 click 370 157\n" + typed(name, 18000) +
                "19000 click 258 348\n")
    hosted, joined = os.path.join(sync, "hosted.bmp"), os.path.join(sync, "joined.bmp")
    started = os.path.join(sync, "started.bmp")
    # The host: Host, the lake select's first lake, the tournament options'
    # Start; the ready list is up. It waits for the joiner, then tells its
    # players. Then it starts the day: the ready list's Start, once the
    # joiner's "joined the game" notice (5 s) no longer lies over it (twice,
    # should a later notice have taken the first click), and the question's
    # Yes.
    host = (start("HOST") + "21000 click 500 296\n23000 click 100 446\n25500 click 430 434\n"
            "28000 shot %s\n28100 wait %s\n29000 net\n35000 click 68 370\n35500 click 68 370\n"
            "37000 click 246 271\n37100 shot %s\n" % (hosted, joined, started))
    # The joiner waits for the host's session, refreshes the list, takes its
    # row and joins; some seconds on it is on the host's lake (4 s of real
    # time at this pace: the host's answer and the lake's loading).
    guest = (start("JOE") + "21000 wait %s\n21500 click 500 196\n23000 click 110 188\n23500 click 500 246\n"
             "40000 net\n40100 shot %s\n" % (hosted, joined))
    # The day (the rules hidden, the shortest day): once the day's
    # launch screen (25600) is up each launches (Launch, the photo map's
    # Done), tells its players on the water and fishes on as fast as the
    # machine goes until the final standings (25500) are shown. The day's
    # end is the host's: the joiner goes at a fifth of the host's pace, so
    # that on a busy machine its wait (600 s of its own clock at most) does
    # not run out before the host's day has.
    host_end, guest_end = os.path.join(sync, "host_end.bmp"), os.path.join(sync, "guest_end.bmp")
    host += ("37200 until 25600\n38000 click 320 436\n39500 click 570 454\n46000 net\n47000 pace 50\n"
             "47100 until 25500\n49000 net\n49100 shot %s\n49200 wait %s\n50000 quit\n" % (host_end, guest_end))
    guest += ("40200 wait %s\n40300 until 25600\n41000 click 320 436\n42500 click 570 454\n49000 net\n"
              "50000 pace 10\n50100 until 25500\n52000 net\n52100 shot %s\n53000 quit\n" % (started, guest_end))
    return host, guest


def players(log, n):
    """The n-th "net" event of a run: the header's fields and each player's."""
    parts = re.split(r"(?=kovra3d: net at )", log)[1:]
    if n >= len(parts):
        return None, {}
    part = parts[n]
    head = re.search(r"net at \d+: local (\d+) host (\d+) running (\d) start (\d) day-end (\d) awaiting (\d) "
                     r"fishing (\d) screen (\d+)", part)
    rows = re.findall(r"net player (\d+) (\S+)( \(this copy\))? ready (\d+) lake (\d+) (no boat|boat (\S+) (\S+))", part)
    return head, {int(r[0]): {"name": r[1], "self": bool(r[2]), "lake": int(r[4]),
                              "boat": (float(r[6]), float(r[7])) if r[6] else None} for r in rows}


def other_boat_seen(rows):
    """Whether the other player's boat is on this copy's water (not at 0,0)."""
    return any(not r["self"] and r["boat"] and r["boat"] != (0.0, 0.0) for r in rows.values())


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 64
    exe, mkdata = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="kovra3d_net_")
    try:
        game = os.path.join(work, "game")
        make_sample_game(mkdata, game)
        sync = os.path.join(work, "sync")
        os.makedirs(sync)
        # A port range of this run's own.
        base = 43000 + (os.getpid() % 300) * 8
        runs = {}
        texts = dict(zip(("host", "guest"), scripts(sync)))
        for who in ("host", "guest"):
            own = os.path.join(work, who)
            for sub in ("tmp", "config"):
                os.makedirs(os.path.join(own, sub))
            # The data are only read: linked; the settings are each copy's own.
            shutil.copytree(game, os.path.join(own, "game"),
                            copy_function=lambda a, b: shutil.copy2(a, b) if a.lower().endswith(".ini")
                            else os.link(a, b))
            # The rules hidden and the shortest day.
            ini = os.path.join(own, "game", "Kovra3D.ini")
            with open(ini) as f:
                text = f.read()
            check("HideRules=0" in text and "DayLength=32" in text, "the sample settings have the tournament's keys")
            with open(ini, "w") as f:
                f.write(text.replace("HideRules=0", "HideRules=1").replace("DayLength=32", "DayLength=96"))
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
        out = {}
        for who, p in runs.items():
            try:
                stdout, stderr = p.communicate(timeout=600)
            except subprocess.TimeoutExpired:
                p.kill()
                stdout, stderr = p.communicate()
                check(False, "the %s's run ends" % who)
            out[who] = stdout
            check(p.returncode == 0, "the %s's run exits 0 (got %s; stderr %s)" % (who, p.returncode, stderr[-400:]))
            check("did not come" not in stderr, "the %s's waits were met (%s)" % (who, stderr[-300:]))
        print("the two runs took %.1f s" % (time.time() - began))

        head, rows = players(out["host"], 0)
        check(head is not None and head.group(1) == head.group(2), "the host hosts (%s)" % (head and head.group(0)))
        guests = [r for r in rows.values() if not r["self"]]
        check(len(rows) == 2 and len(guests) == 1 and guests[0]["name"].lower() == "joe",
              "the host has the joiner in its game (%s)" % rows)
        check(guests and guests[0]["lake"] == 1, "the host confirmed the joiner's lake (%s)" % rows)

        head, rows = players(out["guest"], 0)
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
        check(os.path.exists(os.path.join(sync, "joined.bmp")), "the joiner's shot was written")

        # On the water: the day has started in both and each has the other's boat.
        for who, other in (("host", "joiner"), ("guest", "host")):
            head, rows = players(out[who], 1)
            check(head is not None and head.group(4) == "2" and head.group(6) == "0",
                  "the %s's day has started (%s)" % (who, head and head.group(0)))
            check(len(rows) == 2 and other_boat_seen(rows), "the %s sees the %s's boat (%s)" % (who, other, rows))
            check(head is not None and head.group(7) == "1", "the %s fishes (%s)" % (who, head and head.group(0)))
        # The day's end: both left the water for the final standings.
        for who in ("host", "guest"):
            head, rows = players(out[who], 2)
            check(head is not None and head.group(5) == "4" and head.group(7) == "0" and head.group(8) == "25500",
                  "the %s's day has ended in the final standings (%s)" % (who, head and head.group(0)))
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
