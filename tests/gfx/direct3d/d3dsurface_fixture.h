// A Direct3D surface over the stand-in's default scenario in a 64 x 48
// window on the headless host, with helpers that read the call recorder and
// the recorded draws back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/direct3d/d3dsurface.h"
#include "gfx/direct3d/d3dtexcache.h"
#include "gfx/renderstats.h"
#include "platform/d3d/d3d_layer.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_headless.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"

namespace d3dtest {

using namespace win;

inline constexpr int kWidth = 64;
inline constexpr int kHeight = 48;

// Calls recorded since the last clear that start with the prefix.
inline std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& call : layer::RecordedDirect3DCalls())
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}

inline std::vector<Direct3D::Vertex1> VerticesOf(const layer::RecordedDraw& draw) {
    std::vector<Direct3D::Vertex1> out(draw.count);
    if (draw.vertexFormat == Direct3D::Surface::kFormat1 && draw.vertices.size() >= draw.count * sizeof(Direct3D::Vertex1))
        std::memcpy(out.data(), draw.vertices.data(), draw.count * sizeof(Direct3D::Vertex1));
    return out;
}

class D3DSurfaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host::Install(nullptr);
        host::Headless().ResetDisplay();
        layer::ResetWindowManager();
        layer::RegisterDirectDrawModule();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "D3DSurfaceTest";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "D3DSurfaceTest", "", WS_POPUP | WS_VISIBLE, 10, 20, kWidth, kHeight, nullptr,
                                 nullptr, nullptr, nullptr);
        Direct3D::HardwareSettings settings;
        settings.texelSpace = 2;  // no probe unless a test asks for it, no texel offset
        Direct3D::SetHardwareSettings(settings);
        scenario = layer::DefaultDirect3DScenario();
    }

    void TearDown() override {
        surface.reset();
        if (Direct3D::StartedDriverList() != nullptr) Direct3D::ReleaseDriver(0);
        Direct3D::StopDrivers();
        Direct3D::SetHardwareSettings(Direct3D::HardwareSettings{});
        layer::ClearDirect3DFaults();
        layer::ResetDirect3D();
        host::Headless().ResetDisplay();
        layer::ResetWindowManager();
        EXPECT_EQ(layer::LiveDirect3DObjects().devices, 0);
        EXPECT_EQ(layer::LiveDirect3DObjects().viewports, 0);
        EXPECT_EQ(layer::LiveDirectDrawObjects().surfaces, 0);
        EXPECT_EQ(layer::LiveDirectDrawObjects().palettes, 0);
        EXPECT_EQ(layer::LiveDirectDrawObjects().directDraws, 0);
    }

    // Applies the scenario, starts the drivers and sets driver 0's mode.
    void Start(bool fullScreen = false, int w = 640, int h = 480) {
        layer::ApplyDirect3DScenario(scenario);
        ASSERT_TRUE(Direct3D::StartDrivers(window));
        ASSERT_TRUE(Direct3D::SetMode(0, w, h, 16, fullScreen));
    }
    // Start, then a surface on driver 0 (asserted), recorder cleared.
    void Make(bool fullScreen = false) {
        Start(fullScreen);
        surface.reset(Direct3D::Surface::Create(window, 0));
        ASSERT_NE(surface, nullptr);
        layer::ClearRecordedDirect3DCalls();
    }
    // Make, then a scene opened (DrawPrimitive needs one); the surface's
    // destruction ends it.
    void MakeInScene(bool fullScreen = false) {
        Make(fullScreen);
        if (surface == nullptr) return;
        surface->LockCounted(0);
        layer::ClearRecordedDirect3DCalls();
    }
    Direct3D::Surface* s() { return surface.get(); }
    GFXRasterTable& table() { return *surface->rasterTable; }

    // A polygon of n vertices (w 0.5) through AddVertex and EmitPolygon.
    void Polygon(int n, float x = 1.0f) {
        for (int i = 0; i < n; ++i) {
            const ProjectedVertex v{x + static_cast<float>(i), static_cast<float>(i % 7), 0.5f};
            table().AddVertex(s(), &v, 0);
        }
        table().EmitPolygon(s());
    }

    HWND window = nullptr;
    layer::Direct3DScenario scenario;
    std::unique_ptr<Direct3D::Surface> surface;
};

}  // namespace d3dtest
