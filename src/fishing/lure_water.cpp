// The lure in the water: its resting update with the event bits the fish
// read, the per-model sinking, diving, planing and bottom bumping, its
// attitude, and the line-following step with snags, frees and breaks.
#include <cmath>
#include <new>

#include "app/shellsettings.h"
#include "base/random.h"
#include "engine3d/shape.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingmedia.h"
#include "fishing/lure.h"
#include "fishing/lure_steps.h"
#include "fishing/lurecatalog.h"
#include "fishing/pole.h"
#include "fishing/transient.h"
#include "sound/soundstate.h"
#include "world/collision.h"
#include "world/lakeview.h"
#include "world/water.h"

namespace fishing {

namespace {

constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kHalfPi = kPi * 0.5f;
// As a target depth this means sinking on until the bottom or the line stops the lure.
constexpr f32 kDeep = 60.96f;
constexpr f32 kMaxLineOut = 60.96f;
constexpr i32 kReelingAction = 7;
constexpr i32 kSpinnerFamily = 5;

// In order the sink rate, dive factor, target depth and greatest dive depth, as
// ChooseLureWaterParams returns them.
struct ModelParams {
    f32 a, b, c, d;
};

// UpdateInWater takes the direction of the sink rate from the target depth, so a negative rate
// marks a lure that the scaling by line and trailer passes over, and 0 one that stays on the
// surface. A positive dive factor pulls the lure down when it is drawn along, a negative one lifts
// it.
ModelParams TableParams(i32 model, i32 size) {
    switch (model) {
    case 0: return {-1.0f, 4.0f, 0.0f, 1.8288f};
    case 1: return {-1.0f, 6.0f, 0.0f, 3.6576f};
    case 2: return {-0.5f, 6.0f, 0.0f, 6.096f};
    case 3: return {-0.5f, 6.0f, 1.524f, 6.096f};
    case 4: return {-0.5f, 3.0f, 1.524f, 60.96f};
    case 6:
    case 11: return {-1.0f, 4.0f, 0.0f, 1.2192f};
    case 5:
    case 7:
    case 8:
    case 9:
    case 15:
    case 16: return {0.0f, 0.0f, 0.0f, kDeep};
    case 10: return {0.3f, -7.0f, kDeep, kDeep};
    case 12:
    case 13: return {size == 0 ? 0.75f : (size == 1 ? 1.0f : 1.25f), -3.5f, kDeep, kDeep};
    default: return {1.0f, -3.5f, kDeep, kDeep};
    }
}

void PlaySound(i32 id, i32 flags) { PlaySoundEffect(id, 0, flags, 0, -1, 0); }

f32 Length(const Point3F& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Point3F Sub(const Point3F& a, const Point3F& b) { return Point3F{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3F Add(const Point3F& a, const Point3F& b) { return Point3F{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3F Scale(const Point3F& a, f32 s) { return Point3F{a.x * s, a.y * s, a.z * s}; }

bool Moved(const Point3F& a, const Point3F& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx >= 1e-12f || dy * dy >= 1e-12f || dz * dz >= 1e-12f;
}

// Moves the angle toward the target by at most 0.75 rad a second.
void TurnToward(f32* angle, f32 target, f32 dt) {
    // The difference is wrapped to half a turn either way, so the lure turns the short way round.
    // From 3.0 to -3.0 rad it is 6, wrapped to -0.28, and the angle goes up through pi instead of
    // back through 0.
    f32 diff = *angle - target;
    while (diff > kPi) diff -= 2.0f * kPi;
    while (diff < -kPi) diff += 2.0f * kPi;
    const f32 step = 0.75f * dt;
    if (std::fabs(diff) > step)
        *angle += diff > 0.0f ? -step : step;
    else
        *angle = target;
}

// The mud a lure raises on the bottom; false without its shape.
bool RaiseMud(const Lure& lure) {
    auto* mud = new (std::nothrow) TransientObject("mud01.qvx");
    if (mud == nullptr) return false;
    if (!mud->Live()) {
        delete mud;
        return false;
    }
    // An effect that keeps facing the camera would lose the heading set below.
    mud->objectFlags &= ~world::ObjectFlag::kFaceCamera;
    mud->duration *= 2.0f;  // half speed
    mud->minDetail = mud->maxDetail = 0;
    mud->position = lure.position;
    mud->rotation.z = lure.rotation.z + kPi;
    mud->UpdateTransform();
    return true;
}

// The line pays out to the lure's distance from the tip (at most 60.96 m);
// the reel sounds when more than 0.1 m went out.
void PayOutToDistance(const Lure& lure) {
    Pole* pole = gPole;
    // Needs a pole; FollowLine has checked for one. A lure nearer than the line already out leaves
    // line and slack alone.
    const f32 distance = Length(Sub(lure.position, pole->rodTip));
    if (distance <= pole->lineOut) return;
    const f32 before = pole->lineOut;
    pole->lineOut = distance < kMaxLineOut ? distance : kMaxLineOut;
    pole->slack = 0.0f;
    if (pole->lineOut - before > 0.1f) PlaySound(gPoleSettings.type == 0 ? 3109 : 3102, 4);
}

}  // namespace

// Starts from the model's row, lets a soft bait's rig replace parts of it, then scales the sink
// rate.
LureWaterParams ChooseLureWaterParams(const Lure& lure, i32 lineTest) {
    // The model indexes kLengths below, so a number outside the table counts as model 0.
    const i32 model = lure.model >= 0 && lure.model < kLureModelCount ? lure.model : 0;
    ModelParams p = TableParams(model, lure.size);
    if (lure.family == kSoftBaitFamily) {
        switch (lure.rig) {
        case 1:
        case 6:
            p.a = model == 16 ? 0.0556f : 0.1667f;
            p.c = model == 16 ? 0.9144f : 1.8288f;
            break;
        // Rigs 2 to 5 replace all but the greatest dive depth; rigs 1 and 6 above change only the
        // sink rate and the target depth.
        case 2: p = {0.5f, -1.5f, kDeep, p.d}; break;
        case 3:
        case 4:
        case 5: p = {1.0f, -1.0f, kDeep, p.d}; break;
        default: break;
        }
    }
    if (p.a > 0.0f) {
        const i32* lengths = LureCatalog::kLengths[model];
        if (lengths[0] != lengths[2] && lure.size < 2) p.a *= lure.size == 0 ? 0.9f : 0.8f;
        // A line test of 12 is neutral and each step above it takes off 1 percent. At 20 a rate of
        // 1.0 becomes 0.92, and a trailer brings that to 0.69.
        p.a *= 1.0f - static_cast<f32>(lineTest - 12) * 0.01f;
        if (lure.trailer != 0) p.a *= 0.75f;
    }
    return {p.a, p.b, p.c, p.d};
}

// ---- the resting update ------------------------------------------------------------------

void UpdateLureResting(Lure* lure) {
    // Update has already set the frame time and water height and checked the pole.
    const f32 dt = gLureState.frameTime;
    const f32 water = gLureState.waterHeight;
    if (lure->retrieveReady == 0 && gCaster != nullptr && gCaster->action == kReelingAction) lure->retrieveReady = 1;
    if (lure->wakeHold > 0) --lure->wakeHold;
    // A snagged lure does not sink, dive or plane; it stays where the snag holds it.
    if (lure->snagged == 0) lure->UpdateInWater(dt);

    lure->depth = water - lure->position.z;
    lure->previousVelocity = lure->velocity;
    // A frame of no game time (after a pause) leaves the velocity as it was.
    if (dt > 0.0f) {
        // previousPosition dates from the end of the last update, so this speed also includes what
        // FollowLine moved the lure since then.
        const Point3F moved = Scale(Sub(lure->position, lure->previousPosition), 1.0f / dt);
        // In the water the speed is averaged with the last one to smooth out jerks: 2 m/s after 1
        // m/s gives 1.5. Above the water it is taken as it is.
        lure->velocity = lure->depth < 0.0f ? moved : Scale(Add(moved, lure->previousVelocity), 0.5f);
    }
    UpdateLureSpeeds(lure);

    if (gPole->reeledThisFrame != 0.0f && gPole->slack < 0.1f) lure->eventBits |= LureEvent::kTaut;
    if (lure->position.z < lure->previousPosition.z) lure->eventBits |= LureEvent::kGoingDown;
    if (lure->speed > 1.5f * gPoleSettings.reelSpeed) lure->eventBits |= LureEvent::kFast;
    // The exact comparison with 0 works because UpdateInWater puts a surface lure at precisely the
    // water height, not merely near it.
    if (lure->depth < 0.0f)
        lure->eventBits |= LureEvent::kAboveWater;
    else if (lure->depth == 0.0f)
        lure->eventBits |= LureEvent::kAtSurface;
    else
        lure->eventBits |= LureEvent::kUnderWater;

    // Comes after the event bits, since the pitch depends on kAboveWater, and before Animate,
    // which reads the roll.
    lure->UpdateAttitude();
    lure->Animate();

    // Dropped back in from above (a jerk or a jump out of the water).
    if (lure->position.z <= water && lure->previousPosition.z > gLureState.previousWaterHeight &&
        lure->velocity.z < -1.0f) {
        PlaySound(3050, 5);
        lure->MakeSplash(0.35f);
    }
    // Has to be last: the velocity, the kGoingDown bit and the splash test above all compare with
    // the previous position or water height that this call replaces.
    FinishLureUpdate(lure);
}

// ---- the behaviour in the water ---------------------------------------------------------

void Lure::UpdateInWater(f32 dt) {
    // With a fish hooked the lure does not move on its own.
    if (state != kLureResting || gPole == nullptr || gPole->hookedFish != nullptr) return;
    const LureWaterParams p = ChooseLureWaterParams(*this, gPoleSettings.lineTest);
    const f32 clearance = GetBottomClearance();
    const f32 water = gLureState.waterHeight;
    // The lake's own level, while water is the height at the lure. Depths other than the surface
    // are measured from the level, so that waves do not move them.
    const f32 level = lakeView.WaterLevel();
    const f32 lineTest = static_cast<f32>(gPoleSettings.lineTest);
    const Point3F start = position;
    const Point3F tip = gPole->rodTip;

    if (position.z > water) {
        if ((gLureState.previousEventBits & LureEvent::kAboveWater) == 0 && clearance != 0.0f &&
            position.z - clearance < water && tip.z > water) {
            // Lifted by the line: it hangs out of the water only under a steep line.
            const f32 distance = Length(Sub(position, tip));
            // The cosine of the line's angle from the vertical: 1 with the tip straight above,
            // 0.707 at 45 degrees.
            const f32 c = distance != 0.0f ? (tip.z - position.z) / distance : 1.0f;
            if (c < 0.707f)
                position.z = water;
            else
                position.z -= (1.0f - c) * (position.z - water) * 3.4129692832764507f;
        }
        if (position.z > water) {
            const f32 k = velocity.z < 0.0f ? 1.25f : 0.75f;
            // The fall in this frame, positive downward. At -2 m/s and 0.1 s it is (0.49 + 2.5) x
            // 0.1 = 0.3 m. It is cut short by the bottom first and then by the water.
            const f32 drop = (dt * 4.9f - velocity.z * k) * dt;
            if (drop > clearance) {
                position.z -= clearance;
            } else if (drop > position.z - water) {
                position.z = water;
            } else {
                position.x += velocity.x * dt;
                position.y += velocity.y * dt;
                position.z -= drop;
            }
        }
    }

    // Not an else: a lure that has just come down to the water also gets its sinking and diving in
    // this frame.
    if (position.z <= water) {
        f32 d = 0.0f;
        if (p.targetDepth != 0.0f)
            d = level - position.z;
        else if (p.sinkRate != 0.0f)
            d = water - position.z;
        const f32 rate = std::fabs(p.sinkRate);
        // Positive is downward. The lure heads for its target depth from either side and stays
        // there once it has reached it.
        const f32 v = d < p.targetDepth ? rate : (d > p.targetDepth ? -rate : 0.0f);
        const f32 e = level - position.z;

        f32 g = 0.0f;
        f32 lineAngle = 0.0f;  // from the vertical; only diving lures use it
        if (p.diveFactor > 0.0f) {
            const Point3F r = Sub(position, tip);
            const f32 length = Length(r);
            f32 down = length > 0.0f ? -r.z / length : 1.0f;
            // Rounding could push the value just outside what acos accepts.
            down = down < 0.0f ? 0.0f : (down > 1.0f ? 1.0f : down);
            lineAngle = std::acos(down);
            if (horizontalSpeed < 5.0f && lineAngle > kPi / 4.0f) {
                const f32 angle = lineAngle < kHalfPi ? lineAngle : kHalfPi;
                // The pull grows with the line's angle: 0 at 45 degrees from the vertical, half
                // the dive factor at 67.5 and all of it for a level line.
                const f32 factor = (1.0f - (kHalfPi - angle) * 4.0f / kPi) * p.diveFactor;
                const f32 ratio = e / (p.maxDive + 0.3048f);
                const f32 s = std::fmax(0.0f, 1.0f - ratio * ratio * ratio * ratio);
                // The ratio to the fourth power leaves the dive nearly whole in shallow water and
                // ends it 0.3 m below the greatest depth. Near the surface, with a dive factor of
                // 4, a line test of 12, a level line and 1 m/s, the lure dives at 0.18 x 4 / 20 x
                // 48 = 1.7 m/s. A heavier line slows it.
                g = s * 0.18f * factor * dt * horizontalSpeed / (lineTest + 8.0f) * 48.0f;
            }
        } else {
            const f32 clamped = e < 1.0f ? 1.0f : (e > 6.0f ? 6.0f : e);
            // Lift by the pull of the line, since the dive factor is not positive here. With a
            // factor of -3.5, a line test of 12 and 1 m/s it is about 0.5 m/s at 1 m depth and 1.5
            // m/s at 6 m.
            g = (clamped * 0.2f + 0.3f) * 0.5f * (lineTest * 0.0333f + 0.167f) * p.diveFactor * dt * horizontalSpeed;
        }

        const f32 gap = p.targetDepth - e;
        f32 h = 0.0f;
        if (v >= 0.0f) {
            // In the last 0.3 m the lure slows down: 0.15 m above the target it sinks at 0.4 x 0.5
            // = 0.2 of its rate. The limit below keeps it from passing the target.
            h = gap >= 0.3f ? v * dt : 0.4f * gap * v * dt * 3.3333333333333335f;
            if (p.targetDepth != 0.0f && h > gap) h = gap;
        } else {
            h = -gap >= 0.3f ? 0.4f * v * dt : -gap * 0.4f * v * dt * 3.3333333333333335f;
            if (p.targetDepth != 0.0f && h < gap) h = gap;
        }
        f32 total = h + g;

        const f32 aboveBottom = lakeView.DepthAt(position.x, position.y) - e;
        if ((gLureState.previousEventBits & LureEvent::kBottomBump) == 0) {
            // Only diving lures can start a bump, because lineAngle stays 0 for the others.
            if (aboveBottom < 0.1f && horizontalSpeed > 0.6f && lineAngle > kPi / 3.0f && sinkSpeed > 0.0f) {
                bottomBounceRise = 0.0f;
                eventBits |= LureEvent::kBottomBump;
                if (gShellSettings.lureCamOff && RaiseMud(*this)) lastBottomBump = age;
            }
        } else if (bottomBounceRise < 0.025f) {
            total = -0.15f * dt;
            bottomBounceRise += 0.15f * dt;
            eventBits |= LureEvent::kBottomBump;
        }
        // Neither the sinking nor the dive may take the lure through the bottom, and the check
        // after the move keeps it from rising out of the water.
        if (total > clearance) total = clearance;
        position.z -= total;
        if (position.z > water) position.z = water;
        if (p.sinkRate == 0.0f) position.z = water;
    }

    if (!Moved(position, start)) return;
    const Point3F r = Sub(position, tip);
    const f32 length = Length(r);
    const f32 lineOut = gPole->lineOut;
    if (length > lineOut && gPole->reelEngaged != 0) {
        if (position.z == water) {
            // On the surface only the distance along the water shrinks, and the height stays. With
            // the tip 3 m up, 5 m of line and the lure 6 m out, q is 25 - 9 = 16, so k = 4 / 6
            // brings it to 4 m out.
            const f32 q = lineOut * lineOut - r.z * r.z;
            const f32 flat = r.x * r.x + r.y * r.y;
            if (q > 0.0f) {
                if (flat > 0.0f) {
                    const f32 k = std::sqrt(q / flat);
                    position.x = tip.x + r.x * k;
                    position.y = tip.y + r.y * k;
                }
            } else {
                // The line is too short to reach the water from the tip, so the lure is lifted off
                // it along the line.
                position = Add(tip, Scale(r, lineOut / length));
            }
        } else {
            position = Sub(position, Scale(r, 1.0f - lineOut / length));
        }
    }
    UpdateTransform();
    world::CheckObjectCollision(this, start, nullptr, nullptr, nullptr);
    // Comes after the line limit and the collision check, when the position is final.
    gPole->TrackSlack();
}

// ---- attitude ---------------------------------------------------------------------------

void Lure::UpdateAttitude() {
    const f32 dt = gLureState.frameTime;
    const Point3F before = rotation;
    const Point3F r = gPole != nullptr ? Sub(position, gPole->rodTip) : Point3F{0, 0, 0};
    const f32 clearance = GetBottomClearance();

    if ((family == 0 || family == 4) && forwardSpeed > 0.5f) {
        // A wobble: one full swing every 200 ms of the lure's age, turning it by at most 10
        // degrees a frame. It takes the place of the slow turn along the line.
        rotation.z += std::sin(static_cast<f32>(age % 200) * 0.03141593f) * 0.17453293005625406f;
    } else {
        f32 target = rotation.z;
        // Closer than 0.1 m to the tip on both axes the direction would jump about, so the old
        // heading stays.
        if (std::fabs(r.x) > 0.1f || std::fabs(r.y) > 0.1f) target = std::atan2(r.x, -r.y);
        TurnToward(&rotation.z, target, dt);
    }

    if (family == kSpinnerFamily || model == 26 || model == 29) {
        constexpr f32 kStep = 0.17453294f;
        f32& roll = rotation.y;
        // At the bottom the lure tips over by 10 degrees a frame until it lies on its side; from
        // upright the side is random. Clear of the bottom it rights itself by 20 degrees a frame,
        // stopping at exactly 0, which Animate tests for.
        if (clearance < 0.1f) {
            if (roll > 0.0f)
                roll = std::fmin(roll + kStep, kHalfPi);
            else if (roll < 0.0f)
                roll = std::fmax(roll - kStep, -kHalfPi);
            else
                roll = (GetRandom() & 1) != 0 ? kStep : -kStep;
        } else {
            constexpr f32 kUp = 0.34906587f;
            roll = roll > 0.0f ? std::fmax(roll - kUp, 0.0f) : std::fmin(roll + kUp, 0.0f);
        }
    }

    // The choice between open water and bottom is held for three more frames after it is made, so
    // that a clearance wavering around 0.05 m does not tilt the lure back and forth. The sign
    // tells which was chosen.
    i32& hold = gLureState.attitudeHold;
    bool freeWater = false;
    if (hold == 0) {
        freeWater = clearance > 0.05f;
        hold = freeWater ? 3 : -3;
    } else if (hold > 0) {
        freeWater = true;
        --hold;
    } else {
        ++hold;
    }
    const bool noseDown = family == 0 || model == 6;
    // A faster pull tilts it further: 1.5 m/s gives asin(-0.5), or -30 degrees, and the limit
    // holds it at 45 degrees from about 2.1 m/s.
    const f32 pulled = std::asin(std::fmax(-horizontalSpeed / 3.0f, -0.707f));
    f32 target = rotation.x;
    if (freeWater) {
        const f32 length = Length(r);
        if (noseDown && (eventBits & LureEvent::kAboveWater) == 0)
            target = pulled;
        else if (length > 0.01f)
            target = std::asin(-r.z / length);
    } else {
        target = noseDown ? pulled : 0.0f;
    }
    TurnToward(&rotation.x, target, dt);

    const bool turned = rotation.x != before.x || rotation.y != before.y || rotation.z != before.z;
    if (touchedSolid != 0 && turned) {
        UpdateTransform();
        if (world::CheckObjectCollision(this, position, nullptr, nullptr, nullptr) != nullptr) {
            // A turn that would push the lure into what it touches is taken back whole, on all
            // three axes.
            rotation = before;
            UpdateTransform();
        }
        // Set again after the check, so that the next turn is tested as well.
        touchedSolid = 1;
    }
}

// ---- following the line ------------------------------------------------------------------

void Lure::FollowLine() {
    if (gPole == nullptr) return;
    Pole* pole = gPole;
    const Point3F p0 = position;
    const Point3F tip = pole->rodTip;
    const f32 dist = Length(Sub(p0, tip));
    // The line that can be taut. A lure farther out is drawn toward the tip onto that radius: 10 m
    // away with 9.5 m of line, it moves in by 0.5 m. A nearer one stays, and the method ends
    // there.
    const f32 line = pole->lineOut - pole->slack;
    Point3F onLine = p0;
    if (dist > line) onLine = Add(tip, Scale(Sub(p0, tip), line / dist));
    position = onLine;
    if (!Moved(position, p0)) return;

    UpdateTransform();
    world::ContactList contacts(world::kContactGrowStep);
    Point3F normal{0, 0, 0};
    world::Object* hit = nullptr;
    world::CheckObjectCollision(this, p0, &contacts, &normal, &hit);

    if (snagged == 0 && hit != nullptr && (hit->objectFlags & world::ObjectFlag::kSoftObstacle) == 0) {
        // Solid scenery: slide along it, leaving the surface at a slight angle.
        gLureState.snagCountdown = 0;
        const Point3F p = position;
        const Point3F toTip = Sub(tip, p0);
        const Point3F u = dist > 0.0f ? Scale(toTip, 1.0f / dist) : Point3F{0, 0, 0};
        const f32 c = u.x * normal.x + u.y * normal.y + u.z * normal.z;
        // The part of the pull still to be made after the solid stopped the lure; the slide uses
        // it up.
        const f32 stopped = (dist - line) - Length(Sub(p, p0));
        // The pull runs straight along the normal, so there is no direction to slide in and 1 - c
        // x c below would divide by 0. A lift of 1 cm is used instead.
        if (std::fabs(c) >= 1.0f) {
            position.z += 0.01f;
            UpdateTransform();
            world::CheckObjectCollision(this, Add(p, Scale(normal, dist - line)), nullptr, nullptr, nullptr);
        } else {
            const f32 s = std::sqrt(0.96f / (1.0f - c * c));
            // A unit vector made of the pull and the normal: its part along the normal is always
            // 0.2, about 11.5 degrees off the surface, and s gives the rest its length, since 0.96
            // + 0.04 = 1.
            const Point3F w = Add(Scale(u, s), Scale(normal, 0.2f - s * c));
            position = Add(p, Scale(w, stopped));
            UpdateTransform();
            world::CheckObjectCollision(this, Add(p, Scale(normal, stopped)), nullptr, nullptr, nullptr);
        }
        // The obstacle kept the lure farther out than the line asked, so the line is let out again
        // to match.
        PayOutToDistance(*this);
    } else if (snagged == 0 && hit != nullptr) {
        // Cover the lure passes through, unless it snags.
        if (gLureState.snagWatch.Elapsed(false) > static_cast<u32>(gLureState.snagCountdown)) {
            gLureState.snagWatch.Elapsed(true);
            gLureState.snagCountdown = 1000;
            const i32 experience = static_cast<i16>(gFishHooks.Experience(FishExperience::kFight));
            // With experience 0 and class 3 the chance is 3 in 300; with experience 100 it is 15 x
            // 3 = 45 in 300.
            if (GetRandom() % 300 < ((experience * 14) / 100 + 1) * snagClass) {
                gLureState.snagCountdown = 3000;
                snagged = 1;
            }
        }
        // Undoes the stop by the collision check, so the lure goes on through the cover.
        if (snagged == 0) position = onLine;
    } else if (snagged != 0) {
        if (gLureState.snagWatch.Elapsed(false) > static_cast<u32>(gLureState.snagCountdown) &&
            (eventBits & (LureEvent::kTaut | LureEvent::kFast)) != 0) {
            gLureState.snagWatch.Elapsed(true);
            gLureState.snagCountdown = 2000;
            // A heavier line frees the lure more often: a line test of 12 gives 28 + 1 = 29
            // percent. Only if that fails is there a 20 percent chance of a break, about 14
            // percent of all tries.
            if (GetRandom() % 100 < (gPoleSettings.lineTest * 236) / 100 + 1) {
                gLureState.snagCountdown = 5000;
                snagged = 0;
            } else if (GetRandom() % 100 < 20) {
                PlaySound(3199, 0);
                media.PlayAmbientSound(2);
                pole->lineOut = 0.0f;
                // Leaves before PayOutToDistance below, which would let the line out again to the
                // snagged lure.
                return;
            }
        }
        if (snagged == 0) position = onLine;
    }
    if (snagged != 0) PayOutToDistance(*this);
    UpdateTransform();
    PlaceAttachment();
}

}  // namespace fishing
