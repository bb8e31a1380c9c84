// The cast marker: the target on the water the angler casts at.
#pragma once

#include "core/vector.h"
#include "platform/basetypes.h"
#include "world/object.h"

namespace fishing {

class Marker : public world::Object {
public:
    explicit Marker(const char* shapeName = nullptr);

    void Update() override;
    // The point under the mouse on the lake's water level; false when the
    // pointer is off the water.
    bool PickWaterPoint(Point3F* out);
    // Keeps the marker within the cast type's reach of the boat.
    void ClampToCastRange();
};

// The one marker (none while not fishing).
inline Marker* gMarker = nullptr;

void CreateMarker();
void DestroyMarker();
// Projects a world point into the 3D view's pixel rectangle.
void WorldToViewPoint(const Point3F& point, i32* x, i32* y);
// Moves the system pointer onto the marker (the view centre when off view).
void PlaceCursorOnMarker();

}  // namespace fishing
