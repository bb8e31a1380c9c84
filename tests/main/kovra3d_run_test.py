#!/usr/bin/env python3
"""The built game executable played headless from scripted timelines, as the
README says, on copies of the sample game that mkdata makes and on an empty
folder: one named run a process (see RUNS at the end; runlib.py has the
runner).

Usage: kovra3d_run_test.py KOVRA3D MKDATA --run NAME|all [--optimised]
       kovra3d_run_test.py --list Debug|Release
"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time

from runlib import *  # noqa: F401,F403 (the shots' readers and the checks)
from runlib import EVERY_BUILD, HANG_GUARD, OPTIMISED, Run, main


def run_tournament(exe, pristine, work, env):
    # A two-day tournament from the main menu to its end: Single Player,
    # Tournament, New Tournament, the player's OK, Fish, the options' Days
    # (two clicks: three days; a right click goes back: two), Start, the conditions' Start, the rules'
    # Continue, the day's Launch, the photo map's Done, which goes straight
    # to the water. There the control panel's Well button tells that the
    # live well is empty and its Nav button opens the navigation screen
    # (the panel's buttons click on the water). From there Alt, "&Go To", Up
    # to "Weigh-In" and Return ask to travel to the weigh-in; Y (Yes) goes,
    # and the standings open without the tackle box and the control panel
    # over them, so that their Continue leads to the status screen, and its
    # Continue to the second day: its conditions' Start, Launch and Done put
    # the player on the water again in the same process, and the same way to
    # the weigh-in ends in the final standings, whose Continue leads to the
    # status and from there to the main menu. On the water, before the Well button, "&File", "&Save"
    # names the tournament day "tour" in the save screen's description field
    # and Save writes it; a second run on the same game directory opens it
    # (Single Player, Tournament, Load a Tournament, its row, Open) on the
    # water where it was saved, with the lake-view pop-up gone.
    names = ("menu", "options", "before_well", "on_water", "turn0", "turn1", "turn2", "position", "cast", "idle",
             "tip", "after_tip", "nav", "standings", "status", "day2", "water2", "final", "back")
    shot = {name: os.path.join(work, "tour_%s.bmp" % name) for name in names}
    weigh_in = "key ALT\n%d key G\n%d key UP\n%d key RETURN\n%d key Y\n"
    tour_script = os.path.join(work, "tour.txt")
    # On the water, before the Nav button: "[" turns the view a quarter to
    # the left (four seconds), "]" turns it back; F4 shows the boat's
    # position in a message box, closed by Return; the Cast button casts and
    # X puts the angler back to idle; the Tip button plays a pro tip in the
    # video dialog.
    saving = 2500  # what the save adds to the run, before the keys
    keys = ("%d shot %%(turn0)s\n%d key [\n%d shot %%(turn1)s\n%d key ]\n%d shot %%(turn2)s\n"
            "%d key F4\n%d shot %%(position)s\n%d key RETURN\n%d click 320 438\n"
            "%d shot %%(cast)s\n%d key X\n%d shot %%(idle)s\n%d click 22 420\n"
            "%d shot %%(tip)s\n%d shot %%(after_tip)s\n"
            % tuple(t + saving for t in (36000, 36100, 40600, 40700, 45200, 45300, 45900, 46000, 46300, 49500,
                                         49600, 50500, 50600, 50800, 52500))) % shot
    later = saving + 18600  # what the save and the keys add to the run
    with open(tour_script, "w") as f:
        f.write("15000 shot %(menu)s\n15200 click 320 126\n16600 click 320 180\n17600 click 320 205\n"
                "18600 click 260 348\n20600 click 100 446\n24000 click 340 113\n24600 click 340 113\n"
                "25200 rclick 340 113\n25500 shot %(options)s\n"
                "26100 click 430 434\n27100 click 540 446\n"
                "28100 click 550 434\n29100 click 320 436\n30700 click 570 454\n32000 key ALT\n32200 key F\n"
                "32400 key S\n33000 key T\n33100 key O\n33200 key U\n33300 key R\n33600 click 430 435\n"
                "34500 shot %(before_well)s\n34600 click 60 420\n36400 shot %(on_water)s\n" % shot)
        f.write(keys)
        f.write((("%d click 60 460\n%d shot %%(nav)s\n%d " + weigh_in +
                  "%d shot %%(standings)s\n%d click 555 444\n%d shot %%(status)s\n%d click 550 434\n"
                  "%d shot %%(day2)s\n%d click 540 446\n%d click 320 436\n%d click 570 454\n"
                  "%d shot %%(water2)s\n%d click 60 460\n%d " + weigh_in +
                  "%d shot %%(final)s\n%d click 555 444\n%d click 550 434\n"
                  "%d shot %%(back)s\n%d quit\n%d key N\n%d key Y\n")
                 % tuple(t + later for t in (34000, 35000, 35100, 35300, 35500, 35700, 36600, 37500, 37600, 38500,
                                             38600, 39500, 39600, 40600, 42200, 43500, 43600, 44700, 44900, 45100,
                                             45300, 46200, 47100, 47200, 48200, 49100, 49600, 49800, 50000)))
                % shot)
    tour_game = os.path.join(work, "tour")
    shutil.copytree(pristine, tour_game)
    images = play_for_shots(exe, env, tour_script, tour_game, [shot[name] for name in names], "tournament")
    if images is not None:
        (menu, options, before_well, on_water, turn0, turn1, turn2, position, cast, idle, tip, after_tip, nav,
         standings, status, day2, water2, final, back) = images
        check(rows(options[3], 95, 130, 240, 440) != rows(menu[3], 95, 130, 240, 440), "the options are up")
        # "[" turns the view a quarter: the shore stands elsewhere across
        # the view; "]" brings it back to where it stood.
        shore = [land_profile(image[3]) for image in (turn0, turn1, turn2)]
        away, again = profile_distance(shore[0], shore[1]), profile_distance(shore[0], shore[2])
        check(away > 1000 and again * 5 < away, "[ turns the view and ] turns it back (%d, %d)" % (away, again))
        # F4: the message box over the water (as wide as its lines: 180..458).
        check(pixel(position[3], 200, 250) == SAVE_QUESTION_FACE and pixel(turn2[3], 200, 250) != SAVE_QUESTION_FACE,
              "F4 shows the position message (%s at (200, 250))" % (pixel(position[3], 200, 250),))
        # The cast hides the menu bar while the line is out; X ends the
        # angler's action and the bar is back, the view above the water.
        check(rows(cast[3], 0, 22) != rows(turn2[3], 0, 22), "the cast hides the menu bar")
        check(rows(idle[3], 0, 22) == rows(turn2[3], 0, 22), "X puts the angler back to idle")
        # The tournament's water lies near a bank, which fills the top of the
        # views above the water.
        check_water_view(idle[3], "the view after X", sky=False)
        # The Tip button plays a clip in the video dialog, which closes when
        # the clip is over.
        box = (150, 330, 220, 420)
        check(rows(tip[3], *box) != rows(after_tip[3], *box) and pixel(tip[3], 320, 200) != pixel(idle[3], 320, 200),
              "the Tip button opens the video dialog")
        # The clip plays inside the dialog's frame, not pushed up and left
        # over its top-left corner.
        check(tan_share(tip[3], 210, 250, 142, 156) < 0.2, "the pro tip's clip sits inside its frame")
        check_water_view(after_tip[3], "the view after the pro tip", sky=False)
        check_water_view(on_water[3], "the tournament's water", sky=False)
        # The live well's notice: a grey box a quarter down the view, where
        # the water was before the click.
        for image, least, most, what in ((before_well, 0.0, 0.1, "before"), (on_water, 0.6, 1.0, "after")):
            share = grey_share(image[3], 270, 370, 115, 150)
            check(least <= share <= most, "the Well button's notice, %s the click: %.2f grey" % (what, share))
        check(rows(nav[3], 30, 400, 0, 200) != rows(on_water[3], 30, 400, 0, 200),
              "the Nav button opens the navigation screen's panels")
        # The standings' grey columns fill the screen: neither the blue
        # of the water nor the tackle box is left over them.
        for name, image in (("first", standings), ("final", final)):
            for i, (_, blue) in enumerate(view_quarters(image[3])):
                check(blue < 0.3, "Yes opens the %s standings, uncovered: quarter %d is %.2f blue" % (name, i, blue))
        check(rows(status[3], 80, 400) != rows(standings[3], 80, 400), "the standings' Continue opens the status")
        check(rows(day2[3], 80, 400) != rows(status[3], 80, 400), "the status' Continue opens the second day")
        # The second day is fished in the same process: the water again,
        # and the day's weigh-in ends in the final standings, whose prize
        # column the daily ones do not have.
        check_water_view(water2[3], "the second day's water", sky=False)
        check(rows(final[3], 90, 400, 570, 620) != rows(standings[3], 90, 400, 570, 620),
              "the second day ends in the final standings with their prize column")
        check(rows(back[3], 30, 480) == rows(menu[3], 30, 480), "the last status' Continue opens the main menu")

    saved = [n for n in os.listdir(os.path.join(tour_game, "SaveGames")) if n.upper().endswith(".TOU")]
    check(len(saved) == 1, "the tournament day was saved once (%s)" % saved)
    if saved:
        with open(os.path.join(tour_game, "SaveGames", saved[0]), "rb") as f:
            # Only what was typed: the S that chose File > Save is not in it.
            check(b"\0tour\0" in f.read()[:64], "the saved tournament day holds the typed description")
    loaded_shot = os.path.join(work, "tour_loaded.bmp")
    load_script = os.path.join(work, "tour_load.txt")
    with open(load_script, "w") as f:
        f.write("15200 click 320 126\n16600 click 320 180\n17600 click 320 249\n18600 click 200 104\n"
                "19100 click 430 435\n22000 shot %s\n22500 quit\n" % loaded_shot)
    r = run(exe, ["--headless", "--script", load_script, tour_game], env, timeout=HANG_GUARD)
    check(r.returncode == 0, "the run that opens the tournament exits 0 (got %d; stderr %s)"
          % (r.returncode, r.stderr[-400:]))
    loaded = read_bmp_if(loaded_shot)
    check(loaded is not None, "the opened tournament day was shot")
    if loaded is not None:
        # Saved on the water (reached from the photo map), it opens on the
        # water: the view, and under it the control panel as it was.
        check_water_view(loaded[3], "the opened tournament day", sky=False)
        water = images[names.index("before_well")]
        check(water is not None and pixel(loaded[3], 300, 470) == pixel(water[3], 300, 470),
              "the opened tournament day shows the control panel")
    # The pop-up is a plain gradient across; the map a row of lake and shore.
    check(loaded is not None and len(set(pixel(loaded[3], x, 300) for x in range(170, 470))) > 4,
          "the opened tournament day's lake-view pop-up is gone")


def ink(r, g, b):
    """A label's letters: light, or tan where the control is lit."""
    return light(r, g, b) or tan(r, g, b)


def shape_career_save(path, event, day, points):
    """Puts a saved career at an event and day of the circuit, the player
    with the points given (the records' places as the game writes them: the
    tournament's chunk, its field of 100, the player's name and home, the
    hole tail, then the circuit)."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    def circuit_after(tour):
        # Where the circuit lies when the tournament's chunk starts at tour
        # (None when the bytes there are not that record).
        field = tour + 36
        try:
            name_end = data.index(b"\0", field + 5600)
            home_end = data.index(b"\0", name_end + 1)
        except ValueError:
            return None
        circuit = home_end + 1 + 23
        return circuit if data[circuit + 8:circuit + 16] == b"CedarArm" else None

    # The chunk's head (2, 1) can also turn up by chance among the other
    # records (the clock's fields, say): the tournament is where the field,
    # the names and the circuit follow it.
    mark = struct.pack("<II", 2, 1)
    heads = [i for i in range(len(data) - len(mark)) if data[i:i + len(mark)] == mark]
    tours = [t for t in heads if t > 0 and circuit_after(t) is not None]
    check(len(tours) == 1, "the saved career holds one tournament, its circuit's first event the sample lake "
          "(heads at %s)" % heads)
    if len(tours) != 1:
        return
    tour = tours[0]
    circuit = circuit_after(tour)
    data[tour + 31] = day
    field = tour + 36
    humans = [i for i in range(100) if struct.unpack_from("<I", data, field + 56 * i)[0] == 0]
    check(len(humans) == 1, "the saved career's field holds one human angler (%s)" % humans)
    for i in humans:
        struct.pack_into("<I", data, field + 56 * i + 28, points)
    struct.pack_into("<H", data, circuit + 6, event)
    with open(path, "wb") as f:
        f.write(data)


def run_award(exe, pristine, work, env):
    # A career started from the main menu (Single Player, Career, New
    # Career, the player's OK, the options' Species, Start, the schedule's
    # Continue, the conditions' Start, the rules' Continue, Launch, the photo
    # map's Done) and saved on the water (File, Save, "car"). The saved game
    # is then put at the last day of the fourth event with the player
    # 300 points up, as after winning the first three events; a second run
    # opens it (Single Player, Career, Load a Career, its row, Open), travels
    # to the weigh-in from the navigation screen, and the final standings'
    # Continue gives the award of the leader after the fourth event: its
    # movie (a blue medal turning on a dark field) plays in the awards
    # screen's frame, then the player's name is spelled under it and the
    # screen's Continue goes on to the career standings.
    names = ("species", "water")
    shot = {name: os.path.join(work, "career_%s.bmp" % name) for name in names}
    script = os.path.join(work, "career.txt")
    with open(script, "w") as f:
        f.write("15200 click 320 126\n16600 click 320 224\n17600 click 320 205\n18600 click 260 348\n"
                "20500 click 340 113\n21300 shot %(species)s\n21400 click 430 434\n"
                "23600 click 550 434\n25600 click 540 446\n27600 click 550 434\n29600 click 320 436\n"
                "31600 click 570 454\n34500 shot %(water)s\n34600 key ALT\n34800 key F\n35000 key S\n"
                "35600 key C\n35700 key A\n35800 key R\n36100 click 430 435\n37500 quit\n37700 key N\n"
                "37900 key Y\n" % shot)
    game = os.path.join(work, "career")
    shutil.copytree(pristine, game)
    images = play_for_shots(exe, env, script, game, [shot[n] for n in names], "career")
    if images is None:
        return
    species, water = [i[3] for i in images]
    # Career Options: a Species click leaves the Skill and Format values
    # shown (the clicked value is lit).
    for what, y in (("Species", 102), ("Skill", 142), ("Format", 182)):
        check(share(species, 240, 440, y, y + 22, ink) > 0.02, "the career options show the %s value" % what)
    # On the water (the day's weather may grey the sky).
    check_water_view(water, "the career's water", sky=False)
    saved = [n for n in os.listdir(os.path.join(game, "SaveGames")) if n.upper().endswith(".CAR")]
    check(len(saved) == 1, "the career was saved once (%s)" % saved)
    if len(saved) != 1:
        return
    shape_career_save(os.path.join(game, "SaveGames", saved[0]), 3, 3, 300)

    names = ("standings", "movie", "spelled", "next")
    shot = {name: os.path.join(work, "award_%s.bmp" % name) for name in names}
    script = os.path.join(work, "award.txt")
    with open(script, "w") as f:
        f.write("15200 click 320 126\n16600 click 320 224\n17600 click 320 249\n18600 click 200 104\n"
                "19100 click 430 435\n22100 click 60 460\n23600 key ALT\n23800 key G\n24000 key UP\n"
                "24200 key RETURN\n24400 key Y\n26000 shot %(standings)s\n26100 click 555 444\n"
                "27100 shot %(movie)s\n30000 shot %(spelled)s\n30100 click 535 444\n31500 shot %(next)s\n"
                "31600 quit\n31800 key N\n32000 key Y\n" % shot)
    images = play_for_shots(exe, env, script, game, [shot[n] for n in names], "award")
    if images is None:
        return
    standings, movie, spelled, following = [i[3] for i in images]
    for i, (_, blue) in enumerate(view_quarters(standings)):
        check(blue < 0.3, "the fourth event ends in its final standings: quarter %d is %.2f blue" % (i, blue))
    # The standings: a heading over each column, the money column's too; the
    # player's row (blue, the last of the field) whole at the list's foot,
    # and for a player without a home town nothing in that column (no lone
    # comma).
    for what, x0, x1 in (("#", 30, 50), ("NAME", 125, 175), ("HOME TOWN", 270, 365), ("FISH", 410, 445),
                         ("WEIGHT", 465, 525), ("PRIZE", 580, 625)):
        check(share(standings, x0, x1, 68, 82, light) > 0.05, "the standings' %s heading" % what)
    player = lambda r, g, b: b > 200 and r < 60 and g < 60
    check(share(standings, 20, 120, 364, 370, player) > 0.05 and share(standings, 20, 120, 370, 376, player) > 0.05,
          "the standings show the player's row whole")
    check(share(standings, 240, 400, 362, 380, player) == 0, "the player's row has no lone comma for a home town")
    # The movie fills the frame: the medal in its middle, the dark field to
    # its corners.
    medal = lambda r, g, b: abs(r - 60) < 16 and abs(g - 140) < 16 and abs(b - 220) < 16
    field = lambda r, g, b: max(r, g, b) < 32
    check(share(movie, 300, 340, 160, 200, medal) > 0.9, "the award movie shows its medal in the frame")
    for x0, y0 in ((164, 64), (446, 64), (164, 266), (446, 266)):
        check(share(movie, x0, x0 + 30, y0, y0 + 30, field) > 0.9,
              "the award movie's field reaches the frame's corner at (%d, %d)" % (x0, y0))
    # After the movie: the frame's own picture, the name being spelled, and
    # the Continue button with its label.
    check(share(spelled, 300, 340, 160, 200, medal) == 0, "the award movie has ended")
    check(share(spelled, 200, 440, 380, 420, light) > 0.01, "the awards screen spells the player's name")
    check(share(spelled, 470, 600, 430, 458, ink) > 0.02, "the awards screen's Continue has its label")
    check(rows(following, 30, 480) != rows(spelled, 30, 480), "the awards screen's Continue goes on")


def messages(r):
    """The texts of the message boxes a run's "message" lines found open
    ("none" for no box), their line breaks as written: "\\n"."""
    return re.findall(r"^kovra3d: message at \d+: (.*)$", r.stdout, re.M)


def run_weigh_in_buttons(ctx):
    """The maps' weigh-in buttons on tournament and career days, and the
    travel offer they and the navigation screen make."""
    # The paths to a day's photo map: a tournament (Single Player,
    # Tournament, New, the player's OK, Fish, the options' Start, the
    # conditions' Start, the rules' Continue, Launch), a career (Single
    # Player, Career, New Career, OK, Start, the schedule's Continue, the
    # conditions' Start, the rules' Continue, Launch) and a free trip
    # (Single Player, Go Fishing, Choose a Lake, Fish, Start).
    days = (("tournament", "15200 click 320 126\n16600 click 320 180\n17600 click 320 205\n18600 click 260 348\n"
                           "20600 click 100 446\n26100 click 430 434\n27100 click 540 446\n28100 click 550 434\n"
                           "29100 click 320 436\n", 30500),
            ("career", "15200 click 320 126\n16600 click 320 224\n17600 click 320 205\n19300 click 260 348\n"
                       "20500 click 430 434\n22100 click 550 434\n24100 click 540 446\n26000 click 550 434\n"
                       "27600 click 320 436\n", 29100),
            ("trip", "15200 click 320 126\n16600 click 320 136\n18100 click 320 227\n20100 click 100 446\n"
                     "26100 click 540 446\n", 27600))
    # On the photo map (shot) a click on the weigh-in button in its lower
    # right corner, then No to what it asks; Done: the water on a
    # tournament or career day (there the control panel's Nav button), the
    # navigation screen on a trip. There (shot) the small map's weigh-in
    # button in its lower right corner, No, and the depth sounder's W
    # button, No.
    plate = lambda r, g, b: r > g + 40 and r > b + 40 and g > b  # the buttons' red-brown face
    white = lambda r, g, b: min(r, g, b) > 200                    # their label
    for day, path, at in days:
        game = ctx.game(day)
        shots = {n: ctx.path("%s_%s.bmp" % (day, n)) for n in ("map", "nav")}
        nav = at + 3000 if day != "trip" else at + 1600
        script = ctx.script("%s.txt" % day, path + (
            "%(at)d shot %(map)s\n%(a1)d click 577 368\n%(a2)d message\n%(a3)d key N\n%(a4)d click 570 454\n" +
            ("%(a5)d click 60 460\n" if day != "trip" else "") +
            "%(n0)d shot %(nav)s\n%(n1)d click 134 250\n%(n2)d message\n%(n3)d key N\n%(n4)d click 185 150\n"
            "%(n5)d message\n%(n6)d key N\n%(n7)d quit\n")
            % dict(shots, at=at, a1=at + 100, a2=at + 1000, a3=at + 1100, a4=at + 1500, a5=at + 2900, n0=nav + 1500,
                   n1=nav + 1600, n2=nav + 2500, n3=nav + 2600, n4=nav + 3000, n5=nav + 3900, n6=nav + 4000,
                   n7=nav + 4500))
        r = run(ctx.exe, ["--headless", "--script", script, game], ctx.env)
        check(r.returncode == 0, "%s: the run exits 0 (got %d; stderr %s)" % (day, r.returncode, r.stderr[-400:]))
        photo, small = read_bmp_if(shots["map"]), read_bmp_if(shots["nav"])
        check(photo is not None and small is not None, "%s: the photo map and the navigation screen were shot" % day)
        if photo is None or small is None:
            continue
        said = messages(r)
        check(len(said) == 3, "%s: three message lines (%r)" % (day, said))
        if len(said) != 3:
            continue
        for where, image, box, label, text in (("the photo map", photo[3], (540, 616, 331, 407), (540, 616, 350, 390),
                                                said[0]),
                                               ("the small map", small[3], (121, 147, 237, 263), (118, 150, 240, 262),
                                                said[1])):
            face = share(image, *box, plate)
            if day == "trip":
                # A free trip has no weigh-in: no button, and a click there
                # asks nothing.
                check(face < 0.05, "%s: no weigh-in button on %s (%.2f of the corner its face)" % (day, where, face))
                check(text == "none", "%s: the corner of %s asks nothing (%r)" % (day, where, text))
                continue
            ink = share(image, *label, white)
            check(face > 0.5 and ink > 0.03, "%s: %s shows the weigh-in button with its label (%.2f face, %.2f "
                  "label)" % (day, where, face, ink))
            check(text.startswith("Travelling to the weigh-in takes"),
                  "%s: the button on %s offers the trip to the weigh-in (%r)" % (day, where, text))
        if day == "trip":
            continue
        # The offer: a trip on the sample lake takes less than a minute (at
        # 40 mph), which it says so; its clock times stand in their
        # sentences with single blanks.
        offer = said[2]
        check(re.match(r"Travelling to the weigh-in takes (less than a minute|\d+ Minutes?|\d+ Hours? \d+ Minutes?)"
                       r"\.\\nYou will arrive at \d\d?:\d\d [AP]M\. The weigh-in closes at \d\d?:\d\d [AP]M\."
                       r"\\n\\nTravel to the weigh-in now\?$", offer) is not None and "takes 0 Minutes" not in offer,
              "%s: the W button's offer reads whole (%r)" % (day, offer))


def run_cast_drags(exe, work, pristine, env):
    # On the water from the front end (Go Fishing, the first lake, Start,
    # Done, Fishing), the control panel's Cast button pressed and dragged:
    # 13 pixels down it starts the aim, the pointer swings back down and to
    # one side, then forward, and the button goes up there. Swung to the
    # left and to the right, the two casts put the lure in two places.
    shots = {}
    for side, x in (("left", 290), ("right", 350)):
        game = os.path.join(work, "drag_" + side)
        shutil.copytree(pristine, game)
        shots[side] = [os.path.join(work, "drag_%s_%s.bmp" % (side, n)) for n in ("water", "aim", "cast")]
        script = os.path.join(work, "drag_%s.txt" % side)
        with open(script, "w") as f:
            f.write("15000 click 320 126\n16600 click 320 136\n18100 click 320 227\n20100 click 100 446\n"
                    "26100 click 540 446\n27600 click 570 454\n29100 click 62 460\n31000 shot %s\n"
                    "31100 down 320 439\n31300 move 320 452\n31400 shot %s\n31500 move %d 476\n"
                    "31700 move %d 477\n31900 move %d 420\n31950 up %d 420\n34000 shot %s\n34100 quit\n"
                    % (shots[side][0], shots[side][1], x, x, x, x, shots[side][2]))
        r = run(exe, ["--headless", "--script", script, game], env, timeout=HANG_GUARD)
        check(r.returncode == 0, "the %s drag's run exits 0 (got %d; stderr %s)" % (side, r.returncode,
                                                                                   r.stderr[-400:]))
    images = {side: [read_bmp_if(p) for p in paths] for side, paths in shots.items()}
    if any(None in shot for shot in images.values()):
        check(False, "the drags' shots were saved")
        return
    for side, (water, aim, cast) in images.items():
        # Held and moved off the press point the button aims: the menu bar
        # stays while the angler swings; let go, the lure is cast and the
        # angler hides the bar.
        check(rows(aim[3], 0, 22) == rows(water[3], 0, 22), "the %s drag aims before the cast" % side)
        check(bar_hidden(water[3], cast[3]), "the %s drag casts when the button goes up" % side)
    left, right = images["left"][2][3], images["right"][2][3]
    moved = diff_count(left, right, top=30, bottom=400)
    check(moved > 20000, "the drag's swing gives the cast its direction (%d pixels differ)" % moved)


def run_reel_casts(ctx):
    """Three casts in a row, each reeled in to the rod's tip, each casting again."""
    # On Cedar Arm Lake's water (Go Fishing, Choose a Lake, its row, Fish,
    # Start, Done, Fishing), where nothing takes the lure on the way in: the
    # Cast button casts, the left button held reels the lure to the rod's
    # tip, where the cast ends by itself (the angler idle again, the menu bar
    # and the panel's tackle read-out back); the same Cast button then casts
    # again. Three times, and the fourth cast goes too.
    game = ctx.game("game")
    names = ["water"]
    script = ("15000 click 320 126\n16600 click 320 136\n18100 click 320 227\n19000 click 100 148\n"
              "20100 click 100 446\n26100 click 540 446\n27600 click 570 454\n29100 click 62 460\n"
              "31000 shot %(water)s\n")
    at = 31100
    for n in range(1, 4):
        script += ("%d click 318 438\n%d shot %%(cast%d)s\n%d down 320 300\n%d up 320 300\n%d shot %%(in%d)s\n"
                   % (at, at + 1900, n, at + 2400, at + 22400, at + 22900, n))
        names += ["cast%d" % n, "in%d" % n]
        at += 23400
    script += "%d click 318 438\n%d shot %%(cast4)s\n%d quit\n" % (at, at + 1900, at + 2000)
    names.append("cast4")
    paths = {name: ctx.path(name + ".bmp") for name in names}
    r = run(ctx.exe, ["--headless", "--script", ctx.script("reel.txt", script % paths), game], ctx.env)
    check(r.returncode == 0, "the casts' run exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    shots = {name: read_bmp_if(path) for name, path in paths.items()}
    if None in shots.values():
        check(False, "the casts' shots were saved (%s)" % sorted(n for n, s in shots.items() if s is None))
        return
    water = shots["water"][3]
    # The panel's two read-outs at its right end: the cast type and the
    # line while the angler is idle, the line out and the depth while a
    # cast is out.
    readouts = lambda image: rows(image, 404, 476, 494, 568)
    for n in range(1, 5):
        cast = shots["cast%d" % n][3]
        check(bar_hidden(water, cast), "Cast %d casts: the angler hides the menu bar" % n)
        check(readouts(cast) != readouts(water), "Cast %d casts: the panel reads the line out" % n)
        if n == 4:
            break
        reeled = shots["in%d" % n][3]
        check(rows(reeled, 0, 22) == rows(water, 0, 22), "cast %d reeled in: the menu bar is back" % n)
        check(readouts(reeled) == readouts(water), "cast %d reeled in: the panel reads the tackle again" % n)


def run_lake_drawer_pages(ctx):
    """The lake screen's drawer: the default lake's Lake Info (About, Photos,
    Map) and the Skill page, each with its texts, below the screen's title."""
    # Single Player, Go Fishing, Choose a Lake (the default lake chosen);
    # Lake Info opens on its About page, then Photos and Map; Skill swaps
    # the drawer's page for the skill settings.
    # Skill pressed again closes the drawer: the screen shows again where
    # the drawer was, halfway through and at the end.
    names = ("lakes", "about", "photos", "map", "skill", "closing", "closed")
    paths = {name: ctx.path(name + ".bmp") for name in names}
    script = ("15000 click 320 126\n16600 click 320 136\n18100 click 320 227\n19900 shot %(lakes)s\n"
              "20000 click 100 344\n22000 shot %(about)s\n22100 click 480 112\n23100 shot %(photos)s\n"
              "23200 click 575 112\n24200 shot %(map)s\n24300 click 230 344\n27000 shot %(skill)s\n"
              "27100 click 230 344\n27500 shot %(closing)s\n29000 shot %(closed)s\n29100 quit\n" % paths)
    r = run(ctx.exe, ["--headless", "--script", ctx.script("drawer.txt", script), ctx.game("game")], ctx.env)
    check(r.returncode == 0, "the drawer's run exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    shots = {name: read_bmp_if(path) for name, path in paths.items()}
    if None in shots.values():
        check(False, "the drawer's shots were saved (%s)" % sorted(n for n, s in shots.items() if s is None))
        return
    lakes, about, photos, maps, skill, closing, closed = (shots[name][3] for name in names)
    # The drawer closed leaves the screen as it was before it opened; while
    # it closes, the columns left of the moving pop-out are the screen's.
    check(rows(closed, 58, 470, 330, 640) == rows(lakes, 58, 470, 330, 640),
          "the closed drawer leaves nothing of its pop-out behind")
    edge = min((x for x in range(330, 640) if rows(closing, 58, 470, x, x + 1) != rows(lakes, 58, 470, x, x + 1)),
               default=640)
    check(330 < edge < 640 and rows(closing, 58, 470, 330, edge) == rows(lakes, 58, 470, 330, edge),
          "the closing drawer leaves the screen whole behind its moving pop-out (its edge at %d)" % edge)
    # The title across the top stays whole with the drawer open.
    for name in names[1:5]:
        check(rows(shots[name][3], 30, 58, 120, 520) == rows(lakes, 30, 58, 120, 520),
              "the open drawer (%s) leaves the screen's title whole" % name)
    # About: the lake's description, black text in the page's text box.
    black = lambda r, g, b: max(r, g, b) < 60
    text = share(about, 340, 600, 140, 400, black)
    check(text > 0.01, "About shows the default lake's description (%.3f of its box is text)" % text)
    # Photos: a picture of the lake (sky over water) in the page's picture
    # box; Map: its water on green land there.
    sky = share(photos, 384, 576, 180, 220, lambda r, g, b: b > r + 40 and b > g)
    check(sky > 0.8 and text > 0 and share(photos, 340, 600, 140, 400, black) < 0.002,
          "Photos shows the lake's photo instead of the text (%.2f sky)" % sky)
    land = share(maps, 384, 576, 180, 308, lambda r, g, b: g > r + 20 and g > b)
    check(land > 0.1 and rows(maps, 180, 308, 384, 576) != rows(photos, 180, 308, 384, 576),
          "Map shows the lake's map (%.2f land)" % land)
    # Skill: nine sliders, each with a name of its own on one line: no two
    # labels alike, and none wrapped into the row below its text.
    labels = [rows(skill, 100 + 34 * i, 128 + 34 * i, 336, 456) for i in range(9)]
    check(len(set(labels)) == 9, "the Skill page names its nine sliders each differently")
    for i in range(9):
        top = 100 + 34 * i
        lines = [y for y in range(top, top + 28) if share(skill, 336, 456, y, y + 1, black) > 0]
        check(lines and lines[-1] - lines[0] < 14, "the Skill page's label %d stands on one line" % (i + 1))


def run_save_then_delete(ctx):
    """A new player's first click on Save saves; a saved game is deleted
    from the Delete screen, also once that screen's place is recorded."""
    # Four copies on one fresh game directory. Saving: Quick Fish, File,
    # Save, the new player's name ("sam", OK), then the first click on the
    # save screen's Save button. Deleting, from the main menu: File, Delete,
    # Fishing Trip, a click on the trip's row under the player's heading,
    # Delete and Yes (the Delete screen records its place in the settings).
    # Then the same once more: the Delete screen opens where it was drawn
    # the first time, and the clicks on its row and its button delete.
    game = ctx.game("game")
    saving = ("15000 key ALT\n15200 key G\n15400 key Q\n19500 key ALT\n19700 key F\n19900 key S\n"
              "20500 key S\n20600 key A\n20700 key M\n21000 click 260 349\n22400 shot %(save)s\n"
              "22500 click 430 435\n23500 quit\n23700 key N\n23900 key Y\n")
    deleting = ("15000 key ALT\n15200 key F\n15400 key D\n15600 key F\n16500 shot %(delete)s\n"
                "16600 click 100 104\n17100 click 430 384\n18000 key Y\n19000 quit\n")
    trips = lambda: sorted(n for n in os.listdir(os.path.join(game, "SaveGames")) if n.upper().endswith(".FRE"))
    shown = []
    for n in (1, 2):
        paths = {"save": ctx.path("save%d.bmp" % n), "delete": ctx.path("delete%d.bmp" % n)}
        for what, text in (("save", saving), ("delete", deleting)):
            r = run(ctx.exe, ["--headless", "--script", ctx.script("%s%d.txt" % (what, n), text % paths), game],
                    ctx.env)
            check(r.returncode == 0, "the %s run %d exits 0 (got %d; stderr %s)"
                  % (what, n, r.returncode, r.stderr[-400:]))
            if what == "save":
                check(len(trips()) == 1, "save %d: the first click on Save writes the trip (%s)" % (n, trips()))
            else:
                check(trips() == [], "delete %d: Delete removes the trip (%s)" % (n, trips()))
        shown.append(read_bmp_if(paths["delete"]))
    check(None not in shown, "the Delete screen's shots were saved")
    if None not in shown:
        # Its title above the list and its buttons below (the list's rows
        # hold the descriptions, which differ).
        frame = lambda image: rows(image[3], 0, 80) + rows(image[3], 352, 480)
        check(frame(shown[0]) == frame(shown[1]), "the Delete screen opens again where it was drawn the first time")


def fish_lines(stdout, boat=False):
    """The script's fish lines: (time, fish, fish near the boat, ducks,
    ducks near the boat showing), and with `boat` the boat's x and y from
    the line after it (None where there is none)."""
    out = []
    for line in stdout.splitlines():
        w = line.split()
        if line.startswith("kovra3d: fish at "):
            out.append((int(w[3].rstrip(":")), int(w[5]), int(w[7]), int(w[9]), int(w[11])) +
                       ((None, None) if boat else ()))
        elif boat and line.startswith("kovra3d: boat at ") and out and out[-1][0] == int(w[3].rstrip(":")):
            out[-1] = out[-1][:5] + (float(w[4]), float(w[5]))
    return out


# The ways to the water a saved trip is begun by: the front end's Single
# Player, Go Fishing, the first lake, Start, Done (the photo map) and Fishing
# (the navigation screen, which draws the whole lake first); Quick Fish from
# the menu bar (Alt, G, Q), straight onto the water.
TRIP_STARTS = (
    ("Go Fishing", "15200 click 320 126\n16600 click 320 136\n18100 click 320 227\n20100 click 100 446\n"
                   "26100 click 540 446\n27600 click 570 454\n29100 click 62 460\n", 30000),
    ("Quick Fish", "15000 key ALT\n15200 key G\n15400 key Q\n", 16400),
)


def timed_from(t, text):
    """The script lines of `text`, their times counted from `t`."""
    return "".join("%d %s\n" % (t + int(line.split(" ", 1)[0]), line.split(" ", 1)[1])
                   for line in text.splitlines() if line)


def save_trip_script(start, on_water, what="", before="", lasting=0):
    """A trip begun by the script `start`, on the water at `on_water` ms,
    then the events `before` (timed from `on_water`, over `lasting` ms) and
    File, Save, the new player's name ("sam", OK) and Save: the fish and
    ducks counted on the water and just before the save, and `what` (more
    events, timed from the save's end at 0)."""
    t = on_water + lasting + 2600
    return (start + "%d fish\n" % on_water + timed_from(on_water, before) + "%d fish\n" % (t - 100) +
            timed_from(t, "0 key ALT\n200 key F\n400 key S\n1000 key S\n1100 key A\n1200 key M\n"
                          "1500 click 260 349\n3000 click 430 435\n" + what + "4000 quit\n"))


# Single Player, Go Fishing, Load a Trip, a click on the first trip under the
# player's name, and Open, released at 19100.
OPEN_FIRST_TRIP = "15200 click 320 126\n16600 click 320 136\n17600 click 320 271\n18600 click 200 104\n" \
                  "19100 click 430 435\n"


def run_saved_trip_fish(ctx):
    """A trip saved on the water and opened by another run of the game has
    its fish and its ducks around the boat at once, as it held them when it
    was saved, whichever way the trip was begun."""
    # For each way to the water: the trip saved as above; the second run, on
    # the same game directory, opens it and counts the fish and ducks every
    # 200 ms of its first second on the water.
    for what, start, on_water in TRIP_STARTS:
        game = ctx.game("fish_" + what.replace(" ", "_"))
        opening = OPEN_FIRST_TRIP + "".join("%d fish\n" % t for t in range(19300, 20300, 200)) + "20400 quit\n"
        counts = []
        for step, text in (("saving", save_trip_script(start, on_water)), ("opening", opening)):
            r = run(ctx.exe, ["--headless", "--script", ctx.script("%s_%s.txt" % (what, step), text), game], ctx.env)
            check(r.returncode == 0, "%s: the %s run exits 0 (got %d; stderr %s)"
                  % (what, step, r.returncode, r.stderr[-400:]))
            counts.append(fish_lines(r.stdout))
        saved = [n for n in os.listdir(os.path.join(game, "SaveGames")) if n.upper().endswith(".FRE")]
        check(len(saved) == 1, "%s: the trip was saved (%s)" % (what, saved))
        new, loaded = counts
        check(len(new) == 2 and len(loaded) == 5, "%s: every fish line was written (%r, %r)" % (what, new, loaded))
        if len(new) != 2 or len(loaded) != 5:
            continue
        print("%s: the new trip on the water and at the save: %r; the opened trip: %r" % (what, new, loaded))
        # The new trip: a population of fish near the boat and the ten
        # ducks, the same at the save.
        check(new[0][2] > 0 and new[0][4] == 10, "%s: the new trip has fish and ten ducks near the boat (%r)"
              % (what, new[0]))
        check(new[1][1:] == new[0][1:], "%s: the new trip's fish and ducks stay until the save (%r)" % (what, new))
        # The opened trip, from its first count on: all near the boat, the
        # ten ducks, and the fish the trip held at the save, made again (the
        # saved game keeps how many the window holds, not each fish; a fish
        # or two may find no room again).
        held = new[1][1]
        for t, fish, fish_near, ducks, ducks_near in loaded:
            check(held * 9 // 10 <= fish <= 100 and fish_near == fish and ducks == 10 and ducks_near == 10,
                  "%s: %d ms after Open the opened trip has the %d fish it held and ten ducks near the boat "
                  "(fish %d, near %d, ducks %d, near %d)"
                  % (what, t - 19100, held, fish, fish_near, ducks, ducks_near))
        check(len({line[1:] for line in loaded}) == 1, "%s: the opened trip's fish stay (%r)" % (what, loaded))
        # The new trip was made whole from its first second: the opened one
        # makes the count the trip kept on the ground around the boat, and a
        # trip come straight to the water (Quick Fish, no view of the lake
        # before) holds as many, its fish of cover with them.
        check(held >= loaded[0][1] * 9 // 10, "%s: the new trip holds its whole count of fish from its first second, "
              "as many as the trip opened again (%d, opened %d)" % (what, held, loaded[0][1]))


# The outboard chosen (Options, Motor Selection, Outboard) and the throttle's
# knob dragged down to full astern: on the sample pond the boat backs away
# from the south shore into the open lake at about 4.5 m a second. Timed
# from 0; the boat is stopped (S) after `seconds` of running.
def outboard_astern(seconds):
    return ("0 key ALT\n200 key O\n400 key M\n600 key DOWN\n800 key RETURN\n1300 down 148 420\n"
            "1400 move 148 430\n1500 move 148 440\n1600 move 148 450\n1700 move 148 460\n1800 up 148 460\n"
            "%d key S\n" % (1800 + seconds * 1000))


# How a trip on the sample pond came to where it is saved: the boat kept at
# its start, backed 20 m and 60 m with the outboard (one and three refills of
# the window on the way), kept still while a cast, the reel held and Keep put
# a bass in the live well, and taken across the lake by a click on the
# navigation screen's small map (a refill that keeps no fish). Each: the
# events on the water (from the water at 0), the time they take with the
# ducks settled after them (left behind by the jump, they come back along
# the edge of the window the boat drifts to, and swim in within a minute),
# and the boat's move at the save, least and most.
TRIP_MOVES = (
    ("unmoved", "", 1000, 0, 2),
    ("20 m astern", outboard_astern(4.5), 14000, 15, 25),
    ("60 m astern", outboard_astern(12.5), 22000, 50, 70),
    ("a fish kept", "1100 click 318 438\n3000 down 320 300\n13500 up 320 300\n15000 click 249 312\n", 17000, 0, 2),
    ("across the lake", "500 click 60 459\n2000 click 52 222\n4500 click 62 460\n", 60000, 150, 1000),
)


def run_saved_trip_moves(ctx):
    """A trip saved after its boat moved, or after a fish was kept, and opened
    by another run of the game holds the fish and the ducks it had near the
    boat at the save, and plays on."""
    # For each move: Go Fishing on the sample pond, the move, File, Save (as
    # in saved_trip_fish); a second run on the same game directory opens the
    # trip (Single Player, Go Fishing, Load a Trip, its row, Open) and counts
    # the fish and ducks near the boat at once, then backs the boat 20 m and
    # counts them again (the window refilled on the way).
    start, on_water = dict((w, (s, o)) for w, s, o in TRIP_STARTS)["Go Fishing"]
    opening = (OPEN_FIRST_TRIP + "19300 fish\n" + timed_from(20000, outboard_astern(4.5)) +
               "28500 fish\n29000 quit\n")
    for what, before, lasting, least, most in TRIP_MOVES:
        name = "moves_" + what.replace(" ", "_")
        game = ctx.game(name)
        counts = []
        for step, text in (("saving", save_trip_script(start, on_water, before=before, lasting=lasting)),
                           ("opening", opening)):
            r = run(ctx.exe, ["--headless", "--script", ctx.script("%s_%s.txt" % (name, step), text), game], ctx.env)
            check(r.returncode == 0, "%s: the %s run exits 0 (got %d; stderr %s)"
                  % (what, step, r.returncode, r.stderr[-400:]))
            counts.append(fish_lines(r.stdout, boat=True))
        saved = [n for n in os.listdir(os.path.join(game, "SaveGames")) if n.upper().endswith(".FRE")]
        check(len(saved) == 1, "%s: the trip was saved (%s)" % (what, saved))
        new, loaded = counts
        if len(new) != 2 or len(loaded) != 2:
            check(False, "%s: every fish line was written (%r, %r)" % (what, new, loaded))
            continue
        print("%s: on the water and at the save %r; opened and 20 m on %r" % (what, new, loaded))
        (_, fish0, _, _, _, x0, y0), (_, fish1, near, _, ducks, x1, y1) = new
        moved = ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5 if None not in (x0, x1) else -1
        check(least <= moved <= most, "%s: the boat moved %.1f m before the save (%d..%d)" % (what, moved, least, most))
        if what == "a fish kept":
            check(fish1 == fish0 - 1, "%s: the landed fish left the lake (%d fish, then %d)" % (what, fish0, fish1))
        # Opened: the fish and ducks near the boat that the trip had at the
        # save, within a tenth.
        (_, _, near_opened, _, ducks_opened, _, _), (_, _, near_on, ducks_on, _, _, _) = loaded
        check(near > 0 and abs(near_opened - near) * 10 <= near,
              "%s: the opened trip has the fish it had near the boat (%d, saved with %d)" % (what, near_opened, near))
        check(ducks > 0 and abs(ducks_opened - ducks) * 10 <= ducks,
              "%s: the opened trip has the ducks it had near the boat (%d, saved with %d)" % (what, ducks_opened, ducks))
        # Played on: the window refilled as the boat moved, the ten ducks
        # still on the lake.
        check(near_on > 0 and ducks_on == 10, "%s: 20 m on, the opened trip still has fish near the boat and its "
              "ten ducks (%d near, %d ducks)" % (what, near_on, ducks_on))


# The sample lakes as Choose a Lake lists them (its rows 16 pixels apart from
# 68) and the boat's start on each.
SAMPLE_LAKE_STARTS = (
    ("Kovra Sample Pond", 0, (435.8, 242.0)),
    ("Marsh Bay", 1, (768.0, 384.0)),
    ("Pinewood Lake", 2, (768.0, 512.0)),
    ("Twin Basin Reservoir", 3, (384.0, 512.0)),
    ("Heron Reach", 4, (768.0, 512.0)),
    ("Cedar Arm Lake", 5, (352.0, 512.0)),
)


def run_fish_on_every_lake(ctx):
    """Every sample lake has fish in the window around the boat at the start
    of a Go Fishing trip."""
    # One run: for each lake, Single Player, Go Fishing, Choose a Lake, the
    # list scrolled to its top (two clicks on its arrow), its row, Fish,
    # Start, Done, Fishing; the fish counted on the water; Go To, Main Menu
    # and N (no save) back to the main menu for the next.
    game = ctx.game("every_lake")
    script, t = "18900 rows 25823\n", 15000
    for _, row, _ in SAMPLE_LAKE_STARTS:
        script += timed_from(t, "200 click 320 126\n1600 click 320 136\n3100 click 320 227\n3500 click 298 67\n"
                                "3700 click 298 67\n4000 click 100 %d\n5100 click 100 446\n11100 click 540 446\n"
                                "12600 click 570 454\n14100 click 62 460\n15500 fish\n16000 key ALT\n"
                                "16200 key G\n16400 key M\n17100 key N\n" % (68 + 16 * row))
        t += 20000
    script += "%d quit\n" % t
    r = run(ctx.exe, ["--headless", "--script", ctx.script("every_lake.txt", script), game], ctx.env)
    check(r.returncode == 0, "the run over the lakes exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    listed = script_rows(r.stdout, 25823)
    check(len(listed) == 1 and listed[0] is not None and len(listed[0]) == len(SAMPLE_LAKE_STARTS) and
          all(listed[0][row] == name for name, row, _ in SAMPLE_LAKE_STARTS),
          "Choose a Lake lists the sample lakes in their order (%r)" % listed)
    lines = fish_lines(r.stdout, boat=True)
    check(len(lines) == len(SAMPLE_LAKE_STARTS), "a fish line on each lake's water (%r)" % lines)
    for (name, _, (sx, sy)), (_, fish, near, _, _, x, y) in zip(SAMPLE_LAKE_STARTS, lines):
        print("%s: fish %d, near the boat %d, the boat at %s, %s" % (name, fish, near, x, y))
        check(x is not None and abs(x - sx) < 5 and abs(y - sy) < 5,
              "%s: the trip starts at the lake's start (%s, %s)" % (name, x, y))
        check(near > 0, "%s: fish in the window around the boat at the start (%d)" % (name, near))


def script_rows(stdout, control):
    """The lists a script's `rows` lines showed, in order: a list of the
    rows' texts each, None where the control was not up."""
    out = []
    for line in stdout.splitlines():
        words = line.split()
        if line.startswith("kovra3d: rows %d at " % control):
            out.append(None if int(words[-1]) < 0 else [])
        elif line.startswith("kovra3d: row %d " % control) and out and out[-1] is not None:
            out[-1].append(line.split(": ", 2)[2])
    return out


def run_delete_after_open(ctx):
    """A trip opened by a new run of the game and then deleted from File,
    Delete leaves the list: the Delete screen lists what is left, or closes
    when nothing is."""
    # A trip saved by Quick Fish (a second copy of its file for the second
    # case); a new run opens it (Single Player, Go Fishing, Load a Trip, its
    # row, Open), then File, Delete, Fishing Trip, a click on the first trip,
    # Delete and Y. The list control's rows are read before and after.
    start, on_water = dict((w, (s, o)) for w, s, o in TRIP_STARTS)["Quick Fish"]
    for copies, rows_after in ((1, None), (2, ["sam", "    Sample #1"])):
        game = ctx.game("delete_%d" % copies)
        r = run(ctx.exe, ["--headless", "--script", ctx.script("delete_save%d.txt" % copies,
                                                               save_trip_script(start, on_water)), game], ctx.env)
        check(r.returncode == 0, "the saving run exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
        folder = os.path.join(game, "SaveGames")
        trips = lambda: sorted(n for n in os.listdir(folder) if n.upper().endswith(".FRE"))
        if copies == 2 and len(trips()) == 1:
            shutil.copy(os.path.join(folder, trips()[0]), os.path.join(folder, "Kovra3D002.FRE"))
        after = ctx.path("delete_after%d.bmp" % copies)
        script = OPEN_FIRST_TRIP + ("21500 key ALT\n21700 key F\n21900 key D\n22100 key F\n23000 rows 18004\n"
                                    "23100 click 100 104\n23600 click 430 384\n24500 key Y\n25500 rows 18004\n"
                                    "25500 shot %s\n26000 quit\n27000 key N\n27200 key Y\n" % after)
        r = run(ctx.exe, ["--headless", "--script", ctx.script("delete_open%d.txt" % copies, script), game], ctx.env)
        check(r.returncode == 0, "the run opening and deleting exits 0 (got %d; stderr %s)"
              % (r.returncode, r.stderr[-400:]))
        lists = script_rows(r.stdout, 18004)
        print("%d trips: the Delete screen's list before and after: %r; left %s" % (copies, lists, trips()))
        check(len(trips()) == copies - 1, "%d trips: Y removes the deleted trip's file (%s)" % (copies, trips()))
        check(len(lists) == 2 and lists[0] == ["sam"] + ["    Sample #1"] * copies,
              "%d trips: the Delete screen lists the trips (%r)" % (copies, lists[:1]))
        check(len(lists) == 2 and lists[1] == rows_after,
              "%d trips: after the delete the screen lists what is left, or is closed when nothing is (%r)"
              % (copies, lists[1:]))
        shot = read_bmp_if(after)
        check(shot is not None, "%d trips: the shot after the delete was saved" % copies)
        if shot is not None and rows_after is None:
            check_water_view(shot[3], "the water after the last trip was deleted", sky=False)


def run_damaged_saves_listed(ctx):
    """A saved trip cut short or damaged past its chunk's tag is listed (and
    opening it says the file error); a file that is no saved game is not."""
    # A trip saved by Quick Fish; from its file: one cut to half its length
    # ("Cut short"), one whose version field is damaged ("Version 77"); a
    # file of the same extension without the tag is left, and the trip
    # itself removed. A new run: Single Player, Go Fishing, Load a Trip
    # lists the first two under the player's name; a click on "Cut short"
    # and Open: the file error's message over the main menu (shot); OK
    # (Return): the main menu as it was at the start (shot).
    start, on_water = dict((w, (s, o)) for w, s, o in TRIP_STARTS)["Quick Fish"]
    game = ctx.game("damaged_saves")
    r = run(ctx.exe, ["--headless", "--script", ctx.script("damaged_save.txt", save_trip_script(start, on_water)),
                      game], ctx.env)
    check(r.returncode == 0, "the saving run exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    folder = os.path.join(game, "SaveGames")
    saved = [n for n in os.listdir(folder) if n.upper().endswith(".FRE")]
    check(len(saved) == 1, "the trip was saved (%s)" % saved)
    if len(saved) != 1:
        return
    with open(os.path.join(folder, saved[0]), "rb") as f:
        data = f.read()
    os.remove(os.path.join(folder, saved[0]))
    named = lambda d, text: d.replace(b"\0sam\0Sample #1\0", b"\0sam\0" + text + b"\0", 1)
    check(data[:4] == b"GAM:" and b"\0sam\0Sample #1\0" in data[:64], "the trip's file starts as written")
    damaged = {
        "Kovra3D001.FRE": named(data, b"Cut short")[:len(data) // 2],
        "Kovra3D002.FRE": named(data[:8] + b"\x4d\0" + data[10:], b"Version 77"),
        "Kovra3D003.FRE": b"\0" * 4 + data[4:],
    }
    for name, body in damaged.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(body)
    shots = {n: ctx.path("damaged_%s.bmp" % n) for n in ("menu", "message", "back")}
    script = ("15000 shot %(menu)s\n15200 click 320 126\n16600 click 320 136\n17600 click 320 271\n"
              "18600 rows 18004\n18700 click 200 104\n19200 click 430 435\n21000 shot %(message)s\n"
              "21100 key RETURN\n22500 shot %(back)s\n23000 quit\n" % shots)
    r = run(ctx.exe, ["--headless", "--script", ctx.script("damaged_list.txt", script), game], ctx.env)
    check(r.returncode == 0, "the listing run exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    lists = script_rows(r.stdout, 18004)
    print("the Load a Trip list of the damaged trips: %r" % lists)
    check(lists == [["sam", "    Cut short", "    Version 77"]],
          "Load a Trip lists the trip cut short and the one with a damaged version, not the file without "
          "the tag (%r)" % lists)
    images = [read_bmp_if(shots[n]) for n in ("menu", "message", "back")]
    check(None not in images, "the shots of the opening were saved")
    if None in images:
        return
    menu, message, back = [i[3] for i in images]
    # The message box's face in the middle of the main menu, then the main
    # menu alone: beside its buttons (which show where the pointer is) the
    # background, without the lake's loading view over it (160..480 across,
    # 120..360 down).
    check(pixel(message, 200, 250) == SAVE_QUESTION_FACE and pixel(menu, 200, 250) != SAVE_QUESTION_FACE,
          "opening the trip cut short shows the file error's message (%s at (200, 250))"
          % (pixel(message, 200, 250),))
    beside = lambda image: rows(image, 30, 480, 0, 218) + rows(image, 30, 480, 422, 640)
    check(beside(back) == beside(menu), "after OK the main menu is up as it was, nothing over it")


def traced_calls(path):
    """The calls of an strace log (-f -y) that succeeded, in order: (name,
    arguments as written). A call cut by another thread's is put together."""
    pending, calls = {}, []
    with open(path, errors="replace") as f:
        for line in f:
            pid, _, rest = line.rstrip("\n").partition(" ")
            rest = rest.strip()
            if rest.endswith("<unfinished ...>"):
                pending[pid] = rest[:-len("<unfinished ...>")].rstrip()
                continue
            resumed = re.match(r"<\.\.\. \w+ resumed>(.*)", rest)
            if resumed:
                rest = pending.pop(pid, "") + resumed.group(1)
            call = re.match(r"(\w+)\((.*)\)\s+= 0$", rest)
            if call:
                calls.append((call.group(1), call.group(2)))
    return calls


def run_saves_flushed(ctx):
    """A trip saved on the water, the new player's file and the settings each
    reach the disk before they take the old file's place: traced by strace,
    every file renamed over another was flushed before the rename, and its
    folder after it."""
    strace = shutil.which("strace")
    if strace is None:
        check(False, "strace is installed (scripts/setup.sh)")
        return
    # Quick Fish, File, Save, the new player's name ("sam", OK), Save; the
    # settings are written as the game goes and at its end.
    game = ctx.game("game")
    script = ctx.script("save.txt", "15000 key ALT\n15200 key G\n15400 key Q\n19500 key ALT\n19700 key F\n"
                                    "19900 key S\n20500 key S\n20600 key A\n20700 key M\n21000 click 260 349\n"
                                    "22500 click 430 435\n23500 quit\n")
    trace = ctx.path("trace.txt")
    env = dict(ctx.env)
    # The leak check stops the process's threads by ptrace, which the tracer holds.
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    r = run(strace, ["-f", "-qq", "-y", "-o", trace, "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                     ctx.exe, "--headless", "--script", script, game], env)
    check(r.returncode == 0, "the traced save run exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    if not os.path.exists(trace):
        check(False, "strace wrote its log")
        return
    events = []  # ("flush", path) and ("rename", from, to), host paths
    for name, args in traced_calls(trace):
        if name in ("fsync", "fdatasync"):
            fd = re.match(r"\d+<(.*)>$", args)
            if fd:
                events.append(("flush", os.path.normpath(fd.group(1))))
        else:
            names = re.findall(r'"((?:[^"\\]|\\.)*)"', args)
            if len(names) == 2:
                events.append(("rename",) + tuple(os.path.normpath(os.path.abspath(n)) for n in names))
    renames = [(i, e[1], e[2]) for i, e in enumerate(events) if e[0] == "rename"]
    targets = sorted(set(os.path.basename(to).upper() for _, _, to in renames))
    print("renames traced: %d, of %s" % (len(renames), ", ".join(targets)))
    for wanted, what in ((".FRE", "the saved trip"), (".PLA", "the player file"), ("KOVRA3D.INI", "the settings")):
        check(any(t.endswith(wanted) for t in targets), "%s was written and renamed into place (%s)" % (what, targets))
    unflushed, unfolded = [], []
    for n, (i, source, target) in enumerate(renames):
        # Since the same temporary file was last renamed (made afresh since),
        # up to this rename: the file flushed; after it, before the next
        # rename of that temporary file: its folder flushed.
        since = max([j for j, s, _ in renames[:n] if s == source], default=-1)
        until = min([j for j, s, _ in renames[n + 1:] if s == source], default=len(events))
        if ("flush", source) not in events[since + 1:i]:
            unflushed.append(target)
        if ("flush", os.path.dirname(target)) not in events[i + 1:until]:
            unfolded.append(target)
    check(not unflushed, "every new file is flushed before it is renamed over the old one (%d of %d not: %s)"
          % (len(unflushed), len(renames), sorted(set(unflushed))))
    check(not unfolded, "every folder is flushed after a file was renamed into it (%d of %d not: %s)"
          % (len(unfolded), len(renames), sorted(set(unfolded))))


def run_hall_of_fame_keys(ctx):
    """The hall of fame opened over the water takes the keys: the control
    panel's keys do nothing meanwhile."""
    # Quick Fish, a shot of the water; Go To, Hall of Fame; Up (the
    # throttle) and M (the motor) while it is up; its Close, and the control
    # panel shows the trolling motor stopped as before. Then M on the water
    # switches the motor, as it always does.
    names = ("before", "closed", "switched")
    paths = {name: ctx.path(name + ".bmp") for name in names}
    script = ("15000 key ALT\n15200 key G\n15400 key Q\n17000 shot %(before)s\n17200 key ALT\n17400 key G\n"
              "17600 key H\n19000 key UP\n19200 key UP\n19400 key M\n21000 click 570 445\n22500 shot %(closed)s\n"
              "22600 key M\n23500 shot %(switched)s\n23600 quit\n" % paths)
    images = play_for_shots(ctx.exe, ctx.env, ctx.script("hall.txt", script), ctx.game("game"),
                            [paths[name] for name in names], "hall of fame keys")
    if images is None:
        return
    before, closed, switched = (image[3] for image in images)
    # The throttle's knob and the motor's caption on the control panel.
    panel = lambda image: rows(image, 404, 476, 134, 232)
    check(panel(closed) == panel(before), "keys pressed with the hall of fame up leave the throttle and the motor")
    check(panel(switched) != panel(closed), "M on the water switches the motor")


def run_help_without_opener(ctx):
    """In a window with no desktop opener, Help says that it cannot show the
    help, as On the Web says that it cannot open the page."""
    # The main menu in a window (the SDL host on an X server of its own)
    # whose PATH holds no opener: On the Web, a shot, OK; Help, a shot, OK;
    # F1, a shot, OK. Each says so in a message box; the game stays.
    names = ("menu", "web", "help", "key", "back")
    paths = {name: ctx.path(name + ".bmp") for name in names}
    script = ctx.script("help.txt", "0 pace 20\n15000 shot %(menu)s\n15100 click 320 258\n17000 shot %(web)s\n"
                                    "17100 key RETURN\n18000 click 320 214\n20000 shot %(help)s\n"
                                    "20100 key RETURN\n21000 key F1\n23000 shot %(key)s\n23100 key RETURN\n"
                                    "24000 shot %(back)s\n24100 quit\n" % paths)
    empty = ctx.path("no-opener")
    os.mkdir(empty)
    game = ctx.game("game")
    with XServer() as x:
        if not check_x_server(x, "the run without an opener"):
            return
        env = window_env(ctx.env, x.display)
        env["PATH"] = empty
        try:
            r = subprocess.run([ctx.exe, "--script", script, game], env=env, capture_output=True, text=True,
                               timeout=HANG_GUARD)
        except subprocess.TimeoutExpired:
            check(False, "the run without an opener ends")
            return
    check(r.returncode == 0, "the run without an opener exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    shots = {name: read_bmp_if(path) for name, path in paths.items()}
    if None in shots.values():
        check(False, "the shots without an opener were saved (%s)" % sorted(n for n, s in shots.items() if s is None))
        return
    # The message box's face in the middle of the window.
    def face(image):
        band = rows(image[3], 200, 300, 200, 440, image[0], image[1])
        colour = bytes(reversed(SAVE_QUESTION_FACE))
        return sum(band[i:i + 3] == colour for i in range(0, len(band), 3)) / (len(band) // 3)

    middle = lambda image: rows(image[3], 150, 350, 100, 540, image[0], image[1])
    check(face(shots["menu"]) == 0, "no message box over the main menu at first")
    for name, what in (("web", "On the Web"), ("help", "Help"), ("key", "F1")):
        check(face(shots[name]) > 0.2, "%s without an opener says so in a message box (%.2f of its face)"
              % (what, face(shots[name])))
    # Help's box tells of the help, not of the web page; F1's is Help's.
    check(middle(shots["help"]) != middle(shots["web"]) and middle(shots["key"]) == middle(shots["help"]),
          "Help's box has a text of its own, and F1 shows it too")
    check(face(shots["back"]) == 0, "OK closes the box: the main menu again")


# The controls of the sample game that have a tool tip, with a point where
# each is the control under the mouse: the main menu's buttons, then the
# fishing view's control panel (the read-outs' and the motor button's texts
# and the heading needle lie over them and carry the same tips), then, once
# the cast is Flip, the one-line text of the cast's read-out.
TOOL_TIP_POINTS = (
    [(10001 + i, 320, 126 + 44 * i) for i in range(6)],
    [(22001, 22, 421), (22002, 60, 421), (22003, 22, 459), (22099, 60, 459), (22005, 94, 419), (22006, 94, 459),
     (22008, 148, 420), (22010, 320, 439), (22011, 368, 431), (22012, 368, 447), (22015, 428, 421),
     (22016, 428, 459), (22017, 470, 412), (22019, 531, 405), (22029, 531, 410), (22031, 531, 433),
     (22020, 531, 444), (22030, 531, 452), (22032, 531, 467), (22026, 600, 420), (22033, 198, 470),
     (22034, 198, 441), (22035, 198, 455)],
    [(22036, 531, 420)],
)


def run_tool_tips(ctx):
    """With Button Help on, every control that has a tool tip shows it once
    the mouse has rested on it."""
    # The main menu's buttons, then (Quick Fish) the control panel's: the
    # mouse moves onto each, a shot a moment later (no tip yet) and one
    # after the hover delay; between the two a box of the tip's grey comes
    # up near the mouse.
    game = ctx.game("game")
    with open(os.path.join(game, "Kovra3D.ini"), "ab") as f:
        f.write(b"[Preferences]\r\nToolTips=1\r\n")
    # The main menu puts the mouse on its first button: it starts away.
    script, shots, at = "15000 move 40 440\n", [], 16500
    for group, points in enumerate(TOOL_TIP_POINTS):
        if group == 1:
            script += "%d key ALT\n%d key G\n%d key Q\n" % (at, at + 200, at + 400)
            at += 5000
        if group == 2:
            script += "%d key ALT\n%d key C\n%d key F\n" % (at, at + 200, at + 400)
            at += 1500
        for control, x, y in points:
            early, late = ctx.path("%d_early.bmp" % control), ctx.path("%d_late.bmp" % control)
            script += "%d move %d %d\n%d shot %s\n%d shot %s\n" % (at, x, y, at + 300, early, at + 1300, late)
            shots.append((control, x, y, early, late))
            at += 1500
    script += "%d quit\n%d key N\n%d key Y\n" % (at, at + 200, at + 400)
    r = run(ctx.exe, ["--headless", "--script", ctx.script("tips.txt", script), game], ctx.env)
    check(r.returncode == 0, "the tool tips' run exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    tip_grey = lambda p: p[0] == p[1] == p[2] and 80 < p[0] < 120
    for control, x, y, early, late in shots:
        before, after = read_bmp_if(early), read_bmp_if(late)
        if before is None or after is None:
            check(False, "control %d: the shots were saved" % control)
            continue
        # The tip lies right of and below the mouse, or left of and above it
        # near the screen's edges.
        x0, x1, y0, y1 = max(0, x - 300), min(640, x + 300), max(0, y - 140), min(480, y + 120)
        new = [(px, py) for py in range(y0, y1, 2) for px in range(x0, x1, 2)
               if tip_grey(pixel(after[3], px, py)) and not tip_grey(pixel(before[3], px, py))]
        check(len(new) > 300, "control %d shows its tool tip after the hover delay (%d new grey points)"
              % (control, len(new)))
        if new:
            # Its text is black (as near as the screen's palette has it):
            # the ink among the grey face.
            left, right = min(p[0] for p in new), max(p[0] for p in new)
            top, bottom = min(p[1] for p in new), max(p[1] for p in new)
            ink = sum(1 for py in range(top + 4, bottom - 3) for px in range(left + 4, right - 3)
                      if max(pixel(after[3], px, py)) < 12)
            check(ink > 20, "control %d's tool tip is written in black (%d black points)" % (control, ink))


def run_lure_camera_keys(exe, work, pristine, env):
    # The lure camera on at its far distance (the preferences), on the water
    # from the front end, a cast: the camera follows the lure under the
    # water (no shore above the surface) and stays there while the lure
    # sinks. "A" then asks for the angler's view; with the camera under the
    # water the lure camera steps on past its far distance, off, and the
    # view is the angler's above the water, the shore in sight.
    game = os.path.join(work, "lure_camera")
    shutil.copytree(pristine, game)
    with open(os.path.join(game, "Kovra3D.ini"), "ab") as f:
        f.write(b"[Preferences]\r\nLureCam=0\r\nCameraPanDistance=2\r\n")
    names = ("water", "under", "still_under", "angler")
    shot = {name: os.path.join(work, "lure_camera_%s.bmp" % name) for name in names}
    script = os.path.join(work, "lure_camera.txt")
    with open(script, "w") as f:
        f.write("15000 click 320 126\n16600 click 320 136\n18100 click 320 227\n20100 click 100 446\n"
                "26100 click 540 446\n27600 click 570 454\n29100 click 62 460\n31000 shot %(water)s\n"
                "31100 click 318 438\n35000 shot %(under)s\n37000 shot %(still_under)s\n37100 key A\n"
                "38500 shot %(angler)s\n38600 quit\n38800 key N\n39000 key Y\n" % shot)
    images = play_for_shots(exe, env, script, game, [shot[name] for name in names], "lure camera's")
    if images is None:
        return
    water, under, still_under, angler = [sum(land_profile(image[3])) for image in images]
    check(water > 1000, "before the cast the shore is in sight (%d)" % water)
    # (Under the water the weeds and fish near the lure show green in a few
    # columns; the shore above the surface fills thousands.)
    check(under < 600 and still_under < 600,
          "the lure camera follows the lure under the water (%d, %d)" % (under, still_under))
    check(angler > 1000, "after A the lure camera under the water gives way to the angler's view (%d)" % angler)


def run_tackle_label_hover(exe, work, pristine, env):
    # The tackle box's labels answer the mouse: on the water from the front
    # end, T opens the box at its lure page (the spinners: "Tandem" the
    # chosen model). With the mouse on "Willow" its text turns to the hover
    # colour, neither the normal nor the chosen one; moved away, back to
    # normal; clicked, "Willow" takes the chosen colour and "Tandem" the
    # normal one. The Spoon tab, then the Spin tab again: the family's first
    # model, "Colorado", and its colours, the longest names among them.
    game = os.path.join(work, "tackle_hover")
    shutil.copytree(pristine, game)
    names = ("rest", "hover", "away", "chosen", "colorado")
    shot = {name: os.path.join(work, "tackle_hover_%s.bmp" % name) for name in names}
    script = os.path.join(work, "tackle_hover.txt")
    with open(script, "w") as f:
        f.write("15000 click 320 126\n16600 click 320 136\n18100 click 320 227\n20100 click 100 446\n"
                "26100 click 540 446\n27600 click 570 454\n29100 click 62 460\n31000 key T\n"
                "32000 move 600 300\n32500 shot %(rest)s\n32600 move 180 163\n33100 shot %(hover)s\n"
                "33200 move 600 300\n33700 shot %(away)s\n33800 click 180 163\n34300 move 600 300\n"
                "34800 shot %(chosen)s\n34900 click 395 124\n35400 click 450 124\n35900 move 600 300\n"
                "36400 shot %(colorado)s\n36500 quit\n36700 key N\n36900 key Y\n" % shot)
    images = play_for_shots(exe, env, script, game, [shot[name] for name in names], "tackle box labels'")
    if images is None:
        return

    def ink(image, y0):
        # The colours of a model label's text: what is not its face.
        seen = {}
        for y in range(y0, y0 + 14):
            for x in range(150, 252):
                p = pixel(image, x, y)
                seen[p] = seen.get(p, 0) + 1
        face = max(seen, key=seen.get)
        return frozenset(p for p in seen if p != face)

    willow, tandem = 157, 173
    (rest_w, rest_t), (hover_w, hover_t), (away_w, away_t), (chosen_w, chosen_t) = [
        (ink(image[3], willow), ink(image[3], tandem)) for image in images[:4]]
    check(len(rest_w) == 1 and len(rest_t) == 1 and rest_w != rest_t,
          "the tackle box shows a model label in the normal colour and the chosen one in its own (%s, %s)"
          % (rest_w, rest_t))
    check(hover_w not in (rest_w, rest_t) and len(hover_w) == 1 and hover_t == rest_t,
          "the label under the mouse shows the hover colour (%s)" % hover_w)
    check(away_w == rest_w, "the mouse moved away, the label is back to normal (%s)" % away_w)
    check(chosen_w == rest_t and chosen_t == rest_w,
          "a clicked label takes the chosen colour and the one chosen before the normal one (%s, %s)"
          % (chosen_w, chosen_t))
    # Colorado's colours, one a row of the column (x 256..381): each name
    # whole inside it, so that "Silver/Black" (row 3) and "Silver/Black
    # Chartreuse" (row 4) differ and "Gold/White/Chartreuse" (row 5) ends
    # short of the column's edge.
    colorado = images[4][3]
    face = pixel(colorado, 380, 150)

    def right_end(row):
        top = 139 + 16 * row
        columns = [x for x in range(256, 382) for y in range(top, top + 15) if pixel(colorado, x, y) != face]
        return max(columns) if columns else None

    ends = [right_end(row) for row in range(10)]
    check(None not in ends and all(end < 378 for end in ends),
          "every colour name of Colorado ends inside its column (right ends %s)" % ends)
    check(None not in ends[3:6] and ends[4] > ends[3] + 40 and ends[5] > ends[6],
          "\"Silver/Black Chartreuse\" is longer than \"Silver/Black\" and \"Gold/White/Chartreuse\" than "
          "\"Gold/Chartreuse\" (right ends %s)" % ends)


# The models clicked on the lure page, with the row of their label and the
# number of colours the sample catalogue gives them: the Spin tab (Tandem
# shown at first), then the Crank tab (its first model chosen with it).
LURE_PAGE_MODELS = (("Tandem", None, 8), ("Willow", 1, 10), ("Double Willow", 3, 10), ("TailSpinner", 5, 8),
                    ("Shallow Diver", None, 10), ("Medium Diver", 1, 9), ("Stretch Diver", 3, 8))


def run_lure_colours(ctx):
    """Each lure model clicked on the tackle box's lure page offers its own
    colours; a rod clicked on its page is taken."""
    # Quick Fish, T opens the tackle box at its lure page (the spinners,
    # "Tandem" the lure). Each model label is clicked in turn and the colour
    # column (x 256..381, a label every 16 rows from 139) is shot with the
    # mouse away; the Crank tab, then two of its models, the same way.
    game = ctx.game("game")
    script, at, shots = "15000 key ALT\n15200 key G\n15400 key Q\n17000 key T\n", 18000, []
    for name, row, _ in LURE_PAGE_MODELS:
        if name == "Shallow Diver":
            script += "%d click 175 123\n" % at
        elif row is not None:
            script += "%d click 180 %d\n" % (at, 146 + 16 * row)
        shots.append(ctx.path("lure_%d.bmp" % len(shots)))
        script += "%d move 600 300\n%d shot %s\n" % (at + 500, at + 1000, shots[-1])
        at += 1500
    # The rod page's labels take their clicks the same way: the Rod tab,
    # then "7.0 ft. Heavy" of the casting rods.
    rod_shots = [ctx.path("rod_before.bmp"), ctx.path("rod_after.bmp")]
    script += ("%d click 190 90\n%d move 600 300\n%d shot %s\n%d click 200 188\n%d move 600 300\n%d shot %s\n"
               "%d quit\n" % (at, at + 500, at + 1000, rod_shots[0], at + 1100, at + 1500, at + 2000, rod_shots[1],
                              at + 2100))
    images = play_for_shots(ctx.exe, ctx.env, ctx.script("lure_colours.txt", script), game, shots + rod_shots,
                            "lure colours")
    if images is None:
        return
    rod_before, rod_after = images[-2][3], images[-1][3]
    images = images[:-2]
    # The heavy rod's line tests replace the medium one's, and the control
    # panel's rod read-out names it.
    check(rows(rod_after, 145, 235, 300, 420) != rows(rod_before, 145, 235, 300, 420),
          "a clicked rod shows its own line tests")
    check(rows(rod_after, 443, 460, 495, 567) != rows(rod_before, 443, 460, 495, 567),
          "a clicked rod becomes the rod of the control panel's read-out")
    face = pixel(images[0][3], 380, 150)
    lists = []
    for (name, _, colours), image in zip(LURE_PAGE_MODELS, images):
        shown = [row for row in range(12) if pixel(image[3], 381, 139 + 16 * row + 7) == face]
        check(shown == list(range(colours)), "%s offers its %d colours (rows shown %s)" % (name, colours, shown))
        lists.append(rows(image[3], 139, 139 + 16 * 12, 256, 382))
    for i in range(1, len(lists)):
        check(lists[i] != lists[i - 1], "%s's colour list is not %s's" % (LURE_PAGE_MODELS[i][0],
                                                                          LURE_PAGE_MODELS[i - 1][0]))
    check(len(set(lists)) == len(lists), "every model shows a colour list of its own")


# The cast page's buttons, top to bottom, and the row of each: the sample
# angler casts Overhand at first, so it is clicked last, back to the start.
CAST_BUTTONS = (("Flip", 0), ("Underhand", 1), ("Pitch", 2), ("Skip", 3), ("Sidearm", 4), ("Two-Handed", 6),
                ("Overhand", 5))


def run_tackle_box_choices(ctx):
    """The tackle box's own controls reach its pages' handlers: the lure
    page's Trailer switch shows the trailer list and back, and each cast
    button clicked becomes the angler's cast, which the control panel
    names."""
    # A Go Fishing trip from the front end; T opens the box at its lure page
    # (the spinners, whose Tandem takes a trailer). Trailer, then Trailer
    # again, each shot with the mouse away; the Cast tab, then each cast
    # button in turn, the panel's cast read-out shot after each.
    game = ctx.game("game")
    script = ("15200 click 320 126\n16600 click 320 136\n18100 click 320 227\n20100 click 100 446\n"
              "26100 click 540 446\n27600 click 570 454\n29100 click 62 460\n31000 key T\n")
    lure = [ctx.path("lure_%s.bmp" % name) for name in ("details", "trailers", "details_again")]
    at = 32000
    for i, shot in enumerate(lure):
        if i:
            script += "%d click 433 339\n" % at
        script += "%d move 600 300\n%d shot %s\n" % (at + 300, at + 800, shot)
        at += 1000
    casts = [ctx.path("cast_start.bmp")] + [ctx.path("cast_%s.bmp" % name) for name, _ in CAST_BUTTONS]
    script += "%d click 328 90\n%d move 600 300\n%d shot %s\n" % (at, at + 300, at + 1300, casts[0])
    at += 1500
    for (_, row), shot in zip(CAST_BUTTONS, casts[1:]):
        script += "%d click 205 %d\n%d move 600 300\n%d shot %s\n" % (at, 125 + 24 * row, at + 300, at + 1300, shot)
        at += 1500
    script += "%d quit\n%d key N\n%d key Y\n" % (at, at + 200, at + 400)
    images = play_for_shots(ctx.exe, ctx.env, ctx.script("tackle_box_choices.txt", script), game, lure + casts,
                            "tackle box choices")
    if images is None:
        return
    # The page's middle (the models and colours, or the trailers over them).
    details, trailers, again = [rows(image[3], 139, 300, 150, 380) for image in images[:3]]
    check(trailers != details, "the Trailer switch shows the trailer list in place of the lure's details")
    check(again == details, "the Trailer switch clicked again shows the lure's details as before")
    readouts = [rows(image[3], 405, 438, 495, 567) for image in images[3:]]
    start, chosen = readouts[0], readouts[1:]
    for (name, _), readout, previous in zip(CAST_BUTTONS, chosen, readouts):
        check(readout != previous, "%s clicked on the cast page becomes the control panel's cast" % name)
    check(len(set(chosen)) == len(chosen), "each cast clicked gives the panel a read-out of its own")
    check(chosen[-1] == start, "Overhand clicked last gives the panel's read-out of the start again")


def run_live_well(exe, work, pristine, env):
    # Two fish in the live well of one trip, with a joystick plugged in (the
    # preferences have it on): on the water from the front end, the cast and
    # the reel held land a bass of 1 lb 9 oz, kept; the second cast and the
    # reel held for over three minutes tire and land a bass of 8 lb 14 oz,
    # kept too. "&Information", "L&ivewell" shows the heavier one in the
    # first row, the lighter in the second, the heavier chosen. With the
    # mouse on the first row the stick pushed down moves to the second row
    # and the select button chooses its fish; up and select choose the first
    # again. The keyboard's Down moves nowhere there (on the water the arrow
    # keys are the boat's): select then keeps the first fish. The row under
    # the mouse shows both its texts in the hover colour.
    game = os.path.join(work, "live_well")
    shutil.copytree(pristine, game)
    with open(os.path.join(game, "Kovra3D.ini"), "ab") as f:
        f.write(b"[Preferences]\r\nJoystick=1\r\n")
    names = ("caught", "first", "down", "second", "up", "key", "hover")
    shot = {name: os.path.join(work, "live_well_%s.bmp" % name) for name in names}
    press = lambda t, y, button: ("%d stick 32767 %d %d\n%d stick 32767 32767\n" % (t, y, button, t + 150))
    held = 255000  # the reel let go, well after the big bass is in
    script = os.path.join(work, "live_well.txt")
    with open(script, "w") as f:
        f.write("15200 click 320 126\n16600 click 320 136\n18100 click 320 227\n20100 click 100 446\n"
                "26100 click 540 446\n27600 click 570 454\n29100 click 62 460\n31100 click 318 438\n"
                "33000 down 320 300\n43500 up 320 300\n45000 click 249 312\n46500 click 318 438\n"
                "48500 down 320 300\n%d up 320 300\n%d shot %%(caught)s\n%d click 249 312\n"
                "%d key ALT\n%d key I\n%d key I\n%d move 255 207\n%d shot %%(first)s\n"
                % (tuple(t + held for t in (0, 1000, 1500, 3000, 3200, 3400, 4500, 5000))) % shot)
        t = held + 5100
        f.write(press(t, 65535, 0) + "%d shot %s\n" % (t + 700, shot["down"]) + press(t + 800, 32767, 1) +
                "%d shot %s\n" % (t + 1700, shot["second"]) + press(t + 1800, 0, 0) + press(t + 2300, 32767, 1) +
                "%d shot %s\n%d key DOWN\n" % (t + 2900, shot["up"], t + 3000) + press(t + 3300, 32767, 1) +
                "%d shot %s\n" % (t + 4000, shot["key"]) +
                # The mouse on the second row's weight: its two texts in the hover colour.
                "%d move 380 227\n%d shot %s\n" % (t + 4100, t + 4300, shot["hover"]) +
                "%d quit\n%d key N\n%d key Y\n" % (t + 4400, t + 4600, t + 4800))
    images = play_for_shots(exe, env, script, game, [shot[name] for name in names], "live well's", timeout=HANG_GUARD)
    if images is None:
        return
    caught, first, down, second, up, key, hover = [image[3] for image in images]
    check(pixel(caught, 200, 150) == FISH_CAUGHT_FACE, "the second fish of the trip is landed")
    # The live well's detail area (the chosen fish's name, weight and
    # picture) above its rows.
    detail = lambda image: rows(image, 137, 187, 180, 460)
    # The colours a row's two texts are drawn in (name, weight): what is not
    # the face the texts are drawn on.
    def ink(image, row):
        y = 200 + 20 * row
        found = []
        for x0, x1 in ((185, 330), (345, 460)):
            seen = {}
            for yy in range(y, y + 16):
                for x in range(x0, x1):
                    p = pixel(image, x, yy)
                    seen[p] = seen.get(p, 0) + 1
            face = max(seen, key=seen.get)
            found.append(frozenset(p for p in seen if p != face))
        return found
    rows_first = [ink(first, row) for row in range(3)]
    check(all(len(t) == 1 for t in rows_first[0] + rows_first[1]) and rows_first[2] == [frozenset()] * 2,
          "the live well lists two fish (%s)" % rows_first)
    # The mouse on the first row: both its texts in the hover colour, the
    # second row's in the normal one; moved to the second row, the other way.
    hovered, normal = rows_first[0][0], rows_first[1][0]
    check(hovered != normal and rows_first[0] == [hovered] * 2 and rows_first[1] == [normal] * 2,
          "the row under the mouse shows its texts in the hover colour (%s)" % rows_first)
    check(ink(hover, 1) == [hovered] * 2 and ink(hover, 0) == [normal] * 2,
          "the mouse moved to the second row colours that row (%s, %s)" % (ink(hover, 0), ink(hover, 1)))
    check(detail(down) == detail(first), "the stick alone chooses no fish")
    check(detail(second) != detail(first), "the stick down and the select button choose the second row's fish")
    check(detail(up) == detail(first), "the stick up and the select button choose the first row's fish again")
    check(detail(key) == detail(first), "the keyboard's Down moves nowhere: the select button keeps the first fish")


def run_holes_day(exe, pristine, work, env):
    # A two-day tournament of the Holes format: Single Player, Tournament,
    # New Tournament, OK, Fish, one click on Format (Holes, two days),
    # Start, the conditions' Start, the rules' Continue, Launch and Done put
    # the player on the water; there Alt, "&Information", "Cloc&k" opens the
    # clock. The Nav button and the weigh-in by keys end the first day; in
    # the standings the notice of the missed cut gets Stay, and the second
    # day opens at its hole: the clock again, then on the navigation screen
    # a click far off the hole warns that the spot lies outside the fishing
    # area. OK (Return), the same click warns again; its box ticked and OK,
    # the same click asks nothing.
    names = ("options", "clock1", "clock1_later", "clock2", "nav2", "warn1", "ok1", "warn2", "ticked", "ok2", "none")
    shot = {name: os.path.join(work, "holes_%s.bmp" % name) for name in names}
    weigh_in = "35600 key ALT\n35800 key G\n36000 key UP\n36200 key RETURN\n36400 key Y\n"
    script = os.path.join(work, "holes.txt")
    # The first day's clock stays open for three minutes (24 minutes of the
    # day's clock) before the Nav button: the events after it come that
    # much later.
    later = 180000
    text = ("15200 click 320 126\n16600 click 320 180\n17600 click 320 205\n18600 click 260 348\n"
            "20600 click 100 446\n24000 click 340 193\n25500 shot %(options)s\n26100 click 430 434\n"
            "27100 click 540 446\n28100 click 550 434\n29100 click 320 436\n30700 click 570 454\n"
            "32600 key ALT\n32800 key I\n33000 key K\n34000 shot %(clock1)s\n34100 click 60 460\n"
            % shot + weigh_in +
            "38100 click 416 280\n38600 click 555 444\n40100 click 550 434\n41600 click 540 446\n"
            "42600 click 320 436\n44200 click 570 454\n47000 key ALT\n47200 key I\n47400 key K\n"
            "48500 shot %(clock2)s\n48600 click 60 460\n50000 shot %(nav2)s\n50100 click 600 60\n"
            "51100 shot %(warn1)s\n51200 key RETURN\n52200 shot %(ok1)s\n52300 click 600 60\n"
            "53300 shot %(warn2)s\n53400 click 208 252\n54000 shot %(ticked)s\n54100 click 317 274\n"
            "55100 shot %(ok2)s\n55200 click 600 60\n56200 shot %(none)s\n56300 quit\n" % shot)
    lines = []
    for line in text.splitlines():
        at, event = line.split(" ", 1)
        lines.append("%d %s" % (int(at) + (later if int(at) > 34000 else 0), event))
    lines.insert(lines.index("34000 shot %s" % shot["clock1"]) + 1,
                 "%d shot %s" % (34000 + later, shot["clock1_later"]))
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    game = os.path.join(work, "holes")
    shutil.copytree(pristine, game)
    images = play_for_shots(exe, env, script, game, [shot[name] for name in names], "Holes")
    if images is None:
        return
    options, clock1, clock1_later, clock2, nav2, warn1, ok1, warn2, ticked, ok2, none = [image[3] for image in images]
    check(share(options, 240, 440, 182, 204, lambda r, g, b: r > b + 40) > 0.02, "Format shows Holes")
    # The tournament's clock opens below the menu bar (the bar's own
    # colour above it, the pop-up's face from the row under the bar's
    # shadow) and shows the time of day dark on its tan strip.
    for name, image in (("first", clock1), ("second", clock2)):
        check(all(pixel(image, 500, y) == (60, 92, 137) for y in range(18, 24)) and
              pixel(image, 500, 26) != (60, 92, 137),
              "the %s day's clock opens below the menu bar" % name)
        check(tan_share(image, 430, 570, 60, 76) > 0.5 and share(image, 460, 540, 60, 76, dark) > 0.03,
              "the %s day's clock shows the time" % name)
    # Under the time the gauge of the time left: a full green bar as the
    # day starts, shorter (grey from its right end) once the day's clock
    # has gone on.
    green = lambda r, g, b: g > r + 30 and g > b + 30
    left = [share(image, 430, 570, 84, 96, green) for image in (clock1, clock1_later)]
    check(left[0] > 0.95 and 0.5 < left[1] < left[0] - 0.02, "the time-left gauge empties as the day goes (%.2f, %.2f)"
          % tuple(left))
    # The fishing-area warning: the message box's face over the map, the
    # label of its check box beside the box, gone after OK.
    face = lambda image: pixel(image, 180, 250) == SAVE_QUESTION_FACE
    check(not face(nav2) and face(warn1) and not face(ok1), "a spot outside the fishing area is refused with a box")
    check(share(warn1, 216, 440, 246, 258, light) > 0.05, "the warning's check box has its label")
    check(face(warn2), "without the tick the warning comes back")
    check(rows(ticked, 244, 258, 200, 216) != rows(warn2, 244, 258, 200, 216), "the check box shows its tick")
    check(not face(ok2) and not face(none), "once ticked, the warning does not come back")


# ---- a player's walk through every screen --------------------------------------------------

def notice(image):
    return grey_share(image, 270, 370, 115, 150)


def sounder(image):
    return share(image, 10, 150, 60, 150, lambda r, g, b: min(r, g, b) > 220)


def tabs(image):
    return grey_share(image, 160, 220, 84, 98)


def tackle_box_opens(before, after, back):
    return tabs(before) < 0.5 and tabs(after) > 0.8 and tabs(back) < 0.5


def water_left(image):
    # The lower left quarter: the water, where the navigation screen puts
    # its panels.
    return view_quarters(image)[2][1]


def strip_changed(a, b, box):
    return diff_count(a, b, box, 400, 480)


def bar_hidden(before, after):
    return rows(after, 0, 22) != rows(before, 0, 22)


# A step: (what is pressed, the events, the time they take, the way back,
# its time, the check). The checks: "returns" (the press changes the window
# and the way back gives it as it was), "changes" (the press changes the
# window; a way back changes it again), "go" (a move, no check), "inert: ..."
# (the window stays as it was, for the reason given), or a function of the
# shots before, after the press and after the way back. Outside the water the
# window is compared around the pressed point, which lights the button under
# the mouse; a return may light another (Esc puts the mouse on the focus).
WALK = [
    # The main menu.
    ("Single Player", "click 320 126", 1400, "click 320 312", 1400, "returns"),
    ("Multiplayer", "click 320 170", 1400, "click 320 400", 1400, "returns"),
    ("Help", "click 320 214", 600, None, 0, "inert: the help topic goes to the desktop's viewer"),
    ("On the Web", "click 320 258", 600, None, 0, "inert: the web page goes to the desktop's opener"),
    ("Take the Tour", "click 320 302", 1400, "key ESCAPE", 1400, "returns"),
    ("Quit", "click 320 346", 800, "key N", 800, "returns"),
    # The program menu bar and its drop-downs: Alt and the title's letter,
    # Esc closes.
    ("Alt", "key ALT", 500, "key ESCAPE", 500, "returns"),
    ("File", "key ALT\n+200 key F", 500, "key ESCAPE", 500, "returns"),
    ("Go To", "key ALT\n+200 key G", 500, "key ESCAPE", 500, "returns"),
    ("Options", "key ALT\n+200 key O", 500, "key ESCAPE", 500, "returns"),
    ("Information", "key ALT\n+200 key I", 500, "key ESCAPE", 500, "returns"),
    # Single Player, its pop-ups and the lists of saved games (none yet).
    ("-> Single Player", "click 320 126", 1400, None, 0, "go"),
    ("Go Fishing, Esc", "click 320 136", 1000, "key ESCAPE", 1000, "returns"),
    ("Go Fishing, Cancel", "click 320 136", 1000, "click 320 315", 1000, "returns"),
    ("Tournament, Cancel", "click 320 180", 1000, "click 320 293", 1000, "returns"),
    ("Career, Cancel", "click 320 224", 1000, "click 320 293", 1000, "returns"),
    ("Hall of Fame, Close", "click 320 268", 1400, "click 570 445", 1400, "returns"),
    ("Load a Trip, OK", "click 320 136\n+1000 click 320 271", 1400, "click 317 270", 1000, "returns"),
    ("Load a Tournament, OK", "click 320 180\n+1000 click 320 249", 1400, "click 317 270", 1000, "returns"),
    ("Load a Career, OK", "click 320 224\n+1000 click 320 249", 1400, "click 317 270", 1000, "returns"),
    # Choose a Lake: the list, the drawer's pop-outs, the skill, Fish and the
    # conditions' selectors, Back twice.
    ("-> Choose a Lake", "click 320 136\n+1000 click 320 227", 1800, None, 0, "go"),
    ("Lake: a row of the list", "click 110 116", 800, None, 0, "changes"),
    ("Lake: Species", "click 100 304", 800, None, 0, "changes"),
    ("Lake: Lake Info", "click 100 344", 800, None, 0, "changes"),
    ("Lake: Skill", "click 230 344", 800, None, 0, "changes"),
    ("Lake: Easy", "click 80 392", 600, None, 0, "changes"),
    ("Lake: Hard", "click 250 392", 600, None, 0, "changes"),
    ("Lake: Medium", "click 165 392", 600, None, 0, "changes"),
    ("Lake: the drawer's handle", "click 612 228", 800, None, 0, "changes"),
    ("Lake: Fish, Back", "click 100 446", 1800, "click 100 446", 1800, "changes"),
    ("-> Fish", "click 100 446", 1800, None, 0, "go"),
] + [("Conditions: " + name, "click 340 %d" % (96 + 40 * i), 500, None, 0, "changes")
     for i, name in enumerate(("Sky", "Season", "Time", "Wind", "Direction", "Air", "Water", "Clarity"))] + [
    ("-> Back", "click 100 446", 1800, None, 0, "go"),
    ("Lake: Back", "click 230 446", 1400, None, 0, "changes"),
    # The Hall of Fame's buttons.
    ("-> Hall of Fame", "click 320 268", 1400, None, 0, "go"),
    ("Hall of Fame: Easy", "click 335 73", 600, None, 0, "inert: Easy is the level shown at the start"),
    ("Hall of Fame: Medium", "click 415 73", 600, None, 0, "changes"),
    ("Hall of Fame: Hard", "click 495 73", 600, None, 0, "changes"),
    ("Hall of Fame: Tournament / Career", "click 140 113", 600, None, 0, "changes"),
    ("-> Close, Main Menu", "click 570 445\n+1400 click 320 312", 1400, None, 0, "go"),
    # Multiplayer's buttons (the lobby without a service says how to start one).
    ("-> Multiplayer", "click 320 170", 1400, None, 0, "go"),
    ("Modem, Esc", "click 320 160", 1400, "key ESCAPE", 1400, "returns"),
    ("Local Network, Esc", "click 320 220", 1400, "key ESCAPE", 1400, "returns"),
    ("Online Lobby, Return", "click 320 280", 1400, "key RETURN", 1400, "returns"),
    ("-> Main Menu", "click 320 400", 1400, None, 0, "go"),
    # On the water (Go To, Quick Fish): the control panel's buttons and the
    # tackle box's.
    ("-> Quick Fish", "key ALT\n+200 key G\n+200 key Q", 4000, None, 0, "go"),
    # Tip plays a pro tip's clip (a tan board) in the view; X waits out its end.
    ("Panel: Tip, X", "click 22 421", 400, "key X", 2000,
     lambda b, a, k: tan_share(b, 244, 268, 182, 200) < 0.2 and tan_share(a, 244, 268, 182, 200) > 0.6 and
     tan_share(k, 244, 268, 182, 200) < 0.2),
    ("Panel: Well", "click 60 421", 800, None, 0, lambda b, a, k: notice(b) < 0.1 and notice(a) > 0.6),
    ("Panel: Snd, Snd", "click 22 459", 700, "click 22 459", 700,
     lambda b, a, k: sounder(b) < 0.5 and sounder(a) > 0.9 and sounder(k) < 0.5),
    ("Panel: motor, motor", "click 198 454", 600, "click 198 454", 600,
     lambda b, a, k: rows(a, 448, 460, 170, 222) != rows(b, 448, 460, 170, 222) and
     rows(k, 448, 460, 170, 222) == rows(b, 448, 460, 170, 222)),
    ("Panel: drag up", "click 368 431", 500, None, 0, "inert: the sample panel draws the drag's five marks alike"),
    ("Panel: drag down", "click 368 447", 500, None, 0, "inert: the sample panel draws the drag's five marks alike"),
    ("Panel: Scent", "click 428 459", 500, None, 0, "inert: the attractant is put on the lure with a sound"),
    ("Panel: rudder left", "click 94 419", 500, None, 0, "inert: the rudder turns the boat under way"),
    ("Panel: rudder right", "click 94 459", 500, None, 0, "inert: the rudder turns the boat under way"),
    ("Panel: throttle", "click 148 420", 500, None, 0, "inert: the throttle's knob is dragged (or Up and Down)"),
    ("Panel: Lure, Close", "click 470 412", 1000, "click 465 90", 800,
     tackle_box_opens),
    ("Panel: cast read-out, Close", "click 531 421", 1000, "click 465 90", 800,
     tackle_box_opens),
    ("Panel: rod read-out, Close", "click 531 459", 1000, "click 465 90", 800,
     tackle_box_opens),
    # Freshly opened, with the mouse over the water (put there by a cast that
    # X takes back), a pop-up closes with one Esc: the tackle box from T, the
    # conditions from the menu.
    ("Tackle box: T, Esc", "click 600 200\n+300 key X\n+800 key T", 1000, "key ESCAPE", 800, tackle_box_opens),
    ("Information: Conditions, Esc", "key ALT\n+200 key I\n+200 key O", 1000, "key ESCAPE", 800,
     lambda b, a, k: tan_share(b, 520, 620, 120, 280) < 0.2 and tan_share(a, 520, 620, 120, 280) > 0.6 and
     tan_share(k, 520, 620, 120, 280) < 0.2),
    ("-> T", "key T", 1000, None, 0, "go"),
] + [("Tackle box: " + name, "click %d 90" % x, 500, None, 0,
      lambda b, a, k: rows(a, 115, 390, 150, 490) != rows(b, 115, 390, 150, 490))
     for name, x in (("Lure", 260), ("Cast", 328), ("Rod", 190))] + [
    # After a tab's click Esc closes the box, and T shows it again.
    ("Tackle box: Esc, T", "key ESCAPE", 800, "key T", 1000,
     lambda b, a, k: tabs(b) > 0.8 and tabs(a) < 0.5 and tabs(k) > 0.8),
    ("Tackle box: Close", "click 465 90", 800, None, 0, lambda b, a, k: tabs(b) > 0.8 and tabs(a) < 0.5),
    # Opened from the panel and closed with Esc, the next Cast casts.
    ("-> Lure", "click 470 412", 1000, None, 0, "go"),
    ("Lure, Esc, Cast", "key ESCAPE", 800, "click 320 439", 1500,
     lambda b, a, k: tabs(b) > 0.8 and tabs(a) < 0.5 and bar_hidden(a, k)),
    ("-> X", "key X", 800, None, 0, "go"),
    # With nothing open and the pointer over the water, Esc puts the pointer
    # on the panel's Esc button (Cast, lit under it) without pressing it;
    # Return then presses it: the keyboard alone casts.
    ("-> over the water", "move 600 200", 600, None, 0, "go"),
    ("Esc, Return", "key ESCAPE", 800, "key RETURN", 1500,
     lambda b, a, k: not bar_hidden(b, a) and rows(a, 428, 450, 290, 350) != rows(b, 428, 450, 290, 350) and
     bar_hidden(a, k)),
    ("-> X again", "key X", 800, None, 0, "go"),
    ("Panel: Cast, X", "click 320 439", 1500, "key X", 800,
     lambda b, a, k: bar_hidden(b, a) and not bar_hidden(b, k)),
    ("Panel: Nav, Fishing", "click 60 459", 1500, "click 62 460", 1500,
     lambda b, a, k: water_left(b) > 0.6 and water_left(a) < water_left(b) - 0.2 and water_left(k) > 0.6 and
     rows(a, 400, 480) != rows(b, 400, 480)),
    ("Panel: Aim", "click 428 421", 800, None, 0, lambda b, a, k: bar_hidden(b, a)),
]
# The buttons the walk finds inert, with their reasons: printed with the run.
WALK_INERT = [(step[0], step[5][len("inert: "):]) for step in WALK
              if isinstance(step[5], str) and step[5].startswith("inert: ")]


def walk_script(steps, shot_dir, start=15000):
    """The timeline of the walk and, for each step, its shots before the
    press, after it and after the way back (None where none is taken)."""
    lines, shots, t = [], [], start

    def events(text, at):
        out = []
        for event in text.split("\n"):
            if event.startswith("+"):
                delay, event = event[1:].split(" ", 1)
                at += int(delay)
            out.append("%d %s" % (at, event))
        return out, at

    for i, (name, press, wait, back, back_wait, kind) in enumerate(steps):
        names = [None, None, None]
        if kind != "go":
            names = [os.path.join(shot_dir, "walk%02d_%s.bmp" % (i, part)) for part in ("before", "after", "back")]
            lines.append("%d shot %s" % (t, names[0]))
        out, t = events(press, t + 100)
        lines += out
        t += wait
        if kind != "go":
            lines.append("%d shot %s" % (t, names[1]))
        if back is None:
            names[2] = None
        else:
            out, t = events(back, t + 100)
            lines += out
            t += back_wait
            if kind != "go":
                lines.append("%d shot %s" % (t, names[2]))
        shots.append(names)
    lines.append("%d quit\n%d key N\n%d key Y" % (t + 100, t + 300, t + 500))
    return "\n".join(lines) + "\n", shots


def run_walk(exe, work, pristine, env):
    # One run from the main menu through every screen and pop-up that the
    # main menu and the program menu bar reach, each button pressed once.
    game = os.path.join(work, "walk")
    shutil.copytree(pristine, game)
    shot_dir = os.path.join(work, "walk_shots")
    os.mkdir(shot_dir)
    text, shots = walk_script(WALK, shot_dir)
    script = os.path.join(work, "walk.txt")
    with open(script, "w") as f:
        f.write(text)
    try:
        r = run(exe, ["--headless", "--script", script, game], env, timeout=HANG_GUARD)
        check(r.returncode == 0, "the walk exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    except subprocess.TimeoutExpired:
        check(False, "the walk ends")
        return
    check("would open http://www.quorvel.example/kovra3d" in r.stderr and "topic-40.html" in r.stderr,
          "the walk's Help and On the Web hand their pages on")
    water = False
    for (name, press, wait, back, back_wait, kind), (b, a, k) in zip(WALK, shots):
        water = water or name == "-> Quick Fish"
        if kind == "go":
            continue
        images = [read_bmp_if(p) if p else None for p in (b, a, k)]
        if images[0] is None or images[1] is None or (k and images[2] is None):
            check(False, "walk, %s: its shots were saved" % name)
            continue
        before, after, again = [image[3] if image else None for image in images]
        clicks = [line.split() for line in press.split("\n") if "click" in line]
        x, y = (int(clicks[-1][-2]), int(clicks[-1][-1])) if clicks else (-1000, -1000)
        # The button under the mouse lights up: its place is left out.
        box = (x - 70, y - 18, x + 70, y + 18)
        if callable(kind):
            check(kind(before, after, again), "walk, %s: the press shows" % name)
        elif kind.startswith("inert: "):
            # Off the water the window may light the button the focus
            # left; on it only the control panel's strip holds still.
            moved = strip_changed(before, after, box) if water else diff_count(before, after, box) >= 1500
            check(not moved, "walk, %s: documented as inert, the window stays (%s)" % (name, moved))
        else:
            moved = diff_count(before, after, box)
            check(moved > 0, "walk, %s: the press changes the window" % name)
            if again is not None and kind == "returns":
                # A return may light the button the mouse or the focus is on.
                left = diff_count(again, before)
                check(left < 1500, "walk, %s: the way back returns (%d pixels differ)" % (name, left))
            elif again is not None:
                check(diff_count(again, after) > 0, "walk, %s: the way back leaves the screen" % name)
    print("the walk's inert buttons: %s" % "; ".join("%s (%s)" % item for item in WALK_INERT))


# ---- the screens' labels, layouts and empty states ---------------------------------------

def run_screens(exe, work, pristine, env):
    # One run through the screens whose labels and layouts were wrong: the
    # intro movie, the quit question, the empty hall of fame, the tackle
    # box's lure page, the conditions pop-up, the navigation screen and its
    # W in a free trip, the save question, the tournament options after a
    # Days click, and a tool tip up when Quick Fish takes the player to the
    # water. Each is checked by the pixels of the region named.
    game = os.path.join(work, "screens")
    shutil.copytree(pristine, game)
    with open(os.path.join(game, "Kovra3D.ini"), "ab") as f:
        f.write(b"[Preferences]\r\nToolTips=1\r\n")
    names = ("intro", "quit", "hall", "tip", "water", "spin", "crank", "conditions", "nav", "nav_w", "save",
             "options")
    shot = {name: os.path.join(work, "screens_%s.bmp" % name) for name in names}
    script = os.path.join(work, "screens.txt")
    with open(script, "w") as f:
        f.write("2500 shot %(intro)s\n"
                "15000 click 320 346\n15800 shot %(quit)s\n15900 key N\n"
                "16400 click 320 126\n17800 click 320 268\n19200 shot %(hall)s\n19300 click 570 445\n"
                "20700 click 320 312\n21000 up 320 126\n22000 shot %(tip)s\n22100 key ALT\n22300 key G\n22500 key Q\n"
                "26500 shot %(water)s\n26600 key T\n27600 shot %(spin)s\n27700 click 175 124\n28300 shot %(crank)s\n28400 click 465 90\n"
                "29200 key ALT\n29400 key I\n29600 key O\n30600 shot %(conditions)s\n"
                "30700 click 60 459\n32400 shot %(nav)s\n32500 click 186 152\n33500 shot %(nav_w)s\n"
                "33600 key ALT\n33800 key G\n34000 key M\n35000 shot %(save)s\n35100 key N\n"
                "36100 click 320 126\n37500 click 320 180\n38500 click 320 205\n39500 click 260 348\n"
                "41500 click 100 446\n44900 click 340 113\n46400 shot %(options)s\n"
                "46500 quit\n46700 key N\n46900 key Y\n" % shot)
    images = play_for_shots(exe, env, script, game, [shot[n] for n in names], "screens'")
    if images is None:
        return
    with open(os.path.join(game, "Kovra3D.ini"), "rb") as f:
        check(b"[]" not in f.read(), "the settings file has no section without a name")
    intro, quit_box, hall, tip, water, spin, crank, conditions, nav, nav_w, save, options = [i[3] for i in images]
    # Single Player's tool tip shows over the main menu (above the screen's
    # own windows) and goes with it: no box of it over the water or the
    # navigation view.
    tip_grey = lambda r, g, b: r == g == b and 80 < r < 120
    check(share(tip, 340, 490, 150, 184, tip_grey) > 0.5, "the main menu shows Single Player's tool tip")
    for image, what in ((water, "the water"), (nav, "the navigation view")):
        check(share(image, 340, 490, 150, 184, tip_grey) < 0.05, "no tool tip is left over %s" % what)
    # The intro movie fills the splash: its sun stands in the middle of the
    # screen, its sea along the bottom (not a small picture at the corner).
    sun = pixel(intro, 260, 225)
    check(sun[0] > 200 and sun[1] > 180 and sun[2] < 140, "the intro movie fills the screen (%s at (260, 225))" % (sun,))
    check(share(intro, 400, 640, 400, 480, lambda r, g, b: b > r + 30) > 0.9, "the intro movie's sea reaches the corner")
    # The questions' buttons read as live: light text on the box's dark face.
    for image, what, button in ((quit_box, "quit", (350, 410, 262, 280)), (save, "save", (290, 340, 286, 302))):
        face = pixel(image, 210, 200)
        check(dark(*face), "the %s question's face is dark (%s)" % (what, face))
        x0, x1, y0, y1 = button
        check(share(image, x0, x1, y0, y1, light) > 0.03, "the %s question's No reads as a live button" % what)
    # The save question's third button stands below the first two.
    check(share(save, 180, 470, 250, 282, light) > 0.01, "the save question shows Yes and Cancel in a row")
    # The empty hall of fame: a heading over each column and its empty state.
    for what, x0, x1 in (("#", 40, 80), ("NAME", 90, 270), ("HOME TOWN", 280, 470), ("TOTAL LBS", 480, 600)):
        check(share(hall, x0, x1, 142, 162, light) > 0.02, "the hall of fame's %s heading" % what)
    check(share(hall, 90, 270, 172, 188, light) > 0.05, "the empty hall of fame says so")
    check(share(hall, 90, 270, 200, 400, light) == 0, "the empty hall of fame lists nobody")
    # The lure page: its three sizes are named (Medium and Large differ),
    # and after Crank the sixth model row and the text beyond the colour
    # column are the page's background (no "TailSpinner", no "Shadte").
    check(rows(spin, 156, 170, 431, 487) != rows(spin, 172, 186, 431, 487), "the lure sizes have names of their own")
    check(grey_share(crank, 150, 255, 220, 234) < 0.1, "Crank's page hides the sixth model's label")
    check(share(crank, 382, 398, 220, 234, light) == 0, "no colour name's end is left beside the column")
    # The conditions pop-up names each step and shows its value dark on tan.
    check(share(conditions, 440, 504, 88, 108, tan) > 0.5 and share(conditions, 440, 504, 88, 108, dark) > 0.02,
          "the conditions pop-up names its first step")
    check(share(conditions, 512, 630, 88, 108, tan) > 0.5 and share(conditions, 512, 630, 88, 108, dark) > 0.02,
          "the conditions pop-up shows its first value")
    # It opens below the menu bar: its close button shows whole (its X and
    # its shaded lower edge) under the bar's strip, which still covers the
    # view's top rows beside it.
    check(share(conditions, 604, 626, 32, 46, dark) > 0.03 and
          share(conditions, 602, 628, 48, 49, lambda *rgb: rgb == (105, 85, 58)) > 0.9,
          "the conditions pop-up's close button lies below the menu bar")
    check(share(conditions, 0, 400, 0, 20, lambda *rgb: rgb == (60, 92, 137)) > 0.5, "the menu bar stays over the view")
    check(share(conditions, 480, 580, 50, 55, dark) == 0, "the conditions pop-up shows its title once")
    # The navigation screen: the throttle's title stands clear of its dial
    # and lever, its Fishing button whole above the bottom edge; W asks
    # nothing in a free trip (no message box over the view).
    check(share(nav, 8, 160, 331, 349, tan) == 0, "the throttle's title is clear of its boxes")
    check(share(nav, 12, 110, 456, 474, tan) > 0.5 and not tan(*pixel(nav, 60, 479)),
          "the Fishing button lies whole on the screen")
    check(share(nav_w, 200, 440, 180, 300, lambda *rgb: rgb == SAVE_QUESTION_FACE) == 0,
          "W asks nothing in a free trip")
    # The view over the lake: the water near the boat, in the inner cells of
    # the water's rings, and farther north, in the outer ring (the rings are
    # centred up to 256 m from the boat here), show waves of one size, not a
    # square of finer water round the boat; and the shore shows no band of
    # dark mud above the water line.
    near_water = changes_share(nav, 240, 400, 255, 290)
    far_water = changes_share(nav, 240, 400, 100, 200)
    check(share(nav, 240, 400, 100, 290, lambda r, g, b: b > r + 40 and b > g) > 0.95,
          "the navigation view shows the water round the boat")
    check(0.75 < near_water / max(far_water, 0.01) < 1.33,
          "the water's waves keep their size round the boat (%.2f against %.2f changes a pixel)"
          % (near_water, far_water))
    # The land south-east of the boat runs whole to the view's corner, where
    # the ground lies farthest from the camera: no strip of the water plane
    # shows through it.
    through = share(nav, 440, 640, 330, 480, lambda r, g, b: b > r + 40 and b > g)
    check(through == 0, "the land reaches the navigation view's corner (%.4f of it water)" % through)
    mud = share(nav, 200, 640, 22, 480, lambda r, g, b: r > g > b and r < 60 and r - b > 15)
    check(mud == 0, "no mud shows above the water along the shore (%.4f of the view)" % mud)
    # Quick Fish entered an installed lake: the small map panel shows its
    # picture (the shores' green), not the bare panel.
    green = share(nav, 10, 156, 180, 270, lambda r, g, b: g > r + 20 and g > b)
    check(green > 0.1, "the navigation screen's small map shows the lake (%.2f green)" % green)
    # The tournament options after a Days click: the values keep their
    # boxes (the Days box did not grow) and Species and Format still show.
    check(share(options, 240, 440, 128, 138, lambda r, g, b: b > r + 20) > 0.9, "the Days box keeps its size")
    for what, y in (("Species", 142), ("Format", 182)):
        check(share(options, 240, 440, y, y + 22, light) > 0.02, "the options keep showing the %s value" % what)
    # The titles: one per screen, clear of the menu bar.
    check(share(options, 40, 230, 26, 60, light) == 0, "the options screen shows one title")
    # The hint names both buttons: its second half stands right of the
    # labels' column.
    for what, x0, x1 in (("left click", 120, 230), ("right click", 250, 360)):
        check(share(options, x0, x1, 226, 242, light) > 0.05, "the options' hint names the %s" % what)


# ---- the runs ----------------------------------------------------------------------------

def run_command_line(ctx):
    """Options and scripts refused before anything starts, no data, no display."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    game = ctx.game("game")
    # --help: the usage, nothing started.
    r = run(exe, ["--help"], env)
    check(r.returncode == 0 and "--script" in r.stdout and "--headless" in r.stdout, "--help prints the usage")

    # A timeline that cannot be read is refused before anything starts:
    # an unknown key, a press or release without its point, or off the screen,
    # a stick without its second axis or beyond the axes' range, an input
    # line that does not say the machine's.
    bad = os.path.join(work, "bad.txt")
    for line in ("100 key NOSUCHKEY", "100 down 5", "100 up", "100 down -1 3", "100 up 4 x", "100 click 1",
                 "100 move 7", "100 stick 3", "100 stick 70000 5", "100 stick 5 -1", "100 rclick 4",
                 "100 rdown 4 -2", "100 key 9x", "100 key 256", "100 key F25", "100 key F0", "100 key NUMPAD10",
                 "100 key f1", "100 clock", "100 clock fast", "100 input", "100 input script"):
        with open(bad, "w") as f:
            f.write("50 key ESCAPE\n%s\n" % line)
        r = run(exe, ["--headless", "--script", bad, work], env)
        check(r.returncode == 64 and "bad.txt:2: not an event" in r.stderr,
              "the timeline line %r is refused (%d)" % (line, r.returncode))

    # "clock real" says how the whole script is timed, with or without a
    # time before it, as the README writes it: the script is taken (the
    # headless host keeps its virtual clock) and its quit ends the run.
    for first in ("clock real", "0 clock real"):
        timed = os.path.join(work, "timed.txt")
        with open(timed, "w") as f:
            f.write("%s\n2000 quit\n" % first)
        r = run(exe, ["--headless", "--script", timed, game], env)
        check(r.returncode == 0, "a script starting with %r is played (exit %d; stderr %s)"
              % (first, r.returncode, r.stderr[-300:]))

    # No data at all: the run says which of the game's files are missing
    # and ends with the corrupted-data code before anything starts (no
    # window, no SaveGames folder where it was started).
    empty = os.path.join(work, "empty")
    os.mkdir(empty)
    quit_only = os.path.join(work, "quit.txt")
    with open(quit_only, "w") as f:
        f.write("500 quit\n")
    try:
        r = subprocess.run([exe, "--headless", "--script", quit_only, empty], env=env, capture_output=True,
                           text=True, timeout=HANG_GUARD, cwd=work)
        check(r.returncode == 1 and "System.gsv" in r.stderr and "Common.vol" in r.stderr,
              "a game directory without data names the missing files and exits 1 (got %d; stderr %s)"
              % (r.returncode, r.stderr[-400:]))
    except subprocess.TimeoutExpired:
        check(False, "the run without data ends")
    check(not os.path.exists(os.path.join(work, "SaveGames")) and os.listdir(empty) == [],
          "the run without data makes no SaveGames folder")

    # A display that cannot be had ends the run with 2, never invisibly:
    # an unknown host, the SDL host without a display, a display that
    # names no server.
    for what, extra in (("KOVRA3D_HOST=bogus", {"KOVRA3D_HOST": "bogus"}),
                        ("KOVRA3D_HOST=sdl without a display", {"KOVRA3D_HOST": "sdl", "DISPLAY": ""}),
                        ("DISPLAY naming no server", {"DISPLAY": ":4711"})):
        host_env = dict(env)
        host_env.pop("WAYLAND_DISPLAY", None)
        host_env.update(extra)
        # SDL's failed video start leaves the system bus library's
        # allocations behind; under the sanitizers that is no fault of ours
        # (the options are set whether or not ctest's preset set some).
        host_env["ASAN_OPTIONS"] = (host_env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        try:
            r = run(exe, [game], host_env, timeout=HANG_GUARD)
            check(r.returncode == 2 and "no display" in r.stderr,
                  "%s: exits 2 (got %d; stderr %s)" % (what, r.returncode, r.stderr[-300:]))
            # No display driver that cannot answer is tried (the runs have
            # no XDG_RUNTIME_DIR: Wayland's library would complain of it).
            check("XDG_RUNTIME_DIR" not in r.stderr,
                  "%s: no Wayland start is tried without its runtime folder (%s)" % (what, r.stderr[-300:]))
        except subprocess.TimeoutExpired:
            check(False, "%s: the run ends" % what)


def run_until_after_click(ctx):
    """An "until" given a moment after the click that opens its screen."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    game = ctx.game("game")
    # A click presses at its time and releases 100 ms later, and a button
    # acts on the release: "until" waits for the Single Player screen
    # (11000) a moment after the click on its button, and a "net" line a
    # second later says which screen is up and when. The wait holds back
    # the lines after it, never the release of its click: the screen comes
    # at once and the line follows it a second later, in a window as
    # headless.
    for after in (0, 30, 99, 150):
        script = ctx.script("until%d.txt" % after, "15200 click 320 126\n%d until 11000\n16200 net\n16300 quit\n"
                            % (15200 + after))
        for where in ("headless", "window"):
            if where == "window" and after != 30:
                continue
            what = "until 11000 %d ms after the click (%s)" % (after, where)
            if where == "headless":
                r = run(exe, ["--headless", "--script", script, game], env)
            else:
                r = run_in_window([exe, "--script", script, game], env, what)
                if r is None:
                    continue
            check(r.returncode == 0, "%s: the run exits 0 (got %d; stderr %s)" % (what, r.returncode, r.stderr[-300:]))
            check("did not come" not in r.stderr, "%s: the screen comes (%s)" % (what, r.stderr[-200:]))
            seen = re.findall(r"kovra3d: net at (\d+): .* screen (\d+)", r.stdout)
            check(len(seen) == 1 and seen[0][1] == "11000" and int(seen[0][0]) < 18000,
                  "%s: Single Player is up a second after it came (%r)" % (what, seen))


def run_main_menu(ctx):
    """The main menu's buttons that leave the game, Print Screen, its golden picture."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    # The sample game: the first screen, Print Screen, the quit command.
    game = ctx.game("game", ["ScreenShots=1"])
    # Then the menu's buttons that leave the game: F1 and Help hand their
    # help topics to the desktop's viewer, "On the Web" the web page (a
    # run without a display only says what it would open); "Online Lobby"
    # with no lobby set up tells how to start one. Then the lake screen's
    # Lake Info and Skill slide their pop-outs out of the drawer.
    script = os.path.join(work, "demo.txt")
    buttons = [os.path.join(work, "buttons%d.bmp" % i) for i in range(5)]
    with open(script, "w") as f:
        f.write("# the main menu (the splash, intro and title have passed), two screenshots\n"
                "15000 key PRINTSCREEN\n15200 key PRINTSCREEN\n"
                "15400 key 112\n15600 click 320 214\n15800 click 320 258\n"
                "16000 click 320 170\n17000 shot %s\n17100 click 320 280\n18000 shot %s\n"
                "18100 key RETURN\n18600 click 320 400\n"
                "19600 click 320 126\n21000 click 320 136\n22500 click 320 227\n24400 shot %s\n"
                "24500 click 100 344\n26500 shot %s\n26600 click 230 344\n29500 shot %s\n"
                "29600 quit\n" % tuple(buttons))
    r = run(exe, ["--headless", "--script", script, game], env)
    check(r.returncode == 0, "the sample run exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    help_pages = os.path.join(env["TMPDIR"], "kovra3d-help")
    for topic, title in ((4, "The main menu"), (40, "Contents")):
        page = os.path.join(help_pages, "topic-%d.html" % topic)
        check("would open %s" % page in r.stderr, "help topic %d is handed to the desktop's viewer" % topic)
        text = open(page).read() if os.path.exists(page) else ""
        check("<h1>%s</h1>" % title in text, "help topic %d's page holds its topic" % topic)
    check("would open http://www.quorvel.example/kovra3d" in r.stderr,
          "On the Web hands the web page to the desktop's opener")
    hub, lobby, lakes, info, skill = [read_bmp_if(p) for p in buttons]
    check(None not in (hub, lobby, lakes, info, skill), "the buttons' shots were saved")
    if None not in (hub, lobby, lakes, info, skill):
        check(rows(lobby[3], 0, 480) != rows(hub[3], 0, 480), "Online Lobby without a lobby shows a message")
        # The drawer lies right of the lake list.
        check(rows(info[3], 40, 440, 330, 630) != rows(lakes[3], 40, 440, 330, 630),
              "Lake Info slides its pop-out out")
        check(rows(skill[3], 40, 440, 330, 630) != rows(info[3], 40, 440, 330, 630),
              "Skill slides its pop-out out in the place of the information")
        # The lake screen's title stands whole below the menu bar.
        check(share(lakes[3], 260, 380, 38, 54, lambda r, g, b: max(r, g, b) < 60) > 0.08,
              "the lake screen's title shows below the menu bar")
    shots = sorted(n for n in os.listdir(game) if n.startswith("sshot"))
    check(shots == ["sshot0000.bmp", "sshot0001.bmp"], "two numbered screenshots, got %s" % shots)
    check(os.path.isdir(os.path.join(game, "SaveGames")), "start-up makes SaveGames")
    if shots:
        bmp = read_bmp(os.path.join(game, shots[0]))
        check(bmp is not None and bmp[:3] == (640, 480, 24), "the screenshot is 640 x 480 x 24")
        if bmp:
            pixels = bmp[3]
            # The main menu: a drawn picture, not a blank screen.
            check(len(set(pixels)) > 8, "the main menu shows a picture (%d values)" % len(set(pixels)))
            h = fnv1a(pixels)
            print("main menu hash %016x" % h)
            check(h == GOLDEN, "the main menu matches its golden hash (%016x)" % h)


def run_window(ctx):
    """A script played in a window under Xvfb."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    game = ctx.game("game")
    # A script timed on the real clock ("clock real", as for measuring the
    # frame rate) in a window: the SDL host on an X server of its own
    # (scripts/setup.sh installs Xvfb). A click on "Performance" opens its
    # menu, Alt, G, Q go fishing, the shots are written, the script's end
    # ends the run with 0 (the main menu is up at 15 s, on the real clock
    # now). A stick line needs the headless host's joystick: refused with
    # 64. In optimised builds: on the real clock a sanitized build would
    # only wait as long.
    with XServer("800x600x24") as x:
        if not check_x_server(x, "the SDL host in Xvfb"):
            return
        sdl_env = window_env(env, x.display)
        before, opened = os.path.join(work, "sdl_menu.bmp"), os.path.join(work, "sdl_performance.bmp")
        fishing = os.path.join(work, "sdl_fishing.bmp")
        windowed = os.path.join(work, "sdl.txt")
        with open(windowed, "w") as f:
            f.write("clock real\n15500 shot %s\n16000 click 247 12\n17000 shot %s\n17200 key ESCAPE\n"
                    "17500 key ALT\n17700 key G\n17900 key Q\n23000 shot %s\n23500 quit\n" % (before, opened, fishing))
        stick = os.path.join(work, "sdl_stick.txt")
        with open(stick, "w") as f:
            f.write("1000 stick 0 0\n")
        for p in (before, opened, fishing):
            if os.path.exists(p):
                os.remove(p)
        for what, script, code in (("the Performance menu", windowed, 0), ("a stick line", stick, 64)):
            try:
                r = subprocess.run([exe, "--script", script, game], env=sdl_env, capture_output=True, text=True,
                                   timeout=HANG_GUARD)
                check(r.returncode == code, "the SDL host in Xvfb, %s: exits %d (got %d; stderr %s)"
                      % (what, code, r.returncode, r.stderr[-300:]))
                # The machine has no sound card: the sound library's search
                # for one is not written out at every start.
                alsa = [line for line in r.stderr.splitlines() if line.startswith("ALSA lib")]
                check(not alsa, "the SDL host in Xvfb, %s: no sound library lines on stderr (%s)"
                      % (what, alsa[:2]))
            except subprocess.TimeoutExpired:
                check(False, "the SDL host in Xvfb, %s: the run ends" % what)
        menu, performance, water = read_bmp_if(before), read_bmp_if(opened), read_bmp_if(fishing)
        check(None not in (menu, performance, water), "the SDL host in Xvfb wrote the three shots")
        if menu and performance and water:
            # The window's client area: the menu bar and the 640 x 480 below it
            # (taller than headless, whose screen is only 640 x 480).
            width, height = menu[:2]
            check(width == 640 and height >= 480 and performance[:2] == menu[:2] and water[:2] == menu[:2],
                  "the window's shots are 640 wide and at least 480 high (%d x %d)" % (width, height))

            def changed(a, b, top, bottom, left, right):
                a = rows(a[3], top, bottom, left, right, width, height)
                b = rows(b[3], top, bottom, left, right, width, height)
                return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])

            # The menu drops below "Performance": rows 30..100 under it change.
            opened_pixels = changed(menu, performance, 30, 100, 240, 400)
            check(opened_pixels > 2000, "the click opened the Performance menu in the window (%d pixels changed)"
                  % opened_pixels)
            # Alt, G, Q a moment after the main menu came: the fishing view's
            # control panel fills the window's foot.
            panel = changed(menu, water, height - 60, height - 10, 0, 640)
            check(panel > 640 * 50 * 8 // 10, "Alt, G, Q went fishing in the window (%d of %d pixels changed at "
                  "its foot)" % (panel, 640 * 50))


def run_damaged(ctx):
    """Damaged data refused with exit 1."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    pristine = ctx.pristine
    # Damaged data ends the run with the corrupted-data code: a volume
    # whose head is garbled, an engine volume cut short.
    def damaged_copy(name, damage):
        copy = os.path.join(work, "damaged")
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(pristine, copy)
        path = os.path.join(copy, name)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        with open(path, "wb") as f:
            f.write(damage(data))
        return copy

    def flip_head(data):
        for i in range(16):
            data[i] ^= 0x5A
        return data

    def flip_middle(data):
        for i in range(2000, 2300):
            data[i] ^= 0x5A
        return data

    # Past the main menu (15 s), whose picture the third one damages. The
    # message names the file as this machine has it (not a drive-letter
    # path) and, for a member of a volume, the member.
    long_run = os.path.join(work, "long.txt")
    with open(long_run, "w") as f:
        f.write("16000 quit\n")
    for name, damage, what, item in (
            ("System.gsv", flip_head, "16 flipped bytes at the head", None),
            ("Common.vol", lambda d: d[:len(d) * 2 // 3], "cut short", None),
            ("MainMenu.gsv", flip_middle, "300 flipped bytes in its picture", "MainMenu.gsb")):
        copy = damaged_copy(name, damage)
        named = "damaged data: " + os.path.join(copy, name) + (", item " + item if item else ":")
        try:
            r = run(exe, ["--headless", "--script", long_run, copy], env, timeout=HANG_GUARD)
            check(r.returncode == 1 and named in r.stderr and ":\\" not in r.stderr,
                  "%s %s: exits 1 naming %r (got %d; stderr %s)" % (name, what, named, r.returncode, r.stderr[-300:]))
        except subprocess.TimeoutExpired:
            check(False, "%s %s: the run ends" % (name, what))


def volume_item(path, wanted):
    """Where the stored bytes of an engine volume's item lie: (offset, length)."""
    with open(path, "rb") as f:
        data = f.read()
    directory = struct.unpack_from("<I", data, 4)[0]
    names_size = struct.unpack_from("<I", data, directory + 4)[0] & 0x7FFFFFFF
    names = data[directory + 8:directory + 8 + names_size]
    records = directory + 8 + names_size
    count = (struct.unpack_from("<I", data, records + 4)[0] & 0x7FFFFFFF) // 17
    for i in range(count):
        _, name, block, _, _ = struct.unpack_from("<IIIIB", data, records + 8 + 17 * i)
        if name != 0xFFFFFFFF and names[name:names.index(b"\0", name)].decode().lower() == wanted.lower():
            return block + 8, struct.unpack_from("<I", data, block + 4)[0] & 0x7FFFFFFF
    raise KeyError(wanted)


def library_member(path, wanted):
    """Where a library volume's member lies: (offset of its data, length)."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 11)[0]
    field = 24 if struct.unpack_from("<H", data, 9)[0] >= 2000 else 13
    for i in range(count):
        offset = struct.unpack_from("<I", data, 41 + 8 * i + 4)[0]
        name = data[offset:offset + field].split(b"\0")[0].decode()
        if name.lower() == wanted.lower():
            return offset + field + 4, struct.unpack_from("<I", data, offset + field)[0]
    raise KeyError(wanted)


def run_damaged_lake(ctx):
    """A damaged lake is refused as other damaged data is: the box, exit 1,
    the file and its item named; the same lake whole plays on."""
    exe, env = ctx.exe, ctx.env
    # Go To, Quick Fish: the sample lake, on the water by 19 s, where a shot
    # shows what is up.
    shot = ctx.path("lake.bmp")
    script = ctx.script("lake.txt", "15000 key ALT\n15200 key G\n15400 key Q\n19000 shot %s\n20000 quit\n" % shot)

    def box_shown():
        # The corrupted-data box: its brown face over the middle of the view.
        image = read_bmp_if(shot)
        return image is not None and share(image[3], 195, 445, 178, 305, lambda r, g, b: (r, g, b) == (97, 77, 52)) > 0.7

    def flip(data, start, length):
        for i in range(start, start + length):
            data[i] ^= 0x5A
        return data

    def terrain_picture(data, path):
        # 64 bytes of a terrain texture's compressed bytes.
        start, length = volume_item(path, "LakeMud1.pbm")
        return flip(data, start + length // 3, 64)

    def terrain_end(data, path):
        # The terrain's last 500 bytes: the images of its last blocks and
        # its terrain chunk (without which the lake would be played with no
        # ground at all).
        start, length = library_member(path, "Sample.ter")
        return flip(data, start + length - 500, 500)

    r = run(exe, ["--headless", "--script", script, ctx.game("whole")], env)
    check(r.returncode == 0 and "damaged data" not in r.stderr and not box_shown(),
          "the whole lake plays on (got %d; stderr %s)" % (r.returncode, r.stderr[-300:]))
    for name, damage, item in (("Sample.vol", terrain_picture, "LakeMud1.pbm"),
                               ("Sample.gsv", terrain_end, "Sample.ter")):
        copy = ctx.game("damaged_" + name)
        path = os.path.join(copy, name)
        if os.path.exists(shot):
            os.remove(shot)
        with open(path, "rb") as f:
            data = damage(bytearray(f.read()), path)
        with open(path, "wb") as f:
            f.write(data)
        try:
            r = run(exe, ["--headless", "--script", script, copy], env)
        except subprocess.TimeoutExpired:
            check(False, "%s damaged: the run ends" % name)
            continue
        named = "damaged data: %s, item %s" % (path, item)
        check(r.returncode == 1 and named in r.stderr,
              "%s damaged: exits 1 naming %r (got %d; stderr %s)" % (name, named, r.returncode, r.stderr[-300:]))
        check(box_shown(), "%s damaged: the corrupted-data box is shown" % name)


def run_second_copy(ctx):
    """One copy a game directory: a second copy on it says why it stops; a copy
    on another directory runs beside the first, with the same temporary
    directory."""
    exe, env = ctx.exe, ctx.env
    game, other = ctx.game("game"), ctx.game("other")
    up, done = ctx.path("first_up.bmp"), ctx.path("others_done")
    # The first copy holds its directory until the others are done.
    first = subprocess.Popen([exe, "--headless", "--script",
                              ctx.script("first.txt", "500 shot %s\n1000 wait %s\n1500 quit\n" % (up, done)), game],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + HANG_GUARD
        while not os.path.exists(up) and first.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        check(os.path.exists(up), "the first copy is up")

        shot = ctx.path("second.bmp")
        script = ctx.script("second.txt", "16000 shot %s\n16500 quit\n" % shot)
        r = run(exe, ["--headless", "--script", script, game], env)
        said = "kovra3d: another copy of Kovra 3D runs on %s (process %d); this one ends" % (game, first.pid)
        check(r.returncode == 0 and said in r.stderr and not os.path.exists(shot),
              "a second copy on the directory stops at once, saying %r (got %d; stderr %s)"
              % (said, r.returncode, r.stderr[-300:]))

        r = run(exe, ["--headless", "--script", script, other], env)
        check(r.returncode == 0 and "another copy" not in r.stderr and read_bmp_if(shot) is not None,
              "a copy on another directory runs to the main menu beside the first (got %d; stderr %s)"
              % (r.returncode, r.stderr[-300:]))
    finally:
        with open(done, "w"):
            pass
        try:
            _, err = first.communicate(timeout=HANG_GUARD)
            check(first.returncode == 0, "the first copy ends with 0 (got %d; stderr %s)" % (first.returncode, err[-300:]))
        except subprocess.TimeoutExpired:
            first.kill()
            first.communicate()
            check(False, "the first copy ends")


def run_settings_kept(ctx):
    """The settings file: one of 200,000 sections is read and written whole,
    the game's settings with it; a directory in its place is said on stderr
    and the game plays without settings."""
    exe, env = ctx.exe, ctx.env
    shot = ctx.path("menu.bmp")
    script = ctx.script("menu.txt", "15500 shot %s\n16000 quit\n" % shot)

    large = ctx.game("large")
    ini = os.path.join(large, "Kovra3D.ini")
    with open(ini, "rb") as f:
        original = f.read()
    left = b"".join(b"[Left%d]\r\nName=Lake %d\r\n" % (i, i) for i in range(200000))
    with open(ini, "wb") as f:
        f.write(original + left)
    r = run(exe, ["--headless", "--script", script, large], env)
    check(r.returncode == 0 and read_bmp_if(shot) is not None and "cannot be kept" not in r.stderr,
          "a settings file of 200,000 sections: the game runs to the main menu and ends with 0 (got %d; stderr %s)"
          % (r.returncode, r.stderr[-300:]))
    with open(ini, "rb") as f:
        text = f.read()
    lines = text.split(b"\r\n")
    check(all(line in lines for line in original.split(b"\r\n")) and left in text and b"\r\n[Preferences]\r\n" in text,
          "the file written at the end holds every line and section it held and the preferences saved")
    check([n for n in os.listdir(large) if "tmp" in n] == [], "no temporary file is left beside it")

    os.remove(shot)
    folder = ctx.game("folder")
    ini = os.path.join(folder, "Kovra3D.ini")
    os.remove(ini)
    os.mkdir(ini)
    r = run(exe, ["--headless", "--script", script, folder], env)
    said = "kovra3d: the settings in %s cannot be kept: it is a directory\n" % ini
    check(r.returncode == 0 and read_bmp_if(shot) is not None and r.stderr.count(said) == 1,
          "a directory in place of the settings file: said once (%r), the game runs to the main menu and ends "
          "with 0 (got %d; stderr %s)" % (said, r.returncode, r.stderr[-300:]))
    check(os.path.isdir(ini) and os.listdir(ini) == [], "the directory is left as it was")


def run_endings(ctx):
    """The orderly ends: signals, a quit during the intro, File, Exit."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    pristine = ctx.pristine
    game = ctx.game("game")
    # SIGTERM ends the run in order: the preferences are saved, exit 0,
    # no quit question waits for an answer.
    signalled = os.path.join(work, "signalled")
    shutil.copytree(pristine, signalled)
    # The main menu has loaded the preferences when its shot is taken.
    menu_up = os.path.join(work, "signal_menu.bmp")
    with open(os.path.join(work, "far.txt"), "w") as f:
        f.write("15500 shot %s\n100000000 quit\n" % menu_up)
    for sig in (signal.SIGTERM, signal.SIGINT):
        if os.path.exists(menu_up):
            os.remove(menu_up)
        p = subprocess.Popen([exe, "--headless", "--script", os.path.join(work, "far.txt"), signalled], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + HANG_GUARD
        while time.monotonic() < deadline:
            if os.path.exists(menu_up) or p.poll() is not None:
                break
            time.sleep(0.1)
        time.sleep(0.5)
        p.send_signal(sig)
        try:
            out, err = p.communicate(timeout=HANG_GUARD)
            check(p.returncode == 0, "%s ends the run with 0 (got %d; stderr %s)" % (sig.name, p.returncode,
                                                                                  err[-300:]))
        except subprocess.TimeoutExpired:
            p.kill()
            p.communicate()
            check(False, "%s ends the run" % sig.name)
        with open(os.path.join(signalled, "Kovra3D.ini"), "rb") as f:
            check(b"[Preferences]" in f.read(), "%s: the preferences were saved" % sig.name)

    # A quit asked for during the splash and the intro movie is carried
    # out once the front end's loop runs again (the movie's pump took it).
    early = os.path.join(work, "early_quit.txt")
    with open(early, "w") as f:
        f.write("1500 quit\n3000 key Y\n6000 key Y\n9000 key Y\n")
    try:
        r = run(exe, ["--headless", "--script", early, game], env, timeout=HANG_GUARD)
        check(r.returncode == 0, "a quit during the intro exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    except subprocess.TimeoutExpired:
        check(False, "a quit during the intro ends the run")

    # A command chosen by keyboard: Alt, "&File", "E&xit" closes the game
    # (the timeline has no quit of its own), which saves the preferences
    # that the first screen loaded.
    exit_script = os.path.join(work, "exit.txt")
    with open(exit_script, "w") as f:
        f.write("15000 key ALT\n15200 key F\n15400 key X\n15600 key Y\n")
    fresh = os.path.join(work, "fresh")
    shutil.copytree(pristine, fresh)
    fresh_ini = os.path.join(fresh, "Kovra3D.ini")
    with open(fresh_ini, "rb") as f:
        check(b"[Preferences]" not in f.read(), "no preferences before the run")
    try:
        r = run(exe, ["--headless", "--script", exit_script, fresh], env, timeout=HANG_GUARD)
        check(r.returncode == 0, "File, Exit ends the run with 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    except subprocess.TimeoutExpired:
        check(False, "File, Exit ends the run")
    with open(fresh_ini, "rb") as f:
        text = f.read()
    check(b"[Preferences]" in text and b"MusicVolume=7" in text, "the quit saved the preferences")


def run_ends_while_busy(ctx):
    """The game ended again and again while its other threads run the game's
    code: in a window on the real clock the timer thread drives the sound
    timer and the intro movie, and the audio thread mixes (SDL's dummy audio
    driver: the machine has no sound card). Each end (SIGTERM, SIGINT, the
    script's quit) comes at
    another moment of the intro; each is orderly: exit 0, nothing reported,
    the settings file whole, no half-written one left."""
    with XServer("800x600x24") as x:
        if check_x_server(x, "the runs ended while busy"):
            busy_env = window_env(ctx.env, x.display)
            busy_env["SDL_AUDIODRIVER"] = "dummy"
            end_while_busy(ctx, busy_env)


def end_while_busy(ctx, busy_env):
    # The game started in the window again and again, and ended each time.
    exe = ctx.exe
    game = ctx.game("game")
    with open(os.path.join(game, "Kovra3D.ini"), "rb") as f:
        settings_before = f.read()
    # (how, seconds after the game is up): every way of ending, at moments
    # spread over the intro's first seconds.
    ends = [("SIGTERM", 0.2), ("SIGINT", 0.7), ("quit", 1.2), ("SIGTERM", 1.9), ("SIGINT", 2.6), ("quit", 3.3),
            ("SIGTERM", 4.1), ("SIGINT", 5.0), ("quit", 6.0)]
    if not ctx.optimised:
        # Under the sanitizers every way of ending once: what they would find
        # at an end lies on each way's path, the moments matter for the races.
        ends = ends[3:6]
    for i, (how, after) in enumerate(ends):
        what = "end %d (%s %.1f s after the start)" % (i + 1, how, after)
        up = ctx.path("up%d.bmp" % i)
        # A signal's run has a quit a minute on: a signal that went astray
        # fails the check below without holding the run up.
        quit_at = 200 + int(after * 1000) if how == "quit" else 60000
        script = ctx.script("busy%d.txt" % i, "0 clock real\n200 shot %s\n%d quit\n" % (up, quit_at))
        p = subprocess.Popen([exe, "--script", script, game], env=busy_env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        try:
            if how != "quit":
                deadline = time.monotonic() + HANG_GUARD
                while not os.path.exists(up) and p.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.05)
                time.sleep(after)
                running = p.poll() is None
                check(running, "%s: the game still runs when its end comes" % what)
                if running:
                    p.send_signal(getattr(signal, how))
            _, err = p.communicate(timeout=HANG_GUARD)
        except subprocess.TimeoutExpired:
            p.kill()
            _, err = p.communicate()
            check(False, "%s: the game ends" % what)
            continue
        reported = [line for line in err.splitlines()
                    if "Sanitizer" in line or "runtime error" in line or "terminate" in line]
        check(p.returncode == 0 and not reported, "%s: the game ends with 0, nothing reported (got %d; %s)"
              % (what, p.returncode, (reported or err.splitlines()[-5:])[:5]))
        with open(os.path.join(game, "Kovra3D.ini"), "rb") as f:
            settings = f.read()
        check(settings.startswith(settings_before.split(b"\r\n", 1)[0]) and b"[Kovra3D]" in settings,
              "%s: the settings file is whole" % what)
        left = [n for n in os.listdir(game) if n.lower().startswith("kovra3d.ini") and n != "Kovra3D.ini"]
        check(not left, "%s: no half-written settings file is left (%s)" % (what, left))


def run_menu_escape_keys(ctx):
    """On the main menu Esc closes an open menu without acting beneath, and
    the key after it acts on the screen."""
    # Alt, F opens File and Esc closes it: the main menu stays (Esc on its
    # own would open Single Player); Return then opens Single Player. Its
    # Main Menu button goes back; Alt, P opens Performance, Esc closes it
    # and Return, at once, opens Single Player again.
    script = ctx.script("escape.txt", "15000 net\n15100 key ALT\n15300 key F\n15500 key ESCAPE\n16000 net\n"
                        "16100 key RETURN\n17500 net\n17600 click 320 311\n19000 net\n19100 key ALT\n"
                        "19300 key P\n19500 key ESCAPE\n19700 key RETURN\n21000 net\n21100 quit\n")
    r = run(ctx.exe, ["--headless", "--script", script, ctx.game("game")], ctx.env)
    check(r.returncode == 0, "the run closing menus by Esc exits 0 (got %d; stderr %s)" % (r.returncode,
                                                                                          r.stderr[-300:]))
    screens = [int(m.group(1)) for m in NET_LINE.finditer(r.stdout)]
    check(screens == [10000, 10000, 11000, 10000, 11000], "on the main menu Esc closes File and Performance "
          "without acting beneath, and the next key, Return, opens Single Player (screens %s)" % screens)


def run_menus(ctx):
    """The program menu bar drawn over the main menu, Quick Fish, another lake's maps."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    # The window as shown on the main menu (the splash, the intro and the
    # title have passed by 15 s): the program menu bar over the screen the
    # game drew (its own screenshot); then Alt and the "&File" mnemonic open
    # the File drop-down.
    game = ctx.game("game", ["ScreenShots=1"])
    first_shot = os.path.join(work, "first.bmp")
    menu_shot = os.path.join(work, "file_menu.bmp")
    quick_shot = os.path.join(work, "quick_fish.bmp")
    other_map_shot = os.path.join(work, "other_lake_map.bmp")
    other_nav_shot = os.path.join(work, "other_lake_nav.bmp")
    menu_script = os.path.join(work, "menu.txt")
    with open(menu_script, "w") as f:
        # Then Esc closes the menu and Alt, "&Go To", "&Quick Fish" go fishing on the
        # default lake: its lake-view pop-up closes once the lake is in.
        # Then "&Go To", "&Main Menu", No to saving the trip, and on to
        # another lake: Single Player, Go Fishing, Choose a Lake, Twin
        # Basin Reservoir (the fourth of the list), Fish, Start: its photo
        # map, and "Done" its navigation screen.
        f.write("15000 key PRINTSCREEN\n15100 shot %s\n15500 key ALT\n15700 key F\n16200 shot %s\n"
                "16300 key ESCAPE\n16600 key ALT\n16800 key G\n17000 key Q\n"
                "19000 shot %s\n19200 key ALT\n19400 key G\n19600 key M\n20400 key N\n"
                "21600 click 320 126\n23000 click 320 136\n24500 click 320 227\n26000 click 110 116\n"
                "26400 click 100 446\n29200 click 540 446\n30700 shot %s\n30800 click 570 454\n"
                "32300 shot %s\n32500 quit\n32700 key N\n32900 key Y\n"
                % (first_shot, menu_shot, quick_shot, other_map_shot, other_nav_shot))
    r = run(exe, ["--headless", "--script", menu_script, game], env)
    check(r.returncode == 0, "the menu run exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    first, menu = read_bmp_if(first_shot), read_bmp_if(menu_shot)
    check(first is not None and first[:3] == (640, 480, 24), "the window shot is 640 x 480 x 24")
    check(menu is not None and menu[:3] == (640, 480, 24), "the menu shot is 640 x 480 x 24")
    drawn = read_bmp_if(os.path.join(game, "sshot0000.bmp"))
    check(drawn is not None, "the screenshot of the main menu was saved")
    if first and menu and drawn:
        drawn_screen = drawn[3]
        # Rows of the band at the top (bar) and of the area below the drop-down.
        check(rows(first[3], 0, 20) != rows(drawn_screen, 0, 20), "the menu bar is drawn over the top of the screen")
        check(rows(first[3], 200, 480) == rows(drawn_screen, 200, 480), "below the bar the first screen is unchanged")
        check(rows(menu[3], 30, 110, 0, 90) != rows(first[3], 30, 110, 0, 90), "the File drop-down is open")
        check(rows(menu[3], 30, 110, 200, 640) == rows(first[3], 30, 110, 200, 640),
              "beside the drop-down nothing changed")
        for name, image, golden in (("window", first, GOLDEN_WINDOW), ("File menu", menu, GOLDEN_FILE_MENU)):
            h = fnv1a(image[3])
            print("%s hash %016x" % (name, h))
            check(h == golden, "the %s shot matches its golden hash (%016x)" % (name, h))
    quick = read_bmp_if(quick_shot)
    check(quick is not None, "the Quick Fish shot was saved")
    if quick:
        # The lake's shore and trees may fill the upper quarters.
        check_water_view(quick[3], "Quick Fish", sky=False)
        hull_beside_angler(quick[3], "Quick Fish")
        for x in (160, 480):
            edge = popup_edge(quick[3], x)
            check(edge < 20, "Quick Fish: no lake-view pop-up left in the middle (edge %.1f at x %d)" % (edge, x))
    # Twin Basin's maps, drawn from its own terrain: on the photo map's
    # chart the two basins are water and the land between them above the
    # neck is not; the navigation screen's small map shows the same.
    other_map, other_nav = read_bmp_if(other_map_shot), read_bmp_if(other_nav_shot)
    check(other_map is not None and other_nav is not None, "the shots of another lake's maps were saved")
    if other_map and other_nav:
        def bluish(image, x, y):
            r, g, b = pixel(image, x, y)
            return b > r + 40 and b > g + 10
        for what, image, water, land in (("photo map", other_map[3], [(167, 215), (474, 215)], [(300, 140)]),
                                         ("small map", other_nav[3], [(45, 222), (120, 222)], [(83, 190)])):
            for x, y in water:
                check(bluish(image, x, y), "Twin Basin's %s shows water at (%d, %d) %r" % (what, x, y, pixel(image, x, y)))
            for x, y in land:
                check(not bluish(image, x, y), "Twin Basin's %s shows land at (%d, %d) %r" % (what, x, y, pixel(image, x, y)))


def run_devices_and_saves(ctx):
    """Glide and Direct3D chosen on the water; trips saved, reopened and deleted."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    pristine = ctx.pristine
    # The 3D devices in play, on a copy of the game (the choice is kept):
    # Quick Fish, then Performance, 3D Hardware Acceleration offers the
    # Glide board, which takes the screen once the question is answered
    # Yes; its picture is shown (sky over the view and the water below
    # it, not a black screen)
    # and the game goes on; "Off" brings the software window back. Then
    # Direct3D, chosen from the software window, draws in that window, and
    # "Off" again. Back on the water the trip is saved twice: File, Save,
    # OK with no name (the warning, closed with Enter, gives the keys back
    # to the Name field), the player's name "sam", OK, the description
    # "qf", Save; then the Nav button and, on the navigation screen, File,
    # Save, "nav", Save.
    # Quick Fish has put the player on an installed lake (the default lake
    # is none of the sample lakes), and both saves name it.
    devices_game = os.path.join(work, "devices")
    shutil.copytree(pristine, devices_game)
    device_shots = [os.path.join(work, "device%d.bmp" % i) for i in range(4)]
    saved_nav_shot = os.path.join(work, "saved_nav.bmp")
    name_shots = [os.path.join(work, "name_%s.bmp" % n) for n in ("asked", "refused", "again")]
    glide_menu_shot = os.path.join(work, "glide_menu.bmp")
    device_script = os.path.join(work, "devices.txt")
    with open(device_script, "w") as f:
        f.write("15000 key ALT\n15200 key G\n15400 key Q\n19000 shot %s\n19500 click 247 12\n"
                "20000 click 300 32\n20500 click 330 80\n21500 click 243 282\n23000 shot %s\n"
                "23500 click 247 12\n23800 shot %s\n24000 click 300 32\n24500 click 330 53\n27000 shot %s\n"
                "27500 click 247 12\n28000 click 300 32\n28500 click 330 97\n30000 shot %s\n"
                "30500 click 247 12\n31000 click 300 32\n31500 click 330 53\n"
                "32500 key ALT\n32700 key F\n32900 key S\n33200 shot %s\n33300 click 260 349\n33500 shot %s\n"
                "33600 key RETURN\n33800 shot %s\n"
                "33900 key S\n34000 key A\n34100 key M\n"
                "34400 click 260 349\n35400 key Q\n35500 key F\n35900 click 430 435\n37000 click 60 459\n"
                "38500 shot %s\n38600 key ALT\n38800 key F\n39000 key S\n40000 key N\n40100 key A\n"
                "40200 key V\n40600 click 430 435\n"
                "41700 quit\n41900 key N\n42100 key Y\n"
                % tuple(device_shots[:2] + [glide_menu_shot] + device_shots[2:] + name_shots + [saved_nav_shot]))
    try:
        r = run(exe, ["--headless", "--script", device_script, devices_game], env, timeout=HANG_GUARD)
        check(r.returncode == 0, "the run switching devices exits 0 (got %d; stderr %s)"
              % (r.returncode, r.stderr[-400:]))
        check_wiring_kept(r, "the run switching devices")
    except subprocess.TimeoutExpired:
        check(False, "the run switching devices ends (no freeze)")
    # Saving a trip of one's own with no name: OK on the player
    # information dialog with the Name field empty is refused with the
    # name prompt (one short line over the dialog, not a network
    # message, which would run to two lines), and Enter gives back the
    # dialog as it was, the Name still empty.
    asked, refused, again = [read_bmp_if(p) for p in name_shots]
    check(None not in (asked, refused, again), "the shots of the empty name were saved")
    if None not in (asked, refused, again):
        brown = lambda r, g, b: r > g > b and r - b > 30 and r < 140
        box = lambda image: share(image[3], 205, 435, 175, 305, brown)
        check(box(refused) > 0.8 and box(asked) < 0.1,
              "OK with an empty name shows a message box over the player information dialog")
        lit = lambda y: [x for x in range(205, 435) if min(pixel(refused[3], x, y)) > 200]
        ink_rows = [y for y in range(180, 260) if lit(y)]
        ink_cols = sorted(x for y in ink_rows for x in lit(y))
        check(ink_rows and ink_rows[0] >= 205 and ink_rows[-1] <= 235 and 120 < ink_cols[-1] - ink_cols[0] < 220,
              "the empty name's message is the name prompt's one short line (rows %s, columns %s..%s)"
              % (ink_rows[:1] + ink_rows[-1:], ink_cols[:1], ink_cols[-1:]))
        # Apart from the Name field's blinking caret (x 258..267).
        dialog = lambda image: (rows(image[3], 100, 380, 140, 258), rows(image[3], 100, 380, 268, 500))
        check(dialog(again) == dialog(asked),
              "after the message the player information dialog stays, its Name still empty")
    soft_view, glide_view, back_view, d3d_view = [read_bmp_if(p) for p in device_shots]
    check(None not in (soft_view, glide_view, back_view, d3d_view), "the four shots of the device switch were saved")
    if None not in (soft_view, glide_view, back_view, d3d_view):
        check(rows(glide_view[3], 0, 480) != rows(soft_view[3], 0, 480), "Glide takes the screen")
        # The band under the menu bar: the sky and the shore, not black.
        band = view_quarters(glide_view[3], top=30, bottom=130)[:2]
        for i, (black, blue) in enumerate(band):
            check(black < 0.5, "Glide: quarter %d of the sky band is not black (%.2f black)" % (i, black))
        check(max(blue for black, blue in band) > 0.3, "Glide: the sky band shows the sky (%s)" % (band,))
        # Below the horizon the lake's water, not black.
        for i, (black, blue) in enumerate(view_quarters(glide_view[3])[2:], 2):
            check(black < 0.2 and blue > 0.6,
                  "Glide: quarter %d shows water (%.2f black, %.2f blue)" % (i, black, blue))
        # The angler's shirt shows green: his body's picture, taller than
        # the board's 256 texels, goes to it at half size instead of being
        # refused (the quad then showed the water's texture).
        shirt = share(glide_view[3], 285, 335, 245, 290, lambda r, g, b: g > r and g > b)
        check(shirt > 0.5, "Glide: the angler's shirt shows green (%.2f)" % shirt)
        # Performance's drop-down over the Glide view shows its items
        # (light text on grey), not a black box.
        glide_menu = read_bmp_if(glide_menu_shot)
        check(glide_menu is not None, "the shot of the drop-down over the Glide view was saved")
        if glide_menu:
            black = share(glide_menu[3], 200, 410, 30, 90, lambda r, g, b: r + g + b < 60)
            light = share(glide_menu[3], 200, 410, 30, 90, lambda r, g, b: min(r, g, b) > 150)
            check(black < 0.2 and light > 0.02,
                  "Glide: the Performance drop-down shows its items (%.2f black, %.2f light)" % (black, light))
        check_water_view(back_view[3], "back on the software device", sky=False)
        # Quick Fish's water has a shore: a lake was entered, not an
        # empty default one.
        check(sum(land_profile(back_view[3])) > 0, "Quick Fish shows the shore of an installed lake")
        for i, (black, blue) in enumerate(view_quarters(d3d_view[3])):
            check(black < 0.5 and blue > (0.6 if i >= 2 else 0.3),
                  "Direct3D in the window: quarter %d shows sky or water (%.2f black, %.2f blue)" % (i, black, blue))

    # The two saved trips reopened by another run: Single Player, Go
    # Fishing, Load a Trip, the first row ("nav") and Open resume on the
    # navigation screen whole (its panels, no control panel over a water
    # view); then File, Open, Fishing Trip, the row "qf" and Open go back
    # on the water of the lake Quick Fish entered.
    saves = sorted(os.listdir(os.path.join(devices_game, "SaveGames")))
    trips = {}
    for name in saves:
        if name.upper().endswith(".FRE"):
            with open(os.path.join(devices_game, "SaveGames", name), "rb") as f:
                data = f.read()
            for description in (b"qf", b"nav"):
                if (b"\0sam\0" + description + b"\0") in data[:64]:
                    trips[description] = data
    check(sorted(trips) == [b"nav", b"qf"], "Quick Fish's trip was saved on the water and on the navigation "
                                             "screen (%s)" % saves)
    check(all(b"Champlain" not in data[:80] for data in trips.values()),
          "the saved trips name the lake Quick Fish entered")
    reopened = [os.path.join(work, "reopened_%s.bmp" % n) for n in ("nav", "water")]
    reopen_script = os.path.join(work, "reopen.txt")
    with open(reopen_script, "w") as f:
        f.write("15200 click 320 126\n16600 click 320 136\n17600 click 320 271\n18600 click 200 104\n"
                "19100 click 430 435\n22100 shot %s\n22200 key ALT\n22400 key F\n22600 key O\n"
                "22800 key F\n23900 click 200 118\n24400 click 430 435\n27400 shot %s\n"
                "27500 quit\n27700 key N\n27900 key Y\n" % tuple(reopened))
    r = run(exe, ["--headless", "--script", reopen_script, devices_game], env)
    check(r.returncode == 0, "the run reopening Quick Fish's trips exits 0 (got %d; stderr %s)"
          % (r.returncode, r.stderr[-400:]))
    saved_nav = read_bmp_if(saved_nav_shot)
    nav_again, water_again = [read_bmp_if(p) for p in reopened]
    check(None not in (saved_nav, nav_again, water_again, back_view), "the shots of the reopened trips were saved")
    if None not in (saved_nav, nav_again, water_again, back_view):
        # The throttle panel down the left as saved, and no control panel
        # at the bottom: the navigation screen whole.
        check(rows(nav_again[3], 320, 480, 0, 160) == rows(saved_nav[3], 320, 480, 0, 160),
              "the trip saved on the navigation screen reopens with its panels")
        check(rows(nav_again[3], 410, 470, 230, 400) != rows(back_view[3], 410, 470, 230, 400),
              "the trip saved on the navigation screen reopens without the control panel over the water")
        check_water_view(water_again[3], "the reopened Quick Fish trip", sky=False)
        shore, saved_shore = land_profile(water_again[3]), land_profile(back_view[3])
        check(profile_distance(shore, saved_shore) <= max(20, sum(saved_shore) // 10),
              "the reopened Quick Fish trip is on the same lake (%s against %s)" % (shore, saved_shore))

    # File, Delete, Fishing Trip lists the same two trips; a click on the
    # row "qf", Delete and Yes to its question remove that trip's file,
    # and "nav" stays.
    deleted = [os.path.join(work, "delete_%s.bmp" % n) for n in ("list", "question", "after")]
    delete_script = os.path.join(work, "delete.txt")
    with open(delete_script, "w") as f:
        f.write("15200 key ALT\n15400 key F\n15600 key D\n15800 key F\n17000 shot %s\n17100 click 200 118\n"
                "17600 click 430 385\n18600 shot %s\n18700 key Y\n19700 shot %s\n19800 click 550 385\n"
                "20800 quit\n" % tuple(deleted))
    r = run(exe, ["--headless", "--script", delete_script, devices_game], env)
    check(r.returncode == 0, "the run deleting a saved trip exits 0 (got %d; stderr %s)"
          % (r.returncode, r.stderr[-400:]))
    left = []
    for name in os.listdir(os.path.join(devices_game, "SaveGames")):
        if name.upper().endswith(".FRE"):
            with open(os.path.join(devices_game, "SaveGames", name), "rb") as f:
                left.append(f.read()[:64])
    check(any(b"\0sam\0nav\0" in data for data in left) and not any(b"\0sam\0qf\0" in data for data in left),
          "File, Delete removes the chosen trip and keeps the other (%d left)" % len(left))
    listed, question, after = [read_bmp_if(p) for p in deleted]
    check(None not in (listed, question, after), "the shots of the deletion were saved")
    if None not in (listed, question, after):
        check(rows(question[3], 0, 480) != rows(listed[3], 0, 480), "Delete asks before removing the trip")
        check(rows(after[3], 80, 352, 40, 600) != rows(listed[3], 80, 352, 40, 600),
              "the list drops the deleted trip")


def run_direct3d_modes(ctx):
    """Direct3D in a window and full screen."""
    # Direct3D in a window under the main menu, then full screen, and
    # OpenGL full screen (allowed, and the game run again): Performance,
    # 3D Hardware Acceleration, Direct3D in the window shows the main
    # menu (not the device's cyan background face over it); Full Screen
    # ON and Direct3D again, then Quick Fish, shows the lake (the water
    # below the horizon and the shore above it), not the last menu frame
    # with "Loading the lake" frozen over it. OpenGL the same way.
    # The Direct3D game shows the frame rate ("FPS"): its box lies below
    # the program's menu bar, where its figure can be read.
    d3d_game = ctx.game("d3d_modes", ["FPS=1"])
    d3d_shots = shots_of_run(
        ctx, d3d_game, "d3d_modes",
        "15000 click 247 12\n15400 click 300 32\n15800 click 330 97\n17500 shot %s\n"
        "18000 click 247 12\n18400 click 270 49\n19500 click 247 12\n19900 click 300 32\n"
        "20300 click 330 97\n22000 key ALT\n22200 key G\n22400 key Q\n33000 shot %s\n"
        "33500 quit\n33700 key N\n33900 key Y\n", ("d3d_window_menu.bmp", "d3d_full.bmp"), "Direct3D")
    if d3d_shots:
        d3d_menu, d3d_full = d3d_shots
        cyan = share(d3d_menu[3], 0, 640, 30, 480, lambda r, g, b: r < 40 and g > 200 and b > 200)
        button = share(d3d_menu[3], 230, 410, 115, 137, lambda r, g, b: g > r and g > b)
        check(cyan < 0.01 and button > 0.5, "Direct3D in a window: the main menu shows, not the device's "
              "background (%.2f cyan, %.2f of the Single Player button green)" % (cyan, button))
        water_and_shore(d3d_full[3], "Direct3D full screen")
        panel_and_angler(d3d_full[3], "Direct3D full screen")
        # The frame-rate box (grey 64) reaches 32 rows below the menu bar
        # and carries its figure in the overlay's text colours.
        box = share(d3d_full[3], 4, 60, 52, 56, lambda r, g, b: max(abs(r - 64), abs(g - 64), abs(b - 64)) < 12)
        figure = share(d3d_full[3], 0, 64, 26, 58, lambda r, g, b: r > 150 and r > b + 40)
        check(box > 0.5 and figure > 0.03, "Direct3D full screen: the frame rate shows below the menu bar "
              "(%.2f of the box's foot grey, %.2f of it the figure)" % (box, figure))
        hull_beside_angler(d3d_full[3], "Direct3D full screen")
        # The angler's sprites cover their quads as on the software
        # device: the cap reaches right over the rod's side of the head,
        # and no bar of light grey texels (another texture's, from beside
        # the head's picture in its rounded-up texture) stands there.
        image = d3d_full[3]
        bar = share(image, 333, 344, 160, 215,
                    lambda r, g, b: min(r, g, b) > 150 and max(r, g, b) - min(r, g, b) < 30)
        cap = share(image, 328, 342, 160, 180, lambda r, g, b: r > g + 40 and r > b + 40)
        check(bar < 0.05 and cap > 0.25, "Direct3D full screen: the angler's head is whole, with no bar of "
              "grey beside it (%.2f grey, %.2f of the cap's corner red)" % (bar, cap))
        # The angler's layers lie one in front of the other in the depth
        # buffer: the shirt drawn first does not show through the hair
        # above the collar in stripes.
        shirt = share(image, 305, 330, 196, 206, lambda r, g, b: g > r and g > b)
        check(shirt < 0.05, "Direct3D full screen: no stripes of the shirt through the angler's hair "
              "(%.2f green)" % shirt)


def run_opengl_modes(ctx):
    """OpenGL allowed, then full screen."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    gl_game = ctx.game("gl_modes")
    allow_script = os.path.join(work, "allow_gl.txt")
    gl_notice_shot = os.path.join(work, "gl_notice.bmp")
    with open(allow_script, "w") as f:
        f.write("15000 click 247 12\n15400 click 270 66\n15900 shot %s\n16000 key RETURN\n16500 quit\n"
                % gl_notice_shot)
    r = run(exe, ["--headless", "--script", allow_script, gl_game], env)
    check(r.returncode == 0, "the run allowing OpenGL exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    # The notice that OpenGL takes a restart offers its OK button.
    gl_notice = read_bmp_if(gl_notice_shot)
    check(gl_notice is not None and share(gl_notice[3], 296, 344, 264, 280, lambda *rgb: min(rgb) > 150) > 0.03,
          "the OpenGL notice shows its OK button")
    # Under OpenGL full screen the program menu bar and Performance's
    # drop-down show their items (light text on grey), not black boxes.
    gl_shots = shots_of_run(
        ctx, gl_game, "gl_modes",
        "15000 click 247 12\n15400 click 270 49\n17000 click 247 12\n17500 click 300 32\n"
        "18000 click 330 114\n20200 click 247 12\n20800 shot %s\n21000 key ESCAPE\n"
        "21500 key ALT\n21700 key G\n21900 key Q\n32000 shot %s\n"
        "32500 quit\n32700 key N\n32900 key Y\n", ("gl_menu.bmp", "gl_full.bmp"), "OpenGL full-screen")
    if gl_shots:
        gl_menu, gl_full = gl_shots
        for what, box in (("the menu bar", (0, 640, 0, 22)), ("the Performance drop-down", (200, 410, 30, 90))):
            black = share(gl_menu[3], *box, lambda r, g, b: r + g + b < 60)
            light = share(gl_menu[3], *box, lambda r, g, b: min(r, g, b) > 150)
            check(black < 0.2 and light > 0.02, "OpenGL full screen: %s shows its items (%.2f black, %.2f light)"
                  % (what, black, light))
        water_and_shore(gl_full[3], "OpenGL full screen")
        panel_and_angler(gl_full[3], "OpenGL full screen")
        hull_beside_angler(gl_full[3], "OpenGL full screen")
        # Nor the sleeve through the hand in front of it.
        sleeve = share(gl_full[3], 289, 297, 255, 263, lambda r, g, b: g > r and g > b)
        check(sleeve < 0.05, "OpenGL full screen: no specks of the sleeve through the angler's hand "
              "(%.2f green)" % sleeve)


def run_trip(ctx):
    """Two trips from the main menu to a bass in the live well; the trip saved and opened."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    game = ctx.game("game")
    # The front end to the water with the mouse: Single Player, Go Fishing,
    # Choose a Lake, Fish (the first lake of the list), the day's
    # conditions, Start. The lake-view pop-up closes once the lake is in.
    # Then "Done" on the photo map opens the navigation screen, and its
    # "Fishing" button the fishing view.
    # On the water a click on the control panel's Cast button casts toward
    # the reeds ahead; the left button held anywhere reels the lure back
    # in, and a bass takes it on the way. Reeled to the boat, the fish is
    # weighed in the fish-caught dialog, whose "Keep" puts it in the live
    # well; then "&Information", "L&ivewell" shows it there.
    # Its Close, and "&Go To", "&Main Menu" go back to the menus: No to
    # the question whether to save the trip, and the main menu is back.
    # From there a second trip on the same path (its day drawn afresh):
    # the Cast button dragged back and to the right casts to the right of
    # the first cast, the reel held until a bass of its own is landed, Keep,
    # and the live well holding that one fish. The live well closed,
    # "&Go To", "&Main Menu" and Yes to the save question ask for the
    # player's name (its field has the keys from the start: "sam", OK),
    # then the save screen's description field takes "bass" over the
    # proposed one, and Save writes the trip.
    path_shots = [os.path.join(work, "path%d.bmp" % i) for i in range(12)]
    again_shots = [os.path.join(work, "again%d.bmp" % i) for i in range(7)]
    path_script = os.path.join(work, "path.txt")
    with open(path_script, "w") as f:
        f.write("15000 shot %s\n15200 click 320 126\n16600 click 320 136\n18100 click 320 227\n"
                "20000 shot %s\n20100 click 100 446\n26000 shot %s\n26100 click 540 446\n"
                "27500 shot %s\n27600 click 570 454\n29000 shot %s\n29100 click 62 460\n31000 shot %s\n"
                "31100 click 318 438\n32000 shot %s\n32500 shot %s\n33000 down 320 300\n39000 shot %s\n"
                "43500 up 320 300\n44500 shot %s\n45000 click 249 312\n46900 shot %s\n47000 key ALT\n"
                "47200 key I\n47400 key I\n48700 shot %s\n" % tuple(path_shots))
        f.write("49000 click 400 346\n50000 key ALT\n50200 key G\n50400 key M\n51000 shot %s\n51200 key N\n"
                "52500 shot %s\n61000 click 320 126\n62400 click 320 136\n63900 click 320 227\n"
                "65900 click 100 446\n71900 click 540 446\n73400 click 570 454\n74900 click 62 460\n"
                "76800 shot %s\n76900 down 320 439\n77100 move 320 452\n77300 move 340 476\n77500 move 340 477\n"
                "77700 move 340 420\n77750 up 340 420\n79800 down 320 300\n95000 shot %s\n108000 up 320 300\n"
                "109000 shot %s\n109500 click 249 312\n111400 shot %s\n111500 key ALT\n111700 key I\n"
                "111900 key I\n113200 shot %s\n" % tuple(again_shots))
        f.write("113700 click 400 346\n114700 key ALT\n114900 key G\n115100 key M\n115900 key Y\n116500 key S\n"
                "116600 key A\n116700 key M\n117000 click 260 349\n117700 key B\n117800 key A\n117900 key S\n"
                "118000 key S\n118300 click 430 435\n119700 quit\n")
    r = run(exe, ["--headless", "--script", path_script, game], env)
    check(r.returncode == 0, "the run to the water exits 0 (got %d; stderr %s)" % (r.returncode, r.stderr[-400:]))
    check_wiring_kept(r, "the run to the water")
    trip = [read_bmp_if(p) for p in path_shots[5:12]]
    menu0, lakes, conditions, water = [read_bmp_if(p) for p in path_shots[:4]]
    check(None not in (menu0, lakes, conditions, water), "the four shots of the run to the water were saved")
    if None not in (menu0, lakes, conditions, water):
        check(rows(lakes[3], 100, 480) != rows(menu0[3], 100, 480), "Choose a Lake leaves the main menu")
        check(rows(conditions[3], 100, 480) != rows(lakes[3], 100, 480), "Fish opens the conditions screen")
        check(rows(water[3], 100, 480) != rows(conditions[3], 100, 480), "Start leaves the conditions screen")
        # Start shows the lake's photo map: the grey land above the water,
        # and no pop-up left in the middle of the view.
        sky, lake = rows(water[3], 40, 100), rows(water[3], 400, 470)
        check(sum(sky) / len(sky) > sum(lake) / len(lake), "the view shows the sky above the water")
        middle = rows(water[3], 130, 350, 170, 470)
        check(len(set(middle)) > 8, "the middle of the view is the lake, not the loading pop-up")
    nav, fishing = [read_bmp_if(p) for p in path_shots[4:6]]
    check(nav is not None and fishing is not None, "the shots of the navigation screen and the water were saved")
    if water and nav and fishing:
        # The panels down the left of the navigation screen, then the
        # fishing view with its control panel at the bottom.
        check(rows(nav[3], 30, 480, 0, 200) != rows(water[3], 30, 480, 0, 200), "Done opens the navigation screen")
        check(rows(fishing[3], 30, 400, 0, 200) != rows(nav[3], 30, 400, 0, 200),
              "Fishing on the navigation screen leaves it")
        # The start point lies near the shore: its bank and trees fill the
        # top of the view above the water.
        check_water_view(fishing[3], "the fishing view", sky=False)
        # The angler stands in the boat ahead of the camera: the sample
        # figure's green jacket fills the middle of the view.
        jacket = share(fishing[3], 240, 400, 150, 395, lambda r, g, b: g > b + 20 and g > r)
        check(jacket > 0.1, "the fishing view shows the angler's figure (%.2f of the middle)" % jacket)
        check(rows(fishing[3], 400, 480) != rows(nav[3], 400, 480), "the fishing view shows its control panel")

    # The cast: the view stays on the sky and the water while the lure
    # flies; once it is in, the angler hides the pop-ups and the menu bar
    # while the line is out (the view follows the lure under water) and
    # the control panel stays. The strike, the weigh-in and the live well
    # are pinned by their hashes: the fish, its species and its weight
    # come from the trip's seeds, the same every run.
    check(None not in trip, "the shots of the cast, the catch and the live well were saved")
    if None not in trip:
        before, flight, cast, strike, caught, kept, well = trip
        check_water_view(flight[3], "the cast", sky=False)
        check(rows(cast[3], 0, 22) != rows(before[3], 0, 22), "the cast hides the menu bar")
        check(rows(cast[3], 400, 480, 0, 80) == rows(before[3], 400, 480, 0, 80),
              "the control panel stays while the line is out")
        check(rows(strike[3], 0, 22) != rows(before[3], 0, 22), "the menu bar stays hidden while the fish is on")
        # The fish-caught dialog's face in the middle of the view, gone
        # once Keep is pressed; the menu bar is back with the fish put
        # away, and the live well's panel shows over the view.
        check(pixel(caught[3], 200, 150) == FISH_CAUGHT_FACE,
              "the landed fish opens the fish-caught dialog (%s at (200, 150))" % (pixel(caught[3], 200, 150),))
        check(pixel(kept[3], 200, 150) != FISH_CAUGHT_FACE, "Keep closes the fish-caught dialog")
        check(rows(kept[3], 0, 22) == rows(before[3], 0, 22), "the fish kept, the menu bar is back")
        check(rows(well[3], 100, 160, 250, 390) != rows(kept[3], 100, 160, 250, 390), "the live well shows")
        # Under the water the bottom and the reeds take the below-water
        # palette's tint: no plain greys of the palette above the water.
        for name, image in (("cast", cast), ("strike", strike)):
            grey = grey_share(image[3], 0, 640, 30, 395)
            check(grey < 0.05, "the %s shot under the water shows no untinted greys (%.2f grey)" % (name, grey))
        for name, image, golden in (("cast", cast, GOLDEN_CAST), ("strike", strike, GOLDEN_STRIKE),
                                    ("catch", caught, GOLDEN_CATCH), ("live well", well, GOLDEN_LIVE_WELL)):
            h = fnv1a(image[3])
            print("%s hash %016x" % (name, h))
            check(h == golden, "the %s shot matches its golden hash (%016x)" % (name, h))
        # Back to the menus and out again: the save question over the
        # water, the main menu as it first was, and on the second trip's
        # water a bass of its own on, landed and kept; the live well
        # holds that one fish (the first went with the first trip).
        again = [read_bmp_if(p) for p in again_shots]
        check(None not in again, "the shots of the way back to the menus and of the second trip were saved")
        if None not in again:
            question, menu_again, water2, strike2, caught2, kept2, well2 = again
            # The message box's face over the water at both ends of the box.
            check(pixel(question[3], 180, 250) == SAVE_QUESTION_FACE and
                  pixel(question[3], 460, 290) == SAVE_QUESTION_FACE and
                  pixel(kept[3], 180, 250) != SAVE_QUESTION_FACE,
                  "Main Menu asks whether to save the trip (%s at (180, 250))" % (pixel(question[3], 180, 250),))
            check(menu0 is not None and rows(menu_again[3], 0, 480) == rows(menu0[3], 0, 480),
                  "No goes back to the main menu as it first was")
            check_water_view(water2[3], "the second trip's water", sky=False)
            check(rows(strike2[3], 0, 22) != rows(water2[3], 0, 22), "the second trip's fish is on")
            check(pixel(caught2[3], 200, 150) == FISH_CAUGHT_FACE,
                  "the second trip lands a fish (%s at (200, 150))" % (pixel(caught2[3], 200, 150),))
            check(pixel(kept2[3], 200, 150) != FISH_CAUGHT_FACE, "Keep closes the second fish-caught dialog")
            check(rows(well2[3], 100, 160, 250, 390) != rows(well[3], 100, 160, 250, 390),
                  "the second trip's live well holds its own fish")
            for name, image, golden in (("second catch", caught2, GOLDEN_CATCH_AGAIN),
                                        ("second live well", well2, GOLDEN_LIVE_WELL_AGAIN)):
                h = fnv1a(image[3])
                print("%s hash %016x" % (name, h))
                check(h == golden, "the %s shot matches its golden hash (%016x)" % (name, h))
        second_well = read_bmp_if(again_shots[6])
        # The same timeline again draws the same frames: the fish manager
        # and everything else run on the virtual clock. (Only in Release:
        # under the sanitizers a second trip costs minutes.)
        if ctx.optimised:
            first = [t[3] for t in trip]
            for p in path_shots[5:12]:
                os.remove(p)
            r = run(exe, ["--headless", "--script", path_script, game], env)
            again = [read_bmp_if(p) for p in path_shots[5:12]]
            check(r.returncode == 0 and None not in again and [t[3] for t in again] == first,
                  "a second run of the trip draws the same frames")

        # The saved trip opened by another run on the same game directory:
        # Single Player, Go Fishing, Load a Trip, a click on the trip's row
        # (under the player's heading) and Open go back on the water, where
        # "&Information", "L&ivewell" shows the second trip's bass again.
        saves = os.listdir(os.path.join(game, "SaveGames"))
        trips = [n for n in saves if n.upper().endswith(".FRE")]
        typed = []
        for name in trips:
            with open(os.path.join(game, "SaveGames", name), "rb") as f:
                typed.append(b"\0sam\0bass\0" in f.read()[:64])
        check(True in typed, "the trip was saved under the typed name and description (%s)" % saves)
        if second_well is not None:
            loaded_shot = os.path.join(work, "loaded_well.bmp")
            load_script = os.path.join(work, "load.txt")
            with open(load_script, "w") as f:
                f.write("15200 click 320 126\n16600 click 320 136\n17600 click 320 271\n18600 click 200 104\n"
                        "19100 click 430 435\n22100 key ALT\n22300 key I\n22500 key I\n23800 shot %s\n"
                        "24000 quit\n" % loaded_shot)
            r = run(exe, ["--headless", "--script", load_script, game], env)
            check(r.returncode == 0, "the run that opens the trip exits 0 (got %d; stderr %s)"
                  % (r.returncode, r.stderr[-400:]))
            loaded = read_bmp_if(loaded_shot)
            check(loaded is not None and
                  rows(loaded[3], 120, 330, 180, 460) == rows(second_well[3], 120, 330, 180, 460),
                  "the opened trip's live well holds the second trip's bass")


def run_demo(ctx):
    """The headless demo of scripts/run.sh does what it says: a bass landed on
    each of its two trips."""
    # Its timeline, taken from the script as it stands, played on the sample
    # game with the screenshots setting the script adds.
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "run.sh")) as f:
        text = f.read()
    start = text.index('cat > "$work/demo.txt" <<EOF\n') + len('cat > "$work/demo.txt" <<EOF\n')
    timeline = text[start:text.index("\nEOF\n", start) + 1].replace("$shots", ctx.work)
    game = ctx.game("game", ["ScreenShots=1"])
    names = ("13-fish-caught", "20-fish-caught-again")
    images = play_for_shots(ctx.exe, ctx.env, ctx.script("demo.txt", timeline), game,
                            [ctx.path(name + ".bmp") for name in names], "demo")
    if images is None:
        return
    for name, image in zip(names, images):
        check(pixel(image[3], 200, 150) == FISH_CAUGHT_FACE,
              "the demo's shot %s shows a landed bass's fish-caught dialog (%s at (200, 150))"
              % (name, pixel(image[3], 200, 150),))


def run_launcher(ctx):
    """The disc's launcher (-a)."""
    exe, work, env = ctx.exe, ctx.work, ctx.env
    game = ctx.game("game")
    # The launcher ("-a"): on the 640 x 480 headless screen its window's
    # client area is at the corner. A click on Setup starts "..\\Setup.exe"
    # (one folder above the game directory, its working directory there)
    # and ends the run; a click on Quit ends it; Esc presses Quit.
    marker = os.path.join(work, "setup-ran")
    setup = os.path.join(work, "Setup.exe")
    with open(setup, "w") as f:
        f.write("#!/bin/sh\npwd > '%s'\n" % marker)
    os.chmod(setup, 0o755)
    launcher_cases = [
        ("Setup", "1000 click 160 88\n5000 quit\n", True),
        ("Quit", "1000 click 160 184\n", False),
        ("Esc", "1000 key ESCAPE\n", False),
        # The button held down for two seconds: Quit acts on the release.
        ("Quit held", "1000 down 160 184\n3000 up 160 184\n", False),
    ]
    for name, timeline, runs_setup in launcher_cases:
        if os.path.exists(marker):
            os.remove(marker)
        script = os.path.join(work, "launcher.txt")
        with open(script, "w") as f:
            f.write(timeline)
        r = run(exe, ["--headless", "--script", script, game, "-a"], env, timeout=HANG_GUARD)
        check(r.returncode == 0, "launcher %s: exits 0 (got %d; stderr %s)" % (name, r.returncode, r.stderr[-400:]))
        check(runs_setup or "the script has ended" not in r.stdout, "launcher %s: its button ended the run" % name)
        # Setup runs in a process of its own, which may finish after the game.
        deadline = time.monotonic() + 60
        while runs_setup and not os.path.exists(marker) and time.monotonic() < deadline:
            time.sleep(0.05)
        ran = os.path.exists(marker)
        check(ran == runs_setup, "launcher %s: Setup %s" % (name, "ran" if ran else "did not run"))
        if ran:
            with open(marker) as f:
                check(f.read().strip() == os.path.realpath(work), "launcher Setup: runs one folder up")
    # A press alone, or a release alone, is no click: the launcher stays
    # until the script is over, which then ends the run.
    for name, timeline in (("press", "1000 down 160 184\n"), ("release", "1000 up 160 184\n")):
        script = os.path.join(work, "launcher.txt")
        with open(script, "w") as f:
            f.write(timeline)
        try:
            r = run(exe, ["--headless", "--script", script, game, "-a"], env, timeout=HANG_GUARD)
            check(r.returncode == 0 and "the script has ended" in r.stdout,
                  "launcher, a %s alone: the launcher stays until the script ends (code %d, stdout %s)"
                  % (name, r.returncode, r.stdout[-200:]))
        except subprocess.TimeoutExpired:
            check(False, "launcher, a %s alone: the run ends with its script" % name)


# The water and the shore of a hardware device's full-screen view.
def water_and_shore(image, what):
    for i, (black, blue) in enumerate(view_quarters(image)[2:], 2):
        check(black < 0.2 and blue > 0.6, "%s: quarter %d shows water (%.2f black, %.2f blue)"
              % (what, i, black, blue))
    shore = share(image, 0, 640, 60, 106, lambda r, g, b: g > b and g >= r)
    check(shore > 0.2, "%s: the shore shows above the water (%.2f green)" % (what, shore))
    # The far shore, drawn from the small levels of its textures'
    # mip chains, shows its ground along the whole horizon (not black).
    black = share(image, 0, 640, 90, 145, lambda r, g, b: r + g + b < 60)
    check(black < 0.05, "%s: the far shore's ground is not black (%.2f black)" % (what, black))

# On the water in hardware full screen the control panel lies along
# the bottom (its tan strip), and the angler's shirt shows green (not
# the water's texture, nor stripes of black).
def panel_and_angler(image, what):
    panel = tan_share(image, 0, 640, 400, 480)
    check(panel > 0.3, "%s: the control panel shows along the bottom (%.2f tan)" % (what, panel))
    green = share(image, 285, 335, 245, 290, lambda r, g, b: g > r and g > b)
    black = share(image, 285, 335, 245, 290, lambda r, g, b: r + g + b < 60)
    check(green > 0.5 and black < 0.05, "%s: the angler's shirt shows green (%.2f green, %.2f black)"
          % (what, green, black))

def shots_of_run(ctx, game, name, script_text, shot_names, what):
    # Plays the script (its %s are the shots' paths) on the game;
    # returns the shots, or None when one is missing.
    paths = [ctx.path(n) for n in shot_names]
    script = ctx.path(name + ".txt")
    with open(script, "w") as f:
        f.write(script_text % tuple(paths))
    return play_for_shots(ctx.exe, ctx.env, script, game, paths, what, timeout=HANG_GUARD)



# ---- the same script headless and in a window ------------------------------------------------

NET_LINE = re.compile(r"kovra3d: net at \d+: .* screen (\d+)")


def band_differs(headless, window, top, y0, y1):
    """The share of the pixels of the game screen's rows y0..y1 whose colour
    differs by more than 24 in a channel between a headless shot and a
    window's, whose game screen starts `top` rows down."""
    a = rows(headless[3], y0, y1)
    b = rows(window[3], y0 + top, y1 + top, 0, 640, window[0], window[1])
    far = sum(1 for i in range(0, len(a), 3)
              if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > 24)
    return far / (len(a) // 3)


# How much of a band may differ between the same moment headless and in a
# window: the two draw the same frames with the same device, but a window's
# display may show a colour a little apart (its depth), and a caret blinks.
REPLAY_TOLERANCE = 0.02


def run_replay(ctx, name, script_text, shots):
    """Plays a script headless and in a window (on a virtual X server, up to 20
    times as fast as the real clock): the screens shown at its "net" lines are the
    same, and each shot agrees band by band (the menu bar, the view, the
    control panel's strip) within REPLAY_TOLERANCE. The script's "%(NAME)s"
    are its shots' paths."""
    screens, images = {}, {}
    for where in ("headless", "window"):
        folder = ctx.path("%s_%s" % (name, where))
        os.mkdir(folder)
        paths = {shot: os.path.join(folder, shot + ".bmp") for shot in shots}
        text = ("0 pace 20\n" if where == "window" else "") + script_text % paths
        script = ctx.script("%s_%s.txt" % (name, where), text)
        game = ctx.game("%s_%s_game" % (name, where))
        if where == "headless":
            try:
                r = subprocess.run([ctx.exe, "--headless", "--script", script, game], env=ctx.env,
                                   capture_output=True, text=True, timeout=HANG_GUARD)
            except subprocess.TimeoutExpired:
                check(False, "replay %s %s: the run ends" % (name, where))
                return
        else:
            r = run_in_window([ctx.exe, "--script", script, game], ctx.env, "replay %s %s" % (name, where))
            if r is None:
                return
        check(r.returncode == 0, "replay %s %s: exits 0 (got %d; stderr %s)" % (name, where, r.returncode,
                                                                              r.stderr[-400:]))
        screens[where] = [int(m.group(1)) for m in NET_LINE.finditer(r.stdout)]
        images[where] = {shot: read_bmp_if(path) for shot, path in paths.items()}
    check(screens["headless"] and screens["headless"] == screens["window"],
          "replay %s: the same screens at the same steps (headless %s, window %s)"
          % (name, screens["headless"], screens["window"]))
    for shot in shots:
        h, w = images["headless"][shot], images["window"][shot]
        check(h is not None and w is not None, "replay %s: the shot %s was written both times" % (name, shot))
        if h is None or w is None:
            continue
        top = w[1] - 480
        check(w[0] == 640 and top >= 0, "replay %s, %s: the window's shot is 640 wide and holds the screen (%d x %d)"
              % (name, shot, w[0], w[1]))
        # The menu bar's band is the window's first rows whether the bar lies
        # over the screen's top (headless, full screen) or above it. A modal
        # dialog is centred on the whole client area, bar included: in a
        # window it stands half the bar's height higher on the screen.
        for what, offsets, y0, y1 in (("menu bar", (0,), 0, 18), ("view", (top, top - top // 2), 22, 400),
                                      ("panel", (top, top - top // 2), 400, 480)):
            d = min(band_differs(h, w, offset, y0, y1) for offset in offsets)
            print("replay %s, %s: %s %.4f differ" % (name, shot, what, d))
            check(d <= REPLAY_TOLERANCE, "replay %s, %s: the %s agrees headless and in the window (%.3f differ)"
                  % (name, shot, what, d))


def run_replay_trip(ctx):
    # Single Player, Go Fishing, Choose a Lake, Fish, Start, Done, Fishing,
    # a cast, the reel held until the bass is on, Keep, the live well.
    run_replay(ctx, "trip",
               "15000 shot %(menu)s\n15050 net\n15200 click 320 126\n16600 click 320 136\n18100 click 320 227\n"
               "20000 shot %(lakes)s\n20050 net\n20100 click 100 446\n26000 shot %(conditions)s\n26050 net\n"
               "26100 click 540 446\n27500 net\n27600 click 570 454\n29000 net\n29100 click 62 460\n"
               "31000 shot %(water)s\n31050 net\n31100 click 318 438\n33000 down 320 300\n43500 up 320 300\n"
               "44500 net\n45000 click 249 312\n47000 key ALT\n47200 key I\n47400 key I\n48700 shot %(well)s\n"
               "48750 net\n49000 quit\n49200 key N\n49400 key Y\n",
               ("menu", "lakes", "conditions", "water", "well"))


def run_replay_save_and_load(ctx):
    # Quick Fish; File, Save with the name "sam" and the description "qf";
    # the main menu; Single Player, Go Fishing, Load a Trip, its row, Open.
    run_replay(ctx, "save_and_load",
               "15000 key ALT\n15200 key G\n15400 key Q\n19000 shot %(water)s\n19050 net\n19500 key ALT\n"
               "19700 key F\n19900 key S\n20500 key S\n20600 key A\n20700 key M\n21000 click 260 349\n"
               "22000 key Q\n22100 key F\n22400 shot %(save)s\n22450 net\n22500 click 430 435\n24000 key ALT\n"
               "24200 key G\n24400 key M\n25500 shot %(menu)s\n25550 net\n25700 click 320 126\n"
               "27100 click 320 136\n28100 click 320 271\n29100 shot %(load)s\n29150 net\n29200 click 200 100\n"
               "29700 click 430 435\n33000 shot %(loaded)s\n33050 net\n33500 quit\n33700 key N\n33900 key Y\n",
               ("water", "save", "menu", "load", "loaded"))


def run_replay_tournament_day(ctx):
    # Single Player, Tournament, New Tournament, the player's OK, Fish, the
    # options' Start, the conditions' Start, the rules' Continue, Launch,
    # Done; on the water, Alt, Go To, Weigh-In, Yes: the standings.
    run_replay(ctx, "tournament_day",
               "15000 net\n15200 click 320 126\n16600 click 320 180\n17600 click 320 205\n18600 click 260 348\n"
               "20600 click 100 446\n22500 shot %(options)s\n22550 net\n23100 click 430 434\n24100 click 540 446\n"
               "25100 click 550 434\n26100 shot %(launch)s\n26150 net\n26200 click 320 436\n27800 click 570 454\n"
               "31000 shot %(water)s\n31050 net\n31100 key ALT\n31300 key G\n31500 key UP\n31700 key RETURN\n"
               "31900 key Y\n34000 shot %(standings)s\n34050 net\n34500 quit\n34700 key N\n34900 key Y\n",
               ("options", "launch", "water", "standings"))


def run_replay_lake_drawer(ctx):
    # Single Player, Go Fishing, Choose a Lake; the drawer's Lake Info and
    # Skill pages.
    run_replay(ctx, "lake_drawer",
               "15000 click 320 126\n16400 click 320 136\n17900 click 320 227\n19800 shot %(lakes)s\n19850 net\n"
               "19900 click 100 344\n21900 shot %(info)s\n21950 net\n22000 click 230 344\n24900 shot %(skill)s\n"
               "24950 net\n25500 quit\n",
               ("lakes", "info", "skill"))


def run_replay_device_switch(ctx):
    # Quick Fish; Performance, 3D Hardware Acceleration, the Glide board and
    # Yes; back to "Off" (software full screen); then Full Screen OFF (the
    # window) and ON again, and the navigation screen full screen.
    run_replay(ctx, "device_switch",
               "15000 key ALT\n15200 key G\n15400 key Q\n19000 shot %(software)s\n19050 net\n"
               "19500 click 247 12\n20000 click 300 32\n20500 click 330 80\n21500 click 243 282\n"
               "23000 shot %(glide)s\n23050 net\n23500 click 247 12\n24000 click 300 32\n24500 click 330 53\n"
               "27000 shot %(off)s\n27050 net\n27500 click 247 12\n28000 click 270 49\n30000 shot %(window)s\n"
               "30050 net\n30500 click 247 12\n31000 click 270 49\n33000 shot %(full)s\n"
               "33050 net\n33100 click 60 460\n35000 shot %(nav)s\n35050 net\n35500 quit\n35700 key N\n"
               "35900 key Y\n",
               ("software", "glide", "off", "window", "full", "nav"))

# FNV-1a over the 24-bit pixels of the main menu's screenshot: the sample
# main menu drawn through the 8-bit main buffer and its palette (integer work
# throughout, so the hash is exact).
GOLDEN = 0xe1bed9f4319b0fe8
# The same over the window as shown on the main menu (the window manager's
# composition), once with the program menu bar, once with its File drop-down open (the bar's
# "File" brightened under it); their texts come from the sample menu font drawn from the DejaVu
# outlines.
GOLDEN_WINDOW = 0x7e017d8c7219bd8f
GOLDEN_FILE_MENU = 0x4c5c5d9eef4325db
# The same over the window's shots of the trip on the sample lake: the lure
# going under after the cast (the reeds, the fish and the bottom showing
# through the water and fading with distance, the surface fading into the
# fog), the bass on breaking the surface in a splash (a crown of spray round
# a ring of foam), all in the early morning's light level, the fish-caught dialog with its species and weight (a Largemouth
# Bass of 1 lbs. 9 oz.), and the live well holding it (the cast marker, a red ring round a white post, back on
# the water where the cast went).
GOLDEN_CAST = 0xb8c1a6f9ff41e618
GOLDEN_STRIKE = 0xa8fe14e2f74ce492
GOLDEN_CATCH = 0x6554bd6e0e96409c
GOLDEN_LIVE_WELL = 0xbce98e729daf9436
# The second trip's, after the way back to the menus: the fish-caught dialog
# with a bass of its own (a Largemouth Bass of 2 lbs. 6 oz.), and the live
# well holding that one fish.
GOLDEN_CATCH_AGAIN = 0xff2798f1e709ad65
GOLDEN_LIVE_WELL_AGAIN = 0x8e2cf26014d377ab
# The fish-caught dialog's face colour, and the message box's.
FISH_CAUGHT_FACE = (195, 168, 126)
SAVE_QUESTION_FACE = (97, 77, 52)


# Every run, where it goes and its rough cost (seconds under the sanitizers on
# a loaded core; optimised-only runs: seconds of the optimised build). This is
# the one place that says which runs the sanitized build plays: the long plays
# on the water go only to the optimised build, where the same frames come
# many times faster and the sanitizers would find nothing the short runs miss.
def first_ink_row(image, x0, x1, y0, y1):
    """The first row from y0 down with a light text pixel between x0 and x1
    (None when there is none)."""
    for y in range(y0, y1):
        if any(light(*pixel(image, x, y)) for x in range(x0, x1)):
            return y
    return None


def ink_rows(image, x0, x1, y0, y1, test=light):
    """The rows of the region that hold text pixels (light ones by default)."""
    return [y for y in range(y0, y1) if any(test(*pixel(image, x, y)) for x in range(x0, x1))]


def run_career_screens(ctx):
    """A new career from its name to its first save: the name field, the
    schedule's columns, the day's launch screen and a save without a
    second question."""
    # Single Player, Career, New Career: the player information opens on the
    # default name, selected. A click into the Name field and "DAN" typed
    # name the player "dan" (the default is replaced, not added to); OK,
    # the options' Start, the schedule (shot), its Continue, the
    # conditions' Start, the rules' Continue, the day's launch screen
    # (shot), Launch, the photo map's Done; on the water File, Save opens
    # the save screen at once for the player named in this run; "car" and
    # Save write the career.
    game = ctx.game("career")
    names = ("dialog", "typed", "schedule", "launch", "save")
    shot = {n: ctx.path("career_%s.bmp" % n) for n in names}
    script = ctx.script("career.txt", (
        "15200 click 320 126\n16600 click 320 224\n17600 click 320 205\n18300 shot %(dialog)s\n"
        "18500 click 400 157\n18700 key D\n18800 key A\n18900 key N\n19100 shot %(typed)s\n"
        "19300 click 260 348\n20500 click 430 434\n22000 shot %(schedule)s\n22100 click 550 434\n"
        "24100 click 540 446\n26000 click 550 434\n27500 shot %(launch)s\n27600 click 320 436\n"
        "29600 click 570 454\n32500 key ALT\n32700 key F\n32900 key S\n33500 shot %(save)s\n"
        "33600 key C\n33700 key A\n33800 key R\n34000 click 430 435\n35000 quit\n35200 key N\n"
        "35400 key Y\n") % shot)
    images = play_for_shots(ctx.exe, ctx.env, script, game, [shot[n] for n in names], "career screens")
    with open(os.path.join(game, "Kovra3D.ini"), "rb") as f:
        ini = f.read()
    check(re.search(rb"\[PlayerInfo\][^[]*Name=dan\r?\n", ini) is not None,
          "the name typed after a click into the default name replaces it (%s)"
          % re.findall(rb"Name=[^\r\n]*", ini))
    saved = [n for n in os.listdir(os.path.join(game, "SaveGames")) if n.upper().endswith(".CAR")]
    check(len(saved) == 1, "the career was saved (%s)" % saved)
    for name in saved[:1]:
        with open(os.path.join(game, "SaveGames", name), "rb") as f:
            check(b"\0dan\0car\0" in f.read()[:80], "the saved career is dan's, named as typed")
    if images is None:
        return
    dialog, typed, schedule, launch, save = [i[3] for i in images]
    # The schedule: each date stands on its event's line, the final's date
    # on the final's line (the names' column and the dates' column start
    # and end on the same rows).
    names_rows = ink_rows(schedule, 40, 240, 140, 380)
    dates_rows = ink_rows(schedule, 250, 360, 140, 380)
    check(names_rows and dates_rows and abs(names_rows[0] - dates_rows[0]) <= 2
          and abs(names_rows[-1] - dates_rows[-1]) <= 2,
          "the schedule's dates stand on their events' lines (names rows %s..%s, dates rows %s..%s)"
          % (names_rows[:1], names_rows[-1:], dates_rows[:1], dates_rows[-1:]))
    # The launch screen in single play: the summary's box, and no empty
    # boxes below it where a network game shows its settings.
    face = pixel(launch, 570, 190)
    boxes = share(launch, 60, 580, 222, 338, lambda *rgb: rgb == face)
    check(boxes < 0.01, "the launch screen shows no empty settings boxes in single play (%.2f of the face)" % boxes)
    # The save screen, not the player information again: its dark list.
    listed = share(save, 60, 580, 100, 300, dark)
    check(listed > 0.9, "File, Save opens the save screen at once for the player named in this run (%.2f dark)"
          % listed)


def run_saved_lists(ctx):
    """Saved trips of a player named in an earlier run: saved without the
    player's details asked again, listed readably, one deleted."""
    # The settings keep the player "sam" from an earlier run. Quick Fish,
    # File, Save: the save screen at once; "qf", Save; File, Save again,
    # "two", Save. Then File, Delete, Fishing Trip lists sam's two trips;
    # a click on "two", Delete and Y remove it, and the list shows "qf"
    # alone under the name.
    game = ctx.game("saves")
    with open(os.path.join(game, "Kovra3D.ini"), "ab") as f:
        f.write(b"[PlayerInfo]\r\nName=sam\r\n")
    names = ("first", "listed", "chosen", "after")
    shot = {n: ctx.path("saves_%s.bmp" % n) for n in names}
    script = ctx.script("saves.txt", (
        "15000 key ALT\n15200 key G\n15400 key Q\n19000 key ALT\n19200 key F\n19400 key S\n"
        "20000 shot %(first)s\n20100 key Q\n20200 key F\n20500 click 430 435\n21500 key ALT\n"
        "21700 key F\n21900 key S\n22500 key T\n22600 key W\n22700 key O\n23000 click 430 435\n"
        "24000 key ALT\n24200 key F\n24400 key D\n24600 key F\n26000 shot %(listed)s\n"
        "26100 click 200 120\n26600 shot %(chosen)s\n26700 click 430 385\n27700 key Y\n"
        "28700 shot %(after)s\n28800 quit\n29000 key N\n29200 key Y\n") % shot)
    images = play_for_shots(ctx.exe, ctx.env, script, game, [shot[n] for n in names], "saved lists")
    kept = []
    for name in os.listdir(os.path.join(game, "SaveGames")):
        if name.upper().endswith(".FRE"):
            with open(os.path.join(game, "SaveGames", name), "rb") as f:
                kept.append(f.read()[:64])
    check(len(kept) == 1 and b"\0sam\0qf\0" in kept[0],
          "both trips were saved as sam's without asking, and the deleted one is gone (%s)" % kept)
    if images is None:
        return
    first, listed, chosen, after = [i[3] for i in images]
    check(share(first, 60, 580, 100, 300, dark) > 0.9,
          "the first save of the run opens the save screen, not the player information")
    # The list: light rows on a dark face; the name at the top, its trips
    # indented below it.
    check(share(listed, 40, 600, 80, 352, dark) > 0.9, "the saved trips are listed on a dark face")
    rows_ink = [bool(ink_rows(listed, 40, 120, y, y + 16)) for y in (80, 96, 112, 128)]
    check(rows_ink == [True, True, True, False], "the list shows the name and its two trips (%s)" % rows_ink)
    # The row clicked is shown chosen: its letters change colour.
    check(rows(chosen, 112, 128, 40, 120) != rows(listed, 112, 128, 40, 120) and
          rows(chosen, 96, 112, 40, 120) == rows(listed, 96, 112, 40, 120),
          "the clicked trip is shown chosen")
    rows_ink = [bool(ink_rows(after, 40, 120, y, y + 16)) for y in (80, 96, 112)]
    check(rows_ink == [True, True, False], "the deleted trip's row is gone from the list (%s)" % rows_ink)


def run_lessons_and_network(ctx):
    """The lesson movies in their frames, and the network screen's toggles
    clear of the connection's notice."""
    # Help, Casting Lesson plays the casting movie in the lesson dialog
    # (shot while it plays). Help, Preview opens the tour; its page 7
    # (Casting) plays the same movie in the page's picture, under the page's
    # title (shot while it plays); Close. Multiplayer, Local Network, the
    # name "HO" and OK open the network screen with its "Searching for
    # sessions..." notice at the left edge (shot); Back.
    game = ctx.game("lessons")
    names = ("lesson", "page", "network")
    shot = {n: ctx.path("lessons_%s.bmp" % n) for n in names}
    script = ctx.script("lessons.txt", (
        "15000 key ALT\n15200 key H\n15400 key C\n16900 shot %(lesson)s\n19000 key ALT\n19200 key H\n"
        "19400 key P\n20600 click 333 336\n22400 shot %(page)s\n23500 click 470 366\n25000 click 320 170\n"
        "26500 click 320 220\n27800 click 370 157\n28000 key H\n28100 key O\n29000 click 258 348\n"
        "31000 shot %(network)s\n31100 click 500 416\n32000 quit\n") % shot)
    images = play_for_shots(ctx.exe, ctx.env, script, game, [shot[n] for n in names], "lessons and network")
    if images is None:
        return
    lesson, page, network = [i[3] for i in images]
    sky = lambda r, g, b: b > r + 40 and b > g
    magenta = lambda r, g, b: r > 120 and b > 60 and g < r - 60
    shore = lambda r, g, b: g > r + 20 and g > b + 20
    # The lesson: sky over water and the angler's shore, not colour bars.
    for what, image, x0, y0 in (("the casting lesson", lesson, 240, 180), ("the tour's Casting page", page, 238, 140)):
        check(share(image, x0, x0 + 160, y0, y0 + 20, sky) > 0.9, "%s shows the sky at the movie's top" % what)
        check(share(image, x0 + 110, x0 + 160, y0 + 100, y0 + 120, shore) > 0.5, "%s shows the shore" % what)
        check(share(image, x0, x0 + 160, y0, y0 + 120, magenta) < 0.01, "%s shows no magenta bars" % what)
    # The tour page: its title above the movie, and no second title under
    # it (the picture is the movie's frame).
    check(ink_rows(page, 260, 380, 104, 124, ink), "the Casting page shows its title above the movie")
    check(not ink_rows(page, 170, 236, 140, 300, ink) and not ink_rows(page, 400, 466, 140, 300, ink),
          "no title of the picture stands beside the movie")
    # The network screen: the notice at the left edge, the four toggles'
    # faces whole to its right.
    check(share(network, 2, 110, 52, 94, lambda r, g, b: max(r, g, b) < 120) > 0.5,
          "the network screen shows the session search's notice")
    face = pixel(network, 240, 84)
    for x0, y0 in ((232, 82), (392, 82), (232, 132), (392, 132)):
        check(share(network, x0, x0 + 20, y0, y0 + 8, lambda *rgb: rgb == face) > 0.9,
              "the network screen's toggle at (%d, %d) is clear of the notice" % (x0, y0))


RUNS = [
    Run("command_line", run_command_line, EVERY_BUILD, 30),
    Run("main_menu", run_main_menu, EVERY_BUILD, 60),
    Run("until_after_click", run_until_after_click, EVERY_BUILD, 60),
    Run("window", run_window, OPTIMISED, 40),
    Run("damaged", run_damaged, EVERY_BUILD, 60),
    Run("damaged_lake", run_damaged_lake, EVERY_BUILD, 90),
    Run("endings", run_endings, EVERY_BUILD, 90),
    Run("ends_while_busy", run_ends_while_busy, EVERY_BUILD, 90),
    Run("second_copy", run_second_copy, EVERY_BUILD, 60),
    Run("settings_kept", run_settings_kept, EVERY_BUILD, 60),
    Run("menus", run_menus, EVERY_BUILD, 90),
    Run("menu_escape_keys", run_menu_escape_keys, EVERY_BUILD, 20),
    Run("devices_and_saves", run_devices_and_saves, EVERY_BUILD, 200),
    Run("direct3d_modes", run_direct3d_modes, EVERY_BUILD, 90),
    Run("opengl_modes", run_opengl_modes, EVERY_BUILD, 90),
    Run("trip", run_trip, EVERY_BUILD, 240),
    Run("walk", lambda ctx: run_walk(ctx.exe, ctx.work, ctx.pristine, ctx.env), OPTIMISED, 60),
    Run("screens", lambda ctx: run_screens(ctx.exe, ctx.work, ctx.pristine, ctx.env), OPTIMISED, 60),
    Run("reel_casts", run_reel_casts, OPTIMISED, 30),
    Run("lake_drawer_pages", run_lake_drawer_pages, EVERY_BUILD, 40),
    Run("save_then_delete", run_save_then_delete, EVERY_BUILD, 60),
    Run("saved_trip_fish", run_saved_trip_fish, EVERY_BUILD, 110),
    Run("saved_trip_moves", run_saved_trip_moves, OPTIMISED, 120),
    Run("fish_on_every_lake", run_fish_on_every_lake, OPTIMISED, 50),
    Run("delete_after_open", run_delete_after_open, EVERY_BUILD, 90),
    Run("damaged_saves_listed", run_damaged_saves_listed, EVERY_BUILD, 35),
    Run("saves_flushed", run_saves_flushed, EVERY_BUILD, 60),
    Run("lure_colours", run_lure_colours, EVERY_BUILD, 40),
    Run("tackle_box_choices", run_tackle_box_choices, EVERY_BUILD, 50),
    Run("hall_of_fame_keys", run_hall_of_fame_keys, EVERY_BUILD, 30),
    Run("help_without_opener", run_help_without_opener, OPTIMISED, 60),
    Run("tool_tips", run_tool_tips, EVERY_BUILD, 40),
    Run("cast_drags", lambda ctx: run_cast_drags(ctx.exe, ctx.work, ctx.pristine, ctx.env), OPTIMISED, 20),
    Run("lure_camera_keys", lambda ctx: run_lure_camera_keys(ctx.exe, ctx.work, ctx.pristine, ctx.env), OPTIMISED, 20),
    Run("tackle_label_hover", lambda ctx: run_tackle_label_hover(ctx.exe, ctx.work, ctx.pristine, ctx.env),
        OPTIMISED, 20),
    Run("live_well", lambda ctx: run_live_well(ctx.exe, ctx.work, ctx.pristine, ctx.env), OPTIMISED, 20),
    Run("tournament", lambda ctx: run_tournament(ctx.exe, ctx.pristine, ctx.work, ctx.env), OPTIMISED, 60),
    Run("holes_day", lambda ctx: run_holes_day(ctx.exe, ctx.pristine, ctx.work, ctx.env), OPTIMISED, 30),
    Run("award", lambda ctx: run_award(ctx.exe, ctx.pristine, ctx.work, ctx.env), OPTIMISED, 30),
    Run("weigh_in_buttons", run_weigh_in_buttons, EVERY_BUILD, 90),
    Run("launcher", run_launcher, EVERY_BUILD, 30),
    Run("demo", run_demo, OPTIMISED, 30),
    # The same scripts headless and in a window: a trip, a save and load, a
    # tournament day, the lake drawer, a device switch.
    Run("replay_trip", run_replay_trip, OPTIMISED, 40),
    Run("replay_save_and_load", run_replay_save_and_load, OPTIMISED, 30),
    Run("replay_tournament_day", run_replay_tournament_day, OPTIMISED, 30),
    Run("replay_lake_drawer", run_replay_lake_drawer, OPTIMISED, 20),
    Run("replay_device_switch", run_replay_device_switch, OPTIMISED, 30),
    Run("career_screens", run_career_screens, EVERY_BUILD, 60),
    Run("saved_lists", run_saved_lists, EVERY_BUILD, 60),
    Run("lessons_and_network", run_lessons_and_network, EVERY_BUILD, 40),
]

if __name__ == "__main__":
    sys.exit(main(RUNS))
