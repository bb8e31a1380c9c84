// The lure page of the tackle box: a family tab, a model, a colour, the
// rattle, the size and the rig, and for models that take one a trailer with
// its colour on a second list that replaces the lure details. Every choice
// goes to the lure object as a lure command; lure commands from the program
// menu and the lure object's own state are shown on the page.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

class GSHotspot;

// Controls of "LureSelect.gsi" and "TrailerSelect.gsi".
inline constexpr u32 kLurePictureId = 26600;
inline constexpr u32 kFamilyTabFirst = 26601;    // 26601..26606
inline constexpr u32 kModelLabelFirst = 26608;   // 26608..26619
inline constexpr u32 kTrailerSwitchId = 26620;
inline constexpr u32 kColourLabelFirst = 26622;  // 26622..26633
inline constexpr u32 kRattleOnId = 26635;
inline constexpr u32 kRattleOffId = 26636;
inline constexpr u32 kSizeLabelFirst = 26638;    // 26638..26640
inline constexpr u32 kRigLabelFirst = 26642;     // 26642..26647
inline constexpr u32 kTrailerLineId = 26648;
inline constexpr u32 kLureHiddenId = 26649;
inline constexpr u32 kTrailerPictureId = 26651;
inline constexpr u32 kNoTrailerLabelId = 26652;
inline constexpr u32 kTrailerLabelFirst = 26653;        // 26653..26661 trailers 0..8
inline constexpr u32 kTrailerColourLabelFirst = 26662;  // 26662..26672
inline constexpr u32 kPanelLureDisplay = 22026;
inline constexpr i32 kModelLabelCount = 12;
inline constexpr i32 kColourLabelCount = 12;
inline constexpr i32 kTrailerColourLabelCount = 11;
inline constexpr i32 kRigLabelCount = 6;
inline constexpr i32 kFamilyTabCount = 6;
inline constexpr i32 kTrailerRecordCount = 10;  // record 0: no trailer
// The text table of the catalogue.
inline constexpr u32 kLureTextBase = 266000;

// Model flags of the catalogue.
inline constexpr i32 kModelRattle = 1;
inline constexpr i32 kModelSize = 2;
inline constexpr i32 kModelTrailer = 4;
inline constexpr i32 kModelRigShift = 4;  // bits 4..9: rigs 1..6 allowed

// One model or trailer of the catalogue.
struct LureCatalogueEntry {
    i32 flags = 0;
    i32 colourCount = 0;
    i32 firstPicture = 0;
    std::string name;
    std::vector<std::string> colours;
};

// What "LureSelect.gst" holds; each of the three parts is read only while it
// is still missing.
struct LureCatalogue {
    bool hasFamilies = false;
    i32 familyCount[kFamilyTabCount] = {};  // models of each family
    i32 familyFirst[kFamilyTabCount] = {};  // the first model of each family
    bool hasModels = false;
    std::vector<LureCatalogueEntry> models;
    bool hasTrailers = false;
    std::string rigNames[kRigLabelCount];
    std::vector<LureCatalogueEntry> trailers;  // kTrailerRecordCount records
};

// Reads the missing parts of the catalogue from the text table loaded at
// base. A family holds at most 12 models and a model at most 12 colours (the
// label rows), a trailer at most 11 colours; larger counts in the table are
// cut to those, negative ones taken as 0.
void ReadLureCatalogue(LureCatalogue& catalogue, u32 base);
// The page's catalogue (loads "LureSelect.gst" at kLureTextBase when a part
// is missing).
void LoadLureCatalogue();
const LureCatalogue& CurrentLureCatalogue();

// The lure the page builds: every choice goes to it as a lure command. The
// base class is the game's own (the lure object rebuilt by the command, which
// may replace it); a test hands its own to the page when it builds it.
class LureCommands {
public:
    virtual ~LureCommands() = default;
    virtual void Apply(u32 command) const;
};
const LureCommands& GameLureCommands();

// The page state kept between openings.
struct LurePageState {
    u32 familyTab = kFamilyTabFirst;
    u32 modelButton = kModelLabelFirst;
    u32 colourButton = kColourLabelFirst;
    u32 rattleButton = kRattleOffId;
    u32 sizeButton = kSizeLabelFirst;
    u32 rigButton = kRigLabelFirst;
    u32 trailerButton = kNoTrailerLabelId;
    u32 trailerColourButton = kTrailerColourLabelFirst;
    i32 rigOfButton[kRigLabelCount] = {1, 2, 3, 4, 5, 6};
    i32 currentModel = 0;
    bool trailersShown = false;
    bool pageBuilt = false;
    // The lure the page was last built for.
    const LureCommands* lure = &GameLureCommands();
};
const LurePageState& CurrentLurePage();

// A menu lure command as the lure object numbers it: 60302..60308 stand for
// 60301..60307; every other command is itself.
u32 NormaliseLureCommand(u32 command);
// The family of a model by the thresholds 5, 12, 14, 26, 30.
i32 LureFamilyOfModel(i32 model);

void InitLurePage(const LureCommands& lure = GameLureCommands());
u32 LurePageHandler(u32 controlId, u32 arg);
void ShowLurePage(bool shown);
void SelectLure(u32 command);
void SyncLureSelect();

u32 TrailerSwitchEvent(GSHotspot* button, u32 flags);

// The tackle box closed: the page's interfaces are gone.
void LurePageClosed();
