// The device manager over the four device kinds. This is the one file of the
// graphics layer's top folder that reaches into the back ends.
#include "gfx/devicemanager.h"

#include <cstdlib>

#include "gfx/device.h"
#include "gfx/direct3d/d3ddevice.h"
#include "gfx/glide/glidedevice.h"
#include "gfx/opengl/ogldevice.h"
#include "gfx/renderstats.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swraster.h"
#include "gfx/surface.h"
#include "platform/win/user.h"

u8 gDisplayModeChanged = 0;

namespace {

class Manager final : public GFXDeviceManager {};

Manager gManager;
i32 gReferences = 0;
u8 gOpenGLOffered = 0;
bool gExitHandlerRegistered = false;
// Static storage starts zeroed, which covers the description word the
// records are expected to start with.
GFXDeviceDescriptor gRecords[GFXDeviceManager::kMaxRecords];

}  // namespace

void SetOpenGLOffered(u8 offered) { gOpenGLOffered = offered; }

u8 OpenGLOffered() { return gOpenGLOffered; }

void GFXRestoreDesktopAtExit() {
    if (gDisplayModeChanged == 1) {
        win::ChangeDisplaySettingsA(nullptr, 0);
        gDisplayModeChanged = 0;
    }
}

GFXDeviceManager* GFXDeviceManager::Acquire(win::HWND window) {
    if (!gExitHandlerRegistered) {
        gExitHandlerRegistered = true;
        std::atexit(GFXRestoreDesktopAtExit);
    }
    if (gReferences++ != 0) return &gManager;
    SoftwareDeviceStartup(window);
    D3DDeviceStartup(window);
    if (gOpenGLOffered) OGLDeviceStartup();
    return &gManager;
}

void GFXDeviceManager::Release() {
    if (gReferences == 0) return;
    if (--gReferences != 0) return;
    SoftwareDeviceShutdown();
    D3DDeviceShutdown();
    if (gOpenGLOffered) OGLDeviceShutdown();
}

i32 GFXDeviceManager::ReferenceCount() { return gReferences; }

void GFXDeviceManager::EnumerateDevices(i32* countOut, GFXDeviceDescriptor** recordsOut) {
    i32 count = 0;
    if (FillSoftwareRecord(&gRecords[count])) ++count;
    // A failed probe leaves its record to be written over by the next kind.
    SetGlideSwapIntervalSource(&gRenderOptions.swapInterval);
    if (FillGlideRecord(&gRecords[count])) ++count;
    // Direct3D may list any number of drivers; it gets what is left, less
    // the OpenGL record's place while OpenGL is offered.
    const i32 openGLPlace = gOpenGLOffered ? 1 : 0;
    count += FillD3DRecords(&gRecords[count], kMaxRecords - count - openGLPlace);
    if (gOpenGLOffered && count < kMaxRecords && FillOGLRecord(&gRecords[count])) ++count;
    if (countOut != nullptr) *countOut = count;
    if (recordsOut != nullptr) *recordsOut = &gRecords[0];
}

GFXDevice* GFXDeviceManager::CreateDevice(u32 type, u32 driverIndex, win::HWND ownerWindow, win::HWND drawWindow) {
    switch (type) {
        case GFXDevice::kTypeSoftware:
            return CreateSoftwareDevice(ownerWindow, drawWindow);
        case GFXDevice::kTypeGlide:
            return CreateGlideDevice(ownerWindow, drawWindow);
        case GFXDevice::kTypeDirect3D:
            return CreateD3DDevice(ownerWindow, drawWindow, driverIndex);
        case GFXDevice::kTypeOpenGL:
            return gOpenGLOffered ? CreateOGLDevice(ownerWindow, drawWindow) : nullptr;
        default:
            return nullptr;
    }
}

void GFXDeviceManager::DestroyDevice(GFXDevice* device) { delete device; }

GFXRenderStats* GFXDeviceManager::GetRenderState() { return &gRenderStats; }

GFXRenderOptions* GFXDeviceManager::GetSoftwareRasterState() { return &gRenderOptions; }

GFXMemSurface* GFXDeviceManager::CreateMemSurface(GFXBitmap* bitmap) { return GFXMemSurface::Create(bitmap); }

void GFXDeviceManager::DestroySurface(GFXSurface* surface) { delete surface; }
