// Input state and the mouse cursor. Every mouse and keyboard message of the
// library's windows is folded into one live record by ProcessInputMessage;
// once per frame LatchInput copies it into the latched record that screens,
// hotspots and buttons read for the whole frame. Mouse positions are resolved
// to the buffer under the mouse (its origin applied), so that every reader
// gets coordinates in its own buffer.
//
// The same module arbitrates the mouse cursor: many hotspots may ask for a
// cursor during a frame; the request with the highest priority wins and is
// applied once (at the latest at the end of the message pump).
#pragma once

#include "platform/basetypes.h"
#include "platform/win/user.h"

class GSBuffer;

// Button word bits.
inline constexpr u32 GSBUTTON_DOWN = 1;      // down now
inline constexpr u32 GSBUTTON_PRESSED = 2;   // went down since the previous latch
inline constexpr u32 GSBUTTON_DOUBLE = 4;    // double-clicked since the previous latch
inline constexpr u32 GSBUTTON_HELD = 8;      // was already down at the previous latch

// Modifier bits.
inline constexpr u32 GSMOD_CONTROL = 1;
inline constexpr u32 GSMOD_ALT = 2;
inline constexpr u32 GSMOD_SHIFT = 4;
inline constexpr u32 GSMOD_RIGHT_ALT = 8;
inline constexpr u32 GSMOD_REPEAT = 16;  // the last key or character message was an auto-repeat

// The latched input of the frame.
struct InputState {
    i32 mouseX;          // in the coordinates of the buffer under the mouse (origin
    i32 mouseY;          // applied), else of the main window's client area
    GSBuffer* buffer;    // the buffer under the mouse, or null
    u32 left;            // button words (GSBUTTON_*)
    u32 right;
    u32 middle;
    u8 anyInput;         // 1 when a button word, the key code or the character is non-zero
    u32 keyCode;         // virtual key of the last key-down since the previous latch
    u32 character;       // low byte of the last character message since the previous latch
    u32 modifiers;       // GSMOD_*
    u32 buttonEvent;     // 1 when a mouse-button message arrived since the previous latch
    u32 mouseTime;       // message time of the last mouse message since the previous latch
};

// The last mouse-button message (not latched; read directly).
struct InputClick {
    GSBuffer* buffer;
    i32 x;
    i32 y;
    u32 time;
};

// The live record, written by ProcessInputMessage and read by LatchInput.
struct LiveInput {
    i32 mouseX;
    i32 mouseY;
    GSBuffer* buffer;
    u32 left;
    u32 right;
    u32 middle;
    u32 keyWord;       // key code << 8 | character byte
    u32 modifiers;
    u32 buttonEvent;
    u32 mouseTime;
    InputClick click;
};

extern InputState gInput;       // latched; readers treat it as read-only
extern LiveInput gLiveInput;

// Folds one message into the live record: client and non-client mouse
// messages, key and character messages and WM_SETCURSOR. Always 0.
win::LRESULT ProcessInputMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Copies the live record into the latched one (once per frame).
void LatchInput();
// Clears the live key word, modifier word and the three button words; 0.
i32 FlushInput();
// The latched position in the coordinates of a given buffer.
void GetMousePosition(GSBuffer* buffer, i32* x, i32* y);
// Moves the system cursor to screen x, y and feeds a synthetic move there to
// ProcessInputMessage; false when the cursor could not be moved.
bool SetMousePosition(i32 x, i32 y);
// Drops every reference of the input state to a buffer that goes away (its
// positions become screen positions when it has a window). Every buffer's
// destructor calls it; a buffer shown in a window calls it first thing in
// its own destructor, while GetWindow still answers for it (the base
// destructor's call no longer reaches the window).
void ReleaseBufferInput(GSBuffer* buffer);

// ---- the mouse cursor -------------------------------------------------------------------
// Cursor codes.
inline constexpr i32 GSCURSOR_NONE = 0;        // no cursor; releases the main window's capture
inline constexpr i32 GSCURSOR_PENDING = -1;    // as a code: the pending one
inline constexpr i32 GSCURSOR_HIDDEN = -2;
inline constexpr i32 GSCURSOR_QUERY = -3;      // returns the applied code (-3 when none)
inline constexpr i32 GSCURSOR_ARROW = -4;
inline constexpr i32 GSCURSOR_WAIT = -5;
inline constexpr i32 GSCURSOR_CUSTOM = -6;     // the custom cursor handle
// Any other code names a cursor resource of the program (low 16 bits).
// Priority 0xFFFFFFFF (-1) applies the request now.
inline constexpr u32 GSCURSOR_APPLY = 0xFFFFFFFFu;

// 2 when the request is (or was already) pending or was applied, 1 when it
// lost to a request of higher priority, 0 when a cursor resource fails to
// load; the query returns the applied code.
i32 SetMouseCursor(i32 code, u32 priority);
// Requests a cursor handle of the program's own as the custom cursor: 0 for a
// null handle, else 2 when it is the custom handle afterwards, 1 otherwise.
i32 SetMouseCursorHandle(win::HCURSOR handle, u32 priority);

// The arbitration state.
struct CursorState {
    i32 pendingCode;
    u32 pendingPriority;
    i32 appliedCode;          // GSCURSOR_QUERY while none has been applied
    win::HCURSOR applied;     // handle in use (0: none)
    win::HCURSOR custom;
    // A request was made since the last one was applied (pendingCode alone
    // cannot tell: 0 is a cursor code too).
    bool requested = false;
};
extern CursorState gCursor;

// Back to the state at program start (tests).
void ResetInputState();
