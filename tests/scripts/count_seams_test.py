#!/usr/bin/env python3
"""Tests of scripts/count_seams.py on a small tree: three layers (app, world,
game), a hook table of the shell filled by the wiring, the command dispatcher
and its callers, one site of each way of handing in a stand-in."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "count_seams.py")

CHECKER = 'LAYERS = ["app", "world", "game"]\nTOP_FOLDERS = ["wiring"]\n'

TREE = {
    "app/hooks.h": """
        struct AppHooks {
            const char* (*LakeName)() = KV_HOOK_REQUIRED(AppHooks, LakeName);
            void (*Open)(int screen) = KV_HOOK_REQUIRED(AppHooks, Open);
            void (*Close)() = KV_HOOK_REQUIRED(AppHooks, Close);
            const char* (*PlayerName)() = KV_HOOK_REQUIRED(AppHooks, PlayerName);
            void (*Unused)() = KV_HOOK_REQUIRED(AppHooks, Unused);
            void (*Command)(CommandId command) = KV_HOOK_REQUIRED(AppHooks, Command);
        };
        extern AppHooks gAppHooks;
        """,
    "app/hooks.cpp": """
        #include "app/hooks.h"
        AppHooks gAppHooks;
        KV_HOOK_TABLE(AppHooks, gAppHooks, LakeName, Open, Close, PlayerName, Unused, Command);
        // The library's setter, handing in a table its caller filled: no
        // write of its own (its callers' are).
        void SetAppHooks(const AppHooks& hooks) { gAppHooks = hooks; }
        """,
    # A table of pointers not registered, filled and called in its own layer:
    # no call up.
    "app/edge.h": """
        struct Edge { void (*collect)(int point) = nullptr; };
        extern Edge gEdge;
        """,
    "app/edge.cpp": """
        Edge gEdge;
        void CollectHere(int point) {}
        void Connect() { gEdge.collect = CollectHere; }
        void Walk() { if (gEdge.collect) gEdge.collect(1); }
        """,
    # The dispatcher, and the shell's own calls up (not counted: app is no
    # layer above app).
    "app/commands.cpp": """
        void Execute(CommandId id, bool menu) {}
        void ExecuteCommand(CommandId id) { Execute(id, false); }
        void Step() { gAppHooks.Open(1); ExecuteCommand(CommandId::kPause); }
        """,
    "world/lake.h": """
        namespace world {
        const char* LakeName();
        void OpenScreen(int screen);
        namespace app_hooks {
        const char* LakeName();
        void Open(int screen);
        void Close();
        }
        class LakeParts {
        public:
            virtual ~LakeParts() = default;
            virtual void Draw() const;
        };
        class GameParts final : public LakeParts {};
        bool Enter(const char* path, const GameParts& parts);
        bool Enter(const char* path, const LakeParts& parts);
        class Screens {
        public:
            virtual void Open() const = 0;
        };
        template <class F>
        decltype(auto) WithScreens(const Screens* standIn, F&& f) { return f(*standIn); }
        template <class F>
        decltype(auto) WithLakeParts(F&& f) { return f(GameParts()); }
        class Maker {
        public:
            virtual void Make() = 0;
        };
        class Game {
        public:
            virtual void Command(CommandId command);
        };
        // A stand-in's base: the game's answer, handed in by reference.
        class Water {
        public:
            virtual ~Water() = default;
            virtual int Depth() const;
        };
        int DepthAt(const Water& water);
        // Not stand-ins: a class no test derives from, one with state of its
        // own, one derived from another, and a pointer to a class without
        // virtual members.
        class Shape {
        public:
            virtual void Draw() const;
        };
        void Paint(const Shape& shape);
        class Fish {
        public:
            virtual void Swim();
            int weight = 0;
        };
        void Land(Fish& fish);
        class Bass : public Shape {
        public:
            virtual void Draw() const override;
        };
        void Cook(const Bass& bass);
        struct Config { int depth = 0; };
        Config* gConfig = &gDefaultConfig;
        // The program's state, set by a function: no stand-in.
        void UseConfig(Config* config) { gConfig = config; }
        // A pointer to a function that starts empty: no answer swapped.
        struct Probe { float (*depthAt)(float x, float y) = nullptr; };
        }
        """,
    "world/lake.cpp": """
        namespace world {
        const char* LakeName() { return "Sample"; }
        void OpenScreen(int screen) {}
        namespace app_hooks {
        // One statement passing on what it is given: the wiring could name OpenScreen.
        void Open(int screen) { OpenScreen(screen); }
        const char* LakeName() { return ::world::LakeName(); }
        void Close() {
            OpenScreen(0);
            OpenScreen(1);
        }
        }
        template <class Parts>
        bool EnterWith(const char* path, const Parts& parts) { return true; }
        bool Enter(const char* path, const GameParts& parts) { return EnterWith(path, parts); }
        bool Enter(const char* path, const LakeParts& parts) { return EnterWith(path, parts); }
        void Game::Command(CommandId command) { ExecuteCommand(command); }
        Maker* gMaker = &gPlainMaker;
        // The program's state, which other files set: no seam.
        Game* gCurrentGame = &gTheGame;
        void Frame(Game* game_) {
            // A call of the world's own answer through the shell's table.
            const char* name = gAppHooks.LakeName();
            WithLakeParts([](const auto& parts) { parts.Draw(); });
            if (name) WithLakeParts([](const auto& parts) { parts.Draw(); });
            WithScreens(nullptr, [](const auto& s) { s.Open(); });
            ExecuteCommand(CommandId::kWeighIn);
            game_->Command(CommandId::kPause);
            gAppHooks.Command(CommandId::kLiveWell);
        }
        const char* PlayerName() { return gPlayer.name; }
        // A message that is no command.
        void Quit() { win::PostMessageA(gApp.mainWindow, win::WM_CLOSE, 0, 0); }
        }
        """,
    "game/top.cpp": """
        // The game's top: its calls of the dispatcher are its own.
        void Main() { ExecuteCommand(CommandId::kQuickFish); gAppHooks.Close(); world::gCurrentGame = nullptr; }
        """,
    "world/worldhooks_install.h": "",
    "../tests/world/fakes.h": "struct FakeWater : world::Water { int Depth() const override; };\n"
                              "struct TestFish : public world::Fish {};\n"
                              "struct TestBass : world::Bass {};\n",
    "wiring/wire.cpp": """
        namespace wiring {
        void Wire() {
            gAppHooks.LakeName = world::app_hooks::LakeName;
            gAppHooks.Open = world::app_hooks::Open;
            gAppHooks.Close = world::app_hooks::Close;
            gAppHooks.PlayerName = world::PlayerName;
            gAppHooks.Unused = world::app_hooks::Close;
            gAppHooks.Command = ExecuteCommand;
        }
        }
        """,
}

EXPECTED = {
    "entries": 6,
    "registered entries": 6,
    "entries written outside src/wiring": 0,
    "entries of the shell's tables": 6,
    # world's gAppHooks.LakeName() answered in world and its Command()
    # answered in app; the game's Close(), answered in world below it.
    "table calls within a layer or downward": 3,
    "entries no code calls": 2,  # PlayerName, Unused
    # world's direct call, its calls through Game::Command and through the
    # entry the dispatcher answers, and the game's (the dispatcher is app's);
    # not app's own.
    "ExecuteCommand calls from layers above app": 4,
    "idiom 1 (a virtual base handed in by reference)": 1,  # Water
    "idiom 2 (final Game... subclasses, paired overloads, templates)": 3,  # class, overload, template
    "idiom 3 (With...(standIn, f) dispatchers and their calls)": 2,
    "idiom 4 (With...(f) dispatchers over a stand-in kept in a global, and their calls)": 3,
    "idiom 5 (global seam pointers)": 1,
    "stand-in idioms": 5,
    "wiring lines": 6,
    "one-line adapters in the wiring": 2,  # LakeName and Open; Close has two statements
    "adapters that only pass on": 2,
    "*_install files": 1,
    "questions asked by more than one entry": 1,  # Close answers Close and Unused
    # world::app_hooks is defined in world/lake.cpp, no ..._answers file;
    # each of its functions fills an entry.
    "answers outside _answers files": 1,
    "answer functions with no entry": 0,
    # The forms beside the registry: none in the small tree (each is planted
    # below).
    "whole-table writes": 0,
    "unregistered tables called upward": 0,
    "commands posted to the window from layers above app": 0,
    "hooks set outside the registry": 0,
    "function-pointer members that start at a function": 0,
}

# Each form of a seam planted in a copy of the small tree: (what, {file: text
# added}, the figures that change, a line the --list output then shows).
WHOLE = "whole-table writes"
OUTSIDE = "entries written outside src/wiring"
UNREGISTERED = "unregistered tables called upward"
POSTED = "commands posted to the window from layers above app"
LOOSE = "hooks set outside the registry"
MEMBERS = "function-pointer members that start at a function"
HOMES = "answers outside _answers files"
NO_ENTRY = "answer functions with no entry"
PLANTED = [
    ("an entry written through a pointer",
     {"world/planted.cpp": "void Patch() { AppHooks* hooks = &gAppHooks; hooks->Open = world::OpenScreen; }"},
     {OUTSIDE: 1}, "AppHooks.Open  src/world/planted.cpp:1"),
    ("an entry written through a dereferenced pointer",
     {"world/planted.cpp": "void Patch(AppHooks* hooks) { (*hooks).Close = nullptr; }"},
     {OUTSIDE: 1}, "AppHooks.Close  src/world/planted.cpp:1"),
    ("an entry written through the table's address",
     {"world/planted.cpp": "void Patch() { (&gAppHooks)->Close = nullptr; }"},
     {OUTSIDE: 1}, "AppHooks.Close  src/world/planted.cpp:1"),
    ("an entry written through a function that returns the table",
     {"app/planted.cpp": "AppHooks& Hooks() { return gAppHooks; }",
      "world/planted.cpp": "void Patch() { Hooks().Close = nullptr; }"},
     {OUTSIDE: 1}, "AppHooks.Close  src/world/planted.cpp:1"),
    ("a whole-table reset",
     {"world/planted.cpp": "void Reset() { gAppHooks = AppHooks{}; }"},
     {WHOLE: 1}, "AppHooks  src/world/planted.cpp:1  gAppHooks = AppHooks{};"),
    ("a whole table written through a reference",
     {"world/planted.cpp": "void Reset() {\n    AppHooks& hooks = gAppHooks;\n    hooks = {};\n}"},
     {WHOLE: 1}, "AppHooks  src/world/planted.cpp:3  hooks = {};"),
    ("a whole table written through a pointer",
     {"world/planted.cpp": "void Reset(AppHooks* hooks) { *hooks = AppHooks{}; }"},
     {WHOLE: 1}, "AppHooks  src/world/planted.cpp:1  *hooks = AppHooks{};"),
    ("a table exchanged for another",
     {"world/planted.cpp": "AppHooks Reset() { return std::exchange(gAppHooks, AppHooks{}); }"},
     {WHOLE: 1}, "AppHooks  src/world/planted.cpp:1  std::exchange(gAppHooks, AppHooks{});"),
    ("a table cleared byte by byte",
     {"world/planted.cpp": "void Clear() { std::memset(&gAppHooks, 0, sizeof gAppHooks); }"},
     {WHOLE: 1}, "AppHooks  src/world/planted.cpp:1  std::memset(&gAppHooks, 0, sizeof gAppHooks);"),
    ("the table's setter called outside the wiring",
     {"world/planted.cpp": "void Restore(const AppHooks& saved) { SetAppHooks(saved); }"},
     {WHOLE: 1}, "AppHooks  src/world/planted.cpp:1  SetAppHooks(  (a setter of the whole table)"),
    ("an unregistered table that a layer above fills",
     {"world/planted.cpp": "namespace world {\nvoid Hook() { gEdge.collect = OpenScreen; }\n}"},
     {UNREGISTERED: 1},
     "Edge.collect (a table of app) = OpenScreen, answered in world  [src/world/planted.cpp:2]"),
    ("an unregistered table filled above through a reference bound to it",
     {"world/planted.cpp": "void Hook() {\n    Edge& edge = gEdge;\n    edge.collect = [](int) {};\n}"},
     {UNREGISTERED: 1}, "Edge.collect (a table of app) = [](int) {}, answered in world  [src/world/planted.cpp:3]"),
    ("a global stand-in pointer set by a setter",
     {"app/sounds.h": "class Sounds {\npublic:\n    virtual void Play(int id) = 0;\n};",
      "app/sounds.cpp": "namespace {\nSounds* installed = nullptr;\n}\n"
                        "Sounds* SetSounds(Sounds* sounds) { return std::exchange(installed, sounds); }"},
     {LOOSE: 1}, "installed (Sounds*, src/app/sounds.cpp:2): set by SetSounds  [src/app/sounds.cpp:4]"),
    ("a pointer to a function set by a setter",
     {"app/cursor.cpp": "using CursorHook = void (*)(int kind);\nnamespace {\nCursorHook gCursor = nullptr;\n}\n"
                        "void SetCursorHook(CursorHook hook) { gCursor = hook ? hook : nullptr; }"},
     {LOOSE: 1}, "gCursor (function pointer, src/app/cursor.cpp:3): set by SetCursorHook  [src/app/cursor.cpp:5]"),
    ("a pointer to a function that a layer above sets",
     {"app/loop.h": "extern void (*gUpdate)(int flags);",
      "app/loop.cpp": "void (*gUpdate)(int flags) = nullptr;",
      "game/start.cpp": "void Step(int flags) {}\nvoid Start() { gUpdate = Step; }"},
     {LOOSE: 1}, "gUpdate (function pointer, src/app/loop.cpp:1): set to Step  [src/game/start.cpp:2]"),
    ("a member that starts at the game's answer",
     {"world/finder.h": "namespace world {\nstruct Finder {\n    float (*depthAt)(float x, float y) = world::Depth;\n};\n}"},
     {MEMBERS: 1}, "world::Finder::depthAt = world::Depth (member)  [src/world/finder.h:3]"),
    ("a constructor's parameter that starts at the game's answer",
     {"app/pad.h": "class Pad {\npublic:\n    explicit Pad(void (*execute)(CommandId) = ExecuteCommand);\n"
                   "private:\n    void (*execute_)(CommandId);\n};"},
     {MEMBERS: 1}, "Pad::execute = ExecuteCommand (its constructor's parameter)  [src/app/pad.h:3]"),
    ("a command posted to the window",
     {"world/planted.cpp": "void Lost() { win::PostMessageA(gApp.mainWindow, win::WM_COMMAND, 7, 0); }"},
     {POSTED: 1}, "src/world/planted.cpp:1  win::PostMessageA("),
    ("a command sent to the window among other statements",
     {"world/planted.cpp": "void Lost() {\n    Log();\n    SendMessageA(gApp.mainWindow, WM_COMMAND, 7, 0);\n}"},
     {POSTED: 1}, "src/world/planted.cpp:3  SendMessageA("),
    ("commands posted through a method that posts",
     {"world/planted.cpp": "class Net {\npublic:\n    void Post(CommandId command);\n};\n"
                           "void Net::Post(CommandId command) {\n"
                           "    win::PostMessageA(gApp.mainWindow, win::WM_COMMAND, CommandNumber(command), 0);\n}\n"
                           "void Drop(Net& net) {\n    net.Post(CommandId::kLost);\n    net.Post(CommandId::kDayOver);\n}"},
     {POSTED: 2}, "src/world/planted.cpp:10  Post("),
    ("a function in an answer namespace that no wiring line names, in an _answers file",
     {"world/spare_answers.cpp": "namespace world {\nnamespace app_hooks {\nvoid Spare() {}\n}\n}"},
     {NO_ENTRY: 1}, "world::app_hooks::Spare  [src/world/spare_answers.cpp:3]"),
    ("an answer defined in its owner's file",
     {"world/boat.cpp": "namespace world {\nnamespace boat_env {\nint Speed() { return 0; }\n}\n}"},
     {HOMES: 2, NO_ENTRY: 1}, "src/world/boat.cpp: Speed"),
]


def line_of(text, needle):
    """The line number of the needle in the fixture's text."""
    return text[:text.index(needle)].count("\n") + 1


def write_tree(root, files):
    for name, text in files.items():
        path = os.path.join(root, "src", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    os.makedirs(os.path.join(root, "scripts"), exist_ok=True)
    with open(os.path.join(root, "scripts", "check_layers.py"), "w") as f:
        f.write(CHECKER)
    os.makedirs(os.path.join(root, "tests"), exist_ok=True)


def run(root, *flags):
    return subprocess.run([sys.executable, SCRIPT, root, *flags], capture_output=True, text=True)


def figures(output):
    found = {}
    for line in output.splitlines():
        if line.startswith("            "):
            continue
        value, rest = line.split(None, 1)
        found[rest.split(": ", 1)[0]] = int(value)
    return found


class CountSeamsTest(unittest.TestCase):
    def test_each_figure_counts_its_sites_in_the_small_tree(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, TREE)
            result = run(root)
            self.assertEqual(result.returncode, 0, result.stderr)
            got = figures(result.stdout)
            for name, value in EXPECTED.items():
                with self.subTest(figure=name):
                    self.assertEqual(got.get(name), value)

    def test_the_list_names_the_sites_counted(self):
        lake = TREE["world/lake.cpp"]
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, TREE)
            out = run(root, "--list").stdout
            for site in (f"AppHooks.LakeName  src/world/lake.cpp:{line_of(lake, 'gAppHooks.LakeName')}, answered in world",
                         f"src/world/lake.cpp:{line_of(lake, 'ExecuteCommand(CommandId::kWeighIn')}  ExecuteCommand(",
                         f"src/world/lake.cpp:{line_of(lake, 'game_->Command')}  ->Command(",
                         f"src/world/lake.cpp:{line_of(lake, 'gAppHooks.Command')}  gAppHooks.Command(",
                         "AppHooks.Open = world::app_hooks::Open  -> could name world::OpenScreen",
                         "AppHooks.LakeName = world::app_hooks::LakeName  -> could name world::LakeName",
                         "world::app_hooks::Close: AppHooks.Close, AppHooks.Unused",
                         "world::Water  [src/world/lake.h:"):
                with self.subTest(site=site):
                    self.assertIn(site, out)

    def test_a_changed_tree_changes_only_its_figures(self):
        # (file, text replaced, its replacement, the figures that change).
        dispatcher = "void ExecuteCommand(CommandId id) { Execute(id, false); }"
        cases = [
            ("the world's table call made plain", "world/lake.cpp", "gAppHooks.LakeName()", "LakeName()",
             {"table calls within a layer or downward": 2, "entries no code calls": 3}),
            # Above the world's calls, the dispatcher's own layer no longer
            # counts, and the world's entry of it calls up.
            ("the dispatcher moved to the game", "app/commands.cpp", dispatcher, "",
             {"ExecuteCommand calls from layers above app": 3, "table calls within a layer or downward": 2}),
            ("the stand-in pointer handed in as a reference", "world/lake.cpp", "Maker* gMaker = &gPlainMaker;", "",
             {"idiom 5 (global seam pointers)": 0, "stand-in idioms": 4}),
        ]
        for what, name, old, new, changed in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                files = dict(TREE)
                self.assertIn(old, files[name])
                files[name] = files[name].replace(old, new)
                if old == dispatcher:
                    files["game/top.cpp"] += dispatcher + "\n"
                write_tree(root, files)
                got = figures(run(root).stdout)
                for figure, value in {**EXPECTED, **changed}.items():
                    self.assertEqual(got.get(figure), value, figure)

    def test_answers_moved_to_an_answers_file_leave_no_owner_file_counted(self):
        with tempfile.TemporaryDirectory() as root:
            files = dict(TREE)
            files["world/lake_answers.cpp"] = files.pop("world/lake.cpp")
            write_tree(root, files)
            got = figures(run(root).stdout)
            for figure, value in {**EXPECTED, HOMES: 0}.items():
                self.assertEqual(got.get(figure), value, figure)

    def test_each_planted_form_changes_its_figures(self):
        for what, planted, changed, listed in PLANTED:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                files = dict(TREE)
                for name, text in planted.items():
                    files[name] = files.get(name, "") + text + "\n"
                write_tree(root, files)
                result = run(root, "--list")
                self.assertEqual(result.returncode, 0, result.stderr)
                got = figures(result.stdout)
                for figure, value in {**EXPECTED, **changed}.items():
                    self.assertEqual(got.get(figure), value, figure)
                self.assertIn(listed, result.stdout)

    def test_a_bad_command_line_is_refused(self):
        for args in (["--nonsense"], ["a", "b"], ["/nonexistent-root"]):
            with self.subTest(args=args):
                self.assertEqual(run(*args).returncode, 2)


if __name__ == "__main__":
    unittest.main()
