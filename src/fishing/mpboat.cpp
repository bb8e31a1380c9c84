// The network opponents' boats: coasting, bob and wake between messages,
// and drawing by distance with a colour variant and a marker.
#include "fishing/mpboat.h"

#include <cmath>
#include <numbers>
#include <map>

#include "core/mathlib.h"
#include "engine3d/shape.h"
#include "world/lakeview.h"
#include "world/water.h"

namespace fishing {

namespace {

// Hull shapes whose sphere was widened, with the radius they were given: the
// enlargement acts on the shared shape, so it is applied once per shape
// however many boats use it. A shape met again with another radius is a new
// one at the same address and is widened.
std::map<const VX::Shape*, f32> g_widened;

constexpr f32 kRadiusFactor = 1.25f;
constexpr f32 kMarkerAhead = 4.5f;
constexpr f32 kMarkerHeight = 1.085f;

// Approximate distance to the player's boat, metres.
f32 DistanceToPlayer(const Point3F& at) {
    const Point3F d{at.x - gBoat->position.x, at.y - gBoat->position.y, at.z - gBoat->position.z};
    return VectorLengthFast(&d);
}

}  // namespace

MotorAnimation& OpponentMotorAnimation() { return BoatState().opponentMotor; }

bool MPBoat::Init() {
    ReleaseWake();
    const bool loaded = LoadShape(kOpponentHullShape);
    wake = new world::Object(kWakeShape, lakeView);
    wake->flags |= GS3DShape::kLoop;
    wake->SetSequence(kIdleSequence);
    previousStep = 0;
    InsertInList(&world::GameObjectList);
    if (instance != nullptr && instance->shape != nullptr) {
        VX::Shape* shape = instance->shape;
        const auto known = g_widened.find(shape);
        if (known == g_widened.end() || known->second != shape->radius) {
            shape->radius *= kRadiusFactor;
            g_widened[shape] = shape->radius;
        }
        radius = shape->radius;
    }
    frameTimer.Elapsed(true);
    return loaded;
}

void MPBoat::Update() {
    position.z = world::Water::GetHeightAt(position.x, position.y, lakeView);
    i32 dt = static_cast<i32>(frameTimer.Elapsed(true));
    if (dt >= 1000) dt = previousStep;
    previousStep = dt;
    AdvanceBob();
    const f32 forward = static_cast<f32>(dt) * speed * 0.001f;
    moveVector = {0, forward, 0};
    UpdateTransform();
    if (std::isfinite(forward)) Move(moveVector, false);
    const f32 step = std::fmin(static_cast<f32>(animationTimer.Elapsed(true)) * 0.001f, 0.05f);
    RunMotorAnimation(&BoatState().opponentMotor, nullptr, wake, motorKind, speed, rudder, step);
}

void MPBoat::Render(GS3DBuffer* buffer) {
    if (gBoat != nullptr) {
        if (DistanceToPlayer(position) <= kOpponentHideDistance) return;
    }
    const bool navigation = surroundings->NavigationMapCurrent();
    i32 level = colourIndex * kOpponentLevelsPerColour;
    if (navigation) {
        level += 2;
    } else if (gBoat != nullptr) {
        if (DistanceToPlayer(position) > kOpponentFarDistance) level += 1;
    }
    minDetail = maxDetail = level;
    UpdateTransform();
    RenderLevel(buffer);
    if (navigation || (markerKind != 0 && markerKind != 1)) return;
    const Point3F savedPosition = position, savedRotation = rotation;
    const f32 h = rotation.z + std::numbers::pi_v<f32> / 2.0f;
    position.x += std::cos(h) * kMarkerAhead;
    position.y += std::sin(h) * kMarkerAhead;
    position.z += kMarkerHeight;
    world::CameraFrame camera{};
    const f32 heading = lakeView.GetCameraFrame(&camera) ? camera.heading : 0.0f;
    rotation = {std::numbers::pi_v<f32> / 2.0f, 0.0f, heading};
    UpdateTransform();
    minDetail = maxDetail = markerKind + kMarkerFirstLevel;
    RenderLevel(buffer);
    position = savedPosition;
    rotation = savedRotation;
    UpdateTransform();
}

}  // namespace fishing
