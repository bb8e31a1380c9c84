#!/usr/bin/env python3
"""Copies of the built game, headless, on the online lobby: a lobby_service
with a database file and a room set up for a one-day tournament through its
admin socket (the day's conditions, "mode" 1), and each copy started with
KV_LOBBY_START written as the README writes it, its user name the player's.

The tournament, of two days: the host (first in the room) and the joiner
each choose Multiplayer, Online Lobby; the host starts the day from its
ready list (answering Yes to going ahead without a player it has not heard
ready), both launch, fish the shortest day to its end and show the day's
standings; each goes on through the status screen to the second day's
conditions, the host starts that day from its ready list as the first, and
both fish it to its end and show the final standings: the computer anglers
by their names and home towns, and on both copies the same prize for each
place, the prize of that place. Afterwards the service's database holds
both players' scores of both days under their lobby names.

The refusal: a copy whose room is not one the service takes is told it was
turned away, with the reason, not that the lobby could not be reached (the
two messages are compared with a copy that finds no service).

Against a lobby of the run's own, hung or hostile (with the names "hung" and
"flood"): a copy that joins a room whose lobby never answers its request for
the room's conditions keeps its frames while it waits (its script goes on:
a shot in the wait shows the multiplayer screen as it was), then, once the
request's time-out has passed, says the conditions could not be read and goes
on as host to choose the lake, as without them. A copy in a room whose lobby
floods it with answers to requests it never made drops the lobby and goes back
to the main menu, as for a lost connection, where it says the connection was
lost for the notice's 5 s; the lobby's bytes sent before the game closed the
connection and the game's memory are printed. A copy whose lobby closes the
connection on its request for the room's conditions says the connection was
lost over the main menu, and nothing else (no box that the conditions could
not be read, no lake to choose for a game that has gone).

Usage: kovra3d_lobby_run_test.py KOVRA3D MKDATA LOBBY_SERVICE [RUN ...]
(runs: days refusal hung flood cut; the first two without a name)
"""

import os
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

# One list of failed checks with the standings' checks of the network run.
from kovra3d_net_run_test import FAILURES, check, check_final_standings, finish, net_states, standings_rows
from runlib import diff_count, make_sample_game, read_bmp_if, rows

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")


class Lobby:
    """The service program on free ports with a database file; stopped at the end."""

    def __init__(self, program, db):
        self.proc = subprocess.Popen([program, "--db", db], stdout=subprocess.PIPE, text=True)
        found = re.match(r"port (\d+) admin (\d+)", self.proc.stdout.readline())
        self.port, self.admin_port = (int(found.group(1)), int(found.group(2))) if found else (0, 0)

    def admin(self, line):
        """One admin line; the answer up to its "ok", "error" or "end"."""
        with socket.create_connection(("127.0.0.1", self.admin_port), timeout=30) as s:
            s.sendall((line + "\n").encode())
            got = b""
            while not any(end in got for end in (b"ok\n", b"error\n", b"end\n")):
                part = s.recv(4096)
                if not part:
                    break
                got += part
        return got.decode()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)


def readme_start_text(port, room, user):
    """KV_LOBBY_START as the README writes it, filled in."""
    with open(README) as f:
        found = re.search(r"KV_LOBBY_START=(host:port;room=([A-Z]+);user=NAME)", f.read())
    check(found is not None, "the README gives KV_LOBBY_START as host:port;room=...;user=NAME")
    if found is None:
        return ""
    check(found.group(2) == "NUMBER", "the README's room is a NUMBER (got %s)" % found.group(2))
    return (found.group(1).replace("host", "127.0.0.1").replace("port", str(port))
            .replace("room=" + found.group(2), "room=%s" % room).replace("user=NAME", "user=" + user))


def start_copy(exe, pristine, own, script_text, start_text):
    """One headless copy with its own game directory, settings and temporary folder."""
    for sub in ("tmp", "config"):
        os.makedirs(os.path.join(own, sub))
    # The data are only read: linked; the settings are each copy's own, the rules hidden.
    shutil.copytree(pristine, os.path.join(own, "game"),
                    copy_function=lambda a, b: shutil.copy2(a, b) if a.lower().endswith(".ini") else os.link(a, b))
    ini = os.path.join(own, "game", "Kovra3D.ini")
    with open(ini) as f:
        text = f.read()
    # The rules stay hidden only for a tournament of the settings' own
    # number of days: the room's two.
    check("HideRules=0" in text and "NumberOfDays=1" in text, "the sample settings have HideRules and NumberOfDays")
    with open(ini, "w") as f:
        f.write(text.replace("HideRules=0", "HideRules=1").replace("NumberOfDays=1", "NumberOfDays=2"))
    script = os.path.join(own, "script.txt")
    with open(script, "w") as f:
        f.write(script_text)
    env = dict(os.environ, TMPDIR=os.path.join(own, "tmp"), KOVRA3D_CONFIG=os.path.join(own, "config"),
               KOVRA3D_HEADLESS="1", KV_LOBBY_START=start_text)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "KV_LOBBY_TOKEN"):
        env.pop(name, None)
    return subprocess.Popen([exe, "--headless", "--script", script, os.path.join(own, "game")], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def run_lobby_days(exe, work, pristine, service):
    lobby = Lobby(service, os.path.join(work, "lobby.db"))
    try:
        check(lobby.port != 0, "the lobby service started")
        # Room 7: a two-day tournament on Marsh Bay (lake 90105), June 14 2000 at 7:00 and June 15 at 8:00, the
        # shortest day.
        for day, date, hour in ((1, 14, 7), (2, 15, 8)):
            record = bytes([0xF9, 0x5F, 0x01, 0x00, 6, date, 0xD0, 0x07, hour, 0] + [0] * 10 + [0, 2, 0, 0, 0])
            check(lobby.admin("conditions 7 %d %s" % (day, record.hex())) == "ok\n", "the room's day %d is set" % day)
        check(lobby.admin("option 7 mode 1") == "ok\n", "the room holds a tournament")
        sync = os.path.join(work, "sync")
        os.makedirs(sync)
        at = {n: os.path.join(sync, n + ".bmp") for n in ("hosted", "joined", "started", "host_day1", "guest_day1",
                                                          "guest_ready2", "started2", "host_end", "guest_end")}
        # Main menu: Multiplayer, the hub's Online Lobby. The host goes first
        # (the room's first place); once it is in, the joiner comes. Where a
        # copy waits for the other's answer over the network (the host for
        # the joiner in its ready list, each for the other's start of the
        # day), it goes at the real pace: seconds of the machine's time pass
        # however fast the copy could go.
        host = ("0 pace 4\n15000 click 320 170\n16500 click 320 280\n20000 shot %(hosted)s\n20050 pace 1\n"
                "20100 wait %(joined)s\n21000 net\n27900 pace 4\n" % at)
        guest = ("0 pace 4\n15000 click 320 170\n15100 wait %(hosted)s\n16500 click 320 280\n20000 net\n"
                 "20100 shot %(joined)s\n" % at)
        # The host starts the day from its ready list (twice, should a notice
        # have taken the first click) and answers the question's Yes; both
        # launch from the day's launch screen (25600: Launch, the photo map's
        # Done) and fish until the standings (25500). The day's end is the
        # host's: it fishes at ten times the real pace (as far as the machine
        # goes), the joiner at the real pace, so that the joiner's wait (600 s
        # of its own clock) outlasts the host's day however busy the machine,
        # and it answers the host's weigh-in at once.
        host += ("28000 click 68 370\n28500 click 68 370\n30000 click 246 271\n30100 shot %(started)s\n"
                 "30150 pace 1\n30200 until 25600\n31000 click 320 436\n32500 click 570 454\n39000 net\n"
                 "40000 pace 10\n40100 until 25500\n40200 pace 4\n42000 net\n42100 shot %(host_day1)s\n"
                 "42200 wait %(guest_day1)s\n" % at)
        guest += ("20200 wait %(started)s\n20250 pace 1\n20300 until 25600\n21000 click 320 436\n"
                  "22500 click 570 454\n29000 net\n30100 until 25500\n32000 net\n32100 shot %(guest_day1)s\n"
                  "32200 wait %(host_day1)s\n" % at)
        # Between the days: the standings' Continue and the status screen's
        # Continue; the host, with its ready list over the second day's
        # conditions, waits for the joiner on its own, then starts the day as
        # the first and both fish it to the final standings.
        host += ("43000 click 555 445\n45000 click 550 435\n46000 until 26200\n46100 wait %(guest_ready2)s\n"
                 "46150 pace 1\n51000 click 68 370\n51500 click 68 370\n53000 click 246 271\n"
                 "53100 shot %(started2)s\n53200 until 25600\n54000 click 320 436\n55500 click 570 454\n"
                 "62000 net\n63000 pace 10\n63100 until 25500\n63200 pace 4\n65000 net\n" % at +
                 standings_rows(65010) + "65100 shot %(host_end)s\n65200 wait %(guest_end)s\n66000 quit\n" % at)
        guest += ("33000 click 555 445\n35000 click 550 435\n36000 until 26200\n36100 net\n"
                  "36200 shot %(guest_ready2)s\n36300 wait %(started2)s\n36400 until 25600\n37000 click 320 436\n"
                  "38500 click 570 454\n45000 net\n46100 until 25500\n48000 net\n" % at + standings_rows(48010) +
                  "48100 shot %(guest_end)s\n49000 quit\n" % at)
        runs = {}
        for who, script, user in (("host", host, "alice"), ("guest", guest, "bob")):
            runs[who] = start_copy(exe, pristine, os.path.join(work, who), script,
                                   readme_start_text(lobby.port, 7, user))
        began = time.time()
        # A hang guard only: a day that cannot go on ends by the copies' own
        # waits (600 s of their clocks) first.
        out = finish(runs, 1400)
        print("the two runs took %.1f s" % (time.time() - began))

        states = {who: net_states(out[who]) for who in out}
        check(len(states["host"]) == 5 and len(states["guest"]) == 6,
              "each copy wrote its net lines (%d, %d)" % (len(states["host"]), len(states["guest"])))
        if len(states["host"]) == 5 and len(states["guest"]) == 6:
            # In the room: each copy knows itself and the other by the lobby's names.
            for who, me, other in (("host", "alice", "bob"), ("guest", "bob", "alice")):
                table = states[who][0][1]
                names = {r["name"]: r["self"] for r in table.values()}
                check(names == {me: True, other: False}, "the %s plays as %s beside %s (%s)" % (who, me, other, table))
            head = states["host"][0][0]
            check(head is not None and head.group(1) == head.group(2) == "1",
                  "alice hosts (%s)" % (head and head.group(0)))
            # The joiner, on its second day's conditions, waits for the host's start.
            head = states["guest"][3][0]
            check(head is not None and head.group(4) == "0" and head.group(6) == "1" and head.group(8) == "26200",
                  "the joiner waits on the second day's conditions (%s)" % (head and head.group(0)))
            # Each day on the water, then its standings, on both.
            days = {"host": {1: (1, 2), 2: (3, 4)}, "guest": {1: (1, 2), 2: (4, 5)}}
            for who, by_day in days.items():
                for day, (water, end) in by_day.items():
                    head = states[who][water][0]
                    check(head is not None and head.group(4) == "2" and head.group(7) == "1",
                          "day %d has started and the %s fishes (%s)" % (day, who, head and head.group(0)))
                    head = states[who][end][0]
                    check(head is not None and head.group(5) == "4" and head.group(8) == "25500",
                          "day %d: the %s's day has ended in the standings (%s)" % (day, who, head and head.group(0)))
        check_final_standings(out, ("alice", "bob"))
        # The service stored each day's scores under the players' names.
        stored = re.findall(r"^\d+ (\d+) (\d+) (\S+) ", lobby.admin("scores 7"), re.M)
        check(sorted(stored) == [("90105", d, p) for d in ("1", "2") for p in ("alice", "bob")],
              "the service holds both players' days on Marsh Bay (%s)" % stored)
        if FAILURES:
            for who in out:
                print("--- the %s's net lines:" % who)
                print("".join(l + "\n" for l in out[who].splitlines() if "kovra3d: net" in l))
    finally:
        lobby.stop()


def run_lobby_refusal(exe, work, pristine, service):
    lobby = Lobby(service, os.path.join(work, "refusal.db"))
    try:
        # A port nobody listens on.
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            closed = s.getsockname()[1]
        shots = {}
        runs = {}
        for who, start in (("refused", "127.0.0.1:%d;room=r1;user=alice" % lobby.port),
                           ("unreached", "127.0.0.1:%d;room=7;user=alice" % closed)):
            shots[who] = os.path.join(work, who + ".bmp")
            script = "0 pace 4\n15000 click 320 170\n16500 click 320 280\n24000 shot %s\n25000 quit\n" % shots[who]
            runs[who] = start_copy(exe, pristine, os.path.join(work, who), script, start)
        finish(runs, 300)
        refused, unreached = read_bmp_if(shots["refused"]), read_bmp_if(shots["unreached"])
        check(refused is not None and unreached is not None, "the refusal's shots were saved")
        if refused is not None and unreached is not None:
            check(rows(refused[3], 100, 400) != rows(unreached[3], 100, 400),
                  "a room the service does not take is told otherwise than a lobby not reached")
        check(lobby.admin("players 7") == "end\n", "nobody got into the room")
    finally:
        lobby.stop()


def lobby_frame(kind, body):
    return struct.pack("<I", len(body) + 1) + bytes([kind]) + body


def lobby_text(text):
    data = text.encode()
    return struct.pack("<H", len(data)) + data


class FakeLobby:
    """A lobby of the run's own on a free port, speaking the service's frames
    (length, kind, body): it welcomes one player as the first of its room
    (with the option RoomNum 7 when `room_option`, so that the game asks the
    room's conditions), never answers a database request (each request
    touches the file `asked`; with `cut` the lobby then closes the
    connection), and, once the file `flood_at` exists, floods
    the player with answers to requests never made (4 KiB each, up to 1 GiB)
    until the player closes the connection; then it writes the file
    `flooded`."""

    LIMIT = 1 << 30

    def __init__(self, room_option, asked=None, flood_at=None, flooded=None, measure=None, cut=False):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(1)
        self.port = self.sock.getsockname()[1]
        self.room_option, self.asked, self.flood_at, self.flooded = room_option, asked, flood_at, flooded
        self.measure, self.cut = measure, cut
        self.requests = []
        self.sent = 0
        self.closed = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    @staticmethod
    def frames(conn):
        buf = b""
        while True:
            while len(buf) >= 4 and len(buf) >= 4 + struct.unpack_from("<I", buf)[0]:
                n = struct.unpack_from("<I", buf)[0]
                yield buf[4], buf[5:4 + n]
                buf = buf[4 + n:]
            part = conn.recv(65536)
            if not part:
                return
            buf += part

    def serve(self):
        self.sock.settimeout(300)
        try:
            conn, _ = self.sock.accept()
        except OSError:
            return
        with conn:
            got = self.frames(conn)
            kind, body = next(got, (0, b""))
            if kind != 1:
                return
            room_len = struct.unpack_from("<H", body)[0]
            user_len = struct.unpack_from("<H", body, 2 + room_len)[0]
            user = body[4 + room_len:4 + room_len + user_len].decode()
            options = [("RoomNum", "7")] if self.room_option else []
            welcome = (struct.pack("<IBIII", 0, 0, 100, 0, 1) + struct.pack("<I", 0) + lobby_text(user) +
                       struct.pack("<I", len(options)) + b"".join(lobby_text(k) + lobby_text(v) for k, v in options) +
                       struct.pack("<I", 117) + user.encode()[:25].ljust(117, b"\0"))
            conn.sendall(lobby_frame(64, welcome))
            if self.flood_at:
                self.flood(conn)
                return
            for kind, body in got:
                if kind == 5:
                    self.requests.append(body[6:6 + struct.unpack_from("<H", body, 4)[0]].decode())
                    open(self.asked, "w").close()
                    if self.cut:
                        return

    def flood(self, conn):
        end = time.time() + 600
        while not os.path.exists(self.flood_at) and time.time() < end:
            time.sleep(0.05)
        if self.measure:
            self.measure("before")
        conn.setblocking(False)
        n = 0
        chunk = b""
        while self.sent < self.LIMIT and time.time() < end and not self.closed:
            if not chunk:
                chunk = b"".join(lobby_frame(69, struct.pack("<IiI", 100000 + n + i, 0, 4096) + b"\x5a" * 4096)
                                 for i in range(64))
                n += 64
            readable, writable, _ = select.select([conn], [conn], [], 0.1)
            try:
                if readable and not conn.recv(65536):
                    self.closed = True
                if writable and not self.closed:
                    k = conn.send(chunk)
                    self.sent += k
                    chunk = chunk[k:]
            except OSError:
                self.closed = True
        if self.measure:
            self.measure("after")
        open(self.flooded, "w").close()


def memory_of(pid):
    """The process's resident and peak resident memory in MB (0, 0 once gone)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        return int(fields["VmRSS"].split()[0]) // 1024, int(fields["VmHWM"].split()[0]) // 1024
    except (OSError, KeyError, ValueError):
        return 0, 0


def lobby_runs_alone(exe, own, pristine, lobby, script):
    """One copy against a lobby of the run's own; its stdout."""
    runs = {"player": start_copy(exe, pristine, os.path.join(own, "player"), script,
                                 "127.0.0.1:%d;room=7;user=alice" % lobby.port)}
    return runs["player"], runs


def run_lobby_hung(exe, work, pristine, service):
    asked = os.path.join(work, "asked")
    shots = {n: os.path.join(work, n + ".bmp") for n in ("waiting", "timed_out")}
    lobby = FakeLobby(True, asked=asked)
    # Multiplayer, Online Lobby; once the lobby has the request, a shot; 15 s
    # later (at the real pace: past the request's 10 s), another; the box's
    # OK; the screen the game goes on to.
    script = ("0 pace 4\n15000 click 320 170\n16500 pace 1\n16510 click 320 280\n17000 wait %s\n"
              "17100 shot %s\n17200 net\n32100 shot %s\n32400 click 317 272\n34000 net\n35000 quit\n"
              % (asked, shots["waiting"], shots["timed_out"]))
    _, runs = lobby_runs_alone(exe, work, pristine, lobby, script)
    out = finish(runs, 300)["player"]
    check(lobby.requests == ["P_GetRoomConditions"], "the game asked the room's conditions once (%s)" % lobby.requests)
    waiting, timed_out = read_bmp_if(shots["waiting"]), read_bmp_if(shots["timed_out"])
    check(waiting is not None and timed_out is not None, "the hung lobby's shots were saved")
    if waiting is not None and timed_out is not None:
        # The message box lies over 160..480 x 165..315 once the wait is over.
        changed = diff_count(waiting[3], timed_out[3], top=165, bottom=315)
        check(changed > 10000, "the game ran its frames while the lobby held its request: the shot in the wait has "
              "no message box, the one after its time-out has (%d pixels differ)" % changed)
    states = net_states(out)
    check(len(states) == 2, "the hung lobby's copy wrote its net lines (%d)" % len(states))
    if len(states) == 2:
        head = states[0][0]
        check(head is not None and head.group(1) == "1" and head.group(8) == "25200",
              "in the wait the player is in the room, on the multiplayer screen (%s)" % (head and head.group(0)))
        head = states[1][0]
        check(head is not None and head.group(1) == "1" and head.group(8) == "25800",
              "after the time-out the host goes on to choose the lake (%s)" % (head and head.group(0)))


# Network text 19, the notice of a lost connection.
LOST = "The connection to the other players was lost."


def check_told_lost(states, shots, what):
    """The net lines of a copy that lost its lobby (on its way back, 1 s and
    4 s later, and once the notice's 5 s are over) and its shots 1 s and 7 s
    later: on the main menu, the notice of the loss shown over it for its
    time, then gone."""
    check(len(states) == 4, "%s: the copy wrote its net lines (%d)" % (what, len(states)))
    if len(states) != 4:
        return
    for n, (head, _, notices) in enumerate(states):
        check(head is not None and head.group(1) == "0" and head.group(8) == "10000",
              "%s: the copy is out of the room, on the main menu (%s)" % (what, head and head.group(0)))
        shown = LOST in notices
        check(shown == (n < 3), "%s: the notice of the lost connection is %s over the main menu at net line %d (%s)"
              % (what, "up" if n < 3 else "gone, its 5 s over,", n, notices))
    if None in shots:
        check(False, "%s: the shots were saved" % what)
        return
    changed = diff_count(shots[0][3], shots[1][3])
    check(changed > 2000, "%s: the main menu shows the notice, then not (%d pixels differ)" % (what, changed))


def run_lobby_flood(exe, work, pristine, service):
    in_room, flooded = os.path.join(work, "in_room.bmp"), os.path.join(work, "flooded")
    shots = [os.path.join(work, n + ".bmp") for n in ("notice", "after")]
    figures = {}
    proc = {}

    def measure(when):
        figures[when] = memory_of(proc["player"].pid) if "player" in proc else (0, 0)

    lobby = FakeLobby(False, flood_at=in_room, flooded=flooded, measure=measure)
    script = ("0 pace 4\n15000 click 320 170\n16500 click 320 280\n20000 pace 1\n20100 shot %s\n"
              "20200 wait %s\n20300 net\n21200 net\n21300 shot %s\n24200 net\n27300 net\n27400 shot %s\n"
              "28000 quit\n" % (in_room, flooded, shots[0], shots[1]))
    proc["player"], runs = lobby_runs_alone(exe, work, pristine, lobby, script)
    out = finish(runs, 300)["player"]
    print("the flooding lobby sent %.1f MB before the game closed the connection (%s); the game's memory (MB "
          "resident, peak) before the flood %s, after %s" % (lobby.sent / 1e6, lobby.closed, figures.get("before"),
                                                             figures.get("after")))
    check(lobby.closed, "the game closed the flooding lobby's connection")
    # Left for the main menu, as for a lost connection, and says so there.
    check_told_lost(net_states(out), [read_bmp_if(p) for p in shots], "the flooded copy")


def run_lobby_cut(exe, work, pristine, service):
    asked = os.path.join(work, "asked")
    shots = [os.path.join(work, n + ".bmp") for n in ("notice", "after")]
    lobby = FakeLobby(True, asked=asked, cut=True)
    # Multiplayer, Online Lobby; once the lobby has the request (and has
    # closed the connection), the game's screens, notices and message boxes
    # as the notice's time goes by; Esc, which a message box takes for its
    # OK (the main menu takes no Esc).
    script = ("0 pace 4\n15000 click 320 170\n16500 pace 1\n16510 click 320 280\n17000 wait %s\n17100 net\n"
              "17200 message\n18000 net\n18100 message\n18200 shot %s\n18300 key ESCAPE\n21000 net\n"
              "24100 net\n24200 message\n24300 shot %s\n25000 quit\n" % (asked, shots[0], shots[1]))
    _, runs = lobby_runs_alone(exe, work, pristine, lobby, script)
    out = finish(runs, 300)["player"]
    check(lobby.requests == ["P_GetRoomConditions"], "the game asked the room's conditions once (%s)" % lobby.requests)
    boxes = re.findall(r"^kovra3d: message at \d+: (.*)$", out, re.M)
    check(boxes == ["none"] * 3, "no message box comes up over the lost connection's main menu (%s)" % boxes)
    check_told_lost(net_states(out), [read_bmp_if(p) for p in shots], "the copy cut off in its join")


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 64
    exe, mkdata, service = sys.argv[1:4]
    known = {"days": run_lobby_days, "refusal": run_lobby_refusal, "hung": run_lobby_hung, "flood": run_lobby_flood,
             "cut": run_lobby_cut}
    names = sys.argv[4:] or ["days", "refusal"]
    if any(n not in known for n in names):
        print(__doc__)
        return 64
    work = tempfile.mkdtemp(prefix="kovra3d_lobby_")
    try:
        pristine = os.path.join(work, "game")
        make_sample_game(mkdata, pristine)
        for run in (known[n] for n in names):
            own = os.path.join(work, run.__name__)
            os.makedirs(own)
            run(exe, own, pristine, service)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
