/*
 * Connects the live-well list to its pop-up window. RefreshLiveWellPanel is the path from list to
 * screen: it copies the fish into fixed text buffers, hands those to the controls, colours the
 * rows and sets the picture. InitPanel wires the callbacks as the window opens and then runs that
 * refresh. RowEvent reports a press on a filled row, and LiveWellPanelHandler turns it into a
 * selection, a release or a close. Closing can start from the window or from the live well, so
 * both routes share gClosing to keep one from setting off the other.
 */
#include "screens/livewell_screen.h"

#include <cstdio>
#include <cstring>

#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/anim.h"
#include "applib/buffer.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "fishing/fish.h"
#include "fishing/species.h"
#include "screens/fishcaught.h"
#include "screens/livewell.h"
#include "screens/screenhelpers.h"
#include "sound/soundstate.h"

namespace screens {

namespace {

constexpr i32 kRows = 5;
constexpr i32 kTextBytes = 40;

// The texts the window's controls show; the window owns them.
struct PanelTexts {
    char names[kRows][kTextBytes] = {};
    char weights[kRows][kTextBytes] = {};
    char name[kTextBytes] = {};
    char weight[kTextBytes] = {};
    char total[kTextBytes] = {};
};
PanelTexts gTexts;
GSAnim* gSpeciesPictures = nullptr;
i32 gVolumeResult = 1;
// One-based row that last played the rollover sound; 0 means none, so the first row (1) still
// differs from the start value.
u32 gLastHoverRow = 0;

// The rows' text colours, taken when the window opens: normal, hover and
// pressed from the first row's text entry (its text, caret and selection
// colours), and the one for a dead fish, the entry nearest to black.
struct RowColours {
    i32 normal = 0, hover = 0, pressed = 0, dead = 0;
};
RowColours gRowColours;
// The row control the mouse is over (0: none) and the row held pressed (-1).
u32 gHoverControl = 0;
i32 gPressedRow = -1;
// Set while the window is being closed from here (not by its own window).
bool gClosing = false;

bool PanelOpen() { return FindHotspot(kLiveWellPanelId, 0) != nullptr; }

// The background is repainted before the new text goes in, so the old text does not stay beneath
// it. The length passed is one less than the buffer, leaving room for the terminating zero.
void SetText(u32 id, char* text) {
    if (FindHotspot(id, 0) == nullptr) return;
    RepaintControlBackground(id, 0);
    SetEditBuffer(id, text, kTextBytes - 1);
    SetHotspotRedraw(1, id, 0);
}

// Rows are blanked before the null test, so places past the end of the list show nothing. The
// weights are packed into tenths: with three fish, shown is 3 and the total sums just those three.
void FillTexts() {
    i32 tenths[kRows] = {};
    i32 shown = 0;
    for (i32 k = 0; k < kRows; ++k) {
        fishing::Fish* fish = LiveWellFish(k);
        gTexts.names[k][0] = gTexts.weights[k][0] = '\0';
        if (fish == nullptr) continue;
        std::snprintf(gTexts.names[k], kTextBytes, "%s", fishing::SpeciesName(fish->species));
        std::snprintf(gTexts.weights[k], kTextBytes, "%s", WeightText(fish->weight).c_str());
        tenths[shown++] = fish->weight;
    }
    std::snprintf(gTexts.total, kTextBytes, "%s", TotalWeightText(tenths, shown).c_str());
    fishing::Fish* selected = SelectedLiveWellFish();
    gTexts.name[0] = gTexts.weight[0] = '\0';
    if (selected != nullptr) {
        std::snprintf(gTexts.name, kTextBytes, "%s", fishing::SpeciesName(selected->species));
        std::snprintf(gTexts.weight, kTextBytes, "%s", WeightText(selected->weight).c_str());
    }
}

void DrawPicture(GSHotspot* hotspot) {
    auto* button = static_cast<GSIButton*>(hotspot);
    GSAnim* anim = gSpeciesPictures;
    if (anim == nullptr || hotspot->buffer == nullptr || SelectedLiveWellFish() == nullptr) return;
    // The frame is drawn into the control's own buffer; the previous current buffer must be
    // restored, or later drawing would land in this one.
    GSBuffer* previous = GSBuffer::SetCurrent(hotspot->buffer);
    anim->DrawFrame(static_cast<i32>(button->currentFrame), hotspot->x + button->imageX, hotspot->y + button->imageY, 0);
    GSBuffer::SetCurrent(previous);
}

// The picture passes events on only while the selected fish lives.
u32 PictureEvent(GSHotspot* hotspot, u32 flags) {
    fishing::Fish* fish = SelectedLiveWellFish();
    if (fish == nullptr || LiveWellDeathChance(fish) >= 100.0f) return 0;
    // The qualified name calls GSIButton's own handler directly, without virtual dispatch.
    return static_cast<GSIButton*>(hotspot)->GSIButton::HandleEvent(flags);
}

// The weight ids (from 26312) follow the five name ids (from 26307), so the higher range is tested
// first: 26309 gives row 2 and 26313 gives row 1.
i32 RowOf(u32 id) {
    return static_cast<i32>(id >= kLiveWellFirstRowWeightId ? id - kLiveWellFirstRowWeightId : id - kLiveWellFirstRowId);
}

// Must run before any row is recoloured, because the first row's present text colour is taken as
// the normal one.
void TakeRowColours() {
    gRowColours = RowColours{};
    if (auto* first = dynamic_cast<MyEditButton*>(FindHotspot(kLiveWellFirstRowId, 0))) {
        gRowColours.normal = first->textColour;
        gRowColours.hover = first->HoverColour();
        gRowColours.pressed = first->ChosenColour();
    }
    GSHotspot* panel = FindHotspot(kLiveWellPanelId, 0);
    const GSPalette* palette = panel != nullptr && panel->buffer != nullptr ? panel->buffer->palette : nullptr;
    const u8 black[3] = {0, 0, 0};
    // The last argument comes to 236, the number of entries from 10 to 245. Without a palette,
    // entry 10 stands in.
    gRowColours.dead = palette != nullptr ? palette->FindNearest(black, 10, 245 - 10 + 1) : 10;
}

// The colour a row's texts are drawn in now.
i32 RowColour(i32 row) {
    // The order of the tests is the priority: dead beats pressed, pressed beats hover.
    fishing::Fish* fish = LiveWellFish(row);
    if (fish != nullptr && LiveWellDeathChance(fish) >= 100.0f) return gRowColours.dead;
    if (row == gPressedRow) return gRowColours.pressed;
    if (gHoverControl != 0 && RowOf(gHoverControl) == row) return gRowColours.hover;
    return gRowColours.normal;
}

void ColourRow(i32 row) {
    const i32 colour = RowColour(row);
    auto* name = dynamic_cast<MyEditButton*>(FindHotspot(kLiveWellFirstRowId + static_cast<u32>(row), 0));
    auto* weight = dynamic_cast<MyEditButton*>(FindHotspot(kLiveWellFirstRowWeightId + static_cast<u32>(row), 0));
    // RowEvent comes here on each event, so a row whose texts already have the colour is left
    // alone instead of being repainted every time.
    if ((name == nullptr || name->textColour == colour) && (weight == nullptr || weight->textColour == colour)) return;
    for (MyEditButton* text : {name, weight}) {
        if (text == nullptr) continue;
        text->textColour = colour;
        RepaintControlBackground(text->id, 0);
        AskRedraw(text);
    }
}

u32 RowEvent(GSHotspot* hotspot, u32 flags) {
    const u32 id = hotspot->id;
    const i32 row = RowOf(id);
    const bool inside = (flags & GSEV_INSIDE) != 0;
    const bool hasFish = LiveWellFish(row) != nullptr;
    // Either text of a row makes it hovered; only the one that made it lets go.
    if (inside)
        gHoverControl = id;
    else if (gHoverControl == id)
        gHoverControl = 0;
    // Letting the button go ends the press wherever the mouse is. It comes before the press test,
    // so the same row can be pressed again.
    if (gPressedRow == row && (gInput.left & GSBUTTON_DOWN) == 0) gPressedRow = -1;
    u32 result = 0;
    if (inside && hasFish && gPressedRow != row && (gInput.left & GSBUTTON_PRESSED) != 0) {
        gPressedRow = row;
        result = GSEV_CONSUMED | GSEV_NOTIFY;
    }
    // The sound plays once per row: moving between the name and the weight of one row is silent.
    // Leaving the rows does not reset the value, so coming back to the same row is silent too.
    if (inside && hasFish && row + 1 != static_cast<i32>(gLastHoverRow)) {
        gLastHoverRow = static_cast<u32>(row + 1);
        PlaySoundEffect(RolloverSoundId);
    }
    // Last, because RowColour reads the hover and pressed state changed above.
    ColourRow(row);
    return result;
}

void SetPicture() {
    GSIButton* picture = FindButton(kLiveWellPictureId);
    if (picture == nullptr) return;
    fishing::Fish* fish = SelectedLiveWellFish();
    // Repainted before the early returns, so the old picture goes away when no fish is selected.
    RepaintControlBackground(kLiveWellPictureId, 0);
    if (fish == nullptr || gSpeciesPictures == nullptr) return;
    const i32 tag = static_cast<i32>(SpeciesPictureTag(fish->species, fish->weight));
    const i32 first = gSpeciesPictures->GetTagFirstFrame(tag);
    // A negative first frame means there is no picture for the tag; the control's frames stay as
    // they were.
    if (first < 0) return;
    picture->firstFrame = static_cast<u32>(first);
    picture->frameCount = static_cast<u32>(gSpeciesPictures->GetTagFrameCount(tag));
    picture->currentFrame = static_cast<u32>(first);
    DrawPicture(picture);
    AskRedraw(picture);
}

void InitPanel(ProgInterface*, const char*) {
    gLastHoverRow = 0;
    gHoverControl = 0;
    gPressedRow = -1;
    TakeRowColours();
    // Called for its side effect: DrawPicture and SetPicture read gSpeciesPictures directly and do
    // not load it themselves.
    SpeciesPictures();
    if (GSHotspot* h = FindHotspot(kLiveWellPictureId, 0)) {
        h->drawCallback = DrawPicture;
        h->eventCallback = PictureEvent;
    }
    // Name and weight ids are consecutive, so one loop from 26307 to 26316 covers both columns.
    for (u32 id = kLiveWellFirstRowId; id < kLiveWellFirstRowWeightId + kRows; ++id)
        if (GSHotspot* h = FindHotspot(id, 0)) {
            h->eventCallback = RowEvent;
            h->flags |= GSHS_TRACK;
        }
    // A selection made earlier is kept; otherwise the heaviest fish, at index 0, is selected.
    if (SelectedLiveWellFish() == nullptr) SelectLiveWellFish(LiveWellFish(0));
    RefreshLiveWellPanel();
}

}  // namespace

// A loaded animation is kept for later calls, while a failed load is tried again on the next one.
GSAnim* SpeciesPictures() {
    if (gSpeciesPictures == nullptr) gSpeciesPictures = LoadAnim("FishCaughtSpecies.gsa");
    if (gSpeciesPictures == nullptr) gSpeciesPictures = LoadAnim("FishCaught.gsv|FishCaughtSpecies.gsa");
    return gSpeciesPictures;
}

u32 SpeciesPictureTag(i32 species, i32 weight) {
    return static_cast<u32>(FishPictureTag(species, FishSizeClass(species, weight)));
}

const char* LiveWellRowText(i32 row, bool weight) {
    if (row < 0 || row >= kRows) return "";
    return weight ? gTexts.weights[row] : gTexts.names[row];
}

const char* LiveWellTotalText() { return gTexts.total; }

void RefreshLiveWellPanel() {
    // Filled even with the window closed, so LiveWellRowText and LiveWellTotalText give the
    // present list either way.
    FillTexts();
    if (!PanelOpen()) return;
    fishing::Fish* selected = SelectedLiveWellFish();
    for (i32 k = 0; k < kRows; ++k) {
        const u32 nameId = kLiveWellFirstRowId + static_cast<u32>(k);
        const u32 weightId = kLiveWellFirstRowWeightId + static_cast<u32>(k);
        fishing::Fish* fish = LiveWellFish(k);
        for (u32 id : {nameId, weightId}) {
            // Only rows with a fish can take the keyboard focus.
            if (fish != nullptr)
                SetHotspotFlags(GSHS_FOCUSABLE, id, 0);
            else
                ClearHotspotFlags(GSHS_FOCUSABLE, id, 0);
            if (FindButton(id) != nullptr) SetButtonState(id, fish != nullptr && fish == selected ? 1 : 0);
        }
        SetText(nameId, gTexts.names[k]);
        SetText(weightId, gTexts.weights[k]);
        ColourRow(k);
    }
    SetText(kLiveWellNameId, gTexts.name);
    SetText(kLiveWellWeightId, gTexts.weight);
    SetText(kLiveWellTotalId, gTexts.total);
    SetPicture();
}

bool OpenLiveWellPanel() {
    gVolumeResult = OpenVolume("LiveWell.gsv", 1) & 0xFF;
    if (PanelOpen()) {
        BringControlWindowToTop(kLiveWellPanelId);
        return true;
    }
    OpenPopupInterface("LiveWell.gsi", LiveWellPanelHandler, InitPanel, nullptr);
    // Success is judged by whether the panel's control now exists, not by the result of the
    // opening call.
    return PanelOpen();
}

// gClosing is set around the close, so the closing notice that reaches LiveWellPanelHandler does
// not toggle the live well again.
void CloseLiveWellPanel() {
    if (gClosing || FindHotspot(kLiveWellCloseId, 0) == nullptr) return;
    gClosing = true;
    ClosePopupInterface(kLiveWellCloseId);
    gClosing = false;
}

u32 LiveWellPanelHandler(u32 id, u32 arg) {
    if (id == kInterfaceClosingId) {
        // Closed by its window: the live well's shown state follows.
        if (!gClosing && LiveWellShown()) {
            // Keeps a CloseLiveWellPanel call made during the toggle from closing a window that is
            // already going away.
            gClosing = true;
            ToggleLiveWell(0);
            gClosing = false;
        }
        return arg;
    }
    if (id == kLiveWellReleaseId) {
        // ReleaseSelectedFish gives false once no fish remain, and the emptied live well is then
        // hidden.
        if (!ReleaseSelectedFish()) ToggleLiveWell(0);
    } else if (id == kLiveWellCloseId) {
        ToggleLiveWell(0);
        MoveCursorToButton(22002, 0);
    } else if (id >= kLiveWellFirstRowId && id < kLiveWellFirstRowWeightId + kRows) {
        const i32 row = static_cast<i32>(id >= kLiveWellFirstRowWeightId ? id - kLiveWellFirstRowWeightId
                                                                          : id - kLiveWellFirstRowId);
        if (fishing::Fish* fish = LiveWellFish(row)) {
            SelectLiveWellFish(fish);
            RefreshLiveWellPanel();
        }
    }
    return arg;
}

// Key 38 from the keyboard gives -1, the same key from the joystick gives 0.
i32 LiveWellTabKey(u32 key, bool fromJoystick) { return key >= 37 && key <= 40 && !fromJoystick ? -1 : 0; }

namespace {
i32 LiveWellTabs() { return LiveWellTabKey(gInput.keyCode, InputFromJoystick()); }
// LiveWellTabsClass: the window's controls, ahead of the focus engine.
TabProcess gLiveWellTabs(LiveWellTabs, 1, 0, kLiveWellPanelId, 26399);
}  // namespace

}  // namespace screens
