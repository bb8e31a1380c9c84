// The rod page of the tackle box: three rod types, the rods of the chosen
// type and the line tests of the chosen rod, each a radio row. A choice sets
// the rod's length and the pole settings (saved to the INI file at once) and
// moves the check marks of the program menu's "&Rods" items.
#pragma once

#include "platform/basetypes.h"

class StreamIO;

// Controls of "RodSelect.gsi".
inline constexpr u32 kRodTypeButtonFirst = 26700;  // 26700..26702
inline constexpr u32 kRodButtonFirst = 26704;      // 26704..26707
inline constexpr u32 kLineButtonFirst = 26708;     // 26708..26712
inline constexpr u32 kRodPictureId = 26713;
inline constexpr i32 kRodTypeCount = 3;
inline constexpr i32 kRodButtonCount = 4;
inline constexpr i32 kLineButtonCount = 5;
// The text table of the page's names.
inline constexpr u32 kRodTextBase = 267000;
// The control panel's rod button, redrawn after a choice.
inline constexpr u32 kPanelRodButton = 22020;
// Top-level position of "&Rods" in the program menu.
inline constexpr i32 kRodsMenuPosition = 5;

// The three radio selections (button ids).
struct RodSelection {
    u32 typeButton = kRodTypeButtonFirst + 2;
    u32 rodButton = kRodButtonFirst;
    u32 lineButton = kLineButtonFirst;
};

// What the page keeps: the selection, whether its interface is built, and
// the "&Rods" items that carry the check mark: type, rod within type, line
// within rod (-1: none yet).
struct RodPageState {
    RodSelection selection;
    bool pageBuilt = false;
    i32 checkedType = -1, checkedRod = -1, checkedLine = -1;
};

// ---- the tables ---------------------------------------------------------------------------
// First rod (0..8) of each type, and the rods of a type.
i32 FirstRodOfType(i32 type);
i32 RodCountOfType(i32 type);
// The line index (into RodLineWeight) of a rod's line button 0..4; -1 for a
// button with no line or a rod outside 0..8.
i32 RodLineIndex(i32 rod, i32 lineButton);
// Pounds of line index 0..23 (0 outside).
i32 RodLineWeight(i32 lineIndex);
// The selection that shows a rod id; false (out untouched) outside 0..42.
bool RodIdToSelection(i32 rodId, RodSelection* out);
// The rod id of a selection; -1 when it names no rod and line.
i32 SelectionToRodId(const RodSelection& selection);
// The picture's frame offset from its tag's first frame.
i32 RodPictureOffset(const RodSelection& selection);
// Whether each button id lies in its row and names an existing rod and line.
bool RodSelectionValid(const RodSelection& selection);

// ---- the page -----------------------------------------------------------------------------
void InitRodPage();
u32 RodPageHandler(u32 controlId, u32 arg);
void ShowRodPage(bool shown);
// Shows a rod id on the page and applies it; ids outside 0..42 are ignored.
void SelectRod(i32 rodId);
// The saved record: three i16 button ids (type, rod, line). Both false when
// the stream is null or not open; reading is false when the record is short
// (nothing changes). A read record is brought into range (each id into its
// row, the rod and line onto ones that exist) before it is applied.
bool LoadRodSelection(StreamIO* file);
bool SaveRodSelection(StreamIO* file);

const RodSelection& CurrentRodSelection();
// Clears the page's built flag (the tackle box closed).
void RodPageClosed();
