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

// Each entry is the sum of the rod counts before it (0, then 3, then 3 + 4 = 7), so both arrays
// must change together or rods get shared or skipped.
constexpr i32 kFirstRods[kRodTypeCount] = {0, 3, 7};
constexpr i32 kRodCounts[kRodTypeCount] = {3, 4, 2};
constexpr i32 kRodCount = 9;

// Per rod and line button, the index into kLineWeights (-1: no line).
constexpr i32 kLineIndex[kRodCount][kLineButtonCount] = {
    {0, 1, 2, 3, -1},      {6, 7, 8, 9, 10},      {13, 14, 15, 16, 17},
    {2, 3, 4, 5, -1},      {7, 8, 9, 10, 11},     {14, 15, 16, 17, 18},
    {19, 20, 21, 22, 23},  {7, 8, 10, 11, 12},    {13, 15, 16, 17, 18},
};
// Weights repeat across the indices, so pounds cannot be turned back into an index. Rod 7's
// buttons read 10, 12, 17, 20 and 25 because its row steps over index 9.
constexpr i32 kLineWeights[24] = {4, 6, 8, 10, 12, 14, 8, 10, 12, 14, 17, 20, 25,
                                  12, 14, 17, 20, 25, 30, 17, 20, 25, 30, 40};

const u32 kTypeIds[kRodTypeCount] = {26700, 26701, 26702};
const u32 kRodIds[kRodButtonCount] = {26704, 26705, 26706, 26707};
const u32 kLineIds[kLineButtonCount] = {26708, 26709, 26710, 26711, 26712};

// The page's part of the tackle box's state.
RodPageState& gRod = gTackleBox.rodPage;

// The subtraction is unsigned, but the cast turns an id just below the row into a negative number:
// 26699 gives -1. RodSelectionValid relies on this to reject such ids.
i32 TypeOf(const RodSelection& s) { return static_cast<i32>(s.typeButton - kRodTypeButtonFirst); }
i32 RodButtonOf(const RodSelection& s) { return static_cast<i32>(s.rodButton - kRodButtonFirst); }
i32 LineButtonOf(const RodSelection& s) { return static_cast<i32>(s.lineButton - kLineButtonFirst); }

// Fills labels from a text group of "RodSelect.gst"; labels beyond the
// group's lines are hidden and disabled.
void FillLabels(const u32* ids, i32 count, char marker, i32 index) {
    // A first id of 0 means that the group was not found. It then counts as having no lines, so
    // every label of the row is hidden.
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

// Groups marked '#' are numbered from 1, one per rod type, hence the + 1.
void FillRodLabels() { FillLabels(kRodIds, kRodButtonCount, '#', TypeOf(gRod.selection) + 1); }
void FillLineLabels() {
    // Groups marked '!' are numbered from 1 with four places per type: type 1 with its third rod
    // button asks for 1 * 4 + 2 + 1 = 7. Type 0 has three rods, so number 4 stays unasked for a
    // valid selection.
    FillLabels(kLineIds, kLineButtonCount, '!', TypeOf(gRod.selection) * 4 + RodButtonOf(gRod.selection) + 1);
}

void SetRows() {
    SetTabButtons(kTypeIds, kRodTypeCount, gRod.selection.typeButton);
    tackle::SetLabelRow(kRodIds, kRodButtonCount, gRod.selection.rodButton);
    tackle::SetLabelRow(kLineIds, kLineButtonCount, gRod.selection.lineButton);
}

void UpdatePicture() { tackle::SetFrameOffset(kRodPictureId, RodPictureOffset(gRod.selection)); }

void RedrawControl(u32 id) {
    if (GSIButton* b = FindButton(id)) AskRedraw(b);
}

// Moves the "&Rods" check marks onto the selection (addressed by position).
void MoveMenuChecks() {
    const u32 rods = tackle::MenuSubMenu(kRodsMenuPosition, 0);
    // The old marks are found through the stored positions, so they must be cleared before the
    // fields below are overwritten. A checkedType of -1 means that no mark has been set yet.
    if (rods != 0 && gRod.checkedType >= 0) {
        const u32 typeMenu = tackle::MenuSubMenu(gRod.checkedType, rods);
        const u32 rodMenu = typeMenu != 0 ? tackle::MenuSubMenu(gRod.checkedRod, typeMenu) : 0;
        tackle::CheckMenuPosition(rods, gRod.checkedType, false);
        tackle::CheckMenuPosition(typeMenu, gRod.checkedRod, false);
        tackle::CheckMenuPosition(rodMenu, gRod.checkedLine, false);
    }
    // The positions are recorded even when the submenu was not found.
    gRod.checkedType = TypeOf(gRod.selection);
    gRod.checkedRod = RodButtonOf(gRod.selection);
    gRod.checkedLine = LineButtonOf(gRod.selection);
    if (rods == 0) return;
    const u32 typeMenu = tackle::MenuSubMenu(gRod.checkedType, rods);
    const u32 rodMenu = typeMenu != 0 ? tackle::MenuSubMenu(gRod.checkedRod, typeMenu) : 0;
    tackle::CheckMenuPosition(rods, gRod.checkedType, true);
    tackle::CheckMenuPosition(typeMenu, gRod.checkedRod, true);
    tackle::CheckMenuPosition(rodMenu, gRod.checkedLine, true);
}

// Hands the selection to the rod and the pole settings.
void ApplyChoice() {
    // An invalid selection stops here, because the rod number below indexes the model table
    // directly.
    if (!RodSelectionValid(gRod.selection)) return;
    // Type 1 with rod button 2 gives rod 3 + 2 = 5.
    const i32 rod = FirstRodOfType(TypeOf(gRod.selection)) + RodButtonOf(gRod.selection);
    const fishing::RodModel& model = fishing::RodModels()[rod];
    fishing::PoleSettings& s = fishing::gPoleSettings;
    // Length and panel redraw need an existing pole. Without one, the menu marks and the rod id
    // are still updated below.
    if (fishing::gPole != nullptr) {
        fishing::gPole->SetLength(model.lengthFeet);
        s.type = TypeOf(gRod.selection);
        s.duty = model.duty;
        // For rod 5, line button 1 holds line index 15, which is 17 pounds.
        s.lineTest = RodLineWeight(RodLineIndex(rod, LineButtonOf(gRod.selection)));
        SendHotspotEvent(kPanelRodButton, 0);
    }
    MoveMenuChecks();
    s.rodId = model.firstId + LineButtonOf(gRod.selection);
    fishing::RodChoice choice{};
    // A successful lookup writes type, duty and line test again from the stored id, which also
    // fills them when there is no pole. A failed lookup leaves them as they are.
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
    // The ids run on through the types: 0..13 belong to type 0, 14..32 to type 1 and the rest to
    // type 2. Id 20 passes only the first comparison and gives type 1. The ranges match the filled
    // entries of kLineIndex: the first three rods have 4 + 5 + 5 = 14 lines.
    const i32 type = (rodId > 13) + (rodId > 32);
    const fishing::RodModel* models = fishing::RodModels();
    for (i32 r = 0; r < RodCountOfType(type); ++r) {
        const fishing::RodModel& m = models[kFirstRods[type] + r];
        // Each model owns a run of ids, one per line button. With a firstId of 14 and four lines,
        // ids 14..17 match, and id 16 is line button 2.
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
    // Type is tested before it is used to look up the rod count and, below, the first rod. The
    // last test also rejects buttons marked -1, such as line button 4 of rod 0.
    if (type < 0 || type >= kRodTypeCount || rod < 0 || rod >= RodCountOfType(type)) return false;
    return RodLineIndex(kFirstRods[type] + rod, line) >= 0;
}

// The reverse of RodIdToSelection: the model's first id plus the line button's number.
i32 SelectionToRodId(const RodSelection& s) {
    if (!RodSelectionValid(s)) return -1;
    return fishing::RodModels()[kFirstRods[TypeOf(s)] + RodButtonOf(s)].firstId + LineButtonOf(s);
}

i32 RodPictureOffset(const RodSelection& s) {
    // Four places per type leave a hole at 3, since type 0 has three rods. Taking one off from
    // there on closes it: type 1 gives 4..7 and becomes 3..6, type 2 gives 8 and 9 and becomes 7
    // and 8. For a valid selection the result equals the rod number.
    const i32 p = TypeOf(s) * 4 + RodButtonOf(s);
    return p >= 3 ? p - 1 : p;
}

// ---- the page -----------------------------------------------------------------------------

void InitRodPage() {
    // SelectRod and LoadRodSelection test this flag before they touch the picture and the labels.
    gRod.pageBuilt = true;
    SetRolloverCallbacks(kTypeIds, kRodTypeCount);
    for (u32 id : kRodIds) tackle::TakeLabelEvents(id);
    for (u32 id : kLineIds) tackle::TakeLabelEvents(id);
    SetRows();
    // The texts must be loaded before the two fill calls, which look their groups up in this
    // table.
    LoadText(kRodTextBase, "RodSelect.gst", 0);
    FillRodLabels();
    FillLineLabels();
    UpdatePicture();
    tackle::TakeLabelColours(kRodButtonFirst);
}

u32 RodPageHandler(u32 controlId, u32 arg) {
    // While the angler is busy the event is dropped whole, including the save at the end.
    if (tackle::AnglerBusy()) return arg;
    if (controlId >= kRodTypeButtonFirst && controlId < kRodTypeButtonFirst + kRodTypeCount) {
        gRod.selection.typeButton = controlId;
        // Rod and line go back to their first buttons because the old ones may not exist under the
        // new type: type 1 has a fourth rod, type 2 has only two. The labels and the picture are
        // derived from the selection, so all three fields are set before they are refreshed.
        gRod.selection.rodButton = kRodButtonFirst;
        gRod.selection.lineButton = kLineButtonFirst;
        SetRows();
        RedrawControl(kTackleBoxLureRedrawId);
        FillRodLabels();
        FillLineLabels();
        UpdatePicture();
        ApplyChoice();
    } else if (controlId >= kRodButtonFirst && controlId < kRodButtonFirst + kRodButtonCount) {
        // Only the rods the type has can be chosen.
        if (static_cast<i32>(controlId - kRodButtonFirst) < RodCountOfType(TypeOf(gRod.selection))) {
            gRod.selection.rodButton = controlId;
            // The new rod may lack the old line button, so the line starts again at the first one.
            gRod.selection.lineButton = kLineButtonFirst;
            SetRows();
            FillLineLabels();
            UpdatePicture();
            ApplyChoice();
        }
    } else if (controlId >= kLineButtonFirst && controlId < kLineButtonFirst + kLineButtonCount) {
        // The change is tried on a copy, so a button without a line leaves the current selection
        // untouched.
        RodSelection next = gRod.selection;
        next.lineButton = controlId;
        if (RodSelectionValid(next)) {
            gRod.selection = next;
            tackle::SetLabelRow(kLineIds, kLineButtonCount, gRod.selection.lineButton);
            ApplyChoice();
        }
    } else if (controlId == 0xFFFFFFFFu) {
        // Releases the table that InitRodPage loaded.
        UnloadText(kRodTextBase);
    }
    // Runs for each event that gets past the busy test, whether or not it changed the selection.
    fishing::SavePoleSettings();
    return arg;
}

void ShowRodPage(bool shown) {
    if (shown) SetTabButtons(kTypeIds, kRodTypeCount, gRod.selection.typeButton);
}

void SelectRod(i32 rodId) {
    RodSelection next{};
    if (!RodIdToSelection(rodId, &next)) return;
    if (fishing::gPole != nullptr) fishing::gPoleSettings.rodId = rodId;
    if (TackleBoxBuilt() && CurrentTackleBoxPage() != kRodTabId) SelectTackleBoxPage(kRodTabId);
    // Compared before the selection is overwritten. The line is left out because RodPictureOffset
    // does not depend on it.
    const bool moved = next.typeButton != gRod.selection.typeButton || next.rodButton != gRod.selection.rodButton;
    gRod.selection = next;
    SetRows();
    if (moved && gRod.pageBuilt) UpdatePicture();
    ApplyChoice();
    // On a page that is not built, the selection is still kept and applied; InitRodPage fills the
    // labels from it later.
    if (gRod.pageBuilt) {
        RedrawControl(kTackleBoxLureRedrawId);
        FillRodLabels();
        FillLineLabels();
    }
}

bool LoadRodSelection(StreamIO* file) {
    if (file == nullptr || file->GetStatus() != STRM_OK) return false;
    // All three ids are read into this local array first, so a short record leaves the selection
    // alone.
    i16 ids[3] = {};
    for (i16& id : ids)
        if (!file->ReadValue(&id)) return false;
    // A damaged record must not name a rod or line that does not exist:
    // each id is brought into its row, then onto the type's rods and the
    // rod's lines.
    RodSelection s{};
    // Type comes first because it sets the limit for the rod. With type 0, a stored rod id of
    // 26707 is button 3 and comes down to 2.
    const i32 type = std::clamp<i32>(ids[0] - static_cast<i32>(kRodTypeButtonFirst), 0, kRodTypeCount - 1);
    const i32 rod = std::clamp<i32>(ids[1] - static_cast<i32>(kRodButtonFirst), 0, kRodCounts[type] - 1);
    // After the clamp to the row, the loop steps down to a button that has a line: button 4 of rod
    // 0 becomes 3. Button 0 has a line on every rod, so the loop ends on a valid one.
    i32 line = std::clamp<i32>(ids[2] - static_cast<i32>(kLineButtonFirst), 0, kLineButtonCount - 1);
    while (line > 0 && RodLineIndex(kFirstRods[type] + rod, line) < 0) --line;
    s.typeButton = kRodTypeButtonFirst + static_cast<u32>(type);
    s.rodButton = kRodButtonFirst + static_cast<u32>(rod);
    s.lineButton = kLineButtonFirst + static_cast<u32>(line);
    gRod.selection = s;
    SetRows();
    if (gRod.pageBuilt) {
        UpdatePicture();
        FillRodLabels();
        FillLineLabels();
    }
    ApplyChoice();
    return true;
}

bool SaveRodSelection(StreamIO* file) {
    if (file == nullptr || file->GetStatus() != STRM_OK) return false;
    // The ids go up to 26712 and fit an i16. Writing stops at the first failure, so a false result
    // can leave part of the record in the stream.
    return file->WriteValue(static_cast<i16>(gRod.selection.typeButton)) &&
           file->WriteValue(static_cast<i16>(gRod.selection.rodButton)) &&
           file->WriteValue(static_cast<i16>(gRod.selection.lineButton));
}

const RodSelection& CurrentRodSelection() { return gRod.selection; }

void RodPageClosed() { gRod.pageBuilt = false; }
