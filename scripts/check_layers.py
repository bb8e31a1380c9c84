#!/usr/bin/env python3
"""Checks the include lines under src/ against the layer rules in the tables below.

Usage: check_layers.py [ROOT]   (ROOT holds src/; default: this script's repository)
Exit status 0 when every include keeps to the rules, 1 with one line per fault
(file:line, what was included, the rule), 2 on a bad command line.
"""

import os
import re
import sys

# ---------------------------------------------------------------------------
# The rules. Paths are relative to src/ and use '/'.

# Each folder under src/ is one library, from the bottom layer up: a file may
# include its own layer and the layers before it, never one after it.
LAYERS = ["platform", "base", "core", "applib", "gfx", "engine3d", "sound", "app",
          "world", "fishing", "media", "screens", "career", "net", "game"]
# Folders above every layer: they may include any of them.
TOP_FOLDERS = ["main", "wiring"]

# The wiring's pieces of one answering layer (wiring/<layer>_answers.cpp) are
# a library over that layer alone, which the layer's test binary links: they
# may include that layer and the layers before it (and the wiring's headers).
WIRING_PIECE = re.compile(r"wiring/([a-z0-9]+)_answers\.cpp")

# Sibling folders inside one layer. A file in a listed folder may include a
# listed sibling only through the paths given for it (a path ending in '/'
# is a whole folder). Folders not listed here are not constrained.
SIBLINGS = {
    "platform": {
        # The seam to the machine: it stands below the Win32 layer.
        "host":  [],
        # Kernel, user and GDI see the machine through the Host interface only
        # (and the headless host's controls, which the layer's own test calls
        # such as the virtual clock and fake joysticks drive).
        "win":   ["platform/host/host.h", "platform/host/host_headless.h"],
        # DirectDraw and winmm stand on the Win32 layer and the Host interface.
        "ddraw": ["platform/win/", "platform/host/host.h", "platform/host/host_headless.h"],
        "mm":    ["platform/win/", "platform/host/host.h", "platform/host/host_headless.h"],
        # DirectInput's force feedback stands on the same.
        "dinput": ["platform/win/", "platform/host/host.h", "platform/host/host_headless.h"],
        # The shared OpenGL drawer sees the machine through the Host interface only.
        "gldraw": ["platform/host/host.h"],
        # Direct3D stands on DirectDraw (whose objects it extends), the drawer
        # and the same.
        "d3d":   ["platform/win/", "platform/ddraw/", "platform/gldraw/", "platform/host/host.h",
                  "platform/host/host_headless.h"],
        # Glide stands on the Win32 layer (its module registry), the drawer and the same.
        "glide": ["platform/win/", "platform/gldraw/", "platform/host/host.h", "platform/host/host_headless.h"],
        # Video for Windows stands on the Win32 layer and winmm's records.
        "vfw":   ["platform/win/", "platform/mm/", "platform/host/host.h"],
        # The scripted runs' timeline player hands its input to the Win32
        # layer and winmm's fake joysticks, on the host's clock.
        "script": ["platform/win/", "platform/mm/", "platform/host/host.h", "platform/host/host_headless.h"],
    },
}

# Layers whose every sub-folder is a back end: the back ends may include the
# layer's own top folder, the top folder includes no back end, and back ends
# do not include each other.
BACKEND_LAYERS = ["gfx"]

# Files at the top of a back-end layer that may include back ends all the
# same, each only the headers (regexes on the path) listed for it.
BACKEND_DOORS = {
    # The device manager makes the devices of every kind and hands out the
    # software renderer's memory surfaces and render options.
    "gfx/devicemanager.cpp": [r"gfx/[^/]+/[^/]*device\.h", r"gfx/software/memsurface\.h",
                              r"gfx/software/swraster\.h"],
}

# Third-party headers (in "" or <>, or a FreeType macro include) and the only
# files that may include them: (header regex, file regex, what the rule says).
THIRD_PARTY = [
    (r"SDL2?/.*|SDL[^/]*\.h", r"platform/host/.*sdl.*",
     "SDL2 only in the SDL host's files under platform/host"),
    (r"ft2build\.h|freetype2?/.*|FT_[A-Z0-9_]+", r"platform/win/gdi_font[^/]*$",
     "FreeType only in the GDI font files (platform/win/gdi_font*)"),
    (r"(EGL|GL|GLES[0-9]*|KHR)/.*", r"platform/.*",
     "EGL and OpenGL headers only in the platform layer"),
    (r"lib(avcodec|avformat|avutil|swresample|swscale)/.*", r"platform/vfw/.*",
     "FFmpeg's headers only in the Video for Windows files under platform/vfw"),
    (r"(client|loader)/lobby[a-z]*\.h", r"net/gslobnet[^/]*",
     "the lobby's client and loader headers only in the online-lobby provider (net/gslobnet*)"),
]

# Known faults let through for now: (including file, included path, note).
# An entry matches one include line whatever its line number.
ALLOWED = [
]

# ---------------------------------------------------------------------------

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
INCLUDE_LINE = re.compile(r'^\s*#\s*include(?:_next)?\s*(?:"([^"]+)"|<([^>]+)>|([A-Za-z_][A-Za-z0-9_]*))')


def includes(path):
    """Yields (line number, included path, form) for each include line of the file;
    form is '"', '<' or 'macro'."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE_LINE.match(line)
            if m:
                quoted, angled, macro = m.groups()
                form = '"' if quoted else "<" if angled else "macro"
                yield number, quoted or angled or macro, form


def resolve(src, name, included, form):
    """The included path relative to src/, or None when it is not a file under
    src/. A quoted include is looked for next to the including file first, as
    the compiler does."""
    for base in (os.path.dirname(name), "") if form == '"' else ("",):
        candidate = os.path.normpath(os.path.join(base, included)).replace(os.sep, "/")
        if not candidate.startswith("../") and os.path.isfile(os.path.join(src, candidate)):
            return candidate
    return None


def layer_rank(folder):
    if folder in LAYERS:
        return LAYERS.index(folder)
    if folder in TOP_FOLDERS:
        return len(LAYERS)
    return None


def starts_with(path, prefix):
    return path.startswith(prefix) if prefix.endswith("/") else path == prefix


def faults_of_include(name, target):
    """The rules broken when src/<name> includes src/<target>: a list of texts."""
    mine, theirs = name.split("/"), target.split("/")
    faults = []
    if layer_rank(theirs[0]) is not None and layer_rank(mine[0]) < layer_rank(theirs[0]):
        faults.append(f"layer {mine[0]} must not include the higher layer {theirs[0]}")
    piece = WIRING_PIECE.fullmatch(name)
    if (piece and piece.group(1) in LAYERS and theirs[0] in LAYERS
            and LAYERS.index(piece.group(1)) < LAYERS.index(theirs[0])):
        faults.append(f"the wiring's piece of layer {piece.group(1)} must not include the higher layer {theirs[0]}")
    if mine[0] != theirs[0]:
        return faults
    layer = mine[0]
    # The sub-folder each file sits in; None for a file at the top of the layer.
    mine_sub = mine[1] if len(mine) > 2 else None
    theirs_sub = theirs[1] if len(theirs) > 2 else None
    siblings = SIBLINGS.get(layer, {})
    if (mine_sub in siblings and theirs_sub in siblings and mine_sub != theirs_sub
            and not any(starts_with(target, p) for p in siblings[mine_sub])):
        allowed = ", ".join(siblings[mine_sub]) or "nothing"
        faults.append(f"{layer}/{mine_sub} must not include {layer}/{theirs_sub} "
                      f"(of its siblings it may include: {allowed})")
    if layer in BACKEND_LAYERS and theirs_sub is not None and mine_sub != theirs_sub:
        if mine_sub is None:
            if not any(re.fullmatch(door, target) for door in BACKEND_DOORS.get(name, [])):
                faults.append(f"{layer}/ must not include its back end {layer}/{theirs_sub}")
        else:
            faults.append(f"back end {layer}/{mine_sub} must not include back end {layer}/{theirs_sub}")
    return faults


def check(root):
    """Returns (faults, stale allow-list entries); each fault is (file, line, include, rule)."""
    src = os.path.join(root, "src")
    faults, used = [], set()
    for directory, folders, files in os.walk(src):
        folders.sort()
        for file in sorted(files):
            if not file.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(directory, file)
            name = os.path.relpath(path, src).replace(os.sep, "/")
            if layer_rank(name.split("/")[0]) is None:
                folder = name.split("/")[0] if "/" in name else "src/"
                faults.append((name, 0, "", f"{folder} is not a layer: add it to LAYERS or TOP_FOLDERS"))
                continue
            for number, included, form in includes(path):
                rules = []
                for header, where, rule in THIRD_PARTY:
                    if re.fullmatch(header, included) and not re.fullmatch(where, name):
                        rules.append(rule)
                third_party = any(re.fullmatch(h, included) for h, _, _ in THIRD_PARTY)
                if form != "macro" and not third_party:
                    target = resolve(src, name, included, form)
                    if target is None:
                        if form == '"':
                            rules.append("a quoted include must name a file under src/")
                    else:
                        rules.extend(faults_of_include(name, target))
                        included = target
                for rule in rules:
                    entry = next((a for a in ALLOWED if a[0] == name and a[1] == included), None)
                    if entry:
                        used.add(entry)
                    else:
                        faults.append((name, number, included, rule))
    stale = [a for a in ALLOWED if a not in used]
    return faults, stale


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[1] if len(argv) == 2 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not os.path.isdir(os.path.join(root, "src")):
        print(f"check_layers: no src/ folder in {root}", file=sys.stderr)
        return 2
    faults, stale = check(root)
    for name, number, included, rule in faults:
        what = f' includes "{included}"' if included else ""
        print(f"src/{name}:{number}:{what}: {rule}")
    for name, included, note in stale:
        print(f"check_layers: note: allow-list entry no longer needed: {name} -> {included} ({note})")
    if faults:
        print(f"check_layers: {len(faults)} include(s) break the layer rules (table at the top of {__file__})")
        return 1
    print("check_layers: every include keeps to the layer rules")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
