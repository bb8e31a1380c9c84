// The Glide entry table: loading the library by name, resolving the slots by
// decorated name, and the forwarders.
#include "gfx/glide/glideloader.h"

#include <string>

// Binds the Glide library at run time, so that the program can start without it. LoadGlide opens
// the library and fills one shared table of procedure addresses, using two parallel arrays for
// each entry's name and argument size. The forwarders in the Glide namespace then call through
// that table by slot number. They do not test the slot, so LoadGlide must have answered true
// before they are used, and they must not be called after UnloadGlide, which empties the table.
GlideEntryTable gGlideEntries;

// A name's position is its slot number: the same index selects its argument size and its address,
// and the forwarders reach it through the GlideSlot values. Adding, removing or moving a name
// means changing the size array and those values in step.
const char* const kGlideEntryNames[kGlideEntryCount] = {
    "ConvertAndDownloadRle", "grAADrawLine", "grAADrawPoint", "grAADrawPolygon", "grAADrawPolygonVertexList",
    "grAADrawTriangle", "grAlphaBlendFunction", "grAlphaCombine", "grAlphaControlsITRGBLighting",
    "grAlphaTestFunction", "grAlphaTestReferenceValue", "grBufferClear", "grBufferNumPending", "grBufferSwap",
    "grCheckForRoom", "grChromakeyMode", "grChromakeyValue", "grClipWindow", "grColorCombine", "grColorMask",
    "grConstantColorValue", "grConstantColorValue4", "grCullMode", "grDepthBiasLevel", "grDepthBufferFunction",
    "grDepthBufferMode", "grDepthMask", "grDisableAllEffects", "grDitherMode", "grDrawLine", "grDrawPlanarPolygon",
    "grDrawPlanarPolygonVertexList", "grDrawPoint", "grDrawPolygon", "grDrawPolygonVertexList", "grDrawTriangle",
    "grErrorSetCallback", "grFogColorValue", "grFogMode", "grFogTable", "grGammaCorrectionValue",
    "grGlideGetState", "grGlideGetVersion", "grGlideInit", "grGlideSetState", "grGlideShamelessPlug",
    "grGlideShutdown", "grHints", "grLfbConstantAlpha", "grLfbConstantDepth", "grLfbLock", "grLfbReadRegion",
    "grLfbUnlock", "grLfbWriteColorFormat", "grLfbWriteColorSwizzle", "grLfbWriteRegion", "grRenderBuffer",
    "grResetTriStats", "grSplash", "grSstControl", "grSstIdle", "grSstIsBusy", "grSstOrigin", "grSstPerfStats",
    "grSstQueryBoards", "grSstQueryHardware", "grSstResetPerfStats", "grSstScreenHeight", "grSstScreenWidth",
    "grSstSelect", "grSstStatus", "grSstVRetraceOn", "grSstVideoLine", "grSstWinClose", "grSstWinOpen",
    "grTexCalcMemRequired", "grTexClampMode", "grTexCombine", "grTexCombineFunction", "grTexDetailControl",
    "grTexDownloadMipMap", "grTexDownloadMipMapLevel", "grTexDownloadMipMapLevelPartial", "grTexDownloadTable",
    "grTexDownloadTablePartial", "grTexFilterMode", "grTexLodBiasValue", "grTexMaxAddress", "grTexMinAddress",
    "grTexMipMapMode", "grTexMultibase", "grTexMultibaseAddress", "grTexNCCTable", "grTexSource",
    "grTexTextureMemRequired", "grTriStats", "guTexAllocateMemory", "guTexChangeAttributes",
    "guTexCombineFunction", "guTexDownloadMipMap", "guTexDownloadMipMapLevel", "guTexGetCurrentMipMap",
    "guTexGetMipMapInfo", "guTexMemQueryAvail", "guTexMemReset", "guTexSource",
};

// Bytes of arguments each entry takes, which form the suffix of its exported 32-bit stdcall name.
// Four 4-byte arguments make 16 for grTexDownloadMipMap, so the name looked up is
// "_grTexDownloadMipMap@16"; an entry without arguments still gets "@0". A wrong number here makes
// the lookup fail.
const u8 kGlideArgumentBytes[kGlideEntryCount] = {
    64, 8,  4,  12, 8,  24, 16, 20, 4,  4,  4,  12, 0,  4,  4,  4,  4,  16, 20, 8,  4,  16, 4,  4,  4,  4,  4,
    0,  4,  8,  12, 8,  4,  12, 8,  12, 4,  4,  4,  4,  4,  4,  4,  0,  4,  4,  0,  8,  4,  4,  24, 28, 8,  4,
    8,  32, 4,  0,  20, 4,  0,  0,  4,  4,  4,  4,  0,  0,  0,  4,  0,  0,  0,  0,  28, 16, 12, 28, 8,  16, 16,
    32, 40, 12, 20, 12, 8,  4,  4,  12, 8,  20, 8,  16, 8,  8,  60, 48, 8,  12, 12, 4,  4,  4,  0,  4,
};

namespace {

// Run whenever the library is released, so that no slot keeps an address inside an unloaded
// module.
void EmptySlots() {
    for (win::FARPROC& proc : gGlideEntries.procs) proc = nullptr;
}

// Callers pass decltype of the declared function, which supplies the signature and calling
// convention without being evaluated, so it creates no link-time reference to the library.
template <typename Fn>
Fn Slot(GlideSlot slot) {
    return reinterpret_cast<Fn>(gGlideEntries.procs[slot]);
}

}  // namespace

bool LoadGlide() {
    // Each successful LoadLibrary adds a reference to the module, so a handle from an earlier load
    // is given back before a new one is taken.
    if (gGlideEntries.library != nullptr) {
        win::FreeLibrary(gGlideEntries.library);
        gGlideEntries.library = nullptr;
    }
    EmptySlots();
    gGlideEntries.library = win::LoadLibraryA("glide2x.dll");
    if (gGlideEntries.library == nullptr) return false;
    for (int i = 0; i < kGlideEntryCount; ++i) {
        const std::string decorated =
            "_" + std::string(kGlideEntryNames[i]) + "@" + std::to_string(kGlideArgumentBytes[i]);
        gGlideEntries.procs[i] = win::GetProcAddress(gGlideEntries.library, decorated.c_str());
        // One missing entry fails the whole load. The handle and the slots already filled stay in
        // place until the next LoadGlide or UnloadGlide releases them.
        if (gGlideEntries.procs[i] == nullptr) return false;
    }
    return true;
}

void UnloadGlide() {
    if (gGlideEntries.library == nullptr) return;
    // After a load that stopped early this slot can be empty while the library is still open,
    // hence the test. The call must come before FreeLibrary, while the code it jumps to is still
    // mapped.
    if (gGlideEntries.procs[kGrGlideShutdown] != nullptr) Glide::grGlideShutdown();
    win::FreeLibrary(gGlideEntries.library);
    gGlideEntries.library = nullptr;
    EmptySlots();
}

namespace Glide {

void grGlideShutdown() { Slot<decltype(&win::grGlideShutdown)>(kGrGlideShutdown)(); }

void grTexDownloadMipMap(win::GrChipID_t tmu, win::FxU32 startAddress, win::FxU32 evenOdd, win::GrTexInfo* info) {
    Slot<decltype(&win::grTexDownloadMipMap)>(kGrTexDownloadMipMap)(tmu, startAddress, evenOdd, info);
}

void grTexDownloadTable(win::GrChipID_t tmu, win::GrTexTable_t type, void* data) {
    Slot<decltype(&win::grTexDownloadTable)>(kGrTexDownloadTable)(tmu, type, data);
}

win::FxU32 grTexCalcMemRequired(win::GrLOD_t smallLod, win::GrLOD_t largeLod, win::GrAspectRatio_t aspect,
                                win::GrTextureFormat_t format) {
    return Slot<decltype(&win::grTexCalcMemRequired)>(kGrTexCalcMemRequired)(smallLod, largeLod, aspect, format);
}

win::FxU32 grTexMaxAddress(win::GrChipID_t tmu) {
    return Slot<decltype(&win::grTexMaxAddress)>(kGrTexMaxAddress)(tmu);
}

win::FxU32 grTexMinAddress(win::GrChipID_t tmu) {
    return Slot<decltype(&win::grTexMinAddress)>(kGrTexMinAddress)(tmu);
}

void grTexSource(win::GrChipID_t tmu, win::FxU32 startAddress, win::FxU32 evenOdd, win::GrTexInfo* info) {
    Slot<decltype(&win::grTexSource)>(kGrTexSource)(tmu, startAddress, evenOdd, info);
}

}  // namespace Glide
