// Test helpers of the 3D buffer: a device manager with a configurable device
// table whose devices and surfaces record what is done to them, and a raster
// table that records render-state calls next to the vertices and polygons.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/buffer3d.h"
#include "engine3d/engine_scene.h"
#include "gfx/device.h"
#include "gfx/devicemanager.h"
#include "gfx/fake_surface.h"
#include "gfx/matfill.h"
#include "gfx/software/memsurface.h"

namespace buffertest {

using Calls = std::vector<std::string>;

// Every device, surface and state call, in order ("create 2/0", "shade 4", ...).
inline std::vector<std::string>* gCalls = nullptr;

// Drops the call while gCalls is null. BufferTest points gCalls at its own list in SetUp and
// clears it last but one in TearDown, so calls made during the cleanup are still noted.
inline void Note(const std::string& call) {
    if (gCalls != nullptr) gCalls->push_back(call);
}

// Taking the name as a template argument gives each state entry its own plain function, which fits
// a table slot without any captured data.
template <const char* Name>
void NoteValue(GFXSurface*, u32 value) {
    Note(std::string(Name) + " " + std::to_string(value));
}

// Named arrays, because a string literal cannot be a template argument.
inline constexpr char kShade[] = "shade", kHaze[] = "haze", kAlpha[] = "alpha", kTransparent[] = "transparent",
                      kPerspective[] = "perspective", kTexture[] = "texture", kWrap[] = "wrap", kDepth[] = "depth";

// The engine fixture's recording table with the state entries noted as well.
inline GFXRasterTable MakeStateTable() {
    // Entries not replaced below keep what the engine fixture put there, so drawing still goes to
    // its log.
    GFXRasterTable t = enginetest::MakeRecordingTable();
    t.SetShadeMode = NoteValue<kShade>;
    t.SetHazeMode = NoteValue<kHaze>;
    t.SetAlphaMode = NoteValue<kAlpha>;
    t.SetTransparency = NoteValue<kTransparent>;
    t.SetPerspectiveCorrection = NoteValue<kPerspective>;
    t.SetTextureMode = NoteValue<kTexture>;
    t.SetTextureRepeat = NoteValue<kWrap>;
    t.SetDepthTest = NoteValue<kDepth>;
    // The cast cuts off the fraction, so a level of 0.9 is noted as "light 0".
    t.SetLightIntensity = [](GFXSurface*, f32 level) { Note("light " + std::to_string(static_cast<int>(level))); };
    t.FlushTextureCache = [](GFXSurface*) { Note("flushcache"); };
    t.SetTexture = [](GFXSurface*, GFXBitmap*) { Note("settexture"); };
    // The index is noted as signed: 0xFFFFFFFF reads "colour -1 ...".
    t.SetColourIndex = [](GFXSurface*, u32 index, i32 id) {
        Note("colour " + std::to_string(static_cast<i32>(index)) + " " + std::to_string(id));
    };
    t.RefreshBitmapTexture = [](GFXSurface*, GFXBitmap*, u8 flag) { Note("refresh " + std::to_string(flag)); };
    t.Begin3D = [](GFXSurface*) { Note("begin3d"); };
    t.End3D = [](GFXSurface*) { Note("end3d"); };
    return t;
}

// Results a fake device gives.
struct DeviceScript {
    bool enable = true;
    bool resolution = true;
    bool surface = true;
};

// Has no surface until Enable makes one; Disable deletes it again. The size given to SetResolution
// is kept for the next surface.
class FakeDevice : public GFXDevice {
public:
    FakeDevice(u32 deviceType, DeviceScript deviceScript, GFXRasterTable* rasterTable)
        : GFXDevice(nullptr, nullptr), type(deviceType), script(deviceScript), table(rasterTable) {}
    // Covers a device destroyed without a Disable first.
    ~FakeDevice() override { delete surface; }

    u8 GetModeFlag() override { return 0; }
    bool SetResolution(GFXSize* size) override {
        Note("resolution " + std::to_string(size->width) + "x" + std::to_string(size->height));
        width = size->width;
        height = size->height;
        // An open surface is resized in place, so pointers to it stay valid. The size is taken
        // over even when the script reports failure.
        if (surface != nullptr) {
            surface->width = width;
            surface->height = height;
        }
        return script.resolution;
    }
    bool Enable(GFXPalette*, u32) override {
        Note("enable");
        // A second Enable keeps the existing surface. With script.surface false the call can
        // succeed while GetSurface still returns null.
        if (script.surface && surface == nullptr)
            surface = new gfxtest::FakeSurface(width, height, GFXSurface::kKindMemory, 8, table);
        // Independent of the surface: a scripted failure still leaves behind the surface made
        // above.
        return script.enable;
    }
    void Disable() override {
        Note("disable");
        delete surface;
        // Lets a later Enable make a new surface and keeps the destructor from deleting the old
        // one twice.
        surface = nullptr;
    }
    bool SetFullScreen(bool on) override {
        Note(std::string("fullscreen ") + (on ? "1" : "0"));
        fullScreen = on ? 1 : 0;
        return true;
    }
    void Flip(const GFXRect*) override { Note("flip"); }
    void Lock(u32) override { Note("lock"); }
    void Unlock() override { Note("unlock"); }
    GFXSurface* GetSurface() override { return surface; }
    void Command(i32, const char* const*) override {}
    u32 GetDeviceType() override { return type; }

    u32 type;
    DeviceScript script;
    // Borrowed, and passed on to the surface; it must outlive the device.
    GFXRasterTable* table;
    gfxtest::FakeSurface* surface = nullptr;
};

// A record of the table: type, driver, flags, texture memory.
struct Listed {
    u32 type;
    u32 driver;
    u32 flags;
    u32 textureMemory;
};

class FakeManager : public GFXDeviceManager {
public:
    FakeManager() = default;
    ~FakeManager() override = default;

    // Rebuilds the records from listed on each call. The pointer handed out goes into that vector,
    // so it holds until the next enumeration or change of records.
    void EnumerateDevices(i32* count, GFXDeviceDescriptor** out) override {
        records.clear();
        for (const Listed& l : listed) {
            GFXDeviceDescriptor r{};
            r.flags = l.flags;
            r.type = l.type;
            r.driverIndex = l.driver;
            const auto named = names.find({l.type, l.driver});
            r.name = named != names.end() ? named->second : "fake";
            r.driverWord = l.textureMemory;
            records.push_back(r);
        }
        // Either result may be left out by passing null; an empty list gives a null record
        // pointer.
        if (count != nullptr) *count = static_cast<i32>(records.size());
        if (out != nullptr) *out = records.empty() ? nullptr : records.data();
    }
    GFXDevice* CreateDevice(u32 type, u32 driver, win::HWND, win::HWND) override {
        // Noted before the refusal check, so a refused attempt shows in the calls but does not
        // count as live.
        Note("create " + std::to_string(type) + "/" + std::to_string(driver));
        if (std::find(refused.begin(), refused.end(), type) != refused.end()) return nullptr;
        ++live;
        // The count test keeps operator[] from adding an entry for an unscripted type, which gets
        // the all-success defaults. The device copies its script, so later edits to the map do not
        // reach it.
        return new FakeDevice(type, scripts.count(type) ? scripts[type] : DeviceScript{}, table);
    }
    void DestroyDevice(GFXDevice* device) override {
        if (device == nullptr) return;
        // The type has to be read before the delete below.
        Note("destroy " + std::to_string(device->GetDeviceType()));
        --live;
        delete device;
    }

    std::vector<Listed> listed;
    std::vector<GFXDeviceDescriptor> records;
    std::vector<u32> refused;             // types whose devices cannot be made
    std::map<u32, DeviceScript> scripts;  // by type
    std::map<std::pair<u32, u32>, const char*> names;  // by type and driver; "fake" when not given
    GFXRasterTable* table = nullptr;
    // Devices created and not yet destroyed; TearDown expects 0.
    int live = 0;
    // Acquisitions through kFakeSource less releases.
    int acquired = 0;
};

inline FakeManager* gManager = nullptr;

// The lambdas capture nothing and reach the manager through gManager, which must be set before the
// source is used. Releasing lowers the count but deletes nothing, as the manager belongs to the
// fixture.
inline const DeviceManagerSource kFakeSource{
    [](win::HWND) -> GFXDeviceManager* {
        ++gManager->acquired;
        return gManager;
    },
    [] { --gManager->acquired; },
};

// The manager listing software, Direct3D driver 0 and OpenGL; the buffers
// made by the test are deleted at its end, and every device must be gone.
class BufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls = &calls;
        enginetest::gLog = &log;
        manager.table = &table;
        // The Direct3D entry alone lacks kWindowed. The last number ends up in driverWord: 4u <<
        // 20 is 4194304, or 4 MB.
        manager.listed = {{GFXDevice::kTypeSoftware, 0, GFXDeviceDescriptor::kWindowed | 1, 0},
                          {GFXDevice::kTypeDirect3D, 0, 1, 4u << 20},
                          {GFXDevice::kTypeOpenGL, 0, GFXDeviceDescriptor::kWindowed | 1, 8u << 20}};
        gManager = &manager;
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(&kFakeSource);
        g_softwareSurfaceTable = &table;
    }
    void TearDown() override {
        // Must run before the source, the manager and the tables are taken away, since destroying
        // devices goes through them; the live count is checked straight after.
        GS3DBufferManager::CleanupAtExit();
        EXPECT_EQ(manager.live, 0);
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(nullptr);
        SetRenderContextHooks(nullptr);
        SetMeshDrawHooks(nullptr);
        // These globals point into the fixture, which is destroyed after the test, so none may
        // keep its address.
        g_softwareSurfaceTable = nullptr;
        gManager = nullptr;
        gCalls = nullptr;
        enginetest::gLog = nullptr;
    }

    // A primary buffer (the software device open) and calls emptied.
    GS3DBuffer* MakePrimary() {
        auto* b = new GS3DBuffer(640, 480, 8, false);
        // Drops what the constructor noted, so a test sees just the calls it causes itself.
        calls.clear();
        return b;
    }
    // The calls since the last Take, emptied.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        // Swapping with an empty list hands over the calls and clears the record in one step.
        out.swap(calls);
        return out;
    }

    std::vector<std::string> calls;
    enginetest::RasterLog log;
    // Shared by address: devices get it through the manager, and g_softwareSurfaceTable points at
    // it too.
    GFXRasterTable table = MakeStateTable();
    FakeManager manager;
};

}  // namespace buffertest
