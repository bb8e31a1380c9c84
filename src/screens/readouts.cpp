/*
 * Keeps the control panel's read-outs in step with the rod, lure, motor and lake.
 * InitialiseReadouts comes first: it empties the shared texts and cache and attaches the text
 * buffers to their controls. On each pass the event routines compare current values with gCache,
 * rewrite the texts in gTexts that differ and mark the controls for redrawing. The read-out mode
 * decides whether the cast and rod controls act as buttons or show line out and lure depth. The
 * lure picture has no text; its event routine leaves a state in gCache that DrawLurePicture turns
 * into colours and an offset.
 */
#include "screens/readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "applib/anim.h"
#include "applib/blit.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/textentry.h"
#include "fishing/caster.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "screens/screenhelpers.h"
#include "screens/simpanel.h"
#include "world/lake.h"

namespace screens {

f32 LineOutMetres() { return fishing::gPole != nullptr ? fishing::gPole->lineOut : 0.0f; }

namespace {

// What the read-outs read of the angler, the rod, the lure and the lake.
// The angler's cast type, or the profile's without an angler.
i32 CastType() { return fishing::gCaster != nullptr ? fishing::gCaster->castType : fishing::gCasterPrefs.castType; }
// The lake's water level (0 without a lake).
f32 WaterLevel() { return world::gLake != nullptr ? world::gLake->waterLevel : 0.0f; }
// The lure's position; false without a lure.
bool LurePosition(Point3F* out) {
    if (fishing::gLure == nullptr) return false;
    *out = fishing::gLure->position;
    return true;
}
// The rod's power ("Duty", 0..3) and line test ("LineWeight", pounds).
i32 RodPower() { return fishing::gPoleSettings.duty; }
i32 LineTest() { return fishing::gPoleSettings.lineTest; }
// Without a lure the id is 0, so the lure picture then uses the same frame as for lure 0.
i32 LureId() { return fishing::gLure != nullptr ? fishing::gLure->lureId : 0; }

constexpr f32 kFeetPerMetre = 3.2808399f;
constexpr i32 kPressSound = 3001;

// The texts the panel's text controls show (attached as their edit buffers).
struct Texts {
    char castFirst[10] = {};   // 22029: first line of a split name, or "Line Out"
    char castSecond[10] = {};  // 22031: its rest, or the line out
    char castName[20] = {};    // 22036: a one-line cast name
    char rodCaption[20] = {};  // 22030: the rod power, or "Depth"
    char rodValue[20] = {};    // 22032: the line test, or the lure depth
    char motorCaption[20] = {};
    char motorName[20] = {};
};
// The text controls are given the addresses of these arrays, so the object has to outlive the
// panel and is reset in place.
Texts gTexts;

// What each read-out showed last (-1 forces a rewrite).
struct Cache {
    // FeetOf gives 0 or more, so -1 cannot match a real length and the first comparison fails as
    // intended.
    i32 lineFeet = -1;
    i32 castType = -1;
    i32 castMode = -1;
    i32 castFrame = -1;
    i32 rodPower = -1;
    i32 lineTest = -1;
    i32 depthFeet = -1;
    i32 rodMode = -1;
    i32 rodFrame = -1;
    i32 motorKind = -1;
    i32 motorFrame = -1;
    i32 lureId = -1;
    // Starts at the normal state rather than -1; the -1 in lureId is what brings about the first
    // redraw.
    i32 lureState = 0;
    bool lureHover = false;  // the rollover sound played for this hover
};
Cache gCache;

// One table per picture state. They are filled at the first draw that has a palette and kept from
// then on; InitialiseReadouts leaves them alone.
struct Remaps {
    bool built = false;
    u8 tables[3][256] = {};
};
Remaps gRemaps;

// Bounded writes: a text longer than its buffer is cut.
void Cut(int written, char* out) {
    // snprintf returns a negative value on failure, and the buffer may then hold no usable text,
    // so it is made empty. A cut text gives a positive value and keeps its terminator.
    if (written < 0) out[0] = '\0';
}
void Write(char* out, i32 size, const char* text) { Cut(std::snprintf(out, static_cast<std::size_t>(size), "%s", text), out); }

void Show(u32 id, bool show) {
    // A panel without this control is accepted and nothing happens. Hiding also disables, so a
    // text that is not shown takes no input.
    if (FindHotspot(id, 0) == nullptr) return;
    if (show)
        ClearHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
    else
        SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, id, 0);
    SetHotspotRedraw(1, id, 0);
}

void Mark(u32 id, i32 count = 1) {
    if (GSHotspot* h = FindHotspot(id, 0))
        if (h->redrawCount < count) h->redrawCount = count;
}

// Moves a text control so that its top lies at y (the strip's rows).
void MoveTop(u32 id, i32 y) {
    if (GSIButton* b = FindButton(id))
        if (b->y != y) b->Move(0, y - b->y, 1);
}

i32 FrameOffset(const GSHotspot* hotspot) {
    // The cast needs a hotspot that really is a GSIButton. The offset counts from the button's
    // first frame, and the event routines treat offset 2 as pressed.
    const auto* b = static_cast<const GSIButton*>(hotspot);
    return static_cast<i32>(b->currentFrame) - static_cast<i32>(b->firstFrame);
}

}  // namespace

// ---- texts ---------------------------------------------------------------------------------

i32 FeetOf(f32 metres) { return std::max(static_cast<i32>(metres * kFeetPerMetre), 0); }

void FeetText(i32 feet, char* out, i32 size) {
    Cut(std::snprintf(out, static_cast<std::size_t>(size), "%d ft.", feet), out);
}

i32 LureDepthFeet(f32 waterLevel, const Point3F& lure) {
    // The position is tested before the depth, as a lure in the hand would otherwise show a false
    // depth. Elsewhere a water level of 10.0 and a lure at z = 7.0 give 3.0 m, which is 9.84 ft
    // and shows as 9. A lure above the water gives 0 through FeetOf.
    if (lure.x < 3.0f && lure.y < 3.0f && lure.z < 3.0f) return 0;
    return FeetOf(waterLevel - lure.z);
}

CastTypeText CastTypeLines(i32 type) {
    static const char* const kNames[] = {"Flip", "Under-!hand", "Pitch", "Skip", "Side Arm", "Over-!hand", "Two!Handed"};
    CastTypeText t;
    if (type < 0 || type > 6) return t;
    const char* name = kNames[type];
    // The mark itself is dropped: "Under-!hand" has it at position 6, so the first line gets the 6
    // characters "Under-" and the second gets "hand". Both parts must fit in 9 characters.
    if (const char* split = std::strchr(name, '!')) {
        t.twoLines = true;
        Cut(std::snprintf(t.first, sizeof t.first, "%.*s", static_cast<int>(split - name), name), t.first);
        Write(t.second, sizeof t.second, split + 1);
    } else {
        Write(t.oneLine, sizeof t.oneLine, name);
    }
    return t;
}

const char* RodPowerName(i32 power) {
    static const char* const kPowers[] = {"Light", "Medium", "Heavy", "Xtra Hvy"};
    return power >= 0 && power <= 3 ? kPowers[power] : "";
}

void LineTestText(i32 pounds, char* out, i32 size) {
    Cut(std::snprintf(out, static_cast<std::size_t>(size), "%d LB. Test", pounds), out);
}

const char* MotorKindName(i32 kind) { return kind == 1 ? "Outboard" : "Trolling"; }

// The table has to hold 256 bytes. Even with factor 1.0 it is not an identity map, because entries
// 1..9 and 246..255 are sent to an entry within 10..245.
void BuildLureRemap(const GSPalette& palette, f32 factor, u8* table) {
    table[0] = 0;
    for (i32 i = 1; i < 256; ++i) {
        const GSPaletteEntry& e = palette.entries[i];
        // The limit is applied before the conversion to u8, since a larger float does not fit: red
        // 220 at factor 1.3 gives 286 and is held at 255.
        const u8 rgb[3] = {static_cast<u8>(std::min(static_cast<f32>(e.red) * factor, 255.0f)),
                           static_cast<u8>(std::min(static_cast<f32>(e.green) * factor, 255.0f)),
                           static_cast<u8>(std::min(static_cast<f32>(e.blue) * factor, 255.0f))};
        // The search leaves out ten entries at either end, the ones Windows keeps for system
        // colours on 256-colour displays.
        table[i] = static_cast<u8>(palette.FindNearest(rgb, 10, 236));
    }
}

// ---- opening -------------------------------------------------------------------------------

void InitialiseReadouts() {
    gTexts = Texts{};
    // The caches go back to -1 together with the emptied texts; with old values left in them, the
    // event routines would see no change and leave the controls blank.
    gCache = Cache{};
    SetEditBuffer(kCastLineFirstId, gTexts.castFirst, sizeof gTexts.castFirst);
    SetEditBuffer(kCastLineSecondId, gTexts.castSecond, sizeof gTexts.castSecond);
    SetEditBuffer(kCastOneLineId, gTexts.castName, sizeof gTexts.castName);
    SetEditBuffer(kRodCaptionId, gTexts.rodCaption, sizeof gTexts.rodCaption);
    SetEditBuffer(kRodValueId, gTexts.rodValue, sizeof gTexts.rodValue);
    SetEditBuffer(kMotorCaptionTextId, gTexts.motorCaption, sizeof gTexts.motorCaption);
    SetEditBuffer(kMotorNameTextId, gTexts.motorName, 10);
    // The cast read-out is written afresh at its next pass (its caches are
    // -1); the rod read-out and the motor texts are filled now.
    Write(gTexts.rodCaption, sizeof gTexts.rodCaption, RodPowerName(RodPower()));
    LineTestText(LineTest(), gTexts.rodValue, sizeof gTexts.rodValue);
    Mark(kRodCaptionId);
    Mark(kRodValueId);
    Write(gTexts.motorCaption, sizeof gTexts.motorCaption, "Motor");
    Mark(kMotorCaptionTextId);
    WriteMotorName();
}

void WriteMotorName() {
    const i32 kind = BoatMotorKind();
    Cut(std::snprintf(gTexts.motorName, 11, "%s", MotorKindName(kind)), gTexts.motorName);
    // Storing the kind here stops MotorReadoutEvent from taking the name just written for a
    // change.
    gCache.motorKind = kind;
    Mark(kMotorNameTextId);
}

// The pointer leads into the live buffer, so the text behind it changes with later passes. Copy it
// to keep it.
const char* ReadoutText(u32 id) {
    switch (id) {
        case kCastLineFirstId: return gTexts.castFirst;
        case kCastLineSecondId: return gTexts.castSecond;
        case kCastOneLineId: return gTexts.castName;
        case kRodCaptionId: return gTexts.rodCaption;
        case kRodValueId: return gTexts.rodValue;
        case kMotorCaptionTextId: return gTexts.motorCaption;
        case kMotorNameTextId: return gTexts.motorName;
        default: return "";
    }
}

// ---- routines ------------------------------------------------------------------------------

u32 CastReadoutEvent(GSHotspot* hotspot, u32 flags) {
    const i32 mode = gSimPanel.readoutMode;
    const bool modeChanged = mode != gCache.castMode;
    const i32 feet = FeetOf(LineOutMetres());
    // A change of length shows the line out in either mode. This block and the next share
    // castFirst and castSecond; if both run in one pass, as at the first pass after opening, the
    // cast type is written last and stays.
    if (feet != gCache.lineFeet || (modeChanged && mode == 2)) {
        FeetText(feet, gTexts.castSecond, sizeof gTexts.castSecond);
        Write(gTexts.castFirst, sizeof gTexts.castFirst, "Line Out");
        gCache.lineFeet = feet;
        Show(kCastOneLineId, false);
        Show(kCastLineFirstId, true);
        Show(kCastLineSecondId, true);
    }
    const i32 type = CastType();
    if (type != gCache.castType || (modeChanged && mode == 1)) {
        const CastTypeText text = CastTypeLines(type);
        if (text.twoLines) {
            Write(gTexts.castFirst, sizeof gTexts.castFirst, text.first);
            Write(gTexts.castSecond, sizeof gTexts.castSecond, text.second);
        } else {
            Write(gTexts.castName, sizeof gTexts.castName, text.oneLine);
        }
        // The one-line and two-line controls lie over each other, so exactly one of the two forms
        // is shown.
        Show(kCastOneLineId, !text.twoLines);
        Show(kCastLineFirstId, text.twoLines);
        Show(kCastLineSecondId, text.twoLines);
    }
    gCache.castType = type;
    gCache.castMode = mode;
    // Outside tackle mode the control does not get the event, so it cannot be pressed.
    if (mode != 1) {
        Mark(kCastLineFirstId);
        Mark(kCastLineSecondId);
        return 0;
    }
    // Tackle mode: a button whose one-line text drops with its pressed frame.
    const u32 result = hotspot->HandleEvent(flags);
    // The frame is read after HandleEvent because that call may change it.
    const i32 frame = FrameOffset(hotspot);
    if (hotspot->redrawCount > 0 || frame != gCache.castFrame) {
        Mark(kCastOneLineId, 2);
        MoveTop(kCastOneLineId, frame == 2 ? 16 : 14);
        // The cached frame limits the sound to the moment of pressing; holding the button does not
        // repeat it.
        if (frame == 2 && gCache.castFrame != 2) PlayPanelSound(kPressSound);
    }
    gCache.castFrame = frame;
    return result;
}

u32 RodReadoutEvent(GSHotspot* hotspot, u32 flags) {
    const i32 mode = gSimPanel.readoutMode;
    const bool modeChanged = mode != gCache.rodMode;
    const i32 lineTest = LineTest();
    u32 result = 0;
    if (mode == 2) {
        Point3F lure{};
        const i32 depth = LurePosition(&lure) ? LureDepthFeet(WaterLevel(), lure) : 0;
        // The caption changes only on entering this mode, while the value below also follows the
        // depth.
        if (modeChanged) {
            Write(gTexts.rodCaption, sizeof gTexts.rodCaption, "Depth");
            Mark(kRodCaptionId);
            Mark(kRodValueId);
        }
        if (depth != gCache.depthFeet || modeChanged) {
            FeetText(depth, gTexts.rodValue, sizeof gTexts.rodValue);
            Mark(kRodValueId);
        }
        gCache.depthFeet = depth;
    } else {
        result = hotspot->HandleEvent(flags);
        // Power is read after the button has had the event, so a change made by the press shows in
        // the same pass.
        const i32 power = RodPower();
        if (power != gCache.rodPower || modeChanged) {
            Write(gTexts.rodCaption, sizeof gTexts.rodCaption, RodPowerName(power));
            Mark(kRodCaptionId);
            Mark(kRodValueId);
        }
        if (lineTest != gCache.lineTest || modeChanged) {
            LineTestText(lineTest, gTexts.rodValue, sizeof gTexts.rodValue);
            Mark(kRodCaptionId);
            Mark(kRodValueId);
        }
        gCache.rodPower = power;
        gCache.depthFeet = -1;
        const i32 frame = FrameOffset(hotspot);
        // A new frame matters here only while a redraw of the button is pending, so the texts are
        // written over the freshly drawn picture.
        if (hotspot->redrawCount > 0 && frame != gCache.rodFrame) {
            Mark(kRodCaptionId);
            Mark(kRodValueId);
            if (frame == 2) PlayPanelSound(kPressSound);
        }
        gCache.rodFrame = frame;
    }
    // Stored in both modes. A line test changed while the depth is shown still appears later,
    // because leaving that mode counts as a mode change and rewrites the text.
    gCache.lineTest = lineTest;
    gCache.rodMode = mode;
    return result;
}

u32 MotorReadoutEvent(GSHotspot* hotspot, u32 flags) {
    const u32 result = hotspot->HandleEvent(flags);
    const i32 frame = FrameOffset(hotspot);
    const bool pressed = frame == 2;
    // Both texts drop 2 rows with the pressed frame so that they seem to sit on the button.
    MoveTop(kMotorCaptionTextId, pressed ? 38 : 36);
    MoveTop(kMotorNameTextId, pressed ? 49 : 47);
    const i32 kind = BoatMotorKind();
    if (frame != gCache.motorFrame || kind != gCache.motorKind) {
        WriteMotorName();
        Mark(kMotorCaptionTextId);
        // A motor kind that changes while the button is held also gets here, and the check on the
        // old frame keeps the sound from repeating.
        if (pressed && gCache.motorFrame != 2) PlayPanelSound(kPressSound);
    }
    gCache.motorFrame = frame;
    return result;
}

i32 LurePictureState() { return gCache.lureState; }

u32 LurePictureEvent(GSHotspot* hotspot, u32 flags) {
    const bool over = (flags & GSEV_INSIDE) != 0;
    const u32 left = gInput.left;
    const bool down = (left & GSBUTTON_DOWN) != 0;
    // True on the pass where the button goes down or comes up; a release shows as HELD without
    // DOWN.
    const bool pressedOrReleased = (left & GSBUTTON_PRESSED) != 0 || ((left & GSBUTTON_HELD) != 0 && !down);
    i32 state = 0;
    u32 result = 0;
    // A press that began on the picture owns the mouse until release. Dragging off shows state 1
    // and coming back shows 2; letting go over the picture reports a click, letting go elsewhere
    // cancels it.
    if (gHotspots.active == hotspot) {
        state = over ? 2 : 1;
        if (!down) {
            gHotspots.active = nullptr;
            if (over) result = GSEV_CONSUMED | GSEV_NOTIFY;
        }
    } else if (!pressedOrReleased) {
        state = over ? 1 : 0;
    } else if (over) {
        state = 2;
        // Only a press that starts over the picture captures it, so a button pressed elsewhere and
        // dragged here cannot produce a click.
        if (down) gHotspots.active = hotspot;
    }
    if (!down && gHotspots.active == hotspot) gHotspots.active = nullptr;
    const i32 lureId = LureId();
    // The comparisons need the old state and lure, so the cache is updated after them.
    if (state != gCache.lureState || lureId != gCache.lureId) {
        if (state == 2 && gCache.lureState != 2) PlayPanelSound(kPressSound);
        if (state == 1 && !gCache.lureHover) {
            PlayPanelSound(RolloverSoundId);
            gCache.lureHover = true;
        }
        AskRedraw(hotspot);
    }
    // The rollover sound is armed again only once the pointer has left. Going from pressed back to
    // hover stays silent if it has already played.
    if (state == 0) gCache.lureHover = false;
    gCache.lureState = state;
    gCache.lureId = lureId;
    return result;
}

void DrawLurePicture(GSHotspot* hotspot) {
    auto* button = static_cast<GSIButton*>(hotspot);
    GSBuffer* buffer = hotspot->buffer;
    if (buffer == nullptr || button->iface == nullptr || button->iface->anim == nullptr) return;
    // Without a palette no tables can be built; the picture is then drawn with the remap table as
    // it stands, and a later draw tries again.
    if (!gRemaps.built && buffer->palette != nullptr) {
        for (i32 k = 0; k < 3; ++k) BuildLureRemap(*buffer->palette, kLureRemapFactors[k], gRemaps.tables[k]);
        gRemaps.built = true;
    }
    // A lure id past the tag's frames (a lure the strip has no picture of)
    // shows the panel under the control rather than another tag's frame.
    const i32 lureId = std::max(LureId(), 0);
    if (static_cast<u32>(lureId) >= button->frameCount) {
        RepaintControlBackground(hotspot->id, 0);
        button->drawnFrame = -1;
        return;
    }
    button->currentFrame = button->firstFrame + static_cast<u32>(lureId);
    const i32 state = std::clamp(gCache.lureState, 0, 2);
    u8 saved[256];
    // RemapTable is shared with other drawing code, so it is saved, replaced for this one frame
    // and put back. An early return between here and the restore would leave the lure's colours in
    // later drawing.
    std::memcpy(saved, RemapTable, sizeof saved);
    if (gRemaps.built) std::memcpy(RemapTable, gRemaps.tables[state], sizeof saved);
    const u32 hadRemap = buffer->SetFlags(GSBUF_REMAP) & GSBUF_REMAP;
    GSBuffer* previous = GSBuffer::SetCurrent(buffer);
    button->iface->anim->DrawFrame(static_cast<i32>(button->currentFrame), hotspot->x + button->imageX,
                                   hotspot->y + button->imageY + (state == 2 ? 2 : 0), 0);
    GSBuffer::SetCurrent(previous);
    // The flag is cleared only if this routine set it, so a buffer that was already remapping
    // keeps doing so.
    if (hadRemap == 0) buffer->ClearFlags(GSBUF_REMAP);
    std::memcpy(RemapTable, saved, sizeof saved);
    button->drawnFrame = static_cast<i32>(button->currentFrame);
}

void DrawTextOverBackground(GSHotspot* hotspot) {
    // The background has to be repainted before the text, or the old letters would show through
    // the new ones.
    RedrawButton(hotspot->id);
    hotspot->Draw();
    if ((hotspot->flags & GSHS_HIDDEN) == 0) return;
    // A hidden text only wipes its rows: the shown texts of the strip that
    // share them (the cast name lies across both lines of the line out) are
    // written again.
    for (GSHotspot* h = gHotspots.tail; h != nullptr; h = h->prev) {
        // Only controls of the same group and buffer can have lost pixels to this wipe.
        if (h == hotspot || h->group != hotspot->group || h->buffer != hotspot->buffer) continue;
        if ((h->flags & GSHS_HIDDEN) != 0 || dynamic_cast<MyEditButton*>(h) == nullptr) continue;
        // Two rectangles overlap when each starts before the other ends, in both directions.
        // Touching edges do not count: a text at x = 10 with width 20 leaves one at x = 30 alone.
        if (h->x < hotspot->x + hotspot->width && hotspot->x < h->x + h->width && h->y < hotspot->y + hotspot->height &&
            hotspot->y < h->y + h->height)
            h->Draw();
    }
}

}  // namespace screens
