// Fakes of the Glide, Direct3D and OpenGL back ends for the device family's
// tests: a surface that counts what is done to it, and per back end a state
// block that the installed table of operations reads and records into.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gfx/device.h"
#include "gfx/devicedescriptor.h"
#include "gfx/direct3d/d3dbackend.h"
#include "gfx/fake_surface.h"
#include "gfx/glide/glidebackend.h"
#include "gfx/opengl/oglbackend.h"
#include "gfx/surface.h"

namespace famtest {

using Sizes = std::vector<std::pair<u32, u32>>;

// The sizes of a mode array, each checked to carry flag 0.
Sizes SizesOf(const GFXDisplayMode* modes, i32 count);

// Back-end surfaces: 16 bits deep, drawing with a table that counts flushes.
using FakeSurface = gfxtest::FakeSurface;

// One surface asked of a back end.
struct SurfaceRequest {
    win::HWND window;
    i32 width, height;
    bool fullScreen;
    i32 driver;  // Direct3D only; -1 for the others
    bool operator==(const SurfaceRequest&) const = default;
};

struct FakeGlide {
    bool present = true;
    u8 windowCapable = 0;
    std::string version;
    Sizes boardModes;
    std::vector<GFXSize> refused;  // sizes whose surfaces fail
    std::vector<SurfaceRequest> requests;
};
extern FakeGlide gGlide;
extern const Glide::Services kGlideServices;

struct FakeDriver {
    bool qualifies = true;
    u32 flags = 1;
    std::string description;
    Sizes modes;
    u32 driverWord = 0;
    std::vector<GFXDisplayMode> storage;  // what its record points to
};
struct FakeD3D {
    bool startupResult = true;
    std::vector<FakeDriver> drivers;
    bool displayModeResult = true;
    bool surfaceResult = true;
    int startups = 0, shutdowns = 0;
    win::HWND startupWindow = nullptr;
    struct ModeCall {
        i32 driver, width, height, bits;
        bool fullScreen;
        bool operator==(const ModeCall&) const = default;
    };
    std::vector<ModeCall> modeCalls;
    std::vector<i32> restores;
    std::vector<SurfaceRequest> requests;
};
extern FakeD3D gD3D;
extern const Direct3D::Services kD3DServices;

struct FakeOpenGL {
    bool startupResult = true;
    const char* renderer = "Fake Rasteriser";
    bool surfaceResult = true;
    int startups = 0, probes = 0;
    std::vector<SurfaceRequest> requests;
};
extern FakeOpenGL gOpenGL;
extern const OpenGL::Services kOpenGLServices;

// Clears the three states and the surface count, and installs the three
// tables.
void InstallFakeBackEnds();
// Installs no back end.
void RemoveFakeBackEnds();
// Puts the real back ends back, as the program starts with them: a test's
// tear-down, so that the next test meets the process as it was.
void RestoreRealBackEnds();

}  // namespace famtest
