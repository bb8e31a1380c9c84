#!/usr/bin/env python3
"""What the scripted runs of the game executable share: the runner (one named
run a process, so that ctest spreads the runs over the cores and a failure
names its run), the list of failed checks, and readers of the window's shots
(640 x 480 BMPs, 24 bits, bottom-up)."""

import ctypes
import ctypes.util
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

FAILURES = []


def make_sample_game(mkdata, path):
    # The sample game into path: a copy of the one ctest's sample_game fixture
    # built (KV_SAMPLE_GAME) where there is one, else built here by mkdata.
    shared = os.environ.get("KV_SAMPLE_GAME", "")
    if shared and os.path.isfile(os.path.join(shared, "Kovra3D.ini")):
        shutil.copytree(shared, path)
    else:
        subprocess.run([mkdata, path], check=True, capture_output=True)

def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def rss_kb(pid):
    """The process's resident memory in kB (None when it cannot be read)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def fnv1a(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        return None
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    return width, height, bits, data[offset:]


def read_bmp_if(path):
    return read_bmp(path) if os.path.exists(path) else None


def rows(pixels, top, bottom, left=0, right=640, width=640, height=480):
    """The 24-bit pixels of rows top..bottom-1 (counted from the top) and
    columns left..right-1 of a bottom-up BMP."""
    stride = (width * 3 + 3) & ~3
    out = bytearray()
    for y in range(top, bottom):
        start = (height - 1 - y) * stride
        out += pixels[start + left * 3: start + right * 3]
    return bytes(out)


def pixel(image, x, y):
    """The (r, g, b) of a pixel (x, y counted from the top left) of a 640 x 480 shot."""
    stride = (640 * 3 + 3) & ~3
    o = (479 - y) * stride + x * 3
    b, g, r = image[o:o + 3]
    return r, g, b


def view_quarters(image, top=30, bottom=395):
    """For each quarter of the view between the menu bar and the control
    panel (top left, top right, bottom left, bottom right): the share of
    near-black pixels and the share of blue ones (sky and water), sampled
    every third pixel."""
    middle = (top + bottom) // 2
    out = []
    for x0, x1, y0, y1 in ((0, 320, top, middle), (320, 640, top, middle), (0, 320, middle, bottom),
                           (320, 640, middle, bottom)):
        n = black = blue = 0
        for y in range(y0, y1, 3):
            for x in range(x0, x1, 3):
                r, g, b = pixel(image, x, y)
                n += 1
                if max(r, g, b) < 24:
                    black += 1
                elif b > r and b >= g:
                    blue += 1
        out.append((black / n, blue / n))
    return out


def popup_edge(image, x):
    """The mean step in brightness between columns x - 1 and x over the rows
    of the middle: a pop-up's edge there shows as a large step."""
    return sum(abs(sum(pixel(image, x - 1, y)) - sum(pixel(image, x, y))) for y in range(130, 350)) / 220


def grey_share(image, x0, x1, y0, y1):
    """The share of grey pixels (neither dark nor tinted) in the rectangle."""
    grey = n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = pixel(image, x, y)
            n += 1
            grey += max(r, g, b) >= 48 and max(r, g, b) - min(r, g, b) < 16
    return grey / n


def hull_beside_angler(image, what):
    """The bow of the player's boat shows beyond the angler's feet, just
    above the control panel, on both sides of his legs: one flat blue paint
    (the water there is textured). A 16-bit device that dithers spreads the
    paint over the 16-bit colours either side of it, a step (at most 9 in
    a channel) apart."""
    near = lambda p, q: all(abs(p[i] - q[i]) <= 9 for i in range(3))
    colours = []
    for x0, x1 in ((240, 275), (365, 400)):
        counts = {}
        for y in range(375, 399):
            for x in range(x0, x1):
                p = pixel(image, x, y)
                counts[p] = counts.get(p, 0) + 1
        colour = max(counts.items(), key=lambda item: item[1])[0]
        flat = sum(n for p, n in counts.items() if near(p, colour)) / float(sum(counts.values()))
        r, g, b = colour
        check(flat > 0.75 and b > r + 30 and b > g + 15,
              "%s: the boat's blue hull shows at x %d..%d above the panel (%.2f of %r)" % (what, x0, x1, flat, colour))
        colours.append(colour)
    check(near(colours[0], colours[1]), "%s: the hull's paint is the same on both sides (%r)" % (what, colours))


def check_water_view(image, what, sky=True):
    """No quarter of the view is black, and each shows sky and water; with
    sky False the upper quarters may hold a grey sky (the day's weather)."""
    for i, (black, blue) in enumerate(view_quarters(image)):
        check(black < 0.2, "%s: quarter %d of the view is not black (%.2f black)" % (what, i, black))
        if sky or i >= 2:
            check(blue > 0.6, "%s: quarter %d of the view shows sky and water (%.2f blue)" % (what, i, blue))


def land_profile(image):
    """For every fourth column, how many of the rows 22..129 show land (green over blue and red)."""
    profile = []
    for x in range(0, 640, 4):
        n = 0
        for y in range(22, 130):
            r, g, b = pixel(image, x, y)
            n += g > b and g >= r
        profile.append(n)
    return profile


def profile_distance(a, b):
    return sum(abs(x - y) for x, y in zip(a, b))


# How long a copy of the game may take before it is taken for hung: a limit
# on a hang, never the thing measured (a sanitized build on a loaded machine
# plays many times slower than an optimised one on an idle one).
HANG_GUARD = 1200


def run(exe, args, env, timeout=HANG_GUARD):
    return subprocess.run([exe] + args, env=env, capture_output=True, text=True, timeout=timeout)


def play_for_shots(exe, env, script, game, shot_paths, what, timeout=HANG_GUARD):
    # Plays the script headless on the game: checks that the run ends with 0
    # and saved every shot; returns the shots, or None when the run did not
    # end or a shot is missing.
    try:
        r = run(exe, ["--headless", "--script", script, game], env, timeout=timeout)
        check(r.returncode == 0, "the %s run exits 0 (got %d; stderr %s)" % (what, r.returncode, r.stderr[-400:]))
    except subprocess.TimeoutExpired:
        check(False, "the %s run ends" % what)
        return None
    images = [read_bmp_if(p) for p in shot_paths]
    check(None not in images, "the %s run's shots were saved" % what)
    return None if None in images else images


def check_wiring_kept(r, what):
    # Entering a lake and choosing a 3D device install nothing: the hook
    # tables stay as the wiring left them and no entry is called uninstalled.
    late = [line for line in r.stderr.splitlines()
            if "written after the wiring" in line or "called but never installed" in line]
    check(not late, "%s keeps the hook tables as wired (%s)" % (what, "; ".join(late[:5])))


def diff_count(a, b, box=None, top=0, bottom=480):
    """How many pixels of the rows top..bottom-1 differ between two 640 x 480
    shots, outside the box (x0, y0, x1, y1) when one is given."""
    stride = (640 * 3 + 3) & ~3
    n = 0
    for y in range(top, bottom):
        o = (479 - y) * stride
        ra, rb = a[o:o + 640 * 3], b[o:o + 640 * 3]
        if ra == rb:
            continue
        for x in range(640):
            if box and box[0] <= x < box[2] and box[1] <= y < box[3]:
                continue
            n += ra[x * 3:x * 3 + 3] != rb[x * 3:x * 3 + 3]
    return n


def share(image, x0, x1, y0, y1, test):
    n = hits = 0
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            n += 1
            hits += test(*pixel(image, x, y))
    return hits / n


# What shows a change over the water, where the waves and the clouds move
# from shot to shot: the live well's notice (a grey box a quarter down), the
# depth sounder (a white chart at the top left), the tackle box (its grey
# tab row), the navigation screen (no water at the top left), the menu bar

def light(r, g, b):
    return min(r, g, b) > 150


def dark(r, g, b):
    return max(r, g, b) < 110


def changes_share(image, x0, x1, y0, y1):
    # How often a pixel differs from its left neighbour in the region: the
    # finer a texture is drawn, the more often.
    changes = sum(pixel(image, x, y) != pixel(image, x - 1, y) for y in range(y0, y1) for x in range(x0, x1))
    return changes / float((x1 - x0) * (y1 - y0))


def tan(r, g, b):
    return r > g > b and r - b > 40 and r > 120


def tan_share(image, x0, x1, y0, y1):
    return share(image, x0, x1, y0, y1, tan)



# ---- a window on a virtual X server ----------------------------------------------------------

def x_server_installed():
    """Whether the virtual X server (Xvfb, which scripts/setup.sh installs) is here."""
    return shutil.which("Xvfb") is not None


class XServer:
    """A virtual X server of the run's own, on a display the server chooses
    (-displayfd): runs going side by side each get a free one, never one
    another run holds. Use it in a with statement; `display` is its name
    (":N") once it is up, None when it did not start. Its access is the
    local machine's (no authority file): the runs are on one machine."""

    def __init__(self, screen="1024x768x24"):
        self.screen, self.process, self.display = screen, None, None

    def __enter__(self):
        read, write = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), "-screen", "0", self.screen, "-noreset", "-nolisten", "tcp"],
                pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except OSError:
            os.close(read)
            os.close(write)
            return self
        os.close(write)
        # The server writes its display's number and a newline once it
        # takes connections (nothing when it gives up).
        number = b""
        with os.fdopen(read, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([pipe], [], [], HANG_GUARD)
                chunk = pipe.read(16) if ready else b""
                if not chunk:
                    break
                number += chunk
        if number.strip().isdigit():
            self.display = ":" + number.strip().decode()
        return self

    def __exit__(self, *_):
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return False


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def _xlib():
    """libX11 (which SDL's X driver uses too) with the calls read_x_window makes."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
    x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                          ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_ulong)]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    return x11


def read_x_window(display, window):
    """What the X server shows of a window, as a player sees it: a dict with
    the window's place and size on the screen ("x", "y", "width",
    "height"), the screen's size ("screen") and the rows, top down, of the
    part of the window that lies on the screen ("rows": lists of (r, g, b),
    read from the screen itself; "shown": its x, y, width, height on the
    screen). None when the display or the window cannot be read."""
    x11 = _xlib()
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        return None
    try:
        root = x11.XDefaultRootWindow(dpy)
        screen, attributes = _XWindowAttributes(), _XWindowAttributes()
        if not x11.XGetWindowAttributes(dpy, root, ctypes.byref(screen)) or \
                not x11.XGetWindowAttributes(dpy, int(window), ctypes.byref(attributes)):
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        x11.XTranslateCoordinates(dpy, int(window), root, 0, 0, ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
        out = {"x": x.value, "y": y.value, "width": attributes.width, "height": attributes.height,
               "screen": (screen.width, screen.height), "rows": [], "shown": (0, 0, 0, 0)}
        x0, y0 = max(x.value, 0), max(y.value, 0)
        x1, y1 = min(x.value + attributes.width, screen.width), min(y.value + attributes.height, screen.height)
        if x1 <= x0 or y1 <= y0 or attributes.map_state != 2:  # not viewable: nothing of it is on the screen
            return out
        # The screen's pixels where the window lies, as 32-bit words (ZPixmap).
        image = x11.XGetImage(dpy, root, x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, 2)
        if not image:
            return None
        im = image.contents
        width, height, stride = im.width, im.height, im.bytes_per_line
        try:
            data = ctypes.string_at(im.data, stride * height)
        finally:
            x11.XFree(im.data)
            x11.XFree(image)
        for row in range(height):
            at = row * stride
            out["rows"].append([(data[at + 4 * i + 2], data[at + 4 * i + 1], data[at + 4 * i]) for i in range(width)])
        out["shown"] = (x0, y0, x1 - x0, y1 - y0)
        return out
    finally:
        x11.XCloseDisplay(dpy)


def window_env(env, display):
    """The environment of a copy of the game in a window (the SDL host) on
    the X server of the display given."""
    window = dict(env)
    window.pop("WAYLAND_DISPLAY", None)
    window.pop("XAUTHORITY", None)
    window["DISPLAY"] = display
    window["KOVRA3D_HOST"] = "sdl"
    # The X and GL libraries keep allocations to the end; leaks are looked
    # for in the headless runs.
    window["ASAN_OPTIONS"] = (window.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    return window


def check_x_server(server, what):
    """Checks that the X server of a window run is installed and came up;
    False when the run cannot go on."""
    if not x_server_installed():
        check(False, "%s: Xvfb is installed (scripts/setup.sh)" % what)
        return False
    check(server.display is not None, "%s: the virtual X server starts" % what)
    return server.display is not None


def run_in_window(args, env, what, screen="1024x768x24", timeout=HANG_GUARD):
    """Runs the game (args: the executable and its arguments) in a window
    on a virtual X server of its own; the ended process, or None when the
    server did not start or the run did not end (each a failed check)."""
    with XServer(screen) as x:
        if not check_x_server(x, what):
            return None
        try:
            return subprocess.run(args, env=window_env(env, x.display), capture_output=True, text=True,
                                  timeout=timeout)
        except subprocess.TimeoutExpired:
            check(False, "%s: the run ends" % what)
            return None


class Context:
    """One run's world: the executable and mkdata, a temporary folder of its
    own (work), the environment every copy of the game runs with (its own
    settings folder and temporary folder, no display host or lobby set up),
    and whether the build is optimised (the long plays run only there)."""

    def __init__(self, exe, mkdata, work, optimised):
        self.exe, self.mkdata, self.work, self.optimised = exe, mkdata, work, optimised
        env = dict(os.environ)
        env["KOVRA3D_CONFIG"] = os.path.join(work, "config")
        env.pop("KOVRA3D_DIR", None)
        env.pop("KOVRA3D_HOST", None)
        env.pop("KV_LOBBY_START", None)
        # A temporary folder of its own: the game keeps its help pages there,
        # and other runs going on at the same time keep theirs.
        env.pop("XDG_RUNTIME_DIR", None)
        env["TMPDIR"] = os.path.join(work, "tmp")
        os.mkdir(env["TMPDIR"])
        self.env = env
        self._pristine = None

    @property
    def pristine(self):
        """An untouched sample game, made on first use; runs copy it."""
        if self._pristine is None:
            self._pristine = os.path.join(self.work, "pristine")
            make_sample_game(self.mkdata, self._pristine)
        return self._pristine

    def game(self, name, settings=()):
        """A fresh copy of the sample game under work/name, with the given
        lines added to its [Kovra3D] settings."""
        path = os.path.join(self.work, name)
        shutil.copytree(self.pristine, path)
        if settings:
            add_settings(path, settings)
        return path

    def path(self, name):
        return os.path.join(self.work, name)

    def script(self, name, text):
        """Writes a script file under work and returns its path."""
        path = self.path(name)
        with open(path, "w") as f:
            f.write(text)
        return path


def add_settings(game, lines):
    ini = os.path.join(game, "Kovra3D.ini")
    with open(ini, "rb") as f:
        text = f.read()
    extra = b"".join(line.encode() + b"\r\n" for line in lines)
    with open(ini, "wb") as f:
        f.write(text.replace(b"[Kovra3D]\r\n", b"[Kovra3D]\r\n" + extra, 1))


# Where a run goes: every build, or only the optimised one (a long play under
# the sanitizers costs minutes and finds nothing the short ones do not).
EVERY_BUILD, OPTIMISED = "every build", "optimised"


class Run:
    """A named run: its function (taking the Context), where it goes, and its
    rough cost in seconds of a sanitized build on a loaded core (ctest starts
    the costliest first when it has no timings of its own)."""

    def __init__(self, name, function, where, cost):
        self.name, self.function, self.where, self.cost = name, function, where, cost


USAGE = """usage: %(prog)s KOVRA3D MKDATA --run NAME|all [--optimised]
       %(prog)s --list Debug|Release
--run plays one run (or every run of the build, one after another);
--optimised says the program is an optimised build, where the long runs go.
With KV_RUN_KEEP=1 in the environment each run's folder (its shots) is kept.
--list prints the runs of that build type, one "NAME COST" a line."""


def main(runs, argv=None):
    argv = sys.argv[1:] if argv is None else argv
    prog = os.path.basename(sys.argv[0])
    names = [r.name for r in runs]
    assert len(set(names)) == len(names), "two runs of one name"
    if len(argv) == 2 and argv[0] == "--list":
        optimised = argv[1] in ("Release", "RelWithDebInfo", "MinSizeRel")
        for r in runs:
            if r.where == EVERY_BUILD or optimised:
                print(r.name, r.cost)
        return 0
    if len(argv) < 4 or argv[2] != "--run" or any(a not in ("--optimised",) for a in argv[4:]):
        print(USAGE % {"prog": prog}, file=sys.stderr)
        return 64
    exe, mkdata, name = argv[0], argv[1], argv[3]
    optimised = "--optimised" in argv[4:]
    if name == "all":
        chosen = [r for r in runs if r.where == EVERY_BUILD or optimised]
    else:
        chosen = [r for r in runs if r.name == name]
        if not chosen:
            print("%s: no run named %s (the runs: %s)" % (prog, name, " ".join(names)), file=sys.stderr)
            return 64
        if chosen[0].where == OPTIMISED and not optimised:
            print("%s: %s runs only in optimised builds" % (prog, name))
            return 0
    for r in chosen:
        start = time.monotonic()
        before = len(FAILURES)
        if os.environ.get("KV_RUN_KEEP"):
            # For a look at the shots afterwards: the folder stays.
            work = tempfile.mkdtemp(prefix="kv_run_%s." % r.name)
            print("run %s: its files are kept in %s" % (r.name, work))
            r.function(Context(exe, mkdata, work, optimised))
        else:
            with tempfile.TemporaryDirectory() as work:
                r.function(Context(exe, mkdata, work, optimised))
        print("run %s: %s (%.0f s)" % (r.name, "failed" if len(FAILURES) > before else "passed",
                                        time.monotonic() - start))
    if FAILURES:
        print("%d failure(s)" % len(FAILURES))
        return 1
    print("all passed")
    return 0
