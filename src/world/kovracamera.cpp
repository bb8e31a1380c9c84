// The game camera's three views, the easing they share and its maker.
#include "world/kovracamera.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "app/gamehooks.h"
#include "app/shellsettings.h"
#include "base/hooktable.h"
#include "engine3d/buffer3d.h"
#include "world/detailoptions.h"
#include "world/lake.h"
#include "world/lakeview.h"
#include "world/view3d.h"
#include "world/water.h"

namespace world {

namespace {

// Drives the one game camera. Each frame tries the view on a hooked fish, then the view on the
// lure, and falls back on a preset pose by the angler or boat. The two special views share the
// pose, the easing rates and the special-view flag between frames, so a frame corrects the last
// pose instead of building a new one. Their result is tested against the angler, rod, boat and
// line, and when that test ends the view, the same frame passes on to the next one. Fishing
// objects are read through the hook table and water through the lake interface.
constexpr f32 kPi = std::numbers::pi_v<f32>;
constexpr f32 kTwoPi = 2.0f * kPi;
constexpr f32 kDegree = kPi / 180.0f;

// The fight view's limits.
constexpr f32 kFightBearingLag = 1.0471976f;      // 60 degrees
constexpr f32 kFightBearingDeadZone = 0.1745329f;  // 10 degrees
constexpr f32 kFightBearingRate = 0.3490659f;      // 20 degrees a second
constexpr f32 kFightPitchLag = 0.1256637f;         // 7.2 degrees
constexpr f32 kFightPitchDeadZone = 0.0490874f;    // 2.8125 degrees (and degrees a second)
constexpr f32 kFightHeadingLag = 0.2094395f;       // 12 degrees
constexpr f32 kFightHeadingDeadZone = 0.1570796f;  // 9 degrees
constexpr f32 kLevelPitchLimit = -0.1745329f;      // above the water the view looks down at least 10 degrees

// The lure view's limits.
constexpr f32 kOrbitRate = 0.1963495f;  // 11.25 degrees a second
constexpr f32 kOrbitLimit = kPi / 2.0f;
constexpr f32 kLureBearingLag = 45.0f * kDegree;
constexpr f32 kLurePitchLag = 12.0f * kDegree;
constexpr f32 kLureHeadingLag = 20.0f * kDegree;
constexpr f32 kLureDeadZone = 10.0f * kDegree;
constexpr f32 kSolidDistance = 6.0f;
constexpr f32 kMinLureDepth = 0.6096f;  // 2 ft

constexpr f32 kBottomClearance = 0.3048f;  // 1 ft
constexpr f32 kBoatClearance = 3.048f;     // 10 ft
constexpr f32 kSurfaceClearance = 0.15f;
constexpr u32 kLureAboveWaterBit = 16;

// Heading of the direction (dx, dy): a heading h faces (-sin h, cos h).
f32 HeadingOf(f32 dx, f32 dy) { return std::atan2(-dx, dy); }

// Guards the bearing and division steps: points straight above one another have no heading between
// them.
bool DiffersHorizontally(const Point3F& a, const Point3F& b) { return a.x != b.x || a.y != b.y; }

f32 Length(f32 x, f32 y, f32 z) { return std::sqrt(x * x + y * y + z * z); }

// The limit at the target prevents overshoot: 2.9 moved toward 3.0 by at most 0.25 gives 3.0, not
// 3.15.
f32 MoveToward(f32 value, f32 target, f32 most) {
    if (value < target) return std::min(value + most, target);
    return std::max(value - most, target);
}

// The pitch that looks from `from` at `to`; false when they coincide.
bool PitchTowards(const Point3F& from, const Point3F& to, f32* pitch) {
    // Looking down gives a negative pitch: from 3 above and 4 away, d is 5, dz / d is 0.6 and the
    // pitch about -0.64 radians. On a false return the caller's pitch is left untouched, and the
    // clamp keeps rounding from pushing asin out of its domain.
    const f32 dz = from.z - to.z;
    const f32 d = Length(from.x - to.x, from.y - to.y, dz);
    if (d <= 0.0f) return false;
    *pitch = -std::asin(std::clamp(dz / d, -1.0f, 1.0f));
    return true;
}

// The object the special views stand by: the angler, else the boat.
bool AnglerOrBoat(Point3F* position) {
    Point3F rotation;
    return gCameraHooks.Angler(position, &rotation) || gCameraHooks.Boat(position, &rotation);
}

f32 PreferredLureDistance() {
    return kLureViewDistances[std::clamp(gShellSettings.lureCamDistance, 0, 2)];
}

// Owns the camera; gKovraCamera is a plain pointer to the same object, so the two must be set and
// cleared together.
std::unique_ptr<KovraCamera> gOwned;

}  // namespace

// Heading 0 faces along +y, so the rows with a positive y offset stand in front of the followed
// object and their turn by pi looks back at it.
const CameraPreset kCameraPresets[4] = {
    {{0.0f, -4.6f, 2.37f}, {-0.1745329f, 0.0f, 0.0f}},
    {{0.0f, 0.0f, 1.504f}, {-0.1745329f, 0.0f, 0.0f}},
    {{0.0f, 4.6f, 2.37f}, {-0.226893f, 0.0f, kPi}},
    {{0.0f, 4.5f, 2.73f}, {-0.226893f, 0.0f, kPi}},
};
const f32 kLureViewDistances[3] = {1.5f, 3.0f, 6.0f};

CameraHooks gCameraHooks;
KV_HOOK_TABLE(CameraHooks, gCameraHooks, Angler, Boat, SetCameraAway, LureLanded, LureCastFlag,
              ClearLureCastFlag, LureEventBits, LureTouchedSolid, LurePosition, HookedFish, Rod);
KovraCamera* gKovraCamera = nullptr;

f32 AngleDifference(f32 a, f32 b) {
    // The remainder takes the short way round: 170 degrees against -170 is 340 apart and comes out
    // as -20.
    f32 d = std::remainder(a - b, kTwoPi);
    if (d < -kPi) d += kTwoPi;
    if (d > kPi) d -= kTwoPi;
    return d;
}

void WrapAngles(f32* a, f32* b, f32* c) {
    for (f32* angle : {a, b, c}) {
        // Infinity and NaN stay as they are, since no number of turns brings them into range.
        if (!std::isfinite(*angle)) continue;
        // Whole turns at once, then the last step by hand, so a far-off
        // angle takes no long loop and the result stays within the bounds.
        *angle = std::remainder(*angle, kTwoPi);
        while (*angle > kPi) *angle -= kTwoPi;
        while (*angle < -kPi) *angle += kTwoPi;
    }
}

f32 CameraLake::DepthAt(f32 x, f32 y) const { return GetDepthAt(x, y); }
f32 CameraLake::WaterLevel() const { return GameLakeView().WaterLevel(); }
f32 CameraLake::WaterHeightAt(f32 x, f32 y) const { return Water::GetHeightAt(x, y); }
void CameraLake::WaterHeightRange(f32* lowest, f32* highest) const { Water::GetHeightRange(lowest, highest); }
bool CameraLake::WaterTransparent() const { return IsWaterTransparencyOn(); }
bool CameraLake::ControlPanelHasInterface() const {
    return gAppScreenHooks.ControlPanelLoaded() && gAppScreenHooks.ControlPanelInterface() != nullptr;
}
bool CameraLake::NavigationMapOpen() const { return GameLakeView().NavigationMapUp(); }

const CameraLake& CurrentCameraLake() {
    // Built on first use, so the camera's default member initialiser can take its address whatever
    // the order of static construction.
    static const CameraLake lake;
    return lake;
}

KovraCamera::KovraCamera(i32 viewportWidth, i32 viewportHeight) : GS3DCamera(viewportWidth, viewportHeight) {
    viewWidth = 0.036f;
    viewHeight = 0.027f;
    nearPlane = 0.043456f;
    farPlane = 50000.0f;
    Apply();
}

void KovraCamera::RestartTimer() { timer_.Elapsed(true); }

void KovraCamera::Update() {
    // The timer counts milliseconds, so a reading of 20 becomes a step of 0.02 seconds; all rates
    // in the views are per second.
    frameStep = static_cast<f32>(timer_.Elapsed(true)) * 0.001f;
    RunFrame();
}

void KovraCamera::RunFrame() {
    if (frozen != 0) return;
    if (lake->NavigationMapOpen()) return;
    // The fight view must be asked first, because the lure view's conditions can hold with a fish
    // on the line too. A fight view that ends clears the cast flag, which the lure view also
    // requires, so that frame goes to the follow view.
    if (FightView()) return;
    if (LureView()) return;
    FollowView();
}

bool KovraCamera::FollowView() {
    gCameraHooks.SetCameraAway(false);
    if (frozen != 0) return true;
    Point3F objectPosition, objectRotation, boatPosition, boatRotation;
    const bool boat = gCameraHooks.Boat(&boatPosition, &boatRotation);
    if (!gCameraHooks.Angler(&objectPosition, &objectRotation)) {
        if (!boat) return true;
        objectPosition = boatPosition;
        objectRotation = boatRotation;
    }
    i32 view = gAppFishingHooks.GetCameraView();
    if (view < 0 || view > 2) view = 0;
    if (view == 2 && !lake->ControlPanelHasInterface()) view = 3;
    position = objectPosition;
    rotation = objectRotation;
    // The first person view keeps the object's full tilt and bob; the others are steadied here.
    if (view != 1) {
        // Level, and at a height that does not bob with the boat.
        rotation.x = 0.0f;
        rotation.y = 0.0f;
        // Takes out the boat's height above the water level: a boat riding 0.2 high lowers the
        // camera by 0.2. When the boat itself is followed, the result is the water level exactly.
        if (boat) position.z += lake->WaterLevel() - boatPosition.z;
    }
    UpdateTransform();
    // The presets give their offset in the followed object's axes, so the transform is updated
    // before the move and the preset's turn comes after it.
    Move(kCameraPresets[view].offset);
    Rotate(kCameraPresets[view].rotation);
    UpdateTransform();
    return true;
}

// The result is added to the value by the caller and has the opposite sign to delta, or is zero.
// All lags, zones and deltas must share one unit, and the caller must keep a separate rate for
// each value it eases.
f32 LazyFollow(f32* rate, f32 maxLag, f32 deadZone, f32 maxRate, f32 delta, f32 step) {
    f32& r = *rate;
    // From rest the rate reaches maxRate after half a second.
    r = std::min(r + 2.0f * maxRate * step, maxRate);
    if (delta > deadZone) {
        f32 excess = 0.0f;
        if (delta > maxLag) {
            // With a lag of 70 degrees and a limit of 60, the excess is -10. At 20 degrees a
            // second and a 0.05 second step another -1 is added, so the lag falls to 59 in one
            // frame.
            excess = maxLag - delta;
            delta = maxLag;
        }
        return excess - std::min(r * step, delta);
    }
    if (delta < -deadZone) {
        f32 excess = 0.0f;
        if (delta < -maxLag) {
            excess = -maxLag - delta;
            delta = -maxLag;
        }
        return excess + std::min(r * step, -delta);
    }
    // Inside the dead zone the value coasts on the falling rate until the lag is down to half the
    // zone, then the rate is zeroed. With a zone of 10 degrees, coasting stops at 5, which avoids
    // a jerk at the zone's edge.
    r = std::max(r - 2.0f * maxRate * step, 0.0f);
    const f32 s = r * step;
    if (delta > deadZone / 2.0f && s < delta) return -s;
    if (delta < -deadZone / 2.0f && s < -delta) return s;
    r = 0.0f;
    return 0.0f;
}

f32 KovraCamera::EaseStep(f32* rate, f32 maxLag, f32 deadZone, f32 maxRate, f32 delta) const {
    return LazyFollow(rate, maxLag, deadZone, maxRate, delta, frameStep);
}

bool KovraCamera::FightView() {
    // A refusal here comes before any camera state is changed, so the lure view can carry on from
    // the same pose.
    HookedFishView fish;
    if (gShellSettings.lureCamOff || !gCameraHooks.LureLanded() || !gCameraHooks.HookedFish(&fish) ||
        !gCameraHooks.LureCastFlag())
        return false;
    Point3F a;
    if (!AnglerOrBoat(&a)) return false;
    specialViewActive = 1;
    const Point3F f = fish.position;
    const f32 step = frameStep;

    if (DiffersHorizontally(f, a)) {
        // Angler to fish turned by pi is the direction from the fish back to the angler, so the
        // camera is drawn to the angler's side of the fish. The sum may pass pi; AngleDifference
        // wraps it.
        const f32 target = HeadingOf(f.x - a.x, f.y - a.y) + kPi;
        const f32 cx = position.x - f.x, cy = position.y - f.y;
        const f32 current = HeadingOf(cx, cy);
        const f32 distance = std::sqrt(cx * cx + cy * cy);
        const f32 bearingChange = EaseStep(&bearingRate, kFightBearingLag, kFightBearingDeadZone, kFightBearingRate,
                                           AngleDifference(current, target));
        const f32 bearing = current + bearingChange;
        const f32 pounds = static_cast<f32>(fish.weight) * 0.1f;
        // The wanted distance grows by at most 0.4 a second but drops at once to the limit set by
        // the weight. A fish of 18 pounds gives 3 metres; below 15 pounds the limit is 2.5 and
        // above 21 it is 3.5.
        specialDistance = std::min(specialDistance + 0.4f * step, std::clamp(pounds / 6.0f, 2.5f, 3.5f));
        specialHeight = std::min(specialHeight + 0.1f * step, 1.0f);
        const f32 distanceChange = EaseStep(&distanceRate, 0.5f, 0.05f, 0.05f, distance - specialDistance);
        // With both changes zero the camera holds its place while the fish moves about within the
        // dead zones.
        if (bearingChange != 0.0f || distanceChange != 0.0f) {
            position.x = f.x - std::sin(bearing) * (distance + distanceChange);
            position.y = f.y + std::cos(bearing) * (distance + distanceChange);
        }
    }
    position.z += EaseStep(&heightRate, 0.25f, 0.05f, 0.05f, position.z - (f.z + specialHeight));

    f32 lowest = 0, highest = 0;
    lake->WaterHeightRange(&lowest, &highest);
    const f32 w = lake->WaterHeightAt(f.x, f.y);
    // With transparent water the fish counts as under once its highest point is below the surface;
    // otherwise its middle decides.
    const bool transparent = lake->WaterTransparent();
    const bool fishUnder =
        (transparent && fish.top < w) || (!transparent && (fish.top + fish.bottom) * 0.5f < w);
    // The counter keeps the camera from flipping through the surface with a splashing fish. Once
    // the fish is out, the count runs from 1 to 15 and back to 0, so the camera stays above for at
    // least 16 frames, even if the fish dives at once.
    if (fishUnder && aboveWaterCounter == 0) {
        position.z = std::min(position.z, lowest - kSurfaceClearance);
    } else {
        if (++aboveWaterCounter > 15) aboveWaterCounter = 0;
        position.z = std::max(position.z, highest + kSurfaceClearance);
    }
    // Applied after the surface rule so that the bottom wins in shallow water. With the level at
    // 100 and a depth of 4, the camera stays at 96.3048 or higher.
    position.z = std::max(position.z, lake->WaterLevel() - lake->DepthAt(position.x, position.y) + kBottomClearance);

    f32 pitchTarget = 0;
    if (PitchTowards(position, f, &pitchTarget))
        rotation.x += EaseStep(&pitchRate, kFightPitchLag, kFightPitchDeadZone, kFightPitchDeadZone,
                               AngleDifference(rotation.x, pitchTarget));
    // Runs after the easing, so the downward tilt holds from the first frame above the water.
    if (position.z > w) rotation.x = std::min(rotation.x, kLevelPitchLimit);
    rotation.y = 0.0f;

    f32 headingChange = 0.0f;
    if (DiffersHorizontally(position, f)) {
        const f32 target = HeadingOf(f.x - position.x, f.y - position.y);
        headingChange = EaseStep(&headingRate, kFightHeadingLag, kFightHeadingDeadZone, kFightBearingRate,
                                 AngleDifference(rotation.z, target));
        rotation.z += headingChange;
    }
    WrapAngles(&rotation.x, &rotation.y, &rotation.z);
    if (SpecialViewEnds()) {
        // Takes back this frame's heading step before the false return sends RunFrame on to the
        // next view.
        rotation.z -= headingChange;
        UpdateTransform();
        return false;
    }
    UpdateTransform();
    gCameraHooks.SetCameraAway(true);
    return true;
}

bool KovraCamera::LureView() {
    Point3F l, a;
    // The above-water bit only blocks a start: once a special view is active it is no longer
    // looked at. LurePosition must come before DepthAt, which uses the point it fills in.
    const bool runs = !gShellSettings.lureCamOff && gCameraHooks.LureLanded() && gCameraHooks.LureCastFlag() &&
                      (specialViewActive != 0 || (gCameraHooks.LureEventBits() & kLureAboveWaterBit) == 0) &&
                      gCameraHooks.LurePosition(&l) && lake->DepthAt(l.x, l.y) >= kMinLureDepth &&
                      AnglerOrBoat(&a);
    if (!runs) {
        // Makes the next start place the camera afresh instead of easing over from an old pose.
        lureViewFirstFrame = true;
        aboveWaterCounter = 0;
        return false;
    }
    specialViewActive = 1;
    const f32 step = frameStep;
    const f32 preferred = PreferredLureDistance();

    if (lureViewFirstFrame) {
        lureViewFirstFrame = false;
        bearingRate = distanceRate = heightRate = pitchRate = headingRate = 0.0f;
        specialDistance = preferred;
        orbitOffset = 0.0f;
        specialHeight = 0.25f;
        // Places the camera on the line from lure to angler: with the angler 3 and 4 away and a
        // preferred distance of 3, it stands 1.8 and 2.4 from the lure. If the angler is straight
        // above, x, y and heading keep their last values.
        if (DiffersHorizontally(a, l)) {
            const f32 dx = a.x - l.x, dy = a.y - l.y;
            const f32 d = std::sqrt(dx * dx + dy * dy);
            position.x = l.x + dx / d * preferred;
            position.y = l.y + dy / d * preferred;
            rotation.z = HeadingOf(-dx, -dy);
        }
        position.z = l.z + 0.25f;
        PitchTowards(position, l, &rotation.x);
        rotation.y = 0.0f;
    }

    const bool solid = gCameraHooks.LureTouchedSolid();
    // While the lure touches something solid, the camera swings up to 90 degrees round it, backs
    // off toward 6 metres and climbs to 1 metre above it. At 11.25 degrees a second the full swing
    // takes 8 seconds; once free, the same steps run back.
    if (!solid) {
        orbitOffset = std::max(orbitOffset - kOrbitRate * step, 0.0f);
        specialDistance = MoveToward(specialDistance, preferred, 0.25f * step);
        specialHeight = std::max(specialHeight - 0.1f * step, 0.25f);
    } else {
        orbitOffset = std::min(orbitOffset + kOrbitRate * step, kOrbitLimit);
        specialDistance = MoveToward(specialDistance, kSolidDistance, 0.25f * step);
        specialHeight = std::min(specialHeight + 0.1f * step, 1.0f);
    }

    f32 bearingChange = 0.0f, distanceChange = 0.0f, heightChange = 0.0f;
    if (DiffersHorizontally(a, l)) {
        const f32 target = HeadingOf(a.x - l.x, a.y - l.y) + orbitOffset;
        const f32 cx = position.x - l.x, cy = position.y - l.y;
        const f32 current = HeadingOf(cx, cy);
        const f32 distance = std::sqrt(cx * cx + cy * cy);
        bearingChange =
            EaseStep(&bearingRate, kLureBearingLag, kLureDeadZone, kOrbitRate, AngleDifference(current, target));
        // Limit and dead zone scale with the wanted distance: at 3 metres the camera is left alone
        // between 1.5 and 4.5 metres and pulled back beyond 4.6.
        distanceChange = EaseStep(&distanceRate, 0.5333333f * specialDistance, 0.5f * specialDistance, 0.25f,
                                  distance - specialDistance);
        if (bearingChange != 0.0f || distanceChange != 0.0f) {
            const f32 bearing = current + bearingChange;
            position.x = l.x - std::sin(bearing) * (distance + distanceChange);
            position.y = l.y + std::cos(bearing) * (distance + distanceChange);
        }
        heightChange = EaseStep(&heightRate, 0.1f * specialDistance, 0.0666667f * specialDistance, 0.1f,
                                position.z - (l.z + specialHeight));
        position.z += heightChange;
    }
    // Taken before the height limits below, so being held off the surface or bottom does not count
    // as moving.
    const bool still = bearingChange == 0.0f && distanceChange == 0.0f && heightChange == 0.0f;

    // Under the surface, clear of the bottom.
    const f32 level = lake->WaterLevel();
    position.z = std::min(position.z, level - 0.05f);
    // The bottom comes last and wins: where the water under the camera is shallower than about
    // 0.35, this lifts it above the limit just set.
    position.z = std::max(position.z, level - lake->DepthAt(position.x, position.y) + kBottomClearance);

    f32 pitchTarget = 0;
    if (PitchTowards(position, l, &pitchTarget)) {
        // A moving camera gets no dead zone, so it keeps turning to the lure; a still one lets the
        // lure drift 10 degrees before it follows.
        const f32 deadZone = still || solid ? kLureDeadZone : 0.0f;
        rotation.x +=
            EaseStep(&pitchRate, kLurePitchLag, deadZone, kOrbitRate, AngleDifference(rotation.x, pitchTarget));
    }
    rotation.y = 0.0f;

    const bool headingKnown = DiffersHorizontally(position, l);
    const f32 headingTarget = headingKnown ? HeadingOf(l.x - position.x, l.y - position.y) : rotation.z;
    if (headingKnown) {
        // During the swing round a solid object the heading is set outright, since easing would
        // trail behind the orbit.
        if (solid && bearingChange != 0.0f) {
            rotation.z = headingTarget;
        } else {
            const f32 deadZone = still || (solid && bearingChange == 0.0f) ? kLureDeadZone : 0.0f;
            rotation.z += EaseStep(&headingRate, kLureHeadingLag, deadZone, kOrbitRate,
                                   AngleDifference(rotation.z, headingTarget));
        }
    }
    WrapAngles(&rotation.x, &rotation.y, &rotation.z);
    if (SpecialViewEnds()) {
        rotation.z = headingTarget;
        UpdateTransform();
        return false;
    }
    UpdateTransform();
    gCameraHooks.SetCameraAway(true);
    return true;
}

// Each test applies only when its object is present, so without angler, rod and boat the view goes
// on. Call it after position and rotation are final for the frame, as it judges that pose.
bool KovraCamera::SpecialViewEnds() {
    const f32 p = rotation.x, h = rotation.z;
    const Point3F view{-std::sin(h) * std::cos(p), std::cos(h) * std::cos(p), std::sin(p)};
    const f32 cos45 = std::cos(kPi / 4.0f);
    // At least 45 degrees between the view and the direction to the point;
    // a point at the camera itself counts as in view.
    const auto outOfView = [&](const Point3F& at) {
        const Point3F d{at.x - position.x, at.y - position.y, at.z - position.z};
        const f32 length = Length(d.x, d.y, d.z);
        if (length <= 0.0f) return false;
        // Comparing with cos45 times the length avoids a division; view has length 1, so the left
        // side is length times the cosine of the angle.
        return view.x * d.x + view.y * d.y + view.z * d.z <= cos45 * length;
    };
    Point3F angler, anglerRotation, boat, boatRotation;
    RodView rod;
    bool goesOn = true;
    if (gCameraHooks.Angler(&angler, &anglerRotation)) goesOn = goesOn && outOfView(angler);
    const bool hasRod = gCameraHooks.Rod(&rod);
    if (hasRod) goesOn = goesOn && outOfView(rod.position);
    if (gCameraHooks.Boat(&boat, &boatRotation))
        goesOn = goesOn && Length(position.x - boat.x, position.y - boat.y, position.z - boat.z) >= kBoatClearance;
    // With the rod tip 2 metres above the water level, the view ends once less than 2 metres of
    // line are out.
    if (hasRod) goesOn = goesOn && rod.tipHeight - lake->WaterLevel() <= rod.lineOut;
    if (goesOn) return false;
    specialViewActive = 0;
    gCameraHooks.ClearLureCastFlag();
    return true;
}

bool CreateGameCamera(GS3DBuffer* buffer) {
    if (gKovraCamera == nullptr) {
        // The buffer's size is read only when the camera is made; later calls just restart the
        // timer.
        const i32 width = buffer != nullptr ? buffer->width : 0;
        const i32 height = buffer != nullptr ? buffer->height : 0;
        gOwned = std::make_unique<KovraCamera>(width, height);
        gKovraCamera = gOwned.get();
    }
    gKovraCamera->RestartTimer();
    return gKovraCamera != nullptr;
}

void DestroyGameCameraForTesting() {
    gOwned.reset();
    gKovraCamera = nullptr;
}

void LakeParts::UpdateCamera() const {
    if (gKovraCamera != nullptr) gKovraCamera->Update();
}

namespace {

class GameMaker final : public ViewCameraMaker {
public:
    // Hands out the shared camera, which stays owned by gOwned.
    GS3DCamera* MakeCamera(GS3DBuffer* buffer) override { return CreateGameCamera(buffer) ? gKovraCamera : nullptr; }
};

}  // namespace

ViewCameraMaker& GameCameraMaker() {
    static GameMaker maker;
    return maker;
}

}  // namespace world
