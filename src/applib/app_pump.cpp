// The message pump the frame loop calls once per frame.
#include "applib/app.h"

#include "applib/app_internal.h"
#include "applib/input.h"
#include "applib/soundhooks.h"
#include "platform/win/compose.h"
#include "platform/win/kernel.h"

using namespace win;
using namespace gsapp;

namespace {

// Delivers queued messages until the frame's time is used up and tells the frame loop whether to
// go on. PumpMessages empties the queue before it looks at the clock, then sleeps until the next
// message or the deadline. DispatchOne offers a message to the active dialog first, then to the
// accelerators, and dispatches it only if neither took it. The time stored at the end of one call
// is the base for a negative ms in the next.
void DispatchOne(MSG* msg) {
    if (gApp.dialogWindow && IsDialogMessageA(gApp.dialogWindow, msg)) return;
    if (gApp.accelerators && gApp.mainWindow && TranslateAccelerator(gApp.mainWindow, gApp.accelerators, msg)) return;
    TranslateMessage(msg);
    DispatchMessageA(msg);
}

}  // namespace

bool PumpMessages(i32 ms, bool pauseWhenInactive) {
    // The frame drawn since the previous call goes to the host.
    layer::PresentToHost();
    const u32 start = timeGetTime();
    u32 deadline;
    // A negative ms counts from the end of the previous call, so the time spent drawing is
    // included. With -50, a previous end at 1000 and entry at 1030, the deadline is 1050 and 20 ms
    // remain; after a frame of 60 ms it has passed and nothing is waited for.
    if (ms >= 0) {
        deadline = start + static_cast<u32>(ms);
    } else {
        const u32 wait = 0u - static_cast<u32>(ms);
        deadline = gApp.pumpDeadlineSet ? gApp.pumpDeadline + wait : start + wait;
    }

    MSG msg{};
    bool quit = false;
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            DispatchOne(&msg);
            continue;
        }
        // While the program is inactive or minimised, sound stays paused and GetMessageA blocks,
        // so the deadline plays no part until it is active again.
        if (pauseWhenInactive && gApp.mainWindow && (GetActiveWindow() == nullptr || IsIconic(gApp.mainWindow))) {
            StopAllMovies();
            SoundStop(-1);
            SoundPause(-1, 1);
            gApp.paused = true;
            if (GetMessageA(&msg, nullptr, 0, 0) == 0) {
                quit = true;
                break;
            }
            DispatchOne(&msg);
            continue;
        }
        if (gApp.paused) {
            // The present cursor is queried first, so that it can be put back after the wait
            // cursor has covered the restart of the sound.
            const i32 cursor = SetMouseCursor(GSCURSOR_QUERY, GSCURSOR_APPLY);
            SetMouseCursor(GSCURSOR_WAIT, GSCURSOR_APPLY);
            SoundPause(-1, 0);
            gApp.paused = false;
            SetMouseCursor(cursor, GSCURSOR_APPLY);
        }
        const u32 now = timeGetTime();
        // The signed difference keeps working when the clock wraps.
        const i32 left = static_cast<i32>(deadline - now);
        // Reached only with an empty queue, so an ms of 0 still handles the messages waiting.
        if (left <= 0) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    }
    if (quit) {
        // Both ways of quitting leave WM_QUIT in msg, and its wParam is the code given to
        // PostQuitMessage.
        gApp.exitCode = static_cast<i32>(msg.wParam);
        gApp.quitSeen = true;
    }
    if (gCursor.requested) {
        SetMouseCursor(gCursor.pendingCode, GSCURSOR_APPLY);
        gCursor.pendingCode = 0;
    }
    gApp.pumpDeadline = timeGetTime();
    gApp.pumpDeadlineSet = true;
    return gApp.mainWindow != nullptr && !quit;
}
