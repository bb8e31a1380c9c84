// The "Messages" window's notice queue and its timing.
#include "net/messageswindow.h"

#include "applib/fixmath.h"
#include "net/messageswindow_screen.h"
#include "platform/win/kernel.h"

namespace {

NoticeWindows* gWindows = nullptr;

NoticeWindows& Windows() {
    static NoticeWindows game;
    return gWindows ? *gWindows : game;
}

u32 Now() { return static_cast<u32>(win::timeGetTime()); }

MessageNotice* gHead = nullptr;
u32 gWindow = 0;
u32 gShownAt = 0;
bool gHavePlace = false;
i32 gPlaceX = 0, gPlaceY = 0;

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

i32 Axis(i32 want, i32 origin, i32 client, i32 size) {
    if (want == kNoticeCentre) return (client - size - 16) / 2 + origin;
    if (want == kNoticeQuarter) return (client - size - 16) / 4 + origin;
    return want;
}

}  // namespace

void UseNoticeWindows(NoticeWindows* windows) { gWindows = windows; }

NoticeRect NoticeClientRect() { return Windows().ClientRect(); }

MessageNotice* QueueMessageNotice(const char* text, u32 displayTime, i32 x, i32 y) {
    auto* n = new MessageNotice;
    n->text = std::string(text ? text : "").substr(0, kNoticeMaxText);
    n->displayTime = displayTime;
    n->x = x;
    n->y = y;
    SizeNotice(*n);
    if (!gWindow && !gHavePlace) {
        NoticeRect client = Windows().ClientRect();
        gPlaceX = client.x;
        gPlaceY = client.y;
        gHavePlace = true;
    }
    if (!gHead) {
        gHead = n;
    } else {
        MessageNotice* tail = gHead;
        while (tail->next) tail = tail->next;
        tail->next = n;
        n->prev = tail;
    }
    return n;
}

void RemoveMessageNotice(MessageNotice* n) {
    if (!n) return;
    const bool wasHead = n == gHead;
    if (n->prev) n->prev->next = n->next;
    if (n->next) n->next->prev = n->prev;
    if (wasHead) gHead = n->next;
    if (wasHead && gWindow) {
        Windows().CloseWindow(gWindow, &gPlaceX, &gPlaceY);
        gHavePlace = true;
        gWindow = 0;
    }
    delete n;
}

void ClearMessagesWindow() {
    while (gHead) RemoveMessageNotice(gHead);
}

MessageNotice* GetFirstMessageNotice() { return gHead; }
u32 MessagesWindow() { return gWindow; }
void RememberedNoticePlace(i32* x, i32* y) {
    *x = gPlaceX;
    *y = gPlaceY;
}

void UpdateMessagesWindow() {
    NoticeWindows& h = Windows();
    if (gWindow && gHead) {
        if (gHead->displayTime != 0 && Now() - gShownAt >= gHead->displayTime)
            RemoveMessageNotice(gHead);
        else if (!h.IsTopWindow(gWindow))
            h.BringToTop(gWindow);
    }
    if (gHead && !gWindow) {
        MessageNotice& n = *gHead;
        NoticeRect client = h.ClientRect();
        const bool remembered = n.x == 0 && n.y == 0;
        NoticeRect at{remembered ? gPlaceX : Axis(n.x, client.x, client.width, n.width),
                      remembered ? gPlaceY : Axis(n.y, client.y, client.height, n.height), n.width + 16,
                      n.height + 16};
        gWindow = h.OpenWindow(n, at, remembered);
        gShownAt = Now();
    }
}
