// A device's drawing, carried out by the shared OpenGL drawer: the render
// target's picture stays in the drawer between scenes, its memory going in
// only after something else wrote it and coming back only when something
// reads it; render
// and stage states become the drawer's state and combine text, texture
// surfaces are converted to 8-8-8-8 and uploaded when their pixels changed.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "platform/d3d/d3d_internal.h"

namespace win::d3d {

namespace {

// A channel's place in a pixel: its shift and width in bits.
struct Channel {
    int shift = 0;
    int bits = 0;
};

// Skips the mask's zero bits to find the shift, then counts the run of ones above them for the
// width. The mask 0x7E0 gives shift 5 and width 6; a mask with a gap yields just its lowest run.
Channel ChannelOf(DWORD mask) {
    Channel c;
    // A zero mask has no set bit for the first loop to stop at, so it must leave here, with a
    // width of 0 that Widen turns into 0.
    if (!mask) return c;
    while (!(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    return c;
}

// The channel's value widened to 8 bits by repeating its top bits.
DWORD Widen(DWORD pixel, Channel c) {
    // A channel of no width has nothing to repeat, and the filling loop below would never advance.
    if (c.bits == 0) return 0;
    DWORD v = (pixel >> c.shift) & ((1u << c.bits) - 1);
    // A channel wider than 8 bits keeps its top 8.
    if (c.bits >= 8) return v >> (c.bits - 8);
    DWORD out = 0;
    // Writes the value side by side until at least 8 bits are filled. For 5 bits and the value 22
    // that is two rounds, giving 22 * 32 + 22 = 726.
    for (int filled = 0; filled < 8; filled += c.bits) out = out << c.bits | v;
    // The number of bits the loop wrote, which is 8 rounded up to a multiple of the width: 10 for
    // a 5-bit channel, 12 for a 6-bit one. Shifting off the surplus leaves the top 8 bits, so 726
    // becomes 181 and the full value 31 becomes 255.
    const int total = ((8 + c.bits - 1) / c.bits) * c.bits;
    return (out >> (total - 8)) & 0xFF;
}

// Copies the pixel into the low bytes of a zeroed value, so that a pixel shorter than four bytes
// has no stray high bits. This relies on little-endian order and on `bytes` being at most 4;
// memcpy also spares the row any alignment rule.
DWORD ReadPixel(const u8* at, DWORD bytes) {
    DWORD value = 0;
    std::memcpy(&value, at, bytes);
    return value;
}

// One surface level as 0xAARRGGBB texels into `level` (its memory kept);
// keyed texels become transparent black. A palettised level reads through
// `palette`.
void Convert(const ddraw::Surface& surface, const DDCOLORKEY* key, const ddraw::Palette* palette,
             gldraw::TextureLevel& level) {
    // The image takes the surface's own size; resizing the vector reuses its storage when the same
    // level image is filled again.
    level.width = static_cast<int>(surface.Width());
    level.height = static_cast<int>(surface.Height());
    level.pixels.resize(static_cast<std::size_t>(level.width) * level.height);
    const ddraw::Format& format = surface.PixelFormat();
    const DDPIXELFORMAT& pf = format.pixelFormat;
    const DWORD bytes = format.Bytes();
    // Shifting a 32-bit one by 32 is undefined, so that depth gets its mask directly. A 24-bit
    // format gets 0xFFFFFF.
    const DWORD mask = format.bits >= 32 ? 0xFFFFFFFFu : (1u << format.bits) - 1;
    const Channel red = ChannelOf(pf.dwRBitMask);
    const Channel green = ChannelOf(pf.dwGBitMask);
    const Channel blue = ChannelOf(pf.dwBBitMask);
    // Alpha needs both the flag and a mask. With either absent the texels are made fully opaque,
    // which the discard test for keyed textures without alpha depends on.
    const bool hasAlpha = (pf.dwFlags & DDPF_ALPHAPIXELS) && pf.dwRGBAlphaBitMask;
    const Channel alpha = ChannelOf(hasAlpha ? pf.dwRGBAlphaBitMask : 0);
    const auto texelOf = [&](DWORD raw) {
        // Packs the widened channels as 0xAARRGGBB. In a 5-6-5 format without alpha the raw value
        // 0xF800 becomes 0xFFFF0000, opaque red.
        return (hasAlpha ? Widen(raw, alpha) : 0xFFu) << 24 | Widen(raw, red) << 16 | Widen(raw, green) << 8 |
               Widen(raw, blue);
    };
    if (bytes == 2 && !format.Palettized()) {
        // Every 16-bit value's texel, worked out once for the format: a
        // texture drawn from new pixels every frame (the rippling water) is
        // converted by table.
        static std::map<std::array<DWORD, 5>, std::vector<std::uint32_t>> tables;
        // The table's key holds the masks and flags that texelOf works from, so two formats that
        // convert differently never share a table. The colour key is left out of it, because it
        // belongs to the surface and is tested for each pixel below. Tables last for the rest of
        // the process, 65536 entries each.
        std::vector<std::uint32_t>& table =
            tables[{pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask, hasAlpha ? pf.dwRGBAlphaBitMask : 0, pf.dwFlags}];
        // Looking up an unknown format has just created an empty table, which is the sign that it
        // still has to be filled.
        if (table.empty()) {
            table.resize(65536);
            for (DWORD raw = 0; raw < 65536; ++raw) table[raw] = texelOf(raw);
        }
        for (int y = 0; y < level.height; ++y) {
            // Rows are stepped by the surface's pitch in bytes, which may be larger than the
            // pixels of a row, while the output is packed without gaps.
            const u8* row = surface.Pixels() + static_cast<std::size_t>(surface.Pitch()) * y;
            std::uint32_t* out = level.pixels.data() + static_cast<std::size_t>(y) * level.width;
            for (int x = 0; x < level.width; ++x) {
                std::uint16_t raw;
                std::memcpy(&raw, row + static_cast<std::size_t>(x) * 2, 2);
                // The key range includes both its ends and is compared with the raw pixel, before
                // any conversion, so the texel's widened colour plays no part.
                out[x] = key && raw >= key->dwColorSpaceLowValue && raw <= key->dwColorSpaceHighValue ? 0u : table[raw];
            }
        }
        return;
    }
    for (int y = 0; y < level.height; ++y) {
        const u8* row = surface.Pixels() + static_cast<std::size_t>(surface.Pitch()) * y;
        for (int x = 0; x < level.width; ++x) {
            // Bits above the format's depth are cleared, so they can spoil neither the key test
            // nor the palette index.
            const DWORD raw = ReadPixel(row + static_cast<std::size_t>(x) * bytes, bytes) & mask;
            std::uint32_t texel = 0;
            // The key is tested ahead of the palette: in a palettised surface it names indices,
            // not colours.
            if (key && raw >= key->dwColorSpaceLowValue && raw <= key->dwColorSpaceHighValue) {
                texel = 0;
            } else if (format.Palettized()) {
                // Without a palette a palettised texture reads black.
                if (palette && raw < palette->Entries().size()) {
                    const PALETTEENTRY& e = palette->Entries()[raw];
                    texel = 0xFF000000u | DWORD{e.peRed} << 16 | DWORD{e.peGreen} << 8 | e.peBlue;
                } else {
                    // Opaque black rather than 0, so that the discard tests don't take it for a
                    // keyed texel. An index past the palette's end comes here too.
                    texel = 0xFF000000u;
                }
            } else {
                texel = texelOf(raw);
            }
            level.pixels[static_cast<std::size_t>(y) * level.width + x] = texel;
        }
    }
}

// The default covers D3DPT_TRIANGLELIST and any unknown type alike.
gldraw::Primitive PrimitiveOf(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return gldraw::Primitive::Points;
        case D3DPT_LINELIST:
            return gldraw::Primitive::Lines;
        case D3DPT_LINESTRIP:
            return gldraw::Primitive::LineStrip;
        case D3DPT_TRIANGLESTRIP:
            return gldraw::Primitive::TriangleStrip;
        case D3DPT_TRIANGLEFAN:
            return gldraw::Primitive::TriangleFan;
        default:
            return gldraw::Primitive::Triangles;
    }
}

// Maps 1..8 onto the drawer's enumeration by subtracting one, so gldraw::Compare must keep the
// D3DCMP_ order starting from 0: D3DCMP_LESSEQUAL, 4, becomes the enumerator of value 3. A state
// that was never set reads 0 and compares as Always.
gldraw::Compare CompareOf(DWORD value) {
    return value >= D3DCMP_NEVER && value <= D3DCMP_ALWAYS ? static_cast<gldraw::Compare>(value - 1)
                                                            : gldraw::Compare::Always;
}

// The same shift by one for the ten blend factors, so gldraw::Blend must keep the D3DBLEND_ order.
// Values out of range, among them the 0 of an unset state, take the caller's fallback.
gldraw::Blend BlendOf(DWORD value, gldraw::Blend otherwise) {
    return value >= D3DBLEND_ZERO && value <= D3DBLEND_INVDESTCOLOR ? static_cast<gldraw::Blend>(value - 1)
                                                                     : otherwise;
}

gldraw::Address AddressOf(DWORD value) {
    switch (value) {
        case D3DTADDRESS_MIRROR:
            return gldraw::Address::Mirror;
        case D3DTADDRESS_CLAMP:
            return gldraw::Address::Clamp;
        default:
            return gldraw::Address::Wrap;
    }
}

// A stage argument as GLSL: its source, with the alpha replicated and/or complemented.
std::string Argument(DWORD argument, DWORD stage) {
    // The names written here must be the ones in scope where the combine text runs; `current` is
    // declared by CombineText itself. The low four bits choose the source and the two higher flags
    // modify it.
    std::string source;
    switch (argument & 0xF) {
        case D3DTA_DIFFUSE:
            source = "diffuse";
            break;
        case D3DTA_CURRENT:
            // Nothing has been combined before stage 0, so its current colour is the diffuse one.
            source = stage == 0 ? "diffuse" : "current";
            break;
        case D3DTA_TEXTURE:
            // Only the first two stages have texture units; past them a texture reads white.
            source = stage < 2 ? "tex" + std::to_string(stage) : "vec4(1.0)";
            break;
        case D3DTA_TFACTOR:
            source = "factor";
            break;
        case D3DTA_SPECULAR:
            source = "specular";
            break;
        default:
            source = "vec4(1.0)";
            break;
    }
    // Replication comes before the complement, so that both together give one minus the alpha. The
    // argument 0x32 at stage 0 becomes (vec4(1.0) - vec4(tex0.a)).
    if (argument & D3DTA_ALPHAREPLICATE) source = "vec4(" + source + ".a)";
    if (argument & D3DTA_COMPLEMENT) source = "(vec4(1.0) - " + source + ")";
    return source;
}

// Whether the operation combines anything: the ones Operation writes, from
// SELECTARG1 to ADD (DISABLE and the ones not carried out end the cascade).
bool Enabled(DWORD op) { return op >= D3DTOP_SELECTARG1 && op <= D3DTOP_ADD; }

// An operation on two arguments as GLSL; empty for DISABLE (and unknown ones).
std::string Operation(DWORD op, const std::string& a, const std::string& b) {
    // The scaled products and the sum can pass 1.0 and are clamped, so that the next stage starts
    // from values in range; a plain product of values within 0..1 needs no clamp. The set of
    // operations here must match the range in Enabled.
    switch (op) {
        case D3DTOP_SELECTARG1:
            return a;
        case D3DTOP_SELECTARG2:
            return b;
        case D3DTOP_MODULATE:
            return "(" + a + " * " + b + ")";
        case D3DTOP_MODULATE2X:
            return "clamp(" + a + " * " + b + " * 2.0, 0.0, 1.0)";
        case D3DTOP_MODULATE4X:
            return "clamp(" + a + " * " + b + " * 4.0, 0.0, 1.0)";
        case D3DTOP_ADD:
            return "clamp(" + a + " + " + b + ", 0.0, 1.0)";
        default:
            return "";
    }
}

}  // namespace

// A state missing from the map reads 0. The converters above take that as a value out of range and
// answer with their defaults, such as Always for a comparison.
DWORD Device::RenderState(DWORD state) const {
    const auto found = renderStates_.find(state);
    return found != renderStates_.end() ? found->second : 0;
}

// A value the program set wins; otherwise the stage's starting value is worked out without being
// stored. By default stage 0 multiplies the texture by the diffuse colour, stage 1 is disabled and
// so ends the cascade, and each stage names the coordinate pair of its own number.
DWORD Device::StageState(DWORD stage, DWORD type) const {
    const auto found = stageStates_.find({stage, type});
    if (found != stageStates_.end()) return found->second;
    // The states a stage starts with.
    switch (type) {
        case D3DTSS_COLOROP:
            return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        case D3DTSS_ALPHAOP:
            return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        case D3DTSS_COLORARG1:
        case D3DTSS_ALPHAARG1:
            return D3DTA_TEXTURE;
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAARG2:
            return D3DTA_CURRENT;
        case D3DTSS_TEXCOORDINDEX:
            return stage;
        case D3DTSS_ADDRESS:
            return D3DTADDRESS_WRAP;
        case D3DTSS_MAGFILTER:
            return D3DTFG_POINT;
        case D3DTSS_MINFILTER:
            return D3DTFN_POINT;
        case D3DTSS_MIPFILTER:
            return D3DTFP_NONE;
        default:
            return 0;
    }
}

// The drawer is made at first need. One that is not ready stays in place and is asked again at the
// next call, so callers must expect null each time.
gldraw::Drawer* Device::Drawer() {
    if (!drawer_) drawer_ = std::make_unique<gldraw::Drawer>();
    return drawer_->Ready() ? drawer_.get() : nullptr;
}

// Describes the target's memory without copying it: `pixels` points into the surface itself. For
// depths other than 16 and 32 it stays null, which callers test before they draw or transfer
// anything.
gldraw::MemoryImage Device::TargetImage() {
    gldraw::MemoryImage image;
    const ddraw::Format& format = target_->PixelFormat();
    // Both 16-bit layouts have the same depth, so the green mask tells them apart: 0x7E0 is the
    // six-bit green of 5-6-5, and any other mask is taken as 5-5-5.
    if (format.bits == 16)
        image.layout = format.pixelFormat.dwGBitMask == 0x7E0 ? gldraw::Layout::Rgb565 : gldraw::Layout::Rgb555;
    else if (format.bits == 32)
        image.layout = gldraw::Layout::Argb8888;
    else
        return image;  // no pixels: nothing the drawer takes
    image.pixels = target_->MutablePixels();
    image.pitch = target_->Pitch();
    image.width = static_cast<int>(target_->Width());
    image.height = static_cast<int>(target_->Height());
    return image;
}

// Answers whether drawing may go on over the drawer's picture without an upload. Either this
// device is the surface's keeper, or the memory has not changed since KeepDrawnPicture noted its
// count and the sizes still agree.
bool Device::DrawerHoldsTarget() {
    if (!LiveTarget() || !drawer_ || !drawer_->Ready()) return false;
    if (target_->Keeper() == this) return true;
    // A picture another device keeps comes into memory first.
    target_->FetchPixels();
    // No count is noted before the first kept picture, and the answer is then no.
    return drawnChanges_ && *drawnChanges_ == target_->Changes() &&
           drawer_->Width() == static_cast<int>(target_->Width()) &&
           drawer_->Height() == static_cast<int>(target_->Height());
}

void Device::UploadTargetIfNeeded() {
    // Within a scene the pending flag decides alone. Draws leave the surface's change count as it
    // was, so asking DrawerHoldsTarget before each one could load the old memory again over what
    // the scene has drawn so far.
    const bool needed = inScene_ ? uploadPending_ : !DrawerHoldsTarget();
    uploadPending_ = false;
    if (!needed) return;
    const gldraw::MemoryImage image = TargetImage();
    if (!image.pixels || !LiveTarget()) return;
    if (gldraw::Drawer* drawer = Drawer()) {
        drawer->Upload(image);
        ++TheState().counters.targetUploads;
    }
}

// Makes the drawer's picture the target's valid one without copying it to memory; the copy waits
// until FetchPixels is called.
void Device::KeepDrawnPicture() {
    if (!LiveTarget() || !TargetImage().pixels || !drawer_ || !drawer_->Ready()) return;
    // The keeper first: whoever hears of the change may read the pixels.
    target_->KeepPixelsIn(this);
    target_->Changed();
    // Noted after the change is announced. Taken earlier, the count would not include this
    // device's own change, and DrawerHoldsTarget would see it as someone else's write.
    drawnChanges_ = target_->Changes();
}

// Copies the drawer's picture into the target's memory. A surface other than this device's target,
// or a target that is gone or lost, is left as it is.
void Device::FetchPixels(ddraw::Surface* surface) {
    if (surface != target_ || !LiveTarget() || !drawer_ || !drawer_->Ready()) return;
    gldraw::MemoryImage image = TargetImage();
    if (!image.pixels) return;
    // Dithering follows the render state at the time of the read, not at the time of the draws.
    image.dither = RenderState(D3DRENDERSTATE_DITHERENABLE) != 0;
    drawer_->ReadBack(image);
    ++TheState().counters.targetReadBacks;
}

// Hands out a rectangle of the drawer's picture without passing through the surface's memory. It
// refuses unless this device keeps the target's picture, the layout is a 16-bit one, the sizes
// agree and the area is non-empty and inside the target; `out` is untouched when it answers false.
bool Device::ReadRgb(ddraw::Surface* surface, const RECT& area, std::uint32_t* out) {
    if (surface != target_ || target_->Keeper() != this || !LiveTarget() || !drawer_ || !drawer_->Ready()) return false;
    const gldraw::MemoryImage target = TargetImage();
    if (!target.pixels || (target.layout != gldraw::Layout::Rgb565 && target.layout != gldraw::Layout::Rgb555) ||
        drawer_->Width() != target.width || drawer_->Height() != target.height || area.left < 0 || area.top < 0 ||
        area.right > target.width || area.bottom > target.height || area.right <= area.left ||
        area.bottom <= area.top)
        return false;
    const int width = area.right - area.left;
    // Rows go to `out` packed, four bytes a pixel, so the caller must supply width times height
    // values. An area from (10, 20) to (110, 70) is 100 by 50 with a pitch of 400 bytes.
    drawer_->ReadBack(gldraw::MemoryImage{out, width * 4, width, area.bottom - area.top,
                                          target.layout == gldraw::Layout::Rgb565 ? gldraw::Layout::Rgb565Wide
                                                                                  : gldraw::Layout::Rgb555Wide,
                                          RenderState(D3DRENDERSTATE_DITHERENABLE) != 0},
                      area.left, area.top);
    ++TheState().counters.picturesReadStraight;
    return true;
}

// Live must be asked first: it tells whether the pointer still names a usable surface, and the
// other two questions are put to that surface.
bool Device::LiveTarget() const { return ddraw::Surface::Live(target_) && !target_->Orphaned() && !target_->Lost(); }

void Device::ClearRects(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z) {
    if (!LiveTarget() || !TargetImage().pixels) return;
    gldraw::Drawer* drawer = Drawer();
    if (!drawer) return;
    std::vector<gldraw::Rect>& list = clearRects_;
    list.clear();
    // Copies the rectangles into a member list whose storage is reused from clear to clear.
    for (DWORD i = 0; i < count; ++i) list.push_back({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
    // A depth clear is dropped when the target has no depth buffer attached; the colour part still
    // goes ahead.
    const bool depth = (flags & D3DCLEAR_ZBUFFER) && HasDepthBuffer();
    // A colour clear of the whole target replaces whatever memory held, once
    // the drawer's picture has the target's size.
    const int width = static_cast<int>(target_->Width());
    const int height = static_cast<int>(target_->Height());
    // One rectangle must cover the target by itself. On a 640 by 480 target (0, 0, 640, 480)
    // counts, while two halves that cover it together don't and cost an upload. The size test
    // matters because a skipped upload would leave the drawer at its old size.
    const bool whole = (flags & D3DCLEAR_TARGET) && drawer->Width() == width && drawer->Height() == height &&
                       std::any_of(list.begin(), list.end(), [&](const gldraw::Rect& r) {
                           return r.left <= 0 && r.top <= 0 && r.right >= width && r.bottom >= height;
                       });
    // Dropping the pending upload keeps a later draw of the scene from loading the old memory over
    // the cleared picture. A partial or depth-only clear needs the old picture in place first.
    if (whole)
        uploadPending_ = false;
    else
        UploadTargetIfNeeded();
    drawer->Clear(list, (flags & D3DCLEAR_TARGET) != 0, colour, depth, z);
    // Outside a scene the clear is the target's picture at once.
    if (!inScene_) KeepDrawnPicture();
}

bool Device::HasDepthBuffer() {
    if (!LiveTarget()) return false;
    State& state = TheState();
    // The count is raised around the layer's own call on the surface and must come down again, so
    // no return may be put between the two.
    ++state.internal;
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_ZBUFFER;
    IDirectDrawSurface4* depth = nullptr;
    const bool found = target_->GetAttachedSurface(&caps, &depth) == DD_OK && depth;
    // GetAttachedSurface hands out a reference with the surface; without this Release each query
    // would leak one.
    if (depth) depth->Release();
    --state.internal;
    return found;
}

namespace {

// The flags byte of an entry is ignored, since Convert reads just the three colours. Sizes are
// compared first because std::equal walks `b` by the length of `a`.
bool SameColours(const std::vector<PALETTEENTRY>& a, const std::vector<PALETTEENTRY>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const PALETTEENTRY& x, const PALETTEENTRY& y) {
               return x.peRed == y.peRed && x.peGreen == y.peGreen && x.peBlue == y.peBlue;
           });
}

}  // namespace

// The quick test made before a cached texture is used again: it goes through the levels found last
// time instead of walking the attachments anew. A no costs only the full look in TextureName,
// which may still find the image good.
bool Device::TextureUnchanged(const CachedTexture& cached, ddraw::Surface* surface, bool keyed) const {
    if (!cached.name || cached.levels.empty() || cached.levels[0] != surface ||
        cached.levels.size() != cached.changes.size())
        return false;
    for (std::size_t i = 0; i < cached.levels.size(); ++i) {
        ddraw::Surface* level = cached.levels[i];
        // The cache holds no references to its levels, so each must be proved live before anything
        // is called on it.
        if (!ddraw::Surface::Live(level)) return false;
        // Pixels that a device still keeps in its drawer are brought into memory before the count
        // is compared.
        level->FetchPixels();
        if (level->Changes() != cached.changes[i]) return false;
    }
    // Keying counts only when the draw asks for it and the surface has a key, the same rule by
    // which TextureName stored the flag.
    const bool wantKeyed = keyed && surface->SourceKey().has_value();
    if (wantKeyed != cached.keyed) return false;
    if (wantKeyed && (cached.key.dwColorSpaceLowValue != surface->SourceKey()->dwColorSpaceLowValue ||
                      cached.key.dwColorSpaceHighValue != surface->SourceKey()->dwColorSpaceHighValue))
        return false;
    static const std::vector<PALETTEENTRY> kNone;
    const ddraw::Palette* palette = surface->AttachedPalette();
    // A missing palette compares as an empty one, which fits Convert: both read opaque black.
    return SameColours(palette != nullptr ? palette->Entries() : kNone, cached.palette);
}

// Drops the cache entries whose top surface has been released, together with their drawer
// textures. Comparing shell counts makes the usual call cheap.
void Device::ForgetReleasedTextures() {
    // Every release leaves a shell: with none left since the last look, no
    // texture's surface went.
    const std::size_t released = ddraw::TheState().shells.size();
    if (released == releasedSeen_) return;
    releasedSeen_ = released;
    for (auto it = textureCache_.begin(); it != textureCache_.end();) {
        const CachedTexture& cached = it->second;
        if (!cached.levels.empty() && ddraw::Surface::Live(cached.levels[0])) {
            ++it;
            continue;
        }
        // The drawer's texture goes before the entry, which holds the name needed to delete it.
        if (cached.name && drawer_) drawer_->DeleteTexture(cached.name);
        it = textureCache_.erase(it);
    }
}

// Returns the drawer's texture for the surface, converting and loading the mip chain again if its
// pixels, palette or key differ from the cached ones. It uses the drawer directly, so the caller
// must have obtained a ready one first. `alphaFormat` is filled on every path, the quick one
// included.
unsigned Device::TextureName(ddraw::Surface* surface, bool keyed, bool* alphaFormat) {
    const DDPIXELFORMAT& pf = surface->PixelFormat().pixelFormat;
    *alphaFormat = (pf.dwFlags & DDPF_ALPHAPIXELS) && pf.dwRGBAlphaBitMask;
    // Most draws use a texture as it was at the last draw: its mip chain
    // as found then, no level written since, the same palette and key.
    const auto found = textureCache_.find(surface);
    if (found != textureCache_.end() && TextureUnchanged(found->second, surface, keyed)) return found->second.name;
    // A new surface mostly takes the place of one the program released
    // (its texture cache makes room first): that one's texture goes before
    // this one's is made.
    if (found == textureCache_.end()) ForgetReleasedTextures();
    // The mip chain through the attached levels, held while it is read.
    State& state = TheState();
    ++state.internal;
    chain_.assign(1, surface);
    held_.clear();
    // The limit also ends a chain that loops back on itself. Sixteen levels are enough to halve
    // 32768 down to 1.
    while (chain_.size() < 16) {
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        IDirectDrawSurface4* next = nullptr;
        if (chain_.back()->GetAttachedSurface(&caps, &next) != DD_OK || !next) break;
        // Keeps the reference that came with the level until the conversion is done. The top
        // surface is not in this list, as no reference to it was taken here.
        held_.push_back(next);
        chain_.push_back(ddraw::Surface::From(next));
    }
    chainChanges_.clear();
    for (ddraw::Surface* level : chain_) {
        // Convert reads plain memory, so a level whose picture lives in a drawer must be fetched
        // first.
        level->FetchPixels();
        chainChanges_.push_back(level->Changes());
    }
    static const std::vector<PALETTEENTRY> kNone;
    const ddraw::Palette* palette = surface->AttachedPalette();
    const std::vector<PALETTEENTRY>& colours = palette != nullptr ? palette->Entries() : kNone;
    const bool wantKeyed = keyed && surface->SourceKey().has_value();
    const DDCOLORKEY key = wantKeyed ? *surface->SourceKey() : DDCOLORKEY{};

    // A surface seen for the first time gets an empty entry here; its name of 0 forces the load
    // below.
    CachedTexture& cached = textureCache_[surface];
    const bool same = cached.name && cached.changes == chainChanges_ && cached.keyed == wantKeyed &&
                      (!wantKeyed || (cached.key.dwColorSpaceLowValue == key.dwColorSpaceLowValue &&
                                      cached.key.dwColorSpaceHighValue == key.dwColorSpaceHighValue)) &&
                      SameColours(cached.palette, colours);
    cached.levels = chain_;
    if (!same) {
        // The texture's palette is the top level's: the levels below it
        // carry none of their own, and read through it as the card does.
        levelImages_.resize(chain_.size());
        for (std::size_t i = 0; i < chain_.size(); ++i)
            Convert(*chain_[i], wantKeyed ? &key : nullptr, palette, levelImages_[i]);
        // The name is made once and kept, so changed pixels replace the image under the same
        // texture.
        if (!cached.name) cached.name = drawer_->CreateTexture();
        drawer_->SetTextureImage(cached.name, levelImages_);
        cached.changes = chainChanges_;
        cached.palette = colours;
        cached.keyed = wantKeyed;
        cached.key = key;
    }
    // From here on `chain_` and the cached levels are bare pointers, which is why TextureUnchanged
    // asks Live before using them.
    for (IUnknown* object : held_) object->Release();
    --state.internal;
    return cached.name;
}

namespace {

// The discard text for each unit's keying (0: none; 1: keyed, in a format
// with alpha, where keyed texels were made transparent black; 2: keyed, in
// a format without alpha, which has no other texels of alpha below one
// half), made once.
const std::string& DiscardText(int unit0, int unit1) {
    // Builds all nine combinations at the first call. For kinds 1 and 2 the text is tex0 ==
    // vec4(0.0) || tex1.a < 0.5; with one unit unkeyed the other's test stands alone.
    static const auto kTexts = [] {
        const auto test = [](int unit, int kind) -> std::string {
            const std::string texel = "tex" + std::to_string(unit);
            return kind == 0 ? "" : kind == 1 ? texel + " == vec4(0.0)" : texel + ".a < 0.5";
        };
        std::array<std::array<std::string, 3>, 3> texts;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                const std::string first = test(0, a), second = test(1, b);
                texts[a][b] = first.empty() ? second : second.empty() ? first : first + " || " + second;
            }
        return texts;
    }();
    // Both kinds must be 0, 1 or 2, since the index is not checked.
    return kTexts[static_cast<std::size_t>(unit0)][static_cast<std::size_t>(unit1)];
}

}  // namespace

// Rewrites the device's one draw state from the render and stage states, so the returned reference
// holds good until the next call. Looking up the textures may convert and load images on the way.
const gldraw::DrawState& Device::CurrentDrawState() {
    gldraw::DrawState& s = drawState_;
    s.blend = RenderState(D3DRENDERSTATE_ALPHABLENDENABLE) != 0;
    s.source = BlendOf(RenderState(D3DRENDERSTATE_SRCBLEND), gldraw::Blend::One);
    s.dest = BlendOf(RenderState(D3DRENDERSTATE_DESTBLEND), gldraw::Blend::Zero);
    s.alphaTest = RenderState(D3DRENDERSTATE_ALPHATESTENABLE) != 0;
    s.alphaFunction = CompareOf(RenderState(D3DRENDERSTATE_ALPHAFUNC));
    s.alphaReference = static_cast<int>(RenderState(D3DRENDERSTATE_ALPHAREF) & 0xFF);
    // Without an attached depth buffer both the test and the writes are off, whatever the program
    // set. Turning ZENABLE off likewise stops the writes.
    const bool depth = RenderState(D3DRENDERSTATE_ZENABLE) != 0 && HasDepthBuffer();
    s.depthTest = depth;
    s.depthFunction = CompareOf(RenderState(D3DRENDERSTATE_ZFUNC));
    s.depthWrite = depth && RenderState(D3DRENDERSTATE_ZWRITEENABLE) != 0;
    switch (RenderState(D3DRENDERSTATE_CULLMODE)) {
        case D3DCULL_CW:
            s.cull = gldraw::Cull::Clockwise;
            break;
        case D3DCULL_CCW:
            s.cull = gldraw::Cull::CounterClockwise;
            break;
        default:
            s.cull = gldraw::Cull::None;
            break;
    }
    s.flat = RenderState(D3DRENDERSTATE_SHADEMODE) == D3DSHADE_FLAT;
    s.fog = RenderState(D3DRENDERSTATE_FOGENABLE) != 0;
    s.fogColour = RenderState(D3DRENDERSTATE_FOGCOLOR);
    s.factor = RenderState(D3DRENDERSTATE_TEXTUREFACTOR);
    s.perspective = RenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE) != 0;
    s.halfPixelCentres = halfPixelCentres_;
    // The empty rectangle means no clipping, and stands when there is no current viewport or its
    // data was never set.
    s.clip = gldraw::Rect{};
    if (current_) {
        if (const D3DVIEWPORT2* data = current_->Data()) {
            // Turns position and size into edges, with right and bottom excluded: x 10 and width
            // 100 give 10 to 110.
            s.clip = {static_cast<int>(data->dwX), static_cast<int>(data->dwY),
                      static_cast<int>(data->dwX + data->dwWidth), static_cast<int>(data->dwY + data->dwHeight)};
        }
    }

    const bool keying = RenderState(D3DRENDERSTATE_COLORKEYENABLE) != 0;
    int keyed[2] = {0, 0};
    for (DWORD unit = 0; unit < 2; ++unit) {
        gldraw::Sampler& sampler = s.units[unit];
        // Starts from a blank sampler, so a unit without a texture doesn't inherit the one from
        // the previous draw.
        sampler = gldraw::Sampler{};
        // The low 16 bits hold the coordinate pair's number; 1 chooses the second pair and
        // anything else the first.
        sampler.coordinates = static_cast<int>(StageState(unit, D3DTSS_TEXCOORDINDEX) & 0xFFFF) == 1 ? 1 : 0;
        sampler.addressU = sampler.addressV = AddressOf(StageState(unit, D3DTSS_ADDRESS));
        sampler.magnify = StageState(unit, D3DTSS_MAGFILTER) == D3DTFG_LINEAR ? gldraw::Filter::Linear
                                                                              : gldraw::Filter::Point;
        sampler.minify = StageState(unit, D3DTSS_MINFILTER) == D3DTFN_LINEAR ? gldraw::Filter::Linear
                                                                             : gldraw::Filter::Point;
        switch (StageState(unit, D3DTSS_MIPFILTER)) {
            case D3DTFP_POINT:
                sampler.mip = gldraw::MipFilter::Point;
                break;
            case D3DTFP_LINEAR:
                sampler.mip = gldraw::MipFilter::Linear;
                break;
            default:
                sampler.mip = gldraw::MipFilter::None;
                break;
        }
        ddraw::Surface* surface = textures_[unit] ? textures_[unit]->Surface() : nullptr;
        if (!surface) continue;
        bool alphaFormat = false;
        sampler.texture = TextureName(surface, keying, &alphaFormat);
        // Convert gives unkeyed texels full alpha when the format has none, so kind 2 can split at
        // one half; a format with alpha needs the exact test of kind 1.
        if (keying && surface->SourceKey()) keyed[unit] = alphaFormat ? 1 : 2;
    }
    s.discardWhen = DiscardText(keyed[0], keyed[1]);
    s.combine = CombineText();
    return s;
}

// The stage cascade, up to the first stage whose colour operation is
// DISABLE, as the drawer's combine text; made once for each set of stage
// states (a frame's draws share a few). The set is looked up by the six
// states of each stage up to that one, the rest of the key left at ~0.
const std::string& Device::CombineText() const {
    constexpr D3DTEXTURESTAGESTATETYPE kTypes[] = {D3DTSS_COLOROP,  D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                   D3DTSS_ALPHAOP,  D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
    std::array<DWORD, kStages * std::size(kTypes)> key;
    // The filler keeps a short cascade apart from a longer one with the same beginning, and lets
    // leftover settings past the end share one entry.
    key.fill(~DWORD{0});
    // `at` runs on across the stages, six places each: stage 1's D3DTSS_ALPHAOP lands at index 9.
    for (DWORD stage = 0, at = 0; stage < kStages; ++stage) {
        for (D3DTEXTURESTAGESTATETYPE type : kTypes) key[at++] = StageState(stage, type);
        // The key must reach as far as the text below does. If Operation wrote an operation that
        // Enabled denies, later stages would be in the text but not in the key, and two different
        // cascades would share one text.
        if (!Enabled(StageState(stage, D3DTSS_COLOROP))) break;
    }
    static std::map<std::array<DWORD, kStages * std::size(kTypes)>, std::string> made;
    auto found = made.find(key);
    if (found != made.end()) return found->second;
    // With the starting states the loop adds one line, current = vec4(((tex0 * diffuse)).rgb,
    // (tex0).a); and stops at stage 1.
    std::string combine = "vec4 current = diffuse;\n";
    for (DWORD stage = 0; stage < kStages; ++stage) {
        const std::string colour =
            Operation(StageState(stage, D3DTSS_COLOROP), Argument(StageState(stage, D3DTSS_COLORARG1), stage),
                      Argument(StageState(stage, D3DTSS_COLORARG2), stage));
        if (colour.empty()) break;
        std::string alpha =
            Operation(StageState(stage, D3DTSS_ALPHAOP), Argument(StageState(stage, D3DTSS_ALPHAARG1), stage),
                      Argument(StageState(stage, D3DTSS_ALPHAARG2), stage));
        // A disabled alpha operation doesn't end the cascade: the alpha combined so far passes
        // through, which at stage 0 is the diffuse one.
        if (alpha.empty()) alpha = "current";
        combine += "current = vec4((" + colour + ").rgb, (" + alpha + ").a);\n";
    }
    combine += "return current;";
    // Entries of a std::map stay where they are as others are added, so the returned reference
    // remains good.
    return made.emplace(key, std::move(combine)).first->second;
}

// Draws into the drawer's picture alone; neither the target's memory nor its change count is
// touched here. It brings the target up to date, unpacks the vertices and then gathers the state.
void Device::Draw(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD count) {
    if (!LiveTarget() || !TargetImage().pixels) return;
    // An empty viewport shows nothing (an empty clip would mean "no clip").
    const D3DVIEWPORT2* viewport = current_ ? current_->Data() : nullptr;
    if (viewport && (viewport->dwWidth == 0 || viewport->dwHeight == 0)) return;
    gldraw::Drawer* drawer = Drawer();
    if (!drawer) return;
    // Must precede the draw, because an upload made later would cover what was drawn.
    UploadTargetIfNeeded();
    // The vertex stride: 32 bytes for D3DFVF_TLVERTEX, and 40 for any other format, taken to be
    // the same with a second coordinate pair. Checking the format is left to the caller.
    const std::size_t size = vertexFormat == D3DFVF_TLVERTEX ? 32 : 40;
    std::vector<gldraw::Vertex>& list = vertices_;
    list.resize(count);
    const auto* bytes = static_cast<const u8*>(vertices);
    // Fields are copied by byte offset in the order of D3DTLVERTEX, so the program's vertices need
    // no alignment. In the 40-byte format vertex 2 starts at byte 80 and its second pair at byte
    // 112.
    for (DWORD i = 0; i < count; ++i) {
        const u8* at = bytes + size * i;
        gldraw::Vertex& v = list[i];
        std::memcpy(&v.x, at, 4);
        std::memcpy(&v.y, at + 4, 4);
        std::memcpy(&v.z, at + 8, 4);
        std::memcpy(&v.rhw, at + 12, 4);
        std::memcpy(&v.diffuse, at + 16, 4);
        std::memcpy(&v.specular, at + 20, 4);
        std::memcpy(&v.u0, at + 24, 4);
        std::memcpy(&v.v0, at + 28, 4);
        if (size == 40) {
            std::memcpy(&v.u1, at + 32, 4);
            std::memcpy(&v.v1, at + 36, 4);
        }
    }
    drawer->Draw(PrimitiveOf(type), list.data(), list.size(), CurrentDrawState());
}

}  // namespace win::d3d
