// A device manager whose every device is the real software device, drawing
// into memory surfaces instead of windows: 3D buffers on it need no display.
// Install with SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface,
// nullptr) and GS3DBufferManager::SetManagerSource(&softwareonly::kSource).
#pragma once

#include "engine3d/buffer3d.h"
#include "engine3d/normaltable.h"
#include "engine3d/render_answers.h"
#include "gfx/devicemanager.h"
#include "gfx/matfill.h"
#include "gfx/rendercontext.h"
#include "gfx/renderstats.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "wiring/answers.h"

namespace softwareonly {

class Manager : public GFXDeviceManager {
public:
    void EnumerateDevices(i32* count, GFXDeviceDescriptor** out) override {
        record = GFXDeviceDescriptor{};
        record.flags = GFXDeviceDescriptor::kWindowed;
        record.type = GFXDevice::kTypeSoftware;
        record.name = "Software";
        *count = 1;
        *out = &record;
    }
    GFXDevice* CreateDevice(u32 type, u32, win::HWND owner, win::HWND draw) override {
        return type == GFXDevice::kTypeSoftware ? CreateSoftwareDevice(owner, draw) : nullptr;
    }
    void DestroyDevice(GFXDevice* device) override { delete device; }
    GFXDeviceDescriptor record{};
};
inline Manager gManager;

inline bool MemoryWindowSurface(GFXSurface** out, u32, i32 w, i32 h, win::HWND, const GFXPoint*, i32 depth) {
    *out = GFXMemSurface::CreateSized(w, h, depth);
    return *out != nullptr;
}

inline const DeviceManagerSource kSource{[](win::HWND) -> GFXDeviceManager* { return &gManager; }, [] {}};

// A fresh software raster table, empty statistics and texture caches, and
// every 3D buffer made from here on on this manager's device and memory
// surfaces.
inline void StartDevices() {
    ResetSoftRasterForTesting();
    UseSoftwareRasterTable();
    gRenderStats = GFXRenderStats{};
    gSurfaceCache.Flush();
    ClearCacheNoise();
    SetSoftwareSurfaceCreators(MemoryWindowSurface, nullptr);
    GS3DBufferManager::ResetForTesting();
    GS3DBufferManager::SetManagerSource(&kSource);
    // The engine's scene and mesh answers, as the program's wiring installs them.
    wiring::WireGfxFromEngine3d();
}

// Undoes StartDevices and what the buffers' devices installed (call after
// every buffer is gone).
inline void StopDevices() {
    GS3DBufferManager::CleanupAtExit();
    GS3DBufferManager::ResetForTesting();
    GS3DBufferManager::SetManagerSource(nullptr);
    SetSoftwareSurfaceCreators(nullptr, nullptr);
    SetRenderContextHooks(nullptr);
    SetMeshDrawHooks(nullptr);
    ResetSoftRasterForTesting();
    g_softwareSurfaceTable = nullptr;
    g_softwarePaletteChanged = nullptr;
}

}  // namespace softwareonly
