// The cast marker: the target on the water the angler casts at.
#pragma once

#include "core/vector.h"
#include "platform/basetypes.h"
#include "world/object.h"

class GS3DCamera;
class GSBuffer;

namespace fishing {

// What the marker asks of the angler, the screens and the lake; harmless
// defaults until the layers above install theirs (tests install fakes).
struct MarkerHooks {
    // The angler's cast reach in metres (its cast type's range); the
    // default is the reach of the preferred Overhand cast.
    f32 (*CastReach)() = [] { return 27.432f; };
    // The main window's child windows hidden while the marker is dragged,
    // and shown again.
    void (*HideChildWindows)() = [] {};
    void (*ShowChildWindows)() = [] {};
    // An event to a control of the control panel (the cast button, 22010).
    void (*SendPanelEvent)(u32 id, u32 event) = [](u32, u32) {};
    // The 3D view's buffer (the mouse is "in the view" while it is the
    // buffer under the mouse) and its camera.
    GSBuffer* (*ViewBuffer)() = nullptr;
    GS3DCamera* (*ViewCamera)() = nullptr;
    // Water depth at a point, metres (the lake's).
    f32 (*DepthAt)(f32 x, f32 y) = nullptr;
    // A point of the 3D view in screen coordinates (the main window's
    // client area to the screen).
    void (*ViewToScreen)(i32* x, i32* y) = nullptr;
    MarkerHooks();
};
extern MarkerHooks gMarkerHooks;

class Marker : public world::Object {
public:
    static constexpr char kShapeName[] = "cursor@.qvx";
    static constexpr i32 kPriority = 12;
    static constexpr f32 kSpinDuration = 7.0f;
    static constexpr f32 kLength = 1.2192f;         // 4 ft
    static constexpr f32 kStartDistance = 15.0f;    // metres from the boat
    static constexpr f32 kStartBearing = 0.20943952f;  // 12 degrees right of the heading
    static constexpr f32 kHoverSpin = 0.17453293005625406f;  // 10 degrees a frame
    static constexpr u32 kCastControl = 22010;

    explicit Marker(const char* shapeName = nullptr);

    void Update() override;
    // The point under the mouse on the lake's water level (then raised onto
    // the water or the ground); false when the mouse is not over the 3D view
    // or there is no camera.
    bool PickWaterPoint(Point3F* out);
    // Keeps the marker within the cast type's reach of the rod.
    void ClampToCastRange();

    u8 dragging = 0;
    i32 dropX = 0, dropY = 0;
    u32 previousLeft = 0;
};

// The height the marker takes at a point: the higher of the water there and
// the ground (water level - depth).
f32 MarkerHeightAt(f32 x, f32 y);

// The one marker (none while not fishing).
inline Marker* gMarker = nullptr;

void CreateMarker();
void DestroyMarker();
// Projects a world point into the 3D view's pixel rectangle.
void WorldToViewPoint(const Point3F& point, i32* x, i32* y);
// Moves the system pointer onto the marker (the view centre when off view).
void PlaceCursorOnMarker();

}  // namespace fishing
