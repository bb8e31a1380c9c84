// The lake-select pop-outs on the screen: information, species and skill.
#include "screens/lakepopouts_screen.h"

#include <algorithm>
#include <cstring>

#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/anim.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/listbox.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "screens/screenhelpers.h"
#include "world/lakedata.h"

namespace lakeselect {

namespace {

// The lake's own volume is opened under this id while its files are read:
// the highest priority, so its members win over every other lake's.
constexpr u32 kLakeInfoVolume = static_cast<u32>(-7);
constexpr u32 kScreenGroup = 45000;
// Both flags are set and cleared as a pair, so Show can judge a control by GSHS_HIDDEN alone.
constexpr u32 kHide = GSHS_HIDDEN | GSHS_DISABLED;

// Shared by the loader, the handler and the draw routine: LoadLakeInfo fills it, InfoPopoutHandler
// changes mode and photo, and InfoPictureDraw reads it at each draw.
InfoPopoutState gInfo;

i32 NearestScreenColour(u8 r, u8 g, u8 b) {
    const u8 rgb[3] = {r, g, b};
    return ScreenPalette().FindNearest(rgb, 0, 256);
}
// Holds the list, the texts and the shown species; SpeciesRowText and SpeciesPhotoDraw read it
// whenever the controls ask, so a change here must be followed by a refresh.
SpeciesPopoutState gSpecies;

// A control's draw and event routines; its notification (the pop-out's
// handler) stays.
void SetRoutines(u32 id, GSHotspotDraw draw, GSHotspotEvent event) {
    // A control that does not exist at the moment is passed over. Both routines are overwritten,
    // so a null event removes the one that was set.
    if (GSHotspot* h = FindHotspot(id, 0)) {
        h->drawCallback = draw;
        h->eventCallback = event;
    }
}

// Takes the address of the variable so that it can be nulled, which makes a second release
// harmless.
void ReleaseAnim(GSAnim** anim) {
    if (*anim != nullptr) (*anim)->Remove();
    *anim = nullptr;
}

void Show(u32 id, bool shown) {
    GSHotspot* h = FindHotspot(id, 0);
    if (h == nullptr) return;
    // Showing asks for a redraw each time, while hiding acts only on a visible control, so
    // repeated refreshes do not repaint the background again and again.
    if (shown) {
        ClearHotspotFlags(kHide, id, 0);
        AskRedraw(h);
    } else if ((h->flags & GSHS_HIDDEN) == 0) {
        SetHotspotFlags(kHide, id, 0);
        RepaintControlBackground(id, kScreenGroup);
    }
}

// Draws a frame of an animation clipped to the control.
void DrawClipped(GSHotspot* h, GSAnim* anim, i32 frame) {
    // A negative frame, as a failed tag lookup may give, draws nothing.
    if ((h->flags & GSHS_HIDDEN) != 0 || h->buffer == nullptr || anim == nullptr || frame < 0) return;
    GSBuffer* buffer = h->buffer;
    // The current buffer and the clip rectangle belong to whoever draws next, so both are saved
    // here and put back after the frame.
    GSBuffer* previous = GSBuffer::SetCurrent(buffer);
    GSRect clip{};
    buffer->GetClipRect(&clip);
    buffer->SetClipRect(h->x, h->y, h->width, h->height);
    i32 dx = 0, dy = 0;
    // Only image buttons carry an image offset; any other control draws at its own corner.
    if (auto* button = dynamic_cast<GSIButton*>(h)) {
        dx = button->imageX;
        dy = button->imageY;
    }
    anim->DrawFrame(frame, h->x + dx, h->y + dy, 0);
    buffer->SetClipRect(&clip);
    GSBuffer::SetCurrent(previous);
}

void InfoPictureDraw(GSHotspot* h) {
    if (gInfo.mode == kInfoModePhotos) DrawClipped(h, gInfo.photos, gInfo.photoIndex);
    if (gInfo.mode == kInfoModeMap) DrawClipped(h, gInfo.map, 0);
}

// Gives 0 while no photos are loaded, which makes NextPhoto and PreviousPhoto answer 0 as well.
i32 PhotoCount() { return gInfo.photos != nullptr ? gInfo.photos->GetTagFrameCount(-1) : 0; }

// The text of a group of the fish descriptions: its lines one after another.
std::string GroupLines(char marker, i32 index) {
    std::string out;
    const u32 first = FindTextGroup(kFishDescriptionsBase, marker, index);
    if (first == 0) return out;
    const u32 count = GetTextGroupSize(first);
    for (u32 i = 0; i < count; ++i) {
        const char* line = GetText(first + i);
        // A line that starts with a group marker belongs to a heading, so the text ends before it.
        if (line == nullptr || line[0] == '$' || line[0] == '#') break;
        out += line;
    }
    return out;
}

void SpeciesPhotoDraw(GSHotspot* h) {
    // The tag lookup below uses the pointer before DrawClipped can test it.
    if (gSpecies.photos == nullptr) return;
    DrawClipped(h, gSpecies.photos, gSpecies.photos->GetTagFirstFrame(SpeciesPhotoTag(gSpecies.shownSpecies)));
}

// The pointer leads into gSpecies.list, so it holds only until the list is refilled or cleared. A
// row outside the list gives null.
const char* SpeciesRowText(i32 row) {
    return row >= 0 && row < static_cast<i32>(gSpecies.list.size())
               ? gSpecies.list[static_cast<std::size_t>(row)].name.c_str()
               : nullptr;
}

// Passes the string's own storage, and the size counts the closing zero: a text of 10 characters
// gives 11.
void SetText(u32 id, std::string& text) { SetEditBuffer(id, text.data(), static_cast<i32>(text.size()) + 1); }

}  // namespace

InfoPopoutState& InfoPopout() { return gInfo; }
SpeciesPopoutState& SpeciesPopout() { return gSpecies; }

// ---- lake information ----------------------------------------------------------------------

void LoadLakeInfo(const LakeRecord& record, const char* volumePath) {
    if (volumePath == nullptr || volumePath[0] == '\0') return;
    // Any result but 0 means the volume did not open; the description and pictures of the lake
    // before then stay as they were.
    if (OpenVolume(volumePath, kLakeInfoVolume) != 0) return;
    // The old text goes first because the new one is loaded under the same base id. If that load
    // fails, the description stays empty.
    UnloadText(kLakeDescriptionBase);
    gInfo.description.clear();
    if (LoadText(kLakeDescriptionBase, "LakeDescription.gst", 0) != nullptr) {
        const u32 count = GetTextCount(kLakeDescriptionBase);
        for (u32 i = 0; i < count; ++i) {
            const char* line = GetText(kLakeDescriptionBase + i);
            if (line == nullptr) continue;
            // Each line becomes a paragraph of its own, indented by three blanks and ended by a
            // line break.
            gInfo.description += "   ";
            gInfo.description += line;
            gInfo.description += "\n";
        }
    }
    // The read-all setting applies to these two loads alone, and both must finish before the
    // volume is closed below.
    const u32 flags = SetBitmapTableFlags(GSB_READ_ALL);
    ReleaseAnim(&gInfo.photos);
    ReleaseAnim(&gInfo.map);
    gInfo.photos = LoadAnim("LakeInfoPhotos.gsa");
    gInfo.map = LoadAnim("LakeInfoMap.gsa");
    SetBitmapTableFlags(flags);
    CloseVolume(kLakeInfoVolume);
    // The photo number carries over to the next lake when it still fits: 6 falls back to 0 in a
    // set of 4, while 2 stays.
    if (gInfo.photoIndex >= PhotoCount()) gInfo.photoIndex = 0;
    RefreshInfoPopout();
    // Another lake's description starts at its top.
    if (!gInfo.haveKey || gInfo.shownLakeKey != record.listOrderKey) {
        SetEditFirstLine(kInfoText, 0);
        SetScrollBarValue(kInfoScroll, 0);
    }
    gInfo.haveKey = true;
    // Stored after the comparison above, so that loading the same lake again does not send its
    // text back to the top.
    gInfo.shownLakeKey = record.listOrderKey;
}

void RefreshInfoPopout() {
    if (FindHotspot(kInfoText, 0) == nullptr) return;  // parked
    SetText(kInfoText, gInfo.description);
    // Set at each refresh, since the control may have been created anew since the last one.
    SetRoutines(kInfoPicture, InfoPictureDraw, nullptr);
    const bool description = gInfo.mode == kInfoModeDescription;
    const bool photos = gInfo.mode == kInfoModePhotos;
    Show(kInfoText, description);
    Show(kInfoScroll, description);
    // Photos and map share this one control; InfoPictureDraw picks between them by mode.
    Show(kInfoPicture, !description);
    Show(kInfoPrevious, photos);
    Show(kInfoNext, photos);
    Show(kInfoFrameTop, !description);
    Show(kInfoFrameBottom, !description);
    Show(kInfoToSpecies, gInfo.gameType == 0);
    // Counts through the ids, so the controls from kInfoText to kInfoNext must keep consecutive
    // numbers; gaps are passed over.
    for (u32 id = kInfoText; id <= kInfoNext; ++id)
        if (GSHotspot* h = FindHotspot(id, 0)) AskRedraw(h);
}

void SetInfoMode(i32 mode) {
    // An unknown mode leaves the current page as it is. The test relies on description being the
    // lowest mode and map the highest.
    if (mode < kInfoModeDescription || mode > kInfoModeMap) return;
    gInfo.mode = mode;
    RefreshInfoPopout();
}

i32 ScrollInfoText(i32 step) {
    i32 total = 0, page = 0, first = 0;
    if (GetEditTextLines(kInfoText, &total, &page, &first) == 0) return step < 0 ? -1 : 1;
    // A text shorter than its page has no room to scroll, so its last start is 0, not negative.
    const i32 last = std::max(0, total - page);
    const i32 line = first + step;
    if (line < 0) return -1;
    if (line > last) return 1;
    SetEditFirstLine(kInfoText, line);
    SetScrollBarFraction(kInfoScroll, last > 0 ? static_cast<f32>(line) / static_cast<f32>(last) : 0.0f);
    return 0;
}

u32 InfoPopoutHandler(u32 id, u32 arg) {
    switch (id) {
        case kInfoAbout: SetInfoMode(kInfoModeDescription); break;
        case kInfoPhotos:
            // Pressing the photo button while photos are shown steps to the next one; coming from
            // another page it returns to the photo last seen. The test must therefore come before
            // the mode is set.
            if (gInfo.mode == kInfoModePhotos)
                gInfo.photoIndex = NextPhoto(gInfo.photoIndex, PhotoCount());
            gInfo.mode = kInfoModePhotos;
            RefreshInfoPopout();
            break;
        case kInfoMap: SetInfoMode(kInfoModeMap); break;
        case kInfoPrevious:
        case kInfoNext:
            // Only the picture changes, so it alone is redrawn instead of refreshing the whole
            // pop-out.
            gInfo.photoIndex = id == kInfoNext ? NextPhoto(gInfo.photoIndex, PhotoCount())
                                               : PreviousPhoto(gInfo.photoIndex, PhotoCount());
            if (GSHotspot* h = FindHotspot(kInfoPicture, 0)) AskRedraw(h);
            break;
        default: break;
    }
    return arg;
}

void FreeInfoPopout() {
    // Both animations are released before the state is reset, because the reset would lose their
    // pointers.
    ReleaseAnim(&gInfo.photos);
    ReleaseAnim(&gInfo.map);
    UnloadText(kLakeDescriptionBase);
    const i32 mode = gInfo.mode;
    gInfo = InfoPopoutState{};
    gInfo.mode = mode;  // the mode stays for the next visit
}

// ---- species ------------------------------------------------------------------------------

void InitSpeciesPopout(i32 gameType) {
    // Releasing first lets this be called again without leaking the earlier animation.
    ReleaseAnim(&gSpecies.photos);
    gSpecies.photos = LoadAnim("LSSpeciesPhotos.gsa");
    gSpecies.gameType = gameType;
    if (gameType != 0) {
        // Tournaments hide the species rows, so the focus must not be able to land on them or on
        // the controls that go with them.
        for (u32 id : {kSpeciesRows, 26008u, 26009u, 26010u}) ClearHotspotFlags(GSHS_FOCUSABLE, id, 0);
        ClearHotspotFlags(GSHS_FOCUSABLE | GSHS_ENTER, kGroupTitle, 0);
    }
    if (auto* rows = dynamic_cast<MyStringListBox*>(FindButton(kSpeciesRows))) {
        rows->rowTextCallback = SpeciesRowText;
        rows->pageRows = 4;
    }
    RefreshSpeciesPopout();
}

void FillSpeciesPopout(const LakeRecord& record, i32 gameType) {
    gSpecies.gameType = gameType;
    gSpecies.list = FillLakeSpecies(record, gameType);
    if (gameType == 0) {
        // The species already on view is kept if the new lake has it; otherwise the first row is
        // shown. With an empty list the old species and its text remain.
        const bool listed = std::any_of(gSpecies.list.begin(), gSpecies.list.end(),
                                        [](const SpeciesEntry& e) { return e.value == gSpecies.shownSpecies; });
        if (!gSpecies.list.empty()) ShowSpecies(listed ? gSpecies.shownSpecies : gSpecies.list.front().value);
    }
    // Needed for tournaments and for an empty list, where ShowSpecies has not refreshed anything.
    RefreshSpeciesPopout();
}

void ShowSpecies(i32 species) {
    gSpecies.shownSpecies = species;
    // The text groups count from 1 and species from 0, so species 0 reads the first '$' group.
    gSpecies.description = GroupLines('$', species + 1);
    RefreshSpeciesPopout();
    // Comes after the refresh, which hands over the new text; the text and its bar then both start
    // at the top.
    SetEditFirstLine(kSpeciesText, 0);
    SetScrollBarValue(kSpeciesTextScroll, 0);
}

bool ShowSpeciesGroup(const char* name) {
    const i32 group = GroupOfName(name);
    // An unknown name leaves the shown group and its texts untouched.
    if (group < 0) return false;
    gSpecies.shownGroup = group;
    gSpecies.heading = GroupHeading(group);
    gSpecies.members = GroupMembers(group);
    gSpecies.description = GroupLines('#', group + 1);
    // SpeciesPhotoDraw knows only species, so the group is shown through the one that stands for
    // it.
    gSpecies.shownSpecies = kGroupPhotoSpecies[group];
    RefreshSpeciesPopout();
    return true;
}

void RefreshSpeciesPopout() {
    if (FindHotspot(kSpeciesPhoto, 0) == nullptr) return;  // parked
    const bool trip = gSpecies.gameType == 0;
    SetRoutines(kSpeciesPhoto, SpeciesPhotoDraw, nullptr);
    SetText(kSpeciesText, gSpecies.description);
    SetText(kGroupHeading, gSpecies.heading);
    SetText(kGroupMembers, gSpecies.members);
    Show(kSpeciesRows, trip);
    // The four group controls take the place of the species rows, so exactly one of the two sets
    // is visible.
    for (u32 id : {kGroupTitle, kGroupHeading, kGroupRule, kGroupMembers}) Show(id, !trip);
    if (auto* rows = dynamic_cast<MyStringListBox*>(FindButton(kSpeciesRows))) {
        rows->rowCount = static_cast<i32>(gSpecies.list.size());
        // The selection is found again by species number, since a new list may hold it in another
        // row; -1 means it is not listed.
        rows->selection = -1;
        for (std::size_t i = 0; i < gSpecies.list.size(); ++i)
            if (gSpecies.list[i].value == gSpecies.shownSpecies) rows->selection = static_cast<i32>(i);
        // A shorter list could leave the view scrolled past its end, so it goes back to the first
        // row.
        if (rows->topRow >= rows->rowCount) rows->topRow = 0;
        AskRedraw(rows);
    }
    for (u32 id : {kSpeciesPhoto, kSpeciesText})
        if (GSHotspot* h = FindHotspot(id, 0)) AskRedraw(h);
}

u32 SpeciesPopoutHandler(u32 id, u32 arg) {
    if (id != kSpeciesRows || gSpecies.gameType != 0) return arg;
    auto* rows = dynamic_cast<MyStringListBox*>(FindButton(kSpeciesRows));
    // The argument comes in two forms: with the notify bit it is an event and the row is read from
    // the list box, without it the argument is the row number itself.
    const i32 row = rows != nullptr && (arg & GSEV_NOTIFY) != 0 ? rows->selection : static_cast<i32>(arg);
    if (const char* text = SpeciesRowText(row)) ShowSpecies(SpeciesOfName(text));
    return arg;
}

void FreeSpeciesPopout() {
    ReleaseAnim(&gSpecies.photos);
    // shownSpecies is kept, so the next FillSpeciesPopout can return to it.
    gSpecies.list.clear();
}

// ---- skill sliders ------------------------------------------------------------------------

namespace {

// Points to the caller's settings, which must outlive the use of the sliders. Until
// InitSkillPopout sets it, the slider routines do nothing.
SkillSettings* gSkills = nullptr;
bool gKnobHeld = false;

i32 SliderIndex(const GSHotspot* h) {
    // The index follows from the id, so slider ids must be consecutive and in the order of
    // SkillSettings. Null or a foreign control gives -1.
    return h != nullptr && h->id >= kFirstSlider && h->id <= kLastSlider ? static_cast<i32>(h->id - kFirstSlider) : -1;
}

// The track and the knob: the knob darker while held.
void SliderDraw(GSHotspot* h) {
    const i32 slider = SliderIndex(h);
    if (slider < 0 || gSkills == nullptr || (h->flags & GSHS_HIDDEN) != 0 || h->buffer == nullptr) return;
    GSBuffer* buffer = h->buffer;
    GSBuffer* previous = GSBuffer::SetCurrent(buffer);
    const u32 colour = buffer->colour;
    const u32 hadFilled = buffer->SetFlags(GSBUF_FILLED);
    // Runs from the left edge of the knob at its lowest to the right edge at its highest: 108
    // pixels of travel plus one knob width.
    const GSRect track{KnobLeft(h, kKnobMin), h->y + h->height / 2 - 2, kKnobMax - kKnobMin + kKnobWidth, 4};
    // A negative result of the colour search would become a huge number in the cast, so it is
    // raised to 0.
    buffer->SetColor(static_cast<u32>(std::max(0, NearestScreenColour(96, 96, 96))));
    buffer->DrawRect(&track);
    const bool held = gKnobHeld && gHotspots.active == h;
    const GSRect knob{KnobLeft(h, gSkills->knobs[slider]), h->y + 2, kKnobWidth, h->height - 4};
    buffer->SetColor(static_cast<u32>(std::max(0, held ? NearestScreenColour(128, 0, 0) : NearestScreenColour(192, 32, 32))));
    buffer->DrawRect(&knob);
    // The fill flag is cleared only if it was off before, so the buffer returns to the state it
    // had.
    if (!hadFilled) buffer->ClearFlags(GSBUF_FILLED);
    buffer->SetColor(colour);
    GSBuffer::SetCurrent(previous);
}

// The mouse pointer onto the middle of a slider's knob; the frame's input
// follows it, as the focus engine's pointer moves do.
void PointerToKnob(GSHotspot* h, i32 slider) {
    // If the pointer could not be moved, the frame's input keeps the real mouse position.
    if (!MovePointerTo(h->buffer, KnobLeft(h, gSkills->knobs[slider]) + kKnobWidth / 2, h->y + h->height / 2)) return;
    gInput.mouseX = gLiveInput.mouseX;
    gInput.mouseY = gLiveInput.mouseY;
    gInput.buffer = gLiveInput.buffer;
}

// Moves the knob; true when the slider's value changed.
bool MoveKnob(GSHotspot* h, i32 offset) {
    const i32 slider = SliderIndex(h);
    if (slider < 0 || gSkills == nullptr) return false;
    const i32 before = gSkills->values[slider];
    const i32 knobBefore = gSkills->knobs[slider];
    gSkills->SetKnob(slider, offset);
    // Compares knobs, not values: from -170 to -169 the value stays 0, yet the knob must be
    // redrawn. At the end of the track nothing moves and nothing is repainted.
    if (gSkills->knobs[slider] == knobBefore) return false;
    RepaintControlBackground(h->id, kScreenGroup);
    AskRedraw(h);
    return gSkills->values[slider] != before;
}

// A press on the knob holds the mouse; while held the knob follows the
// mouse along its track; a change of the value and letting go notify the
// screen.
u32 SliderEvent(GSHotspot* h, u32 flags) {
    const i32 slider = SliderIndex(h);
    if (slider < 0 || gSkills == nullptr) return 0;
    const i32 reference = h->x + kSliderReference;
    // Until the slider is the active control, only a fresh press inside it counts; once active,
    // the code below follows the mouse even outside the slider.
    if (gHotspots.active != h) {
        if ((flags & GSEV_INSIDE) == 0 || (gInput.left & GSBUTTON_PRESSED) == 0) return 0;
        const i32 knob = KnobLeft(h, gSkills->knobs[slider]);
        // A press on the track beside the knob is used up but does not make the knob jump.
        if (gInput.mouseX < knob || gInput.mouseX >= knob + kKnobWidth) return GSEV_CONSUMED;
        gHotspots.active = h;
        gKnobHeld = true;
        // The pointer holds the knob by its middle, wherever it was pressed.
        PointerToKnob(h, slider);
        AskRedraw(h);
        return GSEV_CONSUMED;
    }
    // Letting go notifies even if the value never changed, so the screen learns of the end of each
    // drag.
    if ((gInput.left & GSBUTTON_DOWN) == 0) {
        gHotspots.active = nullptr;
        gKnobHeld = false;
        AskRedraw(h);
        return GSEV_CONSUMED | GSEV_NOTIFY;
    }
    return MoveKnob(h, KnobOffsetForMouse(gInput.mouseX, reference)) ? GSEV_CONSUMED | GSEV_NOTIFY : GSEV_CONSUMED;
}

}  // namespace

i32 KnobLeft(const GSHotspot* slider, i32 knobOffset) {
    // The mouse holds the knob 10 pixels in from its left edge.
    return slider->x + kSliderReference + knobOffset;
}

void InitSkillPopout(SkillSettings* settings) {
    gSkills = settings;
    // A drag left over from an earlier visit must not colour a knob as held.
    gKnobHeld = false;
    for (u32 id = kFirstSlider; id <= kLastSlider; ++id) {
        SetRoutines(id, SliderDraw, SliderEvent);
        SetHotspotFlags(GSHS_TRACK, id, 0);
    }
}

// For knobs changed without MoveKnob, as ApplyPreset does; the background is repainted first to
// wipe the knob's old place.
void RedrawSliders() {
    for (u32 id = kFirstSlider; id <= kLastSlider; ++id) {
        GSHotspot* h = FindHotspot(id, 0);
        if (h == nullptr) continue;
        RepaintControlBackground(id, kScreenGroup);
        AskRedraw(h);
    }
}

bool NudgeSlider(u32 id, i32 dx) {
    GSHotspot* h = FindHotspot(id, 0);
    const i32 slider = SliderIndex(h);
    if (slider < 0 || gSkills == nullptr) return false;
    // Moves by pixels, not by value: 5 from the low end gives 500 / 108, so value 4. The result is
    // ignored, and the caller gets true even at the end of the track.
    MoveKnob(h, gSkills->knobs[slider] + dx);
    PointerToKnob(h, slider);
    return true;
}

// The limits are exclusive: a stick exactly at the dead zone's edge gives 0.
i32 SliderStickStep(i32 xAxis) {
    if (xAxis > kStickDeadZone) return 5;
    if (xAxis < -kStickDeadZone) return -5;
    return 0;
}

i32 SliderKeyStep(u32 character) {
    switch (character) {
        case '+':
        case '=': return 5;
        case '-':
        case '_': return -5;
        default: return 0;
    }
}

}  // namespace lakeselect
