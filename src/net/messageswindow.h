// The "Messages" window: timed notices shown one at a time in a small framed
// window over the current screen. Notices queue; each stays its display time
// (0: until removed) and the next one opens where the window was last put.
#pragma once

#include <string>

#include "applib/textcontrol.h"
#include "platform/basetypes.h"

inline constexpr i32 kNoticeCentre = -7777;   // centred in the main window's client area
inline constexpr i32 kNoticeQuarter = -7778;  // a quarter of the free space in
inline constexpr u32 kNoticeMaxText = 512;

struct MessageNotice {
    std::string text;     // at most 512 characters
    u32 displayTime = 0;  // milliseconds; 0 until removed
    i32 x = 0, y = 0;     // requested place; 0, 0 the remembered one
    i32 width = 0, height = 0;
    MessageNotice* next = nullptr;
    MessageNotice* prev = nullptr;
};

struct NoticeRect {
    i32 x, y, width, height;
};

// The window system side; the defaults keep no window (tests and the game
// install their own). A window is an opaque non-zero handle.
struct MessagesWindowHooks {
    u32 (*Now)() = [] { return u32{0}; };
    // Size of the whole text on one line, and of one line.
    void (*MeasureText)(const char* text, i32* width, i32* lineHeight) = [](const char* t, i32* w, i32* h) {
        *w = static_cast<i32>(std::char_traits<char>::length(t));
        *h = 1;
    };
    // The text laid out wrapped at wrapWidth (units of MeasureText) without a
    // height limit: its width and height; false without text. The default
    // counts characters, one unit a line.
    bool (*TextExtent)(const char* text, i32 wrapWidth, i32* width, i32* height) = [](const char* t, i32 wrap,
                                                                                      i32* w, i32* h) {
        GSTextControl layout(t, GSTEXT_WRAP);
        layout.x = layout.y = 0;
        layout.width = wrap;
        layout.height = 99999;
        return layout.GetExtent(w, h) > 0;
    };
    // The main window's client rectangle in the frame window's co-ordinates.
    NoticeRect (*ClientRect)() = [] { return NoticeRect{0, 0, 640, 480}; };
    // Opens a window showing the notice at the rectangle; the remembered
    // placement ("Messages") is applied by the window side when `remembered`.
    u32 (*OpenWindow)(const MessageNotice& notice, NoticeRect at, bool remembered) =
        [](const MessageNotice&, NoticeRect, bool) { return u32{0}; };
    // Closes it and tells where it stood (client co-ordinates of the main window).
    void (*CloseWindow)(u32 window, i32* x, i32* y) = [](u32, i32*, i32*) {};
    bool (*IsTopWindow)(u32 window) = [](u32) { return true; };
    void (*BringToTop)(u32 window) = [](u32) {};
};
extern MessagesWindowHooks gMessagesWindowHooks;

// Queues a notice at the tail (sized for its text) and returns it.
MessageNotice* QueueMessageNotice(const char* text, u32 displayTime, i32 x = 0, i32 y = 0);
// Unlinks it (closing the window when one is up, remembering its place) and deletes it.
void RemoveMessageNotice(MessageNotice* notice);
void ClearMessagesWindow();
// Once a pass: retires the shown notice when its time is up, opens the next.
void UpdateMessagesWindow();
MessageNotice* GetFirstMessageNotice();
// The window being shown (0: none), and the remembered place.
u32 MessagesWindow();
void RememberedNoticePlace(i32* x, i32* y);
