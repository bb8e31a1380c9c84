// The Glide surface: probe, creation and release, Flip with its bounded wait
// on pending swaps, the tint overlay, palette download and capture; and the
// real back end's operations over them.
#include "gfx/glide/glidesurface.h"

#include <cstdint>
#include <cstring>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/glide/glidebackend.h"
#include "gfx/glide/glideloader.h"
#include "gfx/glide/glideraster.h"
#include "gfx/glide/glidetexmem.h"
#include "gfx/renderstats.h"
#include "platform/win/kernel.h"

namespace Glide {

using namespace win;

namespace {

// Takes a board from first query to closed window. ListModes loads the library and works out once
// which resolutions fit; Create refuses to run until the library is loaded, then opens the window
// and sets up texture memory. Drawing goes through the shared raster table and gDraw, so Create
// resets that state before it touches the board. Flip lays the tint over the frame, holds back
// while swaps pile up, then presents. The destructor closes the window, and the last live surface
// also drops the texture tables.
bool gProbed = false;
u32 gMemorySize = 0;
i32 gLiveSurfaces = 0;
const u8* gSwapInterval = nullptr;

// The frame-buffer megabytes of board 0's description (0 for a type
// without them).
int FrameBufferMegabytes(const GrHwConfiguration& hw) {
    switch (hw.SSTs[0].type) {
        case GR_SSTTYPE_SST96: return hw.SSTs[0].sstBoard.SST96Config.fbRam;
        case GR_SSTTYPE_AT3D: return 0;
        default: return hw.SSTs[0].sstBoard.VoodooConfig.fbRam;
    }
}

// Turns the board's frame-buffer size into the two mode bits. A single board with 4 MB gives 1 and
// one with 8 MB gives 3; with sliDetect set, 2 MB already gives 1 and 4 MB gives 3.
u32 MemoryWord(const GrHwConfiguration& hw) {
    if (hw.SSTs[0].type == GR_SSTTYPE_AT3D) return 0;
    const int megabytes = FrameBufferMegabytes(hw);
    u32 word = megabytes >= 8 ? 3u : megabytes >= 4 ? 1u : 0u;
    // The type test comes first because sstBoard holds a different layout per board type, and
    // VoodooConfig means nothing on an SST96.
    const bool sli = hw.SSTs[0].type != GR_SSTTYPE_SST96 && hw.SSTs[0].sstBoard.VoodooConfig.sliDetect == 1;
    if (sli) {
        if (megabytes >= 2) word |= 1u;
        if (megabytes >= 4) word |= 2u;
    }
    return word;
}

bool AppendMode(Vector<GFXDisplayMode>* modes, i32 width, i32 height) {
    const i32 n = modes->Count();
    if (!modes->SetSize(n + 1)) return false;
    (*modes)[n] = GFXDisplayMode{static_cast<u32>(width), static_cast<u32>(height), 0, {0, 0, 0}};
    return true;
}

// Answers -1 for a size not in the list, which Create takes as a refusal of full screen.
GrScreenResolution_t ResolutionOf(i32 width, i32 height) {
    struct Entry {
        i32 width, height;
        GrScreenResolution_t code;
    };
    static constexpr Entry kResolutions[] = {{512, 384, GR_RESOLUTION_512x384},
                                             {640, 400, GR_RESOLUTION_640x400},
                                             {640, 480, GR_RESOLUTION_640x480},
                                             {800, 600, GR_RESOLUTION_800x600},
                                             {1024, 768, GR_RESOLUTION_1024x768}};
    for (const Entry& e : kResolutions) {
        if (e.width == width && e.height == height) return e.code;
    }
    return -1;
}

// The swap count is a bit field inside the status word, so it is masked out and shifted down
// before it can be compared.
u32 PendingSwaps(FxU32 status) { return (status & SST_SWAPBUFPENDING) >> SST_SWAPBUFPENDING_SHIFT; }

// This route passes Create just 0 or 1, so full screen opened through it never receives the window
// handle. The version text is emptied when the buffer has room for its terminator.
const Services kRealServices{
    [](Vector<GFXDisplayMode>* modes, u8* windowCapable, char* version, u32 versionBytes) {
        if (version != nullptr && versionBytes > 0) version[0] = '\0';
        return ListModes(modes, windowCapable);
    },
    [](HWND window, i32 width, i32 height, bool fullScreen) -> GFXSurface* {
        return Surface::Create(window, width, height, fullScreen ? 1 : 0);
    },
};

}  // namespace

const Services& RealServices() { return kRealServices; }

bool ListModes(Vector<GFXDisplayMode>* modes, u8* flag) {
    *flag = 0;
    modes->SetSize(0);
    // gProbed is set as the last step, so a probe that fails part way runs again on the next call,
    // while a successful one is not repeated.
    if (!gProbed) {
        if (!LoadGlide()) return false;
        GrHwConfiguration hw{};
        if (!GLIDE(kGrSstQueryBoards, grSstQueryBoards)(&hw) || hw.num_sst < 1) return false;
        GLIDE(kGrGlideInit, grGlideInit)();
        if (!GLIDE(kGrSstQueryHardware, grSstQueryHardware)(&hw)) return false;
        gMemorySize = MemoryWord(hw);
        ResetDrawingState();
        gProbed = true;
    }
    AppendMode(modes, 512, 384);
    AppendMode(modes, 640, 400);
    AppendMode(modes, 640, 480);
    if ((gMemorySize & 1u) != 0) AppendMode(modes, 800, 600);
    if ((gMemorySize & 2u) != 0) AppendMode(modes, 1024, 768);
    return true;
}

u32 MemorySizeWord() { return gMemorySize; }

// Clearing the size word as well stops MemorySizeWord from answering for a board that is no longer
// probed.
void ForgetProbe() {
    gProbed = false;
    gMemorySize = 0;
    UnloadGlide();
}

// The address is kept rather than the value, so a change to the byte takes effect at the next
// Flip.
void SetSwapIntervalSource(const u8* byte) { gSwapInterval = byte; }

i32 Surface::LiveCount() { return gLiveSurfaces; }

Surface::Surface() {
    kind = kKindGlide;
    rasterTable = &gGlideRasterTable;
    pitch = 2048;
}

Surface* Surface::Create(HWND window, i32 width, i32 height, u8 fullScreen) {
    if (gGlideEntries.library == nullptr) return nullptr;
    // Every board starts from Glide's initial state (grGlideInit below), and
    // so do the raster routines' modes: a mode kept from an earlier surface
    // would never be sent to this board (a second Glide session under the
    // water drew its distance without fog).
    ResetDrawingState();
    Surface* s = new Surface();
    s->width = width;
    s->height = height;

    GLIDE(kGrGlideInit, grGlideInit)();
    GrHwConfiguration hw{};
    if (!GLIDE(kGrSstQueryHardware, grSstQueryHardware)(&hw)) {
        // windowOpen is still false here, so the destructor neither lowers the live count nor
        // closes a window. Clearing gProbed makes the next ListModes load the library again.
        delete s;
        UnloadGlide();
        gProbed = false;
        return nullptr;
    }
    // Board types other than these two keep the default of one texture unit.
    if (hw.SSTs[0].type == GR_SSTTYPE_VOODOO) s->tmuCount = hw.SSTs[0].sstBoard.VoodooConfig.nTexelfx;
    if (hw.SSTs[0].type == GR_SSTTYPE_SST96) s->tmuCount = hw.SSTs[0].sstBoard.SST96Config.nTexelfx;
    GLIDE(kGrSstSelect, grSstSelect)(0);

    GrScreenResolution_t resolution = GR_RESOLUTION_NONE;
    if (fullScreen != 0) {
        resolution = ResolutionOf(width, height);
        if (resolution < 0) {
            delete s;
            return nullptr;
        }
    }
    // With fullScreen 0 the resolution stays GR_RESOLUTION_NONE, and the window handle decides the
    // size.
    const std::uintptr_t handle = fullScreen == 1 ? 0 : reinterpret_cast<std::uintptr_t>(window);
    // The last two arguments ask for two colour buffers and one auxiliary buffer; the w-buffer
    // chosen below lives in the auxiliary one.
    if (!GLIDE(kGrSstWinOpen, grSstWinOpen)(handle, resolution, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                                            GR_ORIGIN_UPPER_LEFT, 2, 1)) {
        delete s;
        return nullptr;
    }
    s->windowOpen = true;
    GLIDE(kGrGammaCorrectionValue, grGammaCorrectionValue)(s->gamma);
    GLIDE(kGrCullMode, grCullMode)(GR_CULL_NEGATIVE);
    GLIDE(kGrTexFilterMode, grTexFilterMode)(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    GLIDE(kGrTexMipMapMode, grTexMipMapMode)(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
    GLIDE(kGrDepthBufferMode, grDepthBufferMode)(GR_DEPTHBUFFER_WBUFFER);

    ++gLiveSurfaces;
    ResetTextureTables(s->tmuCount);
    // Must follow ResetDrawingState, which puts the one-unit routines back into the table.
    UseTwoUnitRoutines(s->tmuCount > 1);
    if (s->tmuCount > 1) {
        GLIDE(kGrTexFilterMode, grTexFilterMode)(GR_TMU1, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
        GLIDE(kGrTexMipMapMode, grTexMipMapMode)(GR_TMU1, GR_MIPMAP_NEAREST, FXFALSE);
    }
    return s;
}

Surface::~Surface() {
    // A surface that never opened its window was never counted.
    if (windowOpen) {
        if (--gLiveSurfaces == 0) DropTextureTables();
        GLIDE(kGrSstWinClose, grSstWinClose)();
    }
    windowOpen = false;
}

// The range and update arguments are ignored: all 256 colours of the first set go down each time.
// A null palette keeps the present one and still counts as success.
bool Surface::SetPalette(GFXPalette* newPalette, i32, i32, bool) {
    if (newPalette == nullptr) return true;
    palette = newPalette;
    rasterTable->SetHazeColourIndex(this, newPalette->hazeColorIndex);
    u32 table[256];
    for (i32 i = 0; i < 256; ++i) {
        const GFXPaletteEntry& e = newPalette->sets[0].colors[i];
        // Packs a colour as 0x00RRGGBB: red 255, green 128, blue 0 becomes 0xFF8000.
        table[i] = (u32{e.red} << 16) | (u32{e.green} << 8) | e.blue;
    }
    GLIDE(kGrTexDownloadTable, grTexDownloadTable)(GR_TMU0, GR_TEXTABLE_PALETTE, table);
    // The download above bypasses the rings, so their notes of which set is loaded no longer hold.
    // Without this, MakeCurrent could skip a table that a texture needs.
    for (GlideTmuRing& ring : gGlideTmus) ring.ForgetPalettes();
    ++gRenderStats.paletteChanges;
    return true;
}

void Surface::RefreshPalette() { GLIDE(kGrGammaCorrectionValue, grGammaCorrectionValue)(gamma); }

void Surface::Lock(u32) {}

void Surface::Unlock() {}

void Surface::Flip() {
    // The overlay is drawn before the swap so that it lands on top of the finished frame. The
    // modes chosen here are not put back afterwards, so later drawing must set its own.
    if (tintAmount != 0.0f) {
        GFXRasterTable& t = *rasterTable;
        t.SetAlphaMode(this, 1);
        t.SetHazeMode(this, 8);
        t.SetShadeMode(this, 1);
        t.SetTextureMode(this, 0);
        t.SetAlpha(this, tintAmount);
        const GFXColorF colour{tint[0], tint[1], tint[2]};
        t.SetColour(this, &colour);
        const f32 w = static_cast<f32>(width), h = static_cast<f32>(height);
        const ProjectedVertex corners[4] = {{0, 0, 1.0f}, {w, 0, 1.0f}, {w, h, 1.0f}, {0, h, 1.0f}};
        for (const ProjectedVertex& c : corners) t.AddVertex(this, &c, 0);
        t.EmitPolygon(this);
    }
    const auto status = GLIDE(kGrSstStatus, grSstStatus);
    // One pending swap is tolerated; the thread sleeps while two or more are queued, reading the
    // status afresh on each pass.
    for (i32 waits = 0; waits < kMaxSwapWaits && PendingSwaps(status()) > 1; ++waits) Sleep(kSwapWaitMilliseconds);
    GLIDE(kGrSstIdle, grSstIdle)();
    const u8 interval = gSwapInterval != nullptr ? *gSwapInterval : 1;
    // Exactly 1 waits for the retrace; any other value, 0 and 2 alike, swaps at once.
    GLIDE(kGrBufferSwap, grBufferSwap)(interval == 1 ? 1 : 0);
}

void Surface::DrawSurface(GFXSurface*, const GFXRect*, const GFXPoint*) {}

u32 Surface::GetAccelerationLevel() { return 3; }

void Surface::CaptureToBitmap(GFXBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->depth != 24 || bitmap->width != width || bitmap->height != height ||
        bitmap->pixels == nullptr) {
        return;
    }
    GrLfbInfo_t info{};
    // Glide expects the caller to fill in the structure's size before the lock.
    info.size = sizeof(info);
    if (!GLIDE(kGrLfbLock, grLfbLock)(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565,
                                      GR_ORIGIN_UPPER_LEFT, FXTRUE, &info)) {
        return;
    }
    const u8* base = static_cast<const u8*>(info.lfbPtr);
    for (i32 y = 0; y < height; ++y) {
        // Rows are stepped by the board's own stride, which may be wider than two bytes per pixel.
        const u8* row = base + static_cast<std::size_t>(y) * info.strideInBytes;
        u8* out = bitmap->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap->stride);
        for (i32 x = 0; x < width; ++x) {
            u16 pixel = 0;
            std::memcpy(&pixel, row + 2 * x, 2);
            // Expands 5-6-5 to bytes in blue, green, red order by shifting alone, so the low bits
            // stay 0: pure red 0xF800 becomes 0, 0, 248 and white 0xFFFF becomes 248, 252, 248.
            out[3 * x + 0] = static_cast<u8>((pixel & 0x1F) << 3);
            out[3 * x + 1] = static_cast<u8>(((pixel >> 5) & 0x3F) << 2);
            out[3 * x + 2] = static_cast<u8>((pixel >> 8) & 0xF8);
        }
    }
    GLIDE(kGrLfbUnlock, grLfbUnlock)(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER);
}

void Surface::SetTint(const GFXColorF* colour, f32 amount) {
    tint[0] = colour->red;
    tint[1] = colour->green;
    tint[2] = colour->blue;
    tintAmount = amount;
}

}  // namespace Glide
