// The lure page and its trailer list.
#include "screens/lurepage.h"

#include <algorithm>
#include <cstdlib>

#include "app/screens.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "screens/screenhelpers.h"
#include "screens/tacklebox.h"
#include "screens/tacklelabels.h"

namespace {

// The first models of families 1 to 5. LureFamilyOfModel counts how many of them a model number
// has reached.
constexpr i32 kFamilyThresholds[kFamilyTabCount - 1] = {5, 12, 14, 26, 30};
// The first model of each family, used as long as the catalogue has no family counts of its own.
constexpr i32 kFixedFamilyFirst[kFamilyTabCount] = {0, 5, 12, 14, 26, 30};
constexpr i32 kSoftBaitFamily = 3;  // takes rigs instead of trailers
// Rig and size commands count up from these bases: rig 1 is 65000, rig 2 is 65001; size 0 is 65010
// and size 2 is 65012.
constexpr u32 kRigMenuFirst = 65000;
constexpr u32 kSizeMenuFirst = 65010;

// The page's part of the tackle box's state.
LureCatalogue& gCatalogue = gTackleBox.lureCatalogue;
LurePageState& gPage = gTackleBox.lurePage;

const u32 kFamilyIds[kFamilyTabCount] = {26601, 26602, 26603, 26604, 26605, 26606};

// Ids of a row as an array for the row setters.
struct IdRow {
    u32 ids[16];
    i32 count;
};
// Consecutive ids starting at first. The count must not exceed 16, the size of the array.
IdRow MakeRow(u32 first, i32 count) {
    IdRow row{};
    row.count = count;
    for (i32 i = 0; i < count; ++i) row.ids[i] = first + static_cast<u32>(i);
    return row;
}

// ---- reading the catalogue ---------------------------------------------------------------

const char* TextAt(u32 id) {
    // Id 0 and a text that is not there both come out as an empty string, so callers never get
    // null.
    const char* text = id != 0 ? GetText(id) : nullptr;
    return text != nullptr ? text : "";
}
// Missing or non-numeric text counts as 0, because atoi gives 0 when it finds no digits.
i32 NumberAt(u32 id) { return std::atoi(TextAt(id)); }

// One record: count line, a line (flags or ignored), the name, then the colours.
LureCatalogueEntry ReadRecord(u32 first, bool withFlags, i32 maxColours) {
    LureCatalogueEntry e;
    // A record that was not found becomes an entry without name or colours, which lets callers
    // keep their lists aligned with the record numbers.
    if (first == 0) return e;
    e.colourCount = std::clamp(NumberAt(first), 0, maxColours);
    e.flags = withFlags ? NumberAt(first + 1) : 0;
    e.name = TextAt(first + 2);
    const u32 size = GetTextGroupSize(first);
    for (i32 c = 0; c < e.colourCount; ++c) {
        const u32 line = 3 + static_cast<u32>(c);
        // The count line may promise more colours than the group has lines. The rest become empty
        // strings, so colours always holds exactly colourCount items and can be indexed up to it.
        e.colours.emplace_back(line < size ? TextAt(first + line) : "");
    }
    return e;
}

// ---- what the page shows -----------------------------------------------------------------

i32 FamilyFirst(i32 family) {
    if (family < 0 || family >= kFamilyTabCount) return 0;
    return gCatalogue.hasFamilies ? gCatalogue.familyFirst[family] : kFixedFamilyFirst[family];
}
// Without catalogue counts, a family reaches up to the next one's first model: family 1 has 12 - 5
// = 7 models. The last family ends at kLureModelCount.
i32 FamilyCount(i32 family) {
    if (family < 0 || family >= kFamilyTabCount) return 0;
    if (gCatalogue.hasFamilies) return gCatalogue.familyCount[family];
    return (family + 1 < kFamilyTabCount ? kFixedFamilyFirst[family + 1] : fishing::kLureModelCount) -
           kFixedFamilyFirst[family];
}
i32 Family() { return static_cast<i32>(gPage.familyTab - kFamilyTabFirst); }

// The index runs over the models of all families together. It gives null outside the list, which
// includes the time before the catalogue is read, so callers must test the result.
const LureCatalogueEntry* Model(i32 model) {
    if (model < 0 || model >= static_cast<i32>(gCatalogue.models.size())) return nullptr;
    return &gCatalogue.models[static_cast<std::size_t>(model)];
}
i32 ModelFlags() {
    const LureCatalogueEntry* m = Model(gPage.currentModel);
    return m != nullptr ? m->flags : 0;
}
// Trailer record of a trailer label (26652: record 0).
const LureCatalogueEntry* TrailerRecord(u32 button) {
    // The subtraction is unsigned: a button below the first label wraps to a huge number and fails
    // the size test.
    const std::size_t j = button - kNoTrailerLabelId;
    return j < gCatalogue.trailers.size() ? &gCatalogue.trailers[j] : nullptr;
}

// Hundreds pick the trailer and the rest its colour, both from 0: the second trailer in its third
// colour is kLureTrailerCommand + 102.
u32 TrailerCommand() {
    if (gPage.trailerButton == kNoTrailerLabelId) return fishing::kNoTrailerCommand;
    return fishing::kLureTrailerCommand + 100 * (gPage.trailerButton - kTrailerLabelFirst) +
           (gPage.trailerColourButton - kTrailerColourLabelFirst);
}

// The lure in the water counts before the page's button; the button answers only while there is no
// lure. LureRig and LureRattle follow the same rule.
i32 LureSize() { return fishing::gLure != nullptr ? fishing::gLure->size : static_cast<i32>(gPage.sizeButton - kSizeLabelFirst); }
i32 LureRig() {
    if (fishing::gLure != nullptr) return fishing::gLure->rig;
    // Rig buttons are packed without gaps, so the button's position is not the rig number and has
    // to be looked up.
    return gPage.rigOfButton[gPage.rigButton - kRigLabelFirst];
}
i32 LureRattle() { return fishing::gLure != nullptr ? fishing::gLure->rattle : gPage.rattleButton == kRattleOnId; }

void Redraw(u32 id) {
    if (GSIButton* b = FindButton(id)) AskRedraw(b);
}

void ShowControl(u32 id, bool shown) {
    if (FindButton(id) == nullptr) return;
    if (shown)
        ClearHotspotFlags(GSHS_DISABLED | GSHS_HIDDEN, id, 0);
    else
        SetHotspotFlags(GSHS_DISABLED | GSHS_HIDDEN, id, 0);
    // The background is repainted in both cases; for a control just hidden this clears what it had
    // drawn.
    RepaintControlBackground(id, 0);
    Redraw(id);
}

void FillModelLabels() {
    const i32 family = Family();
    const i32 count = FamilyCount(family);
    for (i32 i = 0; i < kModelLabelCount; ++i) {
        const u32 id = kModelLabelFirst + static_cast<u32>(i);
        // Labels are positions within the family, while the catalogue counts over all families, so
        // the family's first model is added.
        const LureCatalogueEntry* m = Model(FamilyFirst(family) + i);
        if (i < count && m != nullptr && !gPage.trailersShown) {
            tackle::ShowLabel(id, true);
            tackle::SetLabelText(id, m->name.c_str());
        } else {
            tackle::ShowLabel(id, false);
        }
    }
}

void FillColourLabels() {
    const LureCatalogueEntry* m = Model(gPage.currentModel);
    for (i32 i = 0; i < kColourLabelCount; ++i) {
        const u32 id = kColourLabelFirst + static_cast<u32>(i);
        if (m != nullptr && i < m->colourCount && !gPage.trailersShown) {
            tackle::ShowLabel(id, true);
            tackle::SetLabelText(id, m->colours[static_cast<std::size_t>(i)].c_str());
        } else {
            tackle::ShowLabel(id, false);
        }
    }
}

void FillTrailerNames() {
    for (i32 j = 0; j < kTrailerRecordCount; ++j) {
        const u32 id = kNoTrailerLabelId + static_cast<u32>(j);
        const LureCatalogueEntry* t = TrailerRecord(id);
        tackle::SetLabelText(id, t != nullptr ? t->name.c_str() : "");
    }
}

// The no-trailer label has a record too, but it is treated as having no colours, so all colour
// labels are hidden for it.
void FillTrailerColours() {
    const LureCatalogueEntry* t =
        gPage.trailerButton != kNoTrailerLabelId ? TrailerRecord(gPage.trailerButton) : nullptr;
    for (i32 i = 0; i < kTrailerColourLabelCount; ++i) {
        const u32 id = kTrailerColourLabelFirst + static_cast<u32>(i);
        if (t != nullptr && i < t->colourCount && gPage.trailersShown) {
            tackle::ShowLabel(id, true);
            tackle::SetLabelText(id, t->colours[static_cast<std::size_t>(i)].c_str());
        } else {
            tackle::ShowLabel(id, false);
        }
    }
}

void FillTrailerLine() {
    const LureCatalogueEntry* t =
        gPage.trailerButton != kNoTrailerLabelId ? TrailerRecord(gPage.trailerButton) : nullptr;
    if (t == nullptr) {
        tackle::SetLabelText(kTrailerLineId, "");
        return;
    }
    const std::size_t c = gPage.trailerColourButton - kTrailerColourLabelFirst;
    // Colour "Red" of a trailer named "Worm" reads "+ Red Worm". A colour past the record's list
    // is left blank.
    std::string line = "+ ";
    line += c < t->colours.size() ? t->colours[c] : std::string();
    line += " ";
    line += t->name;
    tackle::SetLabelText(kTrailerLineId, line.c_str());
}

// The pictures of all models form one run, and a model's pictures start after those of the models
// before it. With firstPicture 12, the third colour shows picture 14. Trailers are numbered the
// same way in a run of their own.
void UpdatePictures() {
    const LureCatalogueEntry* m = Model(gPage.currentModel);
    const i32 index = (m != nullptr ? m->firstPicture : 0) + static_cast<i32>(gPage.colourButton - kColourLabelFirst);
    tackle::SetFrameOffset(kLurePictureId, index);
    // The lure carries the same picture number as its id; SyncLureSelect later turns it back into
    // model and colour.
    if (fishing::gLure != nullptr && m != nullptr) fishing::gLure->lureId = index;
    Redraw(kPanelLureDisplay);
    const LureCatalogueEntry* t = TrailerRecord(gPage.trailerButton);
    const i32 trailerIndex = (t != nullptr ? t->firstPicture : 0) +
                             (gPage.trailerButton != kNoTrailerLabelId
                                  ? static_cast<i32>(gPage.trailerColourButton - kTrailerColourLabelFirst)
                                  : 0);
    tackle::SetFrameOffset(kTrailerPictureId, trailerIndex);
}

// Hands a command to the lure and shows the result.
void Apply(u32 command) {
    gPage.lure->Apply(command);
    UpdatePictures();
    Redraw(kTackleBoxLureRedrawId);
}

// The rattle, size and rig rows and the trailer switch for the model.
void FillModelOptions() {
    // Worked out again from the tab and the model button, so both must be set before this is
    // called.
    gPage.currentModel = FamilyFirst(Family()) + static_cast<i32>(gPage.modelButton - kModelLabelFirst);
    const i32 flags = ModelFlags();
    const bool details = !gPage.trailersShown;
    ShowControl(kRattleOnId, details && (flags & kModelRattle) != 0);
    ShowControl(kRattleOffId, details && (flags & kModelRattle) != 0);
    for (i32 i = 0; i < 3; ++i) ShowControl(kSizeLabelFirst + static_cast<u32>(i), details && (flags & kModelSize) != 0);
    i32 next = 0;
    for (i32 rig = 1; rig <= kRigLabelCount; ++rig) {
        // Each rig has one bit in the flags, and only allowed rigs get a button. A model with rigs
        // 2 and 4 uses the first two buttons, and rigOfButton then starts 2, 4.
        if ((flags & (1 << (kModelRigShift + rig - 1))) == 0) continue;
        const u32 id = kRigLabelFirst + static_cast<u32>(next);
        ShowControl(id, details);
        tackle::SetLabelText(id, gCatalogue.rigNames[rig - 1].c_str());
        gPage.rigOfButton[next++] = rig;
    }
    for (i32 i = next; i < kRigLabelCount; ++i) {
        // 0 marks a button without a rig; LurePageHandler ignores a click on it.
        gPage.rigOfButton[i] = 0;
        ShowControl(kRigLabelFirst + static_cast<u32>(i), false);
    }
    // Shown without regard to the details flag, since the same switch leads back from the trailer
    // list.
    ShowControl(kTrailerSwitchId, (flags & kModelTrailer) != 0);
}

// Marks the chosen button in every row from gPage. Callers change the page's state first and then
// call this to make the screen follow.
void SetRows() {
    const IdRow models = MakeRow(kModelLabelFirst, kModelLabelCount);
    const IdRow colours = MakeRow(kColourLabelFirst, kColourLabelCount);
    const IdRow rattle = MakeRow(kRattleOnId, 2);
    const IdRow sizes = MakeRow(kSizeLabelFirst, 3);
    const IdRow rigs = MakeRow(kRigLabelFirst, kRigLabelCount);
    const IdRow trailers = MakeRow(kNoTrailerLabelId, kTrailerRecordCount);
    const IdRow trailerColours = MakeRow(kTrailerColourLabelFirst, kTrailerColourLabelCount);
    SetTabButtons(kFamilyIds, kFamilyTabCount, gPage.familyTab);
    tackle::SetLabelRow(models.ids, models.count, gPage.modelButton);
    tackle::SetLabelRow(colours.ids, colours.count, gPage.colourButton);
    tackle::SetLabelRow(rattle.ids, rattle.count, gPage.rattleButton);
    tackle::SetLabelRow(sizes.ids, sizes.count, gPage.sizeButton);
    tackle::SetLabelRow(rigs.ids, rigs.count, gPage.rigButton);
    tackle::SetLabelRow(trailers.ids, trailers.count, gPage.trailerButton);
    tackle::SetLabelRow(trailerColours.ids, trailerColours.count, gPage.trailerColourButton);
}

// The lure details (models, colours, options) or the trailer list.
void ShowDetailsOrTrailers() {
    const bool details = !gPage.trailersShown;
    // Only hides. When the details are shown, the fill functions below decide label by label what
    // the model needs. The trailer switch lies inside this id range and is left out, so that the
    // player can go back.
    for (u32 id = kModelLabelFirst; id <= kRigLabelFirst + kRigLabelCount - 1; ++id)
        if (id != kTrailerSwitchId && !details) ShowControl(id, false);
    for (u32 id = 26650; id <= kTrailerColourLabelFirst + kTrailerColourLabelCount - 1; ++id)
        ShowControl(id, !details);
    if (details) {
        FillModelLabels();
        FillColourLabels();
        FillModelOptions();
    } else {
        FillTrailerColours();
    }
    Redraw(kTrailerSwitchId);
}

// Sets just the page's buttons; the lure is not touched until a command is applied.
void ResetOptions() {
    gPage.colourButton = kColourLabelFirst;
    gPage.rattleButton = kRattleOffId;
    gPage.sizeButton = kSizeLabelFirst;
    gPage.rigButton = kRigLabelFirst;
}

// A colour chosen: the colour, then what the rebuilt lure must keep.
void ChooseColour(u32 id) {
    gPage.colourButton = id;
    const IdRow colours = MakeRow(kColourLabelFirst, kColourLabelCount);
    tackle::SetLabelRow(colours.ids, colours.count, gPage.colourButton);
    // Read before the first command. The model command rebuilds the lure, and from then on these
    // would give the new lure's values.
    const i32 size = LureSize(), rig = LureRig(), rattle = LureRattle();
    // Model and colour share one number: model 13 in its third colour is kLureModelCommand + 1302.
    Apply(fishing::kLureModelCommand + 100 * static_cast<u32>(gPage.currentModel) + (id - kColourLabelFirst));
    Apply(kSizeMenuFirst + static_cast<u32>(std::clamp(size, 0, 2)));
    if (rig >= 1 && rig <= kRigLabelCount) Apply(kRigMenuFirst + static_cast<u32>(rig) - 1);
    // The rattle command flips the present state, so it is sent only when the rebuilt lure differs
    // from the old one.
    if (fishing::gLure != nullptr && fishing::gLure->rattle != rattle) Apply(fishing::kRattleCommand);
    // Comes last, as the trailer has to be put on the rebuilt lure. The soft-bait family is
    // skipped.
    if (Family() != kSoftBaitFamily) Apply(TrailerCommand());
}

void ChooseModel(u32 id) {
    ResetOptions();
    // Looked up from the clicked id, because gPage.modelButton still names the old model here.
    const LureCatalogueEntry* m = Model(FamilyFirst(Family()) + static_cast<i32>(id - kModelLabelFirst));
    if (m != nullptr && (m->flags & kModelTrailer) != 0) {
        ShowControl(kTrailerSwitchId, true);
    } else {
        // A model without trailers drops the trailer; the colour applied
        // below carries the no-trailer command.
        gPage.trailerButton = kNoTrailerLabelId;
        gPage.trailerColourButton = kTrailerColourLabelFirst;
        gPage.trailersShown = false;
    }
    gPage.modelButton = id;
    SetRows();
    if (!gPage.trailersShown) {
        gPage.currentModel = FamilyFirst(Family()) + static_cast<i32>(id - kModelLabelFirst);
        ShowDetailsOrTrailers();
        // A new model starts in its first colour. ChooseColour also carries size, rig, rattle and
        // trailer over to it.
        ChooseColour(kColourLabelFirst);
    }
    FillTrailerLine();
}

void ChooseFamily(u32 id) {
    gPage.trailersShown = false;
    gPage.familyTab = id;
    gPage.modelButton = kModelLabelFirst;
    ResetOptions();
    gPage.trailerButton = kNoTrailerLabelId;
    gPage.trailerColourButton = kTrailerColourLabelFirst;
    // Set before ShowDetailsOrTrailers, which fills the colour labels from it.
    gPage.currentModel = FamilyFirst(Family());
    SetRows();
    ShowDetailsOrTrailers();
    // Nothing is added for the colour, so this asks for the first one.
    Apply(fishing::kLureModelCommand + 100 * static_cast<u32>(gPage.currentModel));
    FillTrailerLine();
}

// Finds the last entry, from the given place on, that starts at or before the index and has
// colours. With starts 0, 4, 4, 9 and colour counts 4, 0, 5, 3, index 6 gives entry 2; the empty
// entry 1 shares its start and is passed over. When nothing fits, the result is 0 and found is
// left unchanged.
i32 FirstIndexBelow(const std::vector<LureCatalogueEntry>& list, std::size_t from, i32 index, std::size_t* found) {
    bool any = false;
    for (std::size_t k = from; k < list.size(); ++k) {
        if (list[k].firstPicture <= index && list[k].colourCount > 0) {
            *found = k;
            any = true;
        }
    }
    return any ? 1 : 0;
}

}  // namespace

// ---- the catalogue -----------------------------------------------------------------------

void ReadLureCatalogue(LureCatalogue& c, u32 base) {
    // The three parts are read separately and each only once. When the families' or the rigs' text
    // group is not found, its flag stays false and the next call tries again.
    if (!c.hasFamilies) {
        const u32 first = FindTextGroup(base, '*', 2);
        if (first != 0) {
            i32 sum = 0;
            for (i32 f = 0; f < kFamilyTabCount; ++f) {
                // A family has only the twelve model labels.
                c.familyCount[f] = std::clamp(NumberAt(first + static_cast<u32>(f)), 0, kModelLabelCount);
                // The first model is the sum of the counts before it: counts of 5, 7 and 2 give
                // first models 0, 5 and 12.
                c.familyFirst[f] = sum;
                sum += c.familyCount[f];
            }
            c.hasFamilies = true;
        }
    }
    if (c.hasFamilies && !c.hasModels) {
        // The last family's start plus its count is the number of models, which is why the
        // families must be read first.
        const i32 total = c.familyFirst[kFamilyTabCount - 1] + c.familyCount[kFamilyTabCount - 1];
        i32 picture = 0;
        c.models.clear();
        for (i32 k = 0; k < total; ++k) {
            // Groups count from 1, models from 0. A missing group still adds an empty entry, so
            // the place in the list remains the model number.
            LureCatalogueEntry e = ReadRecord(FindTextGroup(base, '!', k + 1), true, kColourLabelCount);
            e.firstPicture = picture;
            // Running sum of the colours: models with 4 and 3 colours start at pictures 0 and 4,
            // and the next one at 7.
            picture += e.colourCount;
            c.models.push_back(std::move(e));
        }
        c.hasModels = true;
    }
    if (!c.hasTrailers) {
        const u32 rigs = FindTextGroup(base, '$', 1);
        if (rigs != 0) {
            for (i32 r = 0; r < kRigLabelCount; ++r)
                c.rigNames[r] = static_cast<u32>(r) < GetTextGroupSize(rigs) ? TextAt(rigs + static_cast<u32>(r)) : "";
            i32 picture = 0;
            c.trailers.clear();
            for (i32 j = 0; j < kTrailerRecordCount; ++j) {
                // The first "$" group holds the rig names, so trailer record 0 is group 2.
                LureCatalogueEntry e = ReadRecord(FindTextGroup(base, '$', j + 2), false, kTrailerColourLabelCount);
                e.firstPicture = picture;
                picture += e.colourCount;
                c.trailers.push_back(std::move(e));
            }
            c.hasTrailers = true;
        }
    }
}

void LoadLureCatalogue() {
    if (gCatalogue.hasFamilies && gCatalogue.hasModels && gCatalogue.hasTrailers) return;
    // The text is loaded only when it is not in memory yet. The catalogue keeps its own strings,
    // so the text may be unloaded once everything is read.
    const bool loaded = GetText(kLureTextBase) != nullptr;
    if (!loaded) LoadText(kLureTextBase, "LureSelect.gst", 0);
    ReadLureCatalogue(gCatalogue, kLureTextBase);
}

const LureCatalogue& CurrentLureCatalogue() { return gCatalogue; }
const LurePageState& CurrentLurePage() { return gPage; }

// Moves 60302 to 60308 down by one, so 60303 becomes 60302; other commands pass unchanged.
// SyncLureSelect adds the one beforehand to make up for it.
u32 NormaliseLureCommand(u32 command) { return command >= 60302 && command <= 60308 ? command - 1 : command; }

i32 LureFamilyOfModel(i32 model) {
    i32 family = 0;
    // Model 13 has reached 5 and 12 but not 14, so it is in family 2.
    for (i32 t : kFamilyThresholds) family += model >= t ? 1 : 0;
    return family;
}

// ---- the page ----------------------------------------------------------------------------

void LureCommands::Apply(u32 command) const { fishing::Lure::Build(command); }
const LureCommands& GameLureCommands() {
    // A static object lives until the program ends, so the pointer InitLurePage keeps to it stays
    // valid.
    static const LureCommands game;
    return game;
}

void InitLurePage(const LureCommands& lure) {
    gPage.pageBuilt = true;
    // Only the address is kept, so the object must outlive the page's use of it.
    gPage.lure = &lure;
    SetRolloverCallbacks(kFamilyIds, kFamilyTabCount);
    SetTabButtons(kFamilyIds, kFamilyTabCount, gPage.familyTab);
    // Taken before SetRows marks the chosen labels, while the first model label still has the
    // colours it came with.
    tackle::TakeLabelColours(kModelLabelFirst);
    LoadLureCatalogue();
    // One sweep over the whole id range gives the labels their events. The listed ids are passed
    // over; the trailer switch among them gets its own event function below.
    for (u32 id = kModelLabelFirst; id <= kTrailerColourLabelFirst + kTrailerColourLabelCount - 1; ++id) {
        if (id == kTrailerSwitchId || id == kTrailerLineId || id == kLureHiddenId || id == 26650 ||
            id == kTrailerPictureId || id == 26621 || id == 26634 || id == 26637 || id == 26641)
            continue;
        tackle::TakeLabelEvents(id);
    }
    HookControl(kTrailerSwitchId, nullptr, TrailerSwitchEvent);
    SetRows();
    // Needed before the labels are filled, as the colours and pictures depend on it.
    gPage.currentModel = FamilyFirst(Family()) + static_cast<i32>(gPage.modelButton - kModelLabelFirst);
    ShowDetailsOrTrailers();
    FillModelLabels();
    FillColourLabels();
    if (!gPage.trailersShown) FillModelOptions();
    UpdatePictures();
    FillTrailerNames();
    FillTrailerColours();
    FillTrailerLine();
    ShowControl(kLureHiddenId, false);
}

u32 LurePageHandler(u32 controlId, u32 arg) {
    if (tackle::AnglerBusy()) return arg;
    const u32 id = controlId;
    if (id >= kFamilyTabFirst && id < kFamilyTabFirst + kFamilyTabCount) {
        // A click on the open tab does nothing; going through ChooseFamily would throw away the
        // chosen model, colour and trailer.
        if (id != gPage.familyTab) ChooseFamily(id);
    } else if (id >= kModelLabelFirst && id < kModelLabelFirst + kModelLabelCount) {
        if (id != gPage.modelButton) ChooseModel(id);
    } else if (id >= kColourLabelFirst && id < kColourLabelFirst + kColourLabelCount) {
        // Unlike the model and family, a colour is applied even when it is already chosen.
        ChooseColour(id);
    } else if (id == kRattleOnId || id == kRattleOffId) {
        gPage.rattleButton = id;
        const IdRow rattle = MakeRow(kRattleOnId, 2);
        tackle::SetLabelRow(rattle.ids, rattle.count, id);
        // Sent only when the lure's state differs from the button, since the command would
        // otherwise switch the rattle the wrong way.
        if (LureRattle() != (id == kRattleOnId ? 1 : 0)) Apply(fishing::kRattleCommand);
    } else if (id >= kSizeLabelFirst && id < kSizeLabelFirst + 3) {
        gPage.sizeButton = id;
        Apply(kSizeMenuFirst + (id - kSizeLabelFirst));
    } else if (id >= kRigLabelFirst && id < kRigLabelFirst + kRigLabelCount) {
        const i32 rig = gPage.rigOfButton[id - kRigLabelFirst];
        if (rig >= 1) {
            gPage.rigButton = id;
            Apply(kRigMenuFirst + static_cast<u32>(rig) - 1);
        }
    } else if (id == kTrailerSwitchId) {
        // Flipped first, because everything below shows or fills according to the new value.
        gPage.trailersShown = !gPage.trailersShown;
        ShowDetailsOrTrailers();
        if (gPage.trailersShown) {
            SetRows();
            FillTrailerNames();
            FillTrailerColours();
        }
        Apply(TrailerCommand());
        // Also changes the trailer list's interface id to match the new state.
        ShowLurePage(true);
    } else if (id >= kNoTrailerLabelId && id < kNoTrailerLabelId + kTrailerRecordCount) {
        if (id != gPage.trailerButton) {
            gPage.trailerButton = id;
            // Another trailer starts in its first colour, because the old choice may lie beyond
            // the new one's list.
            gPage.trailerColourButton = kTrailerColourLabelFirst;
            SetRows();
            FillTrailerColours();
            Apply(TrailerCommand());
            FillTrailerLine();
        }
    } else if (id >= kTrailerColourLabelFirst && id < kTrailerColourLabelFirst + kTrailerColourLabelCount) {
        if (id != gPage.trailerColourButton) {
            gPage.trailerColourButton = id;
            SetRows();
            Apply(TrailerCommand());
            FillTrailerLine();
        }
    } else if (id == 0xFFFFFFFFu) {
        UnloadText(kLureTextBase);
    }
    return arg;
}

// Does nothing when the page is being hidden. Otherwise it brings the tabs, the interface ids and
// the controls into line with gPage.
void ShowLurePage(bool shown) {
    if (!shown) return;
    SetTabButtons(kFamilyIds, kFamilyTabCount, gPage.familyTab);
    GSInterface* page = TackleBoxPage(kLurePageIndex);
    GSInterface* trailers = TackleBoxPage(kTrailerListIndex);
    // The trailer list takes the id just above the page's while it is shown and just below it
    // otherwise. A page id of 0 is left out, as one less would wrap around.
    if (page != nullptr && trailers != nullptr && page->id != 0)
        trailers->SetId(gPage.trailersShown ? page->id + 1 : page->id - 1);
    SetHotspotRedraw(1, 0, page != nullptr ? page->id : 0);
    // Comes after SetId, so that the redraw is asked for under the new id.
    if (trailers != nullptr) SetHotspotRedraw(1, 0, trailers->id);
    for (u32 id : kFamilyIds) Redraw(id);
    ShowDetailsOrTrailers();
}

// Carries out a lure command from outside the page and moves the page's buttons along with it. The
// command's number range tells model, trailer, rig, size and rattle apart.
void SelectLure(u32 rawCommand) {
    const u32 command = NormaliseLureCommand(rawCommand);
    LoadLureCatalogue();
    if (fishing::gLure == nullptr) {
        // Without a lure, only the command is passed on; the page's buttons stay as they are.
        gPage.lure->Apply(command);
        return;
    }
    if (TackleBoxBuilt() && CurrentTackleBoxPage() != kLureTabId) SelectTackleBoxPage(kLureTabId);

    if (command >= fishing::kLureModelCommand && command < fishing::kLureTrailerCommand) {
        // An offset of 1302 gives model 13 and colour 2, the third one.
        const i32 model = static_cast<i32>(command - fishing::kLureModelCommand) / 100;
        const u32 colour = (command - fishing::kLureModelCommand) % 100;
        const i32 family = LureFamilyOfModel(model);
        const u32 tab = kFamilyTabFirst + static_cast<u32>(family);
        // Clamped so that the id is one of the twelve model labels even when the model lies
        // outside the family's range.
        const u32 modelButton =
            kModelLabelFirst + static_cast<u32>(std::clamp(model - FamilyFirst(family), 0, kModelLabelCount - 1));
        const u32 colourButton = kColourLabelFirst + std::min<u32>(colour, kColourLabelCount - 1);
        if (tab != gPage.familyTab) {
            // Another family means starting over: options and trailer are reset before the new
            // model is shown, as in ChooseFamily, but with the wanted model and colour.
            gPage.trailersShown = false;
            gPage.familyTab = tab;
            gPage.modelButton = modelButton;
            ResetOptions();
            gPage.colourButton = colourButton;
            gPage.trailerButton = kNoTrailerLabelId;
            gPage.trailerColourButton = kTrailerColourLabelFirst;
            gPage.currentModel = FamilyFirst(family) + static_cast<i32>(modelButton - kModelLabelFirst);
            SetRows();
            ShowDetailsOrTrailers();
            Apply(command);
            FillTrailerLine();
        } else if (modelButton == gPage.modelButton) {
            if (colourButton == gPage.colourButton)
                Apply(command);
            else
                ChooseColour(colourButton);
        } else {
            // ChooseModel selects the first colour, so the wanted one is set afterwards and the
            // full command applied on top.
            ChooseModel(modelButton);
            gPage.colourButton = colourButton;
            SetRows();
            Apply(command);
        }
    } else if (command >= fishing::kLureTrailerCommand && command <= fishing::kNoTrailerCommand) {
        if (command == fishing::kNoTrailerCommand) {
            gPage.trailerButton = kNoTrailerLabelId;
            gPage.trailerColourButton = kTrailerColourLabelFirst;
        } else {
            // Trailer labels start after the no-trailer record, so the highest offset is the
            // record count less 2.
            const u32 trailer = std::min<u32>((command - fishing::kLureTrailerCommand) / 100, kTrailerRecordCount - 2);
            const u32 colour = std::min<u32>((command - fishing::kLureTrailerCommand) % 100, kTrailerColourLabelCount - 1);
            gPage.trailerButton = kTrailerLabelFirst + trailer;
            gPage.trailerColourButton = kTrailerColourLabelFirst + colour;
        }
        SetRows();
        Apply(command);
        FillTrailerColours();
        FillTrailerLine();
    } else if (command >= kRigMenuFirst && command <= kRigMenuFirst + kRigLabelCount - 1) {
        // Command 65000 is rig 1.
        const i32 rig = static_cast<i32>(command) - 64999;
        // The button is found by its rig, not its place. If the model has no button for this rig,
        // the mark stays where it was, but the command is still applied.
        for (i32 i = 0; i < kRigLabelCount; ++i)
            if (gPage.rigOfButton[i] == rig) gPage.rigButton = kRigLabelFirst + static_cast<u32>(i);
        SetRows();
        Apply(command);
    } else if (command >= kSizeMenuFirst && command <= kSizeMenuFirst + 2) {
        gPage.sizeButton = kSizeLabelFirst + (command - kSizeMenuFirst);
        SetRows();
        Apply(command);
    } else if (command == fishing::kRattleCommand) {
        // Applied first: the button is then set from the state the lure really has.
        Apply(command);
        gPage.rattleButton = LureRattle() != 0 ? kRattleOnId : kRattleOffId;
        SetRows();
    }
}

// Brings the page into line with the present lure by turning its fields back into commands and
// running them through SelectLure.
void SyncLureSelect() {
    fishing::Lure* lure = fishing::gLure;
    if (lure == nullptr) return;
    LoadLureCatalogue();
    // All fields are copied first, because the commands below rebuild or change the lure they come
    // from.
    const i32 lureIndex = lure->lureId, trailerIndex = lure->trailerId;
    const i32 rig = lure->rig, size = lure->size, rattle = lure->rattle;

    u32 lureCommand = fishing::kLureModelCommand;
    std::size_t model = 0;
    if (lureIndex >= 0 && lureIndex < 1000 && FirstIndexBelow(gCatalogue.models, 0, lureIndex, &model) != 0) {
        // Turns the picture number back: number 14 in a model starting at 12 is its colour 2.
        // Numbers the catalogue cannot place go through LureIdToModel instead.
        lureCommand += 100 * static_cast<u32>(model) +
                       static_cast<u32>(lureIndex - gCatalogue.models[model].firstPicture);
    } else {
        i32 m = 0, colour = 0;
        if (fishing::LureIdToModel(lureIndex, &m, &colour)) lureCommand = fishing::LureModelCommandOf(m, colour);
    }
    // SelectLure takes one off again in this range, so 60302 goes in as 60303 and ends as 60302.
    if (lureCommand >= 60301 && lureCommand <= 60307) ++lureCommand;

    u32 trailerCommand = fishing::kNoTrailerCommand;
    std::size_t record = 0;
    // The search starts at record 1, as record 0 stands for no trailer; the command counts from
    // the first real trailer, hence record - 1.
    if (trailerIndex >= 1 && trailerIndex <= fishing::kLastTrailerId &&
        FirstIndexBelow(gCatalogue.trailers, 1, trailerIndex, &record) != 0) {
        trailerCommand = fishing::kLureTrailerCommand + 100 * static_cast<u32>(record - 1) +
                         static_cast<u32>(trailerIndex - gCatalogue.trailers[record].firstPicture);
    }

    // The model comes first, since it rebuilds the lure; trailer, rig, size and rattle are then
    // set on the result.
    SelectLure(lureCommand);
    SelectLure(trailerCommand);
    for (i32 r = 1; r <= kRigLabelCount; ++r) tackle::CheckMenuId(kRigMenuFirst + static_cast<u32>(r) - 1, r == rig);
    if (rig >= 1 && rig <= kRigLabelCount) SelectLure(64999 + static_cast<u32>(rig));
    const i32 s = std::clamp(size, 0, 2);
    for (i32 k = 0; k < 3; ++k) tackle::CheckMenuId(kSizeMenuFirst + static_cast<u32>(k), k == s);
    SelectLure(kSizeMenuFirst + static_cast<u32>(s));
    if (fishing::gLure != nullptr) {
        // Set to the opposite on purpose, because the command flips it: a saved 1 becomes 0 here
        // and 1 again after the command, and the button follows.
        fishing::gLure->rattle = rattle != 0 ? 0 : 1;
        SelectLure(fishing::kRattleCommand);
    }
    gPage.pageBuilt = false;
}

// Reports the click when the mouse button goes down, not when it is released. The switch then
// stays the active hotspot until all mouse buttons are up.
u32 TrailerSwitchEvent(GSHotspot* hotspot, u32 flags) {
    if (tackle::AnglerBusy() || (hotspot->flags & GSHS_BUTTON) == 0) return 0;
    auto* button = static_cast<GSIButton*>(hotspot);
    const bool inside = (flags & GSEV_INSIDE) != 0;
    u32 result = gHotspots.active == button ? GSEV_CONSUMED : 0;
    if ((gInput.left & GSBUTTON_PRESSED) != 0 && inside) {
        gHotspots.active = button;
        result = GSEV_CONSUMED | GSEV_NOTIFY;
    }
    // Worked out before the active hotspot is cleared. It holds while the button is kept down,
    // even if the mouse has moved off the switch.
    const bool down = (gInput.left & GSBUTTON_DOWN) != 0 && gHotspots.active == button;
    if (!((gInput.left | gInput.right | gInput.middle) & GSBUTTON_DOWN) && gHotspots.active == button)
        gHotspots.active = nullptr;
    // Frames come in threes (normal, hover, pressed), the second three for the open trailer list.
    // Held down with the list open, the switch shows firstFrame + 5.
    const u32 base = button->firstFrame + (gPage.trailersShown ? 3u : 0u);
    u32 frame = base;
    if (down)
        frame = base + 2;
    else if (inside && button->frameCount > 1)
        frame = base + 1;
    if (frame != button->currentFrame) {
        button->currentFrame = frame;
        AskRedraw(button);
    }
    return result;
}

void LurePageClosed() { gPage.pageBuilt = false; }
