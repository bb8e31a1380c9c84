// The angler's frame: riding with the boat, the body turn and head glance,
// the action steps (cast, reeling, the gesture cast, holding the fish), the
// rod shape's placement and the drawing of the motion frames.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "applib/buffer.h"
#include "applib/fixmath.h"
#include "applib/input.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "fishing/boat.h"
#include "fishing/castanim.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/lure.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "sound/soundstate.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/mainbuffer.h"

namespace fishing {

namespace {

constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kHalfPi = 1.5707963f;
constexpr Point3F kSeatOffset{0, 3.833f, 0.724f};  // the angler's place in the boat's axes
// This is 72 degrees a second. With the cap of 100 ms below, one frame can turn the body by at
// most 7.2 degrees, however long the frame took.
constexpr f32 kEdgeTurnRate = 1.2566371f;         // rad/s while the pointer is at a view edge
constexpr u32 kEdgeTurnMaxMs = 100;
// In degrees these are 25 for the outer limit, 20 for the dead zone and 20 a second for the rate.
constexpr f32 kFollowOuter = 0.4363325f, kFollowDeadZone = 0.349066f, kFollowRate = 0.349066f;
constexpr f32 kTurnPerMs = 0.00039269909f;         // 22.5 degrees a second
constexpr f32 kTurnSettled = 0.0001f;              // what is left of a finished turn
// The range is lopsided: 135 degrees one way and 90 degrees the other.
constexpr f32 kHoldTurnMin = -2.356194f, kHoldTurnMax = 1.570796f;
constexpr f32 kHoldForward = 0.9144f;
constexpr f32 kFishHeadingCut = 0.17453294f;
constexpr i32 kReleaseSoundLight = 3101, kReleaseSoundHeavy = 3103;
constexpr u32 kHoldClickDelayMs = 750;

// Takes off or adds one full turn at a time, so it suits angles that are a few turns out at most.
// For example, 3.5 becomes about -2.783. Exactly pi and exactly -pi both stay as they are.
f32 WrapPi(f32 a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// Zero points along +y and the angle grows toward -x, so a target straight along +x gives -pi/2.
// GestureLaunchVelocity uses the same convention for its heading.
f32 Bearing(const Point3F& from, const Point3F& to) { return std::atan2(-(to.x - from.x), to.y - from.y); }

bool Holding(i32 action) { return action == CasterAction::kHoldFish || action == CasterAction::kPutFishAway; }

// Clears the pressed bit as it reports it, so one click acts only once even when several steps
// look at the same button word.
bool TakeClick(u32* word) {
    if ((*word & GSBUTTON_PRESSED) == 0) return false;
    *word &= ~GSBUTTON_PRESSED;
    return true;
}

bool LureOut() { return gLure != nullptr && gLure->list != nullptr; }

bool FishOn() { return gPole != nullptr && gPole->hookedFish != nullptr; }

// Returns true when the turn was applied at once (the pointer at a view edge).
bool TurnBody(const Caster& c, f32 frameTime, u32 elapsedMs) {
    CasterPrefs& p = gCasterPrefs;
    // Without a boat, the angler's own rotation serves: Update has just set it back to the last
    // known boat rotation, with no body turn in it yet.
    const f32 boatHeading = gBoat != nullptr ? gBoat->rotation.z : c.rotation.z;
    bool atOnce = false;
    if (gMarker != nullptr && gMarker->dragging != 0) {
        // While the player drags the cast marker, the body turns near the
        // edges of the 3D view.
        const GSBuffer* view = world::Main3DBuffer();
        // The edge zones are a tenth of the width each. At 640 they are x below 64 and x above
        // 576.
        const i32 width = view != nullptr ? view->width : 640;
        const f32 turn = kEdgeTurnRate * static_cast<f32>(std::min(elapsedMs, kEdgeTurnMaxMs)) * 0.001f;
        if (p.aimX < width / 10) {
            p.bodyTurn += turn;  // headings grow to the left
            atOnce = true;
        } else if (p.aimX > width - width / 10) {
            p.bodyTurn -= turn;
            atOnce = true;
        }
    }
    if (!atOnce) {
        bool follow = false;
        f32 bearing = 0;
        // After a cast the body follows the marker. With a fish on and more than 5 units of line
        // out, it follows the lure. Otherwise the body turn stays where it was.
        if (c.action == CasterAction::kFollowThrough && gMarker != nullptr) {
            follow = true;
            bearing = Bearing(c.position, gMarker->position);
        } else if (FishOn() && gPole->lineOut > 5.0f && gLure != nullptr) {
            follow = true;
            bearing = Bearing(c.position, gLure->position);
        }
        if (follow) {
            // The bearing is made relative to the boat before it is compared, as bodyTurn is. The
            // outer wrap picks the short way round: a turn of 3.0 against a target of -3.0 gives a
            // lag of about -0.283, not 6.0.
            const f32 lag = WrapPi(p.bodyTurn - WrapPi(bearing - boatHeading));
            p.bodyTurn += world::LazyFollow(&p.turnRate, kFollowOuter, kFollowDeadZone, kFollowRate, lag, frameTime);
        }
    }
    p.bodyTurn = WrapPi(p.bodyTurn);
    if (FishOn()) {
        const f32 water = world::gLake != nullptr ? world::gLake->waterLevel : 0.0f;
        // With a fish on a short line, the body may turn no more than 90 degrees either way from
        // the boat's heading. If the rod tip is 2 m above the water, this holds up to 5.048 m of
        // line. It comes last, so it also limits the turn made at a view edge.
        if (gPole->lineOut <= gPole->rodTip.z - water + 3.048f) p.bodyTurn = std::clamp(p.bodyTurn, -kHalfPi, kHalfPi);
    }
    return atOnce;
}

// The head glance: the head position follows a goal, which follows where
// the angler should look, broken now and then by a glance aside.
void GlanceHead(const Caster& c, f32 frameTime, u32 now) {
    CasterPrefs& p = gCasterPrefs;
    f32 difference = 0;
    // A moving boat has first claim on the head, then the lure, then the marker. With none of them
    // the difference stays 0, which gives the middle position 0.5.
    if (gBoat != nullptr && gBoat->speed != 0.0f)
        difference = WrapPi(c.rotation.z - (gBoat->rotation.z - gBoat->rudder));
    else if (LureOut())
        difference = WrapPi(c.rotation.z - Bearing(c.position, gLure->position));
    else if (gMarker != nullptr)
        difference = WrapPi(c.rotation.z - Bearing(c.position, gMarker->position));
    // Maps -90..90 degrees onto 0..1, so a target 45 degrees to the right gives 0.75. Anything
    // further round is clamped to an edge.
    const f32 t = std::clamp(difference / kPi + 0.5f, 0.0f, 1.0f);
    const bool atEdge = t == 0.0f || t == 1.0f;
    // The target is replaced only after a change of more than 0.05, about 9 degrees, so small
    // drifts add up until they count. At an edge the goal is left alone, and once the target has
    // settled there the next branch starts a glance without waiting for the lucky draw.
    if (std::fabs(t - p.headTarget) > 0.05f) {
        p.headTarget = t;
        if (!atEdge) p.headGoal = t;
    } else if (!p.glancing && (p.random.Next() % 250 == 100 || atEdge)) {
        p.glancing = true;
        // For non-negative draws a glance lasts 3000 to 7999 ms and its goal lies between 0.25 and
        // 0.749.
        p.glanceEndMs = now + 3000 + static_cast<u32>(p.random.Next() % 5000);
        p.headGoal = 0.25f + static_cast<f32>(p.random.Next() % 500) * 0.001f;
    }
    // The signed difference keeps the test right when the millisecond clock wraps past zero.
    if (p.glancing && static_cast<i32>(now - p.glanceEndMs) >= 0) {
        p.glancing = false;
        p.headGoal = t;
    }
    // The head crosses its whole range in one second. The min and max stop it on the goal instead
    // of letting it overshoot and swing back.
    if (p.headPosition < p.headGoal)
        p.headPosition = std::min(p.headPosition + frameTime, p.headGoal);
    else
        p.headPosition = std::max(p.headPosition - frameTime, p.headGoal);
}

}  // namespace

Point3F GestureLaunchVelocity(f32 heading, i32 pull, i32 draw, f32 castRange, i32 restAfterUpMs, bool timingCheck) {
    // For example, pull 50, draw 400 and range 15.24 give 0.5 x (2.0 + 18.288 - 2.5) = 8.894, and
    // so an upward speed of about 0.556.
    const f32 factor = static_cast<f32>(pull) * 0.01f *
                       (static_cast<f32>(draw % 1000) * 0.005f + castRange * 1.2f - 2.5f);
    Point3F v{-std::sin(heading) * factor, std::cos(heading) * factor, factor * 0.06249218895321801f};
    if (timingCheck) {
        // A positive value means the pointer came to rest after the button went up, a negative one
        // that it rested first. Exactly 300 and exactly -100 are not cut.
        if (restAfterUpMs > 300) {
            v.x *= 0.1f;
            v.y *= 0.1f;
        } else if (restAfterUpMs < -100) {
            v.x *= 0.1f;
            v.y *= 0.1f;
            v.z *= 0.1f;
        }
    }
    return v;
}

bool ViewTurning() {
    return gCaster != nullptr && std::fabs(WrapPi(gCasterPrefs.bodyTurn - gCaster->turnOffset)) > kTurnSettled;
}

void Caster::ApplyTurn(u32 elapsedMs) {
    const f32 limit = kTurnPerMs * static_cast<f32>(elapsedMs);
    // The turn takes the short way round. A 16 ms frame allows about 0.36 degrees, and a frame of
    // no elapsed time leaves the offset unchanged.
    const f32 change = std::clamp(WrapPi(gCasterPrefs.bodyTurn - turnOffset), -limit, limit);
    turnOffset = WrapPi(turnOffset + change);
}

namespace {

// The holding pose: turned by the body turn beyond its range, then 3 ft forward.
void HoldPose(Caster& c) {
    const f32 turn = gCasterPrefs.bodyTurn;
    // The excess is 0 inside the range, and the figure then keeps the boat's heading. A turn of
    // 2.0 gives about 0.429. It does not build up over frames, because Update sets the pose anew
    // from the boat first.
    const f32 excess = turn - std::clamp(turn, kHoldTurnMin, kHoldTurnMax);
    if (excess != 0.0f) {
        c.Rotate(Point3F{0, 0, excess});
        c.turnOffset = turn;
    }
    c.Move(Point3F{0, kHoldForward, 0}, true);
}

void ReelStep(Caster& c) {
    const i32 height = gPole != nullptr ? gPole->rodHeight : 1;
    const i32 sweep = gPole != nullptr ? gPole->rodSweep : 2;
    // Each height has five sweeps in a row, so height 1 and sweep 2, the values used without a
    // pole, give the first reel tag plus 7.
    const i32 reelTag = MotionTag::kReelFirst + 5 * height + sweep;
    if (reelTag != c.tag) {
        const i32 into = c.currentFrame - c.firstFrame;
        c.SetMotion(reelTag);
        // The frame carries over as a place within the motion and is cut to the new motion's
        // length. The inner max keeps the clamp's bounds in order when the motion has no frames.
        c.currentFrame = c.firstFrame + std::clamp(into, 0, std::max(c.frameCount - 1, 0));
    }
    const bool fishOn = FishOn();
    if (c.action == CasterAction::kReeling) {
        if (fishOn && gPole->hookedFish->state == FishState::kHooked) {
            c.action = CasterAction::kFighting;
            gCasterHooks.UpdateSimPanelControls();
        } else if (!fishOn) {
            const bool lineIn = gPole == nullptr || gPole->lineOut < 0.25f;
            // The click is tested first, so a right click is used up even when the line is already
            // in.
            if (TakeClick(&gInput.right) || lineIn) {
                c.GoIdle();
                return;
            }
        }
    } else if (!fishOn) {
        c.GoIdle();
        gCasterHooks.UpdateSimPanelControls();
        return;
    }
    // The reel pose moves only while the left button is down; otherwise the frame stays put. The
    // cycle is worked out afresh each time, so a new reel speed counts at once: speed 2 gives 200
    // ms.
    if ((gInput.left & GSBUTTON_DOWN) != 0) {
        c.cycleDuration = c.motionDuration = ReelCycleFor(gPoleSettings.reelSpeed);
        i32 frame = c.FrameFromTime(c.stopwatch.Elapsed(false));
        if (frame > c.lastFrame) {
            frame = c.firstFrame;
            c.stopwatch.Elapsed(true);
        }
        c.currentFrame = frame;
    }
}

// Waits for the backswing, then notes two moments: the button going up and the pointer coming to
// rest. The lure leaves once both are known and the motion has reached its hold frame, in
// whichever order that happens.
void GestureStep(Caster& c, u32 now) {
    GestureState& g = gGesture;
    if (TakeClick(&gInput.right)) {
        g = GestureState{};
        c.GoIdle();
        return;
    }
    const i32 x = gCasterPrefs.aimX, y = gCasterPrefs.aimY;
    const i32 dx = x - g.lastX, dy = y - g.lastY;
    const bool down = (gInput.left & GSBUTTON_DOWN) != 0;
    const bool moving = std::abs(dx) >= 5 || std::abs(dy) >= 5;
    i32 pull = IntDistance(dx, dy);
    i32 pullX = dx, pullY = dy;
    // Scales the vector down with the strength: dx 120 and dy 160 at a distance of 200 become 60
    // and 80 with a pull of 100.
    if (pull > 100) {
        pullX = dx * 100 / pull;
        pullY = dy * 100 / pull;
        pull = 100;
    }
    if (g.waiting) {
        if (!down) {
            // Let go before the backswing: the motion runs on, no timing.
            g.waiting = false;
            g.earlyRelease = true;
            // Marking both moments as taken at the same time makes their difference 0, so the
            // timing check cuts nothing from this cast.
            g.buttonUpTaken = g.restTaken = true;
            g.buttonUpMs = g.restMs = 0;
            c.stopwatch.Elapsed(true);
        } else if (y - g.swingY >= 20 && dy >= 0) {
            g.waiting = false;
            g.swingX = x;
            g.swingY = y;
            g.pull = std::max(g.pull, pull);
        } else {
            g.pull = pull;
        }
    } else if (!g.earlyRelease) {
        // Only moving frames set the pull, so coming to rest keeps the strength of the last
        // movement for the launch.
        if (moving) {
            g.pull = pull;
            g.pullX = pullX;
            g.pullY = pullY;
            // Moving again before the button went up: the rest did not last.
            if (!g.buttonUpTaken) g.restTaken = false;
        } else if (!g.restTaken) {
            g.restTaken = true;
            g.restMs = now;
        }
        if (!down && !g.buttonUpTaken) {
            g.buttonUpTaken = true;
            g.buttonUpMs = now;
        }
    }
    g.lastX = x;
    g.lastY = y;

    // The motion waits at this frame until both moments are taken. Type 5 waits 17 frames after
    // the first.
    const i32 holdFrame = c.firstFrame + kGestureHoldFrames[std::clamp(c.castType, 0, kCastTypeCount - 1)];
    c.currentFrame = std::min(c.FrameFromTime(c.stopwatch.Elapsed(false)), holdFrame);
    if (!(g.buttonUpTaken && g.restTaken) || c.currentFrame < holdFrame) return;

    f32 heading = c.rotation.z;
    if (g.earlyRelease) {
        if (gMarker != nullptr) heading = Bearing(c.position, gMarker->position);
    } else {
        // A third of the swing's angle is added. A swing 30 right and 30 down adds 15 degrees, and
        // since headings grow to the left, the cast goes to the side opposite the swing.
        heading += std::atan2(static_cast<f32>(g.swingX - g.startX),
                              static_cast<f32>(g.swingY - g.startY) + 0.00000001f) / 3.0f;
    }
    const i32 draw = gCasterPrefs.random.Next();
    const Point3F velocity = GestureLaunchVelocity(heading, g.pull, draw, c.castRange,
                                                   static_cast<i32>(g.restMs - g.buttonUpMs), g.timingCheck);
    if (gLure != nullptr) {
        gLure->CastToMarker();
        // Set after CastToMarker so that the gesture's velocity is the one that stands.
        gLure->velocity = velocity;
    }
    const bool early = g.earlyRelease;
    g = GestureState{};
    // The early release takes the plain follow-through, during which TurnBody follows the marker;
    // the gesture's own follow-through does not do that.
    c.action = early ? CasterAction::kFollowThrough : CasterAction::kGestureFollowThrough;
    c.AimAtMarker(kSideCentre);
}

// The rod's pose shape for the action, placed with the angler.
void PlaceRodShape(Caster& c) {
    i32 index = kNoRodShape;
    switch (c.action) {
    case CasterAction::kFollowThrough:
    case CasterAction::kCast:
    case 4:
    case CasterAction::kGesture:
    case CasterAction::kGestureFollowThrough: index = CastPoseIndex(c.side, c.castType); break;
    case CasterAction::kHoldFish:
    case CasterAction::kPutFishAway: index = kFishPickShape; break;
    default:
        if (gPole != nullptr) index = ReelPoseIndex(gPole->rodHeight, gPole->rodSweep);
        break;
    }
    world::Object* shape = CasterShape(index);
    c.rodShape = shape;
    if (shape == nullptr) return;
    shape->position = c.position;
    shape->rotation = c.rotation;
    if (Holding(c.action)) shape->rotation.z -= kFishHeadingCut;
    // The shape's time counts from the motion's first frame, which keeps the rod in step with the
    // drawn figure.
    shape->SetAnimTime(static_cast<f32>(c.currentFrame - c.firstFrame));
    shape->UpdateTransform();
}

}  // namespace

void Caster::Update() {
    const u32 now = win::timeGetTime();
    // The first update counts as no time passed, so nothing jumps. The unsigned subtraction also
    // holds across a wrap of the clock.
    const u32 elapsedMs = lastTick != 0 ? now - lastTick : 0;
    lastTick = now;
    const f32 frameTime = static_cast<f32>(elapsedMs) * 0.001f;

    previousRotation = rotation;
    if (gBoat != nullptr) {
        basePosition = gBoat->position;
        baseRotation = gBoat->rotation;
    }
    // The pose starts again from the boat's each frame; otherwise the seat offset, the body turn
    // and the holding step would pile up.
    position = basePosition;
    rotation = baseRotation;
    UpdateTransform();
    if (gCasterAnim == nullptr) return;
    // Done before the body turn is added, as the seat offset is given in the boat's axes.
    Move(kSeatOffset, true);

    if (TurnBody(*this, frameTime, elapsedMs))
        turnOffset = gCasterPrefs.bodyTurn;
    else
        ApplyTurn(elapsedMs);
    if (!Holding(action)) rotation.z = WrapPi(rotation.z + turnOffset);
    UpdateTransform();
    // Comes after the turn is applied, because the glance measures its angles from the final
    // heading.
    GlanceHead(*this, frameTime, now);

    switch (action) {
    case CasterAction::kCast: {
        const u32 elapsed = stopwatch.Elapsed(false);
        currentFrame = FrameFromTime(elapsed);
        gCasterHooks.SetLineReadout(0);
        // The release goes by time, not by frame. The wider signed type keeps a negative release
        // time from turning into a huge unsigned one. Types 0 and 1 make no sound here.
        if (static_cast<i64>(elapsed) >= releaseTime) {
            if (castType >= 2 && castType <= 4)
                PlaySoundEffect(kReleaseSoundLight, 0, 0, 0, -1, 0);
            else if (castType >= 5)
                PlaySoundEffect(kReleaseSoundHeavy, 0, 0, 0, -1, 0);
            if (gLure != nullptr) gLure->CastToMarker();
            action = CasterAction::kFollowThrough;
        }
        break;
    }
    case CasterAction::kFollowThrough:
    case CasterAction::kGestureFollowThrough:
        currentFrame = FrameFromTime(stopwatch.Elapsed(false));
        if (currentFrame > lastFrame) StartReeling();
        break;
    case CasterAction::kReeling:
    case CasterAction::kFighting: ReelStep(*this); break;
    case CasterAction::kGesture: GestureStep(*this, now); break;
    case CasterAction::kHoldFish: {
        // Restarting the stopwatch at the first update keeps time spent before it out of the
        // motion and the click delay.
        if (holdFirstFrame) {
            holdFirstFrame = false;
            stopwatch.Elapsed(true);
        }
        const u32 elapsed = stopwatch.Elapsed(false);
        currentFrame = FrameFromTime(elapsed);
        const bool right = TakeClick(&gInput.right);
        // A left click too early is used up all the same.
        const bool left = TakeClick(&gInput.left) && elapsed > kHoldClickDelayMs;
        if (currentFrame > lastFrame || right || left) {
            action = CasterAction::kPutFishAway;
            // Steps back one frame and stays inside the motion: with last frame 60, a frame of 61
            // or more gives 60, and a click at 40 gives 39. That frame then stands while the fish
            // is put away.
            currentFrame = std::max(std::min(currentFrame, lastFrame + 1) - 1, firstFrame);
        }
        HoldPose(*this);
        break;
    }
    case CasterAction::kPutFishAway:
        if (gActiveFish == nullptr && !gCasterHooks.CatchPanelOpen()) {
            CreateCaster(2, savedView);
            GoIdle();
            gCasterHooks.UpdateSimPanelControls();
        } else {
            // The holding pose has to be applied again each frame, since the pose was reset to the
            // boat's above.
            HoldPose(*this);
        }
        break;
    default: break;
    }
    if (gCaster != this) return;
    PlaceRodShape(*this);
}

void Caster::Render(GS3DBuffer* buffer) {
    CasterAnim* anim = gCasterAnim;
    if (anim == nullptr || hidden != 0) return;
    // Nothing is drawn while the camera is below the water level.
    if (world::gLake != nullptr && buffer != nullptr && buffer->camera != nullptr &&
        world::gLake->waterLevel > buffer->camera->position.z)
        return;
    SweepCasterTextures();
    // The mask accepts Caps Lock either switched on or held down.
    if (gCasterPrefs.cameraAway &&
        ((win::GetAsyncKeyState(win::VK_CAPITAL) | win::GetKeyState(win::VK_CAPITAL)) & 0x8001) == 0)
        return;
    UpdateTransform();
    // Set only past the early returns, so it names the last buffer the angler was really drawn
    // into.
    probeBuffer = buffer;
    GSBuffer* previous = buffer != nullptr ? GSBuffer::SetCurrent(buffer) : nullptr;
    const u32 flagsBefore =
        buffer != nullptr ? buffer->SetRenderFlags(RenderFlag::kTransparentTexels | RenderFlag::kTextured, true) : 0;
    gCasterDraw = CasterDrawState{buffer, GetCameraView(), 0.0f, &transform};

    const bool reelPose =
        action == CasterAction::kIdle || action == CasterAction::kReeling || action == CasterAction::kFighting;
    // Later frames go over earlier ones: the base layer, the pose, the head and last the reel
    // variant.
    if (view == 0 && reelPose) anim->DrawFrame(anim->GetTagFirstFrame(MotionTag::kBaseLayer), drawX, drawY, 0);
    if (!(view == 1 && currentFrame == 0)) anim->DrawFrame(currentFrame, drawX, drawY, 0);
    if (view == 0 && reelPose) {
        const i32 headFirst = anim->GetTagFirstFrame(MotionTag::kHeadTurn);
        const i32 headCount = anim->GetTagFrameCount(MotionTag::kHeadTurn);
        if (headFirst >= 0 && headCount > 0)
            anim->DrawFrame(headFirst + static_cast<i32>(gCasterPrefs.headPosition * static_cast<f32>(headCount - 1)),
                            drawX, drawY, 0);
    }
    if ((view != 1 || Holding(action)) && reelOffset != 0) {
        // The variant has its own tag, so tag 107 with offset 2000 looks up 2107, and it is drawn
        // at the same place within its motion as the main figure.
        const i32 variantFirst = anim->GetTagFirstFrame(tag + reelOffset);
        if (variantFirst >= 0) anim->DrawFrame(variantFirst + (currentFrame - firstFrame), drawX, drawY, 0);
    }

    gCasterDraw.buffer = nullptr;
    gCasterDraw.place = nullptr;
    if (buffer != nullptr) {
        // Clears only the flags that were not set before, so a caller that had them on keeps them.
        const u32 added = (RenderFlag::kTransparentTexels | RenderFlag::kTextured) & ~flagsBefore;
        if (added != 0) buffer->ClearRenderFlags(added, true);
        GSBuffer::SetCurrent(previous);
    }
}

}  // namespace fishing
