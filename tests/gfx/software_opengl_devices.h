// A device manager offering the software device (on memory surfaces) and the
// real OpenGL device, for pictures and benchmarks that draw one scene through
// both. Header only: a benchmark includes it without the test framework.
#pragma once

#include "gfx/devicemanager.h"
#include "gfx/opengl/ogldevice.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"

class SoftwareAndOpenGLDevices : public GFXDeviceManager {
public:
    void EnumerateDevices(i32* count, GFXDeviceDescriptor** out) override {
        records[0] = GFXDeviceDescriptor{};
        records[0].flags = GFXDeviceDescriptor::kWindowed;
        records[0].type = GFXDevice::kTypeSoftware;
        records[0].name = "Software";
        records[1] = GFXDeviceDescriptor{};
        OGLDeviceStartup();
        *count = FillOGLRecord(&records[1]) ? 2 : 1;
        *out = records;
    }
    GFXDevice* CreateDevice(u32 type, u32, win::HWND owner, win::HWND draw) override {
        if (type == GFXDevice::kTypeSoftware) return CreateSoftwareDevice(owner, draw);
        if (type == GFXDevice::kTypeOpenGL) return CreateOGLDevice(owner, draw);
        return nullptr;
    }
    void DestroyDevice(GFXDevice* device) override { delete device; }

    // The source that hands out the one manager (for GS3DBufferManager::SetManagerSource).
    static const DeviceManagerSource& Source() {
        static SoftwareAndOpenGLDevices manager;
        static const DeviceManagerSource source{[](win::HWND) -> GFXDeviceManager* { return &manager; }, [] {}};
        return source;
    }

    GFXDeviceDescriptor records[2]{};
};
