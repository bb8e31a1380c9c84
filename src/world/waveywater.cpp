// The ripple layer: wind-ripple emitters, propagation of the height field,
// the picture rewritten from the field above and below the water, and the
// terrain triangles collected for the under-water overlay.
#include "world/waveywater.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/mainwindow.h"
#include "engine3d/buffer3d.h"
#include "engine3d/face3d.h"
#include "engine3d/projection.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"
#include "world/lakeview.h"

namespace world {

namespace {

// Heights lose 1/32 of themselves each step in Prepare: 65536 becomes 63488.
constexpr i32 kDampingShift = 5;
// A slope is the difference of two 16.16 heights, two cells apart, so the extra bit halves it: a
// difference of 131072 (2.0) shifts the picture by one pixel.
constexpr i32 kDisplacementShift = 16 + 1;
constexpr f32 kOverlayLift = 0.01f;
constexpr f32 kOverlayAlpha = 0.3f;
constexpr f64 kTwoPi = 6.283185307179586;

// Fixed-point sums wrap as the 32-bit original did instead of overflowing.
i32 Wrap(i64 v) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(v))); }

// The minimum of 4 leaves at least one field cell, which covers 4 x 4 pixels. Wrapping by mask
// needs exact powers of two.
bool PowerOfTwo(i32 v) { return v >= 4 && (v & (v - 1)) == 0; }

// Rounds up to the next power, so it is exact only for the sizes PowerOfTwo accepts: 64 gives 6.
i32 Log2(i32 v) {
    i32 s = 0;
    while ((1 << s) < v) ++s;
    return s;
}

// Bilinear blend of four corner values over a 4 x 4 block, in 1/16ths.
i32 Blend(i64 c00, i64 c10, i64 c01, i64 c11, i32 i, i32 j) {
    // The weights sum to 16, hence the shift by 4. At i = 1, j = 2 they are 6, 2, 6 and 2.
    return static_cast<i32>((c00 * (4 - i) * (4 - j) + c10 * i * (4 - j) + c01 * (4 - i) * j + c11 * i * j) >> 4);
}

}  // namespace

// Corners and edge midpoints in order round the rim, then the centre as number 8; AddTriangle
// takes its texture numbers from this order.
const TextureCoord WaveyWater::kTexturePoints[9] = {{0, 1},    {0, 0.5f}, {0, 0}, {0.5f, 0},   {1, 0},
                                                    {1, 0.5f}, {1, 1},    {0.5f, 1}, {0.5f, 0.5f}};

// Both tables hold one sine turn in 256 entries, raised to run from 0 to 4.0 in 16.16: entry 0 is
// 131072, entry 64 is 262144, entry 192 is 0.
WaveyWater::WaveyWater() : vertices_(kMaxEdgeVertices), triangles_(kMaxEdgeTriangles) {
    for (i32 i = 0; i < 256; ++i) {
        const f64 s = std::sin(static_cast<f64>(i) * kTwoPi / 256.0);
        profile_[i] = static_cast<i32>((1.0 + s) * 0.5 * 4.0 * 65536.0);
        wobble_[i] = profile_[i];
    }
    // Emitters live in the pool for the life of the layer; starting and ending a ripple only moves
    // them between the free and the active list.
    for (i32 i = 0; i < kMaxEmitters; ++i) pool_[i].next = i + 1 < kMaxEmitters ? &pool_[i + 1] : nullptr;
    free_ = &pool_[0];
}

WaveyWater::~WaveyWater() { Release(); }

void WaveyWater::FreeFields() {
    delete[] heights_;
    delete[] velocities_;
    heights_ = velocities_ = nullptr;
}

// On failure the layer is left without a texture, because the previous one has already been
// released. The bitmap is not owned, but its pixels are overwritten until Release puts them back.
bool WaveyWater::SetTexture(GFXBitmap* texture) {
    // Must come before the new copy is taken: if the same bitmap is passed again, its rippled
    // pixels would otherwise be saved as the undisturbed picture.
    Release();
    if (texture == nullptr || texture->depth != 8 || texture->pixels == nullptr || !PowerOfTwo(texture->width) ||
        !PowerOfTwo(texture->height))
        return false;
    const i32 w = texture->width, h = texture->height;
    const std::size_t cells = static_cast<std::size_t>(w / 4) * static_cast<std::size_t>(h / 4);
    // The trailing parentheses zero the field, so the water starts flat and at rest.
    heights_ = new (std::nothrow) i32[cells]();
    velocities_ = new (std::nothrow) i32[cells]();
    copy_ = new (std::nothrow) u8[static_cast<std::size_t>(w) * static_cast<std::size_t>(h)];
    if (heights_ == nullptr || velocities_ == nullptr || copy_ == nullptr) {
        FreeFields();
        delete[] copy_;
        copy_ = nullptr;
        return false;
    }
    // Members are set only once all three allocations have succeeded. A 64-pixel width gives a
    // 16-cell field, with mask 15 and shift 4.
    texture_ = texture;
    width_ = w;
    height_ = h;
    shiftX_ = Log2(w);
    shiftY_ = Log2(h);
    maskX_ = w - 1;
    maskY_ = h - 1;
    fieldWidth_ = w / 4;
    fieldHeight_ = h / 4;
    fieldMaskX_ = fieldWidth_ - 1;
    fieldMaskY_ = fieldHeight_ - 1;
    fieldShiftX_ = shiftX_ - 2;
    fieldShiftY_ = shiftY_ - 2;
    // Copied row by row because the bitmap's stride may exceed its width, while the copy is packed
    // without gaps.
    for (i32 r = 0; r < h; ++r)
        std::memcpy(copy_ + static_cast<std::size_t>(r) * w, texture->pixels + static_cast<std::size_t>(r) * texture->stride,
                    static_cast<std::size_t>(w));
    RenderAbove(0);
    return true;
}

// Reads texture_, so an attached bitmap must still exist when this runs. The saved picture goes
// back only if the bitmap still has pixels and its size is unchanged. Active emitters are left
// alone.
void WaveyWater::Release() {
    FreeFields();
    if (copy_ != nullptr && texture_ != nullptr && texture_->pixels != nullptr && texture_->width == width_ &&
        texture_->height == height_) {
        for (i32 r = 0; r < height_; ++r)
            std::memcpy(texture_->pixels + static_cast<std::size_t>(r) * texture_->stride,
                        copy_ + static_cast<std::size_t>(r) * width_, static_cast<std::size_t>(width_));
    }
    delete[] copy_;
    copy_ = nullptr;
    texture_ = nullptr;
    fieldWidth_ = fieldHeight_ = 0;
}

// When the shade table can't be built the context is dropped, which makes both render methods
// return early. Attach the texture first, since the table depends on its palette.
void WaveyWater::SetContext(GS3DBuffer* context, bool rebuildShadeTable) {
    context_ = context;
    if (context != nullptr && rebuildShadeTable && !BuildShadeTable(context)) context_ = nullptr;
}

// Maps each grey level to the nearest palette colour for RenderBelow. The bitmap's own palette
// comes first, then the context's bank.
bool WaveyWater::BuildShadeTable(GS3DBuffer* context) {
    if (texture_ == nullptr) return false;
    const GFXPaletteSet* set = nullptr;
    if (texture_->palette != nullptr) {
        set = &texture_->palette->sets[0];
    } else if (GFXPalette* bank = context != nullptr ? context->PaletteBank() : nullptr; bank != nullptr) {
        for (u32 s = 0; s < bank->setCount && s < static_cast<u32>(GFXPalette::kMaxSets); ++s) {
            // The search doesn't stop at a match, so the last set with this id is the one used.
            if (bank->sets[s].id == texture_->paletteIndex) set = &bank->sets[s];
        }
    }
    if (set == nullptr) return false;
    for (i32 j = 255; j >= 0; --j) {
        f32 g = 255.0f - static_cast<f32>(255 - j) * 1.0f;
        if (g < 0.0f) g = 0.0f;
        // Larger than any possible distance (about 138178), so some entry is always chosen.
        f32 best = 196608.0f;
        u8 index = 0;
        // Entries 0 and 255 are never picked.
        for (i32 k = 1; k <= 254; ++k) {
            const GFXPaletteEntry& c = set->colors[k];
            const f32 dr = static_cast<f32>(c.red) - g;
            // Green and blue errors count less than red: being off by 10 costs 100 in red but
            // 56.25 in green or blue.
            const f32 dg = 0.75f * (static_cast<f32>(c.green) - g);
            const f32 db = 0.75f * (static_cast<f32>(c.blue) - g);
            const f32 d = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lowest index among equally near colours.
            if (d < best) {
                best = d;
                index = static_cast<u8>(k);
            }
        }
        shade_[j] = index;
    }
    return true;
}

void WaveyWater::AddRaindrop(i32 x, i32 y, i32 strength) {
    if (!Ready()) return;
    // Replaces the cell's height instead of adding to it; strength is in whole height units, so 2
    // stores 131072.
    heights_[Cell(x, y)] = Wrap(static_cast<i64>(strength) * 65536);
}

// Returns false, with nothing changed, when every emitter in the pool is in use.
bool WaveyWater::AddWindRipple(i32 x, i32 y, const RippleParameters& p) {
    RippleEmitter* e = free_;
    if (e == nullptr) return false;
    free_ = e->next;
    e->next = active_;
    active_ = e;
    ++activeCount_;

    e->driftSpeed = static_cast<i32>(p.driftSpeed * 65536.0f);
    // x is kept in 16.16 field cells, while y is kept in whole cells.
    e->x = Wrap(static_cast<i64>(x) * 65536);
    e->y = y;
    e->state = 0;
    // Attenuation is subtracted from the wave profile, so starting at the maximum and counting
    // down fades the ripple in.
    e->attenuation = kMaxAmplitude;
    if (p.fadeInFrames >= 1) {
        e->fadeInStep = kMaxAmplitude / p.fadeInFrames;
    } else {
        // Without a fade-in the ripple starts at full strength in the hold state.
        e->attenuation = 0;
        e->fadeInStep = -1;
        e->state = 1;
    }
    e->hold = p.holdFrames;
    if (e->state == 1 && e->hold < 1) e->state = 2;
    e->fadeOutStep = p.fadeOutFrames != 0 ? kMaxAmplitude / p.fadeOutFrames : 0;
    // A zero step would leave the fade-out running for ever; the full amplitude ends it after one
    // addition.
    if (e->fadeOutStep < 1) e->fadeOutStep = kMaxAmplitude;
    const auto steps = [](f32 period) {
        // 16777216 is one full turn of a 256-entry table in 16.16. A period of 64 gives 262144,
        // four entries per step; a period of 0 gives infinity, which is turned into 0.
        const f64 v = 16777216.0 / static_cast<f64>(period);
        return std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<i32>(v) : 0;
    };
    e->wobbleStep = steps(p.wobblePeriod);
    e->profileStep = steps(p.profilePeriod);
    e->phase = steps(p.phasePeriod);
    e->phaseSpeed = steps(p.phaseSpeedPeriod);
    e->length = p.length;
    e->direction = p.direction;
    return true;
}

// Each active emitter adds its line of crests to the height field, then drifts, moves its phase on
// and ages by one step.
void WaveyWater::Advance(i32) {
    if (heights_ == nullptr || velocities_ == nullptr) return;
    // Pointing at the link instead of the emitter lets a finished one be taken out without
    // tracking its predecessor.
    RippleEmitter** link = &active_;
    while (RippleEmitter* e = *link) {
        // An emitter without length lays down nothing, but it still drifts and ages; the test also
        // keeps the divisions below from dividing by zero.
        if (e->length > 0) {
            const i32 x0 = e->x / 65536, y0 = e->y;
            const f32 c = std::cos(e->direction), s = std::sin(e->direction);
            const i32 x1 = static_cast<i32>(static_cast<f32>(x0) + static_cast<f32>(e->length) * c);
            const i32 y1 = static_cast<i32>(static_cast<f32>(y0) + static_cast<f32>(e->length) * s);
            const f32 dx = static_cast<f32>(x1 - x0) / static_cast<f32>(e->length);
            const f32 dy = static_cast<f32>(y1 - y0) / static_cast<f32>(e->length);
            // Unsigned phases may overflow freely: 2^32 is a whole number of table turns, so the
            // wave continues without a jump.
            u32 wobblePhase = static_cast<u32>(e->phase), profilePhase = static_cast<u32>(e->phase);
            f32 fx = static_cast<f32>(x0), fy = static_cast<f32>(y0);
            for (i32 j = 0; j < e->length; ++j) {
                const i32 w = wobble_[(wobblePhase >> 16) & 255];
                const i32 column = Wrap(static_cast<i64>(w) + static_cast<i64>(static_cast<i32>(fx)) * 65536);
                // The masks wrap the line round the field's edges, negative positions included: -1
                // & 15 is 15.
                const i32 cell = ((static_cast<i32>(fy) & fieldMaskY_) << fieldShiftX_) + ((column >> 16) & fieldMaskX_);
                // Only what rises above the attenuation is added, so crests show first during a
                // fade-in: 262144 less 131072 leaves 131072, while a trough gives 0.
                i32 value = profile_[(profilePhase >> 16) & 255] - e->attenuation;
                if (value < 0) value = 0;
                i64 h = static_cast<i64>(heights_[cell]) + value;
                if (h > kHeightClamp) h = kHeightClamp;
                heights_[cell] = static_cast<i32>(h);
                wobblePhase += static_cast<u32>(e->wobbleStep);
                profilePhase += static_cast<u32>(e->profileStep);
                fx += dx;
                fy += dy;
            }
        }
        // The drift is at right angles to the line: direction 0 runs along +x and drifts towards
        // -y.
        const f32 across = e->direction - static_cast<f32>(kTwoPi / 4.0);
        const i32 span = (fieldMaskX_ + 1) * 65536;
        e->x = Wrap(static_cast<i64>(e->x) + static_cast<i32>(std::cos(across) * static_cast<f32>(e->driftSpeed)));
        if (e->x < 0) e->x += span;
        if (e->x >= span) e->x -= span;
        e->y += static_cast<i32>(std::sin(across) * static_cast<f32>(e->driftSpeed)) >> 16;
        // Only a negative y is brought back here; past the far edge, the mask in the cell index
        // does the wrapping.
        if (e->y < 0) e->y += fieldMaskY_ + 1;
        e->phase = Wrap(static_cast<i64>(e->phase) + e->phaseSpeed);

        bool finished = false;
        switch (e->state) {
        case 0:
            // Tested before subtracting, so the state changes on the step after attenuation has
            // run out.
            if (e->attenuation < 1) {
                e->attenuation = 0;
                e->state = e->hold < 1 ? 2 : 1;
            } else {
                e->attenuation -= e->fadeInStep;
            }
            break;
        case 1:
            // A hold of 3 lasts three steps, the third of which switches to the fade-out.
            if (--e->hold < 1) e->state = 2;
            break;
        default:
            if (e->attenuation < kMaxAmplitude)
                e->attenuation += e->fadeOutStep;
            else
                finished = true;
            break;
        }
        if (finished) {
            *link = e->next;
            // The list has already taken over e->next, so it can be reused for the free list. The
            // link stays put, as it now leads to the following emitter.
            e->next = free_;
            free_ = e;
            --activeCount_;
        } else {
            link = &e->next;
        }
    }
}

// One step of the wave simulation. The first pass reads heights and writes only velocities, so the
// order of the cells doesn't matter; the second pass then moves the heights.
void WaveyWater::Prepare(i32) {
    if (heights_ == nullptr || velocities_ == nullptr) return;
    for (i32 y = 0; y < fieldHeight_; ++y) {
        for (i32 x = 0; x < fieldWidth_; ++x) {
            const i32 h = heights_[Cell(x, y)];
            // Four edges at 1/8 and four diagonals at 1/16 pass on 3/4 of the height, while the
            // cell itself loses all of it. The remaining quarter pulls the water back to level:
            // 65536 gives its neighbours 49152 in all.
            const i32 edge = h >> 3, diagonal = h >> 4;
            i32& v = velocities_[Cell(x, y)];
            v = Wrap(static_cast<i64>(v) - h);
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                i32& n = velocities_[Cell(x + dx, y + dy)];
                n = Wrap(static_cast<i64>(n) + edge);
            }
            for (const auto& [dx, dy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
                i32& n = velocities_[Cell(x + dx, y + dy)];
                n = Wrap(static_cast<i64>(n) + diagonal);
            }
        }
    }
    const i32 cells = fieldWidth_ * fieldHeight_;
    for (i32 i = 0; i < cells; ++i) {
        i32 h = Wrap(static_cast<i64>(heights_[i]) + velocities_[i]);
        heights_[i] = h - (h >> kDampingShift);
    }
}

// The device may hold its own copy of the picture, so it is asked to refresh it after each
// rewrite; surfaces without that function are skipped.
void WaveyWater::TextureChanged() {
    GFXSurface* s = context_ != nullptr ? context_->Surface() : nullptr;
    if (s != nullptr && s->rasterTable != nullptr && s->rasterTable->RefreshBitmapTexture != nullptr)
        s->rasterTable->RefreshBitmapTexture(s, texture_, 1);
}

// Refracts the picture: each pixel is fetched from a place shifted by the slope of the water.
// Reading from the saved copy keeps the shifts from piling up frame after frame.
void WaveyWater::RenderAbove(i32) {
    if (copy_ == nullptr || heights_ == nullptr || texture_ == nullptr || context_ == nullptr) return;
    const auto slopeX = [this](i32 x, i32 y) { return static_cast<i64>(Height(x + 1, y)) - Height(x - 1, y); };
    const auto slopeY = [this](i32 x, i32 y) { return static_cast<i64>(Height(x, y + 1)) - Height(x, y - 1); };
    for (i32 fy = 0; fy < fieldHeight_; ++fy) {
        for (i32 fx = 0; fx < fieldWidth_; ++fx) {
            // Neighbouring cells share these corner slopes, so the displacement runs on smoothly
            // across cell borders.
            const i64 x00 = slopeX(fx, fy), x10 = slopeX(fx + 1, fy), x01 = slopeX(fx, fy + 1), x11 = slopeX(fx + 1, fy + 1);
            const i64 y00 = slopeY(fx, fy), y10 = slopeY(fx + 1, fy), y01 = slopeY(fx, fy + 1), y11 = slopeY(fx + 1, fy + 1);
            for (i32 j = 0; j < 4; ++j) {
                const i32 r = fy * 4 + j;
                u8* row = texture_->pixels + static_cast<std::size_t>(r) * texture_->stride;
                for (i32 i = 0; i < 4; ++i) {
                    const i32 c = fx * 4 + i;
                    // A slope of 262144 at all four corners moves the source by 2 pixels; the
                    // masks below wrap it round the picture.
                    const i32 sx = Blend(x00, x10, x01, x11, i, j) >> kDisplacementShift;
                    const i32 sy = Blend(y00, y10, y01, y11, i, j) >> kDisplacementShift;
                    row[c] = copy_[(static_cast<std::size_t>((r + sy) & maskY_) << shiftX_) + static_cast<std::size_t>((c + sx) & maskX_)];
                }
            }
        }
    }
    TextureChanged();
}

// Replaces the picture with grey shades of the height, so shade_ must have been built through
// SetContext. Level water uses shade 127 and a height of 4.0 uses 131; the mask wraps heights
// beyond the table.
void WaveyWater::RenderBelow(i32) {
    if (copy_ == nullptr || heights_ == nullptr || texture_ == nullptr || context_ == nullptr) return;
    for (i32 fy = 0; fy < fieldHeight_; ++fy) {
        for (i32 fx = 0; fx < fieldWidth_; ++fx) {
            const i64 h00 = Height(fx, fy), h10 = Height(fx + 1, fy), h01 = Height(fx, fy + 1), h11 = Height(fx + 1, fy + 1);
            for (i32 j = 0; j < 4; ++j) {
                u8* row = texture_->pixels + static_cast<std::size_t>(fy * 4 + j) * texture_->stride;
                for (i32 i = 0; i < 4; ++i)
                    row[fx * 4 + i] = shade_[((Blend(h00, h10, h01, h11, i, j) >> 16) + 127) & 255];
            }
        }
    }
    TextureChanged();
}

// Must precede the frame's AddVertex and AddTriangle calls: it restarts vertex numbering at 0 and
// sets the point that distances are measured from.
void WaveyWater::BeginEdgeFrame(f32 x, f32 y) {
    vertexCount_ = triangleCount_ = 0;
    cameraX = x;
    cameraY = y;
}

// A vertex's index is its place in the order of successful calls since BeginEdgeFrame.
bool WaveyWater::AddVertex(const Point3F& point) {
    if (!active || vertexCount_ >= kMaxEdgeVertices) return false;
    vertices_[static_cast<std::size_t>(vertexCount_++)] = point;
    return true;
}

// False means inactive or full. A triangle that is merely unsuitable, or has an index out of
// range, is skipped with true, so the caller can go on.
bool WaveyWater::AddTriangle(i32 i0, i32 i1, i32 i2, i32 t0, i32 t1, i32 t2) {
    if (!active || triangleCount_ >= kMaxEdgeTriangles) return false;
    const i32 v[3] = {i0, i1, i2};
    const i32 t[3] = {t0, t1, t2};
    for (i32 k = 0; k < 3; ++k) {
        if (v[k] < 0 || v[k] >= vertexCount_ || t[k] < 0 || t[k] > 8) return true;
    }
    bool near = false;
    u32 code = 0;
    for (i32 k = 0; k < 3; ++k) {
        const Point3F& p = vertices_[static_cast<std::size_t>(v[k])];
        const f32 dx = p.x - cameraX, dy = p.y - cameraY;
        // One corner within reach is enough, and height plays no part in the distance.
        if (dx * dx + dy * dy < kEdgeDistanceSquared) near = true;
        // Two bits per corner: the low one for below the water level, the high one for above the
        // bottom of the band. A corner inside the band sets both.
        if (p.z < waterLevel) code |= 1u << (2 * k);
        if (p.z > waterLevel - kBandDepth) code |= 1u << (2 * k + 1);
    }
    // 0x2A has every corner at or above the water, 0x15 every corner at or below the band. Mixed
    // triangles stay: one corner above, one in the band and one deep give 0x1E.
    if (!near || code == 0x2A || code == 0x15) return true;
    EdgeTriangle& e = triangles_[static_cast<std::size_t>(triangleCount_++)];
    e.code = code;
    for (i32 k = 0; k < 3; ++k) {
        e.vertex[k] = v[k];
        e.tex[k] = kTexturePoints[t[k]];
    }
    return true;
}

void WaveyWater::DrawUnderwaterOverlay(GS3DBuffer* buffer, const LakeView& view) {
    if (buffer == nullptr || texture_ == nullptr || !gMainWindow.IsHardwareRendering()) return;
    GFXSurface* s = buffer->Surface();
    // Only the hardware surfaces blend; the software one has no alpha pass for this.
    if (s == nullptr || (s->kind != GFXSurface::kKindDirect3D && s->kind != GFXSurface::kKindGlide &&
                       s->kind != GFXSurface::kKindOpenGL))
        return;
    // Full buffers drop the whole overlay, since the counts can't tell whether further geometry
    // was refused.
    if (vertexCount_ >= kMaxEdgeVertices || triangleCount_ >= kMaxEdgeTriangles) return;
    CameraFrame camera{};
    if (!view.GetCameraFrame(&camera)) return;
    // The returned flags are put back after the last face, with kResend added.
    const u32 saved = buffer->ClearRenderFlags(RenderFlag::kResend, false);
    buffer->SetRenderFlags(RenderFlag::kTranslucent, true);
    if (s->rasterTable->SetAlpha != nullptr) s->rasterTable->SetAlpha(s, kOverlayAlpha);
    for (i32 i = 0; i < triangleCount_; ++i) {
        const EdgeTriangle& t = triangles_[static_cast<std::size_t>(i)];
        GS3DFace face;
        face.bitmap = texture_;
        face.shaded = 1;
        for (i32 k = 0; k < 3; ++k) {
            Point3F p = vertices_[static_cast<std::size_t>(t.vertex[k])];
            // Lifts a copy of the vertex slightly off the terrain it coincides with, so the two
            // don't fight for the same depth.
            p.z += kOverlayLift;
            face.corners[k] = p;
            face.texture[k] = t.tex[k];
            const f32 dx = p.x - camera.position.x, dy = p.y - camera.position.y, dz = p.z - camera.position.z;
            face.shading[k] = VertexColour{view.FogFactor(std::sqrt(dx * dx + dy * dy + dz * dz)), 1, 1, 1, kOverlayAlpha};
        }
        // The unset fourth corner marks the face as a triangle.
        face.corners[3] = Point3F{GS3DFace::kUnset, GS3DFace::kUnset, GS3DFace::kUnset};
        face.Draw(buffer);
    }
    buffer->ClearRenderFlags(RenderFlag::kTranslucent, false);
    buffer->SetRenderFlags(saved | RenderFlag::kResend, true);
}

// The shared layer is built on the first call and destroyed at program exit, where its destructor
// runs Release.
WaveyWater& Ripples() {
    static WaveyWater layer;
    return layer;
}

}  // namespace world
