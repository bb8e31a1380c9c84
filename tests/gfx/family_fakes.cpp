// The device family's fake back ends (see family_fakes.h).
#include "gfx/family_fakes.h"

#include <gtest/gtest.h>

#include "gfx/rastertable.h"

namespace famtest {

namespace {

// Stands in for three graphics back ends through tables of capture-less functions that read their
// answers from, and record their calls into, the globals gGlide, gD3D and gOpenGL.
// InstallFakeBackEnds resets those blocks and then installs the tables, so a test fills in
// results, drivers or refused sizes after that call, never before it. Surfaces made here share one
// raster table, and their flush and toggle counts land on the surface itself, where the test reads
// them.
GFXRasterTable MakeTable() {
    GFXRasterTable table{};
    // The unchecked downcast holds because gTable is handed to FakeSurface objects only.
    table.FlushTextureCache = [](GFXSurface* s) { ++static_cast<FakeSurface*>(s)->flushes; };
    return table;
}
GFXRasterTable gTable = MakeTable();

bool IsRefused(const std::vector<GFXSize>& refused, i32 w, i32 h) {
    // Both dimensions must match: an entry of 640 x 480 refuses that size but lets 640 x 400
    // through.
    for (const GFXSize& r : refused)
        if (r.width == w && r.height == h) return true;
    return false;
}

void Toggle(GFXSurface* s) { ++static_cast<FakeSurface*>(s)->toggles; }

}  // namespace

Sizes SizesOf(const GFXDisplayMode* modes, i32 count) {
    Sizes out;
    for (i32 i = 0; i < count; ++i) {
        // A wrong flag is reported but does not stop the loop, so the caller still gets every size
        // to compare.
        EXPECT_EQ(modes[i].flag, 0);
        out.emplace_back(modes[i].width, modes[i].height);
    }
    return out;
}

FakeGlide gGlide;
FakeD3D gD3D;
FakeOpenGL gOpenGL;

const Glide::Services kGlideServices{
    [](Vector<GFXDisplayMode>* modes, u8* windowCapable, char* version, u32 versionBytes) {
        // An absent board leaves all three outputs untouched.
        if (!gGlide.present) return false;
        for (const auto& [w, h] : gGlide.boardModes) {
            // Appends behind whatever the vector already holds; n is the old count and so the
            // index of the new element.
            const i32 n = modes->Count();
            modes->SetSize(n + 1);
            (*modes)[n] = GFXDisplayMode{w, h, 0, {0, 0, 0}};
        }
        *windowCapable = gGlide.windowCapable;
        // Writes the whole buffer's worth, as a back end that fills it to the brim would.
        const std::string& text = gGlide.version;
        // With the text "2.4" and 6 bytes the buffer becomes 2 . 4 NUL X X; a text of 6 characters
        // or more would leave it without a terminator.
        for (u32 i = 0; i < versionBytes; ++i) version[i] = i < text.size() ? text[i] : (i == text.size() ? '\0' : 'X');
        return true;
    },
    [](win::HWND window, i32 w, i32 h, bool fullScreen) -> GFXSurface* {
        // Recorded before the refusal check, so failed attempts show up in the list as well.
        gGlide.requests.push_back({window, w, h, fullScreen, -1});
        if (IsRefused(gGlide.refused, w, h)) return nullptr;
        return new FakeSurface(w, h, GFXSurface::kKindGlide, 16, &gTable);
    },
};

const Direct3D::Services kD3DServices{
    [](win::HWND window) {
        ++gD3D.startups;
        gD3D.startupWindow = window;
        return gD3D.startupResult;
    },
    []() { ++gD3D.shutdowns; },
    []() { return static_cast<i32>(gD3D.drivers.size()); },
    [](i32 driver, GFXDeviceDescriptor* record) {
        FakeDriver& d = gD3D.drivers.at(static_cast<size_t>(driver));
        if (!d.qualifies) return false;
        // The record gets pointers into this driver's own storage and description; describing the
        // driver again or changing the driver list can invalidate them.
        d.storage.clear();
        for (const auto& [w, h] : d.modes) d.storage.push_back(GFXDisplayMode{w, h, 0, {0, 0, 0}});
        record->flags = d.flags;
        record->type = GFXDevice::kTypeDirect3D;
        record->driverIndex = static_cast<u32>(driver);
        record->name = d.description.c_str();
        record->modeCount = static_cast<i32>(d.storage.size());
        record->modes = d.storage.data();
        record->driverWord = d.driverWord;
        return true;
    },
    [](i32 driver, Vector<GFXDisplayMode>* modes) {
        for (const auto& [w, h] : gD3D.drivers.at(static_cast<size_t>(driver)).modes) {
            const i32 n = modes->Count();
            modes->SetSize(n + 1);
            (*modes)[n] = GFXDisplayMode{w, h, 0, {0, 0, 0}};
        }
    },
    [](i32 driver, i32 w, i32 h, i32 bits, bool fullScreen) {
        gD3D.modeCalls.push_back({driver, w, h, bits, fullScreen});
        return gD3D.displayModeResult;
    },
    [](i32 driver) { gD3D.restores.push_back(driver); },
    [](win::HWND window, i32 driver) -> GFXSurface* {
        gD3D.requests.push_back({window, 0, 0, false, driver});
        if (!gD3D.surfaceResult) return nullptr;
        // This call carries no size, so the surface takes that of the latest mode call, whatever
        // its driver or result. At least one mode call must have come first.
        const FakeD3D::ModeCall& mode = gD3D.modeCalls.back();
        return new FakeSurface(mode.width, mode.height, GFXSurface::kKindDirect3D, 16, &gTable);
    },
    Toggle,
};

const OpenGL::Services kOpenGLServices{
    []() {
        ++gOpenGL.startups;
        return gOpenGL.startupResult;
    },
    []() {
        ++gOpenGL.probes;
        return gOpenGL.renderer;
    },
    [](win::HWND window, i32 w, i32 h, bool fullScreen) -> GFXSurface* {
        gOpenGL.requests.push_back({window, w, h, fullScreen, -1});
        if (!gOpenGL.surfaceResult) return nullptr;
        return new FakeSurface(w, h, GFXSurface::kKindOpenGL, 16, &gTable);
    },
    Toggle,
};

void InstallFakeBackEnds() {
    gGlide = FakeGlide{};
    gD3D = FakeD3D{};
    gOpenGL = FakeOpenGL{};
    // A surface surviving from an earlier test would later take this count below zero.
    FakeSurface::alive = 0;
    Glide::SetServices(&kGlideServices);
    Direct3D::SetServices(&kD3DServices);
    OpenGL::SetServices(&kOpenGLServices);
}

void RemoveFakeBackEnds() {
    Glide::SetServices(nullptr);
    Direct3D::SetServices(nullptr);
    OpenGL::SetServices(nullptr);
}

void RestoreRealBackEnds() {
    Glide::SetServices(&Glide::RealServices());
    Direct3D::SetServices(&Direct3D::RealServices());
    OpenGL::SetServices(&OpenGL::RealServices());
}

}  // namespace famtest
