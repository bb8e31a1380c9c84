// Interfaces: loading and unloading ".gsi" files, moving and regrouping their
// buttons, and the button operations by id.
#include "applib/interface.h"

#include "applib/anim.h"
#include "base/endian.h"
#include "base/gsbfile.h"
#include "base/lasterror.h"
#include "applib/editbutton.h"
#include "applib/failreport.h"

namespace {

// Loads groups of buttons from a file and manages them through the global hotspot list. An
// interface keeps no list of its buttons: Load gives each one the interface's id as its group, and
// Unload, Move, SetBuffer and SetId find them again by that id. Once Load has taken an id, its
// failures end in Unload, which deletes the buttons and drops the animation. Functions such as
// SetButtonFrame look a button up with FindButton, store the change and raise redrawCount without
// drawing. A hotspot without a predecessor counts as registered only when it heads the list.
bool Registered(const GSHotspot* h) { return h->prev != nullptr || gHotspots.head == h; }

// The bounding box starts from these.
constexpr i32 kBoxStart = 7777;

// Reads the animation name: up to its NUL or GSI_ANIM_NAME_SIZE bytes, into
// GSI_ANIM_NAME_SIZE + 1 bytes; false when the file ends before either.
bool ReadAnimName(GSFile& file, char* name) {
    const i32 n = file.ReadString(name, static_cast<i32>(GSI_ANIM_NAME_SIZE));
    // Either the whole field was filled or the last byte read is the NUL. The n > 0 test comes
    // first so that an empty read never looks at name[-1].
    return n == static_cast<i32>(GSI_ANIM_NAME_SIZE) || (n > 0 && name[n - 1] == '\0');
}

void DrawOne(GSHotspot* h) {
    // A draw callback replaces the hotspot's own Draw; the two are not combined.
    if (h->drawCallback)
        h->drawCallback(h);
    else
        h->Draw();
}

// The button's area with a given frame: the hotspot rectangle, or with a tag
// and an animation that frame's rectangle at the position plus the image
// offset.
void FrameArea(GSIButton* b, i32 frame, GSRect* rect) {
    *rect = GSRect{b->x, b->y, b->width, b->height};
    GSAnim* anim = b->iface ? b->iface->anim : nullptr;
    GSRect r{};
    // The frame's rectangle is relative to the button. A frame at 3, 2 with the button at 100, 50
    // and an image offset of 5, 0 gives 108, 52. If the frame has no rectangle, the hotspot's own
    // stays in place.
    if (b->tag != 0 && anim && anim->GetFrameRect(frame, &r)) {
        r.x += b->x + b->imageX;
        r.y += b->y + b->imageY;
        *rect = r;
    }
}

// Indexed by button type, so the order must match the GSIBTN_* values; kTypeHelp follows the same
// order.
const char* const kTypeNames[GSIBTN_LIBRARY_TYPES] = {
    "Gearset: User button",          "Gearset: Default push button", "Gearset: Animating push button",
    "Gearset: Toggle button",        "Gearset: Edit button",         "Gearset: AutoRepeat push button",
    "Gearset: Rollover push button",
};

const char* const kTypeHelp[GSIBTN_LIBRARY_TYPES] = {
    "Gearset: User button\r\n"
    "This button is simply the default interface button.\r\n"
    "If the process flag is set, this button can be used to show an ambient animation on the interface.\r\n"
    "Each time the mouse button is clicked on a user button, the logic function is called.",

    "Gearset: Default push button\r\n"
    "The first frame of animation for the button is drawn until mouse button 1 is pressed.  The animation for the "
    "button is played till the end of the animation is reached.  As long as the mouse button is down and over the "
    "button, this last frame is held.  Once the button is released, or the mouse is moved off the button, the "
    "animation returns to its first frame.  If the mouse is still over the button when the mouse button is released, "
    "the logic function is called.",

    "Gearset: Animating push button\r\n"
    "The first frame of animation for the button is drawn until the mouse cursor moves over the button.  As long as "
    "the mouse is over the button, the animation for the button is played, looping back to the second frame of the "
    "animation.  If mouse button 1 is pressed while the mouse is over the button, the logic function is called. ",

    "Gearset: Toggle button\r\n"
    "A toggle button is one that changes states (on/off) each time it is pressed.  If the toggle switch is on, the "
    "animation plays forwards till the end of the sequence is reached and then holds this frame.  If the toggle "
    "switch is off, the animation playes backwards till the beginning of the sequence is reached and then hold this "
    "frame.\r\n\r\nEach time the animation reaches either the beginning or ending frames, the logic function is "
    "called.",

    "Gearset: Edit button\r\n"
    "The edit button create a edit window and allows the system do handle most of the processing.  However, the "
    "edit button does allow a animation to be attached and control over the color of the edit window.",

    "Gearset: AutoRepeat push button\r\n"
    "The first frame of animation for the button is drawn until mouse button 1 is pressed over the button.  The "
    "animation for the button will play until the end of the animation is reached.  If the mouse button is still "
    "down and over the button, the logic function will be called and the animation will start over at the second "
    "frame of animation for the button.",

    "Gearset: Rollover push button\r\n"
    "The first frame of the animation for the button is drawn until the mouse moves over the button.  When the "
    "mouse is over the button,  the second frame of the animation is drawn.  If mouse button is pressed while the "
    "mouse is over the button, the rest of the animation is played until the end if reached.  When the end of the "
    "animation is reached the logic function is called.",
};

}  // namespace

// ---- GSInterface ---------------------------------------------------------------------------

GSInterface::GSInterface() : id(0), reserved(0), buffer(nullptr), anim(nullptr), x(0), y(0), width(0), height(0) {}

// Does not call Unload. The buttons point back here through iface, so unload before the interface
// goes away.
GSInterface::~GSInterface() = default;

// The file stands just after the type word when Load calls this, and the button's constructor gets
// it in that position. Four types share GSIPushButton and are told apart by the type passed along.
// An unknown type sets the error and returns null, which makes Load fail.
GSIButton* GSInterface::CreateButton(u32 type, GSFile* file) {
    switch (type) {
        case GSIBTN_USER: return new GSIUserButton(this, type, file);
        case GSIBTN_PUSH:
        case GSIBTN_ANIMATING:
        case GSIBTN_AUTOREPEAT:
        case GSIBTN_ROLLOVER: return new GSIPushButton(this, type, file);
        case GSIBTN_TOGGLE: return new GSIToggleButton(this, type, file);
        case GSIBTN_EDIT: return new GSIEditButton(this, type, file);
        default:
            SetLastErr(GSERR_BAD_BUTTON_TYPE);
            FailureReport("GSInterface::CreateButton: button type %u does not exist", type);
            return nullptr;
    }
}

const char* GSInterface::ButtonTypeName(u32 type) {
    return type < GSIBTN_LIBRARY_TYPES ? kTypeNames[type] : nullptr;
}

const char* GSInterface::ButtonTypeHelp(u32 type) {
    return type < GSIBTN_LIBRARY_TYPES ? kTypeHelp[type] : nullptr;
}

u32 GSInterface::Load(const char* name, u32 loadFlags) {
    // GSI_LOAD_AT_ORIGIN_1 implies GSI_LOAD_AT_ORIGIN, so only the latter is tested below.
    if (loadFlags & GSI_LOAD_AT_ORIGIN_1) loadFlags |= GSI_LOAD_AT_ORIGIN;
    GSBFile file;
    if (!file.Open(name, "rb")) return 0;
    if (!file.FindChunk(GSI_CHUNK, 1)) {
        SetLastErr(GSERR_BAD_FILE);
        return 0;
    }
    u8 signature[2] = {0, 0};
    // In a plain file the header follows the letters GS directly. Otherwise the header is looked
    // for in an info chunk, and a file with neither is refused.
    bool plain = file.Read(&signature[0], 1) == 1 && signature[0] == 'G';
    plain = plain && file.Read(&signature[1], 1) == 1 && signature[1] == 'S';
    if (!plain && !file.FindChunk(GSI_INFO_CHUNK, 1)) {
        SetLastErr(GSERR_BAD_FILE);
        return 0;
    }

    u32 version = 0;
    u32 count = 0;
    char animName[GSI_ANIM_NAME_SIZE + 1];
    const bool versionRead = le::ReadU16(file, version);
    // Stored before the header is checked, so it also changes for a file that is then refused.
    gInterfaceVersion = static_cast<u16>(version);
    // A header cut short is no interface file.
    if (!versionRead || !ReadAnimName(file, animName) || !le::ReadU16(file, count)) {
        SetLastErr(GSERR_BAD_FILE);
        return 0;
    }
    if (version >= GSI_VERSION_REFUSED) {
        SetLastErr(GSERR_INTERFACE_VERSION);
        return 0;
    }

    anim = LoadAnim(animName);
    // From here on the interface owns an id and perhaps an animation, so a failure must set failed
    // and reach Unload instead of returning directly.
    gLastInterfaceId += GSI_ID_STEP;
    id = gLastInterfaceId;

    // Before the chunked layout, two bytes per button come ahead of the button data and are
    // skipped: 5 buttons make 10 bytes.
    if (version < GSI_VERSION_CHUNKED) file.Seek(static_cast<i32>(count * 2), 1);

    bool failed = false;
    for (u32 i = 0; i < count; ++i) {
        // In the chunked layout each button is found by its chunk. Running out of chunks ends the
        // loop without setting failed.
        if (version >= GSI_VERSION_CHUNKED && !file.FindChunk(GSI_BUTTON_CHUNK, 0)) break;
        u32 type = 0;
        // The stored count is only a claim: a file that ends before its
        // buttons do is refused, not filled up with empty ones.
        if (!le::ReadU16(file, type)) {
            failed = true;
            break;
        }
        GSIButton* button = CreateButton(type, &file);
        if (!button) {
            failed = true;
            break;
        }
        // The group has to be set before the members are collected below, because CollectHotspots
        // and Unload find the button by it.
        button->group = id;
        button->iface = this;
        button->flags |= GSHS_BUTTON;
        // A button that is already in the list is not added a second time.
        if (!Registered(button) && AddHotspot(button) != 1) {
            // Its id is taken: it never joined the list, so it goes now.
            delete button;
            failed = true;
        }
    }

    // Buttons at 10, 20 sized 30 by 40 and at 50, 5 sized 20 by 10 give minima 10 and 5 and maxima
    // 70 and 60, so the box is 10, 5 with size 60 by 55.
    i32 minX = kBoxStart;
    i32 minY = kBoxStart;
    i32 maxRight = 0;
    i32 maxBottom = 0;
    // The members are linked through their own chain fields, and the same chain is walked again
    // for the move to the origin. Another collection in between could relink it.
    GSHotspot* const members = CollectHotspots(nullptr, id, 0);
    for (GSHotspot* h = members; h; h = h->chain) {
        if (h->x < minX) minX = h->x;
        if (h->y < minY) minY = h->y;
        if (h->x + h->width > maxRight) maxRight = h->x + h->width;
        if (h->y + h->height > maxBottom) maxBottom = h->y + h->height;
    }
    x = minX;
    y = minY;
    width = maxRight - minX;
    height = maxBottom - minY;
    // Shifting by the minima puts the box's corner at 0, 0; its size does not change. In the
    // example above the buttons move by -10, -5.
    if (loadFlags & GSI_LOAD_AT_ORIGIN) {
        for (GSHotspot* h = members; h; h = h->chain)
            if (auto* button = dynamic_cast<GSIButton*>(h)) button->Move(-minX, -minY, 1);
        x = 0;
        y = 0;
    }
    file.Close();

    if (failed) {
        // Nothing of a failed load stays behind: its buttons, its animation
        // and its id go.
        Unload();
        return 0;
    }
    return id;
}

void GSInterface::Unload() {
    if (id != 0) {
        // The removed hotspots come back linked through next, not through chain as with
        // CollectHotspots. The successor is saved before the delete, since the link dies with the
        // button.
        GSHotspot* chain = RemoveHotspots(0, id);
        while (chain) {
            GSHotspot* following = chain->next;
            chain->next = nullptr;
            delete chain;
            chain = following;
        }
    }
    // The animation goes after the buttons, because they reach it through iface.
    if (anim) anim->Remove();
    // The id is handed back only if it is the newest. Stepping back for an older interface would
    // let the next Load give out an id that is still in use.
    if (id != 0 && id == gLastInterfaceId) gLastInterfaceId -= GSI_ID_STEP;
    // With id and anim cleared, a second Unload finds nothing to delete.
    id = 0;
    reserved = 0;
    buffer = nullptr;
    anim = nullptr;
    x = 0;
    y = 0;
    width = 0;
    height = 0;
}

// The cast skips group members that are plain hotspots; they stay where they are.
void GSInterface::Move(i32 dx, i32 dy) {
    if (dx == 0 && dy == 0) return;
    for (GSHotspot* h = CollectHotspots(nullptr, id, 0); h; h = h->chain)
        if (auto* button = dynamic_cast<GSIButton*>(h)) button->Move(dx, dy, 1);
}

void GSInterface::SetBuffer(GSBuffer* b) {
    buffer = b;
    // Without an id there is no group to walk, so only the interface's own field is set.
    if (id == 0) return;
    for (GSHotspot* h = CollectHotspots(nullptr, id, 0); h; h = h->chain) h->buffer = b;
}

// Moves the hotspots to the new group together with the id, since the two must agree for later
// lookups. An id of 0 is refused and changes nothing; the old id is returned either way.
u32 GSInterface::SetId(u32 newId) {
    const u32 old = id;
    if (newId == 0) return old;
    RegroupHotspots(0, old, newId);
    if (old != 0 && old == gLastInterfaceId) gLastInterfaceId -= GSI_ID_STEP;
    id = newId;
    return old;
}

// ---- layout --------------------------------------------------------------------------------

void LayoutButtons(const GSButtonLayout* table, i32 dx, i32 dy) {
    if (!table) return;
    // An entry with id 0 ends the table. Ids without a button are skipped, so one table may list
    // buttons that are not loaded.
    for (const GSButtonLayout* e = table; e->id != 0; ++e) {
        GSIButton* button = FindButton(e->id);
        if (!button) continue;
        // Halving suits buttons that stay centred. The division truncates toward zero: a dx of 101
        // moves by 50, and -101 by -50.
        const i32 divisor = (e->flags & GSLAYOUT_HALF) ? 2 : 1;
        const i32 mx = (e->flags & GSLAYOUT_MOVE_X) ? dx / divisor : 0;
        const i32 my = (e->flags & GSLAYOUT_MOVE_Y) ? dy / divisor : 0;
        if (mx != 0 || my != 0) button->Move(mx, my, 1);
        const i32 gw = (e->flags & GSLAYOUT_GROW_W) ? dx / divisor : 0;
        const i32 gh = (e->flags & GSLAYOUT_GROW_H) ? dy / divisor : 0;
        if (gw != 0 || gh != 0) button->Resize(gw, gh, 1);
    }
}

// Takes a group as well, so it can pick a button where FindButton searches by id alone.
GSInterface* GetButtonInterface(u32 id, u32 group) {
    auto* button = dynamic_cast<GSIButton*>(FindHotspot(id, group));
    return button ? button->iface : nullptr;
}

// ---- buttons by id -------------------------------------------------------------------------

GSIButton* FindButton(u32 id) {
    GSHotspot* h = FindHotspot(id, 0);
    // Requires both the flag, which Load sets, and the class.
    if (!h || !(h->flags & GSHS_BUTTON)) return nullptr;
    return dynamic_cast<GSIButton*>(h);
}

// Draws the hotspots that follow the button in the list and overlap its area, not the button
// itself. The area is that of drawnFrame, the frame recorded as drawn, rather than currentFrame.
void RedrawButton(u32 id) {
    GSIButton* const b = FindButton(id);
    if (!b || !b->buffer) return;
    GSBuffer* const buffer = b->buffer;
    GSRect area{};
    FrameArea(b, b->drawnFrame, &area);
    GSRect clip{};
    buffer->GetClipRect(&clip);
    // Intersects the area with the buffer's clip: an area from 90 to 130 under a clip from 0 to
    // 100 leaves 90 to 100. An empty result returns before the current buffer or the clip is
    // changed.
    const i32 left = area.x > clip.x ? area.x : clip.x;
    const i32 top = area.y > clip.y ? area.y : clip.y;
    const i32 right = area.x + area.width < clip.x + clip.width ? area.x + area.width : clip.x + clip.width;
    const i32 bottom = area.y + area.height < clip.y + clip.height ? area.y + area.height : clip.y + clip.height;
    if (right <= left || bottom <= top) return;
    area = GSRect{left, top, right - left, bottom - top};
    GSBuffer* const previous = GSBuffer::SetCurrent(buffer);
    // SetClipRect gets a copy, so area keeps its values for the overlap tests below.
    GSRect inner = area;
    buffer->SetClipRect(&inner);
    for (GSHotspot* h = b->next; h; h = h->next) {
        if (h->group != b->group || h->buffer != buffer) continue;
        if (h->x < area.x + area.width && h->x + h->width >= area.x && h->y < area.y + area.height &&
            h->y + h->height >= area.y)
            DrawOne(h);
    }
    // The saved clip and current buffer are put back, as later drawing relies on both.
    buffer->SetClipRect(&clip);
    GSBuffer::SetCurrent(previous);
}

bool GetButtonRect(u32 id, GSRect* rect) {
    GSIButton* const b = FindButton(id);
    if (!b || !rect) return false;
    *rect = GSRect{b->x, b->y, b->width, b->height};
    // Without an interface the result is false, yet rect already holds the hotspot's rectangle.
    // Without a button it is left untouched.
    if (!b->iface) return false;
    FrameArea(b, static_cast<i32>(b->currentFrame), rect);
    return true;
}

GSAnim* GetButtonAnim(u32 id) {
    GSIButton* const b = FindButton(id);
    return b && b->iface ? b->iface->anim : nullptr;
}

i32 GetButtonFirstFrame(u32 id) {
    GSIButton* const b = FindButton(id);
    return b ? static_cast<i32>(b->firstFrame) : 0;
}

// A current frame of 12 with first frame 10 gives 2. An unknown id also gives 0, the same as the
// first frame.
i32 GetButtonFrameOffset(u32 id) {
    GSIButton* const b = FindButton(id);
    return b ? static_cast<i32>(b->currentFrame - b->firstFrame) : 0;
}

u32 SetButtonTag(u32 id, u32 tag) {
    GSIButton* const b = FindButton(id);
    if (!b) return 0;
    const u32 old = b->tag;
    GSAnim* const anim = b->iface ? b->iface->anim : nullptr;
    // Without an animation the tag cannot be resolved to frames, so nothing changes and the old
    // tag is returned.
    if (!anim || tag == old) return old;
    const i32 first = anim->GetTagFirstFrame(static_cast<i32>(tag));
    const i32 count = anim->GetTagFrameCount(static_cast<i32>(tag));
    b->tag = tag;
    // Negative answers from the animation become 0, so the unsigned fields never hold a wrapped
    // value.
    b->firstFrame = first < 0 ? 0u : static_cast<u32>(first);
    b->frameCount = count < 0 ? 0u : static_cast<u32>(count);
    b->currentFrame = b->firstFrame;
    b->redrawCount = 1;
    return old;
}

i32 SetButtonFrame(u32 id, i32 frame) {
    GSIButton* const b = FindButton(id);
    if (!b) return 0;
    const i32 old = static_cast<i32>(b->currentFrame);
    if (frame != old) {
        b->currentFrame = static_cast<u32>(frame);
        // Raises the count to at least 1 but leaves a larger pending count alone.
        if (b->redrawCount < 1) b->redrawCount = 1;
    }
    return old;
}

i32 SetButtonFrameOffset(u32 id, i32 offset) {
    GSIButton* const b = FindButton(id);
    if (!b) return 0;
    const i32 old = static_cast<i32>(b->currentFrame - b->firstFrame);
    if (offset != old) {
        // Adding as unsigned also works for a negative offset: first frame 10 with -1 wraps round
        // to 9.
        b->currentFrame = b->firstFrame + static_cast<u32>(offset);
        if (b->redrawCount < 1) b->redrawCount = 1;
    }
    return old;
}

void SetButtonState(u32 id, u32 on) {
    if (GSIButton* const b = FindButton(id)) b->SetState(on);
}

// This value drops by one step when the newest interface is unloaded or given another id.
u32 GetLastInterfaceId() { return gLastInterfaceId; }
