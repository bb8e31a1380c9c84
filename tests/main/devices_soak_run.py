#!/usr/bin/env python3
"""The devices' soak: one headless copy of the game for each display device
(software, OpenGL, Direct3D, Glide), side by side, each on its own copy of
the sample game with OpenGL allowed, plays ten minutes on the water and is
watched from outside.

Usage: devices_soak_run.py KOVRA3D MKDATA [--minutes N] [--devices NAME,...]
                           [--growth-mb MB] [--keep DIR]

Each copy chooses its device at the main menu (Performance, 3D Hardware
Acceleration and the device's item; Glide's question answered Yes), goes to
the water by Quick Fish (Alt, G, Q) and stays there, paced to the real
clock (`pace 1`), casting and ending the cast every minute. A "net" line
every 30 s of play says where the game is; the process's resident memory is
read as each line comes.

What is checked, for each device:
- the run exits 0, every "net" line finds the game on the water, and the
  shots at the first and the last minute show the 3D view drawn (not mostly
  black);
- the resident memory from the first minute on stays within --growth-mb of
  what it was at the first minute (printed every minute).

Ten minutes of play on four devices take about eleven minutes of the
machine's time and four of its cores: it is run by hand, not by the test
suite (whose check that a device's steady frame allocates nothing is
world_tests' SteadyFrameTest).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from runlib import make_sample_game, read_bmp_if, rss_kb

FAILURES = []
PASSED = []

# The program menu's Performance, its 3D Hardware Acceleration item, the
# list's devices (OpenGL allowed) and Yes to Glide's question.
PERFORMANCE, HARDWARE, YES = (247, 12), (300, 32), (243, 282)
ITEMS = {"software": None, "glide": (330, 80), "direct3d": (330, 97), "opengl": (330, 114)}
DEVICES = ("software", "opengl", "direct3d", "glide")
# The control panel's Cast button.
CAST = (318, 438)
# The screen's 3D view on the water, below the bar, above the panel.
VIEW = (0, 640, 22, 400)
# The main menu is up by CHOOSE; the water is reached by WATER.
CHOOSE, QUICK_FISH, WATER = 14000, 17000, 22000


def check(condition, what):
    print("%s: %s" % ("ok" if condition else "FAILED", what))
    (PASSED if condition else FAILURES).append(what)


def script_for(device, minutes, shots):
    lines = ["0 pace 1"]
    item = ITEMS[device]
    if item is not None:
        lines += ["%d click %d %d" % (CHOOSE, PERFORMANCE[0], PERFORMANCE[1]),
                  "%d click %d %d" % (CHOOSE + 400, HARDWARE[0], HARDWARE[1]),
                  "%d click %d %d" % (CHOOSE + 800, item[0], item[1])]
        if device == "glide":
            lines.append("%d click %d %d" % (CHOOSE + 1300, YES[0], YES[1]))
    lines += ["%d key ALT" % QUICK_FISH, "%d key G" % (QUICK_FISH + 200), "%d key Q" % (QUICK_FISH + 400)]
    end = WATER + minutes * 60000
    for t in range(WATER, end + 1, 30000):
        lines.append("%d net" % t)
        if (t - WATER) % 60000 == 30000 and t + 5000 < end:
            lines += ["%d click %d %d" % (t + 1000, CAST[0], CAST[1]), "%d key X" % (t + 5000)]
    lines += ["%d shot %s" % (WATER + 60000 + 100, shots["first"]), "%d shot %s" % (end + 100, shots["last"])]
    lines += ["%d quit" % (end + 1000), "%d key N" % (end + 1200), "%d key Y" % (end + 1400)]
    return "\n".join(lines) + "\n"


def black_share(path, box):
    image = read_bmp_if(path)
    if image is None or image[0] != 640 or image[1] != 480 or image[2] != 24:
        return None
    width, height, _, data = image
    stride = (width * 3 + 3) & ~3
    x0, x1, y0, y1 = box
    black = 0
    for y in range(y0, y1):
        row = data[(height - 1 - y) * stride:]
        black += sum(1 for x in range(x0, x1) if max(row[x * 3:x * 3 + 3]) < 24)
    return black / float((x1 - x0) * (y1 - y0))


class Copy:
    """One copy of the game on its device: its process, and the resident
    memory read at each "net" line, by the line's game time."""

    def __init__(self, device, exe, game, script, env):
        self.device = device
        self.samples = []   # (game ms since the water, kB, on the water)
        self.stderr = ""
        self.process = subprocess.Popen([exe, "--headless", "--script", script, game], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.errors = threading.Thread(target=self.read_errors, daemon=True)
        self.errors.start()

    def read(self):
        for line in self.process.stdout:
            if not line.startswith("kovra3d: net at "):
                continue
            fields = line.split()
            at = int(fields[3].rstrip(":"))
            fishing = fields[fields.index("fishing") + 1] == "1"
            self.samples.append((at - WATER, rss_kb(self.process.pid), fishing))

    def read_errors(self):
        self.stderr = self.process.stderr.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("mkdata")
    parser.add_argument("--minutes", type=int, default=10)
    parser.add_argument("--devices", default=",".join(DEVICES))
    # What the resident memory may grow by after the first minute.
    parser.add_argument("--growth-mb", type=float, default=16.0)
    parser.add_argument("--keep")
    args = parser.parse_args()
    devices = args.devices.split(",")
    if any(d not in ITEMS for d in devices) or args.minutes < 2:
        print("devices are %s; at least 2 minutes" % ", ".join(DEVICES), file=sys.stderr)
        return 64
    work = args.keep or tempfile.mkdtemp(prefix="kovra3d-devices-soak-")
    os.makedirs(work, exist_ok=True)
    pristine = os.path.join(work, "pristine")
    if not os.path.exists(pristine):
        make_sample_game(args.mkdata, pristine)

    copies = []
    for device in devices:
        folder = os.path.join(work, device)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "tmp"))
        game = os.path.join(folder, "game")
        shutil.copytree(pristine, game)
        ini = os.path.join(game, "Kovra3D.ini")
        with open(ini, "rb") as f:
            text = f.read()
        with open(ini, "wb") as f:
            f.write(text.replace(b"[Kovra3D]\r\n", b"[Hardware]\r\nOpenGL=1\r\n\r\n[Kovra3D]\r\n", 1))
        shots = {"first": os.path.join(folder, "first_minute.bmp"), "last": os.path.join(folder, "last_minute.bmp")}
        script = os.path.join(folder, "soak.txt")
        with open(script, "w") as f:
            f.write(script_for(device, args.minutes, shots))
        env = dict(os.environ)
        env["KOVRA3D_CONFIG"] = os.path.join(folder, "config")
        env["TMPDIR"] = os.path.join(folder, "tmp")
        for name in ("KOVRA3D_DIR", "KOVRA3D_HOST", "KV_LOBBY_START", "XDG_RUNTIME_DIR"):
            env.pop(name, None)
        copy = Copy(device, args.exe, game, script, env)
        copy.shots = shots
        copies.append(copy)

    started = time.time()
    # The game time runs no faster than the real clock: a copy slower than
    # it (a loaded machine) takes longer, here up to four times as long.
    guard = 4 * (WATER / 1000.0 + args.minutes * 60) + 120
    for copy in copies:
        try:
            copy.process.wait(timeout=max(guard - (time.time() - started), 1))
        except subprocess.TimeoutExpired:
            copy.process.kill()
            copy.process.wait()
            check(False, "%s: the run ends within %.0f s" % (copy.device, guard))
        copy.reader.join()
        copy.errors.join()
    print("run: %.0f s" % (time.time() - started))

    for copy in copies:
        d = copy.device
        check(copy.process.returncode == 0, "%s: the run exits 0 (got %s; stderr %s)"
              % (d, copy.process.returncode, copy.stderr[-400:]))
        samples = [s for s in copy.samples if s[0] >= 0]
        check(len(samples) == 2 * args.minutes + 1 and all(s[2] for s in samples),
              "%s: every net line of the %d minutes finds the game on the water (%d lines, %d on the water)"
              % (d, args.minutes, len(samples), sum(1 for s in samples if s[2])))
        for name in ("first", "last"):
            black = black_share(copy.shots[name], VIEW)
            check(black is not None and black < 0.5, "%s: the %s minute's shot shows the 3D view drawn (%s of it "
                  "black)" % (d, name, "no shot" if black is None else "%.2f" % black))
        by_minute = {at // 60000: kb for at, kb, _ in samples if at % 60000 == 0 and kb}
        print("%s: resident memory by minute on the water: %s" % (
            d, ", ".join("%d: %.1f MB" % (m, kb / 1024.0) for m, kb in sorted(by_minute.items()))))
        first = by_minute.get(1)
        after = [kb for at, kb, _ in samples if at >= 60000 and kb]
        if first is None or not after:
            check(False, "%s: the resident memory was read at the first minute and after it" % d)
            continue
        growth = (max(after) - first) / 1024.0
        check(growth <= args.growth_mb, "%s: the resident memory from the first minute to the %dth grows by at most "
              "%.0f MB (%.1f MB at 1 minute, %.1f MB at %d, at most %.1f MB: %+.1f MB)"
              % (d, args.minutes, args.growth_mb, first / 1024.0, by_minute.get(args.minutes, 0) / 1024.0,
                 args.minutes, max(after) / 1024.0, growth))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (len(PASSED), len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
