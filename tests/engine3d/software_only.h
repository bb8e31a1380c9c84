// A device manager whose every device is the real software device, drawing
// into memory surfaces instead of windows: 3D buffers on it need no display.
// Install with SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface,
// nullptr) and GS3DBufferManager::SetManagerSource(&softwareonly::kSource).
#pragma once

#include "engine3d/buffer3d.h"
#include "gfx/devicemanager.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"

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

}  // namespace softwareonly
