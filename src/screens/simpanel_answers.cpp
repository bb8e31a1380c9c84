// The control panel's, the live well's, the fish-caught rules' and the pro
// tips' answers to the fishing layer's and the shell's hooks.
#include "screens/simpanel_answers.h"

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/screens.h"
#include "app/shellsettings.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/scrollbar.h"
#include "applib/sessionfacts.h"
#include "base/gsfile.h"
#include "base/random.h"
#include "engine3d/buffer3d.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/fishingmedia.h"
#include "fishing/fishmanager.h"
#include "fishing/lure.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "screens/fishcaught.h"
#include "screens/fishcaught_screen.h"
#include "screens/livewell.h"
#include "screens/livewell_screen.h"
#include "screens/messagebox.h"
#include "screens/protips.h"
#include "screens/readouts.h"
#include "screens/simpanel.h"
#include "screens/simpanel_screen.h"
#include "screens/travel.h"
#include "screens/videodialogs.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/object.h"
#include "world/view3d.h"
#include "world/weather.h"

namespace screens {

namespace {

// The lake slot of the species, or -1.
i32 LakeSlotOf(i32 species) {
    // Slots are searched in order, so a species listed twice gives its lower slot. The -1 covers
    // both no current lake and a lake without the species.
    const LakeData* lake = CurrentLakeData();
    if (lake == nullptr) return -1;
    for (u32 i = 0; i < world::kLakeSpeciesSlots; ++i)
        if (lake->species[i].species == species) return static_cast<i32>(i);
    return -1;
}

}  // namespace

// Rebuilds a kept catch, of which only species and weight are given, as a Fish object. A missing
// lake slot, fish manager or spawned fish each gives null, so the caller must test the result.
fishing::Fish* LiveWellParts::SpawnKeptFish(i32 species, i32 weight) const {
    const i32 slot = LakeSlotOf(species);
    if (slot < 0) return nullptr;
    fishing::CreateFishManager();
    if (fishing::gFishManager == nullptr) return nullptr;
    // The count goes in as the number wanted and is read back after the call; a zero there is
    // treated as failure even if a pointer was returned.
    i32 count = 1;
    fishing::Fish* fish = fishing::gFishManager->SpawnFish(&count, slot, nullptr, false);
    if (fish == nullptr || count == 0) return nullptr;
    // The failure paths above return before this, so the active fish is released here only once
    // its replacement exists.
    fishing::ReleaseActiveFish();
    // SpawnFish is given no weight, so the kept weight is written over whatever the new fish came
    // with.
    fish->weight = weight;
    return fish;
}

const char* LiveWellParts::GenericText(i32 id) const { return GetGenericText(id); }

void LiveWellParts::ShowMessage(const char* text) const {
    ShowGenericMessageText(text, "OK", nullptr, nullptr, nullptr);
}

bool LiveWellParts::OpenPanel() const { return OpenLiveWellPanel(); }

void LiveWellParts::ShowEmptyNotice(const char* text) const {
    fishing::gCasterHooks.ShowTimedText(text, -7777, -7778, 2500);
    MoveCursorToButton(kPanelLiveWellId, 0);
}

namespace {

// Living fish of the lake: black bass, white or striped bass, any other.
void LakeFishKinds(ProTipSituation* s) {
    // The list holds plain world objects, so the cast passes over entries that are not fish. The
    // head itself is not examined; the walk starts at its next.
    for (world::Object* o = world::FishList.next; o != nullptr; o = o->next) {
        if (const auto* fish = dynamic_cast<const fishing::Fish*>(o)) NoteLakeFish(s, fish->species);
    }
}

}  // namespace

// Each block fills its fields only when its global exists. Otherwise they keep the defaults of
// ProTipSituation, so this may run without weather, boat, lure or lake.
ProTipSituation CurrentProTipSituation() {
    ProTipSituation s;
    if (gWeather != nullptr) {
        s.season = gWeather->season;
        s.hour = gWeather->clock.hour;
        s.waterTemperature = gWeather->waterTemperature;
        s.weather = gWeather->type;
        s.clarity = gWeather->waterClarity;
    }
    if (fishing::gBoat != nullptr) {
        s.depth = fishing::gBoat->water->DepthAt(fishing::gBoat->position.x, fishing::gBoat->position.y);
        s.trollingMotor = fishing::gBoat->GetMotorKind() == 0;
    }
    if (fishing::gLure != nullptr) {
        s.lureModel = fishing::gLure->model;
        s.lureFamily = fishing::gLure->family;
        s.lureRig = fishing::gLure->rig;
        s.lureSize = fishing::gLure->size;
        s.rattle = fishing::gLure->rattle != 0;
    } else {
        // With no lure the model is set to -1 explicitly, while family, rig, size and rattle stay
        // at their defaults.
        s.lureModel = -1;
    }
    s.castType = fishing::gCaster != nullptr ? fishing::gCaster->castType : fishing::gCasterPrefs.castType;
    LakeFishKinds(&s);
    if (const LakeData* lake = CurrentLakeData())
        for (u32 i = 0; i < world::kLakeSpeciesSlots; ++i) s.lakeSpecies[i] = lake->species[i].species;
    s.gameMode = gSession.GameMode();
    s.tournamentGroup = gSession.tournamentSettings.species;
    return s;
}

bool PlayProTipClip(const char* path, const MoviePlayer& movies) {
    return PlayProTipVideo(path, gShellSettings.proTipAudioOnly, movies);
}

void ShowBoatPositionMessage() {
    const u32 group = FindTextGroup(kGameTextFirstId, '#', 1);
    if (group == 0) return;
    LatLong position;
    // Without a boat the position stays as constructed and the box still appears; only a missing
    // text group suppresses it.
    if (fishing::gBoat != nullptr) ComputeLatLong(&position, fishing::gBoat->position.x, fishing::gBoat->position.y);
    const std::string text = PositionMessageText(GetText(group + 2), FormatLatLong(position));
    ShowGenericMessageText(text.c_str(), GetText(group), nullptr, nullptr, nullptr);
}

i32 SpeciesSizeValue(i32 species) {
    const i32 slot = LakeSlotOf(species);
    // CurrentLakeData() needs no null test here, because LakeSlotOf returns a slot only when there
    // is a lake.
    return slot >= 0 ? static_cast<i32>(CurrentLakeData()->species[slot].typicalWeight) : -1;
}

namespace fishing_loop_hooks {

// Entering a lake and starting to fish open the panel; the view leaves the
// strip's rows to it.
void OpenSimPanel() { SimPanel::Open(GameSimPanel()); }

// The ::screens:: is needed: a plain name would find this one-argument function first, and the
// two-argument call would not compile. The mask passes on the low byte of the latched character,
// so 0x141 arrives as 0x41.
void HandleSimPanelKey(u32 key) {
    ::screens::HandleSimPanelKey(key, static_cast<char>(gInput.character & 0xFF));
}

}  // namespace fishing_loop_hooks

namespace app_screen_hooks {

// Both tests count: true promises that ControlPanelInterface() returns a non-null pointer at that
// moment.
bool ControlPanelLoaded() { return gSimPanel.open && SimPanelInterface() != nullptr; }

GSInterface* ControlPanelInterface() { return SimPanelInterface(); }

}  // namespace app_screen_hooks

namespace fight_hooks {

// Without ::screens:: the name would resolve to this function, which would then call itself
// without end. The same holds for the two below.
void LiveWellAddFish(fishing::Fish* fish) { ::screens::LiveWellAddFish(fish); }

void OpenFishCaught(fishing::Fish* fish) { ::screens::OpenFishCaught(fish); }

void ShowPendingLiveWellMessage() { ::screens::ShowPendingLiveWellMessage(); }

}  // namespace fight_hooks

namespace caster_hooks {

// Tests the open flag alone, so unlike ControlPanelLoaded it says nothing about the interface
// pointer.
bool ControlPanelExists() { return gSimPanel.open; }

}  // namespace caster_hooks

}  // namespace screens
