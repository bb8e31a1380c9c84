// What the tackle box's pages share: text labels (drawn text entries showing
// a text the page keeps), the angler-busy rule, and the menu check marks the
// pages move.
#pragma once

#include <map>
#include <set>

#include "platform/basetypes.h"

namespace tackle {

// A label's text lives here: the drawn text entry shows this buffer.
inline constexpr i32 kLabelTextSize = 64;
struct KeptText {
    char text[kLabelTextSize] = {};
};
// The colours a row of labels takes from its first label when the page is built.
struct LabelColours {
    i32 normal = 0, hover = 0, selected = 0;
};
// What the labels keep: their texts and selections (forgotten with the page
// interfaces), the lure and rod pages' colours, and the label the pointer
// last rolled over (whose sound has played).
struct LabelState {
    std::map<u32, KeptText> texts;
    std::set<u32> selected;
    LabelColours lureColours, rodColours;
    u32 lastHover = 0;
};

// Shows the text on the label (a drawn text entry), repainting what lies
// under it first; nothing when the control is not one.
void SetLabelText(u32 id, const char* text);
// The text a label shows ("" when none).
const char* LabelText(u32 id);
// Hides a label: no text, disabled and not focusable; showing undoes both flags.
void ShowLabel(u32 id, bool shown);
bool LabelShown(u32 id);
// Text colour of a label; -1 when it is none.
i32 LabelColour(u32 id);
void SetLabelColour(u32 id, i32 colour);
// A radio row of labels: the selected one shows the selected colour, the
// others the normal one. A text label keeps its selection here (its on word
// holds the text entry's own bits); any other button takes it as its state.
void SetLabelRow(const u32* ids, i32 count, u32 selectedId);
bool LabelSelected(u32 id);
// Drops every kept label text and selection (the page interfaces were destroyed).
void ForgetLabels();

// The angler exists and is acting: the tackle box ignores input.
bool AnglerBusy();

// Program-menu check marks: by command id, or by position in a sub-menu.
void CheckMenuId(u32 id, bool on);
void CheckMenuPosition(u32 subMenu, i32 position, bool on);
u32 MenuSubMenu(i32 position, u32 parent);

// The frame of a button relative to its tag's first frame (nothing without it).
void SetFrameOffset(u32 id, i32 offset);

}  // namespace tackle

class GSHotspot;

namespace tackle {

// The label colours (normal, hover, selected) of the lure page's and the rod
// page's labels, taken from a label of each page when it is built.
void TakeLabelColours(u32 fromId);
// The event routine of a page's labels: nothing while the angler is busy;
// the text colour shows normal, hover or selected (the label's on state); a
// press (sound 3001) selects the label, turns the row's other labels off and
// asks for the click notification (0x300); entering a label plays the
// rollover sound.
u32 LabelEvent(GSHotspot* label, u32 flags);
// Gives the label that event routine; its clicks still go to its page's
// handler.
void TakeLabelEvents(u32 id);
// The first and last id of the row a label belongs to (false for none).
bool LabelRow(u32 id, u32* first, u32* last);

}  // namespace tackle
