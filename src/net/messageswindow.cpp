// The "Messages" window's notice queue and its timing.
#include "net/messageswindow.h"

#include "applib/fixmath.h"
#include "net/messageswindow_screen.h"
#include "platform/win/kernel.h"

// Holds the notices in a doubly linked list whose head is the one on show, and drives a
// replaceable window side that does the real window work. Queueing only measures and links a
// notice; the window is opened later by UpdateMessagesWindow, which must be called repeatedly.
// Removing the head closes its window and stores where it stood, so a following notice can open at
// that place.
MessagesWindowState gMessagesWindow;

namespace {

MessagesWindowState& g = gMessagesWindow;

NoticeWindows& Windows() {
    static NoticeWindows game;
    return g.windows ? *g.windows : game;
}

u32 Now() { return static_cast<u32>(win::timeGetTime()); }

// Wraps the text at 4 x IntSqrt(w x h x 8 / 20), with no height limit.
void SizeNotice(MessageNotice& n) {
    i32 w = 0, h = 0;
    MeasureNoticeText(n.text.c_str(), &w, &h);
    const i32 wrap = 4 * static_cast<i32>(IntSqrt(static_cast<u32>(w) * static_cast<u32>(h) * 8 / 20));
    i32 width = 0, height = 0;
    if (NoticeTextExtent(n.text.c_str(), wrap, &width, &height)) {
        n.width = width;
        n.height = height;
    }
}

// The 16 is the margin UpdateMessagesWindow adds to the notice's size. For a client width of 640
// and a text 200 wide, centring gives 212 and the quarter place 106, each plus the origin.
i32 Axis(i32 want, i32 origin, i32 client, i32 size) {
    if (want == kNoticeCentre) return (client - size - 16) / 2 + origin;
    if (want == kNoticeQuarter) return (client - size - 16) / 4 + origin;
    return want;
}

}  // namespace

void UseNoticeWindows(NoticeWindows* windows) { g.windows = windows; }

NoticeRect NoticeClientRect() { return Windows().ClientRect(); }

MessageNotice* QueueMessageNotice(const char* text, u32 displayTime, i32 x, i32 y) {
    auto* n = new MessageNotice;
    n->text = std::string(text ? text : "").substr(0, kNoticeMaxText);
    n->displayTime = displayTime;
    n->x = x;
    n->y = y;
    SizeNotice(*n);
    if (!g.window && !g.havePlace) {
        NoticeRect client = Windows().ClientRect();
        g.placeX = client.x;
        g.placeY = client.y;
        g.havePlace = true;
    }
    if (!g.head) {
        g.head = n;
    } else {
        MessageNotice* tail = g.head;
        while (tail->next) tail = tail->next;
        tail->next = n;
        n->prev = tail;
    }
    return n;
}

void RemoveMessageNotice(MessageNotice* n) {
    if (!n) return;
    // Noted before the links change, because the open window belongs to the head alone.
    const bool wasHead = n == g.head;
    if (n->prev) n->prev->next = n->next;
    if (n->next) n->next->prev = n->prev;
    if (wasHead) g.head = n->next;
    if (wasHead && g.window) {
        Windows().CloseWindow(g.window, &g.placeX, &g.placeY);
        g.havePlace = true;
        g.window = 0;
    }
    delete n;
}

void ClearMessagesWindow() {
    while (g.head) RemoveMessageNotice(g.head);
}

void MessagesWindowState::Reset() {
    // Comes before the state is overwritten: the notices and the window side that closes their
    // window are reached through it.
    ClearMessagesWindow();
    *this = MessagesWindowState{};
}

MessageNotice* GetFirstMessageNotice() { return g.head; }
u32 MessagesWindow() { return g.window; }
void RememberedNoticePlace(i32* x, i32* y) {
    *x = g.placeX;
    *y = g.placeY;
}

void UpdateMessagesWindow() {
    NoticeWindows& h = Windows();
    if (g.window && g.head) {
        // The unsigned difference stays right when the millisecond clock wraps round to 0.
        if (g.head->displayTime != 0 && Now() - g.shownAt >= g.head->displayTime)
            RemoveMessageNotice(g.head);
        else if (!h.IsTopWindow(g.window))
            h.BringToTop(g.window);
    }
    // Tested afresh after the removal above, so the next notice opens in the same pass.
    if (g.head && !g.window) {
        MessageNotice& n = *g.head;
        NoticeRect client = h.ClientRect();
        const bool remembered = n.x == 0 && n.y == 0;
        NoticeRect at{remembered ? g.placeX : Axis(n.x, client.x, client.width, n.width),
                      remembered ? g.placeY : Axis(n.y, client.y, client.height, n.height), n.width + 16,
                      n.height + 16};
        g.window = h.OpenWindow(n, at, remembered);
        g.shownAt = Now();
    }
}
