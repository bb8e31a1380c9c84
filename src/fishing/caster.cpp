// The angler's life and commands: making and freeing it, the cast type, the
// actions a command starts, the cast side, the rod points, the saved-game
// chunk and the hooks the shell and the camera read it through.
#include "fishing/caster.h"

#include <algorithm>
#include <cmath>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programmenu.h"
#include "applib/app.h"
#include "applib/gstext.h"
#include "applib/menu.h"
#include "applib/sessionfacts.h"
#include "base/gsfile.h"
#include "base/hooktable.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "fishing/boat.h"
#include "fishing/castanim.h"
#include "fishing/fish.h"
#include "fishing/fishingmedia.h"
#include "fishing/lure.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "platform/win/user.h"
#include "sound/sound.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/view3d.h"

namespace fishing {

CasterHooks gCasterHooks;
KV_HOOK_TABLE(CasterHooks, gCasterHooks, ControlPanelExists, SetLineReadout, SetReelHandler, UpdateSimPanelControls,
              CatchPanelOpen, ShowTimedText, SelectCastType, JoystickAxes);
CasterPrefs gCasterPrefs;
GestureState gGesture;

bool NetworkGameRunning() { return gSession.network.inProgress && gSession.network.online; }

// Rows are the cast side (left, centre, right), columns the cast type; ReleaseTimeFor turns an
// entry into milliseconds of the cast's cycle.
const f32 kReleaseFractions[3][kCastTypeCount] = {
    {0.395833f, 0.294118f, 0.346939f, 0.298077f, 0.282828f, 0.328f, 0.279412f},
    {0.349206f, 0.376471f, 0.419753f, 0.353659f, 0.365591f, 0.304348f, 0.347826f},
    {0.352f, 0.300813f, 0.357143f, 0.305556f, 0.342593f, 0.297872f, 0.273381f},
};

namespace {

constexpr f32 kPi = 3.14159265358979f;
constexpr u32 kGameTextFirst = 1000000;
constexpr i32 kOutboardRefusalGroup = 22;
constexpr f32 kOutboardRefusalSpeed = 0.1f;
constexpr i32 kReelWindSpinning = 3105, kReelWindCasting = 3104;
// Indexed by side; the cast type is added to the base, so side 2 with type 3 gives tag 403.
constexpr i32 kSideBase[3] = {MotionTag::kLeftCast, MotionTag::kCentreCast, MotionTag::kRightCast};

bool gMotionVolumesOpen = false;

i32 ClampType(i32 type) { return std::clamp(type, 0, kCastTypeCount - 1); }

// 2000 for spinning rods, 1000 for casting and flipping rods.
i32 ReelOffsetForRod() { return gPoleSettings.type == 0 ? MotionTag::kSpinningReel : MotionTag::kCastingReel; }

// CreateCaster refuses to touch the angler in these actions. Holding a fish counts as well,
// reeling and fighting do not.
bool InCast(i32 action) {
    return action == CasterAction::kFollowThrough || action == CasterAction::kCast || action == CasterAction::kGesture ||
           action == CasterAction::kGestureFollowThrough || action == CasterAction::kHoldFish;
}

void OpenMotionVolumes() {
    if (gMotionVolumesOpen) return;
    // Set before the volumes are looked for, so a volume that is not found is not searched for
    // again on later calls.
    gMotionVolumesOpen = true;
    if (const char* path = FindFile(kMotionVolume)) MountVolume(path);
    if (FindFile(kMotionLibraryVolume) != nullptr) OpenVolume(kMotionLibraryVolume, 0);
}

// Brings an angle into -pi..pi by whole turns; 3.5 becomes about -2.78.
f32 WrapPi(f32 a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

}  // namespace

// ---- pure rules ---------------------------------------------------------------------------

i32 ReleaseTimeFor(i32 cycleMs, i32 side, i32 castType) {
    const f32 fraction = kReleaseFractions[std::clamp(side, 0, 2)][ClampType(castType)];
    // The product is cut to whole milliseconds: a 1000 ms cycle, centre side, type 0 gives 349.
    return static_cast<i32>(static_cast<f32>(cycleMs) * fraction);
}

i32 ReelCycleFor(f32 reelSpeed) {
    // The reel speed is never below 0.2 in play; a zero would divide by zero.
    if (reelSpeed <= 0.0f) reelSpeed = kReelSpeedMin;
    // One turn of the reel motion in milliseconds, shorter for a faster reel: speed 0.5 gives 800,
    // speed 2 gives 200.
    return static_cast<i32>(400.0f / reelSpeed);
}

i32 ChooseCastSide(f32 heading, const Point3F& from, const Point3F& marker) {
    // The bearing is 0 along +y and grows toward -x, the sense that heading must share for the
    // difference to mean anything. With heading 0 and a marker 10 along both +x and +y it is -45
    // degrees, and the difference of 45 picks the right side.
    const f32 bearing = std::atan2(-(marker.x - from.x), marker.y - from.y);
    // Without the wrap, heading 3.0 and bearing -3.0 would differ by 343 degrees; wrapped they
    // differ by -16 and stay centre. The cast to whole degrees drops the fraction, so 22.9 is
    // still centre.
    const i32 degrees = static_cast<i32>(WrapPi(heading - bearing) * (180.0f / kPi));
    if (degrees > 22) return kSideRight;
    if (degrees < -22) return kSideLeft;
    return kSideCentre;
}

// ---- the angler object --------------------------------------------------------------------

Caster::Caster(const FishingMedia& media) : world::Object(nullptr), media(media) {}

// Looks up the tag's frame range in the shared animation. The tag is kept even when the animation
// or the tag is missing, with an empty range at 0, so CreateCaster can look it up again after
// loading a file. The current frame and the durations are left to the caller.
void Caster::SetMotion(i32 newTag) {
    tag = newTag;
    firstFrame = lastFrame = frameCount = 0;
    if (gCasterAnim == nullptr) return;
    const i32 first = gCasterAnim->GetTagFirstFrame(newTag);
    if (first < 0) return;
    firstFrame = first;
    frameCount = gCasterAnim->GetTagFrameCount(newTag);
    lastFrame = firstFrame + std::max(frameCount - 1, 0);
}

// Belongs after SetMotion, since it takes the first frame that call has just looked up.
void Caster::RestartMotion() {
    currentFrame = firstFrame;
    stopwatch.Elapsed(true);
}

// Spreads the motion's frames evenly over the cycle: 500 ms into a 1000 ms cycle of 30 frames from
// frame 100 gives 115. The product is taken in 64 bits so that it cannot overflow. The result may
// pass lastFrame once the cycle is over.
i32 Caster::FrameFromTime(u32 elapsed) const {
    i32 frame = lastFrame + 1;  // a cycle of 0 ms is over at once
    if (cycleDuration > 0)
        frame = static_cast<i32>(static_cast<i64>(elapsed) * frameCount / cycleDuration) + firstFrame;
    // After a long gap between calls the motion moves on by at most ten frames instead of jumping
    // to its end.
    return std::min(frame, currentFrame + 10);
}

void Caster::AimAtMarker(i32 newSide) {
    if (newSide == kChooseSide) {
        // Without a marker the present side is kept, and a side not yet chosen becomes the centre.
        newSide = side < 0 ? kSideCentre : side;
        if (gMarker != nullptr) newSide = ChooseCastSide(rotation.z, position, gMarker->position);
    }
    // The first-person view casts from the centre wherever the marker lies.
    if (view == 1) newSide = kSideCentre;
    // An unchanged side leaves the running motion alone; StartCast sets side to -1 beforehand when
    // it wants a restart.
    if (newSide == side) return;
    side = std::clamp(newSide, 0, 2);
    // First person plays the reel-variant frames as the motion itself: centre, type 2 and a
    // spinning rod give 200 + 2 + 2000 = 2202.
    SetMotion(castType + kSideBase[side] + (view == 1 ? reelOffset : 0));
    RestartMotion();
    // The length comes from the pose shape, not from the motion's frame count; FrameFromTime
    // stretches the frames over it. It is 0 when the shape did not load, and the motion is then
    // over at once.
    cycleDuration = static_cast<i32>(CastPoseDuration(CastPoseIndex(side, castType)));
    motionDuration = cycleDuration;
    releaseTime = ReleaseTimeFor(cycleDuration, side, castType);
}

void Caster::StartCast() {
    for (i32 kind : {1, 0, 2}) media.PickAmbientSound(kind);
    // A boat moving under its outboard, forward or backward, refuses the cast with a timed
    // message; the action and motion stay as they were.
    if (gBoat != nullptr && gBoat->motorKind == kOutboardMotor &&
        (gBoat->speed > kOutboardRefusalSpeed || gBoat->speed < -kOutboardRefusalSpeed)) {
        const u32 group = FindTextGroup(kGameTextFirst, '#', kOutboardRefusalGroup);
        const char* text = group != 0 ? GetText(group + 1) : nullptr;
        if (text != nullptr) gCasterHooks.ShowTimedText(text, -7777, -7778, 2500);
        return;
    }
    // A cast ordered during a cast starts over: with side at -1 the same side counts as a change,
    // so AimAtMarker sets the motion, times and release anew.
    if (action == CasterAction::kCast) {
        const i32 same = side;
        side = -1;
        AimAtMarker(same);
        return;
    }
    action = CasterAction::kCast;
    if (side < 0 || side > 2) side = kSideCentre;
    i32 castTag = kSideBase[side] + castType;
    reelOffset = ReelOffsetForRod();
    reelVariantFrame = gCasterAnim != nullptr ? gCasterAnim->GetTagFirstFrame(castTag + reelOffset) : 0;
    if (view == 1) castTag += reelOffset;
    SetMotion(castTag);
    cycleDuration = static_cast<i32>(CastPoseDuration(CastPoseIndex(side, castType)));
    motionDuration = cycleDuration;
    releaseTime = ReleaseTimeFor(cycleDuration, side, castType);
    RestartMotion();
    HideChildWindows();
}

void Caster::StartReeling() {
    if (gMarker != nullptr) gMarker->objectFlags |= world::ObjectFlag::kNoDraw;
    gCasterHooks.SetReelHandler(true);
    action = CasterAction::kReeling;
    const i32 height = gPole != nullptr ? gPole->rodHeight : 1;
    const i32 sweep = gPole != nullptr ? gPole->rodSweep : 2;
    // The same tag as kReelFirst + 5 x height + sweep, written differently: height 1 and sweep 2,
    // also the values used without a pole, give 107.
    SetMotion((height + 20) * 5 + sweep);
    cycleDuration = ReelCycleFor(gPoleSettings.reelSpeed);
    motionDuration = cycleDuration;
    RestartMotion();
    HideChildWindows();
}

// Undoes what the other actions set up: the marker hidden and the reel handler turned on by
// StartReeling, the line readout switched by StartGesture and the child windows hidden for a cast.
void Caster::GoIdle() {
    GSSound::Stop(gPoleSettings.type == 0 ? kReelWindSpinning : kReelWindCasting);
    action = CasterAction::kIdle;
    SetMotion(MotionTag::kIdle);
    currentFrame = firstFrame;
    rodShape = CasterShape(ReelPoseIndex(1, 2));
    if (gPole != nullptr) gPole->Reset();
    if (gLure != nullptr) gLure->ResetToRodTip();
    if (gMarker != nullptr) gMarker->objectFlags &= ~world::ObjectFlag::kNoDraw;
    reelOffset = 0;
    reelVariantFrame = 0;
    gCasterHooks.SetReelHandler(false);
    gCasterHooks.SetLineReadout(1);
    ShowChildWindows();
}

void Caster::StartHoldFish() {
    // A repeated command would restart the motion and overwrite savedView.
    if (action == CasterAction::kHoldFish || action == CasterAction::kPutFishAway) return;
    savedView = view;
    reelOffset = ReelOffsetForRod();
    reelVariantFrame = gCasterAnim != nullptr ? gCasterAnim->GetTagFirstFrame(MotionTag::kHoldFish + reelOffset) : 0;
    SetMotion(MotionTag::kHoldFish);
    // About 30 frames a second, so 10 frames last 333 ms. SetMotion has to come first, as it
    // supplies frameCount.
    cycleDuration = static_cast<i32>(static_cast<f32>(frameCount) * 33.333333f);
    motionDuration = cycleDuration;
    action = CasterAction::kHoldFish;
    RestartMotion();
    holdFirstFrame = true;
    if (NetworkGameRunning()) {
        // The other players must not wait for the motion: it is over at once.
        holdFirstFrame = false;
        // Must follow RestartMotion, which puts the current frame back to the first. The cycle is
        // 1 ms, so FrameFromTime is past the last frame after a single millisecond.
        currentFrame = lastFrame;
        cycleDuration = motionDuration = 1;
    }
}

void Caster::StartGesture() {
    action = CasterAction::kGesture;
    GestureState& g = gGesture;
    // Clears the previous gesture, then start, swing and last points all begin at the present aim,
    // so no movement is counted yet.
    g = GestureState{};
    g.startX = g.swingX = g.lastX = gCasterPrefs.aimX;
    g.startY = g.swingY = g.lastY = gCasterPrefs.aimY;
    gCasterHooks.SetLineReadout(0);
    if (side < 0 || side > 2) side = kSideCentre;
    reelOffset = ReelOffsetForRod();
    const i32 castTag = kSideBase[side] + castType;
    reelVariantFrame = gCasterAnim != nullptr ? gCasterAnim->GetTagFirstFrame(castTag + reelOffset) : 0;
    SetMotion(castTag + (view == 1 ? reelOffset : 0));
    cycleDuration = static_cast<i32>(CastPoseDuration(CastPoseIndex(side, castType)));
    motionDuration = cycleDuration;
    RestartMotion();
}

// Reads two named nodes of the pose shape. Without a loaded shape it returns false and writes
// neither point; a caller may pass null for a point it does not want.
bool Caster::GetRodPoints(Point3F* rodBase, Point3F* aimPoint) {
    if (rodShape == nullptr || rodShape->instance == nullptr) return false;
    Point3F aim{}, base{};
    rodShape->GetNodePosition(&aim, "Pole Box Two", probeBuffer != nullptr, probeBuffer);
    rodShape->GetNodePosition(&base, "Pole Box One", false, nullptr);
    if (action == CasterAction::kHoldFish || action == CasterAction::kPutFishAway) {
        // While a fish is held the base is moved a tenth further from the aim point: aim 0 and
        // base 10 on an axis give 11.
        base = Point3F{aim.x + (base.x - aim.x) * 1.1f, aim.y + (base.y - aim.y) * 1.1f,
                       aim.z + (base.z - aim.z) * 1.1f};
    }
    if (rodBase != nullptr) *rodBase = base;
    if (aimPoint != nullptr) *aimPoint = aim;
    return true;
}

Point3F Caster::GetFishHeadPoint() {
    if (rodShape == nullptr || rodShape->instance == nullptr) return position;
    Point3F head{};
    rodShape->GetNodePosition(&head, "FishHead", probeBuffer != nullptr, probeBuffer);
    return head;
}

// ---- commands -----------------------------------------------------------------------------

bool CreateCaster(i32 gender, i32 view, const FishingMedia& media) {
    // Refused before the preferences change, so a new gender or view cannot swap the motion file
    // in the middle of a cast.
    if (gCaster != nullptr && InCast(gCaster->action)) return false;
    // Values other than 0 and 1 mean "keep the preference"; Load passes 2 for both.
    const bool genderGiven = gender == 0 || gender == 1;
    const bool viewGiven = view == 0 || view == 1;
    if (genderGiven) gCasterPrefs.gender = gender;
    if (viewGiven) gCasterPrefs.view = view;
    // Without a lake only the preferences are stored, which counts as success; a later call on a
    // lake applies them.
    if (world::gLake == nullptr) return true;
    if (gCaster == nullptr) {
        // With no control panel, an explicit gender or view is only remembered; a call that gives
        // neither still makes the angler.
        if (!gCasterHooks.ControlPanelExists() && (genderGiven || viewGiven)) return true;
        gCaster = new Caster(media);
        gCaster->side = kSideCentre;
        gCaster->tag = MotionTag::kIdle;
    }
    Caster& c = *gCaster;
    c.gender = gCasterPrefs.gender;
    c.view = gCasterPrefs.view;
    OpenMotionVolumes();
    c.priority = Caster::kPriority;
    // The angler may already be in a list from an earlier call and must not be inserted twice.
    if (c.list == nullptr) c.InsertInList(&world::GameObjectList);
    // The file is loaded before SetMotion, because a new file brings its own frame numbers for the
    // same tag, and the shapes are made before CasterShape is asked for one. A failed load still
    // leaves an angler, with an empty motion.
    LoadCasterAnim(MotionFileName(c.gender, c.view));
    FillCasterShapes();
    SetCastType(gCasterPrefs.castType);
    c.SetMotion(c.tag);
    c.RestartMotion();
    if (c.rodShape == nullptr) c.rodShape = CasterShape(ReelPoseIndex(1, 2));
    return true;
}

void DestroyCaster(bool freeMotion) {
    ShowChildWindows();
    // If the animation is kept, the next CreateCaster with the same motion file finds it loaded
    // and keeps its textures too.
    if (freeMotion && gCasterAnim != nullptr) FreeCasterAnim();
    delete gCaster;
    gCaster = nullptr;
}

void SetCastType(i32 type) {
    if (type < 0 || type >= kCastTypeCount) return;
    gCasterPrefs.castType = type;
    // Compared before the new type is stored. The hook at the end thus runs only for a real
    // change, and a hook that sets the same type again does not recurse.
    const bool changed = gCaster != nullptr && gCaster->castType != type;
    if (gCaster != nullptr) {
        gCaster->castType = type;
        gCaster->castRange = kCastRanges[type];
    }
    for (i32 t = 0; t < kCastTypeCount; ++t) CheckCommandItem(CommandId::kFirstCast + static_cast<u32>(t), t == type);
    if (changed) gCasterHooks.SelectCastType(type);
}

void SetCasterAction(i32 action) {
    Caster* c = gCaster;
    if (c == nullptr) return;
    switch (action) {
    case CasterAction::kIdle: c->GoIdle(); break;
    case CasterAction::kCast: c->StartCast(); break;
    case CasterAction::kReeling: c->StartReeling(); break;
    case CasterAction::kGesture: c->StartGesture(); break;
    case CasterAction::kHoldFish: c->StartHoldFish(); break;
    // Other actions only change the state; the motion and its timing run on.
    default: c->action = action; break;
    }
}

i32 GetCameraView() {
    if (gCaster == nullptr) return gCasterPrefs.view;
    // Holding a fish overrides the angler's own view; 2 is the holding entry of the quad scale,
    // offset and rotation tables.
    if (gCaster->action == CasterAction::kHoldFish || gCaster->action == CasterAction::kPutFishAway) return 2;
    return gCaster->view;
}

void SetViewAngle(f32 angle) { gCasterPrefs.bodyTurn = angle; }

// The turn is stored as given and wrapped only on reading.
f32 GetViewAngle() { return WrapPi(gCasterPrefs.bodyTurn); }

void SetAimPoint(i32 x, i32 y, i32 mode) {
    CasterPrefs& p = gCasterPrefs;
    // A mode of -1 keeps the present one. In mode 0 the given point is used; in any other it is
    // ignored and the joystick is read instead.
    if (mode != -1) p.aimMode = mode;
    if (p.aimMode == 0) {
        p.aimX = x;
        p.aimY = y;
        return;
    }
    i32 jx = 0, jy = 0;
    gCasterHooks.JoystickAxes(&jx, &jy);
    // A full 65536 of axis travel spans 320 across and 240 down, so an axis value of 32768 gives x
    // 160 or y 120.
    p.aimX = static_cast<i32>(static_cast<f64>(jx) / 65536.0 * 320.0);
    p.aimY = static_cast<i32>(static_cast<f64>(jy) / 65536.0 * 240.0);
}

// ---- child windows ------------------------------------------------------------------------

namespace {
constexpr char kHiddenMark[] = "Caster";
}

// The game area (the 3D view) is a child of the main window as well; it
// stays, or the cast would show an empty frame.
void HideChildWindows() {
    if (gApp.mainWindow == nullptr) return;
    for (win::HWND w = win::GetWindow(gApp.mainWindow, win::GW_CHILD); w != nullptr;
         w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        // Windows already hidden get no mark, so ShowChildWindows does not bring up one that was
        // hidden for another reason. A second call while hidden changes nothing, and the earlier
        // marks stay.
        if (w == gMainWindow.childWindow || !win::IsWindowVisible(w)) continue;
        win::SetPropA(w, kHiddenMark, reinterpret_cast<win::HANDLE>(1));
        win::ShowWindow(w, win::SW_HIDE);
    }
}

void ShowChildWindows() {
    if (gApp.mainWindow == nullptr) return;
    for (win::HWND w = win::GetWindow(gApp.mainWindow, win::GW_CHILD); w != nullptr;
         w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        if (win::GetPropA(w, kHiddenMark) == nullptr) continue;
        // The mark goes with the showing, so a later call does not reveal a window that has since
        // been hidden by something else.
        win::RemovePropA(w, kHiddenMark);
        win::ShowWindow(w, win::SW_SHOW);
        win::InvalidateRect(w, nullptr, 1);
        // Paints the window at once instead of waiting for the message loop.
        win::UpdateWindow(w);
    }
}

// ---- saved games --------------------------------------------------------------------------

bool Caster::Save(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    // The preference stands in when there is no angler. Version, then the 16-bit type, is the
    // order Load reads.
    const i16 type = static_cast<i16>(gCaster != nullptr ? gCaster->castType : gCasterPrefs.castType);
    return stream->WriteValue(kSaveVersion) && stream->WriteValue(type);
}

bool Caster::Load(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    u32 version = 0;
    i16 type = 0;
    // Only version 1 has ever been written.
    if (!(stream->ReadValue(&version) && stream->ReadValue(&type))) return false;
    // Keeps the preferred gender and view. If this is refused during a cast, the type below is
    // still applied.
    CreateCaster(2, 2);
    // SetCastType ignores a type out of range, which would leave the old one in place, so the
    // default is chosen here.
    SetCastType(type >= 0 && type < kCastTypeCount ? type : kDefaultCastType);
    return true;
}

// ---- hooks --------------------------------------------------------------------------------

void ResetCasterStateForTesting() {
    gMotionVolumesOpen = false;
    ResetCasterAnimForTesting();
}

void FollowReelPose(i32 height, i32 sweep) {
    Caster* c = gCaster;
    // Called at other times it must not replace a cast, idle or holding motion.
    if (c == nullptr || (c->action != CasterAction::kReeling && c->action != CasterAction::kFighting)) return;
    const i32 reelTag = MotionTag::kReelFirst + 5 * height + sweep;
    if (reelTag == c->tag) return;
    // Keeps the place within the turn of the reel when the rod moves: 4 frames into the old pose
    // continue 4 frames into the new one, and 12 frames into a 10-frame pose become 9. The
    // stopwatch and cycle run on. It is worked out before SetMotion replaces firstFrame.
    const i32 into = c->currentFrame - c->firstFrame;
    c->SetMotion(reelTag);
    c->currentFrame = c->firstFrame + std::clamp(into, 0, std::max(c->frameCount - 1, 0));
}

}  // namespace fishing
