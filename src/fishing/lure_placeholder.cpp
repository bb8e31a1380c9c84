// Stand-ins until the lure's flight and water code lands.
#include "fishing/lure.h"

namespace fishing {
void Lure::Update() {}
void Lure::UpdateInWater(f32) {}
void Lure::Build(u32) {}
void Lure::CastToMarker() {}
void Lure::CastToward(const Point3F&) {}
void Lure::ResetToRodTip() {}
void Lure::ShowInScene() {}
void Lure::PlaceAttachment() {}
f32 Lure::GetBottomClearance() { return 100000.0f; }
void Lure::MakeSplash(f32) {}
void Lure::UpdateAttitude() {}
void Lure::FollowLine() {}
f32 Lure::GetLeaderLength() { return 0; }
}  // namespace fishing
