// The Direct3D objects: the IDirect3D3 face of a DirectDraw object, devices,
// viewports and the IDirect3DTexture2 face of texture surfaces. Drawing is
// recorded, and carried out on OpenGL by d3d_draw.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d/d3d_internal.h"

namespace win::d3d {

namespace {

// Implements the Direct3D objects a program works with: the interface on a DirectDraw object, its
// devices and viewports, and the texture view of a surface. DirectDrawInterface and
// SurfaceInterface hand out the first and the last, which borrow the reference count of the object
// behind them, while devices and viewports count for themselves and are listed in the shared
// State. Most methods give Call their name, their arguments as text and a lambda that does the
// checks and the work. A viewport must be added to a device before SetViewport2, and must have its
// data before Clear2; DrawPrimitive works only between BeginScene and EndScene. A device holds
// references to its target, viewports and textures until Finish.
DWORD DepthFlag(DWORD bits) {
    switch (bits) {
        case 8:
            return DDBD_8;
        case 16:
            return DDBD_16;
        case 24:
            return DDBD_24;
        case 32:
            return DDBD_32;
        default:
            return 0;
    }
}

// The %g form drops trailing zeros and keeps six significant digits, so 1.0 is recorded as "1" and
// 0.5 as "0.5".
std::string Float(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string Number(DWORD value) { return std::to_string(value); }

// Live is asked first, so Orphaned is called only on a surface that it accepts.
bool LiveSurface(ddraw::Surface* surface) {
    return ddraw::Surface::Live(surface) && !surface->Orphaned();
}

// Whether `count` vertices make whole primitives of the type.
bool CountFits(D3DPRIMITIVETYPE type, DWORD count) {
    switch (type) {
        case D3DPT_POINTLIST:
            return count >= 1;
        case D3DPT_LINELIST:
            return count >= 2 && count % 2 == 0;
        case D3DPT_LINESTRIP:
            return count >= 2;
        case D3DPT_TRIANGLELIST:
            // Six vertices make two triangles; seven would leave one over and are refused.
            return count >= 3 && count % 3 == 0;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return count >= 3;
        default:
            return false;
    }
}

// The number of coordinate sets is a field, not a group of flags, so the value for one set has to
// be taken out before the value for two goes in. Leaving both in would read as three sets.
constexpr DWORD kTwoCoordinateFormat = (D3DFVF_TLVERTEX & ~D3DFVF_TEX1) | D3DFVF_TEX2;

}  // namespace

// ---- IDirect3D3 -------------------------------------------------------------------------------------
ddraw::DirectDrawObject* Direct3D::Owner() const { return ddraw::DirectDrawObject::Live(owner_); }

// The interface has no count of its own: it lives and is queried as part of its DirectDraw object.
HRESULT Direct3D::QueryInterface(REFIID iid, void** object) { return owner_->QueryInterface(iid, object); }
ULONG Direct3D::AddRef() { return owner_->AddRef(); }
ULONG Direct3D::Release() { return owner_->Release(); }

// Null means either that the owner has no driver in the scenario or that the driver has no such
// device. The pointer leads into the scenario and is good only until that changes.
const layer::Direct3DDeviceScenario* Direct3D::FindDevice(REFIID guid) const {
    const layer::Direct3DDriverScenario* driver = DriverOf(owner_);
    if (!driver) return nullptr;
    for (const layer::Direct3DDeviceScenario& device : driver->devices)
        if (device.guid == guid) return &device;
    return nullptr;
}

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) {
    return Call("IDirect3D3::EnumDevices", "", [&]() -> HRESULT {
        if (!Owner()) return DDERR_INVALIDOBJECT;
        if (!callback) return DDERR_INVALIDPARAMS;
        const layer::Direct3DDriverScenario* driver = DriverOf(owner_);
        // An owner without a driver in the scenario has nothing to list, which counts as success
        // and makes no callback.
        if (!driver) return D3D_OK;
        // Copies: the callback may write into them, or change the scenario.
        std::vector<layer::Direct3DDeviceScenario> devices = driver->devices;
        for (layer::Direct3DDeviceScenario& device : devices) {
            // A callback that cancels only ends the listing early; the method still answers
            // D3D_OK.
            if (callback(&device.guid, device.description.data(), device.name.data(), &device.hardware,
                         &device.emulation, context) == D3DENUMRET_CANCEL)
                break;
        }
        return D3D_OK;
    });
}

HRESULT Direct3D::EnumZBufferFormats(REFIID device, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
    return Call("IDirect3D3::EnumZBufferFormats", Hex(device.Data1), [&]() -> HRESULT {
        if (!Owner()) return DDERR_INVALIDOBJECT;
        // FindDevice succeeds only if the owner has a driver, so the next line can use DriverOf
        // without a test for null.
        if (!callback || !FindDevice(device)) return DDERR_INVALIDPARAMS;
        // The callback gets pointers it can write through, so it is given a copy and the scenario
        // keeps its formats.
        std::vector<DDPIXELFORMAT> formats = DriverOf(owner_)->depthFormats;
        for (DDPIXELFORMAT& format : formats)
            if (callback(&format, context) == D3DENUMRET_CANCEL) break;
        return D3D_OK;
    });
}

HRESULT Direct3D::CreateViewport(IDirect3DViewport3** viewport, IUnknown* outer) {
    State& state = TheState();
    return Call("IDirect3D3::CreateViewport", "", [&]() -> HRESULT {
        // A null place for the result has to be refused before it is cleared. The clearing comes
        // ahead of the other checks, so the caller finds null after a later failure.
        if (!viewport) return DDERR_INVALIDPARAMS;
        *viewport = nullptr;
        if (!Owner()) return DDERR_INVALIDOBJECT;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The serial goes up only when the checks have passed, so refused calls leave no gaps. The
        // new viewport belongs to no device until AddViewport.
        auto* made = new Viewport(++state.viewportSerial);
        state.viewports.push_back(made);
        *viewport = made;
        return D3D_OK;
    });
}

HRESULT Direct3D::CreateDevice(REFIID device, IDirectDrawSurface4* target, IDirect3DDevice3** made,
                               IUnknown* outer) {
    State& state = TheState();
    return Call("IDirect3D3::CreateDevice", Hex(device.Data1), [&]() -> HRESULT {
        if (!made) return DDERR_INVALIDPARAMS;
        *made = nullptr;
        if (!Owner()) return DDERR_INVALIDOBJECT;
        if (outer) return CLASS_E_NOAGGREGATION;
        const layer::Direct3DDeviceScenario* description = FindDevice(device);
        if (!description) return DDERR_INVALIDPARAMS;
        ddraw::Surface* surface = target ? ddraw::Surface::From(target) : nullptr;
        // The target must come from the same DirectDraw object as this interface; a live surface
        // of another one is refused.
        if (!surface || !LiveSurface(surface) || surface->Owner() != owner_) return DDERR_INVALIDPARAMS;
        DDSCAPS2 caps{};
        surface->GetCaps(&caps);
        if (!(caps.dwCaps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
        // DepthFlag turns the target's depth into the flag to look for: 16 bits gives DDBD_16. A
        // depth it doesn't know gives 0, which matches nothing, and so does a device whose
        // hardware description is all zero.
        if (!(description->hardware.dwDeviceRenderBitDepth & DepthFlag(surface->PixelFormat().bits)))
            return DDERR_INVALIDPIXELFORMAT;
        auto* object = new Device(++state.deviceSerial, surface, *DriverOf(owner_));
        state.devices.push_back(object);
        *made = object;
        return D3D_OK;
    });
}

// ---- IDirect3DTexture2 ---------------------------------------------------------------------------------
ddraw::Surface* Texture::Surface() const { return LiveSurface(surface_) ? surface_ : nullptr; }

Texture* Texture::Live(IDirect3DTexture2* texture) {
    if (!texture) return nullptr;
    auto* candidate = static_cast<Texture*>(texture);
    // The face counts as live only if the map holds this very face under its surface and the
    // surface itself is still live.
    const auto found = TheState().textures.find(candidate->surface_);
    return found != TheState().textures.end() && found->second == candidate && candidate->Surface() ? candidate
                                                                                                    : nullptr;
}

// A texture is another face of its surface, so queries and references go straight to that surface
// and keep it alive.
HRESULT Texture::QueryInterface(REFIID iid, void** object) { return surface_->QueryInterface(iid, object); }
ULONG Texture::AddRef() { return surface_->AddRef(); }
ULONG Texture::Release() { return surface_->Release(); }

// Copies the source level by level down both mip chains. Levels already copied stay copied if a
// later one fails.
HRESULT Texture::Load(IDirect3DTexture2* source) {
    State& state = TheState();
    Texture* from = Live(source);
    return Call("IDirect3DTexture2::Load", Name(from), [&]() -> HRESULT {
        if (!Surface()) return DDERR_INVALIDOBJECT;
        if (!from || from == this) return DDERR_INVALIDPARAMS;
        ddraw::Surface* in = from->Surface();
        ddraw::Surface* out = surface_;
        // Pixels are copied as raw bytes without conversion, so both surfaces need the same number
        // of bits per pixel for their rows to be equally long.
        if (in->PixelFormat().bits != out->PixelFormat().bits) return D3DERR_TEXTURE_LOAD_FAILED;
        // The copy locks and walks the mip chains itself: those calls are the
        // stand-in's, not the program's.
        ++state.internal;
        // Collects the attached levels that the walk obtains, each of which comes with a
        // reference. They are released after the loop because in and out still point at them
        // during it.
        std::vector<IUnknown*> held;
        HRESULT result = D3D_OK;
        while (true) {
            // Sizes are compared again at each level, so chains that start alike but part further
            // down are still caught.
            if (in->Width() != out->Width() || in->Height() != out->Height()) {
                result = D3DERR_TEXTURE_LOAD_FAILED;
                break;
            }
            DDSURFACEDESC2 read{};
            DDSURFACEDESC2 write{};
            read.dwSize = write.dwSize = sizeof(DDSURFACEDESC2);
            result = in->V4()->Lock(nullptr, &read, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
            if (result != DD_OK) break;
            result = out->V4()->Lock(nullptr, &write, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
            // The source is already locked here and would stay locked if the loop ended without
            // this Unlock.
            if (result != DD_OK) {
                in->V4()->Unlock(nullptr);
                break;
            }
            // A row is only the pixels, without padding: 64 pixels of 2 bytes are 128 bytes. The
            // two pitches can be larger and can differ, so each side advances by its own.
            const std::size_t row = static_cast<std::size_t>(in->Width()) * in->PixelFormat().Bytes();
            for (DWORD y = 0; y < in->Height(); ++y)
                std::memcpy(static_cast<u8*>(write.lpSurface) + static_cast<std::size_t>(write.lPitch) * y,
                            static_cast<const u8*>(read.lpSurface) + static_cast<std::size_t>(read.lPitch) * y, row);
            out->V4()->Unlock(nullptr);
            in->V4()->Unlock(nullptr);
            DDSCAPS2 level{};
            level.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
            IDirectDrawSurface4* nextIn = nullptr;
            IDirectDrawSurface4* nextOut = nullptr;
            // Running out of levels on either side is the normal end, and result is still a
            // success. A source with three levels and a target with one copy just the top level.
            if (in->V4()->GetAttachedSurface(&level, &nextIn) != DD_OK) break;
            held.push_back(nextIn);
            if (out->V4()->GetAttachedSurface(&level, &nextOut) != DD_OK) break;
            held.push_back(nextOut);
            in = ddraw::Surface::From(nextIn);
            out = ddraw::Surface::From(nextOut);
        }
        // The loop is left only by break, so the references are given back and the internal
        // counter is lowered on failure as well. A counter left raised would keep later DirectDraw
        // calls out of the record.
        for (IUnknown* object : held) object->Release();
        --state.internal;
        return result;
    });
}

// ---- IDirect3DViewport3 --------------------------------------------------------------------------------
Viewport* Viewport::Live(IDirect3DViewport3* viewport) {
    if (!viewport) return nullptr;
    const std::vector<Viewport*>& all = TheState().viewports;
    // The pointer is only compared with the listed ones and not followed unless it is found, so
    // one that was never a viewport of this list gives null.
    const auto found = std::find(all.begin(), all.end(), static_cast<Viewport*>(viewport));
    return found != all.end() && (*found)->Alive() ? *found : nullptr;
}

HRESULT Viewport::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!Alive()) return DDERR_INVALIDOBJECT;
    // A viewport answers for IUnknown and its own interface only. The count rises after this
    // check, so a refused query leaves it unchanged.
    if (!(iid == IID_IUnknown) && !(iid == IID_IDirect3DViewport3)) return E_NOINTERFACE;
    ++refs_;
    *object = static_cast<IDirect3DViewport3*>(this);
    return S_OK;
}

ULONG Viewport::AddRef() { return Alive() ? ++refs_ : 0; }

// The object is not deleted at a count of 0. It stays in the shared list as no longer alive, and
// further calls on it return 0.
ULONG Viewport::Release() {
    if (!Alive()) return 0;
    // A device holds the viewports added to it, so none of those ends here.
    return --refs_;
}

HRESULT Viewport::SetViewport2(D3DVIEWPORT2* viewport) {
    const auto arguments = [&]() -> std::string {
        return viewport ? Number(viewport->dwX) + ", " + Number(viewport->dwY) + ", " + Number(viewport->dwWidth) +
                              ", " + Number(viewport->dwHeight) + ", " + Float(viewport->dvClipX) + ", " +
                              Float(viewport->dvClipY) + ", " + Float(viewport->dvClipWidth) + ", " +
                              Float(viewport->dvClipHeight) + ", " + Float(viewport->dvMinZ) + ", " +
                              Float(viewport->dvMaxZ)
                        : "null";
    };
    return Call("IDirect3DViewport3::SetViewport2", arguments, [&]() -> HRESULT {
        if (!Alive()) return DDERR_INVALIDOBJECT;
        // The caller has to fill in dwSize; a structure with any other size is refused and the
        // earlier data stays.
        if (!viewport || viewport->dwSize != sizeof(D3DVIEWPORT2)) return DDERR_INVALIDPARAMS;
        if (!device_) return D3DERR_VIEWPORTHASNODEVICE;
        data_ = *viewport;
        // Clear2 answers D3DERR_VIEWPORTDATANOTSET until this is set.
        dataSet_ = true;
        return D3D_OK;
    });
}

HRESULT Viewport::Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD stencil) {
    const auto arguments = [&] {
        std::string text = Number(count) + ", ";
        // Only the first rectangle goes into the text, though all of them are passed on for
        // clearing. The count in front shows whether there were more.
        if (rects && count > 0)
            text += "{" + std::to_string(rects[0].x1) + ", " + std::to_string(rects[0].y1) + ", " +
                    std::to_string(rects[0].x2) + ", " + std::to_string(rects[0].y2) + "}";
        else
            text += "null";
        return text + ", " + Hex(flags) + ", " + Hex(colour) + ", " + Float(z) + ", " + Number(stencil);
    };
    return Call("IDirect3DViewport3::Clear2", arguments, [&]() -> HRESULT {
        if (!Alive()) return DDERR_INVALIDOBJECT;
        if (!device_) return D3DERR_VIEWPORTHASNODEVICE;
        if (!dataSet_) return D3DERR_VIEWPORTDATANOTSET;
        // At least one of target and depth must be asked for, and no other flag is accepted. Since
        // a stencil clear is refused, the stencil value is recorded but not passed on.
        if (count == 0 || !rects || flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)))
            return DDERR_INVALIDPARAMS;
        device_->ClearRects(count, rects, flags, colour, z);
        return D3D_OK;
    });
}

// ---- IDirect3DDevice3 --------------------------------------------------------------------------------
Device::Device(int serial, ddraw::Surface* target, const layer::Direct3DDriverScenario& driver)
    : serial_(serial),
      target_(target),
      textureFormats_(driver.textureFormats),
      halfPixelCentres_(driver.halfPixelCentres) {
    // This reference keeps the target alive as long as the device; Finish gives it back.
    target_->AddRef();
    // The states a device starts with, as GetRenderState reads them.
    renderStates_ = {{D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
                     {D3DRENDERSTATE_ZENABLE, 1},
                     {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
                     {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
                     {D3DRENDERSTATE_ZWRITEENABLE, 1},
                     {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
                     {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
                     {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
                     {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
                     {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS},
                     {D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFFu}};
}

HRESULT Device::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (!(iid == IID_IUnknown) && !(iid == IID_IDirect3DDevice3)) return E_NOINTERFACE;
    ++refs_;
    *object = static_cast<IDirect3DDevice3*>(this);
    return S_OK;
}

ULONG Device::AddRef() { return Alive() ? ++refs_ : 0; }

// Only the last reference runs Finish, which gives up what the device holds. The object itself
// remains in the shared list, where the counts of live objects pass over it.
ULONG Device::Release() {
    if (!Alive()) return 0;
    if (--refs_ > 0) return refs_;
    Finish();
    return 0;
}

// References are first collected and then released together at the end. By then the device no
// longer points at any texture or viewport, so nothing that ends during a Release is still
// reachable through it.
void Device::Finish() {
    std::vector<IUnknown*> drop;
    for (Texture*& texture : textures_) {
        if (texture) drop.push_back(texture);
        texture = nullptr;
    }
    for (Viewport* viewport : viewports_) {
        // Without an owner, a viewport that the program still holds can be added to another
        // device.
        viewport->SetOwner(nullptr);
        drop.push_back(viewport);
    }
    viewports_.clear();
    current_ = nullptr;
    // When the target names this device as its keeper, its pixels have to be fetched while the
    // drawer still exists, so this must stay ahead of the reset below.
    if (target_->Keeper() == this) target_->FetchPixels();
    drawer_.reset();  // its context takes the textures with it
    textureCache_.clear();
    // The target is added last and therefore released after the textures and viewports.
    drop.push_back(target_->V4());
    for (IUnknown* object : drop) object->Release();
}

// Cuts the links in both directions but keeps the device's reference, which the caller has to
// release, as DeleteViewport does.
void Device::Forget(Viewport* viewport) {
    viewports_.erase(std::remove(viewports_.begin(), viewports_.end(), viewport), viewports_.end());
    // A viewport that leaves the device can't stay the current one, as the device would then point
    // at something it no longer holds.
    if (current_ == viewport) current_ = nullptr;
    viewport->SetOwner(nullptr);
}

HRESULT Device::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
    return Call("IDirect3DDevice3::EnumTextureFormats", "", [&]() -> HRESULT {
        if (!Alive()) return DDERR_INVALIDOBJECT;
        if (!callback) return DDERR_INVALIDPARAMS;
        // The callback works on a copy, so what it writes doesn't reach the device's own list.
        std::vector<DDPIXELFORMAT> formats = textureFormats_;
        for (DDPIXELFORMAT& format : formats)
            if (callback(&format, context) == D3DENUMRET_CANCEL) break;
        return D3D_OK;
    });
}

HRESULT Device::AddViewport(IDirect3DViewport3* viewport) {
    Viewport* added = Viewport::Live(viewport);
    return Call("IDirect3DDevice3::AddViewport", Name(added), [&]() -> HRESULT {
        if (!Alive()) return DDERR_INVALIDOBJECT;
        // A viewport that already has an owner is refused, even if that is this device, so it is
        // listed at most once and referenced once for it.
        if (!added || added->Owner()) return DDERR_INVALIDPARAMS;
        added->AddRef();
        added->SetOwner(this);
        viewports_.push_back(added);
        return D3D_OK;
    });
}

HRESULT Device::DeleteViewport(IDirect3DViewport3* viewport) {
    Viewport* deleted = Viewport::Live(viewport);
    return Call("IDirect3DDevice3::DeleteViewport", Name(deleted), [&]() -> HRESULT {
        if (!Alive()) return DDERR_INVALIDOBJECT;
        if (!deleted || deleted->Owner() != this) return DDERR_INVALIDPARAMS;
        // The links go before the reference, because the Release that follows may be the
        // viewport's last.
        Forget(deleted);
        deleted->Release();
        return D3D_OK;
    });
}

HRESULT Device::SetCurrentViewport(IDirect3DViewport3* viewport) {
    Viewport* chosen = Viewport::Live(viewport);
    return Call("IDirect3DDevice3::SetCurrentViewport", Name(chosen), [&]() -> HRESULT {
        if (!Alive()) return DDERR_INVALIDOBJECT;
        // The viewport must have been added to this device first, and null is refused too. No
        // further reference is taken, since the one from AddViewport lasts as long as the viewport
        // is listed.
        if (!chosen || chosen->Owner() != this) return DDERR_INVALIDPARAMS;
        current_ = chosen;
        return D3D_OK;
    });
}

HRESULT Device::BeginScene() {
    return Call("IDirect3DDevice3::BeginScene", "", [&]() -> HRESULT {
        if (!Alive()) return DDERR_INVALIDOBJECT;
        // Scenes don't nest: a second BeginScene fails and leaves the open scene as it is.
        if (inScene_) return D3DERR_SCENE_IN_SCENE;
        if (!LiveSurface(target_)) return DDERR_INVALIDOBJECT;
        if (target_->Lost()) return DDERR_SURFACELOST;
        inScene_ = true;
        // When the drawer doesn't already hold the target's picture, an upload is noted as due
        // instead of being done here, so a scene without drawing needs none.
        uploadPending_ = !DrawerHoldsTarget();
        ForgetReleasedTextures();
        return D3D_OK;
    });
}

HRESULT Device::EndScene() {
    return Call("IDirect3DDevice3::EndScene", "", [&]() -> HRESULT {
        if (!Alive()) return DDERR_INVALIDOBJECT;
        // A call without an open scene changes nothing, so each successful EndScene pairs with one
        // BeginScene.
        if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
        inScene_ = false;
        // A scene that drew nothing leaves the picture where it was.
        if (!uploadPending_) KeepDrawnPicture();
        uploadPending_ = false;
        return D3D_OK;
    });
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    return Call("IDirect3DDevice3::GetRenderState", [&] { return Number(state); }, [&]() -> HRESULT {
        if (!Alive()) return DDERR_INVALIDOBJECT;
        if (!value || state == 0 || state > 255) return DDERR_INVALIDPARAMS;
        const auto found = renderStates_.find(state);
        *value = found != renderStates_.end() ? found->second : 0;
        return D3D_OK;
    });
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    return Call("IDirect3DDevice3::SetRenderState", [&] { return Number(state) + ", " + Number(value); },
                [&]() -> HRESULT {
        if (!Alive()) return DDERR_INVALIDOBJECT;
        // States 1 to 255 are accepted. The value is stored without a check and GetRenderState
        // gives it back unchanged.
        if (state == 0 || state > 255) return DDERR_INVALIDPARAMS;
        renderStates_[state] = value;
        return D3D_OK;
    });
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DTexture2* texture) {
    // Looked up before Call because the recorded text needs it too: null is recorded as "null",
    // while a pointer that isn't a live texture is recorded as "invalid".
    Texture* chosen = Texture::Live(texture);
    return Call("IDirect3DDevice3::SetTexture",
                [&] { return Number(stage) + ", " + (texture && !chosen ? "invalid" : Name(chosen)); },
                [&]() -> HRESULT {
                    if (!Alive()) return DDERR_INVALIDOBJECT;
                    // Null is a valid argument and empties the stage; only a pointer that isn't
                    // null and isn't live is an error.
                    if (stage >= kStages || (texture && !chosen)) return DDERR_INVALIDPARAMS;
                    // The new texture gains its reference before the old one loses its own. If the
                    // same texture is set again while the stage holds its only reference, the
                    // count goes 1, 2, 1; the other way round it would reach 0 and the texture
                    // would end.
                    if (chosen) chosen->AddRef();
                    if (textures_[stage]) textures_[stage]->Release();
                    textures_[stage] = chosen;
                    return D3D_OK;
                });
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return Call("IDirect3DDevice3::SetTextureStageState",
                [&] { return Number(stage) + ", " + Number(type) + ", " + Number(value); },
                [&]() -> HRESULT {
                    if (!Alive()) return DDERR_INVALIDOBJECT;
                    if (stage >= kStages || type == 0 || type > 23) return DDERR_INVALIDPARAMS;
                    // Stage and type together are the key, so type 1 on stage 0 and type 1 on
                    // stage 1 are separate entries.
                    stageStates_[{stage, type}] = value;
                    return D3D_OK;
                });
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices, DWORD count, DWORD flags) {
    State& state = TheState();
    return Call("IDirect3DDevice3::DrawPrimitive",
                [&] { return Number(type) + ", " + Hex(vertexFormat) + ", " + Number(count) + ", " + Hex(flags); },
                [&]() -> HRESULT {
                    if (!Alive()) return DDERR_INVALIDOBJECT;
                    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
                    // Only vertices that are already transformed and lit are taken, with one or
                    // two sets of texture coordinates.
                    if (vertexFormat != D3DFVF_TLVERTEX && vertexFormat != kTwoCoordinateFormat)
                        return DDERR_INVALIDPARAMS;
                    if (!vertices || !CountFits(type, count) || count > 0xFFFF) return DDERR_INVALIDPARAMS;
                    if (state.recording) {
                        // A vertex has eight 4-byte values: four for the position, two colours and
                        // one pair of texture coordinates, 32 bytes in all. The second pair adds
                        // 8, which makes 40.
                        const std::size_t size = vertexFormat == D3DFVF_TLVERTEX ? 32 : 40;
                        layer::RecordedDraw draw;
                        draw.type = type;
                        draw.vertexFormat = vertexFormat;
                        draw.flags = flags;
                        draw.count = count;
                        const auto* bytes = static_cast<const std::uint8_t*>(vertices);
                        // The bytes are copied because the caller may reuse its buffer after the
                        // call. Three vertices with one coordinate set take 96 bytes.
                        draw.vertices.assign(bytes, bytes + size * count);
                        // As with the calls, a full list starts again empty, so what remains are
                        // the draws since the last time it filled up.
                        if (state.draws.size() >= state.drawLimit) state.draws.clear();
                        state.draws.push_back(std::move(draw));
                    }
                    // Drawing doesn't depend on the recorder: it happens with recording off as
                    // well.
                    Draw(type, vertexFormat, vertices, count);
                    return D3D_OK;
                });
}

// ---- the faces DirectDraw hands out ----------------------------------------------------------------------
void* DirectDrawInterface(IDirectDraw4* directDraw, REFIID iid) {
    if (!(iid == IID_IDirect3D3)) return nullptr;
    auto* owner = static_cast<ddraw::DirectDrawObject*>(directDraw);
    // Without a driver in the scenario the DirectDraw object offers no Direct3D, which is how
    // ResetDirect3D takes it away.
    if (!DriverOf(owner)) return nullptr;
    State& state = TheState();
    // The reference leads into the map, so the face made below is stored at once. Later queries on
    // the same object then return the same face.
    Direct3D*& face = state.direct3Ds[owner];
    if (!face) face = new Direct3D(owner);
    // The cast to the interface has to come before the conversion to void*, because the receiver
    // will treat the plain pointer as an IDirect3D3.
    return static_cast<IDirect3D3*>(face);
}

void* SurfaceInterface(IDirectDrawSurface4* surface, REFIID iid) {
    if (!(iid == IID_IDirect3DTexture2)) return nullptr;
    ddraw::Surface* owner = ddraw::Surface::From(surface);
    DDSCAPS2 caps{};
    // Only surfaces created as textures have this face; others get null, as for an unknown
    // interface.
    if (owner->GetCaps(&caps) != DD_OK || !(caps.dwCaps & DDSCAPS_TEXTURE)) return nullptr;
    State& state = TheState();
    Texture*& face = state.textures[owner];
    // The number is given out when the face is first asked for, not when the surface is created,
    // so "texture#1" is the first surface queried. Asking again keeps both the face and its
    // number.
    if (!face) face = new Texture(owner, ++state.textureSerial);
    return static_cast<IDirect3DTexture2*>(face);
}

}  // namespace win::d3d
