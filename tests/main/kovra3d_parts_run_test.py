#!/usr/bin/env python3
"""Runs the built game headless on copies of the sample game, one scripted
run per behaviour: the program menu's highlighted row, the configuration
store's data search place, the rollover sound, a program cursor named by an
interface file, the force-feedback joystick's effects, a click beside a
modal box or dialog, a timed notice under an open menu list, the keys of a
drop-down the mouse opened, Esc on the front end, taps on the control
panel, the lake list after a trip on each lake, quick clicks on the value
selectors. Each run is a CTest test of its own (kovra3d_run.NAME), as those of
kovra3d_run_test.py.

Usage: kovra3d_parts_run_test.py KOVRA3D MKDATA --run NAME|all [--optimised]
       kovra3d_parts_run_test.py --list Debug|Release
"""

import os
import re
import shutil
import struct
import subprocess
import sys

from runlib import (EVERY_BUILD, HANG_GUARD, Run, check, diff_count, grey_share, main, pixel, read_bmp_if,
                    rows, run as run_exe, share)


def own_game(pristine, work, name):
    """A copy of the sample game of the run's own, and its settings folder."""
    game = os.path.join(work, name)
    shutil.copytree(pristine, game)
    config = os.path.join(work, name + "_config")
    os.mkdir(config)
    return game, config


def play(exe, env, game, config, lines, what, timeout=HANG_GUARD):
    """Plays the timed lines headless on the game with its own settings
    folder; true when the run ends with 0."""
    script = os.path.join(os.path.dirname(game), os.path.basename(game) + "_script.txt")
    with open(script, "w") as f:
        f.write("".join(line + "\n" for line in lines))
    own_env = dict(env)
    own_env["KOVRA3D_CONFIG"] = config
    try:
        r = subprocess.run([exe, "--headless", "--script", script, game], env=own_env, capture_output=True,
                           text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        check(False, "the %s run ends" % what)
        return None
    check(r.returncode == 0, "the %s run exits 0 (got %d; stderr %s)" % (what, r.returncode, r.stderr[-400:]))
    return r if r.returncode == 0 else None


def run_menu_highlight(exe, work, pristine, env):
    # Alt and "&File" open the File drop-down on the main menu; the mouse on
    # its "&Delete" row highlights it, and the row's background is the menu
    # palette's brightened colour (each channel doubled, the nearest entry),
    # as is the bar's "&File" under the open drop-down; the other rows and
    # bar items keep theirs.
    game, config = own_game(pristine, work, "highlight")
    shot = os.path.join(work, "highlight.bmp")
    if not play(exe, env, game, config, ["15500 key ALT", "15700 key F", "16000 move 30 50", "16300 move 30 62",
                                         "16600 shot " + shot, "16800 quit"], "menu highlight"):
        return
    image = read_bmp_if(shot)
    check(image is not None, "the menu highlight shot was saved")
    if image is None:
        return

    def brightened(lit, plain):
        return all(abs(a - min(2 * b, 255)) <= 24 for a, b in zip(lit, plain)) and sum(lit) > sum(plain) + 60

    for what, lit, plain in (("the highlighted row", (20, 62), (20, 46)),
                             ("the open drop-down's bar item", (4, 6), (60, 6))):
        a, b = pixel(image[3], *lit), pixel(image[3], *plain)
        check(brightened(a, b), "%s shows brightened (%r beside %r)" % (what, a, b))
    check(pixel(image[3], 20, 46) == pixel(image[3], 20, 29), "the rows not highlighted keep one background")


def write_registry(config, key, values):
    """The registry store of a settings folder: one key of string values."""
    with open(os.path.join(config, "registry.dat"), "w") as f:
        f.write("KOVRA3D REGISTRY 1\nK %s\n" % key)
        for name, value in values:
            f.write('V "%s" 1 =%s\n' % (name, (value.encode() + b"\0").hex()))


def list_rows(image, x0=40, x1=288, y0=60, y1=280, pitch=16):
    """The rows of a list box that hold text: 16-pixel bands with pixels
    unlike the box's background."""
    background = pixel(image, x1 - 4, y1 - 4)
    n = 0
    for top in range(y0, y1 - pitch + 1, pitch):
        if any(pixel(image, x, y) != background for y in range(top, top + pitch) for x in range(x0, x1, 2)):
            n += 1
    return n


def run_config_store_lake(exe, work, pristine, env):
    # A lake whose volume lies only in the folder the configuration store's
    # "InstallPath" names (the program's key HKEY_CURRENT_USER\Software\
    # Quorvel\kovra3d of the registry store) is listed by Choose a Lake
    # (Single Player, Go Fishing, Choose a Lake); without that value it is not.
    counts = []
    for name, stored in (("store", True), ("nostore", False)):
        game, config = own_game(pristine, work, name)
        os.mkdir(os.path.join(game, "Stored"))
        os.rename(os.path.join(game, "HeronReach.gsv"), os.path.join(game, "Stored", "HeronReach.gsv"))
        if stored:
            write_registry(config, "HKEY_CURRENT_USER\\Software\\Quorvel\\kovra3d", [("InstallPath", "Stored")])
        shot = os.path.join(work, name + ".bmp")
        if not play(exe, env, game, config, ["15500 click 320 126", "17000 click 320 136", "18500 click 320 227",
                                             "20000 shot " + shot, "20200 quit"], "lake list (%s)" % name):
            return
        image = read_bmp_if(shot)
        check(image is not None, "the lake list shot (%s) was saved" % name)
        if image is None:
            return
        counts.append(list_rows(image[3]))
    check(counts == [6, 5], "the store's install path adds its lake to the list (rows %r)" % counts)


def read_wav16(path):
    """The 16-bit samples of a WAV file the run wrote and its frames a second
    times channels, or None."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return None
    channels, rate = struct.unpack_from("<HI", data, 22)
    bits = struct.unpack_from("<H", data, 34)[0]
    if bits != 16:
        return None
    samples = data[44:]
    return struct.unpack("<%dh" % (len(samples) // 2), samples[:len(samples) // 2 * 2]), rate * channels


def run_rollover_sound(exe, work, pristine, env):
    # On the main menu the pointer moves onto "Single Player" and, after
    # leaving it, onto "Multiplayer"; the captured sound is written a second
    # after that. With the settings' "RolloverSound" at 0 (no sound) the
    # moves are silent; with the default each plays the rollover sound over
    # the menu's music: in the 0.35 s after each move the default run is
    # much louder, and before the moves the two runs sound the same. Then
    # Alt, P, P opens the Detail Levels dialog (Performance Options) and the
    # pointer moves onto its lower slider's knob, which rolls over with the
    # same sound: silent at 0 as well.
    captured = []
    for name, setting in (("rollover", None), ("rollover0", b"RolloverSound=0")):
        game, config = own_game(pristine, work, name)
        if setting:
            ini = os.path.join(game, "Kovra3D.ini")
            with open(ini, "rb") as f:
                text = f.read()
            with open(ini, "wb") as f:
                f.write(text.replace(b"[Kovra3D]\r\n", b"[Kovra3D]\r\n" + setting + b"\r\n", 1))
        wav = os.path.join(work, name + ".wav")
        if not play(exe, env, game, config, ["15000 move 100 440", "16000 move 320 126", "17000 move 100 440",
                                             "18000 move 320 170", "20000 key ALT", "20200 key P", "20400 key P",
                                             "22000 move 100 440", "23000 move 470 312", "24000 sound " + wav,
                                             "24100 quit"],
                    "rollover sound (%s)" % name):
            return
        read = read_wav16(wav)
        check(read is not None, "the %s run wrote its captured sound" % name)
        if read is None:
            return
        captured.append(read)
    (loud, rate), (silent, _) = captured
    check(len(loud) == len(silent) and len(loud) > 5 * rate, "both runs captured the same length of sound")

    def peak(samples, seconds_before_end, length):
        end = len(samples) - int(seconds_before_end * rate)
        return max(abs(x) for x in samples[end:end + int(length * rate)])

    for what, before_end in (("Single Player", 8.0), ("Multiplayer", 6.0), ("the slider's knob", 1.0)):
        a, b = peak(loud, before_end, 0.35), peak(silent, before_end, 0.35)
        check(a > 2 * b, "the move onto %s plays the rollover sound (peak %d, without it %d)" % (what, a, b))
    check(peak(loud, 9.5, 1.0) == peak(silent, 9.5, 1.0), "before the moves the runs sound the same")


def run_program_cursor(exe, work, pristine, env):
    # The main menu's "On the Web" names the program's pointing hand as its
    # cursor (MainMenu.gsi), the rest of the menu the arrow: the mouse over
    # it shows the hand (32 x 32, the finger's tip at 5, 0), off it the
    # arrow again, and back over it the hand.
    game, config = own_game(pristine, work, "cursor")
    r = play(exe, env, game, config, ["15000 move 100 440", "15500 cursor", "16000 move 320 258", "16500 cursor",
                                      "17000 move 320 214", "17500 cursor", "18000 move 320 262", "18500 cursor",
                                      "18600 quit"], "program cursor")
    if not r:
        return
    shown = [line.split(": ", 2)[2] for line in r.stdout.splitlines() if line.startswith("kovra3d: cursor at ")]
    hand, arrow = "program 32x32 hot 5,0", "system 32512"
    check(shown == [arrow, hand, arrow, hand], "the hand shows over \"On the Web\" and the arrow elsewhere (%r)"
          % shown)


def run_force_feedback(exe, work, pristine, env):
    # With a force-feedback joystick plugged in (a script's stick), start-up
    # makes the centring spring and the effects of the sample's force files:
    # the kick of "Ramp.frc" (300 ms from 8000 to nothing) and the engines'
    # hums. Then the way to the water (Single Player, Go Fishing, Choose a
    # Lake, Fish, Start, Done, Fishing), a cast from the control panel and the
    # reel held: the kick stays unplayed until a bass pulls on the line, and
    # plays while it fights.
    game, config = own_game(pristine, work, "forcefeedback")
    r = play(exe, env, game, config,
             ["100 stick 32767 32767", "14000 haptics", "15200 click 320 126", "16600 click 320 136",
              "18100 click 320 227", "20100 click 100 446", "26100 click 540 446", "27600 click 570 454",
              "29100 click 62 460", "31000 haptics", "31100 click 318 438", "33000 down 320 300", "39000 haptics",
              "43500 up 320 300", "44000 quit"],
             "force feedback")
    if not r:
        return
    told = {}
    for line in r.stdout.splitlines():
        if line.startswith("kovra3d: haptics at "):
            at, effects = line[len("kovra3d: haptics at "):].split(": ", 1)
            told[int(at)] = [e.split() for e in effects.split("; ")]
    check(sorted(told) == [14000, 31000, 39000], "the three haptics lines were written (%r)" % sorted(told))
    if sorted(told) != [14000, 31000, 39000]:
        return
    kinds = [e[:-3] for e in told[14000]]  # without "running|stopped starts N"
    check(kinds == [["spring"], ["ramp", "300ms", "8000>0"], ["sine", "50ms"], ["square", "25ms"]],
          "start-up makes the spring and the force files' kick and hums (%r)" % told[14000])

    def ramp_starts(at):
        ramp = [e for e in told[at] if e[0] == "ramp"]
        return int(ramp[0][-1]) if ramp else -1

    check(ramp_starts(14000) == 0 and ramp_starts(31000) == 0, "no kick before a fish pulls (%d, %d)"
          % (ramp_starts(14000), ramp_starts(31000)))
    check(ramp_starts(39000) > 0, "the kick plays while the bass fights (%d starts)" % ramp_starts(39000))


# ---- modal boxes, menus and keys as players use them -------------------------------------------

NET_LINE = re.compile(r"kovra3d: net at (\d+): .* fishing (\d+) screen (\d+)")
# Quick Fish from the main menu by its keys (Go To, Quick Fish): on the water
# by 19000.
QUICK_FISH = ["15000 key ALT", "15200 key G", "15400 key Q"]
# The control panel's Well and Nav buttons; Information on the menu bar and
# its Tackle Box row, which the live well's notice would cover.
WELL, NAV, INFORMATION, TACKLE_BOX_ROW = (58, 420), (60, 459), (355, 12), (370, 134)


def play_places(ctx, name, lines, shots):
    """Plays the lines headless on a fresh copy of the sample game: its shots
    (name -> pixels; the lines name their paths as %(name)s) and the places
    its "net" lines found (time -> (fishing, screen id)). The shots are None
    when the run failed or one is missing."""
    paths = {shot: ctx.path("%s_%s.bmp" % (name, shot)) for shot in shots}
    script = ctx.script(name + ".txt", "".join((line % paths) + "\n" for line in lines))
    try:
        r = run_exe(ctx.exe, ["--headless", "--script", script, ctx.game(name)], ctx.env)
    except subprocess.TimeoutExpired:
        check(False, "the %s run ends" % name)
        return None, {}
    check(r.returncode == 0, "the %s run exits 0 (got %d; stderr %s)" % (name, r.returncode, r.stderr[-400:]))
    images = {shot: read_bmp_if(path) for shot, path in paths.items()}
    check(None not in images.values(), "the %s run's shots were saved" % name)
    places = {int(m.group(1)): (int(m.group(2)), int(m.group(3))) for m in NET_LINE.finditer(r.stdout)}
    if r.returncode != 0 or None in images.values():
        return None, places
    return {shot: image[3] for shot, image in images.items()}, places


def diff_inside(a, b, box):
    """How many pixels inside the box (x0, y0, x1, y1) differ between two shots."""
    return diff_count(a, b, None, box[1], box[3]) - diff_count(a, b, box, box[1], box[3])


def run_modal_boxes(ctx):
    # A modal box or dialog holds what lies under it: a click beside it acts
    # on nothing there, and it still answers. The quit question over the main
    # menu, clicked beside on Single Player, then No; "No Saved Fishing Trips
    # Were Found." (Single Player, Go Fishing, Load a Trip) clicked beside on
    # Go Fishing, then OK; on the water the Detail Levels dialog (Performance,
    # Performance Options) with the control panel's Nav clicked beside it,
    # then Esc. Each is shot as it stands, after the click beside it and
    # after its answer (over the moving water only the dialog's face is
    # compared); "net" tells the screen and whether the water is up.
    cases = [
        ("quit_question", ["15000 click 320 346"], 16000, "click 320 126", "click 380 270", (0, 10000), (0, 10000),
         (0, 0, 640, 480)),
        ("no_saved_trips", ["15000 click 320 126", "16500 click 320 136", "17500 click 320 271"], 19000,
         "click 320 136", "click 317 270", (0, 11000), (0, 11000), (0, 0, 640, 480)),
        ("detail_levels", QUICK_FISH + ["19000 click 247 12", "19400 click 280 83"], 20700,
         "click %d %d" % NAV, "key ESCAPE", (1, 0), (1, 0), (140, 90, 500, 390)),
    ]
    for name, opening, t, beside, answer, held, answered, box in cases:
        lines = opening + ["%d shot %%(opened)s" % (t - 200), "%d %s" % (t, beside), "%d shot %%(beside)s" % (t + 1300),
                           "%d net" % (t + 1400), "%d %s" % (t + 1500, answer), "%d net" % (t + 2500),
                           "%d shot %%(answered)s" % (t + 2600), "%d quit" % (t + 2700)]
        shots, places = play_places(ctx, name, lines, ("opened", "beside", "answered"))
        check(places.get(t + 1400) == held and places.get(t + 2500) == answered,
              "%s: the click beside it leaves the screen under it, and the answer closes it (places %s)"
              % (name, places))
        if shots is None:
            continue
        still, gone = diff_inside(shots["opened"], shots["beside"], box), diff_inside(shots["opened"],
                                                                                     shots["answered"], box)
        check(still < 500 and gone > 10000, "%s: nothing changes under the click beside it (%d pixels), and it "
              "goes with its answer (%d pixels)" % (name, still, gone))


def run_notice_under_menu(ctx):
    # On the water W on the empty live well shows its notice for 2.5 s; the
    # Information list opened meanwhile lies over it, its rows as they are
    # drawn without the notice (the list opened again once the notice went),
    # and a click on its Tackle Box row where the notice lies opens the
    # tackle box. W twice keeps the notice up 2.5 s, not twice as long: 2.7 s
    # after the first W, with the tackle box opened by T, the tackle box's
    # face there is as it is 5.5 s after.
    rows = (310, 104, 466, 144)  # the list's Livewell and Tackle Box rows
    lines = QUICK_FISH + [
        "19000 key W", "19300 click %d %d" % INFORMATION, "19800 shot %(listed)s",
        "19900 click %d %d" % TACKLE_BOX_ROW, "20600 shot %(tackle)s", "21000 key ESCAPE",
        "22500 click %d %d" % INFORMATION, "23000 shot %(plain)s", "23100 key ESCAPE",
        "24000 key W", "24300 key W", "24600 key T", "26700 shot %(later)s", "29500 shot %(last)s", "29600 quit"]
    shots, _ = play_places(ctx, "notice_under_menu", lines, ("listed", "tackle", "plain", "later", "last"))
    if shots is None:
        return
    covered = diff_inside(shots["listed"], shots["plain"], rows)
    check(covered < 50, "the open list lies over the live well's notice (%d pixels of its rows differ)" % covered)
    tabs = grey_share(shots["tackle"], 160, 220, 84, 98)
    check(tabs > 0.8, "a click on the list's Tackle Box row over the notice opens the tackle box (%.2f of its "
          "tabs grey)" % tabs)
    notice = (258, 108, 384, 158)
    left = diff_inside(shots["later"], shots["last"], notice)
    check(left < 50 and grey_share(shots["last"], 160, 220, 84, 98) > 0.8,
          "W twice keeps the notice 2.5 s: gone from the tackle box 2.7 s after the first W (%d pixels)" % left)


def run_menu_keys_after_click(ctx):
    # Go To opened by a click on the bar takes the keys as after Alt and G:
    # Down as the button comes up (Quick Fish), Down (Hall of Fame), Up
    # (Quick Fish again) and Return, which goes fishing.
    lines = ["15000 click 83 12", "15100 key DOWN", "15300 key DOWN", "15500 key UP", "15700 key RETURN",
             "19000 net", "19100 quit"]
    _, places = play_places(ctx, "menu_keys", lines, ())
    check(places.get(19000) == (1, 0), "a drop-down the mouse opened takes Down, Up and Return: Go To, Quick "
          "Fish goes fishing (place %s)" % (places.get(19000),))


def run_esc_front_end(ctx):
    # Esc on Single Player with the pointer over Go Fishing presses the
    # screen's Esc button, Main Menu, never the button under the pointer;
    # on the main menu, which has none, Esc with the pointer over
    # Multiplayer presses nothing.
    lines = ["15000 click 320 126", "16500 move 320 136", "16800 key ESCAPE", "18000 net",
             "18200 move 320 170", "18400 key ESCAPE", "19800 net", "19900 quit"]
    _, places = play_places(ctx, "esc_front_end", lines, ())
    check(places.get(18000) == (0, 10000) and places.get(19800) == (0, 10000),
          "Esc goes back from Single Player and presses nothing on the main menu (places %s)" % places)


def run_panel_taps(ctx):
    # A tap (pressed and released within one frame) on the control panel's
    # Well shows the empty live well's notice, and one on Nav opens the
    # navigation screen, as a click does.
    lines = QUICK_FISH + ["19000 down %d %d" % WELL, "19000 up %d %d" % WELL, "20000 shot %(well)s",
                          "21000 down %d %d" % NAV, "21000 up %d %d" % NAV, "23000 net", "23100 quit"]
    shots, places = play_places(ctx, "panel_taps", lines, ("well",))
    if shots is not None:
        notice = grey_share(shots["well"], 270, 370, 115, 150)
        check(notice > 0.5, "a tap on Well shows the live well's notice (%.2f of its box grey)" % notice)
    check(places.get(23000) == (0, 0), "a tap on Nav opens the navigation screen (place %s)" % (places.get(23000),))
def run_detail_levels(exe, work, pristine, env):
    # Performance, Performance Options opens the Detail Levels dialog (its
    # frame at 140, 90 on the screen) with the mouse. Rain and Walls are on
    # by default: each shows it as the chosen water animation (Waves) shows
    # its choice, sunk; the unchosen Ripples stands raised. Each slider lies
    # beside its label with its knob at its value on its groove: Scenery
    # Culling at 0.5, Visible Distance at 1.0. A click on Rain turns it off
    # (raised); the culling knob dragged to x 350 follows the mouse; OK
    # closes the dialog. Opened again it shows the same, and Cancel closes
    # it; the settings then hold the changes (the software record is the one
    # kept in [HardwareOptions]).
    game, config = own_game(pristine, work, "detail")
    names = ("opened", "rain_off", "dragged", "closed", "again", "cancelled")
    shot = {n: os.path.join(work, "detail_%s.bmp" % n) for n in names}
    if not play(exe, env, game, config,
                ["15500 click 247 12", "16000 click 280 83", "17500 shot " + shot["opened"], "17600 click 240 197",
                 "18000 shot " + shot["rain_off"], "18200 down 385 274", "18400 move 370 274", "18600 move 350 274",
                 "18800 up 350 274", "19000 shot " + shot["dragged"], "19200 click 250 360",
                 "20000 shot " + shot["closed"], "20200 click 247 12", "20700 click 280 83",
                 "22200 shot " + shot["again"], "22300 click 390 360", "23000 shot " + shot["cancelled"],
                 "23200 quit"], "detail levels"):
        return
    images = {n: read_bmp_if(p) for n, p in shot.items()}
    check(None not in images.values(), "the detail levels run wrote its shots")
    if None in images.values():
        return
    opened, rain_off, dragged, closed, again, cancelled = [images[n][3] for n in names]

    def top_edge(image, x):
        """The colour along a button's top bevel (its second row) at x."""
        return pixel(image, x, 90 + 61)

    def knob(image, y):
        """The middle of the longest run off the slider's groove along its
        row (the knob covers the groove), in screen x; None without one."""
        groove = pixel(image, 290 + 2, y)
        best, run, end = 0, 0, None
        for x in range(290, 481):
            run = run + 1 if pixel(image, x, y) != groove else 0
            if run > best:
                best, end = run, x
        return end - best // 2 if 14 <= best <= 26 else None

    def label(image, y0):
        return share(image, 152, 286, y0, y0 + 24, lambda r, g, b: min(r, g, b) > 150 or (r > 180 and g > 150))

    chosen, unchosen = pixel(opened, 400, 90 + 129), pixel(opened, 400, 90 + 95)
    rain_on = pixel(opened, 240, 90 + 95)
    check(rain_on == chosen and rain_on != unchosen,
          "Rain, on, shows sunk as the chosen water animation (%r; chosen %r, unchosen %r)" % (rain_on, chosen, unchosen))
    check(pixel(rain_off, 240, 90 + 95) == unchosen, "Rain, off, stands raised (%r)" % (pixel(rain_off, 240, 90 + 95),))
    check(pixel(opened, 240, 90 + 129) == chosen, "Walls, on, shows sunk (%r)" % (pixel(opened, 240, 90 + 129),))
    for what, y, value_x in (("Scenery Culling", 90 + 184, 385), ("Visible Distance", 90 + 222, 470)):
        at = knob(opened, y)
        check(at is not None and abs(at - value_x) <= 2, "the %s knob stands at its value (x %s, %d)" % (what, at,
                                                                                                      value_x))
        check(label(opened, y - 12) > 0.05, "the %s slider has its label (%.2f)" % (what, label(opened, y - 12)))
    at = knob(dragged, 90 + 184)
    check(at is not None and abs(at - 350) <= 2, "the culling knob follows the mouse to x 350 (x %s)" % at)
    check(rows(closed, 90, 390, 140, 500) != rows(dragged, 90, 390, 140, 500) and
          pixel(closed, 320, 200) != pixel(opened, 320, 200), "OK closes the dialog")
    check(pixel(again, 240, 90 + 95) == unchosen and knob(again, 90 + 184) == at,
          "opened again, the dialog shows Rain off and the culling knob where it was left")
    check(pixel(cancelled, 320, 200) == pixel(closed, 320, 200), "Cancel closes the dialog")
    with open(os.path.join(game, "Kovra3D.ini"), "rb") as f:
        ini = f.read().decode("latin-1")
    section = re.search(r"\[HardwareOptions\]([^[]*)", ini)
    held = dict(re.findall(r"(\w+)=([^\r\n]*)", section.group(1))) if section else {}
    check(held.get("Rain") == "0" and abs(float(held.get("Culling", "-1")) - 50 / 170.0) < 0.01,
          "the settings keep Rain off and the culling value of the knob's place (%r)" % held)


def solid_grey_windows(image, top=60, bottom=395, side=15):
    """How many side x side squares of the view rows top..bottom-1 are
    wholly grey (neither dark nor tinted): the faces of a solid block."""
    grey = lambda p: max(p) - min(p) <= 12 and max(p) >= 50
    sums = [[0] * 641 for _ in range(bottom - top + 1)]
    for y in range(bottom - top):
        across = 0
        for x in range(640):
            across += grey(pixel(image, x, top + y))
            sums[y + 1][x + 1] = sums[y][x + 1] + across
    whole = side * side
    return sum(1 for y in range(bottom - top - side + 1) for x in range(640 - side + 1)
               if sums[y + side][x + side] - sums[y][x + side] - sums[y + side][x] + sums[y][x] == whole)


def run_fish_splash(exe, work, pristine, env):
    # The way to the water (Single Player, Go Fishing, Choose a Lake, Fish,
    # Start, Done, Fishing), a cast from the control panel and the reel
    # held: the bass on the line comes up and breaks the surface near the
    # boat, where its splash plays round it. Shots every 0.1 s over the
    # fight: those above the water that show the splash (spray and foam,
    # white and grey) must show no solid grey block, which the fish would
    # stand in.
    game, config = own_game(pristine, work, "splash")
    times = list(range(37000, 43000, 100))
    shots = [os.path.join(work, "splash_%d.bmp" % t) for t in times]
    if not play(exe, env, game, config,
                ["15200 click 320 126", "16600 click 320 136", "18100 click 320 227", "20100 click 100 446",
                 "26100 click 540 446", "27600 click 570 454", "29100 click 62 460", "31100 click 318 438",
                 "33000 down 320 300"] + ["%d shot %s" % (t, p) for t, p in zip(times, shots)] +
                ["43500 up 320 300", "44000 quit"], "fish splash"):
        return
    water = lambda r, g, b: b > r + 15 and b >= g
    spray = lambda r, g, b: max(r, g, b) - min(r, g, b) <= 12 and max(r, g, b) >= 50
    jacket = lambda r, g, b: g > b + 20 and g > r
    splashes = []
    for t, path in zip(times, shots):
        image = read_bmp_if(path)
        check(image is not None, "the shot at %d was saved" % t)
        if image is None:
            return
        # Above the water, the camera on the fish: water fills the foot of
        # the view, and the spray shows in its middle; not the angler in his
        # boat (the green jacket over the grey deck) once the fish is in.
        if (share(image[3], 0, 640, 300, 395, water) < 0.8 or share(image[3], 120, 520, 60, 300, spray) < 0.01 or
                share(image[3], 240, 400, 150, 395, jacket) > 0.1):
            continue
        splashes.append((t, solid_grey_windows(image[3])))
    print("shots of the splash (time, wholly grey squares): %r" % splashes)
    check(len(splashes) >= 3, "the fish's splash shows on the water (%r)" % splashes)
    check(all(n <= 1000 for _, n in splashes), "the splash is spray round the fish, no solid grey block "
          "(the shots' wholly grey 15 x 15 squares: %r)" % splashes)


def list_mask(image, background):
    """Where the lake list's top rows (x 40..290, y 60..160) hold writing:
    whatever the colours the rows are drawn in (the chosen one red), the
    same lake names on the same rows give the same mask."""
    return [pixel(image, x, y) != background for y in range(60, 160) for x in range(40, 290)]


def run_lake_list_from_top(ctx):
    # Choose a Lake opened again after a trip on each lake shows its list
    # from the top, the first lake's row first, whichever row was chosen:
    # the six sample lakes fit the list's ten rows, and a scroll bar set to
    # the chosen row's share of the list scrolls nothing. Single Player, Go
    # Fishing, Choose a Lake (shot); then for each lake: its row, Fish, the
    # conditions' Start, Go To > Main Menu from the photo map, No to saving,
    # and Single Player, Go Fishing, Choose a Lake again (shot).
    lakes = 6
    t = 15000
    lines = ["%d click 320 126" % (t + 200), "%d click 320 136" % (t + 1600), "%d click 320 227" % (t + 3100),
             "%d shot %%(first)s" % (t + 5000)]
    t += 5000
    for k in range(lakes):
        lines += ["%d click 110 %d" % (t + 200, 68 + 16 * k), "%d click 100 446" % (t + 800),
                  "%d click 540 446" % (t + 4800), "%d key ALT" % (t + 6400), "%d key G" % (t + 6600),
                  "%d key M" % (t + 6800), "%d key N" % (t + 7600), "%d click 320 126" % (t + 9100),
                  "%d click 320 136" % (t + 10500), "%d click 320 227" % (t + 12000),
                  "%d shot %%(lake%d)s" % (t + 14000, k)]
        t += 14000
    lines.append("%d quit" % (t + 500))
    shots, _ = play_places(ctx, "lake_list", lines, ["first"] + ["lake%d" % k for k in range(lakes)])
    if shots is None:
        return
    background = pixel(shots["first"], 280, 250)
    first = list_mask(shots["first"], background)
    check(sum(first) > 500, "the lake list shows its lakes' names at first")
    for k in range(lakes):
        image = shots["lake%d" % k]
        check(list_mask(image, pixel(image, 280, 250)) == first,
              "after a trip on the list's lake %d Choose a Lake shows the list from its first lake" % (k + 1))


def run_quick_selector_clicks(ctx):
    # A second click on a value selector soon after the first (150 ms: a
    # double click to the window system) steps the value again, with either
    # button: on each of the eight selectors of a trip's conditions, the
    # career options' three and the tournament options' days and format.
    # Over each: a shot; two quick left clicks (shot); two slow right clicks
    # back (shot: the value shown first); two quick right clicks (shot); two
    # slow left clicks (shot: the value before the quick right clicks).
    conditions = [("conditions' %s" % name, 340, 96 + 40 * i) for i, name in enumerate(
        ("sky", "season", "time", "wind", "direction", "air", "water", "clarity"))]
    career = [("career options' %s" % name, 340, y) for name, y in (("species", 113), ("skill", 153),
                                                                     ("format", 193))]
    tournament = [("tournament options' %s" % name, 340, y) for name, y in (("days", 113), ("format", 193))]
    # The way to each group of selectors: Single Player, Go Fishing, Choose
    # a Lake, Fish; then Back twice (the lake list, Single Player), Career,
    # New Career, OK; then the options' Back, Tournament, New Tournament,
    # OK, Fish.
    groups = [(["click 320 126", "click 320 136", "click 320 227", "click 100 446"], conditions),
              (["click 100 446", "click 230 446", "click 320 224", "click 320 205", "click 260 348"], career),
              (["click 550 434", "click 320 180", "click 320 205", "click 260 348", "click 100 446"], tournament)]
    t = 15000
    lines, names = [], []
    for way, selectors in groups:
        for event in way:
            t += 1700
            lines.append("%d %s" % (t, event))
        t += 2500
        for what, x, y in selectors:
            n = len(names)
            names.append(what)
            at = lambda gap: t + gap
            lines += ["%d move %d %d" % (at(0), x, y), "%d shot %%(s%d_first)s" % (at(500), n),
                      "%d click %d %d" % (at(600), x, y), "%d click %d %d" % (at(750), x, y),
                      "%d shot %%(s%d_quick)s" % (at(1500), n),
                      "%d rclick %d %d" % (at(1600), x, y), "%d rclick %d %d" % (at(2600), x, y),
                      "%d shot %%(s%d_back)s" % (at(3400), n),
                      "%d rclick %d %d" % (at(3500), x, y), "%d rclick %d %d" % (at(3650), x, y),
                      "%d shot %%(s%d_rquick)s" % (at(4400), n),
                      "%d click %d %d" % (at(4500), x, y), "%d click %d %d" % (at(5500), x, y),
                      "%d shot %%(s%d_rback)s" % (at(6300), n)]
            t += 6500
    lines.append("%d quit" % (t + 500))
    shots, _ = play_places(ctx, "quick_clicks", lines,
                           ["s%d_%s" % (n, k) for n in range(len(names)) for k in ("first", "quick", "back", "rquick",
                                                                                   "rback")])
    if shots is None:
        return
    for n, (what, (_, _, y)) in enumerate(zip(names, conditions + career + tournament)):
        value = lambda k: rows(shots["s%d_%s" % (n, k)], y - 12, y + 12, 240, 440)
        check(value("quick") != value("first") and value("back") == value("first"),
              "two quick left clicks on the %s step it twice (two slow right clicks bring it back)" % what)
        check(value("rquick") != value("back") and value("rback") == value("back"),
              "two quick right clicks on the %s step it back twice (two slow left clicks bring it back)" % what)


def adapt(function):
    """A run of (exe, work, pristine, env) as a run of the runner's Context."""
    return lambda ctx: function(ctx.exe, ctx.work, ctx.pristine, ctx.env)


# Every run, where it goes and its rough cost (seconds under the sanitizers).
RUNS = [
    Run("menu_highlight", adapt(run_menu_highlight), EVERY_BUILD, 40),
    Run("config_store_lake", adapt(run_config_store_lake), EVERY_BUILD, 40),
    Run("rollover_sound", adapt(run_rollover_sound), EVERY_BUILD, 60),
    Run("program_cursor", adapt(run_program_cursor), EVERY_BUILD, 40),
    Run("force_feedback", adapt(run_force_feedback), EVERY_BUILD, 120),
    Run("modal_boxes", run_modal_boxes, EVERY_BUILD, 90),
    Run("notice_under_menu", run_notice_under_menu, EVERY_BUILD, 60),
    Run("menu_keys_after_click", run_menu_keys_after_click, EVERY_BUILD, 30),
    Run("esc_front_end", run_esc_front_end, EVERY_BUILD, 30),
    Run("panel_taps", run_panel_taps, EVERY_BUILD, 50),
    Run("detail_levels", adapt(run_detail_levels), EVERY_BUILD, 40),
    Run("fish_splash", adapt(run_fish_splash), EVERY_BUILD, 150),
    Run("lake_list_from_top", run_lake_list_from_top, EVERY_BUILD, 60),
    Run("quick_selector_clicks", run_quick_selector_clicks, EVERY_BUILD, 90),
]

if __name__ == "__main__":
    sys.exit(main(RUNS))
