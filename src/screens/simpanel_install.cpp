// Puts the control panel, the live well, the fish-caught rules and the pro
// tips into the fishing layer's and the shell's hooks.
#include "screens/simpanel_install.h"

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/screens.h"
#include "app/shellsettings.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/scrollbar.h"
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
    // A null lake and an unlisted species both end in -1, so a caller that gets 0 or more also
    // knows that a current lake exists.
    const LakeData* lake = CurrentLakeData();
    if (lake == nullptr) return -1;
    for (u32 i = 0; i < world::kLakeSpeciesSlots; ++i)
        if (lake->species[i].species == species) return static_cast<i32>(i);
    return -1;
}

// Makes a Fish from the species and weight of a kept catch, for the live well's SpawnKeptFish
// callback. The slot is looked up first, so a species the current lake lacks returns null before a
// manager is created.
fishing::Fish* SpawnKept(i32 species, i32 weight) {
    const i32 slot = LakeSlotOf(species);
    if (slot < 0) return nullptr;
    fishing::CreateFishManager();
    if (fishing::gFishManager == nullptr) return nullptr;
    // Passed by address: it asks for one fish and is checked afterwards, so either a null pointer
    // or a count of 0 means nothing was spawned.
    i32 count = 1;
    fishing::Fish* fish = fishing::gFishManager->SpawnFish(&count, slot, nullptr, false);
    if (fish == nullptr || count == 0) return nullptr;
    // Comes after the last failure return, so a spawn that fails does not cost the caller the
    // active fish.
    fishing::ReleaseActiveFish();
    // The spawn call takes a slot but no weight, so the catch's own weight has to be put in
    // afterwards.
    fish->weight = weight;
    return fish;
}

// Fills the live well's callback table. The lambdas capture no state and look at the globals when
// called, so the table can be filled before there is any weather, lure or lake.
void InstallLiveWellEnv() {
    LiveWellEnv& env = gLiveWellEnv;
    // Without weather the answer is 60. The cast cuts off any fraction, so 71.8 would be reported
    // as 71.
    env.WaterTemperature = [] { return gWeather != nullptr ? static_cast<i32>(gWeather->waterTemperature) : 60; };
    env.LureModel = [] { return fishing::gLure != nullptr ? fishing::gLure->model : -1; };
    env.LakeTime = [](i32* hms) {
        // All three values are cleared before the weather test, so the caller gets 0, 0, 0 rather
        // than leftovers when there is no clock. The array must have room for three.
        hms[0] = hms[1] = hms[2] = 0;
        if (gWeather == nullptr) return;
        hms[0] = gWeather->clock.hour;
        hms[1] = gWeather->clock.minute;
        hms[2] = gWeather->clock.second;
    };
    // A scale of 1 when there is no weather leaves unchanged whatever the caller multiplies by it.
    env.LakeTimeScale = [] { return gWeather != nullptr ? gWeather->clock.scale : 1.0f; };
    env.GenericText = [](i32 id) { return GetGenericText(id); };
    env.ShowMessage = [](const char* text) { ShowGenericMessageText(text, "OK", nullptr, nullptr, nullptr); };
    env.SpawnKeptFish = SpawnKept;
    // The fish is used without a test, so it must not be null. Once in world::FishList it is among
    // the objects LakeFishKinds counts.
    env.ReturnToLake = [](fishing::Fish* fish) { fish->InsertInList(&world::FishList); };
    env.OpenPanel = [] { return OpenLiveWellPanel(); };
    env.ClosePanel = [] { CloseLiveWellPanel(); };
    env.RefreshPanel = [] { RefreshLiveWellPanel(); };
    env.ShowEmptyNotice = [](const char* text) {
        fishing::gCasterHooks.ShowTimedText(text, -7777, -7778, 2500);
        MoveCursorToButton(kPanelLiveWellId, 0);
    };
}

// Fills the panel's two callback tables, gSimPanelEnv and gSimPanelStripEnv, then the caster hooks
// that lead back into the panel. The globals are read at each call, so a boat, rod or lure made
// later is picked up without installing again.
void InstallSimPanelEnv() {
    SimPanelEnv& env = gSimPanelEnv;
    env.AnglerExists = [] { return gFishingHooks.CasterExists(); };
    env.AnglerAction = [] { return gFishingHooks.CasterActionState(); };
    // Having no boat reads as kind 0, the trolling motor; the setters below then do nothing.
    env.MotorKind = [] { return fishing::gBoat != nullptr ? fishing::gBoat->GetMotorKind() : 0; };
    env.SetMotorKind = [](i32 kind) {
        if (fishing::gBoat != nullptr) fishing::gBoat->SetMotorKind(kind);
    };
    env.SetThrottle = [](f32 throttle, i32 kind) {
        if (fishing::gBoat != nullptr) fishing::gBoat->SetThrottle(throttle, kind);
    };
    env.Steer = [](i32 direction) {
        if (fishing::gBoat != nullptr) fishing::gBoat->Steer(direction);
    };
    env.PlaySound = [](i32 id) { PlaySoundEffect(id); };
    env.StopSound = [](i32 id) { GSSound::Stop(id); };
    env.PickAmbientSound = [](i32 kind) { gMediaHooks.PickAmbientSound(kind); };
    env.SetAttractant = [](i32 value) {
        if (fishing::gLure != nullptr) fishing::gLure->attractant = value;
    };
    env.NetworkGame = [] { return fishing::gCasterHooks.NetworkGame(); };
    // Control and Alt come from the latched input, while KeyHeld below asks Windows directly, so
    // the two can differ within a frame.
    env.ControlHeld = [] { return (gInput.modifiers & GSMOD_CONTROL) != 0; };
    env.AltHeld = [] { return (gInput.modifiers & GSMOD_ALT) != 0; };
    env.KeyHeld = [](u32 key) {
        const int k = static_cast<int>(key);
        // Bit 0x8000 means "down" in both results. GetAsyncKeyState reports the key now,
        // GetKeyState as of the messages this thread has taken, and either one is enough. The mask
        // drops the low bits: a lock key that is on but not pressed gives 0x0001, hence false.
        return ((win::GetAsyncKeyState(k) | win::GetKeyState(k)) & 0x8000) != 0;
    };
    env.ExecuteCommand = [](u32 command) { ExecuteCommand(command); };
    // The gender is fetched as an argument, before CreateCaster runs, so it is still that of the
    // angler being replaced.
    env.CreateCaster = [](i32 view) { gFishingHooks.CreateCaster(gFishingHooks.CasterGender(), view); };
    env.MenuOpen = [] { return fishing::gFishingLoopHooks.MenuPopupOpen(); };
    env.LoadInterface = [] { return LoadSimPanelStrip(); };
    env.DestroyInterface = [] { DestroySimPanelStrip(); };
    env.NavButtonRect = [] {
        GSHotspot* nav = FindHotspot(kPanelNavButtonId, 0);
        // The result is a copy of the hotspot's rectangle, so moving the button later does not
        // change it; a missing button gives an empty-initialized rectangle.
        return nav != nullptr ? static_cast<GSRect>(*nav) : GSRect{};
    };
    env.StripBuffer = []() -> void* { return SimPanelInterface() != nullptr ? SimPanelInterface()->buffer : nullptr; };
    env.SwapControls = [] { UpdateSimPanelControls(); };
    env.CheckMenuItem = [](u32 id, bool checked) {
        if (gProgramMenu != nullptr) gProgramMenu->CheckMenuItem(id, checked ? win::MF_CHECKED : win::MF_UNCHECKED, 0);
    };
    // The drag belongs to the pole settings and not to gPole, so it can be read and set with no
    // rod present.
    env.Drag = [] { return fishing::gPoleSettings.drag; };
    env.SetDrag = [](i32 drag) { fishing::gPoleSettings.drag = drag; };
    env.SetAimPoint = [](i32 x, i32 y, i32 fromJoystick) { fishing::SetAimPoint(x, y, fromJoystick); };
    env.SetAnglerAction = [](i32 action) { fishing::SetCasterAction(action); };
    env.LureCameraUnderWater = [] {
        // The null tests must stay ahead of the position comparison, which uses both pointers. The
        // comparison is strict: with the water level at 0, a camera at z -3 counts as under water
        // and one at exactly 0 does not.
        return !gShellSettings.lureCamOff && world::gKovraCamera != nullptr && world::gLake != nullptr &&
               world::gKovraCamera->position.z < world::gLake->waterLevel;
    };
    env.ViewAngle = [] { return fishing::GetViewAngle(); };
    env.SetViewAngle = [](f32 angle) { fishing::SetViewAngle(angle); };
    env.ViewTurning = [] { return fishing::ViewTurning(); };
    env.ShowPositionMessage = [] { ShowBoatPositionMessage(); };

    SimPanelStripEnv& strip = gSimPanelStripEnv;
    strip.BoatHeading = [] { return fishing::gBoat != nullptr ? fishing::gBoat->rotation.z : 0.0f; };
    strip.StartCast = [] {
        // The action is set whether or not gCaster exists; without one, only the aiming is
        // skipped.
        fishing::SetCasterAction(3);
        if (fishing::gCaster != nullptr) fishing::gCaster->AimAtMarker(3);
    };
    // Both gauge values read 0 without a rod, and all four outputs are written on each call, so
    // the caller need not preset them.
    strip.GaugeInputs = [](f32* a, f32* b, i32* s, i32* noSmoothing) {
        *a = fishing::gPole != nullptr ? fishing::gPole->strainGauge[0] : 0.0f;
        *b = fishing::gPole != nullptr ? fishing::gPole->strainGauge[1] : 0.0f;
        *s = 1;
        *noSmoothing = 0;
    };
    // The rod raises its strain-sound word each time the strain sound plays;
    // the alarm lamp reads and clears it.
    strip.RodAlarmWord = []() -> i32* { return fishing::gPole != nullptr ? &fishing::gPole->strainSoundPlayed : nullptr; };
    // The gesture cast's pull strength is the angler's aiming percentage.
    strip.CastPower = [] { return fishing::gGesture.pull; };
    strip.JoystickCursor = [](i32* x, i32* y) {
        // An axis value of 65536 counts as 1.0: 32768 on x gives 0.5 x 320 = 160, and 65536 on y
        // gives 240. Starting both at 0 yields the point (0, 0) if the hook writes nothing.
        i32 jx = 0, jy = 0;
        fishing::gCasterHooks.JoystickAxes(&jx, &jy);
        *x = static_cast<i32>(static_cast<f64>(jx) / 65536.0 * 320.0);
        *y = static_cast<i32>(static_cast<f64>(jy) / 65536.0 * 240.0);
    };
    strip.JoystickMoveCursor = [] { fishing::gFishingMedia.JoystickMoveCursor(); };
    strip.StopMotor = [] {
        if (fishing::gBoat == nullptr) return;
        // Stops each id from the first trolling level to two past the first outboard level, both
        // ends included. This depends on the order of the BoatSound values: an id inserted between
        // them would be stopped too.
        for (i32 id = fishing::BoatSound::kTrollingLevel0; id <= fishing::BoatSound::kOutboardLevel0 + 2; ++id)
            fishing::gBoatHooks.StopSound(id);
        // Throttle and rudder are written straight to the boat, without going through SetThrottle
        // or Steer. With no boat the function has already returned, and no sound is stopped
        // either.
        fishing::gBoat->throttle = 0;
        fishing::gBoat->rudder = 0;
    };
    strip.TargetWidth = [] {
        GSBuffer* view = world::Main3DBuffer();
        // A width or height of 0 means there is no 3D view, so the caller should not divide by it.
        return view != nullptr ? view->width : 0;
    };
    strip.TargetHeight = [] {
        GSBuffer* view = world::Main3DBuffer();
        return view != nullptr ? view->height : 0;
    };
    strip.MarkerPlacing = [] { return fishing::gMarker != nullptr && fishing::gMarker->dragging != 0; };
    strip.PlaceMarker = [] {
        // False tells the caller that there is no marker and nothing was changed, neither the
        // cursor nor the child windows.
        if (fishing::gMarker == nullptr) return false;
        // Clears just the no-draw bit, so a hidden marker becomes visible and its other flags keep
        // their values.
        fishing::gMarker->objectFlags &= ~world::ObjectFlag::kNoDraw;
        // This is the word MarkerPlacing reads, so placing is reported as under way from here
        // until dragging returns to 0.
        fishing::gMarker->dragging = 1;
        fishing::PlaceCursorOnMarker();
        fishing::HideChildWindows();
        return true;
    };
    strip.ShowStrip = [](void* buffer, bool visible) {
        // The untyped pointer is the one StripBuffer hands out, so only a GSBuffer may be passed.
        // When visible is false nothing is drawn, and nothing already on the view is erased.
        if (visible) gWorldHooks.DrawInterfaceOn3DView(static_cast<GSBuffer*>(buffer), 64, 64);
    };
    fishing::gCasterHooks.CatchPanelOpen = [] { return FishCaughtOpen(); };
    fishing::gCasterHooks.SwapSimPanelControls = [] { UpdateSimPanelControls(); };
    fishing::gCasterHooks.SetReelHandler = [](bool reeling) { SetSimPanelReelHandler(reeling); };
}

// Living fish of the lake: black bass, white or striped bass, any other.
void LakeFishKinds(ProTipSituation* s) {
    // The dynamic_cast gives null for objects in the list that are not fish, and those are
    // skipped.
    for (world::Object* o = world::FishList.next; o != nullptr; o = o->next) {
        if (const auto* fish = dynamic_cast<const fishing::Fish*>(o)) NoteLakeFish(s, fish->species);
    }
}

}  // namespace

// Gathers the pro-tip inputs afresh on each call and keeps nothing between calls. A missing
// weather, boat or lake leaves the matching fields at their defaults.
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
        s.depth = fishing::gBoatHooks.DepthAt(fishing::gBoat->position.x, fishing::gBoat->position.y);
        s.trollingMotor = fishing::gBoat->GetMotorKind() == 0;
    }
    if (fishing::gLure != nullptr) {
        s.lureModel = fishing::gLure->model;
        s.lureFamily = fishing::gLure->family;
        s.lureRig = fishing::gLure->rig;
        s.lureSize = fishing::gLure->size;
        s.rattle = fishing::gLure->rattle != 0;
    } else {
        // No lure is marked by model -1, the same value the live well's LureModel callback gives.
        s.lureModel = -1;
    }
    // The preferences supply the cast type when there is no angler, so the field is filled either
    // way.
    s.castType = fishing::gCaster != nullptr ? fishing::gCaster->castType : fishing::gCasterPrefs.castType;
    LakeFishKinds(&s);
    if (const LakeData* lake = CurrentLakeData())
        for (u32 i = 0; i < world::kLakeSpeciesSlots; ++i) s.lakeSpecies[i] = lake->species[i].species;
    s.gameMode = gCareerHooks.GameMode();
    s.tournamentGroup = fishing::gFightHooks.TournamentSpecies();
    return s;
}

bool PlayProTipClip(const char* path) { return PlayProTipVideo(path, gShellSettings.proTipAudioOnly); }

void ShowBoatPositionMessage() {
    const u32 group = FindTextGroup(kGameTextFirstId, '#', 1);
    // A group of 0 means the lookup found no text, and the key then does nothing.
    if (group == 0) return;
    LatLong position;
    if (fishing::gBoat != nullptr) ComputeLatLong(&position, fishing::gBoat->position.x, fishing::gBoat->position.y);
    // Two strings come from one text group: group + 2 is the message's first line, and the group's
    // own id gives the second argument of the box, where other calls pass "OK".
    const std::string text = PositionMessageText(GetText(group + 2), FormatLatLong(position));
    ShowGenericMessageText(text.c_str(), GetText(group), nullptr, nullptr, nullptr);
}

// The one entry point outside this file's unnamed namespace that fills the tables; it must run
// before the fishing layer or the shell calls through them. It only assigns callbacks, so running
// it again puts the same ones back.
void InstallSimPanelHooks() {
    InstallLiveWellEnv();
    InstallSimPanelEnv();
    gFishCaughtEnv.RunDialog = [](fishing::Fish* fish, const FishCaughtOffer& offer) {
        return RunFishCaughtDialog(fish, offer);
    };
    gFishCaughtEnv.SizeValue = [](i32 species) {
        const i32 slot = LakeSlotOf(species);
        // A slot of 0 or more proves that the lake exists, which is why the lake pointer is used
        // here untested.
        return slot >= 0 ? static_cast<i32>(CurrentLakeData()->species[slot].typicalWeight) : -1;
    };

    fishing::gFishingLoopHooks.OpenSimPanel = [] { SimPanel::Open(); };
    fishing::gFishingLoopHooks.CloseSimPanel = [] { SimPanel::Close(); };
    fishing::gFishingLoopHooks.HandleSimPanelKey = [](u32 key) {
        // Only the key comes through the hook. The character is taken from the latched input at
        // call time, cut to its low byte, so the hook must run while that input still belongs to
        // the key.
        HandleSimPanelKey(key, static_cast<char>(gInput.character & 0xFF));
    };
    gScreenHooks.SelectBoatMotor = [](i32 kind) { SelectBoatMotor(kind); };
    fishing::gFishingLoopHooks.LiveWellTick = [] { LiveWellTick(); };
    fishing::gFightHooks.LiveWellAddFish = [](fishing::Fish* fish) { LiveWellAddFish(fish); };
    fishing::gFightHooks.OpenFishCaught = [](fishing::Fish* fish) { OpenFishCaught(fish); };
    fishing::gFightHooks.ShowPendingLiveWellMessage = [] { ShowPendingLiveWellMessage(); };
    // Reports the open flag alone; ControlPanelLoaded below also requires the strip's interface.
    fishing::gCasterHooks.ControlPanelExists = [] { return gSimPanel.open; };
    // The angler says 0 while casting (line out shows) and 1 when idle.
    fishing::gCasterHooks.SetLineReadout = [](i32 mode) { SetLineOutReadoutMode(mode); };
    gScreenHooks.PlayProTip = [] { PlayProTip(); };
    gScreenHooks.ToggleLiveWell = [](i32 show) { return ToggleLiveWell(show); };
    // The mode is read straight from the state record, but changes go through
    // SimPanel::SetShowMode rather than to the field.
    gScreenHooks.SimPanelShowMode = [] { return gSimPanel.showMode; };
    gScreenHooks.SimPanelSetShowMode = [](i32 mode) { SimPanel::SetShowMode(mode); };
    // Entering a lake opens the panel; the view leaves the strip's rows to it.
    world::gLakeHooks.CreateControlPanel = [] { SimPanel::Open(); };
    gScreenHooks.SimPanelUpdate = [] { SimPanel::Update(); };
    gScreenHooks.LayoutControlPanel = [] { LayoutSimPanelStrip(); };
    gScreenHooks.ControlPanelLoaded = [] { return gSimPanel.open && SimPanelInterface() != nullptr; };
    // May be null, so callers should ask ControlPanelLoaded first or test the pointer.
    gScreenHooks.ControlPanelInterface = []() -> GSInterface* { return SimPanelInterface(); };
    gScreenHooks.ControlPanelHeight = [] { return SimPanelVisibleHeight(); };
}

}  // namespace screens
