// The rod's frame: line pay-out while the lure flies and swims, the reel and
// the drag, the rod's height and sweep under the pointer and the joystick,
// the bend, the fight with a hooked fish, the line strain and its parting.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "app/gamehooks.h"
#include "app/joystick.h"
#include "applib/gstext.h"
#include "applib/input.h"
#include "applib/sessionfacts.h"
#include "base/hooktable.h"
#include "base/random.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingmedia.h"
#include "fishing/lure.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "world/mainbuffer.h"
#include "world/water.h"

namespace fishing {

// Runs the rod once per frame. Update measures the frame time and takes one of three paths: no
// lure out, a lure without a fish, or a fish on. With a fish on, the pointer or joystick sets the
// rod's pose first, then the rod is aimed and bent, and only then does FightFish work out pull and
// slack from the new tip. UpdateStrain comes last because it turns that tension into
// strainCounter, which decides when the line parts and LoseFish ends the fight.
RodHooks gRodHooks;
KV_HOOK_TABLE(RodHooks, gRodHooks, GenericText);

namespace {

constexpr f32 kPi = std::numbers::pi_v<f32>;
constexpr f32 kMaxFrameTime = 0.1f;
// The line stiffens as it stretches: a stretch s pulls k * s * (1 + 1.25 s), so 0.4 m gives 0.6 k
// instead of 0.4 k.
constexpr f32 kStiffnessStretch = 1.25f;
constexpr f32 kMiddleMark = 0.47619048f;
// Below 40 the counter measures strain; from 40 on it times the parted line, one count a frame,
// until the fight is ended at 60.
constexpr i32 kPartedCount = 40, kPartedEnd = 60;
constexpr u32 kLureAboveWater = 0x10;
// The first mouse button pressed, double-clicked or held.
constexpr u32 kReelButtons = GSBUTTON_PRESSED | GSBUTTON_DOUBLE | GSBUTTON_HELD;
constexpr i32 kFightMusicSound = 1000;
constexpr i32 kLineSnapSound = 3199;
constexpr i32 kStrainSoundBase = 3189;
constexpr i32 kCasterReeling = 7, kCasterFighting = 8;

// Milliseconds between strain sounds, indexed by strain level; the sounds come faster as the line
// nears parting.
constexpr i32 kStrainIntervals[40] = {950, 900, 850, 800, 750, 700, 650, 600, 550, 500, 450, 400, 350, 300,
                                      250, 250, 200, 200, 200, 175, 175, 175, 150, 150, 150, 125, 125, 125,
                                      125, 125, 100, 100, 100, 75,  75,  50,  50,  50,  50,  50};
// Variant 0 is silent, so the first five levels make no sound; the others select sound ids 3190 to
// 3196.
constexpr i32 kStrainVariants[40] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3,
                                     3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7};

Point3F Sub(const Point3F& a, const Point3F& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
f32 Dot(const Point3F& a, const Point3F& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
f32 Length(const Point3F& v) { return std::sqrt(Dot(v, v)); }
f32 Distance(const Point3F& a, const Point3F& b) { return Length(Sub(a, b)); }

// Brings an angle into -pi .. pi, so 4.0 becomes about -2.28.
f32 WrapAngle(f32 a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// A lure object alone is not enough: it must also be in GameObjectList. Update relies on this test
// before it uses gLure without a null check.
bool LureOut() { return gLure != nullptr && gLure->list == &world::GameObjectList; }

bool Reeling(bool orFighting) {
    if (gCaster == nullptr) return false;
    const bool acting = gCaster->action == kCasterReeling || (orFighting && gCaster->action == kCasterFighting);
    return acting && (gInput.left & kReelButtons) != 0;
}

i32 ReelSound() { return gPoleSettings.type == 0 ? 3105 : 3104; }
i32 DragSound() { return gPoleSettings.type == 0 ? 3109 : 3102; }

void PlayReelSound() { PlaySoundEffect(ReelSound(), 0, 7, 0, -1, 0); }
void StopReelSound() {
    if (GSSound::IsPlaying(ReelSound()) != 0) GSSound::Stop(ReelSound());
}
void PlayDragSound() { PlaySoundEffect(DragSound(), 0, 4, 0, -1, 0); }

// The fish got away or the line parted: the fight music stops, the angler
// goes idle and the message shows.
void LoseFish(const Fish* fish, bool parted, const FishingMedia& media) {
    GSSound::Stop(kFightMusicSound);
    // The weight is copied before the angler's action changes, so the message needs nothing from
    // the fish afterwards. No fish gives 0, which the message shows as 1 lb.
    const i32 weight = fish != nullptr ? fish->weight : 0;
    SetCasterAction(0);
    gCasterHooks.UpdateSimPanelControls();
    media.PlayAmbientSound(1);
    const char* text = nullptr;
    // Only a parted line under 30 lb test uses the generic text; heavier lines and thrown hooks
    // take theirs from the text group. A missing group leaves the text null, which ends in the
    // reload notice.
    if (parted && gPoleSettings.lineTest < 30) {
        text = gRodHooks.GenericText(8);
    } else {
        const u32 group = FindTextGroup(1000000, '#', 18);
        if (group != 0) text = GetText(group + 2);
    }
    char message[256];
    FormatLostFishMessage(message, sizeof message, text, weight);
    gCasterHooks.ShowTimedText(message, -7777, -7778, 2500);
}

}  // namespace

void FormatLostFishMessage(char* out, u32 size, const char* text, i32 weightTenths) {
    if (out == nullptr || size == 0) return;
    const char* cut = text != nullptr ? std::strchr(text, '%') : nullptr;
    if (cut == nullptr) {
        std::snprintf(out, size, "%s", "Error: -Generic.gsv needs to be reloaded.");
        return;
    }
    // Whole pounds, rounded down: "Lost a % fish" with a weight of 57 gives "Lost a 5 lb fish".
    const i32 pounds = std::max(weightTenths / 10, 1);
    // The text goes in as an argument, not as the format, so a further '%' in it is printed as it
    // stands.
    std::snprintf(out, size, "%.*s%d lb%s", static_cast<int>(cut - text), text, pounds, cut + 1);
}

// ---- aiming -------------------------------------------------------------------------------

void Pole::AimRod() {
    Point3F base{}, aim{};
    // Without an angler or his rod points the last position and rotation stay, but the transform,
    // tip and line angle are still refreshed.
    if (gCaster != nullptr && gCaster->GetRodPoints(&base, &aim)) {
        position = base;
        const Point3F d = Sub(aim, base);
        // Heading 0 points along +y. A vertical rod has no heading, so it gets 0.
        rotation.z = (d.x == 0 && d.y == 0) ? 0.0f : std::atan2(-d.x, d.y);
        const f32 length = Length(d);
        const f32 ratio = length > 0 ? d.z / length : 0.0f;
        // Rounding can push the ratio just past 1 or -1, where asin has no result, so both ends
        // are limited.
        rotation.x = ratio > 1.0f ? kPi / 2 : std::asin(std::max(ratio, -1.0f));
    }
    // The order matters: the tip comes from the placed shape, and the line angle is measured at
    // the tip.
    UpdateTransform();
    UpdateTipPosition();
    UpdateLineAngle();
}

void Pole::UpdateTipPosition() {
    if (instance == nullptr) return;
    // The node boxes come from a probe draw of this rod: the box list holds
    // whatever shape was probed last, whose node of the same index lies
    // elsewhere (the angler's). Without a 3D view the tip is the rod's origin.
    GetNodePosition(&rodTip, "DummyTip", true, world::Main3DBuffer());
}

void Pole::UpdateLineAngle() {
    lineAngle = 0;
    if (gLure == nullptr) return;
    const Point3F toBase = Sub(position, rodTip), toLure = Sub(gLure->position, rodTip);
    const f32 a = Length(toBase), b = Length(toLure);
    if (!(a > 0 && b > 0)) return;
    const f32 c = std::clamp(Dot(toBase, toLure) / (a * b), -1.0f, 1.0f);
    // 0 when the line runs straight on from the rod, pi / 2 when it leaves at a right angle, pi
    // when it doubles back toward the hands.
    lineAngle = kPi - std::acos(c);
}

void Pole::PayOutToLure() {
    if (gLure == nullptr) return;
    lineOut = std::clamp(Distance(rodTip, gLure->position) + slack, 0.0f, kMaxLineOut);
}

void Pole::TrackSlack() {
    if (gLure == nullptr) return;
    const f32 d = Distance(rodTip, gLure->position);
    slack = lineOut - d;
    if (slack < 0) {
        // A free spool gives line up to the lure's distance. An engaged reel keeps lineOut short,
        // and the next frame turns that shortfall into tension or drag.
        if (!reelEngaged) lineOut = std::min(d, kMaxLineOut);
        slack = 0;
    }
}

// ---- the frame ----------------------------------------------------------------------------

void Pole::Update() {
    frameNow = frameWatch.Elapsed(false);
    // The limit keeps a long pause from reeling in a great length at once: at speed 1.8 a frame
    // takes at most 0.18 m.
    frameTime = std::min(static_cast<f32>(frameNow - framePrevious) * 0.001f, kMaxFrameTime);

    // The bend history is cleared here so that a later fight starts from a straight rod, and
    // framePrevious is still advanced before the early return.
    if (!LureOut()) {
        media.FFStartRampEffect();
        AimRod();
        SetAnimTime(0);
        std::fill(std::begin(bendHistory), std::end(bendHistory), 0.0f);
        framePrevious = frameNow;
        return;
    }

    if (hookedFish == nullptr) {
        tension = 0;
        AimRod();
        if ((gLure->eventBits & kLureAboveWater) == 0) {
            const f32 d = Distance(rodTip, gLure->position);
            slack = std::min(lineOut - d, lineOut);
            if (slack < 0.1f) {
                // A disengaged reel holds only 0.1, so the line runs out almost freely.
                const f32 limit = reelEngaged ? GetLineStrength() : 0.1f;
                // The stiffness grows with the square of the lure's speed. At speed 2, k is 9: a
                // shortfall of 0.5 m needs 4.5, and if the drag holds only 3, the line pays out
                // 0.5 - 3 / 9 = 0.17 m.
                const f32 k = gLure->speed * gLure->speed * 2.25f;
                tension = std::min(-k * slack, limit);
                // A lure at rest (no stiffness) pays out nothing.
                const f32 pay = -slack - (k < 0.000001f ? 0.0f : tension / k);
                if (pay > 0.1f) lineOut += pay;
                slack = 0;
                if (lineOut > kMaxLineOut) {
                    lineOut = kMaxLineOut;
                } else if (pay > 0.1f && reelEngaged) {
                    PlayDragSound();
                }
            }
        }
        if (Reeling(false)) {
            PlayReelSound();
            reelEngaged = 1;
            reeledThisFrame = gPoleSettings.reelSpeed * frameTime;
            // The line is never reeled in below a centimetre.
            lineOut = std::max(lineOut - reeledThisFrame, 0.01f);
        } else {
            reeledThisFrame = 0;
            StopReelSound();
        }
        ReadRodControl();
        AimRod();
        UpdateBend();
        // Slack is measured on both sides of FollowLine, so the value kept for the next frame
        // belongs to the lure's place after that call.
        TrackSlack();
        gLure->FollowLine();
        TrackSlack();
    } else {
        if (Reeling(true)) {
            PlayReelSound();
            reelEngaged = 1;
            // Uses the fish's own time step, as FightFish does for its velocity. lineOut is not
            // shortened here; FightFish takes the reeled length off.
            reeledThisFrame = FightReelSpeed() * (hookedFish != nullptr ? hookedFish->frameStep : 0.0f);
        } else {
            reeledThisFrame = 0;
            StopReelSound();
        }
        ReadRodControl();
        AimRod();
        UpdateBend();
        // Once the line has parted the fish is no longer pulled; UpdateStrain alone counts the
        // fight out.
        if (strainCounter < kPartedCount) FightFish();
        UpdateStrain();
    }

    const i32 lineTest = std::max(gPoleSettings.lineTest, 1);
    // The strongest feedback for this line: 14 lb test gives 61, so a tension of 7 plays at 30.
    // Any strain count plays the full 61.
    const i32 most = static_cast<i32>(static_cast<f32>(lineTest) * 1.5f + 40.0f);
    const i32 level = strainCounter != 0 ? most
                                         : static_cast<i32>(tension / static_cast<f32>(lineTest) *
                                                            static_cast<f32>(most));
    media.FFUpdateEngineEffect(level, 0, 1);
    framePrevious = frameNow;
}

f32 Pole::FightReelSpeed() const {
    f32 speed = gPoleSettings.reelSpeed;
    if (speed > 1.0f) {
        if (lineOut < 5.0f) speed -= 0.6f;
        else if (lineOut < 10.0f) speed -= 0.4f;
        else if (lineOut < 15.0f) speed -= 0.2f;
        // At speed 1.5 a line of 8 m reels at 1.1, while one of 4 m would drop to 0.9 and is held
        // at 1.0. Settings of 1.0 or less are not cut.
        speed = std::max(speed, 1.0f);
    }
    return speed;
}

// ---- rod control --------------------------------------------------------------------------

void Pole::ReadRodControl() {
    // Kept so that FightFish can tell whether the rod was moved this frame.
    previousHeight = rodHeight;
    previousSweep = rodSweep;
    i32 x = 0, y = 0;
    GetMousePosition(nullptr, &x, &y);
    const i32 dx = x - lastControlX, dy = y - lastControlY;
    rodFlick = 0;

    i16 now[2] = {0, 0}, before[2] = {0, 0};
    // The stick is read only while the pointer is within 10 of its resting place, so a moving
    // mouse takes precedence.
    if (std::abs(dx) <= 10 && std::abs(dy) <= 10 && ReadStickDeflection(now, before)) {
        // Five zones from -2 to 2: 100 gives 1 and 113 gives 2, which become sweeps 3 and 4.
        const auto xZone = [](i32 v) { return (v > 112) - (v < -112) - (v < -96) + (v > 96); };
        const auto yZone = [](i32 v) { return (v > 96) - (v < -96); };
        const i32 zx = xZone(now[0]), px = xZone(before[0]);
        // Only a change of zone sets the sweep, so a stick held still does not undo what the mouse
        // chose. Crossing two or more zones between readings is a flick.
        if (zx != px) {
            framesSinceMoved = 0;
            rodSweep = zx + 2;
            if (zx < px - 1) rodFlick |= 1;
            if (zx > px + 1) rodFlick |= 2;
        }
        const i32 zy = yZone(now[1]), py = yZone(before[1]);
        if (zy != py) {
            framesSinceMoved = 0;
            rodHeight = zy + 1;
            if (py > 0 && zy < 0) rodFlick |= 8;
            if (py < 0 && zy > 0) rodFlick |= 4;
        }
    }
    // A move of more than 10 steps the setting by one (within 0..top) and
    // takes the pointer as the new rest; one of more than 100 also flicks.
    const auto step = [this](i32 delta, i32& setting, i32 top, u32 flickDown, u32 flickUp, i32& rest, i32 at) {
        // The resting place is left alone here, so slow movement adds up: 4 a frame reaches 12 on
        // the third frame and then steps.
        if (delta >= -10 && delta <= 10) return;
        setting = std::clamp(setting + (delta < 0 ? -1 : 1), 0, top);
        framesSinceMoved = 0;
        if (delta < -100) rodFlick |= flickDown;
        if (delta > 100) rodFlick |= flickUp;
        rest = at;
    };
    step(dy, rodHeight, 2, 8, 4, lastControlY, y);
    step(dx, rodSweep, 4, 1, 2, lastControlX, x);
    ++framesSinceMoved;
    FollowReelPose(rodHeight, rodSweep);
}

// ---- bend ---------------------------------------------------------------------------------

void Pole::UpdateBend() {
    // Roll: the rod turns about its length so that it bends toward the line.
    const Point3F lure = gLure != nullptr ? gLure->position : position;
    const Point3F r = Sub(rodTip, position), l = Sub(lure, position);
    f32 roll = 0;
    if (l.x != 0 || l.y != 0) {
        const f32 g = std::sqrt(r.x * r.x + r.y * r.y);
        f32 angle = 0;
        if (g > 0) {
            // Square to the rod, in the upright plane through it: the direction of the rod's upper
            // side before any roll.
            const Point3F up{-r.z * r.x / g, -r.y * r.z / g, g};
            const f32 d = Dot(r, l);
            const f32 k = std::sqrt(std::max(Dot(r, r) * Dot(l, l) - d * d, 0.0f));
            if (k > 0) {
                const f32 rr = Dot(r, r);
                // Also square to the rod, but pointing away from the line. With the line straight
                // below the rod it matches up, and the roll is 0.
                const Point3F w{d / k * r.x - rr / k * l.x, d / k * r.y - rr / k * l.y, d / k * r.z - rr / k * l.z};
                const f32 lengths = Length(w) * Length(up);
                if (lengths > 0) angle = std::acos(std::clamp(Dot(w, up) / lengths, -1.0f, 1.0f));
            }
        }
        // acos gives only the size of the roll; the side the lure lies on gives its sign. Wrapping
        // keeps headings of 3.0 and -3.0 from counting as nearly a full turn apart.
        if (WrapAngle(rotation.z - std::atan2(-l.x, l.y)) > 0) angle = -angle;
        roll = angle;
    }
    rotation.y = roll;

    const f32 lineTest = static_cast<f32>(std::max(gPoleSettings.lineTest, 1));
    f32 bend = 0;
    if (hookedFish == nullptr) {
        // A tension of one fifth of the line test bends the rod fully: 2.8 on a 14 lb line gives
        // 1000.
        bend = reeledThisFrame > 0 ? 200.0f : std::max(tension * 5.0f / lineTest * 1000.0f, 150.0f);
        bend = std::min(bend, kBendDuration);
    } else {
        bend = tension * 5.0f / lineTest * 1000.0f;
        if (reeledThisFrame > 0) bend += 250.0f;
        bend = std::min(bend, kBendDuration);
        if (strainCounter < kPartedCount) {
            bend = std::max(bend, 200.0f);
            // The bend is averaged over 20 frames so the rod does not jerk: a jump from a steady
            // 200 to 1000 shows as 240 in the first frame. A parted line skips this.
            std::copy(std::begin(bendHistory) + 1, std::end(bendHistory), std::begin(bendHistory));
            bendHistory[19] = bend;
            f32 sum = 0;
            for (f32 v : bendHistory) sum += v;
            bend = sum * 0.05f;
        }
    }
    // A line running straight off the tip cannot bend the rod: at 30 degrees the limit is 500, and
    // from 90 degrees on it is the full bend.
    bend = std::min(bend, std::sin(std::min(lineAngle, kPi / 2)) * kBendDuration);
    SetAnimTime(bend);
    UpdateTransform();
    UpdateTipPosition();
}

// ---- the fight ----------------------------------------------------------------------------

f32 Pole::BreakThreshold() {
    const i32 skill = static_cast<i32>(gSession.player.skillLevel);
    f32 f = skill <= 0 ? 1.3f : (skill == 1 ? 1.2f : 1.0f);
    const f32 speed = gPoleSettings.reelSpeed;
    // A fast reel uses up the skill bonus: on Easy with 14 lb test the threshold is 18.2 at speed
    // 1.0 and 14 at speed 1.8.
    if (speed > 1.0f) f += (1.0f - f) * (speed - 1.0f) * 1.25f;
    return static_cast<f32>(gPoleSettings.lineTest) * f;
}

f32 Pole::DragLimit(f32 strength) const {
    // The angle adds at most an eighth, when the line doubles back: strength 10 becomes 11.25, or
    // 16.875 with the rod high.
    f32 limit = (lineAngle * 0.039788734f + 1.0f) * strength;
    if (rodHeight == 2) limit *= 1.5f;
    else if (rodHeight == 0) limit *= 0.5f;
    return limit;
}

// Needs a hooked fish. The starting position, extent and last frame's water height are saved
// first, because the velocity and the splash test compare them with the values after the pull.
void Pole::FightFish() {
    Fish* fish = hookedFish;
    const f32 k = fish->fishPull;
    const f32 fishTime = fish->frameStep;
    const Point3F startPosition = fish->position;
    const f32 startTop = fish->top;
    const f32 startMiddle = (fish->top + fish->bottom) * 0.5f;
    const f32 startWater = fishWaterHeight;

    f32 d = Distance(fish->position, rodTip);
    // Reeled line counts as stretch before it is taken off lineOut; this is how reeling raises the
    // pull.
    slack = lineOut - d - reeledThisFrame;

    f32 strength = reelEngaged ? GetLineStrength() : 0.0f;
    if (lineOut >= kMaxLineOut) {
        // The spool is empty: the line parts at once.
        strength *= 2;
        strainCounter = kPartedCount;
    }
    const f32 drag = DragLimit(strength);
    const f32 breaking = BreakThreshold();

    f32 pull = 0;
    if (!(slack > 0)) {
        pull = -(1.0f - kStiffnessStretch * slack) * k * slack;
        const bool steady = rodHeight == previousHeight && rodSweep == previousSweep;
        // The pull may pass the drag only when the drag is set above the breaking threshold, the
        // fish has stamina left and the rod was held still. Otherwise the drag caps it.
        const bool overDrag = drag > breaking && pull > drag && fish->stamina != 0 && steady;
        if (!overDrag) pull = std::min(pull, drag);
    }
    tension = pull;

    if (pull > 0 && d > 0) {
        const Point3F u{(fish->position.x - rodTip.x) / d, (fish->position.y - rodTip.y) / d,
                        (fish->position.z - rodTip.z) / d};
        f32 move = 0;
        if (startTop > startWater && rodTip.z - startWater >= lineOut) {
            // The fish hangs from the tip: the line takes all its stretch and the fish's weight.
            move = -slack;
            tension = static_cast<f32>(fish->weight) * 0.1f;
        } else if (k > 0) {
            // Solves 1.25 m * m + m = pull / k for the distance the fish is drawn in: a pull of
            // 0.6 k gives 0.4 m. When the drag has capped the pull, the stretch left over is paid
            // out as line below.
            move = (std::sqrt(kStiffnessStretch * pull * 4.0f / k + 1.0f) - 1.0f) * 0.5f / kStiffnessStretch;
        }
        fish->position.x -= u.x * move;
        fish->position.y -= u.y * move;
        fish->position.z -= u.z * move;
        d = Distance(fish->position, rodTip);
    }

    const f32 water = world::Water::GetHeightAt(position.x, position.y, lakeView);
    fishWaterHeight = water;
    fish->UpdateExtent();
    const f32 mark = fish->bottom + (fish->top - fish->bottom) * kMiddleMark;

    // A fish on a tight line is held down at the surface unless the line pulls straight up.
    if (water < mark && gFight.jumpPhase == 0 && pull != 0 && surfaceFlag && water < rodTip.z) {
        const f32 v = d > 0 ? (rodTip.z - fish->position.z) / d : 1.0f;
        f32 drop = mark - water;
        // The hold fades as the line nears vertical: the factor is 1 at 0.984, 0.5 at 0.996 and 0
        // straight up, so there is no jump at the limit.
        if (v > 0.984f) drop *= std::sqrt(std::max((1.0f - v) * 62.5f, 0.0f));
        fish->top -= drop;
        fish->bottom -= drop;
        fish->position.z -= drop;
        d = Distance(fish->position, rodTip);
    }
    surfaceFlag = mark < water;

    f32 share = 1.0f;
    if (fish->top <= water) {
        surfaceFlag = 1;
        if (fish->stamina == 0) tension = std::min(tension, breaking - 0.001f);
        // The share is how much of the line's movement replaces the fish's own velocity: 1 for a
        // spent fish, 0.6 at stamina 100, a fixed 0.25 above 250.
        share = fish->stamina > 250 ? 0.25f : std::max(1.0f - fish->stamina * 0.004f, 0.0f);
    } else if (fish->bottom >= water) {
        share = 1.0f;
    } else {
        // Here bottom is below the water and top above it, so the divisor is not zero. The tension
        // limit uses the true share, before it is raised to 0.25.
        share = (fish->top - water) / (fish->top - fish->bottom);
        if (fish->stamina == 0) tension = std::min(tension, static_cast<f32>(fish->weight) * share * 0.1f);
        share = std::max(share, 0.25f);
    }
    // A frame of no time (after a pause) gives no velocity.
    if (tension > 0 && fishTime > 0) {
        const Point3F moved = Sub(fish->position, startPosition);
        fish->velocity.x = moved.x / fishTime * share + fish->velocity.x * (1 - share);
        fish->velocity.y = moved.y / fishTime * share + fish->velocity.y * (1 - share);
        fish->velocity.z = moved.z / fishTime * share + fish->velocity.z * (1 - share);
    }

    slack = lineOut - d;
    if (slack < 0) {
        // Stretch that the pull did not take up leaves the spool as new line, up to the full 200
        // ft.
        lineOut = std::min(d, kMaxLineOut);
        if (slack < -0.01f && reelEngaged) PlayDragSound();
        slack = 0;
    }

    // The fish's own step is the fish manager's, once a frame: here its
    // transform only follows the pull.
    fish->UpdateTransform();
    if (slack > 0 && reeledThisFrame > 0) {
        // The reel takes in only loose line: with 0.03 m reeled and 0.01 m slack, lineOut drops by
        // 0.01.
        lineOut -= std::min(reeledThisFrame, slack);
        slack = lineOut - d;
    }
    // The line angle and the bend are measured to the lure, so it has to stay with the fish.
    if (gLure != nullptr) gLure->position = fish->position;

    if (lineOut <= rodTip.z - water && lineOut < kLandingDistance) fish->requestedState = FishState::kLanding;

    const f32 middle = (fish->top + fish->bottom) * 0.5f;
    // Before the first splash the gap counts as the largest possible, so that splash is not held
    // back.
    const u32 sinceSplash = fishSplashed ? frameNow - lastFishSplash : 0xFFFFFFFFu;
    i32 kind = -1;
    if (startMiddle < startWater && middle > water && sinceSplash >= 1000 && fish->velocity.z > 0.1f) kind = 0;
    if (startMiddle > startWater && middle < water && sinceSplash >= 250 && fish->velocity.z < -0.1f) kind = 1;
    if (kind >= 0) {
        media.PlayFishSplashSound(fish, kind);
        lastFishSplash = frameNow;
        fishSplashed = true;
        fish->SurfaceSplash();
    }

    // A slack line lets the fish throw the hook, from skill Medium on.
    if (gSession.player.skillLevel >= 1 && gFight.hooked) {
        // The first slack frame only starts the stopwatch. Any tension later restarts it, so the
        // three seconds must pass without a pull.
        if (tension == 0 && !slackTimerRunning) {
            slackTimerRunning = 1;
            slackWatch.Elapsed(true);
            return;
        }
        if (tension > 0) {
            slackWatch.Elapsed(true);
        } else if (slackTimerRunning && slackWatch.Elapsed(false) > 3000 && (GetRandom() & 0xFF) == 100) {
            slackWatch.Elapsed(true);
            LoseFish(fish, false, media);
        }
    }
}

// ---- strain -------------------------------------------------------------------------------

void Pole::StrainSoundStep(i32 level, i32* interval, i32* variant) {
    if (level < 0) level = 0;
    if (level >= 40) {
        *interval = 50;
        *variant = 7;
        return;
    }
    *interval = kStrainIntervals[level];
    *variant = kStrainVariants[level];
}

void Pole::PlayStrainSound(i32 level) {
    i32 interval = 0, variant = 0;
    StrainSoundStep(level, &interval, &variant);
    const u32 now = frameWatch.Elapsed(false);
    if (now < lastStrainSound + static_cast<u32>(interval) || variant == 0) return;
    // The previous step is silenced first, so strain sounds do not overlap.
    for (i32 id = 3190; id <= 3199; ++id) GSSound::Stop(id);
    PlaySoundEffect(kStrainSoundBase + variant, 1000, 0, 0, -1, 0);
    lastStrainSound = now;
    strainSoundPlayed = 1;
}

void Pole::UpdateStrain() {
    const f32 lineTest = static_cast<f32>(std::max(gPoleSettings.lineTest, 1));
    if (strainCounter < kPartedCount) {
        const f32 gauge = std::min(tension * 1000.0f / lineTest, 1000.0f);
        strainGauge[0] = strainGauge[1] = gauge;
        // Tension above the line test adds one count a frame and anything else takes one off, so
        // short peaks wear away and 40 net frames part the line.
        if (gFight.hooked && tension > lineTest) {
            ++strainCounter;
            PlayStrainSound(strainCounter);
        } else if (strainCounter != 0) {
            --strainCounter;
        }
        if (strainCounter != 0) {
            // While any strain is counted the gauge shows the count instead of the tension: 10
            // reads as 250.
            const f32 held = std::min(static_cast<f32>(strainCounter * 1000 / kPartedCount), 1000.0f);
            strainGauge[0] = strainGauge[1] = held;
        }
        return;
    }
    // Runs once per parting, since the counter moves past 40 just below. The same 30 lb limit as
    // in LoseFish decides whether the snap is heard.
    if (strainCounter == kPartedCount) {
        tension = 0;
        if (gPoleSettings.lineTest < 30) PlaySoundEffect(kLineSnapSound, 0, 0, 0, -1, 0);
        media.FFUpdateEngineEffect(0, 0, 1);
    }
    ++strainCounter;
    if (strainCounter >= kPartedEnd) {
        strainCounter = 0;
        LoseFish(hookedFish, true, media);
    }
}

}  // namespace fishing
