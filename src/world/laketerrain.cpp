// Placeholder until the lake terrain lands: loads nothing.
#include "world/laketerrain.h"

namespace world {

LakeTerrainHooks gLakeTerrain;
namespace {
KovraTerrain* gCurrent = nullptr;
std::vector<BlockLightRecord> gNoRecords;
}  // namespace

KovraTerrain* CurrentTerrain() { return gCurrent; }
KovraTerrain::KovraTerrain() { gCurrent = this; }
KovraTerrain::~KovraTerrain() {
    if (gCurrent == this) gCurrent = nullptr;
}
bool KovraTerrain::Load(const char*) { return false; }
bool KovraTerrain::Save(const char*) { return false; }
void KovraTerrain::Free() {}
bool KovraTerrain::PrepareBlock(GridPoint) { return false; }
bool KovraTerrain::ReleaseBlock(GridPoint) { return true; }
bool KovraTerrain::OnBlockData(GridPoint, const u8*, const u8*, const u8*) { return true; }
BlockLightRecord* KovraTerrain::FindBlockRecord(GridPoint) { return nullptr; }
std::vector<BlockLightRecord>& KovraTerrain::BlockRecords() { return gNoRecords; }
void KovraTerrain::ComputeLightMap(BlockLightRecord*, bool, GS3DBuffer*) {}
void KovraTerrain::InstallLightMap(BlockLightRecord*, bool) {}
u8 KovraTerrain::GetSurfaceClassAt(f32, f32) { return 0; }
void KovraTerrain::NormaliseMaterial(TerrainVertex*) {}
f32 KovraTerrain::GetTileDepthAt(f32, f32) { return 0.0f; }
bool KovraTerrain::IsTileLoaded(f32, f32, GridPoint*) { return false; }

}  // namespace world
