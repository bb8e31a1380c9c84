// Hotspots: rectangles on 2D buffers that draw themselves and react to the
// mouse. All hotspots of the program live in one global list, sorted by group
// descending, then id descending, so that the front-most group comes first.
// Each frame the loop runs one mouse pass (ProcessHotspots) and one draw pass
// (DrawHotspots). A group is the unit of a screen or panel; its number is also
// the cursor priority of its hotspots. MoveFocus moves a keyboard focus mark
// among focusable hotspots with Tab, the arrows, Enter and Esc.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"

class GSHotspot;

// Hotspot flags.
inline constexpr u32 GSHS_TRACK = 0x001;       // an event on every mouse pass, not only on clicks
inline constexpr u32 GSHS_NEW = 0x002;         // registered since the last mouse pass; skipped until the next
inline constexpr u32 GSHS_HIDDEN = 0x004;      // not focusable
inline constexpr u32 GSHS_DISABLED = 0x008;    // no events, no cursor
inline constexpr u32 GSHS_ENTER = 0x010;       // the group's Enter button
inline constexpr u32 GSHS_ESCAPE = 0x020;      // the group's Esc button
inline constexpr u32 GSHS_FOCUSABLE = 0x080;
inline constexpr u32 GSHS_BUTTON = 0x100;      // an interface button
inline constexpr u32 GSHS_NOTIFY = 0x200;      // notify pending
inline constexpr u32 GSHS_NO_EVENTS = 0x400;   // HandleEvent is not called; the flags given are the result
inline constexpr u32 GSHS_ALWAYS_DRAW = 0x800; // drawn on every draw pass

// Event flags (argument and result of HandleEvent and Notify).
inline constexpr u32 GSEV_INSIDE = 0x001;
inline constexpr u32 GSEV_DEACTIVATE = 0x002;
inline constexpr u32 GSEV_ACTIVATE = 0x004;
inline constexpr u32 GSEV_DESTROY = 0x008;
inline constexpr u32 GSEV_CONSUMED = 0x100;    // result: ends the mouse pass
inline constexpr u32 GSEV_NOTIFY = 0x200;      // result: Notify is called

// MoveFocus flags.
inline constexpr u32 GSFOCUS_BACKWARDS = 0x4;
inline constexpr u32 GSFOCUS_ALL_GROUPS = 0x100;
inline constexpr u32 GSFOCUS_SAME_TABWORD = 0x200;
inline constexpr u32 GSFOCUS_WRAP = 0x400;
inline constexpr u32 GSFOCUS_FOLLOW_MOUSE = 0x800;
inline constexpr u32 GSFOCUS_FOLLOW_ACTIVE = 0x1000;
inline constexpr u32 GSFOCUS_FOLLOW_WINDOW = 0x2000;
inline constexpr u32 GSFOCUS_MOVE_CURSOR = 0x4000;
inline constexpr u32 GSFOCUS_CLICK = 0x8000;
inline constexpr u32 GSFOCUS_DOUBLE_CLICK = 0x10000;
inline constexpr u32 GSFOCUS_MOUSE_WINDOW = 0x20000;

// Callbacks that, when set, replace Draw, HandleEvent and Notify.
using GSHotspotDraw = void (*)(GSHotspot* hotspot);
using GSHotspotEvent = u32 (*)(GSHotspot* hotspot, u32 flags);
using GSHotspotNotify = u32 (*)(u32 id, u32 flags);

class GSHotspot : public GSRect {
public:
    GSHotspot();
    GSHotspot(const GSHotspot&) = delete;
    GSHotspot& operator=(const GSHotspot&) = delete;
    // A hotspot must be removed from the list before it is destroyed.
    virtual ~GSHotspot();

    // Virtual operations in slot order.
    virtual void Draw();                 // nothing here
    virtual u32 HandleEvent(u32 flags);  // adds GSEV_NOTIFY when the latched left button went down
    virtual u32 Notify(u32 flags);       // GSWM_HOTSPOT to the window of its buffer

    // Fields after the rectangle, in order.
    GSHotspot* next;      // links of the global list
    GSHotspot* prev;
    GSHotspot* chain;     // temporary link of collected sets
    u32 id;               // unique among registered hotspots, 1 and up
    u32 type;
    u32 group;            // list order and cursor priority
    i32 cursor;           // cursor code while the mouse is inside; 0 = none
    u32 flags;
    i32 redrawCount;      // > 0: drawn at the next draw passes
    u32 tabWord;          // tab-order key within a group
    GSBuffer* buffer;     // the buffer it lives on
    GSHotspotDraw drawCallback;
    GSHotspotEvent eventCallback;
    GSHotspotNotify notifyCallback;
};

// The list globals.
struct GSHotspotList {
    GSHotspot* head;
    GSHotspot* tail;
    GSHotspot* active;   // gets the mouse first and keeps it across passes
    u32 focusId;
    bool added;          // hotspots were registered since the last pass
    GSHotspot* walk;     // the walk cursor
    bool changed;        // a hotspot was removed during a walk
};
extern GSHotspotList gHotspots;

// Marks the hotspot (not null) to be drawn at the next draw pass.
inline void AskRedraw(GSHotspot* h) {
    if (h->redrawCount < 1) h->redrawCount = 1;
}

// Registers a hotspot (id 0 takes the largest id plus 1; the current buffer
// when it has none): 1, or 0 when its id is taken or it is registered
// already. A chain (linked through next) adds each member and returns how
// many were added.
i32 AddHotspot(GSHotspot* hotspot);
// Takes a hotspot (by id) or every hotspot of a group (id 0) out of the list;
// returns them as a chain linked through next, or null.
GSHotspot* RemoveHotspots(u32 id, u32 group);
// By id; with id 0 the first of the group.
GSHotspot* FindHotspot(u32 id, u32 group);
// Or in / clear flags (never GSHS_NEW) on the hotspot, or with id 0 on the run
// of hotspots of the group; the old flags of the first (0 when none).
u32 SetHotspotFlags(u32 flags, u32 id, u32 group);
u32 ClearHotspotFlags(u32 flags, u32 id, u32 group);
// Sets the redraw count likewise; the old count of the first.
i32 SetHotspotRedraw(i32 count, u32 id, u32 group);
// The mouse pass over the hotspots of groups >= minimumGroup.
void ProcessHotspots(u32 minimumGroup);
// Sends an event; its result (0 when no hotspot has the id).
u32 SendHotspotEvent(u32 id, u32 flags);
// Delivers pending notifies (event 0 to hotspots with GSHS_NOTIFY).
void FlushHotspotNotifies(u32 id, u32 group, u32 minimumGroup);
// The draw pass; the number drawn.
i32 DrawHotspots(u32 id, u32 group);
// Chain (through the chain field) of the hotspots from `from` on (the head
// when null) in the group (any when 0) with any of the flags (any when 0).
GSHotspot* CollectHotspots(GSHotspot* from, u32 group, u32 flags);
// The first hotspot from `from` on (the head when null) on the buffer under
// the mouse whose rectangle holds the latched mouse position.
GSHotspot* FindHotspotUnderMouse(GSHotspot* from);
// Makes a hotspot active through its event handler; true when a hotspot is
// active afterwards. The value plays no part.
bool SetActiveHotspot(u32 id, i32 value);
// Moves hotspots to a new group (they are new again until the next pass);
// 1 when moved.
i32 RegroupHotspots(u32 id, u32 group, u32 newGroup);
// Every hotspot on the old buffer moves to the new one.
void RetargetHotspots(GSBuffer* oldBuffer, GSBuffer* newBuffer);
GSBuffer* GetHotspotBuffer(u32 id, u32 group);
GSHotspot* SetHotspotCallbacks(u32 id, GSHotspotDraw draw, GSHotspotEvent event, GSHotspotNotify notify);
// The id of the group's first Esc button, or 0.
u32 GetCancelButtonId(u32 group);

// ---- keyboard focus -----------------------------------------------------------------------
// Moves the focus by a key (1 current, 9 Tab, 13 Enter, 27 Esc, 37-40 arrows);
// the id of the new focus, or 0.
u32 MoveFocus(u32 key, u32 flags);
// The tab order of a group (0: all): a chain through the chain field.
GSHotspot* GetTabOrder(u32 group);
u32 NextInTabOrder(u32 group, u32 flags);
u32 FindNearestInDirection(u32 group, i32 dx, i32 dy, u32 flags);

// Empties the list (the hotspots are not destroyed) and clears the globals (tests).
void ResetHotspots();
