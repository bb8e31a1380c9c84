// Program loops: every frame is four steps of the current loop (begin the
// frame, update, draw the controls that need it, present). The front-end
// loop, the modal-dialog loop and the main loop that runs the current loop's
// steps until the quit flag is set.
#pragma once

#include "app/shellmedia.h"
#include "applib/palette.h"
#include "platform/basetypes.h"
#include "platform/win/user.h"

// The rate the main loop begins its frames with: at most 20 frames a second
// (a 50 ms frame period) while the frame-rate cap is on.
inline constexpr i32 MAINLOOP_RATE = 20;
// The lake record's integrity field after a checksum mismatch.
inline constexpr i32 LAKEDATA_CORRUPTED = 1234321;
// A queued key entry with this bit is a key press (virtual-key code in the
// low 30 bits); without it, a typed character.
inline constexpr u32 KEYQUEUE_PRESS = 0x80000000u;
// With KEYQUEUE_PRESS: the key was pressed with Alt held, and is latched with
// Alt among its modifiers whether Alt is still down at its turn or not.
inline constexpr u32 KEYQUEUE_ALT = 0x40000000u;
// Without KEYQUEUE_PRESS: a mouse message held in its turn behind the keys
// typed before it (the first of the main window's held mouse messages).
inline constexpr u32 KEYQUEUE_HELD = 0x40000000u;

// Each loop is made with the shell media its frames use (the program's loops
// the game's own, a test's loop its stand-in); the caller keeps them alive.
class ProgramLoop {
public:
    // The whole record cleared: the palette is 256 zero entries, nothing pending.
    explicit ProgramLoop(const ShellMedia& media = GameShellMedia());
    ProgramLoop(const ProgramLoop&) = delete;
    ProgramLoop& operator=(const ProgramLoop&) = delete;
    virtual ~ProgramLoop() = default;

    // ---- the four steps, in order ------------------------------------------------------
    // Messages (waiting for the frame's deadline: 1000 / rate ms after the
    // previous one while the frame-rate cap is on and rate is not 0), the
    // corrupted-data watch, one queued key, the input snapshot, the joystick,
    // the control panel and the default cursor.
    virtual void BeginFrame(i32 rate);
    // Music and sound, the hotspots' mouse pass, tool tips, the library's
    // random generator.
    virtual void Update();
    // Draws every hotspot with a pending redraw.
    virtual void DrawHotspots();
    // Applies a pending palette, flushes the buffers' dirty rectangles and
    // refreshes the cursor.
    virtual void Present();

    // The four steps of this loop with the rate; 1.
    i32 RunFrame(i32 rate);
    // Null cancels a pending palette. Otherwise the palette (the caller's) is
    // copied into the loop and on into the program palette, and the next
    // Present applies it.
    void SetPalette(const GSPalette* palette);

    // The music, sound set-up and joystick this loop's frames use.
    virtual const ShellMedia& Media() const { return media_; }

    bool palettePending;
    GSPalette palette;

private:
    const ShellMedia& media_;
};

// The front-end loop: the main window's step and the interface frame step
// come first in Update (then Alt+Enter toggles full screen); Present brackets
// the base present in a 3D frame.
class MainProgramLoop : public ProgramLoop {
public:
    using ProgramLoop::ProgramLoop;
    void Update() override;
    void Present() override;
};

// The loop a modal dialog runs itself: hotspots from the library's last
// interface id up take the mouse, a nested dialog that just closed does not end
// this one, and Present draws the screen through the current loop. Its
// frames use the media of the loop it runs over (CurrentLoop), its own
// only when it is current itself or none is.
class DialogProgramLoop : public MainProgramLoop {
public:
    using MainProgramLoop::MainProgramLoop;
    // UpdateFrom the library's last interface id.
    void Update() override;
    // Update with only the hotspot groups from lowestGroup up taking the
    // mouse (UINT32_MAX: none).
    void UpdateFrom(u32 lowestGroup);
    void Present() override;
    const ShellMedia& Media() const override;
};

// The two loop objects of the whole run.
extern MainProgramLoop gMainProgramLoop;
extern DialogProgramLoop gDialogProgramLoop;
// The loop whose steps the main loop runs; starts as gMainProgramLoop. Never
// null while the main loop runs.
extern ProgramLoop* CurrentLoop;
// The shell media of the running loop (CurrentLoop's; the game's own while no
// loop is set): what the commands, the preferences, start-up, the window
// procedure and the screens play through.
const ShellMedia& RunningMedia();

// Queues a key event for replay, one per frame (KEYQUEUE_PRESS | code, or a
// character); beyond KEYQUEUE_LIMIT waiting events the new one is dropped.
inline constexpr u32 KEYQUEUE_LIMIT = 64;
void QueueKeyEvent(u32 entry);
// Key events still to replay (held mouse messages included).
i32 QueuedKeyEvents();
// An accelerator's chord (Alt+Enter) became its command as it came, ahead of
// the keys queued before it: its Alt, when it is the last key still waiting,
// is taken back so that it does not open the menu bar after the command.
void DropQueuedChordAlt();
// A mouse message from the player's hand (a move, press, release or double
// click, over a window's client area or frame) that comes while typed
// characters still wait for their frames is queued behind them and handed to
// the input handler in its turn, a frame of its own: typed, then OK clicked
// at once, every letter reaches the field before the pointer comes onto OK
// (where the focus follows it) and before the click. Moves one after another
// are one. True when it was held. The game's own moves of the pointer
// (wParam 0x8000), and a hand's when no character waits (an arrow held on the
// water), go at once.
bool HoldMouseBehindKeys(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Drops the queued keys and the mouse messages held behind them.
void DropQueuedKeys();
// The frame-rate cap (on at start).
bool FrameRateCapOn();

// Runs BeginFrame (MAINLOOP_RATE), Update, DrawHotspots and Present of
// CurrentLoop until `quit` (the main window's quit flag) is non-zero; CurrentLoop is read again before each
// step, so a step that installs another loop hands the very next step to it.
void RunMainLoop(const i32& quit);

// One Present and one BeginFrame (rate 0) of CurrentLoop.
void RefreshScreen();
// What a command does before it acts: an open list of the program menu was
// drawn over what the command opens, so the lists close and the screen is
// shown afresh. Nothing while the menu is not active.
void CloseProgramMenuLists();

// Back to the state at program start: the cap on, the corrupted-data count
// 0, the key queue empty, both loops cleared and CurrentLoop the front-end
// loop (tests).
void ResetProgramLoops();
