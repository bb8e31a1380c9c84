// The objects behind the Direct3D interfaces and the stand-in's process-wide
// state, for its own files (platform/d3d/*.cpp). Callers use d3d.h and
// d3d_layer.h.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/d3d/d3d.h"
#include "platform/d3d/d3d_layer.h"
#include "platform/ddraw/ddraw_internal.h"
#include "platform/gldraw/gldraw.h"

namespace win::d3d {

class Direct3D;
class Texture;
class Device;
class Viewport;

struct PendingFault {
    layer::Direct3DFault fault;
    int seen = 0;  // calls of the method since the injection
};

// Everything the stand-in keeps for the process. Objects are never freed:
// a released one stays as a shell, so that its address never names a newer
// object.
struct State {
    layer::Direct3DScenario scenario;  // the primary driver first
    bool recording = true;  // calls and draws are recorded
    std::vector<std::string> calls;
    std::size_t callLimit = layer::kRecordedCallLimit;
    std::size_t drawLimit = layer::kRecordedDrawLimit;
    unsigned clears = 0;  // times the recorder was cleared
    std::vector<layer::RecordedDraw> draws;
    std::vector<PendingFault> faults;
    std::map<const void*, Direct3D*> direct3Ds;  // by DirectDraw object
    std::map<const void*, Texture*> textures;    // by surface
    std::vector<Device*> devices;
    std::vector<Viewport*> viewports;
    int textureSerial = 0;
    int deviceSerial = 0;
    int viewportSerial = 0;
    // While above 0, DirectDraw calls the stand-in makes itself are neither
    // recorded nor failed.
    int internal = 0;
    layer::Direct3DDrawCounters counters;
};
State& TheState();

// The injected result for this call of the method (D3D_OK: none).
HRESULT InjectedResult(const char* method);
// Records a call (with its result when it failed); Record gives where, and
// Complete adds a result found afterwards.
struct RecordPlace {
    std::size_t index;
    unsigned clears;  // the recorder's clear count then
};
RecordPlace Record(const std::string& method, const std::string& arguments, HRESULT result);
void Complete(RecordPlace place, HRESULT result);
// Records the call, then runs body() unless a failure is injected. The call
// is recorded first so that calls made from callbacks come after it. The
// arguments are text, or a callable giving it, called only while the
// recorder is on.
template <typename Arguments, typename Body>
HRESULT Call(const char* method, const Arguments& arguments, Body body) {
    HRESULT result = InjectedResult(method);
    const bool recording = TheState().recording;
    RecordPlace place{};
    if (recording) {
        if constexpr (std::is_invocable_v<const Arguments&>)
            place = Record(method, arguments(), result);
        else
            place = Record(method, arguments, result);
    }
    if (result == D3D_OK) {
        result = body();
        if (recording) Complete(place, result);
    }
    return result;
}

// Text for the recorder.
std::string Hex(DWORD value);
std::string Name(const Texture* texture);
std::string Name(const Viewport* viewport);

// The scenario's driver of a DirectDraw object (null when the scenario has
// fewer drivers than DirectDraw).
const layer::Direct3DDriverScenario* DriverOf(const ddraw::DirectDrawObject* directDraw);

// The interfaces DirectDraw hands out for Direct3D's IIDs.
void* DirectDrawInterface(IDirectDraw4* directDraw, REFIID iid);
void* SurfaceInterface(IDirectDrawSurface4* surface, REFIID iid);

// ---- IDirect3D3: a face of a DirectDraw object, sharing its count ----------------------------------
class Direct3D final : public IDirect3D3 {
public:
    explicit Direct3D(ddraw::DirectDrawObject* owner) : owner_(owner) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override;
    HRESULT CreateViewport(IDirect3DViewport3** viewport, IUnknown* outer) override;
    HRESULT EnumZBufferFormats(REFIID device, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;
    HRESULT CreateDevice(REFIID device, IDirectDrawSurface4* target, IDirect3DDevice3** made,
                         IUnknown* outer) override;

private:
    ~Direct3D() = default;
    // The DirectDraw object while it lives, else null.
    ddraw::DirectDrawObject* Owner() const;
    const layer::Direct3DDeviceScenario* FindDevice(REFIID guid) const;

    ddraw::DirectDrawObject* owner_;
};

// ---- IDirect3DTexture2: a face of a texture surface, sharing its count -----------------------------
class Texture final : public IDirect3DTexture2 {
public:
    Texture(ddraw::Surface* surface, int serial) : surface_(surface), serial_(serial) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Load(IDirect3DTexture2* source) override;

    // The surface while it lives and belongs to a DirectDraw object, else null.
    ddraw::Surface* Surface() const;
    int Serial() const { return serial_; }
    // The live texture behind a pointer the program hands in (null for null,
    // for a shell and for a pointer the stand-in did not make).
    static Texture* Live(IDirect3DTexture2* texture);

private:
    ~Texture() = default;

    ddraw::Surface* surface_;
    int serial_;
};

// Reference counting of the objects with counts of their own.
class Counted {
public:
    bool Alive() const { return refs_ > 0; }

protected:
    ULONG refs_ = 1;
};

// ---- IDirect3DViewport3 ----------------------------------------------------------------------------
class Viewport final : public IDirect3DViewport3, public Counted {
public:
    explicit Viewport(int serial) : serial_(serial) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetViewport2(D3DVIEWPORT2* viewport) override;
    HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD stencil) override;

    int Serial() const { return serial_; }
    Device* Owner() const { return device_; }
    void SetOwner(Device* device) { device_ = device; }
    // The data SetViewport2 gave (null before the first).
    const D3DVIEWPORT2* Data() const { return dataSet_ ? &data_ : nullptr; }
    static Viewport* Live(IDirect3DViewport3* viewport);

private:
    ~Viewport() = default;

    int serial_;
    Device* device_ = nullptr;  // the device it was added to (not held)
    bool dataSet_ = false;
    D3DVIEWPORT2 data_{};
};

// ---- IDirect3DDevice3 ------------------------------------------------------------------------------
// The picture a device draws stays in its drawer from scene to scene: the
// target's memory is uploaded only when something else wrote it, and read
// back only when something reads it (the target keeps the device as its
// pixels' keeper).
class Device final : public IDirect3DDevice3, public Counted, public ddraw::PixelKeeper {
public:
    // Holds the target; the driver gives the texture formats.
    Device(int serial, ddraw::Surface* target, const layer::Direct3DDriverScenario& driver);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;
    HRESULT AddViewport(IDirect3DViewport3* viewport) override;
    HRESULT DeleteViewport(IDirect3DViewport3* viewport) override;
    HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices, DWORD count,
                          DWORD flags) override;

    int Serial() const { return serial_; }
    ddraw::Surface* Target() const { return target_; }
    // The textures it holds in its drawer, made for texture surfaces.
    std::size_t TexturesHeld() const { return textureCache_.size(); }
    // The viewport is gone from the device (DeleteViewport or its end).
    void Forget(Viewport* viewport);
    // Clears rectangles of the target (D3DCLEAR_TARGET) and depth
    // (D3DCLEAR_ZBUFFER); outside a scene the target's memory changes at once.
    void ClearRects(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z);
    // Reads the drawer's picture back into the target's memory.
    void FetchPixels(ddraw::Surface* surface) override;
    // Reads the drawer's picture of a 16-bit target straight as 0x00RRGGBB.
    bool ReadRgb(ddraw::Surface* surface, const RECT& area, std::uint32_t* out) override;

private:
    // A texture surface's image as last handed to the drawer.
    struct CachedTexture {
        unsigned name = 0;
        std::vector<ddraw::Surface*> levels;  // the mip chain it was made from
        std::vector<DWORD> changes;           // of each level
        std::vector<PALETTEENTRY> palette;
        bool keyed = false;
        DDCOLORKEY key{};
    };

    ~Device() = default;
    void Finish();
    // Drawing on the host's OpenGL (d3d_draw.cpp); without one, nothing is
    // drawn and the calls still succeed.
    gldraw::Drawer* Drawer();
    gldraw::MemoryImage TargetImage();
    // Whether the drawer's picture is the target's newest.
    bool DrawerHoldsTarget();
    // Before drawing into the drawer's picture: the target's memory goes in
    // when the drawer's picture is not the newest.
    void UploadTargetIfNeeded();
    // After drawing: the drawer's picture is the newest, kept there.
    void KeepDrawnPicture();
    void Draw(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD count);
    // Whether the texture made for the surface is still as the surface is.
    bool TextureUnchanged(const CachedTexture& cached, ddraw::Surface* surface, bool keyed) const;
    // Deletes the drawer's textures of the surfaces released since (at each
    // scene's start and before a new surface's texture is made): the
    // program's texture cache releases surfaces and makes new ones all
    // through play, and none of them comes back.
    void ForgetReleasedTextures();
    // The drawer's state for the current render and stage states, in
    // drawState_.
    const gldraw::DrawState& CurrentDrawState();
    const std::string& CombineText() const;
    unsigned TextureName(ddraw::Surface* surface, bool keyed, bool* alphaFormat);
    bool HasDepthBuffer();
    bool LiveTarget() const;
    DWORD RenderState(DWORD state) const;
    DWORD StageState(DWORD stage, DWORD type) const;

    static constexpr DWORD kStages = 8;

    int serial_;
    ddraw::Surface* target_;  // held
    std::vector<DDPIXELFORMAT> textureFormats_;
    std::vector<Viewport*> viewports_;  // held
    Viewport* current_ = nullptr;
    bool inScene_ = false;
    // In a scene: the target's memory has yet to go into the drawer; a clear
    // of the whole target makes that needless.
    bool uploadPending_ = false;
    // The target's Changes() when the drawer last held its newest picture.
    std::optional<DWORD> drawnChanges_;
    std::map<DWORD, DWORD> renderStates_;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates_;
    Texture* textures_[kStages] = {};  // held through their surfaces
    bool halfPixelCentres_ = false;
    std::unique_ptr<gldraw::Drawer> drawer_;  // made on first use
    std::map<const ddraw::Surface*, CachedTexture> textureCache_;
    std::size_t releasedSeen_ = 0;  // DirectDraw's released objects when the cache was last swept
    // What every draw, clear and texture conversion fills anew, its memory
    // kept for the next: a steady frame allocates nothing. The drawing
    // state (its texts keep their capacity), the vertices, a clear's
    // rectangles, and a texture's mip chain, the surfaces held while it is
    // read, their change counts and their converted levels.
    gldraw::DrawState drawState_;
    std::vector<gldraw::Vertex> vertices_;
    std::vector<gldraw::Rect> clearRects_;
    std::vector<ddraw::Surface*> chain_;
    std::vector<IUnknown*> held_;
    std::vector<DWORD> chainChanges_;
    std::vector<gldraw::TextureLevel> levelImages_;
};

}  // namespace win::d3d
