// The navigation screen's windows, loop and weigh-in station (see
// navscreen_screen.h).
#include "screens/navscreen_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/popups.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/sessionfacts.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/shape.h"
#include "fishing/boat.h"
#include "fishing/fishingloop.h"
#include "fishing/pole.h"
#include "platform/win/user.h"
#include "screens/depthsounder.h"
#include "screens/navscreen.h"
#include "screens/photomap.h"
#include "screens/smallmap.h"
#include "screens/throttle.h"
#include "screens/travel.h"
#include "screens/waypoint.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/mainbuffer.h"
#include "world/sceneframe.h"
#include "world/view3d.h"
#include "world/viewwindows.h"
#include "world/water.h"

DepthSounder* gNavDepthSounder = nullptr;
Throttle* gNavThrottle = nullptr;
NavMapSmall* gNavMapSmall = nullptr;
NavLoop gNavLoop;
WeighIn* gWeighIn = nullptr;
NavScreenState gNavScreen;

namespace {

constexpr f32 kHalfPi = 1.5707964f;
// Slightly less steep than the -kHalfPi used when the screen opens; every later placement of the
// camera uses this value.
constexpr f32 kFollowPitch = -1.5707951f;
constexpr u32 kNavigationContext = 22000;
constexpr i32 kNavScreenCode = 3;
constexpr u32 kSounderPanelId = 14000;
constexpr i32 kWeighInPressSound = 4;
constexpr f32 kTourneyAreaSize = 182.88f;
constexpr i32 kTourneyAreaPriority = 18;
constexpr i32 kWeighInPriority = 11;
constexpr i32 kHolesFormat = 1;
constexpr u32 kTabKey = 9;
// Compared with more than, so a deflection of 96 still counts as centred and 97 does not.
constexpr i32 kStickDeadZone = 96;
// The most boats of other players that the screen shows.
constexpr i32 kMaxOtherBoats = 100;

// The panel's window title: the file name up to its first dot.
std::string TitleOf(const char* fileName) {
    std::string title(fileName);
    const std::size_t dot = title.find('.');
    if (dot != std::string::npos) title.erase(dot);
    return title;
}

// Game milliseconds for the panel's repeat timings.
u32 NavNowMs() {
    // One static clock serves both the lever and the keys, so the repeat times they hand to the
    // throttle panel can be compared.
    static GameTimer clock{0, GAMETIMER_NO_LIMIT};
    return clock.Elapsed(false);
}

bool TournamentOrCareer() { return gSession.GameMode() != 0; }

NavView CurrentView() { return NavViewForWater(world::gLake ? world::gLake->waterLevel : 0.0f); }

// The overhead camera over the boat at the given pitch, its height taken
// from the lake's reference height.
void PlaceCamera(f32 pitch) {
    fishing::Boat* boat = fishing::gBoat;
    if (boat == nullptr || world::gLake == nullptr) return;
    // The height is counted from the reference height and not from the water, so a changing water
    // level does not move the camera. Without a boat or lake the camera stays where it was.
    const f32 reference = world::gLake->record != nullptr ? world::gLake->record->referenceHeight : 0.0f;
    const Point3F at{boat->position.x, boat->position.y, reference + static_cast<f32>(kNavOverheadHeight)};
    world::SetViewCameraPose(at, 0.0f, pitch);
}

// The lever's and the dial's frames follow the panel's state.
void ShowButtonFrame(u32 id, i32 offset) {
    // The cast gives null for a missing control as well as for one of another kind, so callers
    // need not check that the control exists.
    auto* b = dynamic_cast<GSIButton*>(FindHotspot(id, 0));
    if (b == nullptr || b->frameCount == 0) return;
    const u32 frame = b->firstFrame + static_cast<u32>(offset);
    // An offset outside the button's frames is ignored, and a frame already shown asks for no
    // redraw. This lets the callbacks call here on every pass.
    if (offset < 0 || static_cast<u32>(offset) >= b->frameCount || b->currentFrame == frame) return;
    b->currentFrame = frame;
    SetHotspotRedraw(1, id, 0);
}

// ---- throttle panel callbacks -----------------------------------------------------------

u32 ThrottleLever(GSHotspot* h, u32 flags) {
    ThrottlePanel& t = gThrottle;
    // The notches are read from the loaded animation at the first event. The flag is set even when
    // there is no animation to read, so the attempt is made once for each SetupControls.
    if (!t.notchesBuilt) {
        auto* b = dynamic_cast<GSIButton*>(h);
        if (b != nullptr && b->iface != nullptr)
            t.notches = LeverNotchesFromAnim(b->iface->anim, static_cast<i32>(b->firstFrame), 0);
        t.notchesBuilt = true;
    }
    u32 buttons = 0;
    if (gInput.left & GSBUTTON_PRESSED) buttons |= kLeverPressed;
    if (gInput.left & GSBUTTON_DOWN) buttons |= kLeverHeld;
    // The lever tracks every mouse pass: a press elsewhere (another control,
    // another panel, the water) is not the lever's and must reach its owner.
    const bool inside = (flags & GSEV_INSIDE) != 0;
    // A drag or repeat that began on the lever keeps its buttons when the mouse slides off, so it
    // can go on and end properly.
    if (!inside && !t.dragging && !t.repeating) buttons = 0;
    const u32 result = t.LeverEvent(gInput.mouseX - h->x, gInput.mouseY - h->y, h->height, buttons,
                                    NavNowMs());
    // Frames run against the steps: step 0 shows frame 4 and step 4 shows frame 0.
    ShowButtonFrame(kThrottleLeverId, 4 - t.step);
    return result;
}

u32 ThrottleDial(GSHotspot* h, u32 flags) {
    const i32 dx = gInput.mouseX - (h->x + h->width / 2);
    const i32 dy = gInput.mouseY - (h->y + h->height / 2);
    // Outside the zone the direction is -1, which takes the same path as a spot where
    // DialDirection finds none: the dial falls back to the current direction and the event is left
    // for others.
    const i32 direction = (flags & GSEV_INSIDE) ? ThrottlePanel::DialDirection(dx, dy) : -1;
    if (direction < 0) {
        ShowButtonFrame(kThrottleDialId, gThrottle.current);
        return 0;
    }
    // Merely pointing at a direction previews its frame; only a press hands it to the panel.
    ShowButtonFrame(kThrottleDialId, direction);
    if (gInput.left & GSBUTTON_PRESSED) gThrottle.DialPress(direction);
    return GSEV_CONSUMED;
}

// The top bit means the key is down now. The other bits are masked off, so an earlier press does
// not count.
bool ArrowHeld(i32 vk) { return (static_cast<u16>(win::GetAsyncKeyState(vk)) & 0x8000u) != 0; }

i32 StickX() {
    i32 x = 0, y = 0;
    gNavScreenHooks.JoystickAxes(&x, &y);
    return x;
}

u32 ThrottleCompass(GSHotspot*, u32) {
    // Keys 37 and 39 are the left and right arrows. Returning 0 leaves the mouse event unconsumed,
    // as this callback only keeps the panel and its pictures in step.
    gThrottle.Compass(ArrowHeld(37) || ArrowHeld(39), StickX());
    ShowButtonFrame(kThrottleDialId, gThrottle.current);
    if (gThrottle.leverReset) ShowButtonFrame(kThrottleLeverId, 4 - gThrottle.step);
    return 0;
}

// ---- the boats ---------------------------------------------------------------------------

// The other players' boats of a network game (none outside one).
i32 OtherBoats(fishing::Boat** boats) {
    if (!gSession.network.inProgress) return 0;
    // The array must have room for kMaxOtherBoats entries. The clamp keeps the callers' loops
    // inside it whatever count the hook returns; single entries may be null, so callers test each
    // one.
    return std::clamp(gNavScreenHooks.OtherBoats(boats, kMaxOtherBoats), 0, kMaxOtherBoats);
}

// A boat drawn at three times its size, so it shows from high above.
void DrawBoatLarge(fishing::Boat* boat, GS3DBuffer* buffer) {
    // The real scales are kept and put back after drawing, with the transform rebuilt both times.
    // Without the second rebuild the boat would keep the enlarged transform after this picture.
    // The scale is set to 3 and not multiplied.
    const f32 sx = boat->scaleX, sy = boat->scaleY, sz = boat->scaleZ;
    boat->scaleX = boat->scaleY = boat->scaleZ = 3.0f;
    boat->UpdateTransform();
    boat->Render(buffer);
    boat->scaleX = sx;
    boat->scaleY = sy;
    boat->scaleZ = sz;
    boat->UpdateTransform();
}

// ---- depth sounder panel ----------------------------------------------------------------

TabProcess gNavMapTabs(NavMapTabCallback, 0, 0, 0, 0);

}  // namespace

// ---- panels -----------------------------------------------------------------------------

NavMapInterface::NavMapInterface(const char* fileName) {
    // Loading and drawing the panel can change the current buffer, so the caller's is put back at
    // the end.
    GSBuffer* const previous = GSBuffer::GetCurrent();
    iface = LoadInterface(fileName, kInterfaceOwnBuffer | kInterfaceAtOrigin, HandleNavMapCommand);
    if (iface == nullptr) return;
    // The child window takes its place and size from the interface, so the interface has to be
    // loaded first. The panel's own buffer is then tied to the window, which must exist by that
    // time.
    window = GSWindow::CreateChild(TitleOf(fileName).c_str(), PopupInterfaceWindowProc,
                                   win::WS_CHILD | win::WS_VISIBLE, iface->x, iface->y, iface->width, iface->height);
    if (window != nullptr) SubclassPopup(fileName, window, iface->id);
    if (iface->ownsBuffer != 0) static_cast<GS3DBuffer*>(iface->buffer)->SetWindow(window);
    GSPalette palette;
    if (palette.Load("NavMap.pal")) iface->buffer->SetPalette(&palette);
    world::DrawInterfaceOn3DView(iface->buffer, 64, 64);
    GSBuffer::SetCurrent(previous);
}

NavMapInterface::~NavMapInterface() {
    // The window's own procedure deletes only interfaces it was handed.
    if (window != nullptr) GSWindow::Destroy(window);
    delete iface;
}

DepthSounder::DepthSounder() : NavMapInterface("NavMapDS.gsi") {}
Throttle::Throttle() : NavMapInterface("NavMapControl.gsi") {}
NavMapSmall::NavMapSmall() : NavMapInterface("NavMap.gsi") {}

void DepthSounder::SetupControls() {
    // Each opening starts in mode 3, whatever mode the switch was left in last time.
    gNavSounderMode = 3;
    SetupSounderArea(3);
}

void Throttle::SetupControls() {
    gThrottle.Reset();
    // Makes ThrottleLever read the notches again from the newly loaded animation.
    gThrottle.notchesBuilt = false;
    HookControl(kThrottleLeverId, nullptr, ThrottleLever);
    HookControl(kThrottleDialZoneId, nullptr, ThrottleDial);
    HookControl(kThrottleDialId, nullptr, ThrottleCompass);
    // Tracking brings the callbacks the passes of the mouse outside their controls too. The lever
    // needs them to follow a drag, and the compass to go on polling the arrow keys.
    for (u32 id : {kThrottleLeverId, kThrottleDialZoneId, kThrottleDialId}) SetHotspotFlags(GSHS_TRACK, id, 0);
    ClearHotspotFlags(1024, kThrottleDialId, 0);
    // Frame 4 is the lever at step 0, in line with the 4 - step used elsewhere.
    ShowButtonFrame(kThrottleLeverId, 4);
}

void NavMapSmall::SetupControls() { SetupSmallMap(); }

// ---- open and close ---------------------------------------------------------------------

bool IsNavMapOpen() { return gNavThrottle != nullptr; }

void OpenNavScreen() {
    // The big map's picture is released first when its control is still there.
    if (ControlExists(13000)) FreeTopoPicture();
    OpenNavMap();
}

void OpenNavMap() {
    // The volume is opened before any panel is created, as their constructors load files by bare
    // name.
    OpenVolume("NavMap.gsv", 1);
    ShowInterface(nullptr, nullptr, nullptr, nullptr);
    fishing::StopFishing(fishing::StopMode::kNavigationMap);

    gMainWindow.SetDisplayMode(0, false);
    CurrentLoop = &gNavLoop;
    // The lake is seen from high above: the whole view without haze.
    world::gOverheadView = true;

    // Clicks are mapped with CurrentView as well, so the camera constants set here and the click
    // arithmetic rest on the same formula.
    const NavView view = CurrentView();
    fishing::SetCameraViewConstants(view.distance, view.width, view.height);
    // The boat is brought up to date before PlaceCamera reads its position.
    if (fishing::gBoat != nullptr) fishing::gBoat->Update();
    world::Setup3DView();
    PlaceCamera(-kHalfPi);
    world::ApplyLakePalette();

    // The state of an earlier visit is dropped, so an old request or hover cannot act on the new
    // screen. With the count at 0, the first frame steps the sounder's display.
    gNavScreen.weighInRequest = false;
    gNavScreen.weighInHover = false;
    gNavScreen.updateCount = 0;

    // Each panel is created before its SetupControls, which looks up controls by id and finds them
    // only once the interface is loaded.
    gNavDepthSounder = new DepthSounder;
    gNavDepthSounder->SetupControls();
    gNavThrottle = new Throttle;
    gNavThrottle->SetupControls();
    gNavMapSmall = new NavMapSmall;
    gNavMapSmall->SetupControls();
    // Remembered on entry, as the player may change the motor while on this screen.
    if (fishing::gBoat != nullptr) gNavScreen.motorKind = fishing::gBoat->GetMotorKind();

    gAppCareerHooks.SetCurrentScreen(kNavScreenCode);
    UpdateMenuForScreen(kNavigationContext);
    // The closing event in HandleNavMapCommand sets these three items the other way round.
    EnableCommandItem(CommandId::kFishing, true);
    EnableCommandItem(CommandId::kLakeMap, true);
    EnableCommandItem(CommandId::kNavScreen, false);
    MoveCursorToButton(kThrottleReturnId, 1);

    // In a Holes tournament at a hole, the hole's area is marked on the water.
    const LakeData* record = world::gLake ? world::gLake->record : nullptr;
    const i32 hole = static_cast<i32>(gSession.tournament.holeMoves);
    // The checks run from left to right, and the record is tested before its hole count is read.
    // With 9 holes the valid indices are 0 to 8.
    if (TournamentOrCareer() && gSession.tournamentSettings.format == kHolesFormat &&
        gWaypointHooks.BoatAtHole() && record != nullptr && hole >= 0 && static_cast<u32>(hole) < record->holeCount) {
        auto* area = new world::Object("TourneyArea.qvx");
        area->ScaleToSize(kTourneyAreaSize);
        area->priority = kTourneyAreaPriority;
        area->position = Point3F{static_cast<f32>(record->holes[hole].x), static_cast<f32>(record->holes[hole].y),
                                 world::gLake->waterLevel};
        area->UpdateTransform();
        // The screen state owns the object, which is in no object list: Present draws it directly
        // and CloseNavMap deletes it.
        gNavScreen.tourneyArea = area;
    }
}

void CloseNavMap() {
    FreeSmallMap();
    // The pointers are cleared before the windows go, so the closing event of
    // a panel finds the screen closed already.
    DepthSounder* sounder = gNavDepthSounder;
    // A closing event that calls back into CloseNavMap sees null pointers, so no panel is deleted
    // twice. The whole function may also be called when the screen is not open.
    Throttle* throttle = gNavThrottle;
    NavMapSmall* small = gNavMapSmall;
    gNavDepthSounder = nullptr;
    gNavThrottle = nullptr;
    gNavMapSmall = nullptr;
    if (sounder != nullptr) ReleaseSounderFont();
    delete sounder;
    delete throttle;
    delete small;
    if (fishing::gBoat != nullptr) {
        // The boat is stopped with its present motor kind kept, so it does not drive on after the
        // screen has gone.
        fishing::gBoat->SetThrottle(0.0f, fishing::gBoat->GetMotorKind());
        gNavScreenHooks.StopMotorSound();
    }
    // A request left pending would otherwise start a weigh-in at the first command after the next
    // opening.
    gSmallMap.weighIn.request = false;
    world::gOverheadView = false;
    delete gNavScreen.tourneyArea;
    gNavScreen.tourneyArea = nullptr;
}

// ---- the loop ---------------------------------------------------------------------------

bool NavMouseLakePoint(f32* x, f32* y) {
    GS3DBuffer* buffer = world::Main3DBuffer();
    fishing::Boat* boat = fishing::gBoat;
    if (buffer == nullptr || boat == nullptr) return false;
    const i32 mx = gInput.mouseX, my = gInput.mouseY;
    // The upper bounds are exclusive: a buffer 640 wide accepts 0 to 639. On false, x and y are
    // left untouched, so callers must test the result before using them.
    if (mx < 0 || my < 0 || mx >= buffer->width || my >= buffer->height) return false;
    NavClickTarget(CurrentView(), boat->position.x, boat->position.y, mx, my, buffer->width, buffer->height, x, y);
    return true;
}

void NavLoop::Update() {
    MainProgramLoop::Update();
    // The sounder's display steps on every second frame here.
    if ((gNavScreen.updateCount++ & 1) == 0) UpdateDepthSounderDisplay();
    // The base update can run a command that closes this screen or changes the loop. The rest of
    // the frame belongs to this loop alone, so it stops here.
    if (CurrentLoop != this) return;
    // An active menu pauses the world: the boats, the clock and the lists below stand still, and
    // the reel's sound is silenced.
    if (gProgramMenu != nullptr && gProgramMenu->IsActive()) {
        GSSound::Stop(fishing::gPoleSettings.type != 0 ? fishing::kReelSoundCasting
                                                                       : fishing::kReelSoundSpinning);
        return;
    }
    world::UpdateFrameClock();
    if (world::gLake != nullptr) world::UpdateLakeTime();
    if (fishing::gBoat != nullptr) fishing::gBoat->Update();
    // The other players' boats; those in the game-object list step with it
    // below, so none steps twice in a frame.
    fishing::Boat* others[kMaxOtherBoats];
    const i32 otherCount = OtherBoats(others);
    for (i32 i = 0; i < otherCount; ++i)
        if (others[i] != nullptr && others[i]->list != &world::GameObjectList) others[i]->Update();
    // Placed after the boat has moved, so the picture does not trail it by a frame.
    if (IsNavMapOpen()) PlaceCamera(kFollowPitch);

    f32 x, y;
    // The hover flag is the one left by the last frame, because WeighIn::Update runs further down
    // with the game-object list. It keeps a press on the station from also sending the boat there,
    // and the hotspot test does the same for controls.
    if (!gNavScreen.weighInHover && IsNavMapOpen() && (gInput.left & GSBUTTON_PRESSED) != 0 &&
        FindHotspotUnderMouse(gHotspots.head) == nullptr && NavMouseLakePoint(&x, &y)) {
        // A trip moves the boat at once, so the camera has to follow again within the same frame.
        if (TravelFromView(x, y)) PlaceCamera(kFollowPitch);
    }

    if (world::gWater != nullptr) world::gWater->Update();
    world::UpdateObjectList(&world::WetSceneryList);
    world::UpdateObjectList(&world::DrySceneryList);
    world::UpdateObjectList(&world::GameObjectList);

    // WeighIn::Update only sets this flag. The weigh-in itself waits until the walk through the
    // lists is over, so it cannot change a list that is being stepped.
    if (gNavScreen.weighInRequest) {
        gNavScreen.weighInRequest = false;
        gNavScreenHooks.WeighIn();
    }
}

void NavLoop::Present() {
    // Without a lake there is no scene to draw, and only the base picture is presented.
    if (world::gLake == nullptr) {
        ProgramLoop::Present();
        return;
    }
    GS3DBuffer* buffer = world::Main3DBuffer();
    world::UpdateLakeEnvironment();
    world::Begin3DFrame(true);
    ProgramLoop::Present();
    // The terrain's water edge is drawn as seen from above the water.
    const f32 cameraZ = buffer != nullptr && buffer->camera != nullptr ? buffer->camera->position.z : 0.0f;
    // A height of exactly 0 stands for having no camera and counts as not above the water.
    world::gCameraAboveWater = cameraZ != 0.0f && cameraZ > world::gLake->waterLevel;
    if (buffer != nullptr) {
        world::GameScenePasses().RenderTerrain(buffer);
        world::DrawObjectList(&world::WetSceneryList, buffer);
        world::DrawObjectList(&world::DrySceneryList, buffer);
        if (world::gWater != nullptr) world::gWater->Render(buffer);
        // Boats come after the terrain, scenery and water, and the station and the tournament area
        // come last.
        if (fishing::gBoat != nullptr) DrawBoatLarge(fishing::gBoat, buffer);
        fishing::Boat* others[kMaxOtherBoats];
        const i32 otherCount = OtherBoats(others);
        for (i32 i = 0; i < otherCount; ++i)
            if (others[i] != nullptr) DrawBoatLarge(others[i], buffer);
        DrawWeighIn(buffer);
        if (gNavScreen.tourneyArea != nullptr) gNavScreen.tourneyArea->Render(buffer);
    }
    // The scenery's distance-sorted objects are not drawn from above: the
    // list starts empty for every picture.
    world::DeferredObjects.SetSize(0);
    world::End3DFrame();
}

// ---- weigh-in station -------------------------------------------------------------------

void CreateWeighIn(const char* shapeName, const Point3F& position, const Point3F& rotation, const Point3F& scale) {
    // The station is created once. Later calls move, turn and scale the existing one, and their
    // shape name is ignored.
    if (gWeighIn == nullptr) {
        gWeighIn = new WeighIn(nullptr);
        gWeighIn->LoadShape(shapeName);
        gWeighIn->priority = kWeighInPriority;
        gWeighIn->flags |= 1;
    }
    gWeighIn->position = position;
    gWeighIn->rotation = rotation;
    gWeighIn->scaleX = scale.x;
    gWeighIn->scaleY = scale.y;
    gWeighIn->scaleZ = scale.z;
    gWeighIn->UpdateTransform();
    gWeighIn->InsertInList(&world::GameObjectList);
    // A press begun at the old place must not be completed at the new one.
    gWeighIn->pressed = false;
}

void CreateWeighInAtMarker(const char* shapeName, const Point3F& position, const Point3F& rotation, f32 scale) {
    CreateWeighIn(shapeName, position, rotation, Point3F{scale, scale, scale});
}

void DestroyWeighIn() {
    delete gWeighIn;
    // The other functions test this pointer to tell whether there is a station, so it must not
    // outlive the object.
    gWeighIn = nullptr;
}

f32 WeighInTravelTime(char* text, u32 size) {
    // The target is the station, or else the lake's first start point. With neither, the time is 0
    // and the text is made empty, provided the buffer has room for the end mark.
    if (gWeighIn != nullptr) return GetTravelTime(text, size, gWeighIn->position.x, gWeighIn->position.y);
    const LakeData* record = world::gLake != nullptr ? world::gLake->record : nullptr;
    if (record != nullptr && record->startCount > 0)
        return GetTravelTime(text, size, static_cast<f32>(record->starts[0].x), static_cast<f32>(record->starts[0].y));
    if (text != nullptr && size > 0) text[0] = '\0';
    return 0.0f;
}

void DrawWeighIn(GS3DBuffer* buffer) {
    // The hidden flag comes from WeighIn::Update, so a station that update has hidden is not
    // drawn.
    if (gWeighIn == nullptr || !TournamentOrCareer() || (gWeighIn->objectFlags & kWeighInHidden) != 0) return;
    gWeighIn->Render(buffer);
}

void WeighIn::Update() {
    // The station shows only while the navigation screen is open and the game mode is not 0. The
    // animation time then tells its state: 0 idle, 1 pointed at, 2 pressed.
    if (gNavDepthSounder == nullptr || !TournamentOrCareer()) {
        objectFlags |= kWeighInHidden;
        return;
    }
    objectFlags &= ~kWeighInHidden;
    f32 x = 0, y = 0;
    bool hit = false;
    if (NavMouseLakePoint(&x, &y) && instance != nullptr && instance->shape != nullptr) {
        const Box3F& box = instance->shape->bounds;
        // A scale of 0 counts as 1, so the hit box does not shrink to nothing. With position 100,
        // scale 2 and bounds -3 to 3, x hits from 94 up to but not including 106. Rotation is not
        // taken into account.
        const f32 s = scaleX != 0.0f ? scaleX : 1.0f;
        hit = x >= position.x + s * box.min.x && x < position.x + s * box.max.x && y >= position.y + s * box.min.y &&
              y < position.y + s * box.max.y;
    }
    gNavScreen.weighInHover = hit;
    if (hit) {
        // A press must begin on the station, so dragging onto it with the button already down does
        // not press it.
        if (!pressed) {
            SetAnimTime(1.0f);
            if (gInput.left & GSBUTTON_PRESSED) {
                pressed = true;
                SetAnimTime(2.0f);
                // Makes the sounder panel the active hotspot for the length of the press; the end
                // of this function gives it up again.
                SetActiveHotspot(kSounderPanelId, 1);
                PlaySoundEffect(kWeighInPressSound);
            }
            return;
        }
        if (gInput.left & GSBUTTON_HELD) {
            SetAnimTime(2.0f);
            return;
        }
        // A button that is still down means that the press has not ended, so the state is kept as
        // it is.
        if ((gInput.left | gInput.right | gInput.middle) & GSBUTTON_DOWN) return;
        // Reached when the button is released over the station. Leaving the station with the
        // button down skips this branch, so the press is cancelled without a weigh-in.
        if (!gSession.network.inProgress) gNavScreen.weighInRequest = true;
    }
    SetAnimTime(0.0f);
    pressed = false;
    // Released only when the sounder panel is still the active one, so another control's hold is
    // left alone.
    if (gHotspots.active != nullptr && gHotspots.active->id == kSounderPanelId) SetActiveHotspot(kSounderPanelId, 0);
}

// ---- keys -------------------------------------------------------------------------------

i32 NavMapTabCallback() {
    if (!IsNavMapOpen()) return 0;
    const u32 focus = gHotspots.focusId;
    if (gInput.keyCode == kTabKey) {
        const bool shift = (static_cast<u16>(win::GetKeyState(win::VK_SHIFT)) & 0x8000u) != 0;
        const u32 next = NavTabTarget(focus, shift);
        // The result is the id of the control to go to, -1 when the throttle used the key, and 0
        // when nothing here did. A focus outside the panels gives no target, and Tab goes on to
        // the code below.
        if (next != 0) return static_cast<i32>(next);
    }
    const u32 panel = focus / 100;
    const bool inPanels = panel == 140 || panel == 150 || panel == 160;
    i32 stickX = 0, stickY = 0;
    gNavScreenHooks.JoystickAxes(&stickX, &stickY);
    const bool stickOff = std::abs(stickX) > kStickDeadZone || std::abs(stickY) > kStickDeadZone;
    // With the focus outside the panels, the modifier bit or a stick moved well off centre keeps
    // the keys from the throttle. Inside the panels neither matters.
    if (!inPanels && ((gInput.modifiers & 0x20) != 0 || stickOff)) return 0;
    ThrottleKeyInput in;
    in.key = gInput.keyCode;
    // Keys 38 and 40 are the up and down arrows.
    in.upHeld = ArrowHeld(38);
    in.downHeld = ArrowHeld(40);
    in.leftHeld = ArrowHeld(37);
    in.rightHeld = ArrowHeld(39);
    in.joystickX = stickX;
    // Tells the throttle that an edit field is active, so typing there can be told apart from
    // steering.
    in.editHasCapture = dynamic_cast<MyEditButton*>(gHotspots.active) != nullptr;
    const bool handled = gThrottle.Keys(in, NavNowMs());
    // Keys may have moved the lever without a mouse event, so its picture is brought into line
    // here.
    ShowButtonFrame(kThrottleLeverId, 4 - gThrottle.step);
    return handled ? -1 : 0;
}

void ResetNavScreenForTesting() {
    // Closing comes before the state is overwritten, because it deletes the tournament area
    // through the pointer kept there.
    CloseNavMap();
    DestroyWeighIn();
    gNavScreen = NavScreenState{};
    // The reset leaves this loop only if it is the current one; another screen's loop stays in
    // charge.
    if (CurrentLoop == &gNavLoop) CurrentLoop = &gMainProgramLoop;
}
