// Stand-ins until the line, the marker and the reeling code land.
#include "fishing/line.h"
#include "fishing/marker.h"
#include "fishing/pole.h"

namespace fishing {
// Empty bodies for the rod's frame, the marker and the line: nothing is created or moved,
// PickWaterPoint returns false with its point untouched, and WorldToViewPoint gives 0, 0, so
// callers still read defined values.
void Pole::Update() {}
void Pole::UpdateTipPosition() {}
void Pole::UpdateLineAngle() {}
void Pole::PayOutToLure() {}
void Pole::TrackSlack() {}
Marker::Marker(const char* shapeName) : world::Object(shapeName) {}
void Marker::Update() {}
bool Marker::PickWaterPoint(Point3F*) { return false; }
void Marker::ClampToCastRange() {}
void CreateMarker() {}
void DestroyMarker() {}
void WorldToViewPoint(const Point3F&, i32* x, i32* y) { *x = 0; *y = 0; }
void PlaceCursorOnMarker() {}
FishingLine::FishingLine() : world::Object(nullptr) {}
void CreateFishingLine() {}
void DestroyFishingLine() {}
}  // namespace fishing
