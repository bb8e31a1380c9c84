#!/usr/bin/env python3
"""Tests of scripts/check_layers.py: small source trees built in a temporary
folder, each with one planted fault, and a clean tree that must pass."""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

# A tree that keeps every rule, with one include of each kind the rules allow.
CLEAN_TREE = {
    "platform/basetypes.h": "",
    "platform/host/host.h": '#include "platform/basetypes.h"\n',
    "platform/host/host_sdl.h": "#include <SDL.h>\n",
    "platform/host/host_sdl.cpp": '#include "SDL_events.h"\n#include "platform/host/host_sdl.h"\n',
    "platform/win/types.h": "",
    "platform/win/user.cpp": '#include "platform/host/host.h"\n#include "types.h"\n#include <vector>\n',
    "platform/win/gdi_font.cpp": "#include <ft2build.h>\n#include FT_FREETYPE_H\n",
    "platform/ddraw/ddraw.h": '#include "platform/win/types.h"\n',
    "platform/ddraw/ddraw.cpp": '#include "ddraw.h"\n#include "platform/host/host.h"\n',
    "platform/mm/joystick.h": '#include "platform/win/types.h"\n',
    "platform/d3d/d3d.h": '#include "platform/ddraw/ddraw.h"\n#include "platform/win/types.h"\n',
    "platform/d3d/d3d.cpp": '#include "d3d.h"\n#include "platform/ddraw/ddraw.cpp"\n#include "platform/host/host.h"\n',
    "platform/mm/joystick.cpp": '#include "platform/mm/joystick.h"\n#include "platform/host/host.h"\n',
    "base/memory.h": '#include "platform/win/types.h"\n',
    "core/stream.h": '#include "base/memory.h"\n',
    "applib/app.cpp": '#include "core/stream.h"\n#include "platform/host/host.h"\n#include <unistd.h>\n',
    "gfx/device.h": '#include "applib/app.h"\n',
    "applib/app.h": "",
    "gfx/software/swdevice.cpp": '#include "gfx/device.h"\n#include "gfx/software/swraster.h"\n',
    "gfx/software/swraster.h": "",
    "gfx/opengl/gldevice.cpp": '#include "gfx/device.h"\n',
    "gfx/opengl/ogldevice.h": "",
    "gfx/opengl/oglcalls.h": "",
    "gfx/devicemanager.cpp": '#include "gfx/opengl/ogldevice.h"\n#include "software/swraster.h"\n',
    "main/main.h": "",
    "main/main.cpp": '#include "main.h"\n#include "gfx/device.h"\n',
    "wiring/answers.h": "",
    "wiring/gfx_answers.cpp": '#include "wiring/answers.h"\n#include "gfx/device.h"\n#include "applib/app.h"\n',
    "wiring/wiregame.cpp": '#include "wiring/answers.h"\n#include "main/main.h"\n',
}

# (what is planted, file, its text, where the fault is reported, the rule it names).
FAULTS = [
    ("upward include", "core/volume.cpp", '#include "platform/basetypes.h"\n#include "applib/app.h"\n',
     "src/core/volume.cpp:2:", "higher layer applib"),
    ("upward include to the top", "gfx/device.cpp", '#include "main/main.h"\n',
     "src/gfx/device.cpp:1:", "higher layer main"),
    ("host includes win", "platform/host/host.cpp", '#include "platform/win/types.h"\n',
     "src/platform/host/host.cpp:1:", "platform/host must not include platform/win"),
    ("host includes ddraw", "platform/host/host_start.cpp", '\n#include "platform/ddraw/ddraw.h"\n',
     "src/platform/host/host_start.cpp:2:", "platform/host must not include platform/ddraw"),
    ("win includes a host file past the seam", "platform/win/window.cpp", '#include "platform/host/host_sdl.h"\n',
     "src/platform/win/window.cpp:1:", "platform/win must not include platform/host"),
    ("ddraw includes mm", "platform/ddraw/surface.cpp", '#include "platform/mm/joystick.h"\n',
     "src/platform/ddraw/surface.cpp:1:", "platform/ddraw must not include platform/mm"),
    ("ddraw includes d3d", "platform/ddraw/surface.cpp", '#include "platform/d3d/d3d.h"\n',
     "src/platform/ddraw/surface.cpp:1:", "platform/ddraw must not include platform/d3d"),
    ("d3d includes mm", "platform/d3d/device.cpp", '#include "platform/mm/joystick.h"\n',
     "src/platform/d3d/device.cpp:1:", "platform/d3d must not include platform/mm"),
    ("d3d includes a host file past the seam", "platform/d3d/device.cpp", '#include "platform/host/host_sdl.h"\n',
     "src/platform/d3d/device.cpp:1:", "platform/d3d must not include platform/host"),
    ("gfx includes a back end", "gfx/surface.cpp", '#include "gfx/software/swraster.h"\n',
     "src/gfx/surface.cpp:1:", "gfx/ must not include its back end gfx/software"),
    ("device manager includes a back end's inner header", "gfx/devicemanager.cpp",
     '#include "gfx/opengl/ogldevice.h"\n#include "gfx/opengl/oglcalls.h"\n',
     "src/gfx/devicemanager.cpp:2:", "gfx/ must not include its back end gfx/opengl"),
    ("another top file includes a device header", "gfx/surface.cpp", '#include "gfx/opengl/ogldevice.h"\n',
     "src/gfx/surface.cpp:1:", "gfx/ must not include its back end gfx/opengl"),
    ("back ends include each other", "gfx/opengl/gltex.cpp", '#include "../software/swraster.h"\n',
     "src/gfx/opengl/gltex.cpp:1:", "back end gfx/opengl must not include back end gfx/software"),
    ("SDL above the platform", "applib/window.cpp", "#include <SDL2/SDL.h>\n",
     "src/applib/window.cpp:1:", "SDL2 only"),
    ("SDL in the Win32 layer", "platform/win/input.cpp", '#include "SDL_events.h"\n',
     "src/platform/win/input.cpp:1:", "SDL2 only"),
    ("FreeType outside the font files", "platform/win/gdi.cpp", "#include FT_FREETYPE_H\n",
     "src/platform/win/gdi.cpp:1:", "FreeType only"),
    ("OpenGL above the platform", "gfx/opengl/glcalls.cpp", "#include <GL/gl.h>\n",
     "src/gfx/opengl/glcalls.cpp:1:", "EGL and OpenGL headers only"),
    ("angled include of a higher layer", "base/strings.cpp", "#include <core/stream.h>\n",
     "src/base/strings.cpp:1:", "higher layer core"),
    ("quoted include from outside src", "applib/font.cpp", '#include "font/gsf_writer.h"\n',
     "src/applib/font.cpp:1:", "must name a file under src/"),
    ("a wiring piece includes a layer above its own", "wiring/applib_answers.cpp",
     '#include "wiring/answers.h"\n#include "core/stream.h"\n#include "gfx/device.h"\n',
     "src/wiring/applib_answers.cpp:3:", "the wiring's piece of layer applib must not include the higher layer gfx"),
    ("folder that is not a layer", "tools/writer.cpp", "",
     "src/tools/writer.cpp:0:", "tools is not a layer"),
]


def build_tree(root, files):
    for name, text in files.items():
        path = os.path.join(root, "src", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def run_script(root):
    result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def load_module():
    found = importlib.util.spec_from_file_location("check_layers", SCRIPT)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            build_tree(root, CLEAN_TREE)
            status, output = run_script(root)
            self.assertEqual(status, 0, output)

    def test_each_planted_fault_fails_with_its_place(self):
        for what, name, text, place, rule in FAULTS:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                build_tree(root, {**CLEAN_TREE, name: text})
                status, output = run_script(root)
                self.assertEqual(status, 1, output)
                # The planted line, and only it, is reported, with its rule.
                reported = [line for line in output.splitlines() if line.startswith("src/")]
                self.assertEqual(len(reported), 1, output)
                self.assertTrue(reported[0].startswith(place), output)
                self.assertIn(rule, reported[0])

    def test_allow_list_lets_a_known_fault_through_and_notes_stale_entries(self):
        module = load_module()
        planted = {**CLEAN_TREE, "platform/host/host_start.cpp": '#include "platform/win/types.h"\n'}
        with tempfile.TemporaryDirectory() as root:
            build_tree(root, planted)
            module.ALLOWED = []
            faults, stale = module.check(root)
            self.assertEqual([(f[0], f[1], f[2]) for f in faults],
                             [("platform/host/host_start.cpp", 1, "platform/win/types.h")])

            known = ("platform/host/host_start.cpp", "platform/win/types.h", "host rework")
            gone = ("platform/host/host_layer.h", "platform/win/types.h", "host rework")
            module.ALLOWED = [known, gone]
            faults, stale = module.check(root)
            self.assertEqual(faults, [])
            self.assertEqual(stale, [gone])

    def test_bad_command_line_or_missing_src(self):
        with tempfile.TemporaryDirectory() as root:
            status, output = run_script(root)
            self.assertEqual(status, 2, output)
            self.assertIn("no src/ folder", output)


if __name__ == "__main__":
    unittest.main()
