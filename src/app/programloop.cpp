// Program loops and the main loop.
#include "app/programloop.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/dialogstate.h"
#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/shellmedia.h"
#include "app/startup.h"
#include "app/tooltips.h"
#include "applib/app.h"
#include "applib/buffer.h"
#include "applib/dirty.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "applib/sessionfacts.h"
#include "applib/settings.h"
#include "base/damage.h"
#include "base/random.h"
#include "engine3d/buffer3d.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"
#include "sound/sound.h"

MainProgramLoop gMainProgramLoop;
DialogProgramLoop gDialogProgramLoop;
ProgramLoop* CurrentLoop = &gMainProgramLoop;

namespace {

struct LoopState {
    bool frameRateCap = true;
    i32 corruptFrames = 0;       // frames seen with a corrupted lake record; never reset
    i32 lastDialogDepth = 0;     // DialogDepth at the dialog loop's previous update
    u32 menuKey = 0;             // the key code of a key-down replayed while the program menu was open
    bool replayingMouse = false;  // a held mouse message is being handed to the input handler
};
LoopState g_state;

bool IsMouseMessage(win::UINT message) {
    return (message >= win::WM_MOUSEMOVE && message <= win::WM_MBUTTONDBLCLK) ||
           (message >= win::WM_NCMOUSEMOVE && message <= win::WM_NCMBUTTONDBLCLK);
}
bool IsMove(win::UINT message) { return message == win::WM_MOUSEMOVE || message == win::WM_NCMOUSEMOVE; }

// Whether a typed character, or a mouse message held behind one, waits in
// the queue.
bool TypingWaits() {
    const std::vector<u32>& queue = gMainGlobals.keyQueue;
    return std::any_of(queue.begin(), queue.end(), [](u32 entry) { return (entry & KEYQUEUE_PRESS) == 0; });
}

// The first held mouse message to the input handler: false when its window
// has gone meanwhile (the keys before it closed the dialog it was over), and
// the message with it.
bool ReplayHeldMouse() {
    std::deque<MainWindowGlobals::HeldMouse>& held = gMainGlobals.heldMouse;
    if (held.empty()) return false;
    const MainWindowGlobals::HeldMouse m = held.front();
    held.pop_front();
    if (!win::IsWindow(m.window)) return false;
    g_state.replayingMouse = true;
    ProcessInputMessage(m.window, m.message, m.wParam, m.lParam);
    g_state.replayingMouse = false;
    return true;
}

// Whether the character is the one a key-down of the key code types (a
// letter in either case, a digit, Return, Esc, Tab, Backspace, Space).
bool TypedByKey(u32 character, u32 key) {
    if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
    return character == key;
}

bool AltEnter() { return gInput.keyCode == 13 && (gInput.modifiers & GSMOD_ALT) != 0; }

// The main window's per-frame step, once start-up has made the window.
void MainWindowStep() {
    if (gMainWindow.parentWindow != nullptr) gMainWindow.Update(0);
}

// While the control panel is up, the bottom rows of the 3D view's window show
// the panel's own strip: the view's frame copy leaves them out, and so must the
// view's changed rectangles (the angler's rod and line, drawn over the view,
// reach down into them). They are cut at the panel's top edge; one wholly under
// it is left empty and copies nothing.
void KeepViewChangesAbovePanel() {
    MainWindow& m = gMainWindow;
    if (m.IsHardwareFullScreen()) return;
    GS3DBuffer* view = m.IsHardwareRendering() ? m.deviceBuffer : m.mainBuffer;
    if (view == nullptr || view->dirty == nullptr) return;
    if (m.IsHardwareRendering() && view->window != nullptr) return;  // the device shows the view itself
    const i32 panel = gAppScreenHooks.ControlPanelHeight();
    if (panel <= 0) return;
    const i32 limit = view->height - panel;
    for (GSDirtyNode* n = view->dirty->first; n != nullptr; n = n->next) {
        if (n->bottom <= limit) continue;
        n->bottom = std::max(limit, n->top);
        n->area = (n->right - n->left) * (n->bottom - n->top);
    }
}

}  // namespace

// ---- ProgramLoop --------------------------------------------------------------------------

ProgramLoop::ProgramLoop(const ShellMedia& media) : palettePending(false), palette(), media_(media) {}

void ProgramLoop::BeginFrame(i32 rate) {
    // The typed character is still last frame's: the snapshot is taken below.
    if (gInput.character == 0x60 && gInput.modifiers == 0 &&
        GetIniInt(nullptr, "FrameRateCap", 1, nullptr) == 0) {
        g_state.frameRateCap = !g_state.frameRateCap;
    }

    // A negative limit waits until that long after the previous frame's
    // deadline, so frames keep a fixed period however long each one took.
    const i32 limit = (g_state.frameRateCap && rate != 0) ? -1000 / rate : 0;
    // A quit that a nested pump took (a movie, a screen being opened) counts
    // as one seen here.
    const bool pumped = PumpMessages(limit, !gSession.network.inProgress);
    const bool quit = !pumped || gApp.quitSeen;
    gApp.quitSeen = false;
    // An end asked for from outside (a signal, the headless script) is an
    // orderly exit without the quit question.
    if (win::layer::EndRequested()) {
        const bool corrupted = DamagedDataSeen() || gAppWorldHooks.LakeDataIntegrity() == LAKEDATA_CORRUPTED;
        gApp.exitCode = corrupted ? kExitDataCorrupted : 0;
        ShutdownGame();
    }
    if (quit) RequestQuit(0);

    // The quit path normally ends a corrupted run first (the main window posts
    // the quit message); this ends it even when that did not happen. A dialog
    // on screen holds the count, so the player can read it.
    // A damaged volume or item that a reader met goes the same way: the
    // corrupted-data message, then the end of the run.
    const bool damaged = DamagedDataSeen();
    if (damaged && !gMainGlobals.quitPosted && gMainWindow.parentWindow != nullptr)
        win::SendMessageA(gMainWindow.parentWindow, kDataCorruptedMessage, 0, 0);
    if ((damaged || gAppWorldHooks.LakeDataIntegrity() == LAKEDATA_CORRUPTED) && DialogDepth == 0) {
        if (g_state.corruptFrames++ > 5) {
            gAppWorldHooks.ClearLakeData();
            gApp.exitCode = kExitDataCorrupted;
            ShutdownGame();
        }
    }

    std::vector<u32>& keyQueue = gMainGlobals.keyQueue;
    bool chord = false;  // the key was pressed with Alt held
    while (!keyQueue.empty()) {
        const u32 entry = keyQueue.front();
        keyQueue.erase(keyQueue.begin());
        const u32 menuKey = std::exchange(g_state.menuKey, 0u);
        if (entry == KEYQUEUE_HELD) {
            // A mouse message held behind the keys typed before it takes
            // its own frame, as a key does.
            if (!ReplayHeldMouse()) continue;
        } else if ((entry & KEYQUEUE_PRESS) != 0) {
            const u32 code = entry & ~(KEYQUEUE_PRESS | KEYQUEUE_ALT);
            if (gProgramMenu != nullptr && gProgramMenu->TakesKeys()) g_state.menuKey = code;
            ProcessInputMessage(gApp.mainWindow, win::WM_KEYDOWN, code, 0);
            chord = (entry & KEYQUEUE_ALT) != 0;
        } else if (menuKey != 0 && TypedByKey(entry, menuKey)) {
            // The character of a key the open menu took (the letter that chose
            // File > Save): it is not typed into what the menu's choice opened.
            // The keys pumped this frame are queued behind it, so what they
            // left in the live input is not latched (typed at once into a
            // dialog's field, the last of them came first, and again in its
            // turn): the next entry takes this frame instead.
            ProcessInputMessage(gApp.mainWindow, win::WM_KEYDOWN, 0, 0);
            continue;
        } else {
            ProcessInputMessage(gApp.mainWindow, win::WM_KEYDOWN, 0, 0);
            ProcessInputMessage(gApp.mainWindow, win::WM_CHAR, entry, 0);
        }
        break;
    }

    LatchInput();
    // Alt may be up by the key's turn; the key is latched as it was pressed.
    if (chord) gInput.modifiers |= GSMOD_ALT;
    Media().JoystickPoll();
    gAppScreenHooks.SimPanelUpdate();
    gAppWorldHooks.SetGameCursor(0, 0);
}

void ProgramLoop::Update() {
    Media().UpdateMusic();
    GSSound::UpdateAll();
    ProcessHotspots(0);
    UpdateToolTips();
    SeedRandom(win::timeGetTime() & 15u);
}

void ProgramLoop::DrawHotspots() { ::DrawHotspots(0, 0); }

void ProgramLoop::Present() {
    if (palettePending) {
        gAppWorldHooks.ApplyPaletteToView(nullptr, &palette, -1);
        palettePending = false;
    }
    KeepViewChangesAbovePanel();
    GSBuffer* const first = GSBuffer::GetCurrent();
    GSBuffer* buffer = first;
    do {
        if (buffer->dirty != nullptr) {
            buffer->dirty->Flush(buffer);
            buffer->dirty->Clear();
        }
        buffer = buffer->next;
    } while (buffer != nullptr && buffer != first);
    gAppWorldHooks.SetGameCursor(-1, -1);
}

i32 ProgramLoop::RunFrame(i32 rate) {
    BeginFrame(rate);
    Update();
    DrawHotspots();
    Present();
    return 1;
}

void ProgramLoop::SetPalette(const GSPalette* newPalette) {
    if (newPalette == nullptr) {
        palettePending = false;
        return;
    }
    palettePending = true;
    palette.Copy(*newPalette);
    ProgramPalette().Copy(palette);
}

// ---- MainProgramLoop ----------------------------------------------------------------------

void MainProgramLoop::Update() {
    MainWindowStep();
    UpdateInterfaceFrame();
    ProgramLoop::Update();
    // Alt+Enter: full screen on or off.
    if (AltEnter()) ExecuteCommand(CommandId::kFullScreen);
}

void MainProgramLoop::Present() {
    gAppWorldHooks.Begin3DFrame(0);
    ProgramLoop::Present();
    gAppWorldHooks.End3DFrame();
    // The frame leaves its 3D buffer current. On a hardware device that is
    // the device's buffer, as large as the window and on it: the mouse would
    // be found on it first, never on the screen's buffer whose buttons the
    // player sees, and no button would answer. The screens' buffer is made
    // current again.
    if (gMainWindow.mainBuffer != nullptr) GSBuffer::SetCurrent(gMainWindow.mainBuffer);
}

// ---- DialogProgramLoop --------------------------------------------------------------------

void DialogProgramLoop::Update() { UpdateFrom(GetLastInterfaceId()); }

void DialogProgramLoop::UpdateFrom(u32 lowestGroup) {
    Media().UpdateMusic();
    GSSound::UpdateAll();
    MainWindowStep();
    UpdateInterfaceFrame();
    // In a dialog only the groups from the library's last interface id take
    // the mouse: the generic message box raises it to its own id while it is
    // open, so that nothing under the box acts.
    ProcessHotspots(lowestGroup);
    UpdateToolTips();
    // A nested dialog that closed leaves its result behind, which must not
    // end the dialog still running; a result this dialog gave itself once
    // the nested one had closed (a screen that closes on the answer to its
    // question) stands.
    if (DialogDepth < g_state.lastDialogDepth && DialogResultDepth > DialogDepth) DialogResult = DIALOG_RESULT_PENDING;
    g_state.lastDialogDepth = DialogDepth;
    if (AltEnter()) {
        ExecuteCommand(CommandId::kFullScreen);
        gInput.keyCode = 0;
    }
}

void DialogProgramLoop::Present() {
    // The loop under the dialog draws the screen. Were the dialog loop itself
    // current, that would call itself without end: it draws as the front end.
    if (CurrentLoop == nullptr || CurrentLoop == this) {
        MainProgramLoop::Present();
        return;
    }
    CurrentLoop->Present();
}

const ShellMedia& DialogProgramLoop::Media() const {
    if (CurrentLoop == nullptr || CurrentLoop == this) return MainProgramLoop::Media();
    return CurrentLoop->Media();
}

// ---- program-wide -------------------------------------------------------------------------

void QueueKeyEvent(u32 entry) {
    // A flood of keys (a held key while frames are slow) drops the newest
    // instead of growing without end.
    if (gMainGlobals.keyQueue.size() < KEYQUEUE_LIMIT) gMainGlobals.keyQueue.push_back(entry);
}

i32 QueuedKeyEvents() { return static_cast<i32>(gMainGlobals.keyQueue.size()); }

void DropQueuedChordAlt() {
    std::vector<u32>& queue = gMainGlobals.keyQueue;
    if (!queue.empty() && queue.back() == (KEYQUEUE_PRESS | win::VK_MENU)) queue.pop_back();
}

bool HoldMouseBehindKeys(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (g_state.replayingMouse || !IsMouseMessage(message) || (IsMove(message) && wParam == 0x8000) || !TypingWaits())
        return false;
    std::vector<u32>& queue = gMainGlobals.keyQueue;
    std::deque<MainWindowGlobals::HeldMouse>& held = gMainGlobals.heldMouse;
    if (IsMove(message) && queue.back() == KEYQUEUE_HELD && held.back().message == message) {
        held.back() = {window, message, wParam, lParam};
        return true;
    }
    // Past twice the keys' limit a mouse message goes at once: out of its
    // turn, but neither lost nor left waiting without end.
    if (queue.size() >= 2 * KEYQUEUE_LIMIT) return false;
    held.push_back({window, message, wParam, lParam});
    queue.push_back(KEYQUEUE_HELD);
    return true;
}

void DropQueuedKeys() {
    gMainGlobals.keyQueue.clear();
    gMainGlobals.heldMouse.clear();
}

const ShellMedia& RunningMedia() { return CurrentLoop != nullptr ? CurrentLoop->Media() : GameShellMedia(); }

bool FrameRateCapOn() { return g_state.frameRateCap; }

void RunMainLoop(const i32& quit) {
    while (quit == 0) {
        CurrentLoop->BeginFrame(MAINLOOP_RATE);
        CurrentLoop->Update();
        CurrentLoop->DrawHotspots();
        CurrentLoop->Present();
    }
}

void RefreshScreen() {
    CurrentLoop->Present();
    CurrentLoop->BeginFrame(0);
}

void CloseProgramMenuLists() {
    if (GSMenu* menu = gProgramMenu; menu != nullptr && menu->IsActive()) {
        menu->CloseSubmenus();
        RefreshScreen();
    }
}

void ResetProgramLoops() {
    g_state = LoopState{};
    DropQueuedKeys();
    for (ProgramLoop* loop : {static_cast<ProgramLoop*>(&gMainProgramLoop),
                              static_cast<ProgramLoop*>(&gDialogProgramLoop)}) {
        loop->palettePending = false;
        loop->palette.Copy(GSPalette());
    }
    CurrentLoop = &gMainProgramLoop;
}
