// The rod page: rod type, rod and line test as three radio rows.
#include "screens/rodpage.h"

#include <algorithm>

#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/interface.h"
#include "core/stream.h"
#include "fishing/pole.h"
#include "screens/screenhelpers.h"
#include "screens/tacklebox.h"
#include "screens/tacklelabels.h"

namespace {

constexpr i32 kFirstRods[kRodTypeCount] = {0, 3, 7};
constexpr i32 kRodCounts[kRodTypeCount] = {3, 4, 2};
constexpr i32 kRodCount = 9;

// Per rod and line button, the index into kLineWeights (-1: no line).
constexpr i32 kLineIndex[kRodCount][kLineButtonCount] = {
    {0, 1, 2, 3, -1},      {6, 7, 8, 9, 10},      {13, 14, 15, 16, 17},
    {2, 3, 4, 5, -1},      {7, 8, 9, 10, 11},     {14, 15, 16, 17, 18},
    {19, 20, 21, 22, 23},  {7, 8, 10, 11, 12},    {13, 15, 16, 17, 18},
};
constexpr i32 kLineWeights[24] = {4, 6, 8, 10, 12, 14, 8, 10, 12, 14, 17, 20, 25,
                                  12, 14, 17, 20, 25, 30, 17, 20, 25, 30, 40};

const u32 kTypeIds[kRodTypeCount] = {26700, 26701, 26702};
const u32 kRodIds[kRodButtonCount] = {26704, 26705, 26706, 26707};
const u32 kLineIds[kLineButtonCount] = {26708, 26709, 26710, 26711, 26712};

RodSelection gSelection;
bool gPageBuilt = false;
// The "&Rods" items that carry the check mark: type, rod within type, line
// within rod (-1: none yet).
i32 gCheckedType = -1, gCheckedRod = -1, gCheckedLine = -1;

i32 TypeOf(const RodSelection& s) { return static_cast<i32>(s.typeButton - kRodTypeButtonFirst); }
i32 RodButtonOf(const RodSelection& s) { return static_cast<i32>(s.rodButton - kRodButtonFirst); }
i32 LineButtonOf(const RodSelection& s) { return static_cast<i32>(s.lineButton - kLineButtonFirst); }

// Fills labels from a text group of "RodSelect.gst"; labels beyond the
// group's lines are hidden and disabled.
void FillLabels(const u32* ids, i32 count, char marker, i32 index) {
    const u32 first = FindTextGroup(kRodTextBase, marker, index);
    const i32 lines = first != 0 ? static_cast<i32>(GetTextGroupSize(first)) : 0;
    for (i32 i = 0; i < count; ++i) {
        if (i < lines) {
            tackle::ShowLabel(ids[i], true);
            tackle::SetLabelText(ids[i], GetText(first + static_cast<u32>(i)));
        } else {
            tackle::ShowLabel(ids[i], false);
        }
    }
}

void FillRodLabels() { FillLabels(kRodIds, kRodButtonCount, '#', TypeOf(gSelection) + 1); }
void FillLineLabels() {
    FillLabels(kLineIds, kLineButtonCount, '!', TypeOf(gSelection) * 4 + RodButtonOf(gSelection) + 1);
}

void SetRows() {
    SetTabButtons(kTypeIds, kRodTypeCount, gSelection.typeButton);
    tackle::SetLabelRow(kRodIds, kRodButtonCount, gSelection.rodButton);
    tackle::SetLabelRow(kLineIds, kLineButtonCount, gSelection.lineButton);
}

void UpdatePicture() { tackle::SetFrameOffset(kRodPictureId, RodPictureOffset(gSelection)); }

void RedrawControl(u32 id) {
    if (GSIButton* b = FindButton(id)) AskRedraw(b);
}

// Moves the "&Rods" check marks onto the selection (addressed by position).
void MoveMenuChecks() {
    const u32 rods = tackle::MenuSubMenu(kRodsMenuPosition, 0);
    if (rods != 0 && gCheckedType >= 0) {
        const u32 typeMenu = tackle::MenuSubMenu(gCheckedType, rods);
        const u32 rodMenu = typeMenu != 0 ? tackle::MenuSubMenu(gCheckedRod, typeMenu) : 0;
        tackle::CheckMenuPosition(rods, gCheckedType, false);
        tackle::CheckMenuPosition(typeMenu, gCheckedRod, false);
        tackle::CheckMenuPosition(rodMenu, gCheckedLine, false);
    }
    gCheckedType = TypeOf(gSelection);
    gCheckedRod = RodButtonOf(gSelection);
    gCheckedLine = LineButtonOf(gSelection);
    if (rods == 0) return;
    const u32 typeMenu = tackle::MenuSubMenu(gCheckedType, rods);
    const u32 rodMenu = typeMenu != 0 ? tackle::MenuSubMenu(gCheckedRod, typeMenu) : 0;
    tackle::CheckMenuPosition(rods, gCheckedType, true);
    tackle::CheckMenuPosition(typeMenu, gCheckedRod, true);
    tackle::CheckMenuPosition(rodMenu, gCheckedLine, true);
}

// Hands the selection to the rod and the pole settings.
void ApplyChoice() {
    if (!RodSelectionValid(gSelection)) return;
    const i32 rod = FirstRodOfType(TypeOf(gSelection)) + RodButtonOf(gSelection);
    const fishing::RodModel& model = fishing::RodModels()[rod];
    fishing::PoleSettings& s = fishing::gPoleSettings;
    if (fishing::gPole != nullptr) {
        fishing::gPole->SetLength(model.lengthFeet);
        s.type = TypeOf(gSelection);
        s.duty = model.duty;
        s.lineTest = RodLineWeight(RodLineIndex(rod, LineButtonOf(gSelection)));
        SendHotspotEvent(kPanelRodButton, 0);
    }
    MoveMenuChecks();
    s.rodId = model.firstId + LineButtonOf(gSelection);
    fishing::RodChoice choice{};
    if (fishing::LookupRod(s.rodId, &choice)) {
        s.type = choice.model->type;
        s.duty = choice.model->duty;
        s.lineTest = choice.lineTest;
    }
}

}  // namespace

// ---- the tables ---------------------------------------------------------------------------

i32 FirstRodOfType(i32 type) { return type >= 0 && type < kRodTypeCount ? kFirstRods[type] : -1; }
i32 RodCountOfType(i32 type) { return type >= 0 && type < kRodTypeCount ? kRodCounts[type] : 0; }

i32 RodLineIndex(i32 rod, i32 lineButton) {
    if (rod < 0 || rod >= kRodCount || lineButton < 0 || lineButton >= kLineButtonCount) return -1;
    return kLineIndex[rod][lineButton];
}

i32 RodLineWeight(i32 lineIndex) { return lineIndex >= 0 && lineIndex < 24 ? kLineWeights[lineIndex] : 0; }

bool RodIdToSelection(i32 rodId, RodSelection* out) {
    if (rodId < 0 || rodId > fishing::kRodIdMax) return false;
    const i32 type = (rodId > 13) + (rodId > 32);
    const fishing::RodModel* models = fishing::RodModels();
    for (i32 r = 0; r < RodCountOfType(type); ++r) {
        const fishing::RodModel& m = models[kFirstRods[type] + r];
        if (rodId >= m.firstId && rodId < m.firstId + m.lineTestCount) {
            out->typeButton = kRodTypeButtonFirst + static_cast<u32>(type);
            out->rodButton = kRodButtonFirst + static_cast<u32>(r);
            out->lineButton = kLineButtonFirst + static_cast<u32>(rodId - m.firstId);
            return true;
        }
    }
    return false;
}

bool RodSelectionValid(const RodSelection& s) {
    const i32 type = TypeOf(s), rod = RodButtonOf(s), line = LineButtonOf(s);
    if (type < 0 || type >= kRodTypeCount || rod < 0 || rod >= RodCountOfType(type)) return false;
    return RodLineIndex(kFirstRods[type] + rod, line) >= 0;
}

i32 SelectionToRodId(const RodSelection& s) {
    if (!RodSelectionValid(s)) return -1;
    return fishing::RodModels()[kFirstRods[TypeOf(s)] + RodButtonOf(s)].firstId + LineButtonOf(s);
}

i32 RodPictureOffset(const RodSelection& s) {
    const i32 p = TypeOf(s) * 4 + RodButtonOf(s);
    return p >= 3 ? p - 1 : p;
}

// ---- the page -----------------------------------------------------------------------------

void InitRodPage() {
    gPageBuilt = true;
    SetRolloverCallbacks(kTypeIds, kRodTypeCount);
    for (u32 id : kRodIds) SetHotspotCallbacks(id, nullptr, tackle::LabelEvent, nullptr);
    for (u32 id : kLineIds) SetHotspotCallbacks(id, nullptr, tackle::LabelEvent, nullptr);
    SetRows();
    LoadText(kRodTextBase, "RodSelect.gst", 0);
    FillRodLabels();
    FillLineLabels();
    UpdatePicture();
    tackle::TakeLabelColours(kRodButtonFirst);
}

u32 RodPageHandler(u32 controlId, u32 arg) {
    if (tackle::AnglerBusy()) return arg;
    if (controlId >= kRodTypeButtonFirst && controlId < kRodTypeButtonFirst + kRodTypeCount) {
        gSelection.typeButton = controlId;
        gSelection.rodButton = kRodButtonFirst;
        gSelection.lineButton = kLineButtonFirst;
        SetRows();
        RedrawControl(kTackleBoxLureRedrawId);
        FillRodLabels();
        FillLineLabels();
        UpdatePicture();
        ApplyChoice();
    } else if (controlId >= kRodButtonFirst && controlId < kRodButtonFirst + kRodButtonCount) {
        // Only the rods the type has can be chosen.
        if (static_cast<i32>(controlId - kRodButtonFirst) < RodCountOfType(TypeOf(gSelection))) {
            gSelection.rodButton = controlId;
            gSelection.lineButton = kLineButtonFirst;
            SetRows();
            FillLineLabels();
            UpdatePicture();
            ApplyChoice();
        }
    } else if (controlId >= kLineButtonFirst && controlId < kLineButtonFirst + kLineButtonCount) {
        RodSelection next = gSelection;
        next.lineButton = controlId;
        if (RodSelectionValid(next)) {
            gSelection = next;
            tackle::SetLabelRow(kLineIds, kLineButtonCount, gSelection.lineButton);
            ApplyChoice();
        }
    } else if (controlId == 0xFFFFFFFFu) {
        UnloadText(kRodTextBase);
    }
    fishing::SavePoleSettings();
    return arg;
}

void ShowRodPage(bool shown) {
    if (shown) SetTabButtons(kTypeIds, kRodTypeCount, gSelection.typeButton);
}

void SelectRod(i32 rodId) {
    RodSelection next{};
    if (!RodIdToSelection(rodId, &next)) return;
    if (fishing::gPole != nullptr) fishing::gPoleSettings.rodId = rodId;
    if (TackleBoxBuilt() && CurrentTackleBoxPage() != kRodTabId) SelectTackleBoxPage(kRodTabId);
    const bool moved = next.typeButton != gSelection.typeButton || next.rodButton != gSelection.rodButton;
    gSelection = next;
    SetRows();
    if (moved && gPageBuilt) UpdatePicture();
    ApplyChoice();
    if (gPageBuilt) {
        RedrawControl(kTackleBoxLureRedrawId);
        FillRodLabels();
        FillLineLabels();
    }
}

bool LoadRodSelection(StreamIO* file) {
    if (file == nullptr || file->GetStatus() != STRM_OK) return false;
    i16 ids[3] = {};
    for (i16& id : ids)
        if (!file->ReadValue(&id)) return false;
    // A damaged record must not name a rod or line that does not exist:
    // each id is brought into its row, then onto the type's rods and the
    // rod's lines.
    RodSelection s{};
    const i32 type = std::clamp<i32>(ids[0] - static_cast<i32>(kRodTypeButtonFirst), 0, kRodTypeCount - 1);
    const i32 rod = std::clamp<i32>(ids[1] - static_cast<i32>(kRodButtonFirst), 0, kRodCounts[type] - 1);
    i32 line = std::clamp<i32>(ids[2] - static_cast<i32>(kLineButtonFirst), 0, kLineButtonCount - 1);
    while (line > 0 && RodLineIndex(kFirstRods[type] + rod, line) < 0) --line;
    s.typeButton = kRodTypeButtonFirst + static_cast<u32>(type);
    s.rodButton = kRodButtonFirst + static_cast<u32>(rod);
    s.lineButton = kLineButtonFirst + static_cast<u32>(line);
    gSelection = s;
    SetRows();
    if (gPageBuilt) {
        UpdatePicture();
        FillRodLabels();
        FillLineLabels();
    }
    ApplyChoice();
    return true;
}

bool SaveRodSelection(StreamIO* file) {
    if (file == nullptr || file->GetStatus() != STRM_OK) return false;
    return file->WriteValue(static_cast<i16>(gSelection.typeButton)) &&
           file->WriteValue(static_cast<i16>(gSelection.rodButton)) &&
           file->WriteValue(static_cast<i16>(gSelection.lineButton));
}

const RodSelection& CurrentRodSelection() { return gSelection; }

void RodPageClosed() { gPageBuilt = false; }

void ResetRodPageForTesting() {
    gSelection = RodSelection{};
    gPageBuilt = false;
    gCheckedType = gCheckedRod = gCheckedLine = -1;
}
