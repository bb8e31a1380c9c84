// The cast marker: the target on the water the angler casts at.
#pragma once

#include "core/vector.h"
#include "platform/basetypes.h"
#include "fishing/fishingmedia.h"
#include "world/object.h"

class GS3DCamera;
class GSBuffer;

namespace fishing {

// What the marker reads of the angler, the 3D view and the lake, and what it
// does to the windows and the panel around the view. The base class is the
// game's own; a test derives its own view from it and hands it to its marker.
class MarkerView {
public:
    virtual ~MarkerView() = default;
    // The angler's cast reach in metres: the angler's cast range, without an
    // angler the preferred cast type's.
    virtual f32 CastReach() const;
    // The main window's child windows hidden while the marker is dragged,
    // and shown again.
    virtual void HideChildWindows() const;
    virtual void ShowChildWindows() const;
    // An event to a hotspot of the control panel (the cast button, 22010).
    virtual void SendPanelEvent(u32 id, u32 event) const;
    // The 3D view's buffer (the mouse is "in the view" while it is the buffer
    // under the mouse) and its camera, the game camera.
    virtual GSBuffer* ViewBuffer() const;
    virtual GS3DCamera* ViewCamera() const;
    // Water depth at a point, metres (the lake's).
    virtual f32 DepthAt(f32 x, f32 y) const;
    // A point of the 3D view in screen coordinates (the main window's client
    // area to the screen).
    virtual void ViewToScreen(i32* x, i32* y) const;
};
// The game's view, which every marker reads unless given another.
const MarkerView& GameMarkerView();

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

    explicit Marker(const char* shapeName = nullptr, const FishingMedia& media = GameFishingMedia(),
                    const world::LakeView& lakeView = world::GameLakeView());
    // The joystick's pointer it follows.
    const FishingMedia& media;

    void Update() override;
    // The point under the mouse on the lake's water level (then raised onto
    // the water or the ground); false when the mouse is not over the 3D view
    // or there is no camera.
    bool PickWaterPoint(Point3F* out);
    // Keeps the marker within the cast type's reach of the rod.
    void ClampToCastRange();

    // The height the marker takes at a point: the higher of the water there
    // and the ground (water level - depth).
    f32 HeightAt(f32 x, f32 y) const;

    u8 dragging = 0;
    i32 dropX = 0, dropY = 0;
    u32 previousLeft = 0;
    const MarkerView* view = &GameMarkerView();
};

// The one marker (none while not fishing).
inline Marker* gMarker = nullptr;

void CreateMarker();
void DestroyMarker();
// Projects a world point into the pixel rectangle of the camera's view
// (0, 0 without a camera).
void WorldToViewPoint(GS3DCamera* camera, const Point3F& point, i32* x, i32* y);
// Moves the system pointer onto the marker (the view centre when off view).
void PlaceCursorOnMarker();

}  // namespace fishing
