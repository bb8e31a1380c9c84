// The Glide entry table: "glide2x.dll" loaded by name and its 106 entry
// points resolved by their decorated names into slots, plus forwarders for
// the entries the back end calls.
#pragma once

#include "platform/basetypes.h"
#include "platform/glide/glide.h"
#include "platform/win/modules.h"

// The slots, in the order of the library's export list.
enum GlideSlot : int {
    kConvertAndDownloadRle, kGrAADrawLine, kGrAADrawPoint, kGrAADrawPolygon, kGrAADrawPolygonVertexList,
    kGrAADrawTriangle, kGrAlphaBlendFunction, kGrAlphaCombine, kGrAlphaControlsITRGBLighting, kGrAlphaTestFunction,
    kGrAlphaTestReferenceValue, kGrBufferClear, kGrBufferNumPending, kGrBufferSwap, kGrCheckForRoom,
    kGrChromakeyMode, kGrChromakeyValue, kGrClipWindow, kGrColorCombine, kGrColorMask, kGrConstantColorValue,
    kGrConstantColorValue4, kGrCullMode, kGrDepthBiasLevel, kGrDepthBufferFunction, kGrDepthBufferMode,
    kGrDepthMask, kGrDisableAllEffects, kGrDitherMode, kGrDrawLine, kGrDrawPlanarPolygon,
    kGrDrawPlanarPolygonVertexList, kGrDrawPoint, kGrDrawPolygon, kGrDrawPolygonVertexList, kGrDrawTriangle,
    kGrErrorSetCallback, kGrFogColorValue, kGrFogMode, kGrFogTable, kGrGammaCorrectionValue, kGrGlideGetState,
    kGrGlideGetVersion, kGrGlideInit, kGrGlideSetState, kGrGlideShamelessPlug, kGrGlideShutdown, kGrHints,
    kGrLfbConstantAlpha, kGrLfbConstantDepth, kGrLfbLock, kGrLfbReadRegion, kGrLfbUnlock, kGrLfbWriteColorFormat,
    kGrLfbWriteColorSwizzle, kGrLfbWriteRegion, kGrRenderBuffer, kGrResetTriStats, kGrSplash, kGrSstControl,
    kGrSstIdle, kGrSstIsBusy, kGrSstOrigin, kGrSstPerfStats, kGrSstQueryBoards, kGrSstQueryHardware,
    kGrSstResetPerfStats, kGrSstScreenHeight, kGrSstScreenWidth, kGrSstSelect, kGrSstStatus, kGrSstVRetraceOn,
    kGrSstVideoLine, kGrSstWinClose, kGrSstWinOpen, kGrTexCalcMemRequired, kGrTexClampMode, kGrTexCombine,
    kGrTexCombineFunction, kGrTexDetailControl, kGrTexDownloadMipMap, kGrTexDownloadMipMapLevel,
    kGrTexDownloadMipMapLevelPartial, kGrTexDownloadTable, kGrTexDownloadTablePartial, kGrTexFilterMode,
    kGrTexLodBiasValue, kGrTexMaxAddress, kGrTexMinAddress, kGrTexMipMapMode, kGrTexMultibase,
    kGrTexMultibaseAddress, kGrTexNCCTable, kGrTexSource, kGrTexTextureMemRequired, kGrTriStats,
    kGuTexAllocateMemory, kGuTexChangeAttributes, kGuTexCombineFunction, kGuTexDownloadMipMap,
    kGuTexDownloadMipMapLevel, kGuTexGetCurrentMipMap, kGuTexGetMipMapInfo, kGuTexMemQueryAvail, kGuTexMemReset,
    kGuTexSource,
    kGlideEntryCount
};

// Slot n holds the entry named kGlideEntryNames[n]; the library exports it as
// "_" name "@" bytes (the byte size of its arguments, kGlideArgumentBytes[n]).
extern const char* const kGlideEntryNames[kGlideEntryCount];
extern const u8 kGlideArgumentBytes[kGlideEntryCount];

struct GlideEntryTable {
    win::FARPROC procs[kGlideEntryCount] = {};  // null until resolved
    win::HMODULE library = nullptr;             // null while not loaded
};

extern GlideEntryTable gGlideEntries;

// Loads "glide2x.dll" (false when it cannot be loaded) and resolves every
// slot in order. At the first name not found: false, with the library left
// loaded and that slot and the later ones empty. True when all resolve. A
// library already loaded is freed first and loaded afresh.
bool LoadGlide();
// When the library is loaded: grGlideShutdown if its slot was resolved, then
// the library is freed and every slot emptied. Nothing otherwise.
void UnloadGlide();

// The entry in a slot as its declared type; calling it while the slot is
// empty is a fault. GLIDE(kGrDrawPoint, grDrawPoint)(&vertex).
template <typename Fn>
Fn GlideEntry(GlideSlot slot) {
    return reinterpret_cast<Fn>(gGlideEntries.procs[slot]);
}
#define GLIDE(slot, name) GlideEntry<decltype(&win::name)>(slot)

// ---- forwarders (calling one whose slot is empty is a fault) --------------
namespace Glide {
void grGlideShutdown();
void grTexDownloadMipMap(win::GrChipID_t tmu, win::FxU32 startAddress, win::FxU32 evenOdd, win::GrTexInfo* info);
void grTexDownloadTable(win::GrChipID_t tmu, win::GrTexTable_t type, void* data);
win::FxU32 grTexCalcMemRequired(win::GrLOD_t smallLod, win::GrLOD_t largeLod, win::GrAspectRatio_t aspect,
                                win::GrTextureFormat_t format);
win::FxU32 grTexMaxAddress(win::GrChipID_t tmu);
win::FxU32 grTexMinAddress(win::GrChipID_t tmu);
void grTexSource(win::GrChipID_t tmu, win::FxU32 startAddress, win::FxU32 evenOdd, win::GrTexInfo* info);
}  // namespace Glide
