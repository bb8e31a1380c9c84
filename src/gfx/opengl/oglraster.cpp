// The OpenGL raster routines: 2D primitives and bitmaps as immediate-mode
// quads and lines, vertex collection in homogeneous coordinates, polygons by
// texture mode, render state through the state object's cache, and the haze
// queue. Also the OpenGL raster table.
#include "gfx/opengl/oglraster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/gfxbitmap.h"
#include "gfx/gfxfont.h"
#include "gfx/gfxpalette.h"
#include "gfx/opengl/oglentry.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/renderstats.h"
#include "gfx/segmentclip.h"

namespace OpenGL {

// Turns raster calls into immediate-mode OpenGL. A 2D call works in pixel coordinates and draws at
// once. A 3D polygon is collected first: the add-vertex entries fill the surface's arrays, then
// GLEmitPolygon draws them as one fan, copies a hazed polygon into gHazeQueue and resets the
// vertex count. Modes and colours stay in the surface between calls, and setting the shade, alpha
// or texture mode resets a colour or alpha, so the mode must be set before the value. The queue is
// drawn when it fills and in GLEnd3D, while the 3D depth test still holds.
HazeQueue gHazeQueue{};

namespace {

Surface* S(GFXSurface* s) { return static_cast<Surface*>(s); }

struct RGBA {
    f32 r, g, b, a;
};

// Reads set 0 of the palette. The index wraps to its low byte, so 0x105 reads entry 5, and without
// a palette the entry is all zero, which draws as black.
GFXPaletteEntry PaletteEntry(Surface* s, u32 index) {
    if (s->palette == nullptr) return GFXPaletteEntry{0, 0, 0, 0};
    return s->palette->sets[0].colors[index & 0xFF];
}

// A palette colour as the 2D entries draw it: times the light colour in shade
// mode 2, gamma-corrected, with the constant alpha.
RGBA Colour2D(Surface* s, u32 index) {
    const GFXPaletteEntry e = PaletteEntry(s, index);
    f32 r = e.red / 255.0f, g = e.green / 255.0f, b = e.blue / 255.0f;
    if (s->shadeMode == 2) {
        r *= s->lightColour.red;
        g *= s->lightColour.green;
        b *= s->lightColour.blue;
    }
    // Light goes in before gamma, so the lit product is what gets corrected: 0.5 lit by 0.5 at
    // gamma 2 gives 0.25^(1/2) = 0.5, while correcting first would give about 0.35.
    return RGBA{GammaChannel(r, s->gamma), GammaChannel(g, s->gamma), GammaChannel(b, s->gamma), s->constantAlpha};
}

// Shrinks a to the part it shares with b. Edges are inclusive, so 0..9 and 9..20 still share
// column 9, and equal left and right count as one pixel. On false, a holds a meaningless rectangle
// and must not be drawn.
bool IntersectRect(GFXRect* a, const GFXRect& b) {
    a->left = std::max(a->left, b.left);
    a->top = std::max(a->top, b.top);
    a->right = std::min(a->right, b.right);
    a->bottom = std::min(a->bottom, b.bottom);
    return a->left <= a->right && a->top <= a->bottom;
}

// State left by a textured polygon or a transparent bitmap would otherwise colour or discard these
// pixels. A caller that picks its own blend passes false for opaqueBlend, as GLFillRect does.
void Untextured2D(Surface* s, bool opaqueBlend) {
    s->glState->SetTexturing(0, false);
    s->glState->SetTexturing(1, false);
    s->glState->SetAlphaTest(false);
    if (opaqueBlend) s->glState->SetBlend(GL_ONE, GL_ZERO);
}

// ---- 2D --------------------------------------------------------------------

void GLClear(GFXSurface* gs, u32 colour) {
    const GFXPaletteEntry e = PaletteEntry(S(gs), colour);
    // Takes the palette entry as it is, without the light, gamma and constant alpha that Colour2D
    // applies.
    glClearColor(e.red / 255.0f, e.green / 255.0f, e.blue / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GLClearDepth(GFXSurface* gs) {
    // The depth mask holds for glClear too: between frames (after Lock or
    // End3D) writes are off, and the clear would leave the last frame's depths.
    const i32 write = S(gs)->glState->depthWrite;
    // The mask is changed directly and not through the state object, so its cached depthWrite
    // stays as it was and must be matched again after the clear.
    if (write != 1) glDepthMask(GL_TRUE);
    // 0 is the farthest depth here, so any later fragment passes the GEQUAL test against it.
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Puts the mask back to what the cache says. If it stayed on, a later SetDepth asking for no
    // writes could find the cache already at 0 and leave the real mask open.
    if (write == 0) glDepthMask(GL_FALSE);
}

void GLDrawPoint(GFXSurface* gs, const GFXPoint* at, f32 depth, u32 colour) {
    Surface* s = S(gs);
    Untextured2D(s, true);
    const RGBA c = Colour2D(s, colour);
    glColor4f(c.r, c.g, c.b, c.a);
    glBegin(GL_POINTS);
    // Half a pixel is added to hit the pixel's centre, as whole numbers lie on pixel borders.
    // Depth 0..1 becomes -1..1, the range OpenGL clips to: 0.25 gives -0.5.
    glVertex3f(static_cast<f32>(at->x) + 0.5f, static_cast<f32>(at->y) + 0.5f, 2.0f * depth - 1.0f);
    glEnd();
}

void GLDrawLine(GFXSurface* gs, const GFXPoint* from, const GFXPoint* to, u32 colour) {
    Surface* s = S(gs);
    // Copies, because clipping moves the end points and the caller's points must stay as they are.
    GFXPoint a = *from, b = *to;
    if ((s->flags & GFXSurface::kFlagClip) != 0 && !ClipSegmentToRect(&a, &b, s->clipRect)) return;
    Untextured2D(s, true);
    const RGBA c = Colour2D(s, colour);
    glColor4f(c.r, c.g, c.b, c.a);
    glBegin(GL_LINES);
    // With only x and y given, z is 0. Between frames and after End3D the depth function is
    // GL_ALWAYS, so that depth hides nothing.
    glVertex2f(static_cast<f32>(a.x) + 0.5f, static_cast<f32>(a.y) + 0.5f);
    glVertex2f(static_cast<f32>(b.x) + 0.5f, static_cast<f32>(b.y) + 0.5f);
    glEnd();
    // Lines leave out their last pixel; the points light both ends.
    glBegin(GL_POINTS);
    // When both ends are the same pixel the line itself draws nothing, and these points are what
    // makes it visible.
    glVertex2f(static_cast<f32>(a.x) + 0.45f, static_cast<f32>(a.y) + 0.45f);
    glVertex2f(static_cast<f32>(b.x) + 0.45f, static_cast<f32>(b.y) + 0.45f);
    glEnd();
}

// Right and bottom are part of the outline. The four sides run corner to corner and are clipped
// one by one, so a partly hidden rectangle keeps its visible sides, and a rectangle of one pixel
// still lights that pixel.
void GLDrawRect(GFXSurface* gs, const GFXRect* r, u32 colour) {
    const GFXPoint tl{r->left, r->top}, tr{r->right, r->top}, br{r->right, r->bottom}, bl{r->left, r->bottom};
    GLDrawLine(gs, &tl, &tr, colour);
    GLDrawLine(gs, &tr, &br, colour);
    GLDrawLine(gs, &br, &bl, colour);
    GLDrawLine(gs, &bl, &tl, colour);
}

void GLFillRect(GFXSurface* gs, const GFXRect* rect, f32 depth, u32 colour) {
    Surface* s = S(gs);
    GFXRect r = *rect;
    // Clips to the clip rectangle whether or not the surface's clip flag is set, unlike lines and
    // bitmaps.
    if (!IntersectRect(&r, s->clipRect)) return;
    Untextured2D(s, false);
    if (s->textureMode == 4 || s->constantAlpha != 1.0f) {
        s->glState->SetBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        s->glState->SetBlend(GL_ONE, GL_ZERO);
    }
    const RGBA c = Colour2D(s, colour);
    const f32 z = 2.0f * depth - 1.0f;
    const f32 l = static_cast<f32>(r.left), t = static_cast<f32>(r.top);
    // The inclusive right and bottom become exclusive edges: columns 10 to 19 are drawn from x =
    // 10 to x = 20, ten pixels. Without the + 1 the last row and column would be missing.
    const f32 rr = static_cast<f32>(r.right) + 1.0f, bb = static_cast<f32>(r.bottom) + 1.0f;
    glColor4f(c.r, c.g, c.b, c.a);
    glBegin(GL_TRIANGLE_FAN);
    // The corners run clockwise on screen. GLBegin3D turns on culling with clockwise as the front
    // and GLEnd3D does not turn it off, so the opposite order could make the rectangle vanish.
    glVertex3f(l, t, z);
    glVertex3f(rr, t, z);
    glVertex3f(rr, bb, z);
    glVertex3f(l, bb, z);
    glEnd();
}

// The bitmap's source rectangle (left, top, right, bottom exclusive) drawn as
// a quad at (x, y) of the size.
void DrawBitmapQuad(Surface* s, GFXBitmap* bitmap, f32 x, f32 y, f32 w, f32 h, f32 srcL, f32 srcT, f32 srcR,
                    f32 srcB, u32 flags) {
    // The size check also guards the divisions by w and h below.
    if (bitmap == nullptr || w <= 0.0f || h <= 0.0f) return;
    f32 fl = 0.0f, fr = 1.0f, ft = 0.0f, fb = 1.0f;
    if ((s->flags & GFXSurface::kFlagClip) != 0) {
        const f32 cl = static_cast<f32>(s->clipRect.left), ct = static_cast<f32>(s->clipRect.top);
        const f32 cr = static_cast<f32>(s->clipRect.right) + 1.0f, cb = static_cast<f32>(s->clipRect.bottom) + 1.0f;
        if (x + w <= cl || x >= cr || y + h <= ct || y >= cb) return;
        // The visible part is kept as fractions of the destination, so one clip serves stretched
        // and unstretched bitmaps. A 100-pixel-wide bitmap at x = -25 with the clip's left at 0
        // gives fl = 25 / 100 = 0.25.
        fl = std::max(0.0f, (cl - x) / w);
        fr = std::min(1.0f, (cr - x) / w);
        ft = std::max(0.0f, (ct - y) / h);
        fb = std::min(1.0f, (cb - y) / h);
    }
    // Mirroring swaps the source edges and not the corners, which keeps the quad clockwise for
    // culling. The clip fractions still apply to the destination: with fl = 0.25 on a 100-wide
    // source, the left edge reads column 25, or column 75 when mirrored.
    if ((flags & 1) != 0) std::swap(srcL, srcR);
    if ((flags & 2) != 0) std::swap(srcT, srcB);
    const f32 texW = static_cast<f32>(PowerOfTwoAbove(bitmap->width));
    const f32 texH = static_cast<f32>(PowerOfTwoAbove(bitmap->height));
    // The divisor is the power-of-two texture size and not the bitmap's own, because the image
    // fills only part of a larger texture. Dividing by the bitmap's width would reach into the
    // unused part.
    const f32 u0 = (srcL + (srcR - srcL) * fl) / texW, u1 = (srcL + (srcR - srcL) * fr) / texW;
    const f32 v0 = (srcT + (srcB - srcT) * ft) / texH, v1 = (srcT + (srcB - srcT) * fb) / texH;
    // The same fractions cut position and texture alike, so a clipped bitmap is cropped and not
    // squeezed.
    const f32 x0 = x + w * fl, x1 = x + w * fr, y0 = y + h * ft, y1 = y + h * fb;

    GLState& st = *s->glState;
    // 2D images clamp, so that linear filtering does not pull in the far edge.
    st.MakeResident(bitmap, reinterpret_cast<i32*>(bitmap), 0, true);
    st.SetTexturing(0, true);
    st.SetTexturing(1, false);
    st.SetAlphaTest((bitmap->flags & GFXBitmap::kTransparent) != 0);
    if ((bitmap->flags & 4) == 0 && s->constantAlpha == 1.0f) {
        // GL_BLEND stays enabled from Lock on, so opaque drawing is done by choosing factors that
        // ignore the destination.
        st.SetBlend(GL_ONE, GL_ZERO);
    } else {
        st.SetBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    st.SetTexEnv(0, GL_MODULATE);
    st.SetTexEnv(1, GL_REPLACE);
    // GL_MODULATE multiplies the texel by this colour: white keeps the image's colours, and only
    // the constant alpha has an effect.
    glColor4f(1.0f, 1.0f, 1.0f, s->constantAlpha);
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(u0, v0);
    glVertex2f(x0, y0);
    glTexCoord2f(u1, v0);
    glVertex2f(x1, y0);
    glTexCoord2f(u1, v1);
    glVertex2f(x1, y1);
    glTexCoord2f(u0, v1);
    glVertex2f(x0, y1);
    glEnd();
    // Drops any vertices collected but not yet emitted, so a bitmap must not be drawn between
    // adding vertices and GLEmitPolygon.
    s->vertexCount = 0;
}

void GLDrawBitmap(GFXSurface* gs, GFXBitmap* bitmap, const GFXPoint* at, u32 flags) {
    if (bitmap == nullptr) return;
    const f32 w = static_cast<f32>(bitmap->width), h = static_cast<f32>(bitmap->height);
    DrawBitmapQuad(S(gs), bitmap, static_cast<f32>(at->x), static_cast<f32>(at->y), w, h, 0, 0, w, h, flags);
}

void GLDrawBitmapSub(GFXSurface* gs, GFXBitmap* bitmap, const GFXRect* src, const GFXPoint* at, u32 flags) {
    if (bitmap == nullptr) return;
    // The source rectangle is inclusive, hence the + 1: columns 8 to 15 are 8 pixels wide. The
    // right and bottom passed on below are exclusive for the same reason.
    const f32 w = static_cast<f32>(src->right - src->left + 1), h = static_cast<f32>(src->bottom - src->top + 1);
    DrawBitmapQuad(S(gs), bitmap, static_cast<f32>(at->x), static_cast<f32>(at->y), w, h,
                   static_cast<f32>(src->left), static_cast<f32>(src->top), static_cast<f32>(src->right + 1),
                   static_cast<f32>(src->bottom + 1), flags);
}

void GLDrawBitmapStretch(GFXSurface* gs, GFXBitmap* bitmap, const GFXPoint* at, const GFXSize* size, u32 flags) {
    if (bitmap == nullptr) return;
    // The whole bitmap is the source and only the destination size differs. A zero or negative
    // size draws nothing.
    DrawBitmapQuad(S(gs), bitmap, static_cast<f32>(at->x), static_cast<f32>(at->y),
                   static_cast<f32>(size->width), static_cast<f32>(size->height), 0, 0,
                   static_cast<f32>(bitmap->width), static_cast<f32>(bitmap->height), flags);
}

// ---- frame -----------------------------------------------------------------

void GLBegin3D(GFXSurface* gs) {
    Surface* s = S(gs);
    gRenderStats.BeginFrame();
    // Depth grows towards the viewer and the buffer clears to 0, so the test
    // that keeps the nearer fragment is GEQUAL (LEQUAL would pass only 0).
    s->glState->SetDepth(true, true, GL_GEQUAL);
    glEnable(GL_CULL_FACE);
    // Facing is decided on screen after projection, so polygons that look clockwise are kept and,
    // with OpenGL's default of culling back faces, the others are dropped.
    glFrontFace(GL_CW);
}

void GLEnd3D(GFXSurface* gs) {
    Surface* s = S(gs);
    // Must come before the depth change. Queued haze has the same positions as the polygons it
    // covers, so GEQUAL lets it through where they are visible and rejects it where something
    // nearer was drawn. Under GL_ALWAYS it would show through nearer polygons.
    s->FlushTranslucentPolys();
    s->glState->SetDepth(true, false, GL_ALWAYS);
}

// ---- vertices ----------------------------------------------------------------

void GLAddVertexTexColour(GFXSurface* gs, const ProjectedVertex* v, const TextureCoord* tex,
                          const VertexColour* colour, u32) {
    Surface* s = S(gs);
    // Vertices beyond the limit are dropped silently, so a polygon that is too large loses its
    // last corners but never writes past the arrays.
    if (s->vertexCount >= Surface::kMaxVertices) return;
    const i32 i = s->vertexCount;
    f32* p = s->positions[i];
    // Handled apart because the other branch divides by z. Flat vertices share one w, so textures
    // on them are interpolated without perspective.
    if (v->z == 0.0f) {
        const f32 w = s->flatScale;
        p[0] = v->x * w;
        p[1] = v->y * w;
        p[2] = 0.0f;
        p[3] = w;
    } else {
        // Dividing by w after the projection gives perspective-correct texturing.
        const f32 w = s->depthScale / v->z;
        // OpenGL divides by w again, so the vertex lands where the caller projected it. With
        // depthScale 1 and z = 0.5, w is 2: x = 100 is stored as 200 and comes out as 100, and z
        // comes out as 2 * 0.5 - 1 = 0.
        p[0] = v->x * w;
        p[1] = v->y * w;
        p[2] = (2.0f * v->z - 1.0f) * w;
        p[3] = w;
    }
    if (s->shadeMode == 4 && colour != nullptr) {
        f32* c = s->colours[i];
        c[0] = colour->red;
        c[1] = colour->green;
        c[2] = colour->blue;
        if (s->alphaMode == 0) c[3] = 1.0f;
        // The alpha is copied when the vertex is added, so a later GLSetAlpha does not reach
        // vertices already collected.
        if (s->alphaMode == 1) c[3] = s->constantAlpha;
        if (s->alphaMode == 2) c[3] = colour->alpha;
    }
    if (s->textureMode != 0 && tex != nullptr) {
        f32* t = s->textureCoords[i];
        t[0] = tex->u;
        t[1] = tex->v;
        // The coordinates are stored as given. TexCoordFor applies a record's scale or light-map
        // transform at draw time, so one set of coordinates serves both textures.
        t[2] = 0.0f;
        t[3] = 1.0f;
    }
    if (s->hazeMode == 32 && colour != nullptr) s->hazeValues[i] = colour->haze;
    ++s->vertexCount;
}

// The three shorter entries pass null for what they lack, and the full entry then leaves that
// array's slot untouched.
void GLAddVertex(GFXSurface* s, const ProjectedVertex* v, u32 extra) {
    GLAddVertexTexColour(s, v, nullptr, nullptr, extra);
}
void GLAddVertexTex(GFXSurface* s, const ProjectedVertex* v, const TextureCoord* tex, u32 extra) {
    GLAddVertexTexColour(s, v, tex, nullptr, extra);
}
void GLAddVertexColour(GFXSurface* s, const ProjectedVertex* v, const VertexColour* colour, u32 extra) {
    GLAddVertexTexColour(s, v, nullptr, colour, extra);
}

// ---- polygons ------------------------------------------------------------------

// How a fan takes its texture coordinates.
enum class Coords { None, Plain, Record, LightMap };

// Turns a stored coordinate into the one for the texture being drawn. Record scales and shifts
// each axis: u = 0.5 with scale 0.5 and offset 0.25 gives 0.5. LightMap mixes both axes, so the
// light map may be rotated or skewed against the texture. The record is not read for Plain or
// None, where it may be null.
void TexCoordFor(const Surface* s, const TextureRecord* r, Coords how, i32 i, f32 out[2]) {
    const f32 u = s->textureCoords[i][0], v = s->textureCoords[i][1];
    if (how == Coords::Record) {
        out[0] = u * r->uScale + r->uOffset;
        out[1] = v * r->vScale + r->vOffset;
    } else if (how == Coords::LightMap) {
        out[0] = u * r->a + v * r->b + r->e;
        out[1] = u * r->c + v * r->d + r->f;
    } else {
        out[0] = u;
        out[1] = v;
    }
}

// The constant colour of modes 0 and 1, or per-vertex colours.
void DrawColouredFan(Surface* s, Coords how, bool scaleVertexColours) {
    GFXColorF c = s->constantColour;
    // Light reaches the constant colour only in shade mode 2 with alpha mode 0. In other modes the
    // colour is used as set.
    if (s->shadeMode == 2 && s->alphaMode == 0) {
        c.red *= s->lightColour.red;
        c.green *= s->lightColour.green;
        c.blue *= s->lightColour.blue;
    }
    // A fan of n vertices holds n - 2 triangles. The count is unsigned, so fewer than 3 vertices
    // would wrap to a huge number; GLEmitPolygon keeps such polygons out.
    gRenderStats.CountDraw(static_cast<u32>(s->vertexCount - 2));
    glBegin(GL_TRIANGLE_FAN);
    if (!s->perVertexColour) glColor4f(c.red, c.green, c.blue, s->constantAlpha);
    for (i32 i = 0; i < s->vertexCount; ++i) {
        if (s->perVertexColour) {
            const f32* vc = s->colours[i];
            if (scaleVertexColours) {
                // The vertex colour is tinted by the constant colour, but its alpha is left alone
                // because the alpha mode was already applied when the vertex was added.
                glColor4f(vc[0] * c.red, vc[1] * c.green, vc[2] * c.blue, vc[3]);
            } else {
                glColor4f(vc[0], vc[1], vc[2], vc[3]);
            }
        }
        // Sends the raw coordinates without a record's scale, as this path also runs when there is
        // no record.
        if (how != Coords::None) glTexCoord2fv(s->textureCoords[i]);
        glVertex4fv(s->positions[i]);
    }
    glEnd();
}

// Sets no colour, so the caller must have chosen GL_REPLACE, or the colour of the previous draw
// would tint the texture. The same rule on vertex count holds as in DrawColouredFan.
void DrawTexturedFan(Surface* s, const TextureRecord* r, Coords how) {
    gRenderStats.CountDraw(static_cast<u32>(s->vertexCount - 2));
    glBegin(GL_TRIANGLE_FAN);
    for (i32 i = 0; i < s->vertexCount; ++i) {
        f32 uv[2];
        TexCoordFor(s, r, how, i, uv);
        glTexCoord2fv(uv);
        glVertex4fv(s->positions[i]);
    }
    glEnd();
}

void DrawLightMapped(Surface* s, TextureRecord* r) {
    GLState& st = *s->glState;
    if (st.Multitexture()) {
        MakeRecordTexture(s, r, 0);
        st.MakeLightMapResident(r->lightMap, r->lightMapTag, 1);
        st.SetTexturing(0, true);
        // Without a light map unit 1 is off and the texture is drawn at full brightness, the same
        // result as the early return in the two-pass path.
        st.SetTexturing(1, r->lightMap != nullptr);
        st.SetTexEnv(0, GL_REPLACE);
        // Unit 0 yields the texel and unit 1 multiplies it by the light map, so one pass does what
        // takes two without multitexture.
        st.SetTexEnv(1, GL_MODULATE);
        st.SetBlend(GL_ONE, GL_ZERO);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        gRenderStats.CountDraw(static_cast<u32>(s->vertexCount - 2));
        glBegin(GL_TRIANGLE_FAN);
        for (i32 i = 0; i < s->vertexCount; ++i) {
            f32 uv[2], lm[2];
            TexCoordFor(s, r, Coords::Record, i, uv);
            TexCoordFor(s, r, Coords::LightMap, i, lm);
            // Each unit needs its own coordinates, and both must be given before the vertex,
            // because glVertex takes whatever is current.
            st.multiTexCoord2fv(win::GL_TEXTURE0_SGIS, uv);
            st.multiTexCoord2fv(win::GL_TEXTURE0_SGIS + 1, lm);
            glVertex4fv(s->positions[i]);
        }
        glEnd();
        return;
    }
    MakeRecordTexture(s, r, 0);
    st.SetTexturing(0, true);
    st.SetTexEnv(0, GL_REPLACE);
    st.SetBlend(GL_ONE, GL_ZERO);
    DrawTexturedFan(s, r, Coords::Record);
    if (r->lightMap == nullptr) return;
    st.MakeLightMapResident(r->lightMap, r->lightMapTag, 0);
    // Multiplies what the first pass left in the frame by the light map: a texel of 0.8 under
    // light 0.5 ends as 0.4. The second fan uses the same positions, so its depths are equal and
    // pass GEQUAL.
    st.SetBlend(GL_ZERO, GL_SRC_COLOR);
    DrawTexturedFan(s, r, Coords::LightMap);
}

// Saves a polygon's positions for a second, haze-coloured pass. Mode 32 takes a haze per vertex
// and mode 16 one value for the whole polygon; other modes queue nothing. Deferring saves a state
// change per polygon. The positions are copied because the surface's arrays are reused for the
// next polygon.
void QueueHaze(Surface* s) {
    HazeQueue& q = gHazeQueue;
    const i32 n = s->vertexCount;
    if (n < 3 || (s->hazeMode != 16 && s->hazeMode != 32)) return;
    auto triangle = [&](i32 i, f32 haze) {
        std::memcpy(q.trianglePositions[q.triangleVertices], s->positions[i], sizeof(f32) * 4);
        q.triangleHaze[q.triangleVertices++] = haze;
    };
    if (s->hazeMode == 32) {
        if (n == 3) {
            for (i32 i = 0; i < 3; ++i) triangle(i, s->hazeValues[i]);
        } else {
            for (i32 i = 0; i < n; ++i) {
                std::memcpy(q.fanPositions[q.fanVertices], s->positions[i], sizeof(f32) * 4);
                q.fanHaze[q.fanVertices++] = s->hazeValues[i];
            }
            // Stores the running total and not the fan's own size: a quad followed by a pentagon
            // gives ends 4 and 9, and each fan starts where the one before it ended.
            q.fanEnds[q.fanCount++] = static_cast<i32>(q.fanVertices);
        }
    } else {
        // Splits the fan into triangles around vertex 0, so a quad becomes 0-1-2 and 0-2-3, six
        // queued vertices. This keeps the clockwise order that culling expects, and all of mode 16
        // goes out in one glBegin.
        for (i32 t = 0; t + 2 < n; ++t) {
            triangle(0, s->hazeValue);
            triangle(t + 1, s->hazeValue);
            triangle(t + 2, s->hazeValue);
        }
    }
    // The fan ends hold 256 fans; a queue of small fans fills them long
    // before either list reaches its vertex limit.
    if (q.triangleVertices >= HazeQueue::kFlushAt || q.fanVertices >= HazeQueue::kFlushAt ||
        q.fanCount >= HazeQueue::kFans) {
        s->FlushTranslucentPolys();
    }
}

// Ends the polygon begun by the add-vertex entries. Fewer than 3 vertices draw nothing, but they
// are still discarded.
void GLEmitPolygon(GFXSurface* gs) {
    Surface* s = S(gs);
    if (s->vertexCount >= 3) {
        GLState& st = *s->glState;
        TextureRecord* r = s->textureTable->current;
        i32 mode = s->textureMode;
        // These modes read the texture record, so without a current one the polygon falls back to
        // the plain textured path.
        if ((mode == 2 || mode == 3 || mode == 4) && r == nullptr) mode = 1;
        switch (mode) {
            case 0:
                st.SetTexturing(0, false);
                st.SetTexturing(1, false);
                DrawColouredFan(s, Coords::None, true);
                break;
            case 2:
                DrawLightMapped(s, r);
                break;
            case 3:
                st.MakeLightMapResident(r->lightMap, r->lightMapTag, 0);
                st.SetTexturing(0, true);
                st.SetTexturing(1, false);
                st.SetTexEnv(0, GL_REPLACE);
                st.SetTexEnv(1, GL_REPLACE);
                // Draws only the light map, multiplied into the frame, so the surface below must
                // already be there.
                st.SetBlend(GL_ZERO, GL_SRC_COLOR);
                DrawTexturedFan(s, r, Coords::LightMap);
                break;
            case 4:
                MakeRecordTexture(s, r, 0);
                st.SetTexturing(0, true);
                st.SetTexturing(1, false);
                st.SetTexEnv(0, GL_REPLACE);
                st.SetTexEnv(1, GL_REPLACE);
                // Modes 2 and 4 draw their texture opaque and replace the blend of the alpha mode.
                // The state object keeps this blend afterwards.
                st.SetBlend(GL_ONE, GL_ZERO);
                DrawTexturedFan(s, r, Coords::Record);
                break;
            default:
                // Nothing is bound here: the fan uses the texture already on unit 0 and keeps the
                // current blend, so both must be set beforehand.
                st.SetTexturing(0, true);
                st.SetTexturing(1, false);
                st.SetTexEnv(0, GL_MODULATE);
                st.SetTexEnv(1, GL_REPLACE);
                DrawColouredFan(s, Coords::Plain, false);
                break;
        }
        // Runs after the polygon is drawn, since a full queue is flushed at once and the haze must
        // land on top of it.
        QueueHaze(s);
    }
    // Also reached for polygons that were too small; otherwise their vertices would become the
    // first corners of the next one.
    s->vertexCount = 0;
}

// ---- state -----------------------------------------------------------------------

void GLSetShadeMode(GFXSurface* gs, u32 mode) {
    Surface* s = S(gs);
    s->shadeMode = static_cast<i32>(mode);
    // Back to white, so a light colour or intensity has to be set after the shade mode.
    s->lightColour = GFXColorF{1.0f, 1.0f, 1.0f};
    GLState& st = *s->glState;
    if (mode == 1) {
        s->perVertexColour = false;
        st.SetTexEnv(0, GL_REPLACE);
        st.SetTexEnv(1, GL_REPLACE);
    } else if (mode == 2 || mode == 4) {
        // Only mode 4 draws from the vertex colours, matching GLAddVertexTexColour, which stores
        // them only in that mode. Modes other than 1, 2 and 4 keep the previous choice.
        s->perVertexColour = mode == 4;
        st.SetTexEnv(0, GL_MODULATE);
        st.SetTexEnv(1, GL_REPLACE);
    }
}

void GLSetHazeMode(GFXSurface* gs, u32 mode) {
    Surface* s = S(gs);
    s->hazeMode = static_cast<i32>(mode);
    // Haze is blended on by the queue's second pass, so OpenGL's own fog on top would haze a
    // polygon twice.
    s->glState->DisableFog();
}

void GLSetAlphaMode(GFXSurface* gs, u32 mode) {
    Surface* s = S(gs);
    s->alphaMode = static_cast<i32>(mode);
    // Back to opaque, so GLSetAlpha must follow the alpha mode. The 2D entries use this alpha too.
    s->constantAlpha = 1.0f;
    GLState& st = *s->glState;
    // Modes that take alpha from the drawing colour need GL_MODULATE, as GL_REPLACE would ignore
    // that colour on textured polygons.
    auto modulate = [&st] {
        st.SetTexEnv(0, GL_MODULATE);
        st.SetTexEnv(1, GL_REPLACE);
    };
    switch (mode) {
        case 0:
            st.SetBlend(GL_ONE, GL_ZERO);
            break;
        case 1:
        case 2:
        case 3:
            st.SetBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            modulate();
            break;
        case 4:
            st.SetBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case 5:
            // Adds the source, weighted by its alpha, to the frame, so it can only brighten.
            st.SetBlend(GL_SRC_ALPHA, GL_ONE);
            modulate();
            break;
        case 6:
            // Darkens by the source colour: a frame value of 0.8 under a source of 0.25 becomes
            // 0.8 * 0.75 = 0.6. Black leaves the frame as it was.
            st.SetBlend(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
            modulate();
            break;
        default:
            break;
    }
}

void GLSetColour(GFXSurface* s, const GFXColorF* colour) { S(s)->constantColour = *colour; }
void GLSetLightColour(GFXSurface* s, const GFXColorF* colour) { S(s)->lightColour = *colour; }
void GLSetLightIntensity(GFXSurface* s, f32 level) { S(s)->lightColour = GFXColorF{level, level, level}; }
void GLSetHazeValue(GFXSurface* s, f32 value) { S(s)->hazeValue = value; }
void GLSetAlpha(GFXSurface* s, f32 alpha) { S(s)->constantAlpha = alpha; }
u32 GLGetHazeMode(GFXSurface* s) { return static_cast<u32>(S(s)->hazeMode); }
f32 GLGetHazeValue(GFXSurface* s) { return S(s)->hazeValue; }

void GLSetHazeColour(GFXSurface* gs, const GFXColorF* colour) {
    // Stored without gamma, which FlushTranslucentPolys applies. A queue is drawn in the colour
    // held when it is flushed, including polygons queued before a change.
    S(gs)->hazeColour = *colour;
    const GLfloat fog[4] = {colour->red, colour->green, colour->blue, 1.0f};
    glFogfv(GL_FOG_COLOR, fog);
}

void GLSetHazeColourIndex(GFXSurface* gs, u32 index) {
    const Surface* s = S(gs);
    const GFXPaletteEntry e = s->palette != nullptr
                                  ? s->palette->DrawnColour(s->palette->sets[0], static_cast<u8>(index))
                                  : GFXPaletteEntry{0, 0, 0, 0};
    const GFXColorF c{e.red / 255.0f, e.green / 255.0f, e.blue / 255.0f};
    // The colour goes on uncorrected for the same reason; gamma here would be applied twice.
    GLSetHazeColour(gs, &c);
}

void GLSetColourIndex(GFXSurface* gs, u32 index, i32 paletteId) {
    Surface* s = S(gs);
    if (s->palette == nullptr) return;
    // Set 0 is the fallback, used for paletteId -1 and for an id that no set carries.
    const GFXPaletteSet* set = &s->palette->sets[0];
    // The set count comes from the palette, so it is capped to keep the search inside the array.
    const i32 sets = std::min<i32>(static_cast<i32>(s->palette->setCount), GFXPalette::kMaxSets);
    for (i32 i = 0; paletteId != -1 && i < sets; ++i) {
        if (s->palette->sets[i].id == paletteId) {
            set = &s->palette->sets[i];
            break;
        }
    }
    // In alpha mode 4 the entry's flags byte is its opacity: 128 gives about 0.5. The alpha mode
    // must therefore be set before the colour index.
    if (s->alphaMode == 4) s->constantAlpha = set->colors[index & 0xFF].flags / 255.0f;
    const GFXPaletteEntry e = s->palette->DrawnColour(*set, static_cast<u8>(index));
    // Gamma is applied here, while GLSetColour stores its colour as given.
    s->constantColour = GFXColorF{GammaChannel(e.red / 255.0f, s->gamma), GammaChannel(e.green / 255.0f, s->gamma),
                                  GammaChannel(e.blue / 255.0f, s->gamma)};
}

void GLSetTransparency(GFXSurface* s, u32 on) { S(s)->glState->SetAlphaTest(on != 0); }

void GLSetTextureMode(GFXSurface* gs, u32 mode) {
    Surface* s = S(gs);
    s->textureMode = static_cast<i32>(mode);
    // White leaves texels unchanged under GL_MODULATE. A colour for the new mode must be set after
    // this call.
    s->constantColour = GFXColorF{1.0f, 1.0f, 1.0f};
}

void GLSetDepthTest(GFXSurface* gs, u32 mode) {
    GLState& st = *S(gs)->glState;
    switch (mode) {
        case 0:
            // OpenGL writes no depth while the test is off, so this mode neither reads nor changes
            // the buffer.
            st.SetDepth(false, false, GL_GEQUAL);
            break;
        case 1:
            st.SetDepth(true, true, GL_GEQUAL);
            break;
        case 2:
            // Hidden behind nearer polygons, but leaves no depth of its own, so later polygons
            // behind it are still drawn.
            st.SetDepth(true, false, GL_GEQUAL);
            break;
        case 3:
        case 4:
            // Draws over everything yet records its depth. The test stays enabled with GL_ALWAYS
            // because disabling it would also stop the writes.
            st.SetDepth(true, true, GL_ALWAYS);
            break;
        default:
            break;
    }
}

void GLSetTextureRepeat(GFXSurface* gs, u32 repeat) {
    // The sense is inverted: the state object gets true when repeating is off. Only the low byte
    // counts, so 0x100 means no repeat.
    S(gs)->glState->SetWrap((repeat & 0xFF) == 0);
}

void GLSetDepthScale(GFXSurface* gs, f32 depthScale, f32 flatScale) {
    // Read when a vertex is added, so a change affects only vertices added afterwards.
    S(gs)->depthScale = depthScale;
    S(gs)->flatScale = flatScale;
}

}  // namespace

f32 GammaChannel(f32 c, f32 gamma) {
    // Written as a negated comparison so that a NaN gamma also returns the channel unchanged.
    // Otherwise 0.25 at gamma 2 becomes 0.25^(1/2) = 0.5.
    if (!(gamma > 0.0f) || gamma == 1.0f) return c;
    return std::pow(c, 1.0f / gamma);
}

// ---- operations of the OpenGL surface only -----------------------------------

void Surface::FlushTranslucentPolys() {
    HazeQueue& q = gHazeQueue;
    // With nothing queued the render state stays untouched.
    if (q.triangleVertices == 0 && q.fanCount == 0) return;
    const f32 r = GammaChannel(hazeColour.red, gamma);
    const f32 g = GammaChannel(hazeColour.green, gamma);
    const f32 b = GammaChannel(hazeColour.blue, gamma);
    glState->SetTexturing(0, false);
    glState->SetTexturing(1, false);
    glState->SetBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (q.triangleVertices > 0) {
        gRenderStats.CountDraw(q.triangleVertices / 3);
        glBegin(GL_TRIANGLES);
        for (u32 i = 0; i < q.triangleVertices; ++i) {
            const GLfloat c[4] = {r, g, b, q.triangleHaze[i]};
            glColor4fv(c);
            glVertex4fv(q.trianglePositions[i]);
        }
        glEnd();
    }
    u32 start = 0;
    for (u32 f = 0; f < q.fanCount; ++f) {
        const u32 end = static_cast<u32>(q.fanEnds[f]);
        // Only polygons with more than 3 vertices are queued as fans, so this subtraction cannot
        // wrap.
        gRenderStats.CountDraw(end - start - 2);
        glBegin(GL_POLYGON);
        for (u32 i = start; i < end; ++i) {
            const GLfloat c[4] = {r, g, b, q.fanHaze[i]};
            glColor4fv(c);
            glVertex4fv(q.fanPositions[i]);
        }
        glEnd();
        start = end;
    }
    // All three counters restart together, because fanEnds counts from the start of the fan list.
    q.triangleVertices = 0;
    q.fanVertices = 0;
    q.fanCount = 0;
}

// Draws the segment held in the first two collected vertices and discards any others. It shares
// the vertex arrays with polygons, so it must not be called while a polygon is being collected.
void Surface::FlushLineBatch(u32 colour) {
    if (vertexCount >= 2) {
        const RGBA c = Colour2D(this, colour);
        glState->SetTexturing(0, false);
        glState->SetTexturing(1, false);
        glState->SetBlend(GL_ONE, GL_ZERO);
        glState->SetAlphaTest(false);
        glColor4f(c.r, c.g, c.b, c.a);
        glBegin(GL_LINES);
        glVertex4fv(positions[0]);
        glVertex4fv(positions[1]);
        glEnd();
        // A line is hazed at once, not through the queue, which holds only polygons: the same
        // segment is drawn again with each end's haze as alpha.
        if (hazeMode == 32) {
            glState->SetBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            const f32 r = GammaChannel(hazeColour.red, gamma);
            const f32 g = GammaChannel(hazeColour.green, gamma);
            const f32 b = GammaChannel(hazeColour.blue, gamma);
            glBegin(GL_LINES);
            for (i32 i = 0; i < 2; ++i) {
                const GLfloat h[4] = {r, g, b, hazeValues[i]};
                glColor4fv(h);
                glVertex4fv(positions[i]);
            }
            glEnd();
        }
    }
    vertexCount = 0;
}

// ---- the table -------------------------------------------------------------------

GFXRasterTable kOpenGLRasterTable{
    /* 0 */ GLClear,
    /* 1 */ GLDrawPoint,
    /* 2 */ GLDrawLine,
    /* 3 */ GLDrawRect,
    /* 4 */ GLFillRect,
    /* 5 */ GLDrawBitmap,
    /* 6 */ GLDrawBitmapSub,
    /* 7 */ GLDrawBitmapStretch,
    /* 8 */ nullptr,
    /* 9 */ DrawTextAt,
    /* 10 */ DrawTextInRect,
    /* 11 */ GLBegin3D,
    /* 12 */ GLEnd3D,
    /* 13 */ GLAddVertex,
    /* 14 */ GLAddVertexTex,
    /* 15 */ GLAddVertexColour,
    /* 16 */ GLAddVertexTexColour,
    /* 17 */ GLEmitPolygon,
    /* 18 */ GLSetShadeMode,
    /* 19 */ GLSetHazeMode,
    /* 20 */ GLSetAlphaMode,
    /* 21 */ GLSetColour,
    /* 22 */ GLSetColourIndex,
    /* 23 */ GLSetHazeColour,
    /* 24 */ GLSetHazeColourIndex,
    /* 25 */ GLSetLightColour,
    /* 26 */ GLSetLightIntensity,
    /* 27 */ GLSetHazeValue,
    /* 28 */ GLSetAlpha,
    /* 29 */ GLSetTransparency,
    /* 30 */ GLSetTexture,
    /* 31 */ GLSetTextureMode,
    /* 32 */ GFXEmptyRoutine<GFXSurface*, u32>,
    /* 33 */ GLRegisterTexture,
    /* 34 */ GLRegisterLightMap,
    /* 35 */ GLLookUpTexture,
    /* 36 */ GFXAllocLightMap,
    /* 37 */ GLGetLightMap,
    /* 38 */ GLReplaceLightMap,
    /* 39 */ GFXEmptyRoutine<GFXSurface*, GFXBitmap*>,
    /* 40 */ GFXEmptyRoutine<GFXSurface*, i32>,
    /* 41 */ GLSetFillTextureSize,
    /* 42 */ GLFlushTextureCache,
    /* 43 */ GLSetDepthTest,
    /* 44 */ GLClearDepth,
    /* 45 */ GLSetTextureRepeat,
    /* 46 */ GLRefreshBitmapTexture,
    /* 47 */ GFXEmptyRoutine<GFXSurface*, u32>,
    /* 48 */ GLSetDepthScale,
    /* 49 */ GLGetHazeMode,
    /* 50 */ GLGetHazeValue,
};

}  // namespace OpenGL
