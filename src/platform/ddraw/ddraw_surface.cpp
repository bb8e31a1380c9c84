// Surfaces, palettes and clippers of the DirectDraw stand-in, the visible
// image handed to the hosts, and what a windowed primary shows in windows.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/ddraw/ddraw_internal.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/user.h"

namespace win {
namespace ddraw {

namespace {

// Builds the value lowest byte first, so the bytes 34 12 read as 0x1234. Going byte by byte means
// `at` needs no alignment and three-byte pixels take the same path as the others.
DWORD ReadPixel(const u8* at, DWORD bytes) {
    DWORD value = 0;
    for (DWORD i = 0; i < bytes; ++i) value |= static_cast<DWORD>(at[i]) << (8 * i);
    return value;
}

// The inverse of ReadPixel, lowest byte first. Bits of the value above the pixel's own bytes are
// dropped.
void WritePixel(u8* at, DWORD bytes, DWORD value) {
    for (DWORD i = 0; i < bytes; ++i) at[i] = static_cast<u8>(value >> (8 * i));
}

// 32 bits need a branch of their own, because shifting a 32-bit value by 32 is undefined. For 16
// bits the result is 0xFFFF.
DWORD PixelMask(DWORD bits) { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1); }

// A null pointer fails as well, so a caller may read through fx once this has returned true.
bool FxSizeOk(const DDBLTFX* fx) { return fx && (fx->dwSize == sizeof(DDBLTFX) || fx->dwSize == 100); }

// The masks count as well as the depth: 5-6-5 and 5-5-5 are both 16 bits wide but do not match.
// DoBlt depends on this, since it copies raw pixel values without converting them.
bool SameFormat(const Format& a, const Format& b) {
    const DDPIXELFORMAT& x = a.pixelFormat;
    const DDPIXELFORMAT& y = b.pixelFormat;
    return a.bits == b.bits && x.dwFlags == y.dwFlags && x.dwRBitMask == y.dwRBitMask &&
           x.dwGBitMask == y.dwGBitMask && x.dwBBitMask == y.dwBBitMask &&
           x.dwRGBAlphaBitMask == y.dwRGBAlphaBitMask;
}

// Right and bottom are exclusive, so a rectangle equal to the whole surface passes and an empty
// one fails. The sign and order tests come first; after them right and bottom are known to be
// positive and the casts to DWORD cannot turn a negative number into a huge one.
bool Inside(const RECT& rect, DWORD width, DWORD height) {
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<DWORD>(rect.right) <= width && static_cast<DWORD>(rect.bottom) <= height;
}

// One channel of a pixel widened to 8 bits by repeating its bits.
u8 Channel(DWORD value, DWORD mask) {
    // Without this exit a zero mask would give a shift of 32, which is undefined, and a bit count
    // of 0, with which the loop below would never end.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const DWORD part = (value & mask) >> shift;
    // A wider channel keeps its top eight bits: ten bits of 1023 become 255.
    if (bits >= 8) return static_cast<u8>(part >> (bits - 8));
    DWORD widened = 0;
    int filled = 0;
    // Five bits 10110 need two rounds, giving 1011010110 with filled at 10; dropping the lowest
    // two leaves 10110101, or 0xB5. Repeating the bits maps zero to 0 and a full channel to 255,
    // which a plain shift to the left would not do.
    while (filled < 8) {
        widened = (widened << bits) | part;
        filled += bits;
    }
    return static_cast<u8>(widened >> (filled - 8));
}

}  // namespace

// ---- palette ------------------------------------------------------------------------------
Palette::Palette(DirectDrawObject* owner, DWORD caps, DWORD count, const PALETTEENTRY* entries)
    : owner_(owner), caps_(caps), entries_(entries, entries + count) {}

void* Palette::Interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IDirectDrawPalette ? static_cast<IDirectDrawPalette*>(this) : nullptr;
}

// Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
// With owner_ null, the palette's methods refuse further work.
void Palette::Finish() {
    owner_ = nullptr;
    std::vector<PALETTEENTRY>().swap(entries_);
}

HRESULT Palette::GetCaps(DWORD* caps) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (!caps) return DDERR_INVALIDPARAMS;
    if (!owner_) return DDERR_INVALIDOBJECT;
    *caps = caps_;
    return DD_OK;
}

HRESULT Palette::GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    // The count is compared with what is left after base, because base + count could wrap around.
    // With 256 entries and base 250, a count of 6 passes and 7 fails; base 256 with count 0 passes
    // and copies nothing.
    if (!entries || flags != 0 || base > entries_.size() || count > entries_.size() - base)
        return DDERR_INVALIDPARAMS;
    if (!owner_) return DDERR_INVALIDOBJECT;
    std::copy_n(entries_.begin() + base, count, entries);
    return DD_OK;
}

HRESULT Palette::SetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (!entries || flags != 0 || start > entries_.size() || count > entries_.size() - start)
        return DDERR_INVALIDPARAMS;
    if (!owner_) return DDERR_INVALIDOBJECT;
    std::copy_n(entries, count, entries_.begin() + start);
    // New colours change the visible picture although no pixel was written, so nothing else would
    // report it. A palette that is not the primary's needs no such step.
    Surface* primary = TheState().primary;
    if (primary && primary->AttachedPalette() == this) {
        PrimaryChanged();
        ShowPrimary();
    }
    return DD_OK;
}

// ---- clipper ------------------------------------------------------------------------------
void* Clipper::Interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IDirectDrawClipper ? static_cast<IDirectDrawClipper*>(this) : nullptr;
}

// The handle is stored as given, null included. ShowInWindows tests the clipper's window with
// IsWindow at the time of drawing, since a window can go away after this call.
HRESULT Clipper::SetHWnd(DWORD flags, HWND window) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (flags != 0) return DDERR_INVALIDPARAMS;
    if (!owner_) return DDERR_INVALIDOBJECT;
    window_ = window;
    return DD_OK;
}

HRESULT Clipper::GetHWnd(HWND* window) {
    if (!Alive()) return DDERR_INVALIDOBJECT;
    if (!window) return DDERR_INVALIDPARAMS;
    if (!owner_) return DDERR_INVALIDOBJECT;
    *window = window_;
    return DD_OK;
}

// ---- surface: life ---------------------------------------------------------------------------
Surface::Surface(DirectDrawObject* owner, DWORD width, DWORD height, const Format& format, DWORD caps, DWORD caps2)
    : owner_(owner),
      width_(width),
      height_(height),
      format_(format),
      pitch_(PitchFor(width, format)),
      caps_(caps),
      caps2_(caps2),
      memory_(static_cast<std::size_t>(pitch_) * height, 0) {}

// IUnknown is answered with the V1 pointer each time, as COM tells objects apart by comparing
// their IUnknown pointers. Identifiers not handled here go to the extension if one is set, and
// otherwise yield null.
void* Surface::Interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDirectDrawSurface) return V1();
    if (iid == IID_IDirectDrawSurface4) return V4();
    const auto extension = TheState().extension.surfaceInterface;
    return extension ? extension(V4(), iid) : nullptr;
}

// An orphan has already let go of its pixels; the shell keeps no vector's memory.
void Surface::Finish() {
    // Orphan returns at once for a surface that is already an orphan, so the list may stay empty.
    // The swaps free the capacity that clear() leaves behind. The references are released last,
    // when this surface no longer points at the objects that may end with them.
    std::vector<IUnknown*> drop;
    Orphan(drop);
    std::vector<u8>().swap(memory_);
    std::vector<Attachment>().swap(attached_);
    std::vector<Surface*>().swap(chain_);
    for (IUnknown* object : drop) object->Release();
}

// Takes the surface out of service while its object may live on: with owner_ null the methods
// answer DDERR_INVALIDOBJECT. References are not released here but put into `drop`, for the caller
// to release once the state is consistent again. The owner_ test makes a second call harmless.
void Surface::Orphan(std::vector<IUnknown*>& drop) {
    if (!owner_) return;
    owner_ = nullptr;
    State& state = TheState();
    // The global pointer is cleared before the change is announced and before the pixels go, so a
    // capture made from then on finds no primary.
    if (state.primary == this) {
        state.primary = nullptr;
        PrimaryChanged();
    }
    // The minimum keeps the unsigned total from wrapping below zero, and zeroing videoBytes_ keeps
    // the same bytes from being subtracted twice.
    state.videoUsed -= std::min(state.videoUsed, videoBytes_);
    videoBytes_ = 0;
    // The DC draws through a raw pointer into memory_, so it has to be removed before that memory
    // is freed.
    if (dc_) gdi::RemoveDc(dc_);
    dc_ = nullptr;
    std::vector<u8>().swap(memory_);
    keeper_ = nullptr;
    locked_ = false;
    lockPixels_ = nullptr;
    // Only held attachments own a reference. Links made by AddToChain are not held; the reference
    // to a chain member belongs to chain_ and is handed over in the loop below.
    for (const Attachment& attachment : attached_)
        if (attachment.held) drop.push_back(attachment.surface->V1());
    attached_.clear();
    // Chain members end together with their front surface. Each call adds the member's own
    // references to the same list, and then the chain's reference to the member follows.
    for (Surface* member : chain_) {
        member->Orphan(drop);
        drop.push_back(member->V1());
    }
    chain_.clear();
    head_ = nullptr;
    if (palette_) drop.push_back(palette_);
    if (clipper_) drop.push_back(clipper_);
    palette_ = nullptr;
    clipper_ = nullptr;
}

// Takes over a reference the caller already has: nothing is added here, yet Orphan gives one up
// for each member. The order of calls sets the flip order. For a front with A and then B, the
// front's attachment is A and A's is B, while chain_ on the front lists both. The links are marked
// as not held, so DoDetach leaves them alone.
void Surface::AddToChain(Surface* member, Surface* previous) {
    chain_.push_back(member);
    member->head_ = this;
    previous->attached_.push_back(Attachment{member, false});
}

// A key whose flag is missing keeps its present value; it is not cleared.
void Surface::SetKeys(const SurfaceRequest& request) {
    if (request.flags & DDSD_CKSRCBLT) sourceKey_ = request.sourceKey;
    if (request.flags & DDSD_CKDESTBLT) destKey_ = request.destKey;
}

// A flip chain is lost as a whole, whichever member this is called on. Restore on the head undoes
// it for the same set of surfaces. The pixels in memory are not touched.
void Surface::MakeLost() {
    Surface* head = Head();
    head->lost_ = true;
    for (Surface* member : head->chain_) member->lost_ = true;
}

// Brings the pixels back into memory_ when a keeper has them, and must run before memory_ is read,
// written or moved. keeper_ is cleared before the call, so a nested call for the same surface
// finds nothing to do, and later calls cost next to nothing.
void Surface::FetchPixels() {
    PixelKeeper* keeper = keeper_;
    keeper_ = nullptr;
    if (keeper && owner_) keeper->FetchPixels(this);
}

// The counter goes up for hidden surfaces too, and also when a read-only lock ends; it says that
// the pixels may have changed, not that they did. Only the primary is announced to the hosts.
void Surface::NotifyIfVisible() {
    ++changes_;
    if (TheState().primary == this) PrimaryChanged();
}

// An orphan is reported as such even if it was also lost, because the owner is tested first.
HRESULT Surface::Usable() const {
    if (!owner_) return DDERR_INVALIDOBJECT;
    if (lost_) return DDERR_SURFACELOST;
    return DD_OK;
}

HRESULT Surface::Busy() const { return locked_ ? DDERR_SURFACEBUSY : DD_OK; }

// ---- surface: description -------------------------------------------------------------------
template <typename Desc>
void Surface::Describe(Desc* desc) const {
    // The caller's dwSize is saved across the clearing. The callers have already checked it with
    // SizeOk. Clearing wipes the whole structure, so fields such as lpSurface have to be set after
    // Describe.
    const DWORD size = desc->dwSize;
    *desc = Desc{};
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = width_;
    desc->dwHeight = height_;
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = format_.pixelFormat;
    desc->ddsCaps.dwCaps = caps_;
    // DDSURFACEDESC has no dwCaps2, so the test must be made at compile time; a plain `if` would
    // not compile for that type.
    if constexpr (std::is_same_v<Desc, DDSURFACEDESC2>) desc->ddsCaps.dwCaps2 = caps2_;
    // From here on a field is filled only together with its flag, so the caller can tell a missing
    // value from a zero one.
    if (backBufferCount_) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = backBufferCount_;
    }
    if (mipMapCount_) {
        desc->dwFlags |= DDSD_MIPMAPCOUNT;
        desc->dwMipMapCount = mipMapCount_;
    }
    if (sourceKey_) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = *sourceKey_;
    }
    if (destKey_) {
        desc->dwFlags |= DDSD_CKDESTBLT;
        desc->ddckCKDestBlt = *destKey_;
    }
}

// Lost and locked surfaces still answer, since a description needs no pixels.
HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC* desc) {
    if (!SizeOk(desc)) return DDERR_INVALIDPARAMS;
    if (!owner_) return DDERR_INVALIDOBJECT;
    Describe(desc);
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
    if (!SizeOk(desc)) return DDERR_INVALIDPARAMS;
    if (!owner_) return DDERR_INVALIDOBJECT;
    Describe(desc);
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT* format) {
    if (!format || format->dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
    if (!owner_) return DDERR_INVALIDOBJECT;
    *format = format_.pixelFormat;
    return DD_OK;
}

HRESULT Surface::GetCaps(DDSCAPS* caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    if (!owner_) return DDERR_INVALIDOBJECT;
    caps->dwCaps = caps_;
    return DD_OK;
}

HRESULT Surface::GetCaps(DDSCAPS2* caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    if (!owner_) return DDERR_INVALIDOBJECT;
    *caps = DDSCAPS2{caps_, caps2_, 0, 0};
    return DD_OK;
}

// ---- surface: lock -----------------------------------------------------------------------------
HRESULT Surface::LockPixels(RECT* rect, u8** pixels) {
    const HRESULT usable = Usable();
    if (usable != DD_OK) return usable;
    // One lock at a time, even for rectangles that do not overlap. This also refuses a lock while
    // a DC is out, because GetDC sets locked_ too.
    if (Busy() != DD_OK) return DDERR_SURFACEBUSY;
    RECT area{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    if (rect) {
        if (!Inside(*rect, width_, height_)) return DDERR_INVALIDRECT;
        area = *rect;
    }
    // The newest pixels must be in memory before the caller gets a pointer to it. It also lets go
    // of the keeper, so no later fetch can overwrite what the caller writes.
    FetchPixels();
    locked_ = true;
    lockWhole_ = rect == nullptr;
    lockRect_ = area;
    // For top 10 and left 20 with a pitch of 1280 and two bytes per pixel the offset is 10 * 1280
    // + 20 * 2 = 12840. The pointer holds until the unlock, because flips, which move the memory,
    // are refused while locked_ is set.
    lockPixels_ = memory_.data() + static_cast<std::size_t>(area.top) * static_cast<std::size_t>(pitch_) +
                  static_cast<std::size_t>(area.left) * format_.Bytes();
    *pixels = lockPixels_;
    return DD_OK;
}

HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE /*event*/) {
    // Any answer but DD_OK from the extension ends the call with that answer, before the arguments
    // are looked at or anything is changed.
    if (const HRESULT hooked = Extended("IDirectDrawSurface::Lock"); hooked != DD_OK) return hooked;
    if (!SizeOk(desc)) return DDERR_INVALIDPARAMS;
    // Cleared first, so that a failed lock does not leave an old pointer in the caller's
    // structure.
    desc->lpSurface = nullptr;
    u8* pixels = nullptr;
    const HRESULT result = LockPixels(rect, &pixels);
    if (result != DD_OK) return result;
    lockReadOnly_ = (flags & DDLOCK_READONLY) != 0;
    // The pointer and its flag come after Describe, which resets the whole structure.
    Describe(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = pixels;
    return DD_OK;
}

// The same steps as the lock above for the newer description, so a change to one belongs in the
// other as well.
HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE /*event*/) {
    if (const HRESULT hooked = Extended("IDirectDrawSurface::Lock"); hooked != DD_OK) return hooked;
    if (!SizeOk(desc)) return DDERR_INVALIDPARAMS;
    desc->lpSurface = nullptr;
    u8* pixels = nullptr;
    const HRESULT result = LockPixels(rect, &pixels);
    if (result != DD_OK) return result;
    lockReadOnly_ = (flags & DDLOCK_READONLY) != 0;
    Describe(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = pixels;
    return DD_OK;
}

HRESULT Surface::Unlock(LPVOID pixels) {
    if (!owner_) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDrawSurface::Unlock"); hooked != DD_OK) return hooked;
    // A DC also sets locked_, but that kind of lock ends only through ReleaseDC.
    if (!locked_ || dc_) return DDERR_NOTLOCKED;
    // Null is accepted and ends whatever lock there is. Any other pointer has to be the very one
    // Lock handed out.
    if (pixels && pixels != lockPixels_) return DDERR_INVALIDPARAMS;
    locked_ = false;
    lockPixels_ = nullptr;
    NotifyIfVisible();
    // Only a lock on a given rectangle that was not read-only is drawn into the windows here.
    // lockWhole_ depends on whether a rectangle was passed, so one that covers the full surface
    // still counts as a part.
    if (!lockWhole_ && !lockReadOnly_) ShowInWindows(lockRect_);
    return DD_OK;
}

HRESULT Surface::Unlock(RECT* rect) {
    if (!owner_) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDrawSurface::Unlock"); hooked != DD_OK) return hooked;
    if (!locked_ || dc_) return DDERR_NOTLOCKED;
    // Null matches any lock. A rectangle must equal the locked one on all four sides, and after a
    // lock without a rectangle none is accepted, not even the full size.
    if (rect && (lockWhole_ || rect->left != lockRect_.left || rect->top != lockRect_.top ||
                 rect->right != lockRect_.right || rect->bottom != lockRect_.bottom))
        return DDERR_INVALIDRECT;
    locked_ = false;
    lockPixels_ = nullptr;
    NotifyIfVisible();
    if (!lockWhole_ && !lockReadOnly_) ShowInWindows(lockRect_);
    return DD_OK;
}

HRESULT Surface::IsLost() {
    if (!owner_) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDrawSurface::IsLost"); hooked != DD_OK) return hooked;
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

HRESULT Surface::Restore() {
    if (!owner_) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDrawSurface::Restore"); hooked != DD_OK) return hooked;
    // Chain members come back with their head, in the loop below, and cannot be restored alone.
    if (head_) return DDERR_IMPLICITLYCREATED;
    // Tested before lost_, so a primary in another display mode gets DDERR_WRONGMODE even if it is
    // not lost.
    if ((caps_ & DDSCAPS_PRIMARYSURFACE) && !(host::Current().CurrentDisplayMode() == creationMode_))
        return DDERR_WRONGMODE;
    if (!lost_) return DD_OK;
    // Only the flags are reset. What memory_ held while the surface was lost is still there.
    lost_ = false;
    for (Surface* member : chain_) member->lost_ = false;
    NotifyIfVisible();
    return DD_OK;
}

// ---- surface: device context ---------------------------------------------------------------------
namespace {

// A GDI device context drawing straight into a surface's pixels.
class SurfaceDc final : public gdi::Dc {
public:
    SurfaceDc(const gdi::Surface& target, std::vector<RGBQUAD> colours)
        : Dc(Kind::Window), target_(target), colours_(std::move(colours)) {
        // The pointer must refer to colours_, which the DC owns; the parameter has been moved from
        // by now. The colours are a copy made when the DC is created, so later palette changes do
        // not reach it.
        target_.colours = colours_.empty() ? nullptr : colours_.data();
        target_.colourCount = static_cast<UINT>(colours_.size());
    }
    gdi::Surface Target() override { return target_; }

private:
    gdi::Surface target_;
    std::vector<RGBQUAD> colours_;
};

// The palette an 8-bit surface is drawn with: its own, else the system palette.
std::vector<RGBQUAD> ColourTable(const Palette* palette) {
    // Starts out black, so a palette with fewer than 256 entries leaves the rest black, as does a
    // failure to get the screen DC. The copy below relies on a palette having no more than 256
    // entries.
    PALETTEENTRY entries[256] = {};
    if (palette) {
        std::copy(palette->Entries().begin(), palette->Entries().end(), entries);
    } else if (HDC screen = GetDC(nullptr)) {
        GetSystemPaletteEntries(screen, 0, 256, entries);
        ReleaseDC(nullptr, screen);
    }
    std::vector<RGBQUAD> colours(256);
    // PALETTEENTRY runs red, green, blue and RGBQUAD blue, green, red, hence the changed order.
    for (int i = 0; i < 256; ++i) colours[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    return colours;
}

// A surface's pixels as 0x00RRGGBB: 8-bit ones through the palette, others
// through each channel's widening, worked out once for all rows.
class RgbRows {
public:
    // Palette and masks are read once, here, so an object serves one pass and a palette change
    // calls for a new one. Row reads the surface's memory directly, so FetchPixels has to run
    // first, as both users do.
    explicit RgbRows(const Surface& surface) : surface_(surface) {
        const Format& format = surface.PixelFormat();
        bytes_ = format.Bytes();
        if (format.Palettized()) {
            const std::vector<RGBQUAD> table = ColourTable(surface.AttachedPalette());
            // ColourTable returns 256 colours, so any byte in a pixel row is a valid index into
            // colours_.
            for (std::size_t i = 0; i < table.size(); ++i)
                colours_[i] = (static_cast<std::uint32_t>(table[i].rgbRed) << 16) |
                              (static_cast<std::uint32_t>(table[i].rgbGreen) << 8) | table[i].rgbBlue;
            return;
        }
        const DDPIXELFORMAT& pf = format.pixelFormat;
        rgb565_ = pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x7E0 && pf.dwBBitMask == 0x1F;
        rgb555_ = pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x3E0 && pf.dwBBitMask == 0x1F;
        channels_[0] = Widening(pf.dwRBitMask);
        channels_[1] = Widening(pf.dwGBitMask);
        channels_[2] = Widening(pf.dwBBitMask);
    }

    // `count` pixels of row y from column x.
    void Row(LONG x, LONG y, LONG count, std::uint32_t* out) const {
        // Nothing is checked here: the row and the columns x to x + count must lie within the
        // surface, and `out` must have room for count values.
        const u8* at = surface_.Pixels() + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface_.Pitch()) +
                       static_cast<std::size_t>(x) * bytes_;
        if (surface_.PixelFormat().Palettized()) {
            for (LONG i = 0; i < count; ++i) out[i] = colours_[at[i]];
            return;
        }
        if (bytes_ == 2 && (rgb565_ || rgb555_)) {
            // The display's own formats, in a loop the compiler vectorises.
            const int redShift = rgb565_ ? 11 : 10;
            const int greenBits = rgb565_ ? 6 : 5;
            for (LONG i = 0; i < count; ++i, at += 2) {
                // memcpy reads the pixel without demanding alignment or breaking the aliasing
                // rules, and compiles to a plain load.
                std::uint16_t value;
                std::memcpy(&value, at, 2);
                const std::uint32_t r = (value >> redShift) & 0x1F;
                const std::uint32_t g = (value >> 5) & ((1u << greenBits) - 1);
                const std::uint32_t b = value & 0x1F;
                // Repeats the top bits at the bottom. With six green bits this is (g << 2) | (g >>
                // 4), so 32 becomes 130 and 63 becomes 255; with five it is (g << 3) | (g >> 2).
                const std::uint32_t g8 = (g << (8 - greenBits)) | (g >> (2 * greenBits - 8));
                // Gives the same values as Channel for five bits: 22 becomes 176 + 5 = 181. The
                // two have to agree, or equal colours would look different from one format to
                // another.
                out[i] = ((r << 3) | (r >> 2)) << 16 | g8 << 8 | ((b << 3) | (b >> 2));
            }
            return;
        }
        if (bytes_ == 2) {
            for (LONG i = 0; i < count; ++i, at += 2) {
                std::uint16_t value;
                std::memcpy(&value, at, 2);
                out[i] = Rgb(value);
            }
            return;
        }
        for (LONG i = 0; i < count; ++i, at += bytes_) out[i] = Rgb(ReadPixel(at, bytes_));
    }

private:
    // One channel widened to 8 bits as Channel() does it.
    struct Widening {
        Widening() = default;
        explicit Widening(DWORD mask) {
            // For a missing channel the defaults stay: part is 0 and the table is all zero, so the
            // channel reads as 0 for any pixel.
            if (mask == 0) return;
            shift = std::countr_zero(mask);
            const int bits = std::popcount(mask);
            // The mask as it looks after the shift, 31 for five bits, and so also the highest
            // table index.
            part = PixelMask(static_cast<DWORD>(bits));
            drop = bits > 8 ? bits - 8 : 0;
            tabled = bits <= 8;
            // The table has 256 places, enough for eight bits. Wider channels skip it and lose
            // their low bits by a shift instead: for ten bits drop is 2, and 1023 becomes 255.
            if (tabled)
                for (DWORD v = 0; v <= part; ++v) table[v] = Channel(v << shift, mask);
        }
        std::uint32_t operator()(DWORD value) const {
            const DWORD bits = (value >> shift) & part;
            return tabled ? table[bits] : static_cast<u8>(bits >> drop);
        }
        int shift = 0;
        DWORD part = 0;
        int drop = 0;
        bool tabled = true;
        u8 table[256] = {};
    };

    std::uint32_t Rgb(DWORD value) const {
        return channels_[0](value) << 16 | channels_[1](value) << 8 | channels_[2](value);
    }

    const Surface& surface_;
    DWORD bytes_ = 1;
    bool rgb565_ = false;
    bool rgb555_ = false;
    std::uint32_t colours_[256] = {};
    Widening channels_[3];
};

}  // namespace

// GDI draws 8-bit palette-indexed, 16-bit 5-5-5 and 24- and 32-bit R-G-B pixels.
HRESULT Surface::GetDC(HDC* dc) {
    if (!dc) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    const HRESULT usable = Usable();
    if (usable != DD_OK) return usable;
    if (Busy() != DD_OK) return DDERR_SURFACEBUSY;
    const DDPIXELFORMAT& pf = format_.pixelFormat;
    // Depth buffers and formats with alpha are left out even when their colour masks would fit.
    const bool rgb = (pf.dwFlags & DDPF_RGB) && !(pf.dwFlags & (DDPF_ZBUFFER | DDPF_ALPHAPIXELS));
    bool drawable = false;
    // Palettized surfaces need no mask test. Among 16-bit ones only 5-5-5 passes; a 5-6-5 surface
    // gets DDERR_CANTCREATEDC.
    if (format_.Palettized()) {
        drawable = true;
    } else if (rgb && format_.bits == 16) {
        drawable = pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x3E0 && pf.dwBBitMask == 0x1F;
    } else if (rgb && (format_.bits == 24 || format_.bits == 32)) {
        drawable = pf.dwRBitMask == 0xFF0000 && pf.dwGBitMask == 0xFF00 && pf.dwBBitMask == 0xFF;
    }
    if (!drawable) return DDERR_CANTCREATEDC;
    // GDI will draw straight into memory_, so the current pixels have to be there before its
    // address is taken.
    FetchPixels();
    gdi::Surface target;
    target.top = memory_.data();
    target.stride = pitch_;
    target.width = static_cast<LONG>(width_);
    target.height = static_cast<LONG>(height_);
    target.bitsPerPixel = static_cast<int>(format_.bits);
    std::vector<RGBQUAD> colours;
    if (format_.Palettized()) colours = ColourTable(palette_);
    // The handle is kept in dc_ so that ReleaseDC can recognise it, and so that Orphan can remove
    // the DC if the surface goes first.
    dc_ = gdi::AddDc(std::make_unique<SurfaceDc>(target, std::move(colours)));
    locked_ = true;  // the pixels are GDI's until ReleaseDC
    *dc = dc_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
    if (!owner_) return DDERR_INVALIDOBJECT;
    // No DC at all and a DC that is not this surface's get different errors.
    if (!dc_) return DDERR_NODC;
    if (dc != dc_) return DDERR_INVALIDPARAMS;
    gdi::RemoveDc(dc_);
    dc_ = nullptr;
    locked_ = false;
    // There is no telling whether GDI drew anything, so the surface counts as changed either way.
    NotifyIfVisible();
    return DD_OK;
}

// ---- surface: attachments, palette, clipper, colour keys -----------------------------------------------
Surface* Surface::FindAttached(DWORD caps, DWORD caps2) const {
    // The first match in order of attachment wins. A surface must have all the bits asked for and
    // may have more, so asking for 0 finds the first attachment.
    for (const Attachment& attachment : attached_) {
        const Surface* surface = attachment.surface;
        if ((surface->caps_ & caps) == caps && (surface->caps2_ & caps2) == caps2) return attachment.surface;
    }
    return nullptr;
}

HRESULT Surface::GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) {
    if (!caps || !surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!owner_) return DDERR_INVALIDOBJECT;
    // The old structure has no second caps word; 0 there matches any surface.
    Surface* found = FindAttached(caps->dwCaps, 0);
    if (!found) return DDERR_NOTFOUND;
    // This reference belongs to the caller, who has to release it.
    found->AddRef();
    *surface = found->V1();
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** surface) {
    if (!caps || !surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!owner_) return DDERR_INVALIDOBJECT;
    Surface* found = FindAttached(caps->dwCaps, caps->dwCaps2);
    if (!found) return DDERR_NOTFOUND;
    found->AddRef();
    *surface = found->V4();
    return DD_OK;
}

HRESULT Surface::DoAttach(Surface* surface) {
    if (!surface) return DDERR_INVALIDPARAMS;
    // Live comes before any member of the surface is read, since the pointer may be to an object
    // that is already gone.
    if (!owner_ || !Live(surface) || surface->Orphaned()) return DDERR_INVALIDOBJECT;
    for (const Attachment& attachment : attached_)
        if (attachment.surface == surface) return DDERR_SURFACEALREADYATTACHED;
    // Depth buffers of the same size only.
    if (surface == this || !(surface->caps_ & DDSCAPS_ZBUFFER) || surface->width_ != width_ ||
        surface->height_ != height_)
        return DDERR_CANNOTATTACHSURFACE;
    // `true` marks the attachment as owning the reference just added. DoDetach or Orphan gives it
    // back.
    surface->AddRef();
    attached_.push_back(Attachment{surface, true});
    return DD_OK;
}

// A null surface means every attachment that can be detached.
HRESULT Surface::DoDetach(Surface* surface) {
    if (!owner_ || (surface && !Live(surface))) return DDERR_INVALIDOBJECT;
    std::vector<Surface*> released;
    for (std::size_t i = 0; i < attached_.size();) {
        const Attachment attachment = attached_[i];
        if (surface && attachment.surface != surface) {
            ++i;
            continue;
        }
        // A link of the flip chain cannot be removed: named directly it is an error, while a call
        // for all attachments passes over it.
        if (!attachment.held) {
            if (surface) return DDERR_CANNOTDETACHSURFACE;
            ++i;
            continue;
        }
        // The index stays where it is after the erase, because the next attachment has moved into
        // this place.
        attached_.erase(attached_.begin() + static_cast<std::ptrdiff_t>(i));
        released.push_back(attachment.surface);
    }
    if (surface && released.empty()) return DDERR_SURFACENOTATTACHED;
    // Released only after the loop, when attached_ no longer holds them, because a last release
    // may end the surface.
    for (Surface* gone : released) gone->Release();
    return DD_OK;
}

HRESULT Surface::AddAttachedSurface(IDirectDrawSurface* surface) {
    return DoAttach(surface ? From(surface) : nullptr);
}
HRESULT Surface::AddAttachedSurface(IDirectDrawSurface4* surface) {
    return DoAttach(surface ? From(surface) : nullptr);
}
HRESULT Surface::DeleteAttachedSurface(DWORD flags, IDirectDrawSurface* surface) {
    if (flags != 0) return DDERR_INVALIDPARAMS;
    return DoDetach(surface ? From(surface) : nullptr);
}
HRESULT Surface::DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* surface) {
    if (flags != 0) return DDERR_INVALIDPARAMS;
    return DoDetach(surface ? From(surface) : nullptr);
}

HRESULT Surface::SetPalette(IDirectDrawPalette* palette) {
    if (!owner_) return DDERR_INVALIDOBJECT;
    auto* given = static_cast<Palette*>(palette);
    if (given && (!Palette::Live(given) || !given->Owner())) return DDERR_INVALIDOBJECT;
    if (!format_.Palettized()) return DDERR_NOTPALETTIZED;
    // Setting the same palette again changes neither reference counts nor the picture, so nothing
    // is announced.
    if (given == palette_) return DD_OK;
    // The new palette gets its reference before the old one loses its own, and the old one goes
    // last, once nothing here points at it. A null palette just detaches the old one.
    if (given) given->AddRef();
    Palette* old = palette_;
    palette_ = given;
    NotifyIfVisible();
    if (TheState().primary == this) ShowPrimary();
    if (old) old->Release();
    return DD_OK;
}

// Unlike a palette, a clipper does not alter the present picture, only where later writes go, so
// nothing is announced.
HRESULT Surface::SetClipper(IDirectDrawClipper* clipper) {
    if (!owner_) return DDERR_INVALIDOBJECT;
    auto* given = static_cast<Clipper*>(clipper);
    if (given && (!Clipper::Live(given) || !given->Owner())) return DDERR_INVALIDOBJECT;
    if (given == clipper_) return DD_OK;
    if (given) given->AddRef();
    Clipper* old = clipper_;
    clipper_ = given;
    if (old) old->Release();
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
    if (!owner_) return DDERR_INVALIDOBJECT;
    // Exactly one kind of key per call. Any flag other than the four kinds and DDCKEY_COLORSPACE
    // is refused.
    const DWORD kinds = flags & (DDCKEY_SRCBLT | DDCKEY_DESTBLT | DDCKEY_SRCOVERLAY | DDCKEY_DESTOVERLAY);
    if (std::popcount(kinds) != 1 || (flags & ~(kinds | DDCKEY_COLORSPACE))) return DDERR_INVALIDPARAMS;
    // Stays empty for a null key, and so removes the stored one.
    std::optional<DDCOLORKEY> value;
    if (key) {
        value = *key;
        // Without DDCKEY_COLORSPACE the high end is ignored and the key is a single value: low 5
        // and high 9 match only 5, while with the flag they match 5 to 9.
        if (!(flags & DDCKEY_COLORSPACE)) value->dwColorSpaceHighValue = value->dwColorSpaceLowValue;
    }
    if (kinds == DDCKEY_SRCBLT) sourceKey_ = value;
    if (kinds == DDCKEY_DESTBLT) destKey_ = value;
    return DD_OK;
}

// ---- surface: blits ------------------------------------------------------------------------------
HRESULT Surface::DoBlt(RECT* destRect, Surface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) {
    // All checks that need no rectangle come first. After them the work takes one of three paths:
    // a fill, a plain copy read from the source's keeper, or the general copy, which can stretch
    // and apply a colour key.
    if (!owner_ || (source && (!Live(source) || source->Orphaned()))) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDrawSurface::Blt"); hooked != DD_OK) return hooked;
    const bool fill = (flags & DDBLT_COLORFILL) != 0;
    if ((fill || (flags & DDBLT_KEYSRCOVERRIDE)) && !FxSizeOk(fx)) return DDERR_INVALIDPARAMS;
    if (!fill && !source) return DDERR_INVALIDPARAMS;
    // A fill ignores the source from here on, so a lost or locked one does not stop it.
    if (fill) source = nullptr;
    if (lost_ || (source && source->lost_)) return DDERR_SURFACELOST;
    if (locked_ || (source && source->locked_)) return DDERR_SURFACEBUSY;
    // The write may cover only a part, so the rest of the picture has to be in memory first.
    FetchPixels();

    const RECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    const RECT dest = destRect ? *destRect : whole;
    if (dest.left >= dest.right || dest.top >= dest.bottom) return DDERR_INVALIDRECT;
    RECT clipped = dest;
    // With a clipper the destination is cut to the surface, and if nothing is left the call
    // succeeds without drawing. Without one a destination that sticks out is an error. `dest`
    // itself stays uncut, because position and scale in the source are worked out from it.
    if (clipper_) {
        clipped.left = std::max<LONG>(dest.left, 0);
        clipped.top = std::max<LONG>(dest.top, 0);
        clipped.right = std::min(dest.right, whole.right);
        clipped.bottom = std::min(dest.bottom, whole.bottom);
        if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return DD_OK;
    } else if (!Inside(dest, width_, height_)) {
        return DDERR_INVALIDRECT;
    }
    const DWORD bytes = format_.Bytes();
    const auto at = [this, bytes](LONG x, LONG y) {
        return memory_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_) +
               static_cast<std::size_t>(x) * bytes;
    };

    if (fill) {
        // Bits beyond the surface's depth are ignored: 0x1FFFF fills a 16-bit surface with 0xFFFF.
        const DWORD value = fx->dwFillColor & PixelMask(format_.bits);
        for (LONG y = clipped.top; y < clipped.bottom; ++y)
            for (LONG x = clipped.left; x < clipped.right; ++x) WritePixel(at(x, y), bytes, value);
        NotifyIfVisible();
        ShowInWindows(clipped);
        return DD_OK;
    }

    const RECT src = sourceRect ? *sourceRect
                                : RECT{0, 0, static_cast<LONG>(source->width_), static_cast<LONG>(source->height_)};
    // The source rectangle is not cut even with a clipper; it has to lie fully inside the source.
    if (!Inside(src, source->width_, source->height_)) return DDERR_INVALIDRECT;
    if (!SameFormat(format_, source->format_)) return DDERR_INVALIDPIXELFORMAT;
    std::optional<DDCOLORKEY> key;
    // The key passed in fx goes before the source's own. DDBLT_KEYSRC alone needs a key set on the
    // source, else the call fails.
    if (flags & DDBLT_KEYSRCOVERRIDE) {
        key = fx->ddckSrcColorkey;
    } else if (flags & DDBLT_KEYSRC) {
        if (!source->sourceKey_) return DDERR_INVALIDPARAMS;
        key = source->sourceKey_;
    }

    const LONG srcWidth = src.right - src.left;
    const LONG srcHeight = src.bottom - src.top;
    const LONG destWidth = dest.right - dest.left;
    const LONG destHeight = dest.bottom - dest.top;
    // A colour key is compared with raw pixel values, which an RGB picture no longer has, so keyed
    // blits are left to the general path. The size must match because nothing is stretched here,
    // and the packing below writes two-byte pixels.
    if (!key && source != this && source->keeper_ && destWidth == srcWidth && destHeight == srcHeight && bytes == 2 &&
        ShownInWindows()) {
        // A plain copy of a picture a device keeps, onto the primary shown
        // in windows: the keeper reads it as the windows show it, memory
        // takes it from there, and the source's memory is left as it was.
        const LONG w = clipped.right - clipped.left, h = clipped.bottom - clipped.top;
        // Moves the source by as much as was cut off: with dest.left -10, clipped.left 0 and
        // src.left 5, reading starts at column 15.
        const RECT from{src.left + clipped.left - dest.left, src.top + clipped.top - dest.top,
                        src.left + clipped.right - dest.left, src.top + clipped.bottom - dest.top};
        thread_local std::vector<std::uint32_t> rgb;
        rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // If the keeper does not deliver, nothing has been written yet and the general path below
        // does the whole blit.
        if (source->keeper_->ReadRgb(source, from, rgb.data())) {
            const bool rgb565 = format_.pixelFormat.dwGBitMask == 0x7E0;
            for (LONG y = 0; y < h; ++y) {
                const std::uint32_t* in = rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                u8* out = at(clipped.left, clipped.top + y);
                for (LONG x = 0; x < w; ++x, out += 2) {
                    const std::uint32_t p = in[x];
                    // Keeps the top bits of each channel and moves them into place. For 5-6-5,
                    // 0xFF8040 gives 0xF800, 0x400 and 8, together 0xFC08.
                    const auto value = static_cast<std::uint16_t>(
                        rgb565 ? ((p >> 8) & 0xF800) | ((p >> 5) & 0x7E0) | ((p >> 3) & 0x1F)
                               : ((p >> 9) & 0x7C00) | ((p >> 6) & 0x3E0) | ((p >> 3) & 0x1F));
                    std::memcpy(out, &value, 2);
                }
            }
            NotifyIfVisible();
            // The RGB rows are passed along, which saves converting the written pixels back again.
            ShowInWindows(clipped, rgb.data());
            return DD_OK;
        }
    }
    // The general path reads source->memory_. For a blit within one surface the fetch above has
    // already done this.
    source->FetchPixels();

    // A blit within one surface copies the source rectangle first, so that it
    // reads what was there before; from another surface the rows are read
    // where they are.
    const std::size_t row = static_cast<std::size_t>(srcWidth) * bytes;
    const auto sourceRowOf = [&](LONG y) {
        return source->memory_.data() +
               static_cast<std::size_t>(src.top + y) * static_cast<std::size_t>(source->pitch_) +
               static_cast<std::size_t>(src.left) * bytes;
    };
    std::vector<u8> copy;
    if (source == this) {
        copy.resize(row * static_cast<std::size_t>(srcHeight));
        for (LONG y = 0; y < srcHeight; ++y)
            std::memcpy(copy.data() + static_cast<std::size_t>(y) * row, sourceRowOf(y), row);
    }
    const DWORD mask = PixelMask(format_.bits);
    for (LONG y = clipped.top; y < clipped.bottom; ++y) {
        // Measured from the uncut dest.top, so clipping does not shift the picture. Stretching 100
        // rows to 200, the row at offset 51 reads source row 51 * 100 / 200 = 25. The result stays
        // below srcHeight, and the 64-bit product cannot overflow.
        const LONG sy = static_cast<LONG>(static_cast<long long>(y - dest.top) * srcHeight / destHeight);
        const u8* sourceRow =
            copy.empty() ? sourceRowOf(sy) : copy.data() + static_cast<std::size_t>(sy) * row;
        // Rows of equal width are copied in one piece even if the heights differ, as sy has
        // already picked the row.
        if (!key && destWidth == srcWidth) {
            std::memcpy(at(clipped.left, y), sourceRow + static_cast<std::size_t>(clipped.left - dest.left) * bytes,
                        static_cast<std::size_t>(clipped.right - clipped.left) * bytes);
            continue;
        }
        for (LONG x = clipped.left; x < clipped.right; ++x) {
            const LONG sx = static_cast<LONG>(static_cast<long long>(x - dest.left) * srcWidth / destWidth);
            const DWORD value = ReadPixel(sourceRow + static_cast<std::size_t>(sx) * bytes, bytes) & mask;
            // Both ends of the key's range count. A matching pixel is skipped, so the destination
            // keeps what it had there.
            if (key && value >= key->dwColorSpaceLowValue && value <= key->dwColorSpaceHighValue) continue;
            WritePixel(at(x, y), bytes, value);
        }
    }
    NotifyIfVisible();
    ShowInWindows(clipped);
    return DD_OK;
}

// The desktop of the era had one picture, so a write to the primary landed in
// whatever windows lay under it; here each window keeps its own picture, so
// the written pixels are blitted into each window's DC as a program's GDI
// blit would be, and stay there until the window paints over them.
bool Surface::ShownInWindows() const {
    // While the owner is in exclusive mode the picture is not spread over windows. With no
    // exclusive owner at all, a live primary that is not lost passes.
    const State& state = TheState();
    return state.primary == this && owner_ && owner_ != state.exclusiveOwner && !lost_;
}

void Surface::ShowInWindows(const RECT& area, const std::uint32_t* rgb) {
    // Writers may call this for any surface after each write; for anything but a primary shown in
    // windows it ends here.
    if (!ShownInWindows()) return;
    struct Target {
        HWND window;
        bool whole;   // the window rectangle (GetWindowDC), else the client area
        RECT screen;  // the DC's area in screen coordinates
    };
    // The list serves the thread's every write, its memory kept: a frame
    // shown in a window allocates nothing for it.
    thread_local std::vector<Target> targets;
    targets.clear();
    // A clipper with a window limits drawing to that window's client area. Otherwise each visible
    // top-level window that lies over the area gets its share.
    if (const HWND clipWindow = clipper_ ? clipper_->Window() : nullptr) {
        RECT client{};
        if (!IsWindow(clipWindow) || !GetClientRect(clipWindow, &client)) return;
        // Surface coordinates are taken as screen coordinates, so the client area has to be
        // converted to the screen before the two can be intersected.
        POINT origin{0, 0};
        ClientToScreen(clipWindow, &origin);
        targets.push_back(
            Target{clipWindow, false, RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}});
    } else {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            RECT frame{};
            if (IsWindowVisible(w) && GetWindowRect(w, &frame)) targets.push_back(Target{w, true, frame});
        }
    }
    if (targets.empty()) return;
    // Done only now, so that no pixels are fetched when there is no window to show them in.
    FetchPixels();

    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    // The picture of the area, selected into a memory DC of its own, kept
    // for the thread's next write of the same size.
    struct Picture {
        HBITMAP bitmap = nullptr;
        void* bits = nullptr;
        LONG width = 0, height = 0;
        HDC memory = nullptr;
    };
    thread_local Picture kept;
    if (!kept.bitmap || kept.width != width || kept.height != height) {
        // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
        if (kept.memory) DeleteDC(kept.memory);
        if (kept.bitmap) DeleteObject(kept.bitmap);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        // At 32 bits the rows have no padding, so row y starts at y * width, and each value has
        // the 0x00RRGGBB layout that RgbRows writes.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* made = nullptr;
        const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &made, nullptr, 0);
        const HDC memory = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
        if (memory) SelectObject(memory, bitmap);
        // The kept picture is either complete or empty. After a failure the next write tries
        // again; this one is not shown, though the surface's memory has it.
        kept = memory ? Picture{bitmap, made, width, height, memory} : Picture{};
        if (!memory) {
            if (bitmap) DeleteObject(bitmap);
            return;
        }
    }
    auto* bits = static_cast<std::uint32_t*>(kept.bits);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (rgb) {
        // A picture passed in must have exactly the area's size, with its rows packed one after
        // another.
        std::copy(rgb, rgb + pixels, bits);
    } else {
        const RgbRows rows(*this);
        for (LONG y = 0; y < height; ++y)
            rows.Row(area.left, area.top + y, width, bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
    }
    const HDC memory = kept.memory;
    for (const Target& target : targets) {
        // For an area from 100 to 300 and a window from 250 to 500 the part is 250 to 300: column
        // 0 in the window's DC and column 150 in the picture.
        const RECT part{std::max(area.left, target.screen.left), std::max(area.top, target.screen.top),
                        std::min(area.right, target.screen.right), std::min(area.bottom, target.screen.bottom)};
        if (part.left >= part.right || part.top >= part.bottom) continue;
        // The kind of DC has to fit the rectangle stored with the target, as its origin is
        // subtracted below. The `win::` is needed because Surface has its own GetDC and ReleaseDC,
        // which would be found first.
        const HDC dc = target.whole ? win::GetWindowDC(target.window) : win::GetDC(target.window);
        if (!dc) continue;
        BitBlt(dc, part.left - target.screen.left, part.top - target.screen.top, part.right - part.left,
               part.bottom - part.top, memory, part.left - area.left, part.top - area.top, SRCCOPY);
        win::ReleaseDC(target.window, dc);
    }
}

HRESULT Surface::Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) {
    return DoBlt(destRect, source ? From(source) : nullptr, sourceRect, flags, fx);
}

HRESULT Surface::Blt(RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) {
    return DoBlt(destRect, source ? From(source) : nullptr, sourceRect, flags, fx);
}

// ---- surface: flips ------------------------------------------------------------------------------
void Surface::RotateChain(std::size_t steps) {
    // The pixels move with the memory, and each member shows another picture.
    FetchPixels();
    // Each surface in the chain counts as changed, since each shows another picture afterwards.
    // The fetches run before the moves, as a keeper's pixels belong to the surface that had them
    // before the flip.
    ++changes_;
    for (Surface* member : chain_) {
        member->FetchPixels();
        ++member->changes_;
    }
    for (std::size_t step = 0; step < steps; ++step) {
        // One step moves each picture one place forward and the front one to the end: F, A, B
        // becomes A, B, F, and a second step gives B, F, A. Only the buffers change hands and no
        // pixels are copied, so a buffer keeps its address, which FlipToGdi relies on.
        std::vector<u8> front = std::move(memory_);
        std::vector<u8>* into = &memory_;
        for (Surface* member : chain_) {
            *into = std::move(member->memory_);
            into = &member->memory_;
        }
        *into = std::move(front);
    }
}

HRESULT Surface::DoFlip(Surface* target) {
    if (!owner_ || (target && (!Live(target) || target->Orphaned()))) return DDERR_INVALIDOBJECT;
    if (const HRESULT hooked = Extended("IDirectDrawSurface::Flip"); hooked != DD_OK) return hooked;
    if (!(caps_ & DDSCAPS_FRONTBUFFER) || chain_.empty()) return DDERR_NOTFLIPPABLE;
    // Only the primary needs the exclusive mode for a flip; other chains flip without it.
    if ((caps_ & DDSCAPS_PRIMARYSURFACE) && TheState().exclusiveOwner != owner_) return DDERR_NOEXCLUSIVEMODE;
    std::size_t steps = 1;
    if (target) {
        const auto found = std::find(chain_.begin(), chain_.end(), target);
        if (found == chain_.end()) return DDERR_INVALIDPARAMS;
        // Flipping to the second chain member takes two steps, which bring its picture to the
        // front and turn the rest of the ring along with it.
        steps = static_cast<std::size_t>(found - chain_.begin()) + 1;
    }
    if (lost_) return DDERR_SURFACELOST;
    if (locked_) return DDERR_SURFACEBUSY;
    // All members are checked before anything moves, so a refused flip leaves the chain as it was.
    for (const Surface* member : chain_) {
        if (member->lost_) return DDERR_SURFACELOST;
        if (member->locked_) return DDERR_SURFACEBUSY;
    }
    RotateChain(steps);
    NotifyIfVisible();
    if (TheState().primary == this) ShowPrimary();
    return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface* target, DWORD /*flags*/) { return DoFlip(target ? From(target) : nullptr); }

HRESULT Surface::Flip(IDirectDrawSurface4* target, DWORD /*flags*/) {
    return DoFlip(target ? From(target) : nullptr);
}

HRESULT Surface::FlipToGdi() {
    // The buffer is recognised by its address, not by its content.
    if (chain_.empty() || memory_.data() == gdiBuffer_) return DD_OK;
    if (locked_) return DDERR_SURFACEBUSY;
    for (const Surface* member : chain_)
        if (member->locked_) return DDERR_SURFACEBUSY;
    // A chain of n members has n + 1 buffers, so n single steps are enough to bring any of them to
    // the front, and the limit ends the loop in any case.
    for (std::size_t i = 0; i < chain_.size() && memory_.data() != gdiBuffer_; ++i) RotateChain(1);
    NotifyIfVisible();
    return DD_OK;
}

}  // namespace ddraw

// ---- the visible image ------------------------------------------------------------------------------
namespace layer {

bool CapturePrimarySurface(PrimaryImage* image) {
    // False means there is no picture to show, and the image is left untouched.
    if (!image) return false;
    ddraw::State& state = ddraw::TheState();
    ddraw::Surface* primary = state.primary;
    if (!primary || primary->Orphaned() || primary->Lost()) return false;
    const DWORD width = primary->Width();
    const DWORD height = primary->Height();
    image->width = width;
    image->height = height;
    image->exclusive = primary->Owner() && primary->Owner() == state.exclusiveOwner;
    // The size and the exclusive flag are already set at this point. An empty pixel list with a
    // result of true means that there is a primary, but not an exclusive one.
    if (image->exclusiveOnly && !image->exclusive) {
        image->pixels.clear();
        return true;
    }
    primary->FetchPixels();
    // The rows are packed without the surface's pitch: row y starts at y * width. The vector's
    // memory is reused when it is large enough.
    image->pixels.assign(static_cast<std::size_t>(width) * height, 0);
    const ddraw::RgbRows rows(*primary);
    for (DWORD y = 0; y < height; ++y)
        rows.Row(0, static_cast<LONG>(y), static_cast<LONG>(width),
                 image->pixels.data() + static_cast<std::size_t>(y) * width);
    return true;
}

}  // namespace layer
}  // namespace win
