// Hotspots and keyboard focus.
#include "applib/hotspot.h"

#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "applib/app.h"
#include "applib/input.h"
#include "applib/scrollbar.h"
#include "applib/winbuffer.h"
#include "platform/win/user.h"

using namespace win;

// Keeps every registered hotspot in one sorted global list, mirrored by two lookup maps, and runs
// the mouse pass, the draw pass and the keyboard focus over it. The mouse pass goes from head to
// tail and the draw pass from tail to head; both park their position in gHotspots.walk, because
// handlers may remove hotspots mid-walk and Unlink then moves that cursor. Events go through
// Deliver, which picks callback or virtual method and decides whether Notify follows. MoveFocus
// works on the latched gInput and on focusId, and can fake a click that a later ProcessHotspots
// delivers.
GSHotspotList gHotspots{};

namespace {

// The head is the one registered hotspot whose prev is null, so it needs its own test.
bool Registered(const GSHotspot* h) { return h->prev != nullptr || gHotspots.head == h; }

bool Focusable(const GSHotspot* h) {
    return (h->flags & GSHS_FOCUSABLE) && !(h->flags & (GSHS_HIDDEN | GSHS_DISABLED));
}

// The buffer under the mouse is the hotspot's and the latched position lies
// in its rectangle.
bool MouseInside(const GSHotspot* h) {
    // The right and bottom edges are excluded: x 10 with width 5 covers 10 to 14. Neighbours that
    // share an edge therefore never both match, and a zero width or height matches nothing.
    return gInput.buffer == h->buffer && h->x <= gInput.mouseX && gInput.mouseX < h->x + h->width &&
           h->y <= gInput.mouseY && gInput.mouseY < h->y + h->height;
}

// The registered hotspots by id, and by (group, id) in the order opposite to
// the list's (descending group, then id): adding one, finding one and the
// largest id cost a logarithm, not a walk of the list. Only AddOne and Unlink
// change the list, and a registered hotspot keeps its id and group.
std::map<u32, GSHotspot*> gById;
// The map ascends while the list descends, so begin() is the list's tail and the last entry its
// head.
std::map<std::pair<u32, u32>, GSHotspot*> gByPlace;

GSHotspot* ById(u32 id) {
    // 0 stands for "no hotspot" (focusId starts as 0); AddOne replaces it, so no registered
    // hotspot carries it.
    if (id == 0) return nullptr;
    const auto it = gById.find(id);
    return it != gById.end() ? it->second : nullptr;
}

// Keeps an outer walk's cursor while a nested one runs (an event handler
// that opens a modal dialog walks the list again from inside the walk). A
// hotspot removed meanwhile moves the kept cursors too, as Unlink moves the
// current one: otherwise the outer walk goes on from a hotspot that no
// longer exists.
struct WalkGuard {
    GSHotspot* walk = gHotspots.walk;
    bool changed = gHotspots.changed;
    // Member initialisers run before the constructor body, so this still reads the enclosing
    // guard. The guards form a stack through outer, which holds only while they are locals
    // destroyed in reverse order.
    WalkGuard* outer = gInnermostWalk;
    WalkGuard() { gInnermostWalk = this; }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;
    ~WalkGuard() {
        gInnermostWalk = outer;
        gHotspots.walk = walk;
        gHotspots.changed = changed;
    }
    static inline WalkGuard* gInnermostWalk = nullptr;
};

// Takes h out of both maps and the list without deleting it. The cursors must be moved while
// h->prev is still intact, so the links are cleared last.
void Unlink(GSHotspot* h) {
    const auto byId = gById.find(h->id);
    if (byId != gById.end() && byId->second == h) gById.erase(byId);
    const auto byPlace = gByPlace.find({h->group, h->id});
    if (byPlace != gByPlace.end() && byPlace->second == h) gByPlace.erase(byPlace);
    // Stepping back lets a forward walk go on with walk->next: in A, B, C with B removed, the
    // cursor becomes A, whose next is C. When the head goes, the cursor becomes null and forward
    // walks resume at the new head.
    if (h == gHotspots.walk) gHotspots.walk = h->prev;
    gHotspots.changed = true;
    for (WalkGuard* kept = WalkGuard::gInnermostWalk; kept; kept = kept->outer)
        if (kept->walk == h) kept->walk = h->prev;
    if (h->prev)
        h->prev->next = h->next;
    else
        gHotspots.head = h->next;
    if (h->next)
        h->next->prev = h->prev;
    else
        gHotspots.tail = h->prev;
    // active is a raw pointer and would dangle. focusId may stay: it is looked up through ById at
    // each use, and an id that is gone reads as no focus.
    if (gHotspots.active == h) gHotspots.active = nullptr;
    // Registered relies on a null prev, and AddHotspot takes a non-null next for a chain, so both
    // must be null before h can be added again.
    h->next = nullptr;
    h->prev = nullptr;
}

i32 AddOne(GSHotspot* h) {
    // A taken id is refused before h or the list is touched.
    if (h->id != 0 && gById.count(h->id) != 0) return 0;
    // With ids 3 and 7 registered the new one is 8; once 7 and 8 are removed, the next is 4. Ids
    // are therefore reused and do not identify a hotspot for good.
    if (h->id == 0) h->id = gById.empty() ? 1 : gById.rbegin()->first + 1;
    if (h->buffer == nullptr) h->buffer = GSBuffer::GetCurrent();
    // The mark keeps h out of a mouse pass already running, so the click that created it cannot
    // also hit it; added tells the next pass to clear the marks.
    h->flags |= GSHS_NEW;
    gHotspots.added = true;
    // The list runs from the largest (group, id) down: h goes in front of the
    // largest place below its own.
    const auto above = gByPlace.lower_bound({h->group, h->id});
    // Ids are unique, so lower_bound finds the nearest larger place and the entry before it is the
    // neighbour below. Adding (4,7) to (5,1), (3,9) finds (5,1), then (3,9), and h goes between
    // them. Null means h has the smallest place and becomes the tail.
    GSHotspot* before = above == gByPlace.begin() ? nullptr : std::prev(above)->second;
    gById[h->id] = h;
    gByPlace[{h->group, h->id}] = h;
    h->next = before;
    h->prev = before ? before->prev : gHotspots.tail;
    if (h->prev)
        h->prev->next = h;
    else
        gHotspots.head = h;
    if (before)
        before->prev = h;
    else
        gHotspots.tail = h;
    return 1;
}

// An event through the callback or HandleEvent, then Notify on GSEV_NOTIFY
// unless the list changed meanwhile.
// The event's own answer, before Notify, goes to *answer when given.
u32 Deliver(GSHotspot* h, u32 flags, bool honourNoEvents, u32* answer = nullptr) {
    // The flag is cleared so that it reports only removals made by this event, and merged back at
    // the end so that an enclosing Deliver still sees them.
    const bool outerChanged = gHotspots.changed;
    gHotspots.changed = false;
    // Kept in a local because the handler may remove and destroy h.
    const u32 id = h->id;
    u32 result;
    // The given flags become the result, so GSEV_NOTIFY passed in by the caller still leads to
    // Notify.
    if (honourNoEvents && (h->flags & GSHS_NO_EVENTS))
        result = flags;
    else
        result = h->eventCallback ? h->eventCallback(h, flags) : h->HandleEvent(flags);
    if (answer) *answer = result;
    // Removal of any hotspot, not just h, suppresses Notify, since h may be gone. When Notify does
    // run, its answer replaces the event's, so GSEV_CONSUMED must then come from Notify.
    if ((result & GSEV_NOTIFY) && !gHotspots.changed)
        result = h->notifyCallback ? h->notifyCallback(id, result) : h->Notify(result);
    gHotspots.changed = gHotspots.changed || outerChanged;
    return result;
}

// The group's first hotspot with any of the flags.
GSHotspot* FirstWithFlags(u32 group, u32 flags) {
    // Ids descend within a group, so of two matches with ids 4 and 9 the one with 9 is returned.
    for (GSHotspot* h = gHotspots.head; h; h = h->next)
        if (h->group == group && (h->flags & flags)) return h;
    return nullptr;
}

// Copies the chain so that it can be indexed and stepped through in both directions.
std::vector<GSHotspot*> ChainToVector(GSHotspot* first) {
    std::vector<GSHotspot*> v;
    for (GSHotspot* h = first; h; h = h->chain) v.push_back(h);
    return v;
}


}  // namespace

// ---- GSHotspot -----------------------------------------------------------------------------

GSHotspot::GSHotspot()
    : GSRect{0, 0, 0, 0},
      next(nullptr),
      prev(nullptr),
      chain(nullptr),
      id(0),
      type(0),
      group(0),
      cursor(0),
      flags(0),
      redrawCount(0),
      tabWord(0),
      buffer(nullptr),
      drawCallback(nullptr),
      eventCallback(nullptr),
      notifyCallback(nullptr) {}

GSHotspot::~GSHotspot() = default;

void GSHotspot::Draw() {}

// The incoming flags pass through and GSEV_CONSUMED is not added, so a plain hotspot ends the
// mouse pass only when its Notify answers with that flag.
u32 GSHotspot::HandleEvent(u32 eventFlags) {
    if (gInput.left & GSBUTTON_PRESSED) eventFlags |= GSEV_NOTIFY;
    return eventFlags;
}

// SendMessageA returns only after the window procedure has run, and that procedure's return value
// becomes the event result: a window ends the mouse pass by returning GSEV_CONSUMED. Without a
// window the flags come back unchanged.
u32 GSHotspot::Notify(u32 eventFlags) {
    HWND window = buffer ? buffer->GetWindow() : nullptr;
    if (!window) return eventFlags;
    return static_cast<u32>(SendMessageA(window, GSWM_HOTSPOT, id, static_cast<LPARAM>(eventFlags)));
}

// ---- the list ------------------------------------------------------------------------------

i32 AddHotspot(GSHotspot* hotspot) {
    if (hotspot == nullptr || Registered(hotspot)) return 0;
    if (hotspot->next == nullptr) return AddOne(hotspot);
    i32 count = 0;
    for (GSHotspot* h = hotspot; h;) {
        // Read first, because AddOne overwrites next with the list link. A member whose id is
        // taken is not counted and ends up unlinked from the chain as well.
        GSHotspot* following = h->next;
        h->next = nullptr;
        count += AddOne(h);
        h = following;
    }
    return count;
}

// A non-zero id takes precedence and the group is then ignored. The caller gets the hotspots back
// undeleted, in list order, in a form AddHotspot accepts directly.
GSHotspot* RemoveHotspots(u32 id, u32 group) {
    if (id != 0) {
        GSHotspot* h = ById(id);
        if (h) Unlink(h);
        return h;
    }
    if (group == 0) return nullptr;
    GSHotspot* first = nullptr;
    GSHotspot* last = nullptr;
    for (GSHotspot* h = gHotspots.head; h;) {
        // Unlink clears next, so the successor is saved first and the returned chain is linked
        // anew through last.
        GSHotspot* following = h->next;
        if (h->group == group) {
            Unlink(h);
            if (last)
                last->next = h;
            else
                first = h;
            last = h;
        }
        h = following;
    }
    return first;
}

GSHotspot* FindHotspot(u32 id, u32 group) {
    if (id != 0) return ById(id);
    for (GSHotspot* h = gHotspots.head; h; h = h->next)
        if (h->group == group) return h;
    return nullptr;
}

u32 SetHotspotFlags(u32 flags, u32 id, u32 group) {
    GSHotspot* h = FindHotspot(id, group);
    if (!h) return 0;
    const u32 old = h->flags;
    const u32 g = h->group;
    // GSHS_NEW belongs to AddOne and ProcessHotspots. Set here, without added, it would not be
    // cleared by the next pass, which would stop at this hotspot.
    flags &= ~GSHS_NEW;
    // A group is contiguous in the sorted list, so the loop ends at the first other group; with an
    // id it runs once.
    for (; h && (id != 0 || h->group == g); h = id ? nullptr : h->next) h->flags |= flags;
    return old;
}

u32 ClearHotspotFlags(u32 flags, u32 id, u32 group) {
    GSHotspot* h = FindHotspot(id, group);
    if (!h) return 0;
    const u32 old = h->flags;
    const u32 g = h->group;
    // Clearing GSHS_NEW here would let a hotspot added during a mouse pass take part in that same
    // pass.
    flags &= ~GSHS_NEW;
    for (; h && (id != 0 || h->group == g); h = id ? nullptr : h->next) h->flags &= ~flags;
    return old;
}

i32 SetHotspotRedraw(i32 count, u32 id, u32 group) {
    GSHotspot* h = FindHotspot(id, group);
    if (!h) return 0;
    const i32 old = h->redrawCount;
    const u32 g = h->group;
    // A negative count is never decremented by DrawHotspots, so -1 draws the hotspot on every full
    // draw pass until the count is set again.
    for (; h && (id != 0 || h->group == g); h = id ? nullptr : h->next) h->redrawCount = count;
    return old;
}

u32 SendHotspotEvent(u32 id, u32 flags) {
    GSHotspot* h = ById(id);
    if (!h) return 0;
    return Deliver(h, flags, true);
}

// Starts after the hotspot with the id (at the head when there is none), skips ahead to the group
// if one is given, and continues through lower groups down to minimumGroup. Passing the same
// number for both, as ProcessHotspots does, limits it to one group.
void FlushHotspotNotifies(u32 id, u32 group, u32 minimumGroup) {
    WalkGuard guard;
    GSHotspot* h = gHotspots.head;
    if (id != 0)
        if (GSHotspot* from = ById(id)) h = from->next;
    if (group != 0) {
        while (h && h->group != group) h = h->next;
        if (!h) return;
    }
    // Groups descend along the list, so the first one below the minimum ends the walk.
    while (h && h->group >= minimumGroup) {
        gHotspots.walk = h;
        if (h->flags & GSHS_NOTIFY) SendHotspotEvent(h->id, 0);
        h = gHotspots.walk ? gHotspots.walk->next : gHotspots.head;
    }
}

void ProcessHotspots(u32 minimumGroup) {
    // Hotspots added before this pass join it now; those a handler adds during the pass keep the
    // mark until the next one.
    if (gHotspots.added) {
        for (GSHotspot* h = gHotspots.head; h; h = h->next) h->flags &= ~GSHS_NEW;
        gHotspots.added = false;
    }
    WalkGuard guard;

    if (GSHotspot* active = gHotspots.active) {
        const bool inside = MouseInside(active);
        // The active hotspot sets the cursor even with the mouse outside it, and falls back to the
        // arrow, so the cursor does not change while it holds the mouse.
        const i32 cursor = (active->cursor == 0 || active->cursor == GSCURSOR_QUERY) ? GSCURSOR_ARROW : active->cursor;
        SetMouseCursor(cursor, active->group);
        gHotspots.walk = active;
        gHotspots.changed = false;
        // Sent without GSEV_INSIDE when the mouse has left the rectangle, so the active hotspot
        // can still follow a drag or see the release.
        const u32 result = SendHotspotEvent(active->id, inside ? GSEV_INSIDE : 0);
        if (result & GSEV_CONSUMED) {
            if (GSHotspot* w = gHotspots.walk) FlushHotspotNotifies(0, w->group, w->group);
            return;
        }
    }

    bool asked = false;
    u32 askedGroup = 0;
    gHotspots.walk = nullptr;
    GSHotspot* h = gHotspots.head;
    while (h) {
        // A new hotspot ends the pass instead of being stepped over, so nothing behind it gets
        // this pass's mouse input either.
        if (h->group < minimumGroup || (h->flags & GSHS_NEW)) break;
        gHotspots.walk = h;
        const bool inside = MouseInside(h);
        const bool disabled = (h->flags & GSHS_DISABLED) != 0;
        // Only the first matching hotspot of a group sets the cursor. A lower group may ask again,
        // handing over its smaller group number as priority.
        if (h->cursor != 0 && inside && !disabled && !(asked && askedGroup == h->group)) {
            SetMouseCursor(h->cursor, h->group);
            asked = true;
            askedGroup = h->group;
        }
        // The active hotspot had its event above and must not get a second one. GSHS_TRACK brings
        // an event even with the mouse outside.
        if (h != gHotspots.active && !disabled &&
            ((h->flags & GSHS_TRACK) || (inside && (gInput.left & (GSBUTTON_PRESSED | GSBUTTON_DOUBLE))))) {
            // Id and group are copied because h may not survive its own event, while the flush
            // below still needs them.
            const u32 id = h->id;
            const u32 group = h->group;
            const u32 result = SendHotspotEvent(id, inside ? GSEV_INSIDE : 0);
            if (result & GSEV_CONSUMED) {
                FlushHotspotNotifies(id, group, group);
                return;
            }
        }
        // A null cursor means the head was removed during its event, so the walk continues at the
        // new head.
        h = gHotspots.walk ? gHotspots.walk->next : gHotspots.head;
    }
}

i32 DrawHotspots(u32 id, u32 group) {
    GSBuffer* const previous = GSBuffer::GetCurrent();
    WalkGuard guard;
    i32 count = 0;
    // Drawing runs back to front, so the front-most group is painted last and ends up on top.
    GSHotspot* h = gHotspots.tail;
    while (h) {
        gHotspots.walk = h;
        bool draw;
        if (id == 0 && group == 0)
            draw = h->redrawCount != 0 || (h->flags & GSHS_ALWAYS_DRAW);
        else
            draw = (id != 0 && h->id == id) || (group != 0 && h->group == group);
        if (draw) {
            // Counted down before drawing, so a request made while drawing survives: 1 becomes 0,
            // AskRedraw sets it to 1, and the hotspot is drawn again next pass.
            if (h->redrawCount > 0) --h->redrawCount;
            if (h->buffer) GSBuffer::SetCurrent(h->buffer);
            if (h->drawCallback)
                h->drawCallback(h);
            else
                h->Draw();
            ++count;
            if (id != 0) break;
        }
        // A hotspot removed while drawing moved the walk cursor to its
        // predecessor, which is the next one to visit.
        h = gHotspots.walk == h ? h->prev : gHotspots.walk;
    }
    // Each hotspot may have switched the current buffer, and AddOne gives the current one to
    // hotspots that have none.
    GSBuffer::SetCurrent(previous);
    return count;
}

// There is one chain field per hotspot, so a later collection or GetTabOrder call overwrites the
// links of an earlier chain; use a chain before building another.
GSHotspot* CollectHotspots(GSHotspot* from, u32 group, u32 flags) {
    GSHotspot* first = nullptr;
    GSHotspot* last = nullptr;
    for (GSHotspot* h = from ? from : gHotspots.head; h; h = h->next) {
        if ((group == 0 || h->group == group) && (flags == 0 || (h->flags & flags))) {
            h->chain = nullptr;
            if (last)
                last->chain = h;
            else
                first = h;
            last = h;
        }
    }
    return first;
}

GSHotspot* FindHotspotUnderMouse(GSHotspot* from) {
    for (GSHotspot* h = from ? from : gHotspots.head; h; h = h->next)
        if (MouseInside(h)) return h;
    return nullptr;
}

// A class's HandleEvent makes itself active, and lets go, itself. An event
// callback says it by its answer: GSEV_CONSUMED to the activation takes the
// mouse (it gets every pass first, the release included, until it lets go),
// and an answer without it to the deactivation lets go.
bool SetActiveHotspot(u32 id, i32) {
    if (GSHotspot* active = gHotspots.active) {
        u32 answer = 0;
        // Passing false delivers the deactivation even to a hotspot with GSHS_NO_EVENTS. The
        // event's own answer is used, because Notify may have replaced the returned one.
        Deliver(active, GSEV_DEACTIVATE, false, &answer);
        if (gHotspots.active == active && active->eventCallback && !(answer & GSEV_CONSUMED))
            gHotspots.active = nullptr;
    }
    // A hotspot that keeps the mouse blocks the change: the requested one gets no GSEV_ACTIVATE.
    if (gHotspots.active) return false;
    // Id 0 finds nothing, so a call with it only asks the active hotspot to let go.
    if (GSHotspot* h = ById(id))
        if (!(h->flags & GSHS_NO_EVENTS)) {
            u32 answer = 0;
            Deliver(h, GSEV_ACTIVATE, false, &answer);
            if (!gHotspots.active && h->eventCallback && (answer & GSEV_CONSUMED) && ById(id) == h)
                gHotspots.active = h;
        }
    return gHotspots.active != nullptr;
}

i32 RegroupHotspots(u32 id, u32 group, u32 newGroup) {
    if ((id == 0 && group == 0) || newGroup == 0) return 0;
    // Group is part of the sort key in gByPlace, so it may change only while the hotspot is out of
    // the list. Removal also clears active, so an active hotspot loses the mouse here.
    GSHotspot* chain = RemoveHotspots(id, group);
    if (!chain) return 0;
    for (GSHotspot* h = chain; h; h = h->next) h->group = newGroup;
    AddHotspot(chain);
    return 1;
}

void RetargetHotspots(GSBuffer* oldBuffer, GSBuffer* newBuffer) {
    for (GSHotspot* h = gHotspots.head; h; h = h->next)
        if (h->buffer == oldBuffer) h->buffer = newBuffer;
}

GSBuffer* GetHotspotBuffer(u32 id, u32 group) {
    GSHotspot* h = FindHotspot(id, group);
    return h ? h->buffer : nullptr;
}

GSHotspot* SetHotspotCallbacks(u32 id, GSHotspotDraw draw, GSHotspotEvent event, GSHotspotNotify notify) {
    GSHotspot* h = ById(id);
    if (!h) return nullptr;
    // The three are replaced together; passing null for one brings its virtual method back.
    h->drawCallback = draw;
    h->eventCallback = event;
    h->notifyCallback = notify;
    return h;
}

u32 GetCancelButtonId(u32 group) {
    GSHotspot* h = FirstWithFlags(group, GSHS_ESCAPE);
    return h ? h->id : 0;
}

// ---- keyboard focus ----------------------------------------------------------------------

GSHotspot* GetTabOrder(u32 group) {
    std::vector<GSHotspot*> members;
    // The mask admits any flag from GSHS_FOCUSABLE (0x080) upwards, so GSHS_BUTTON alone is
    // enough, while GSHS_ENTER or GSHS_TRACK alone is not.
    for (GSHotspot* h = gHotspots.head; h; h = h->next)
        if ((group == 0 || h->group == group) && (h->flags & ~0x7Fu)) members.push_back(h);
    // A stable insertion sort: group, then tab word, then id, ascending.
    for (std::size_t i = 1; i < members.size(); ++i) {
        GSHotspot* m = members[i];
        std::size_t j = i;
        // Tab words 2, 1, 1 with ids 9, 5, 3 give the order 3, 5, 9. With group 0 the groups
        // follow one another as blocks, lowest first.
        auto less = [](const GSHotspot* a, const GSHotspot* b) {
            if (a->group != b->group) return a->group < b->group;
            if (a->tabWord != b->tabWord) return a->tabWord < b->tabWord;
            return a->id < b->id;
        };
        while (j > 0 && less(m, members[j - 1])) {
            members[j] = members[j - 1];
            --j;
        }
        members[j] = m;
    }
    for (std::size_t i = 0; i < members.size(); ++i)
        members[i]->chain = i + 1 < members.size() ? members[i + 1] : nullptr;
    return members.empty() ? nullptr : members.front();
}

u32 NextInTabOrder(u32 group, u32 flags) {
    const std::vector<GSHotspot*> order = ChainToVector(GetTabOrder(group));
    if (order.empty()) return 0;
    GSHotspot* const focused = ById(gHotspots.focusId);
    const auto indexOf = [&](const GSHotspot* h) -> long {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == h) return static_cast<long>(i);
        return -1;
    };
    long start = focused ? indexOf(focused) : -1;
    if (start < 0 && focused)
        for (GSHotspot* h = focused->next; h && h->group == focused->group && start < 0; h = h->next)
            start = indexOf(h);
    if (start < 0 && !(flags & GSFOCUS_WRAP)) return 0;

    const bool backwards = (flags & GSFOCUS_BACKWARDS) != 0;
    const long n = static_cast<long>(order.size());
    HWND mouseWindow = nullptr;
    if ((flags & GSFOCUS_MOUSE_WINDOW) && gInput.buffer) mouseWindow = gInput.buffer->GetWindow();
    // Without a position, stepping starts just outside the order.
    long i = start >= 0 ? start : (backwards ? n : -1);
    bool wrapped = false;
    for (;;) {
        // Stepping comes first, so -1 leads to index 0 and n to n - 1. In an order of three with
        // the last focused, going forward gives 3, which wraps to 0 or, without GSFOCUS_WRAP, ends
        // with 0.
        i += backwards ? -1 : 1;
        if (i < 0 || i >= n) {
            if (!(flags & GSFOCUS_WRAP) || wrapped) return 0;
            // One wrap is allowed; a second would mean that no candidate passed the filters, and
            // the loop would not end.
            wrapped = true;
            i = backwards ? n - 1 : 0;
        }
        GSHotspot* c = order[static_cast<std::size_t>(i)];
        if (c == focused) return 0;
        if (i == start) return 0;
        if (c->flags & GSHS_DISABLED) continue;
        if ((flags & GSFOCUS_SAME_TABWORD) && focused && c->tabWord != focused->tabWord) continue;
        if ((flags & GSFOCUS_MOUSE_WINDOW) && (!c->buffer || c->buffer->GetWindow() != mouseWindow)) continue;
        return c->id;
    }
}

// Scores each candidate by the distance between centres in the direction and returns the lowest
// score. It needs a current focus to measure from.
u32 FindNearestInDirection(u32 group, i32 dx, i32 dy, u32 flags) {
    GSHotspot* const f = ById(gHotspots.focusId);
    if (!f) return 0;
    // 64-bit values, so the squared offsets below do not overflow for ordinary coordinates.
    const i64 cx = f->x + f->width / 2;
    const i64 cy = f->y + f->height / 2;
    GSHotspot* best = nullptr;
    i64 bestScore = 0;
    for (GSHotspot* h = gHotspots.head; h; h = h->next) {
        if (h == f || !Focusable(h)) continue;
        if (flags & GSFOCUS_ALL_GROUPS) {
            if (h->buffer != f->buffer) continue;
        } else if (h->group != group) {
            continue;
        }
        if ((flags & GSFOCUS_SAME_TABWORD) && h->tabWord != f->tabWord) continue;
        const i64 hx = h->x + h->width / 2;
        const i64 hy = h->y + h->height / 2;
        // Positive means ahead: for left, dx is -1, so a smaller x gives a positive distance.
        // Anything behind scores negative and is dropped.
        const i64 along = dx != 0 ? (hx - cx) * dx : (hy - cy) * dy;
        const i64 across = dx != 0 ? (hy - cy) * dx : (hx - cx) * dy;
        // Level centres fall back to the other axis: going right from (100,50), a hotspot centred
        // at (100,80) scores 30.
        i64 score = along != 0 ? along : across;
        if (score < 0) continue;
        // Candidates out of line pay the square of their sideways offset. Going right from
        // (100,50), one centred at (160,50) scores 60, while one centred at (120,70) with height
        // 20 scores 20 + 400 and loses although it is nearer.
        if (dy != 0) {
            if (!(h->x <= cx && cx <= h->x + h->width)) score += (hx - cx) * (hx - cx);
        } else {
            if (!(h->y <= cy && cy <= h->y + h->height)) score += (hy - cy) * (hy - cy);
        }
        // On equal scores the earlier in the list stays, that is the higher group, then the higher
        // id.
        if (!best || score < bestScore) {
            best = h;
            bestScore = score;
        }
    }
    return best ? best->id : 0;
}

// Steps 1 to 3 may move focusId before the key is looked at, later ones overriding earlier ones,
// and that change stays even when the key finds nothing.
u32 MoveFocus(u32 key, u32 flags) {
    // 1. The hotspots under the mouse.
    GSHotspot* underFocusable = nullptr;
    bool haveMouseGroup = false;
    u32 mouseGroup = 0;
    if (GSHotspot* under = FindHotspotUnderMouse(nullptr)) {
        // The group is kept even when nothing under the mouse is focusable, as step 4 can fall
        // back on it.
        haveMouseGroup = true;
        mouseGroup = under->group;
        // A null start means the head to FindHotspotUnderMouse: the walk ends at the tail instead.
        for (GSHotspot* h = under; h && h->group == mouseGroup; h = h->next ? FindHotspotUnderMouse(h->next) : nullptr)
            if (Focusable(h)) {
                underFocusable = h;
                break;
            }
        if (underFocusable && (flags & GSFOCUS_FOLLOW_MOUSE)) gHotspots.focusId = underFocusable->id;
    }
    // 2. The active hotspot.
    if ((flags & GSFOCUS_FOLLOW_ACTIVE) && gHotspots.active && (gHotspots.active->flags & GSHS_FOCUSABLE))
        gHotspots.focusId = gHotspots.active->id;
    // 3. The active window, or the window under the mouse.
    GSHotspot* windowFocusable = nullptr;
    if (flags & (GSFOCUS_FOLLOW_WINDOW | GSFOCUS_MOUSE_WINDOW)) {
        HWND w = nullptr;
        if (flags & GSFOCUS_MOUSE_WINDOW)
            w = gInput.buffer ? gInput.buffer->GetWindow() : nullptr;
        else
            w = GetActiveWindow();
        // GW_CHILD gives the topmost child and GW_HWNDNEXT the window below it, so the front-most
        // visible window with a focusable hotspot decides.
        if (w && w == gApp.mainWindow) w = GetWindow(w, GW_CHILD);
        for (; w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (!IsWindowVisible(w)) continue;
            GSBuffer* buffer = FindWinBuffer(w);
            if (!buffer) continue;
            GSHotspot* found = nullptr;
            for (GSHotspot* h = gHotspots.head; h && !found; h = h->next)
                if (h->buffer == buffer && Focusable(h)) found = h;
            if (!found) continue;
            windowFocusable = found;
            GSHotspot* focused = ById(gHotspots.focusId);
            // A focus already on this window's buffer is left alone; otherwise each key would
            // throw it back to the Enter button or the start of the tab order.
            if (!focused || focused->buffer != buffer) {
                GSHotspot* to = FirstWithFlags(found->group, GSHS_ENTER);
                if (!to) to = GetTabOrder(found->group);
                if (!to) to = found;
                gHotspots.focusId = to->id;
            }
            break;
        }
    }
    // 4. The working group.
    u32 group = 0;
    if (GSHotspot* focused = ById(gHotspots.focusId))
        group = focused->group;
    else if (haveMouseGroup)
        group = mouseGroup;
    else if (gHotspots.head)
        group = gHotspots.head->group;
    // 5. By key.
    u32 result = 0;
    switch (key) {
        case 1: result = ById(gHotspots.focusId) ? gHotspots.focusId : 0; break;
        case 9: result = NextInTabOrder(group, flags); break;
        case 13:
            if (underFocusable)
                result = underFocusable->id;
            else if (windowFocusable)
                result = windowFocusable->id;
            else if (GSHotspot* enter = FirstWithFlags(group, GSHS_ENTER))
                result = enter->id;
            break;
        case 27: result = GetCancelButtonId(group); break;
        // The arrow codes run left, up, right, down; screen y grows downwards, so up is -1.
        case 37: result = FindNearestInDirection(group, -1, 0, flags); break;
        case 38: result = FindNearestInDirection(group, 0, -1, flags); break;
        case 39: result = FindNearestInDirection(group, 1, 0, flags); break;
        case 40: result = FindNearestInDirection(group, 0, 1, flags); break;
        default: break;
    }
    // 6. The mouse onto the result.
    if ((flags & GSFOCUS_MOVE_CURSOR) && result) {
        MoveCursorToButton(result, 0);
        // MouseInside reads the latched input, so the live position is copied there. This must
        // precede step 7, which records the latched position for its click.
        gInput.mouseX = gLiveInput.mouseX;
        gInput.mouseY = gLiveInput.mouseY;
        gInput.buffer = gLiveInput.buffer;
    }
    // 7. A simulated click.
    if (flags & (GSFOCUS_CLICK | GSFOCUS_DOUBLE_CLICK)) {
        // ProcessHotspots tests these bits, so the click lands on whatever lies at the latched
        // position, even when the key gave no result.
        gInput.left |= GSBUTTON_PRESSED;
        if (flags & GSFOCUS_DOUBLE_CLICK) gInput.left |= GSBUTTON_DOUBLE;
        gLiveInput.click = InputClick{gInput.buffer, gInput.mouseX, gInput.mouseY, gInput.mouseTime};
        gInput.buttonEvent = 1;
    }
    if (result) gHotspots.focusId = result;
    return result;
}

// Clears the links so that the hotspots can be registered again. It must not run inside a walk:
// cursors kept by a WalkGuard are not moved and would be restored afterwards.
void ResetHotspots() {
    for (GSHotspot* h = gHotspots.head; h;) {
        GSHotspot* following = h->next;
        h->next = nullptr;
        h->prev = nullptr;
        h = following;
    }
    gHotspots = GSHotspotList{};
    gById.clear();
    gByPlace.clear();
}
