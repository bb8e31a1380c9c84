// Text labels, the busy rule and menu checks shared by the tackle box's pages.
#include "screens/tacklelabels.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "applib/textentry.h"
#include "fishing/caster.h"
#include "screens/screenhelpers.h"
#include "screens/tacklebox.h"
#include "sound/soundstate.h"

namespace tackle {

namespace {

// The labels' part of the tackle box's state.
LabelState& gLabels = gTackleBox.labels;

// Gives null both when the control doesn't exist and when it is a button of another class. The
// callers use that second case to tell text labels from ordinary buttons.
MyEditButton* FindLabel(u32 id) { return dynamic_cast<MyEditButton*>(FindButton(id)); }

}  // namespace

// The text entry is handed the address of the buffer kept in the map. Map entries don't move when
// others are added, so the address holds until ForgetLabels clears the map.
void SetLabelText(u32 id, const char* text) {
    MyEditButton* label = FindLabel(id);
    if (label == nullptr) return;
    KeptText& kept = gLabels.texts[id];
    // strncpy writes no terminator when the text fills the count, hence the next line; a longer
    // text is cut to 63 characters.
    std::strncpy(kept.text, text != nullptr ? text : "", kLabelTextSize - 1);
    kept.text[kLabelTextSize - 1] = '\0';
    RepaintControlBackground(id, 0);
    SetEditBuffer(id, kept.text, kLabelTextSize);
    AskRedraw(label);
}

const char* LabelText(u32 id) {
    MyEditButton* label = FindLabel(id);
    return label != nullptr && label->text != nullptr ? label->text : "";
}

void ShowLabel(u32 id, bool shown) {
    if (FindButton(id) == nullptr) return;
    if (shown) {
        ClearHotspotFlags(GSHS_DISABLED | GSHS_HIDDEN, id, 0);
    } else {
        // Hiding blanks the kept text as well, so showing the label again brings it back empty and
        // the caller has to set its text anew.
        SetLabelText(id, "");
        SetHotspotFlags(GSHS_DISABLED | GSHS_HIDDEN, id, 0);
    }
}

bool LabelShown(u32 id) {
    GSHotspot* h = FindButton(id);
    return h != nullptr && (h->flags & GSHS_DISABLED) == 0;
}

i32 LabelColour(u32 id) {
    MyEditButton* label = FindLabel(id);
    return label != nullptr ? label->textColour : -1;
}

// An unchanged colour returns early, so LabelEvent can call this on every event without asking for
// a redraw each time.
void SetLabelColour(u32 id, i32 colour) {
    MyEditButton* label = FindLabel(id);
    if (label == nullptr || label->textColour == colour) return;
    label->textColour = colour;
    AskRedraw(label);
}

// Frees the buffers that the text entries show, so it belongs after those controls are gone. The
// row colours and the last hovered label are kept.
void ForgetLabels() {
    gLabels.texts.clear();
    gLabels.selected.clear();
}

bool AnglerBusy() { return fishing::gCaster != nullptr && fishing::gCaster->action != 0; }

void CheckMenuId(u32 id, bool on) {
    if (gProgramMenu != nullptr) gProgramMenu->CheckMenuItem(id, on ? GSMENU_CHECKED : 0u, 0);
}

void CheckMenuPosition(u32 subMenu, i32 position, bool on) {
    if (gProgramMenu == nullptr || subMenu == 0) return;
    gProgramMenu->CheckMenuItem(static_cast<u32>(position), GSMENU_BYPOSITION | (on ? GSMENU_CHECKED : 0u), subMenu);
}

u32 MenuSubMenu(i32 position, u32 parent) {
    return gProgramMenu != nullptr ? gProgramMenu->GetSubMenu(position, parent) : 0;
}

void SetFrameOffset(u32 id, i32 offset) {
    GSIButton* b = FindButton(id);
    if (b == nullptr) return;
    if (GetButtonFrameOffset(id) != offset) {
        RepaintControlBackground(id, 0);
        SetButtonFrameOffset(id, offset);
        AskRedraw(b);
    }
}

}  // namespace tackle

namespace tackle {

namespace {

// Splits the ids at 26700: label 26661 takes the lure colours, label 26704 the rod colours.
LabelColours& ColoursFor(u32 id) { return id >= 26700 ? gLabels.rodColours : gLabels.lureColours; }

struct Row {
    u32 first, last;
};
// Both ends are inclusive. Rows may touch, as 26661 and 26662 do, and still select separately; an
// id in a gap, such as 26620, belongs to no row.
constexpr Row kRows[] = {{26608, 26619}, {26622, 26633}, {26635, 26636}, {26638, 26640}, {26642, 26647},
                         {26652, 26661}, {26662, 26672}, {26704, 26707}, {26708, 26712}};

}  // namespace

// The label's present colour is stored as the normal one, so call this before any selection or
// hover has recoloured the label.
void TakeLabelColours(u32 fromId) {
    MyEditButton* label = FindLabel(fromId);
    if (label == nullptr) return;
    LabelColours& c = ColoursFor(fromId);
    c.normal = label->textColour;
    c.hover = label->HoverColour();
    c.selected = label->ChosenColour();
}

// Ids without a control are skipped, so a range with holes is fine. A selectedId outside the list
// leaves the whole row unselected.
void SetLabelRow(const u32* ids, i32 count, u32 selectedId) {
    for (i32 i = 0; i < count; ++i) {
        const u32 id = ids[i];
        if (FindButton(id) == nullptr) continue;
        if (FindLabel(id) == nullptr) {
            SetButtonState(id, id == selectedId ? 1 : 0);
            continue;
        }
        if (id == selectedId)
            gLabels.selected.insert(id);
        else
            gLabels.selected.erase(id);
        SetLabelColour(id, id == selectedId ? ColoursFor(id).selected : ColoursFor(id).normal);
    }
}

bool LabelSelected(u32 id) {
    if (FindLabel(id) == nullptr) {
        GSIButton* b = FindButton(id);
        return b != nullptr && b->on != 0;
    }
    return gLabels.selected.count(id) != 0;
}

bool LabelRow(u32 id, u32* first, u32* last) {
    for (const Row& r : kRows) {
        if (id >= r.first && id <= r.last) {
            *first = r.first;
            *last = r.last;
            return true;
        }
    }
    return false;
}

void TakeLabelEvents(u32 id) {
    if (GSHotspot* label = FindButton(id)) label->eventCallback = LabelEvent;
}

u32 LabelEvent(GSHotspot* hotspot, u32 flags) {
    if (AnglerBusy() || (hotspot->flags & GSHS_BUTTON) == 0) return 0;
    // The cast relies on the GSHS_BUTTON test above.
    auto* label = static_cast<GSIButton*>(hotspot);
    u32 result = 0;
    const bool inside = (flags & GSEV_INSIDE) != 0;
    const bool selected = LabelSelected(label->id);
    if ((gInput.left & GSBUTTON_PRESSED) != 0 && inside && !selected) {
        PlaySoundEffect(kTabPressSound);
        u32 first = 0, last = 0;
        // For label 26636 the row is 26635 and 26636, so selecting one clears the other. A label
        // in no row still sounds and notifies, but nothing becomes selected.
        if (LabelRow(label->id, &first, &last)) {
            std::vector<u32> row;
            for (u32 id = first; id <= last; ++id) row.push_back(id);
            SetLabelRow(row.data(), static_cast<i32>(row.size()), label->id);
        }
        RepaintControlBackground(label->id, 0);
        result = GSEV_CONSUMED | GSEV_NOTIFY;
    }
    const LabelColours& c = ColoursFor(label->id);
    // Read again because the press above may just have selected this label.
    const bool nowSelected = LabelSelected(label->id);
    SetLabelColour(label->id, nowSelected ? c.selected : inside ? c.hover : c.normal);
    if (inside && !nowSelected) {
        // The sound plays once per entry, since the id stays remembered while the pointer rests on
        // the label.
        if (gLabels.lastHover != label->id) {
            gLabels.lastHover = label->id;
            PlaySoundEffect(gTabRolloverSound);
        }
    } else if (gLabels.lastHover == label->id) {
        gLabels.lastHover = 0;
    }
    return result;
}

}  // namespace tackle
