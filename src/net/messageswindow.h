// The "Messages" window: timed notices shown one at a time in a small framed
// window over the current screen. Notices queue; each stays its display time
// (0: until removed) and the next one opens where the window was last put.
#pragma once

#include <string>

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

// The queue's window side: the main window's client rectangle (in the frame
// window's co-ordinates) and the notice's window, an opaque non-zero handle.
// The game's own is the "Messages" window (messageswindow_screen.cpp).
class NoticeWindows {
public:
    virtual ~NoticeWindows() = default;
    virtual NoticeRect ClientRect();
    // Opens a window showing the notice at the rectangle; the remembered
    // placement ("Messages") is applied by the window side when `remembered`.
    virtual u32 OpenWindow(const MessageNotice& notice, NoticeRect at, bool remembered);
    // Closes it and tells where it stood (client co-ordinates of the main window).
    virtual void CloseWindow(u32 window, i32* x, i32* y);
    virtual bool IsTopWindow(u32 window);
    virtual void BringToTop(u32 window);
};
// The queue's state for the run: the window side in use (null: the game's
// own), the notices, the window shown and when it opened, and the place the
// window was last left at.
struct MessagesWindowState {
    NoticeWindows* windows = nullptr;
    MessageNotice* head = nullptr;
    u32 window = 0;
    u32 shownAt = 0;
    bool havePlace = false;
    i32 placeX = 0, placeY = 0;

    // Back to the state at program start: every notice removed (the shown
    // one's window closed by the window side in use), no place remembered,
    // the game's own window side.
    void Reset();
};
extern MessagesWindowState gMessagesWindow;

// The window side the queue uses from now on (null: the game's own), and
// its client rectangle.
void UseNoticeWindows(NoticeWindows* windows);
NoticeRect NoticeClientRect();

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
