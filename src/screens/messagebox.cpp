// The generic message box: its resources, its run-time interface, drawing,
// the handler and the keyboard mnemonics.
#include "screens/messagebox.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/datadisc.h"
#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/bitmapbox.h"
#include "applib/bitmaptable.h"
#include "applib/dirty.h"
#include "applib/fixmath.h"
#include "applib/font.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/palette.h"
#include "applib/textcontrol.h"
#include "base/gsfile.h"
#include "sound/soundstate.h"
#include "world/gamecursor.h"

namespace {

// Bitmaps of "Generic.gsb": 0-8 the frame, 9 the check box clear, 10 ticked.
constexpr u32 kTickClear = 9, kTickSet = 10;
// Colour slots: button text at rest (and the check-box label), highlighted,
// pressed; the message and its shadow.
constexpr i32 kSlotRest = 3, kSlotHighlight = 4, kSlotPressed = 5, kSlotText = 6, kSlotShadow = 7;
// Red, green and blue of each slot. LoadGenericResources turns them into the nearest entries of
// the loaded palette, and drawing uses only those indices.
constexpr u8 kSlotColours[8][3] = {{0, 0, 0},       {192, 192, 192}, {128, 128, 128}, {176, 184, 176},
                                   {255, 255, 255}, {255, 0, 0},     {255, 255, 255}, {32, 32, 32}};
// Text flags: the message wrapped, its block and each line centred; a button's
// text centred on one line; the label as it stands.
constexpr u32 kMessageFlags = GSTEXT_WRAP | GSTEXT_CENTER | GSTEXT_VCENTER | GSTEXT_CENTER_LINES;  // 39
constexpr u32 kButtonTextFlags = GSTEXT_CENTER | GSTEXT_CENTER_LINES;                              // 34
constexpr u32 kLabelFlags = 8;
// The button states drawn: at rest, highlighted, pressed.
constexpr u32 kButtonFrames = 3;

// Loaded on first use and kept between boxes. A null member means that part has not been loaded
// yet, and the next LoadGenericResources tries it again.
struct Resources {
    GSBitmapTable* bitmaps = nullptr;
    GSFont* font = nullptr;
    GSPalette* palette = nullptr;
    bool textLoaded = false;
    u32 colours[8] = {};
};
Resources r;

// The open box.
struct Box {
    // Borrowed pointers, not copies: the caller's strings must stay valid while the box is open,
    // since drawing and the key handler read them again. Null means the part is absent.
    const char* texts[5] = {};  // message, button 1, 2, 3, check-box label
    i32 areaWidth = 0;
    i32 areaHeight = 0;
    u8 ticked = 0;
    bool open = false;
    // Set by BuildGenericMessageInterface and needed by every redraw; the frame starts at 0,0, so
    // controls share its coordinates.
    GSRect frame{};
};
Box box;

// Null when the table is missing or too short; callers then leave the picture out.
const GSBitmap* Bitmap(u32 n) {
    if (r.bitmaps == nullptr || static_cast<i32>(n) >= r.bitmaps->count) return nullptr;
    return r.bitmaps->GetBitmap(static_cast<i32>(n));
}

// Width of the text on one unwrapped line. Without a font it is 8, the same substitute
// LayOutGenericBox uses.
i32 TextWidth(const char* text) {
    if (r.font == nullptr) return 8;
    GSFontTextControl measure(text, 0);
    measure.font = r.font;
    return measure.GetTextWidth(text, 0);
}
i32 TextHeight(const char* text) {
    if (r.font == nullptr) return 8;
    GSFontTextControl measure(text, 0);
    measure.font = r.font;
    return measure.GetTextHeight(text, 0);
}

// Draw takes no buffer argument, so the callers make the buffer current first. The buffer's
// previous colour is put back afterwards.
void DrawText(GSBuffer* buffer, const char* text, GSRect rect, u32 flags, i32 slot) {
    if (text == nullptr) return;
    GSFontTextControl control(text, flags);
    control.font = r.font;
    control.x = rect.x;
    control.y = rect.y;
    control.width = rect.width;
    control.height = rect.height;
    const u32 old = buffer->SetColor(r.colours[slot]);
    control.Draw();
    buffer->SetColor(old);
}

// The frame with its message, into the frame's buffer (current while it draws).
void DrawFrameInto(GSBuffer* buffer) {
    const GSRect& f = box.frame;
    if (r.bitmaps != nullptr) DrawBitmapBox(buffer, r.bitmaps, 0, f, BOX_TILE_CENTRE);
    // The shadow goes first so that the message covers it. The frame is 64 larger than the text
    // area, a margin of 32 on each side; shadow and message sit one pixel to either side of that,
    // at 33 and 31.
    DrawText(buffer, box.texts[0], {f.x + 33, f.y + 33, box.areaWidth, box.areaHeight}, kMessageFlags, kSlotShadow);
    DrawText(buffer, box.texts[0], {f.x + 31, f.y + 31, box.areaWidth, box.areaHeight}, kMessageFlags, kSlotText);
}

void DrawFrame(GSHotspot* h) {
    if (h->buffer == nullptr) return;
    GSBuffer* previous = GSBuffer::SetCurrent(h->buffer);
    DrawFrameInto(h->buffer);
    GSBuffer::SetCurrent(previous);
}

// Redraws the frame under a control, the clip narrowed to the control;
// false when the two do not meet (nothing drawn).
void DrawFrameUnder(GSHotspot* h) {
    // The old clip is read first and restored at the end, because the caller goes on to draw its
    // own text. Narrowing it keeps the full frame redraw from painting over neighbouring controls.
    GSBuffer* buffer = h->buffer;
    GSRect clip{};
    buffer->GetClipRect(&clip);
    const i32 left = std::max(clip.x, h->x), top = std::max(clip.y, h->y);
    const i32 right = std::min(clip.x + clip.width, h->x + h->width);
    const i32 bottom = std::min(clip.y + clip.height, h->y + h->height);
    if (right - left < 0 || bottom - top < 0) return;
    buffer->SetClipRect(left, top, right - left, bottom - top);
    DrawFrameInto(buffer);
    buffer->SetClipRect(&clip);
}

void AddDirty(GSHotspot* h) {
    if (h->buffer->dirty != nullptr) h->buffer->dirty->Add(h->x, h->y, h->width, h->height, nullptr);
}

// Maps a control to its place in box.texts; any other id gives 0, the message.
i32 TextIndexOf(u32 id) {
    switch (id) {
        case kGenericButton1Id: return 1;
        case kGenericButton2Id: return 2;
        case kGenericButton3Id: return 3;
        case kGenericCheckBoxId: return 4;
        default: return 0;
    }
}

// The frame is redrawn beneath the button first, which wipes the text left from the previous state
// before the new colour is drawn.
void DrawPushButton(GSHotspot* h) {
    if (h->buffer == nullptr) return;
    GSBuffer* previous = GSBuffer::SetCurrent(h->buffer);
    DrawFrameUnder(h);
    const auto* button = static_cast<GSIButton*>(h);
    // Offset from the button's first frame: 0 at rest, 1 highlighted, 2 pressed.
    const u32 state = button->currentFrame - button->firstFrame;
    const i32 slot = state == 2 ? kSlotPressed : state == 1 ? kSlotHighlight : kSlotRest;
    DrawText(h->buffer, box.texts[TextIndexOf(h->id)], {h->x + 2, h->y + 1, h->width - 4, h->height - 2},
             kButtonTextFlags, slot);
    AddDirty(h);
    GSBuffer::SetCurrent(previous);
}

void DrawCheckBox(GSHotspot* h) {
    if (h->buffer == nullptr) return;
    GSBuffer* previous = GSBuffer::SetCurrent(h->buffer);
    DrawFrameUnder(h);
    const GSBitmap* tick = Bitmap(box.ticked != 0 ? kTickSet : kTickClear);
    const GSBitmap* clear = Bitmap(kTickClear);
    if (tick != nullptr) h->buffer->Draw(tick, h->x, h->y + (h->height - tick->height) / 2, 0);
    // The label is always placed by the width of the clear mark, even when the ticked one is
    // drawn, so it does not shift when the box is toggled.
    const i32 tickWidth = clear != nullptr ? clear->width : 0;
    DrawText(h->buffer, box.texts[4], {h->x + tickWidth + 2, h->y + 1, h->width - tickWidth - 2, h->height - 1},
             kLabelFlags, kSlotRest);
    AddDirty(h);
    GSBuffer::SetCurrent(previous);
}

// Receives both the controls' notifications and the calls made by KeyEvent and
// CloseGenericMessage, so a key or a forced close gives the same sound and result as a press.
u32 Handler(u32 id, u32 argument) {
    switch (id) {
        case kGenericBoxId:
            // A press on the box itself closes it only when it has neither button 1 nor button 2;
            // the result is then -1.
            if (box.texts[1] == nullptr && box.texts[2] == nullptr) EndDialogInterface(nullptr, -1);
            return 0;
        case kGenericButton1Id:
        case kGenericButton2Id:
        case kGenericButton3Id:
            PlaySoundEffect(kGenericClickSound);
            // Results: button 1 gives 1, button 2 gives 0, button 3 gives 2.
            EndDialogInterface(nullptr, id == kGenericButton1Id ? 1 : id == kGenericButton2Id ? 0 : 2);
            return 0;
        case kGenericCheckBoxId:
            PlaySoundEffect(kGenericClickSound);
            box.ticked = box.ticked != 0 ? 0 : 1;
            // The box drew itself before this notify: once more with the new mark.
            SetHotspotRedraw(1, kGenericCheckBoxId, 0);
            return 0;
        default: return argument;
    }
}

// The character a text marks with '&' (its first '&' not doubled), or 0.
char MarkedKey(const char* text) {
    // Only the first '&' counts: "&Yes" gives 'Y', while "A && &B" gives 0 because its first '&'
    // is doubled.
    const char* amp = std::strchr(text, '&');
    if (amp == nullptr || amp[1] == '&' || amp[1] == 0) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(amp[1])));
}

// A marked letter wins at once; otherwise an initial letter works if exactly one text begins with
// it. With "Yes", "No" and "Never", Y presses button 1 and N does nothing. With "Save" and "Don't
// &save", S presses button 2.
u32 KeyEvent(GSHotspot*, u32) {
    const u32 character = gInput.character;
    // Keys are ignored while the left mouse button holds an active control, and so are characters
    // below 'A', such as digits and space.
    if ((gHotspots.active != nullptr && (gInput.left & GSBUTTON_DOWN) != 0) || character < 'A') return 0;
    const char key = static_cast<char>(std::toupper(static_cast<int>(character & 0xFF)));
    constexpr u32 ids[4] = {kGenericButton1Id, kGenericButton2Id, kGenericButton3Id, kGenericCheckBoxId};
    u32 first = 0;
    i32 starts = 0;
    for (i32 i = 0; i < 4; ++i) {
        const char* text = box.texts[i + 1];
        // Texts whose control is not found are skipped, so they neither react nor make an initial
        // ambiguous.
        if (text == nullptr || FindHotspot(ids[i], 0) == nullptr) continue;
        if (MarkedKey(text) == key) {
            Handler(ids[i], 0);
            return GSEV_CONSUMED;
        }
        if (std::toupper(static_cast<unsigned char>(text[0])) == key) {
            if (++starts == 1) first = ids[i];
        }
    }
    if (starts != 1) return 0;
    Handler(first, 0);
    return GSEV_CONSUMED;
}

void InitBox(ProgInterface* iface, const char*) {
    if (r.palette != nullptr && iface->buffer != nullptr) iface->buffer->SetPalette(r.palette);
}

GSIButton* MakeButton(GSIButton* b, u32 id, GSRect rect, u32 flags, GSHotspotDraw draw) {
    b->id = id;
    b->group = kGenericBoxId;
    b->x = rect.x;
    b->y = rect.y;
    b->width = rect.width;
    b->height = rect.height;
    b->flags = flags;
    b->drawCallback = draw;
    return b;
}

// Chains hotspots through next for one AddHotspot call.
void Chain(GSHotspot** tail, GSHotspot* h) {
    (*tail)->next = h;
    *tail = h;
}

}  // namespace

// Takes the size of the message on one line. For 400 by 10 the value under the root is 4000 * 8 /
// 20 = 1600, so the width is 4 * 40 = 160. The product is 64 bits wide and clamped, so large sizes
// do not overflow and negative ones give 0.
i32 GenericWrapWidth(i32 lineWidth, i32 lineHeight) {
    const i64 product = static_cast<i64>(lineWidth) * lineHeight * 8 / 20;
    return 4 * static_cast<i32>(IntSqrt(static_cast<u32>(std::clamp<i64>(product, 0, 0xFFFFFFFF))));
}

// Works from the measures alone, with positions relative to a frame at 0,0. A button left at width
// 0 is absent. Example: text 100 by 20, font height 12 and one button text 40 wide give an area of
// 180 by 45, a frame of 244 by 139 and a button of 45 by 14 at 99,93.
GenericLayout LayOutGenericBox(const GenericMeasures& m) {
    GenericLayout l;
    const bool three = m.button[0] && m.button[1] && m.button[2];
    l.areaWidth = m.textWidth + 2;
    l.areaHeight = m.textHeight;
    if (three) l.areaWidth = std::max(l.areaWidth, 256);
    if (m.checkBox && m.tickWidth > 0) {
        l.areaWidth = std::max(l.areaWidth, m.checkTextWidth + m.tickWidth);
        l.areaHeight += m.checkTextHeight + 4;
    }
    l.areaWidth = std::max(l.areaWidth, 180);
    l.areaHeight = std::max(l.areaHeight, 45);

    GSRect& f = l.frame;
    f = {0, 0, l.areaWidth + 64, l.areaHeight + 64};
    // Room for the button row; it must be added before the buttons are placed, since they are
    // measured up from the frame's bottom.
    if (m.button[0] || m.button[1]) f.height += m.hasFont ? m.fontHeight + 18 : 8;

    const i32 height = m.hasFont ? m.fontHeight + 2 : 8;
    for (i32 i = 0; i < 3; ++i) {
        if (!m.button[i] || (i == 2 && !three)) continue;
        l.button[i] = {0, 0, (m.hasFont ? m.buttonTextWidth[i] : 8) + 5, height};
        l.button[i].y = f.height - l.button[i].height - 32;
    }
    GSRect& b1 = l.button[0];
    GSRect& b2 = l.button[1];
    if (m.button[0] && m.button[1]) {
        // Each button is centred in its half of the frame, at least 22 from the outer edge. In a
        // frame 244 wide, two buttons 45 wide land at 38 and 160.
        b1.x = std::max((f.width / 2 - b1.width) / 2, 22);
        b2.x = (f.width / 2 - b2.width) / 2 + f.width / 2;
        if (b2.x + b2.width > f.width - 22) b2.x = f.width - 22 - b2.width;
    } else if (m.button[0]) {
        b1.x = (f.width - b1.width) / 2;
    } else if (m.button[1]) {
        b2.x = (f.width - b2.width) / 2;
    }
    // The outer buttons move apart by 12, and the third is centred in the gap between them, 24
    // lower. In a frame 320 wide with buttons 45 wide, the positions are 45, 229 and 137.
    if (three) {
        GSRect& b3 = l.button[2];
        b1.x -= 12;
        b2.x += 12;
        b3.x = (b1.x + b1.width + b2.x - b3.width) / 2;
        b3.y = f.height - b3.height - 8;
    }
    if (m.checkBox) {
        GSRect& c = l.checkBox;
        c.width = (m.hasFont ? m.checkTextWidth : 8) + 5 + m.tickWidth;
        c.height = height;
        c.x = (f.width - c.width) / 2;
        // The check box ends 4 pixels above the top of the button row: one row height, the 32
        // below it and this gap.
        c.y = f.height - (2 * c.height + 36);
    }
    return l;
}

// Each part is loaded only while missing, so repeated calls are cheap and a partial failure can be
// retried. The text table does not affect the result.
bool LoadGenericResources() {
    OpenVolume("Generic.gsv", 1);
    if (r.bitmaps == nullptr) {
        r.bitmaps = LoadBitmapTable("Generic.gsb", GSB_READ_ALL);
        // This lock is paired with the Lock(-1) in ResetGenericMessageForTesting.
        if (r.bitmaps != nullptr) r.bitmaps->Lock(1);
    }
    if (r.font == nullptr) r.font = LoadFont("Generic.gsf");
    if (r.palette == nullptr) {
        // Kept only if the file loads, so a non-null r.palette also means that the colour indices
        // are set.
        auto* palette = new GSPalette;
        if (palette->Load("Generic.pal")) {
            r.palette = palette;
            for (i32 i = 0; i < 8; ++i)
                r.colours[i] = static_cast<u32>(palette->FindNearest(kSlotColours[i], 0, GSPalette::kEntries));
        } else {
            delete palette;
        }
    }
    if (!r.textLoaded) r.textLoaded = LoadText(kGenericTextFirstId, "Generic.gst", 0) != nullptr;
    return r.bitmaps != nullptr && r.font != nullptr && r.palette != nullptr;
}

const GSPalette* GenericPalette() { return r.palette; }

bool GenericMessageOpen() { return box.open; }

// Null once the box has closed, since the stored pointers may no longer be valid then.
const char* GenericMessageText(i32 index) {
    return box.open && index >= 0 && index < 5 ? box.texts[index] : nullptr;
}

const char* GetGenericText(i32 id) {
    LoadGenericResources();
    if (id <= 0) return nullptr;
    // Ids below 1000 count from kGenericTextBase, larger ones are used as they stand: 5 becomes
    // kGenericTextBase + 5, 1200 stays 1200. Zero or less means no text, which is how a caller
    // omits a button.
    return GetText(id < 1000 ? kGenericTextBase + static_cast<u32>(id) : static_cast<u32>(id));
}

i32 ShowGenericMessage(i32 message, i32 button1, i32 button2, i32 button3, i32 checkBox) {
    if (!LoadGenericResources()) return -1;
    return ShowGenericMessageText(GetGenericText(message), GetGenericText(button1), GetGenericText(button2),
                                  GetGenericText(button3), GetGenericText(checkBox));
}

i32 GenericMessages::Show(i32 message, i32 button1, i32 button2, i32 button3, i32 checkBox) const {
    return ShowGenericMessage(message, button1, button2, button3, checkBox);
}
i32 GenericMessages::ShowText(const char* message, const char* button1, const char* button2,
                              const char* button3) const {
    return ShowGenericMessageText(message, button1, button2, button3, nullptr);
}
const GenericMessages& GameGenericMessages() {
    static const GenericMessages game;
    return game;
}

// Returns 1, 0 or 2 for buttons 1, 2 and 3, with kGenericTicked added if the check box was ticked,
// or -1 when no button answered.
i32 ShowGenericMessageText(const char* message, const char* button1, const char* button2, const char* button3,
                           const char* checkBox) {
    world::SetGameCursor(GSCURSOR_WAIT, -1);
    // There is a single box state, so a second box is refused while one is open.
    if (message == nullptr || box.open) return -1;
    if (!LoadGenericResources()) {
        box.open = false;
        return -1;
    }
    box = Box{};
    box.texts[0] = message;
    box.texts[1] = button1;
    box.texts[2] = button2;
    // The third button needs both others; without them its text is dropped.
    box.texts[3] = button1 != nullptr && button2 != nullptr ? button3 : nullptr;
    box.texts[4] = checkBox;
    const u32 savedId = gLastInterfaceId;
    gLastInterfaceId = kGenericBoxId;
    // Must be set before the dialog runs: BuildGenericMessageInterface returns null while no box
    // is open.
    box.open = true;

    // A box that cannot be built leaves no stale result behind.
    DialogResult = -1;
    RunDialogInterface(kGenericDialogName, Handler, InitBox, nullptr);
    i32 result = DialogResult;
    // A result of -1 has all bits set and so stays -1 even when ticked.
    if (box.ticked != 0) result |= kGenericTicked;
    box.open = false;
    gLastInterfaceId = savedId;

    RequestDataDisc(nullptr, nullptr);
    return result;
}

// Answers the box as if a button were pressed, trying button 2, then 3, then 1, and taking the
// first that exists and is not disabled. A box without such a button stays open.
void CloseGenericMessage() {
    if (!box.open) return;
    for (u32 id : {kGenericButton2Id, kGenericButton3Id, kGenericButton1Id}) {
        GSHotspot* h = FindHotspot(id, 0);
        if (h != nullptr && (h->flags & GSHS_DISABLED) == 0) {
            Handler(id, 0);
            return;
        }
    }
}

ProgInterface* BuildGenericMessageInterface() {
    if (!box.open) return nullptr;
    GenericMeasures m;
    const char* message = box.texts[0];
    // The message wraps at a width that makes the block about 2.5 times as
    // wide as it is high.
    {
        // Two passes: the one-line size gives the wrap width, then the wrapped text gives the real
        // extent for the layout.
        GSFontTextControl measure(message, GSTEXT_WRAP);
        measure.font = r.font;
        measure.width = GenericWrapWidth(TextWidth(message), TextHeight(message));
        measure.height = 0;
        i32 w = 0, h = 0;
        measure.GetExtent(&w, &h);
        m.textWidth = w;
        m.textHeight = h;
    }
    for (i32 i = 0; i < 3; ++i) {
        m.button[i] = box.texts[i + 1] != nullptr;
        if (m.button[i]) m.buttonTextWidth[i] = TextWidth(box.texts[i + 1]);
    }
    const GSBitmap* tick = Bitmap(kTickClear);
    m.checkBox = box.texts[4] != nullptr;
    if (m.checkBox) {
        m.checkTextWidth = TextWidth(box.texts[4]);
        m.checkTextHeight = TextHeight(box.texts[4]);
    }
    m.tickWidth = tick != nullptr ? tick->width : 0;
    m.hasFont = r.font != nullptr;
    m.fontHeight = r.font != nullptr ? r.font->GetMaxHeight() : 8;
    const GenericLayout l = LayOutGenericBox(m);
    // Kept for DrawFrameInto, which draws long after the layout has gone.
    box.areaWidth = l.areaWidth;
    box.areaHeight = l.areaHeight;
    box.frame = l.frame;

    auto* iface = new ProgInterface;
    iface->id = kGenericBoxId;
    // The frame is itself a control covering the whole box; it heads the chain, with the other
    // controls linked after it.
    GSHotspot* head = MakeButton(new GSIUserButton(iface, GSIBTN_USER, nullptr), kGenericBoxId, l.frame, GSHS_TRACK,
                                 DrawFrame);
    GSHotspot* tail = head;
    constexpr u32 ids[3] = {kGenericButton1Id, kGenericButton2Id, kGenericButton3Id};
    // Bit 0x20 goes to just one button: button 2 when it exists, otherwise button 1.
    const u32 flags[3] = {m.button[1] ? 0x91u : 0xB1u, 0xA1u, 0x81u};
    for (i32 i = 0; i < 3; ++i) {
        // Width 0 marks an absent button; a present one is at least 5 wide.
        if (l.button[i].width == 0) continue;
        GSIButton* b = MakeButton(new GSIPushButton(iface, GSIBTN_ROLLOVER, nullptr), ids[i], l.button[i], flags[i],
                                  DrawPushButton);
        b->frameCount = kButtonFrames;
        Chain(&tail, b);
    }
    if (m.checkBox)
        Chain(&tail, MakeButton(new GSIToggleButton(iface, GSIBTN_TOGGLE, nullptr), kGenericCheckBoxId, l.checkBox,
                                GSHS_FOCUSABLE, DrawCheckBox));
    // A control without size or picture that exists only to carry the key callback.
    GSIButton* keys = MakeButton(new GSIUserButton(iface, GSIBTN_USER, nullptr), kGenericKeyboardId, {0, 0, 0, 0},
                                 GSHS_TRACK, nullptr);
    keys->eventCallback = KeyEvent;
    Chain(&tail, keys);
    tail->next = nullptr;
    // The cast relies on every control in the chain being a GSIButton; keep to that when adding
    // one.
    for (GSHotspot* h = head; h != nullptr; h = h->next) static_cast<GSIButton*>(h)->iface = iface;
    AddHotspot(head);
    iface->x = 0;
    iface->y = 0;
    iface->width = l.frame.width;
    iface->height = l.frame.height;
    return iface;
}

void ResetGenericMessageForTesting() {
    if (r.bitmaps != nullptr) {
        r.bitmaps->Remove();  // the lock keeps it until it goes too
        r.bitmaps->Lock(-1);
    }
    if (r.font != nullptr) r.font->Remove();
    delete r.palette;
    if (r.textLoaded) UnloadText(kGenericTextFirstId);
    // Clearing the pointers makes the next LoadGenericResources load everything afresh.
    r = Resources{};
    box = Box{};
}
