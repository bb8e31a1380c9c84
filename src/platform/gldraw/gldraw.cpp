// The drawer on OpenGL: framebuffer objects in the host's context as its
// colour buffers, draws gathered under one state and handed to GL in one
// call, primitives unrolled into triangles, lines and points on the CPU
// (flat colours and culling decided there). Its programs are made in
// gldraw_programs.cpp, its pixels converted in gldraw_pixels.cpp.
#include "platform/gldraw/gldraw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gldraw/gldraw_internal.h"
#include "platform/host/host.h"

namespace win::gldraw {

void Unpack(std::uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

std::uint64_t NewVersion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

namespace {

GLenum BlendFactor(Blend blend) {
    switch (blend) {
        case Blend::Zero:
            return kZero;
        case Blend::One:
            return kOne;
        default:
            return kSrcColour + static_cast<GLenum>(static_cast<int>(blend) - static_cast<int>(Blend::SourceColour));
    }
}

GLint WrapOf(Address address) {
    switch (address) {
        case Address::Clamp:
            return kClampToEdge;
        case Address::Mirror:
            return kMirroredRepeat;
        default:
            return kRepeat;
    }
}

GLint MinifyOf(const Sampler& s) {
    const bool linear = s.minify == Filter::Linear;
    switch (s.mip) {
        case MipFilter::Point:
            return linear ? kLinearMipmapNearest : kNearestMipmapNearest;
        case MipFilter::Linear:
            return linear ? kLinearMipmapLinear : kNearestMipmapLinear;
        default:
            return linear ? kLinear : kNearest;
    }
}

// Twice the signed area on screen (y down): positive for clockwise.
float Winding(const Vertex& a, const Vertex& b, const Vertex& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

bool SameSampler(const Sampler& a, const Sampler& b) {
    return a.texture == b.texture && a.magnify == b.magnify && a.minify == b.minify && a.mip == b.mip &&
           a.addressU == b.addressU && a.addressV == b.addressV && a.coordinates == b.coordinates;
}

// Whether two draws can go to GL in one call.
bool SameState(const DrawState& a, const DrawState& b) {
    return a.blend == b.blend && a.source == b.source && a.dest == b.dest && a.alphaTest == b.alphaTest &&
           a.alphaFunction == b.alphaFunction && a.alphaReference == b.alphaReference && a.depthTest == b.depthTest &&
           a.depthFunction == b.depthFunction && a.depthWrite == b.depthWrite && a.colourWrite == b.colourWrite &&
           a.fog == b.fog && a.fogColour == b.fogColour && a.factor == b.factor &&
           SameSampler(a.units[0], b.units[0]) && SameSampler(a.units[1], b.units[1]) &&
           a.clip.left == b.clip.left && a.clip.top == b.clip.top && a.clip.right == b.clip.right &&
           a.clip.bottom == b.clip.bottom && a.combine == b.combine && a.discardWhen == b.discardWhen;
}

}  // namespace

void Drawer::Impl::Resize(int w, int h) {
    if (w == width && h == height) return;
    width = w;
    height = h;
    gl.bindRenderbuffer(kRenderbuffer, depth);
    gl.renderbufferStorage(kRenderbuffer, kDepthComponent24, w, h);
    for (std::size_t i = 0; i < colours.size(); ++i) MakeColourBuffer(i, true);
    Forget();
}

void Drawer::Impl::MakeColourBuffer(std::size_t i, bool clearDepth) {
    versions[i] = NewVersion();
    gl.bindTexture(kTexture2D, colours[i]);
    gl.texImage2D(kTexture2D, 0, kRgba8, width, height, 0, kRgba, kUnsignedByte, nullptr);
    gl.texParameteri(kTexture2D, kMinFilter, kNearest);
    gl.texParameteri(kTexture2D, kMagFilter, kNearest);
    gl.bindFramebuffer(kFramebuffer, framebuffers[i]);
    gl.framebufferTexture2D(kFramebuffer, kColourAttachment0, kTexture2D, colours[i], 0);
    gl.framebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, depth);
    gl.disable(kScissorTest);
    gl.depthMask(1);
    gl.colorMask(1, 1, 1, 1);
    gl.clearColor(0, 0, 0, 1);
    gl.clearDepth(1.0);
    gl.clear(kColourBufferBit | (clearDepth ? kDepthBufferBit : 0));
    Forget();
}

void Drawer::Impl::AddColourBuffer() {
    GLuint texture = 0, framebuffer = 0;
    gl.genTextures(1, &texture);
    gl.genFramebuffers(1, &framebuffer);
    colours.push_back(texture);
    framebuffers.push_back(framebuffer);
    versions.push_back(NewVersion());
    if (width > 0 && height > 0) MakeColourBuffer(colours.size() - 1, false);
}

void Drawer::Impl::BindUnit(int unit, const Sampler& s) {
    const auto known = textureParameters.find(s.texture);
    const bool bind = applied.bound[unit] != s.texture;
    const bool parameters = known == textureParameters.end() || known->second.magnify != s.magnify ||
                            known->second.minify != s.minify || known->second.mip != s.mip ||
                            known->second.addressU != s.addressU || known->second.addressV != s.addressV;
    if (!bind && !parameters) return;
    gl.activeTexture(kTexture0 + static_cast<GLenum>(unit));
    if (bind) gl.bindTexture(kTexture2D, s.texture);
    applied.bound[unit] = s.texture;
    if (!parameters) return;
    gl.texParameteri(kTexture2D, kMagFilter, s.magnify == Filter::Linear ? kLinear : kNearest);
    gl.texParameteri(kTexture2D, kMinFilter, MinifyOf(s));
    gl.texParameteri(kTexture2D, kWrapS, WrapOf(s.addressU));
    gl.texParameteri(kTexture2D, kWrapT, WrapOf(s.addressV));
    textureParameters[s.texture] = s;
}

void Drawer::Impl::ApplyClip(const Rect& clip) {
    const bool on = clip.right > clip.left && clip.bottom > clip.top;
    if (applied.known && applied.scissor == on &&
        (!on || (applied.clip.left == clip.left && applied.clip.top == clip.top &&
                 applied.clip.right == clip.right && applied.clip.bottom == clip.bottom)))
        return;
    applied.scissor = on;
    applied.clip = clip;
    if (!on) {
        gl.disable(kScissorTest);
        return;
    }
    gl.enable(kScissorTest);
    // Rows are stored top down (row 0 at GL's y 0), so no flip.
    gl.scissor(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
}

void Drawer::Impl::ApplyFixedState(const DrawState& state) {
    const bool known = applied.known;
    if (!known) {
        gl.bindFramebuffer(kFramebuffer, Framebuffer());
        gl.viewport(0, 0, width, height);
    }
    ApplyClip(state.clip);
    if (!known || applied.colourWrite != state.colourWrite) {
        const GLboolean colour = state.colourWrite ? 1 : 0;
        gl.colorMask(colour, colour, colour, colour);
        applied.colourWrite = state.colourWrite;
    }
    if (!known || applied.blend != state.blend) {
        if (state.blend) {
            gl.enable(kBlend);
        } else {
            gl.disable(kBlend);
        }
        applied.blend = state.blend;
    }
    if (state.blend && (!known || applied.source != state.source || applied.dest != state.dest)) {
        gl.blendFunc(BlendFactor(state.source), BlendFactor(state.dest));
        applied.source = state.source;
        applied.dest = state.dest;
    }
    // Depth writes need the test on in GL; "always" stands for no test.
    const bool depth = state.depthTest || state.depthWrite;
    if (!known || applied.depth != depth) {
        if (depth) {
            gl.enable(kDepthTest);
        } else {
            gl.disable(kDepthTest);
        }
        applied.depth = depth;
    }
    if (depth) {
        const GLenum function = state.depthTest ? kNever + static_cast<GLenum>(state.depthFunction) : kNever + 7;
        if (!known || applied.depthFunction != function) {
            gl.depthFunc(function);
            applied.depthFunction = function;
        }
        if (!known || applied.depthWrite != state.depthWrite) {
            gl.depthMask(state.depthWrite ? 1 : 0);
            applied.depthWrite = state.depthWrite;
        }
    }
    applied.known = true;
}

void Drawer::Impl::Forget() {
    applied.known = false;
    applied.program = 0;
    applied.bound[0] = applied.bound[1] = 0;
}

void Drawer::Impl::MakeVertexBuffer() {
    gl.genBuffers(1, &vertexBuffer);
    gl.bindBuffer(kArrayBuffer, vertexBuffer);
    Orphan(kFirstVertexCapacity);
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    for (GLuint attribute = 0; attribute < 4; ++attribute) {
        gl.enableVertexAttribArray(attribute);
        gl.vertexAttribPointer(attribute, 4, kFloat, 0, stride,
                               reinterpret_cast<const void*>(std::uintptr_t{attribute} * 4 * sizeof(float)));
    }
}

void Drawer::Impl::Orphan(std::size_t capacity) {
    vertexCapacity = capacity;
    vertexUsed = 0;
    gl.bufferData(kArrayBuffer, static_cast<std::ptrdiff_t>(capacity * sizeof(GpuVertex)), nullptr, kStreamDraw);
}

GLint Drawer::Impl::Stream(const std::vector<GpuVertex>& vertices) {
    const std::size_t n = vertices.size();
    if (vertexUsed + n > vertexCapacity) {
        std::size_t capacity = std::max(vertexCapacity, kFirstVertexCapacity);
        while (capacity < n) capacity *= 2;
        Orphan(capacity);
    }
    const std::size_t first = vertexUsed;
    gl.bufferSubData(kArrayBuffer, static_cast<std::ptrdiff_t>(first * sizeof(GpuVertex)),
                     static_cast<std::ptrdiff_t>(n * sizeof(GpuVertex)), vertices.data());
    vertexUsed += n;
    return static_cast<GLint>(first);
}

void Drawer::Impl::Flush() {
    if (pending.empty()) return;
    DrawPending();
    pending.clear();
}

void Drawer::Impl::DrawPending() {
    const DrawState& state = pendingState;
    Current current(*this);
    if (!current.Made()) return;
    Program& program = ProgramFor(state);
    if (!program.name) return;
    ApplyFixedState(state);
    if (applied.program != program.name) {
        gl.useProgram(program.name);
        applied.program = program.name;
    }
    for (int unit = 0; unit < 2; ++unit) {
        if (Textured(state.units[unit])) BindUnit(unit, state.units[unit]);
    }
    float f[4];
    if (!program.uniformsSet || program.factorValue != state.factor) {
        Unpack(state.factor, f);
        gl.uniform4f(program.factor, f[0], f[1], f[2], f[3]);
        program.factorValue = state.factor;
    }
    if (!program.uniformsSet || program.fogValue != state.fogColour) {
        Unpack(state.fogColour, f);
        gl.uniform4f(program.fogColour, f[0], f[1], f[2], f[3]);
        program.fogValue = state.fogColour;
    }
    const int reference = std::clamp(state.alphaReference, 0, 255);
    if (!program.uniformsSet || program.alphaValue != reference) {
        gl.uniform1f(program.alphaReference, static_cast<float>(reference));
        program.alphaValue = reference;
    }
    program.uniformsSet = true;
    const GLint first = Stream(pending);
    gl.drawArrays(pendingMode, first, static_cast<GLsizei>(pending.size()));
    // The rasteriser keeps each draw's state in the scene it gathers
    // until the scene is drawn (Mesa's: some tens of kilobytes a state):
    // a frame of a thousand states gathered whole takes tens of
    // megabytes, which the heap gives back and takes again every frame.
    // Handed over every so many draws, a scene's memory serves the next.
    if (++drawsSinceFlush >= kDrawsPerScene) {
        gl.flush();
        drawsSinceFlush = 0;
    }
}

GpuVertex Drawer::Impl::ToGpu(const Vertex& v, const DrawState& state) const {
    GpuVertex out{};
    const float offset = state.halfPixelCentres ? 0.0f : 0.5f;
    float w = 1.0f;
    if (state.perspective && std::isfinite(v.rhw) && v.rhw > 0 && std::isfinite(1.0f / v.rhw)) w = 1.0f / v.rhw;
    // Screen row 0 goes to GL's row 0: the image is kept top down, as
    // memory holds it, and read back without a flip.
    out.position[0] = ((v.x + offset) * 2.0f / static_cast<float>(width) - 1.0f) * w;
    out.position[1] = ((v.y + offset) * 2.0f / static_cast<float>(height) - 1.0f) * w;
    out.position[2] = (v.z * 2.0f - 1.0f) * w;
    out.position[3] = w;
    Unpack(v.diffuse, out.diffuse);
    Unpack(v.specular, out.specular);
    out.uv[0] = v.u0;
    out.uv[1] = v.v0;
    out.uv[2] = v.u1;
    out.uv[3] = v.v1;
    return out;
}

Drawer::Drawer() : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.host = &host::Current();
    if (!d.host->HasGl()) return;
    host::GlConfig config;
    config.offscreen = true;
    config.width = 16;
    config.height = 16;
    config.depthBits = 16;
    d.context = d.host->CreateGlContext(config);
    if (!d.context) return;
    Impl::Current current(d);
    if (!current.Made() || !ResolveAll(*d.host, d.gl)) return;
    Gl& gl = d.gl;
    gl.genRenderbuffers(1, &d.depth);
    d.AddColourBuffer();
    d.Resize(1, 1);
    if (gl.checkFramebufferStatus(kFramebuffer) != kFramebufferComplete) return;
    d.vertexShader = d.Compile(kVertexShader, kVertexShaderText);
    d.MakeVertexBuffer();
    gl.disable(kDither);
    gl.pixelStorei(kPackAlignment, 1);
    gl.pixelStorei(kUnpackAlignment, 1);
    d.ready = d.vertexShader != 0;
}

Drawer::~Drawer() {
    Impl& d = *impl_;
    if (!d.context) return;
    // The context's end takes its objects with it.
    d.host->DestroyGlContext(d.context);
}

bool Drawer::Ready() const { return impl_->ready; }

void Drawer::SetColourBuffers(int count) {
    Impl& d = *impl_;
    count = std::clamp(count, 1, kMaxColourBuffers);
    if (!d.ready || count == static_cast<int>(d.colours.size())) return;
    d.Flush();
    Impl::Current current(d);
    if (!current.Made()) return;
    while (static_cast<int>(d.colours.size()) < count) d.AddColourBuffer();
    while (static_cast<int>(d.colours.size()) > count) {
        d.gl.deleteFramebuffers(1, &d.framebuffers.back());
        d.gl.deleteTextures(1, &d.colours.back());
        d.framebuffers.pop_back();
        d.colours.pop_back();
        d.versions.pop_back();
    }
    d.selected = std::min(d.selected, count - 1);
    d.Forget();
}

void Drawer::SelectColourBuffer(int index) {
    Impl& d = *impl_;
    if (index < 0 || index >= static_cast<int>(d.colours.size()) || index == d.selected) return;
    d.Flush();
    d.selected = index;
    d.Forget();
}

int Drawer::SelectedColourBuffer() const { return impl_->selected; }
std::uint64_t Drawer::Version(int index) const {
    const Impl& d = *impl_;
    return index >= 0 && index < static_cast<int>(d.versions.size()) ? d.versions[static_cast<std::size_t>(index)] : 0;
}
int Drawer::Width() const { return impl_->width; }
int Drawer::Height() const { return impl_->height; }

void Drawer::Clear(const std::vector<Rect>& rects, bool colour, std::uint32_t argb, bool depth, float z) {
    Impl& d = *impl_;
    d.Flush();
    if (!d.ready || (!colour && !depth)) return;
    Impl::Current current(d);
    if (!current.Made()) return;
    Gl& gl = d.gl;
    d.Forget();
    if (colour) d.Changed();
    gl.bindFramebuffer(kFramebuffer, d.Framebuffer());
    float c[4];
    Unpack(argb, c);
    gl.clearColor(c[0], c[1], c[2], c[3]);
    gl.clearDepth(std::clamp(z, 0.0f, 1.0f));
    gl.colorMask(1, 1, 1, 1);
    gl.depthMask(1);
    gl.enable(kScissorTest);
    for (const Rect& r : rects) {
        const int left = std::max(r.left, 0);
        const int top = std::max(r.top, 0);
        const int right = std::min(r.right, d.width);
        const int bottom = std::min(r.bottom, d.height);
        if (right <= left || bottom <= top) continue;
        gl.scissor(left, top, right - left, bottom - top);
        gl.clear((colour ? kColourBufferBit : 0) | (depth ? kDepthBufferBit : 0));
    }
    gl.disable(kScissorTest);
}

unsigned Drawer::CreateTexture() {
    Impl& d = *impl_;
    if (!d.ready) return 0;
    Impl::Current current(d);
    if (!current.Made()) return 0;
    GLuint name = 0;
    d.gl.genTextures(1, &name);
    if (name) d.textures.insert(name);
    return name;
}

void Drawer::SetTextureImage(unsigned texture, const std::vector<TextureLevel>& levels) {
    Impl& d = *impl_;
    d.Flush();
    if (!d.ready || !d.Known(texture) || levels.empty()) return;
    Impl::Current current(d);
    if (!current.Made()) return;
    Gl& gl = d.gl;
    d.Forget();
    gl.activeTexture(kTexture0);
    gl.bindTexture(kTexture2D, texture);
    std::vector<std::pair<int, int>>& sizes = d.levelSizes;
    sizes.clear();
    for (const TextureLevel& level : levels) {
        if (level.width <= 0 || level.height <= 0 ||
            level.pixels.size() != static_cast<std::size_t>(level.width) * level.height)
            break;
        sizes.emplace_back(level.width, level.height);
    }
    std::vector<std::pair<int, int>>& had = d.textureSizes[texture];
    // 0xAARRGGBB read as bytes is B, G, R, A: GL takes the pixels as they are.
    const bool same = had == sizes;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const TextureLevel& level = levels[i];
        const auto lod = static_cast<GLint>(i);
        if (same)
            gl.texSubImage2D(kTexture2D, lod, 0, 0, level.width, level.height, kBgra, kUnsignedByte,
                             level.pixels.data());
        else
            gl.texImage2D(kTexture2D, lod, kRgba8, level.width, level.height, 0, kBgra, kUnsignedByte,
                          level.pixels.data());
    }
    if (!same) {
        gl.texParameteri(kTexture2D, kBaseLevel, 0);
        gl.texParameteri(kTexture2D, kMaxLevel, std::max(static_cast<int>(sizes.size()) - 1, 0));
        had = sizes;
    }
}

void Drawer::DeleteTexture(unsigned texture) {
    Impl& d = *impl_;
    d.Flush();
    if (!d.ready || !d.Known(texture)) return;
    Impl::Current current(d);
    if (!current.Made()) return;
    d.Forget();
    d.gl.deleteTextures(1, &texture);
    d.textures.erase(texture);
    d.textureParameters.erase(texture);
    d.textureSizes.erase(texture);
}

void Drawer::Draw(Primitive primitive, const Vertex* vertices, std::size_t count, const DrawState& state) {
    Impl& d = *impl_;
    if (!d.ready || !vertices || count == 0) return;
    if (state.colourWrite) d.Changed();

    GLenum mode = kTriangles;
    if (primitive == Primitive::Points) mode = kPoints;
    if (primitive == Primitive::Lines || primitive == Primitive::LineStrip) mode = kLines;
    if (!d.pending.empty() && (mode != d.pendingMode || !SameState(state, d.pendingState))) d.Flush();
    if (d.pending.empty()) {
        d.pendingMode = mode;
        d.pendingState = state;
    }

    // Unroll into independent primitives, after the pending ones; `first` is
    // the vertex whose colours a flat primitive takes.
    std::vector<GpuVertex>& out = d.pending;
    auto emit = [&](std::size_t first, std::initializer_list<std::size_t> indices) {
        for (std::size_t i : indices) {
            GpuVertex v = d.ToGpu(vertices[i], state);
            if (state.flat) {
                GpuVertex f = d.ToGpu(vertices[first], state);
                std::copy(f.diffuse, f.diffuse + 4, v.diffuse);
                std::copy(f.specular, f.specular + 3, v.specular);  // the fog factor stays per vertex
            }
            out.push_back(v);
        }
    };
    auto triangle = [&](std::size_t first, std::size_t a, std::size_t b, std::size_t c, bool reversed) {
        float winding = Winding(vertices[a], vertices[b], vertices[c]);
        if (reversed) winding = -winding;
        if ((state.cull == Cull::Clockwise && winding > 0) || (state.cull == Cull::CounterClockwise && winding < 0))
            return;
        emit(first, {a, b, c});
    };
    switch (primitive) {
        case Primitive::Points:
            for (std::size_t i = 0; i < count; ++i) emit(i, {i});
            break;
        case Primitive::Lines:
            for (std::size_t i = 0; i + 1 < count; i += 2) emit(i, {i, i + 1});
            break;
        case Primitive::LineStrip:
            for (std::size_t i = 0; i + 1 < count; ++i) emit(i, {i, i + 1});
            break;
        case Primitive::Triangles:
            for (std::size_t i = 0; i + 2 < count; i += 3) triangle(i, i, i + 1, i + 2, false);
            break;
        case Primitive::TriangleStrip:
            // Every second triangle of a strip runs the other way round.
            for (std::size_t i = 0; i + 2 < count; ++i) triangle(i, i, i + 1, i + 2, i % 2 == 1);
            break;
        case Primitive::TriangleFan:
            for (std::size_t i = 1; i + 1 < count; ++i) triangle(i, 0, i, i + 1, false);
            break;
    }
}

}  // namespace win::gldraw
