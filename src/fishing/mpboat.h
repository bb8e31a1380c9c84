// Another player's boat in a network game: fed by the network's messages,
// it coasts between them on the water, bobs, plays its wake, and draws with
// its colour variant and detail level by distance and a marker ahead of it.
#pragma once

#include "fishing/boat.h"
#include "platform/basetypes.h"

class GS3DBuffer;

namespace fishing {

inline constexpr char kOpponentHullShape[] = "multiboat.qvx";
inline constexpr char kWakeShape[] = "wakeshape.qvx";
// Detail levels of the opponent hull: three per colour variant (0..4), then
// the two marker images.
inline constexpr i32 kOpponentColourCount = 5;
inline constexpr i32 kOpponentLevelsPerColour = 3;
inline constexpr i32 kMarkerFirstLevel = 15;
// Distances from the player's boat, metres: nearer than this nothing is
// drawn; beyond the second the far detail level is used.
inline constexpr f32 kOpponentHideDistance = 10.0f;
inline constexpr f32 kOpponentFarDistance = 30.0f;

class MPBoat : public Boat {
public:
    explicit MPBoat(const world::LakeView& lakeView = world::GameLakeView()) : Boat(nullptr, lakeView) {}

    // Drops an old wake, loads the hull and a wake on sequence 6, joins the
    // GameObjectList, widens the hull shape's sphere by 1.25 (once per
    // shape), restarts the frame timer. False when the hull did not load.
    bool Init();
    // Coasts at the last speed on the water, bobs, and runs the wake's motor
    // animation; no sound, collision, grounding, drift or bounds.
    void Update() override;
    // The draw passes' render: the hull at its detail level, then the marker
    // (see mpboat.cpp); nothing within kOpponentHideDistance of the player's
    // boat.
    void Render(GS3DBuffer* buffer) override;

    i32 markerKind = 0;   // 0 or 1: which marker image; other values: none
    i32 colourIndex = 0;  // 0..4
    i32 anglerAction = 0;  // the other player's angler action (CasterAction), from the network

protected:
    // Draws the shape once at the detail level set (the hull or a marker).
    virtual void RenderLevel(GS3DBuffer* buffer) { Boat::Render(buffer); }
};

// The opponents' shared motor animation state (BoatState().opponentMotor).
MotorAnimation& OpponentMotorAnimation();

}  // namespace fishing
