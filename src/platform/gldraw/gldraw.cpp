// The drawer on OpenGL: framebuffer objects in the host's context, GLSL 1.20
// programs made from the client's combine text, primitives unrolled into
// triangles, lines and points on the CPU (flat colours and culling decided
// there), pixels converted between memory layouts and RGBA8.
#include "platform/gldraw/gldraw.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/host/host.h"

namespace win::gldraw {
namespace {

// Our declarations of the GL types and values used here.
using GLenum = unsigned int;
using GLint = int;
using GLuint = unsigned int;
using GLsizei = int;
using GLbitfield = unsigned int;
using GLboolean = unsigned char;
using GLfloat = float;
using GLchar = char;

constexpr GLenum kPoints = 0x0000;
constexpr GLenum kLines = 0x0001;
constexpr GLenum kTriangles = 0x0004;
constexpr GLenum kNever = 0x0200;  // .. kNever + 7: always
constexpr GLenum kZero = 0;
constexpr GLenum kOne = 1;
constexpr GLenum kSrcColour = 0x0300;  // .. 0x0307: one minus dest colour
constexpr GLenum kBlend = 0x0BE2;
constexpr GLenum kDepthTest = 0x0B71;
constexpr GLenum kScissorTest = 0x0C11;
constexpr GLenum kDither = 0x0BD0;
constexpr GLenum kTexture2D = 0x0DE1;
constexpr GLenum kTexture0 = 0x84C0;
constexpr GLenum kMagFilter = 0x2800;
constexpr GLenum kMinFilter = 0x2801;
constexpr GLenum kWrapS = 0x2802;
constexpr GLenum kWrapT = 0x2803;
constexpr GLenum kNearest = 0x2600;
constexpr GLenum kLinear = 0x2601;
constexpr GLenum kNearestMipmapNearest = 0x2700;
constexpr GLenum kLinearMipmapNearest = 0x2701;
constexpr GLenum kNearestMipmapLinear = 0x2702;
constexpr GLenum kLinearMipmapLinear = 0x2703;
constexpr GLenum kRepeat = 0x2901;
constexpr GLenum kClampToEdge = 0x812F;
constexpr GLenum kMirroredRepeat = 0x8370;
constexpr GLenum kBaseLevel = 0x813C;
constexpr GLenum kMaxLevel = 0x813D;
constexpr GLenum kRgba = 0x1908;
constexpr GLenum kBgra = 0x80E1;
constexpr GLenum kRgba8 = 0x8058;
constexpr GLenum kUnsignedByte = 0x1401;
constexpr GLenum kFloat = 0x1406;
constexpr GLenum kArrayBuffer = 0x8892;
constexpr GLenum kStreamDraw = 0x88E0;
constexpr GLenum kFragmentShader = 0x8B30;
constexpr GLenum kVertexShader = 0x8B31;
constexpr GLenum kCompileStatus = 0x8B81;
constexpr GLenum kLinkStatus = 0x8B82;
constexpr GLenum kFramebuffer = 0x8D40;
constexpr GLenum kRenderbuffer = 0x8D41;
constexpr GLenum kColourAttachment0 = 0x8CE0;
constexpr GLenum kDepthAttachment = 0x8D00;
constexpr GLenum kDepthComponent24 = 0x81A6;
constexpr GLenum kFramebufferComplete = 0x8CD5;
constexpr GLenum kPackAlignment = 0x0D05;
constexpr GLenum kUnpackAlignment = 0x0CF5;
constexpr GLbitfield kColourBufferBit = 0x4000;
constexpr GLbitfield kDepthBufferBit = 0x0100;

struct Gl {
    void (*enable)(GLenum) = nullptr;
    void (*disable)(GLenum) = nullptr;
    void (*viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*clearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*clearDepth)(double) = nullptr;
    void (*clear)(GLbitfield) = nullptr;
    void (*colorMask)(GLboolean, GLboolean, GLboolean, GLboolean) = nullptr;
    void (*depthMask)(GLboolean) = nullptr;
    void (*depthFunc)(GLenum) = nullptr;
    void (*blendFunc)(GLenum, GLenum) = nullptr;
    void (*pixelStorei)(GLenum, GLint) = nullptr;
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void (*genTextures)(GLsizei, GLuint*) = nullptr;
    void (*deleteTextures)(GLsizei, const GLuint*) = nullptr;
    void (*bindTexture)(GLenum, GLuint) = nullptr;
    void (*activeTexture)(GLenum) = nullptr;
    void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
    void (*texSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
    void (*texParameteri)(GLenum, GLenum, GLint) = nullptr;
    void (*genFramebuffers)(GLsizei, GLuint*) = nullptr;
    void (*deleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void (*bindFramebuffer)(GLenum, GLuint) = nullptr;
    void (*framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    GLenum (*checkFramebufferStatus)(GLenum) = nullptr;
    void (*genRenderbuffers)(GLsizei, GLuint*) = nullptr;
    void (*deleteRenderbuffers)(GLsizei, const GLuint*) = nullptr;
    void (*bindRenderbuffer)(GLenum, GLuint) = nullptr;
    void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    GLuint (*createShader)(GLenum) = nullptr;
    void (*shaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*) = nullptr;
    void (*compileShader)(GLuint) = nullptr;
    void (*getShaderiv)(GLuint, GLenum, GLint*) = nullptr;
    void (*deleteShader)(GLuint) = nullptr;
    GLuint (*createProgram)() = nullptr;
    void (*attachShader)(GLuint, GLuint) = nullptr;
    void (*bindAttribLocation)(GLuint, GLuint, const GLchar*) = nullptr;
    void (*linkProgram)(GLuint) = nullptr;
    void (*getProgramiv)(GLuint, GLenum, GLint*) = nullptr;
    void (*useProgram)(GLuint) = nullptr;
    void (*deleteProgram)(GLuint) = nullptr;
    GLint (*getUniformLocation)(GLuint, const GLchar*) = nullptr;
    void (*uniform1i)(GLint, GLint) = nullptr;
    void (*uniform1f)(GLint, GLfloat) = nullptr;
    void (*uniform4f)(GLint, GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*enableVertexAttribArray)(GLuint) = nullptr;
    void (*vertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) = nullptr;
    void (*drawArrays)(GLenum, GLint, GLsizei) = nullptr;
    void (*genBuffers)(GLsizei, GLuint*) = nullptr;
    void (*bindBuffer)(GLenum, GLuint) = nullptr;
    void (*bufferData)(GLenum, std::ptrdiff_t, const void*, GLenum) = nullptr;
    void (*bufferSubData)(GLenum, std::ptrdiff_t, std::ptrdiff_t, const void*) = nullptr;
    void (*flush)() = nullptr;
};

template <typename F>
bool Resolve(host::Host& h, const char* name, F* out) {
    *out = reinterpret_cast<F>(h.GlFunction(name));
    return *out != nullptr;
}

bool ResolveAll(host::Host& h, Gl& g) {
    return Resolve(h, "glEnable", &g.enable) && Resolve(h, "glDisable", &g.disable) &&
           Resolve(h, "glViewport", &g.viewport) && Resolve(h, "glScissor", &g.scissor) &&
           Resolve(h, "glClearColor", &g.clearColor) && Resolve(h, "glClearDepth", &g.clearDepth) &&
           Resolve(h, "glClear", &g.clear) && Resolve(h, "glColorMask", &g.colorMask) &&
           Resolve(h, "glDepthMask", &g.depthMask) && Resolve(h, "glDepthFunc", &g.depthFunc) &&
           Resolve(h, "glBlendFunc", &g.blendFunc) && Resolve(h, "glPixelStorei", &g.pixelStorei) &&
           Resolve(h, "glReadPixels", &g.readPixels) && Resolve(h, "glGenTextures", &g.genTextures) &&
           Resolve(h, "glDeleteTextures", &g.deleteTextures) &&
           Resolve(h, "glBindTexture", &g.bindTexture) && Resolve(h, "glActiveTexture", &g.activeTexture) &&
           Resolve(h, "glTexImage2D", &g.texImage2D) && Resolve(h, "glTexSubImage2D", &g.texSubImage2D) &&
           Resolve(h, "glTexParameteri", &g.texParameteri) && Resolve(h, "glGenFramebuffers", &g.genFramebuffers) &&
           Resolve(h, "glDeleteFramebuffers", &g.deleteFramebuffers) &&
           Resolve(h, "glBindFramebuffer", &g.bindFramebuffer) &&
           Resolve(h, "glFramebufferTexture2D", &g.framebufferTexture2D) &&
           Resolve(h, "glFramebufferRenderbuffer", &g.framebufferRenderbuffer) &&
           Resolve(h, "glCheckFramebufferStatus", &g.checkFramebufferStatus) &&
           Resolve(h, "glGenRenderbuffers", &g.genRenderbuffers) &&
           Resolve(h, "glDeleteRenderbuffers", &g.deleteRenderbuffers) &&
           Resolve(h, "glBindRenderbuffer", &g.bindRenderbuffer) &&
           Resolve(h, "glRenderbufferStorage", &g.renderbufferStorage) &&
           Resolve(h, "glCreateShader", &g.createShader) && Resolve(h, "glShaderSource", &g.shaderSource) &&
           Resolve(h, "glCompileShader", &g.compileShader) && Resolve(h, "glGetShaderiv", &g.getShaderiv) &&
           Resolve(h, "glDeleteShader", &g.deleteShader) && Resolve(h, "glCreateProgram", &g.createProgram) &&
           Resolve(h, "glAttachShader", &g.attachShader) &&
           Resolve(h, "glBindAttribLocation", &g.bindAttribLocation) &&
           Resolve(h, "glLinkProgram", &g.linkProgram) && Resolve(h, "glGetProgramiv", &g.getProgramiv) &&
           Resolve(h, "glUseProgram", &g.useProgram) && Resolve(h, "glDeleteProgram", &g.deleteProgram) &&
           Resolve(h, "glGetUniformLocation", &g.getUniformLocation) && Resolve(h, "glUniform1i", &g.uniform1i) &&
           Resolve(h, "glUniform1f", &g.uniform1f) && Resolve(h, "glUniform4f", &g.uniform4f) &&
           Resolve(h, "glEnableVertexAttribArray", &g.enableVertexAttribArray) &&
           Resolve(h, "glVertexAttribPointer", &g.vertexAttribPointer) && Resolve(h, "glDrawArrays", &g.drawArrays) &&
           Resolve(h, "glGenBuffers", &g.genBuffers) && Resolve(h, "glBindBuffer", &g.bindBuffer) &&
           Resolve(h, "glBufferData", &g.bufferData) && Resolve(h, "glBufferSubData", &g.bufferSubData) &&
           Resolve(h, "glFlush", &g.flush);
}

// The vertex as the shaders take it: clip position, colours 0..1, coordinates.
struct GpuVertex {
    float position[4];
    float diffuse[4];
    float specular[4];
    float uv[4];
};
static_assert(sizeof(GpuVertex) == 16 * sizeof(float));

const char* const kVertexShaderText = R"(#version 120
attribute vec4 aPosition;
attribute vec4 aDiffuse;
attribute vec4 aSpecular;
attribute vec4 aUv;
varying vec4 vDiffuse;
varying vec4 vSpecular;
varying vec4 vUv;
void main() {
    gl_Position = aPosition;
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
    vUv = aUv;
}
)";

// What a fragment program is made for besides its combine and discard text:
// which units hold a texture and the coordinates each reads, whether fog is
// on, and the alpha test's function (7: none). Each is written into the
// program as a constant, so that llvmpipe samples no unit that holds no
// texture (it samples white) and runs no test that is off.
struct ProgramShape {
    bool textured[2] = {false, false};
    int coordinates[2] = {0, 0};
    bool fog = false;
    int alphaFunction = 7;
    auto operator<=>(const ProgramShape&) const = default;
};

std::string FragmentShaderText(const std::string& combine, const std::string& discardWhen, const ProgramShape& shape) {
    std::string text = R"(#version 120
uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform vec4 uFactor;
uniform vec4 uFogColour;
uniform float uAlphaReference;
varying vec4 vDiffuse;
varying vec4 vSpecular;
varying vec4 vUv;
vec4 Combine(vec4 diffuse, vec4 specular, vec4 tex0, vec4 tex1, vec4 factor) {
)";
    text += combine.empty() ? "return diffuse * tex0;" : combine;
    text += "\n}\nvoid main() {\n";
    for (int unit = 0; unit < 2; ++unit) {
        const std::string n = std::to_string(unit);
        text += "    vec4 tex" + n + " = ";
        text += shape.textured[unit]
                    ? "texture2D(uTexture" + n + (shape.coordinates[unit] == 1 ? ", vUv.zw);\n" : ", vUv.xy);\n")
                    : "vec4(1.0);\n";
    }
    if (!discardWhen.empty()) text += "    if (" + discardWhen + ") discard;\n";
    text += "    vec4 colour = clamp(Combine(vDiffuse, vSpecular, tex0, tex1, uFactor), 0.0, 1.0);\n";
    if (shape.alphaFunction != 7) {
        // The fragment's alpha in 0..255 against the reference: dropped
        // unless the function holds.
        static const char* const kHolds[7] = {"false", "a < r", "a == r", "a <= r", "a > r", "a != r", "a >= r"};
        text += "    float a = floor(colour.a * 255.0 + 0.5);\n    float r = uAlphaReference;\n";
        text += std::string("    if (!(") + kHolds[std::clamp(shape.alphaFunction, 0, 6)] + ")) discard;\n";
    }
    if (shape.fog) text += "    colour.rgb = mix(uFogColour.rgb, colour.rgb, clamp(vSpecular.a, 0.0, 1.0));\n";
    text += "    gl_FragColor = colour;\n}\n";
    return text;
}

void Unpack(std::uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// Widens an n-bit channel by repeating its top bits.
std::uint8_t Widen(unsigned value, int bits) {
    const unsigned v = value << (8 - bits);
    return static_cast<std::uint8_t>(v | (v >> bits));
}

// The dither positions of a 4 x 4 block, 0..15 in the order they light up.
constexpr int kDitherOrder[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
constexpr int kRounded = 16;  // no dither: the nearest value

// An 8-bit channel narrowed to `bits`: rounded, or with dither position d's
// threshold, (53 + 10 d) / 256 of a step. The thresholds keep within a
// fifth of a step's middle, beyond the widening's error: a colour read back
// already of `bits` keeps its value at every position.
unsigned Narrow(std::uint8_t value, int bits, int d = kRounded) {
    const unsigned top = (1u << bits) - 1;
    if (d == kRounded) return (value * top + 127) / 255;
    return (value * top * 256 + static_cast<unsigned>(53 + 10 * d) * 255) / (255 * 256);
}

// Each 8-bit channel narrowed and put in its place in a 16-bit pixel.
struct NarrowTables {
    std::uint16_t red[256];
    std::uint16_t green[256];
    std::uint16_t blue[256];
};

NarrowTables MakeNarrowTables(int redShift, int greenBits, int d) {
    NarrowTables t{};
    for (unsigned v = 0; v < 256; ++v) {
        const auto value = static_cast<std::uint8_t>(v);
        t.red[v] = static_cast<std::uint16_t>(Narrow(value, 5, d) << redShift);
        t.green[v] = static_cast<std::uint16_t>(Narrow(value, greenBits, d) << 5);
        t.blue[v] = static_cast<std::uint16_t>(Narrow(value, 5, d));
    }
    return t;
}

// The tables of dither position d (kRounded: none).
const NarrowTables& NarrowTablesFor(Layout layout, int d = kRounded) {
    const auto make = [](int redShift, int greenBits) {
        std::array<NarrowTables, kRounded + 1> all{};
        for (int i = 0; i <= kRounded; ++i) all[static_cast<std::size_t>(i)] = MakeNarrowTables(redShift, greenBits, i);
        return all;
    };
    static const auto rgb565 = make(11, 6);
    static const auto rgb555 = make(10, 5);
    return (layout == Layout::Rgb565 ? rgb565 : rgb555)[static_cast<std::size_t>(d)];
}

// Each 8-bit channel as a 5-6-5 or 5-5-5 display shows it (narrowed, then
// widened), in its place in a 0x00RRGGBB pixel.
struct WideTables {
    std::uint32_t red[256];
    std::uint32_t green[256];
    std::uint32_t blue[256];
};

const WideTables& WideTablesFor(Layout layout, int d = kRounded) {
    const auto make = [](int greenBits) {
        std::array<WideTables, kRounded + 1> all{};
        for (int i = 0; i <= kRounded; ++i) {
            WideTables& t = all[static_cast<std::size_t>(i)];
            for (unsigned v = 0; v < 256; ++v) {
                const auto value = static_cast<std::uint8_t>(v);
                t.red[v] = std::uint32_t{Widen(Narrow(value, 5, i), 5)} << 16;
                t.green[v] = std::uint32_t{Widen(Narrow(value, greenBits, i), greenBits)} << 8;
                t.blue[v] = Widen(Narrow(value, 5, i), 5);
            }
        }
        return all;
    };
    static const auto rgb565 = make(6);
    static const auto rgb555 = make(5);
    return (layout == Layout::Rgb565Wide ? rgb565 : rgb555)[static_cast<std::size_t>(d)];
}

bool Wide(Layout layout) { return layout == Layout::Rgb565Wide || layout == Layout::Rgb555Wide; }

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

std::uint64_t NewVersion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

// The vertices the stream buffer first holds (64 bytes each).
constexpr std::size_t kFirstVertexCapacity = 16384;
// The draws handed to GL before it is told to draw what it has.
constexpr int kDrawsPerScene = 64;

struct Drawer::Impl {
    host::Host* host = nullptr;
    host::GlContext* context = nullptr;
    Gl gl;
    bool ready = false;
    int width = 0;
    int height = 0;
    // Each colour buffer is a texture with a framebuffer object of its own,
    // which also holds the one depth buffer.
    std::vector<GLuint> framebuffers;
    std::vector<GLuint> colours;
    // Each colour buffer's version: a new number each time its picture may
    // have changed (NewVersion: no number is used twice in the process).
    std::vector<std::uint64_t> versions;
    int selected = 0;
    GLuint depth = 0;
    GLuint vertexShader = 0;
    // A linked program and where its uniforms are.
    struct Program {
        GLuint name = 0;
        GLint texture0 = -1, texture1 = -1, factor = -1, fogColour = -1, alphaReference = -1;
        // The uniform values last set (a program keeps them).
        bool uniformsSet = false;
        std::uint32_t factorValue = 0, fogValue = 0;
        int alphaValue = 0;
    };
    using ProgramKey = std::tuple<ProgramShape, std::string, std::string>;  // shape, combine, discard text
    std::map<ProgramKey, Program> programs;
    const ProgramKey* lastKey = nullptr;  // the key of the last program looked up
    Program* lastProgram = nullptr;
    std::unordered_set<GLuint> textures;     // live texture names handed out
    std::vector<std::uint8_t> rgba;          // the colour buffer's pixels on their way in or out
    // Each texture's level sizes as last given: an image of the same sizes
    // goes into the storage it has.
    std::unordered_map<GLuint, std::vector<std::pair<int, int>>> textureSizes;
    std::vector<std::pair<int, int>> levelSizes;  // an image's level sizes on their way in
    // Draws not yet handed to GL: primitives of one mode under one state,
    // sent in one call when the state or mode changes or before anything
    // else touches the buffers or textures.
    std::vector<GpuVertex> pending;
    GLenum pendingMode = 0;
    DrawState pendingState;
    // The buffer object the draws' vertices stream through: each batch goes
    // after the one before, and a batch that does not fit starts the buffer
    // anew (its old storage orphaned, so no draw waits for another).
    GLuint vertexBuffer = 0;
    std::size_t vertexCapacity = 0;  // in vertices
    std::size_t vertexUsed = 0;
    int drawsSinceFlush = 0;
    // The GL state the last batch left, so that a batch sets only what
    // differs. A call that changes the state by other ways forgets it.
    struct Applied {
        bool known = false;
        bool scissor = false;
        Rect clip;
        bool colourWrite = true;
        bool blend = false;
        Blend source = Blend::One;
        Blend dest = Blend::Zero;
        bool depth = false;
        GLenum depthFunction = 0;
        bool depthWrite = false;
        GLuint program = 0;
        GLuint bound[2] = {0, 0};  // each unit's texture
    } applied;
    // Each texture's filters and addressing as last set (they belong to
    // the texture, whichever unit it is bound to).
    std::map<GLuint, Sampler> textureParameters;

    // Makes the context current for the scope. Another context current
    // before is put back afterwards; with none, ours stays current, so that
    // a frame's calls switch contexts no more (a switch makes the rasteriser
    // finish what it was given).
    class Current {
    public:
        explicit Current(Impl& impl) : impl_(impl), previous_(impl.host->CurrentGlContext()) {
            made_ = previous_ == impl.context || impl.host->MakeGlCurrent(impl.context);
        }
        ~Current() {
            if (made_ && previous_ && previous_ != impl_.context) impl_.host->MakeGlCurrent(previous_);
        }
        bool Made() const { return made_; }

    private:
        Impl& impl_;
        host::GlContext* previous_;
        bool made_ = false;
    };

    void Resize(int w, int h) {
        if (w == width && h == height) return;
        width = w;
        height = h;
        gl.bindRenderbuffer(kRenderbuffer, depth);
        gl.renderbufferStorage(kRenderbuffer, kDepthComponent24, w, h);
        for (std::size_t i = 0; i < colours.size(); ++i) MakeColourBuffer(i, true);
        Forget();
    }

    // Gives colour buffer i storage of the drawer's size, attached with the
    // depth buffer to its framebuffer, and clears it black (and the depth
    // buffer to 1 when asked).
    void MakeColourBuffer(std::size_t i, bool clearDepth) {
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

    // Adds a colour buffer (a texture and its framebuffer).
    void AddColourBuffer() {
        GLuint texture = 0, framebuffer = 0;
        gl.genTextures(1, &texture);
        gl.genFramebuffers(1, &framebuffer);
        colours.push_back(texture);
        framebuffers.push_back(framebuffer);
        versions.push_back(NewVersion());
        if (width > 0 && height > 0) MakeColourBuffer(colours.size() - 1, false);
    }

    GLuint Framebuffer() const { return framebuffers[static_cast<std::size_t>(selected)]; }
    GLuint Colour() const { return colours[static_cast<std::size_t>(selected)]; }
    void Changed() { versions[static_cast<std::size_t>(selected)] = NewVersion(); }

    // The unit holds a texture the drawer made (else it samples white).
    bool Textured(const Sampler& s) const { return s.texture != 0 && Known(s.texture); }

    ProgramShape ShapeOf(const DrawState& state) const {
        ProgramShape shape;
        for (int unit = 0; unit < 2; ++unit) {
            shape.textured[unit] = Textured(state.units[unit]);
            shape.coordinates[unit] = state.units[unit].coordinates == 1 ? 1 : 0;
        }
        shape.fog = state.fog;
        shape.alphaFunction = state.alphaTest ? static_cast<int>(state.alphaFunction) : 7;
        return shape;
    }

    // The program for the state, made on first use; a text that does not
    // compile is remembered as 0 and draws nothing.
    Program& ProgramFor(const DrawState& state) {
        const ProgramShape shape = ShapeOf(state);
        if (lastKey != nullptr && std::get<0>(*lastKey) == shape && std::get<1>(*lastKey) == state.combine &&
            std::get<2>(*lastKey) == state.discardWhen)
            return *lastProgram;
        ProgramKey key{shape, state.combine, state.discardWhen};
        auto found = programs.find(key);
        if (found == programs.end()) found = programs.emplace(std::move(key), Link(state, shape)).first;
        lastKey = &found->first;
        lastProgram = &found->second;
        return found->second;
    }

    Program Link(const DrawState& state, const ProgramShape& shape) {
        Program out;
        const std::string text = FragmentShaderText(state.combine, state.discardWhen, shape);
        const GLuint fragment = Compile(kFragmentShader, text.c_str());
        if (!fragment) return out;
        GLuint program = gl.createProgram();
        gl.attachShader(program, vertexShader);
        gl.attachShader(program, fragment);
        gl.bindAttribLocation(program, 0, "aPosition");
        gl.bindAttribLocation(program, 1, "aDiffuse");
        gl.bindAttribLocation(program, 2, "aSpecular");
        gl.bindAttribLocation(program, 3, "aUv");
        gl.linkProgram(program);
        gl.deleteShader(fragment);
        GLint linked = 0;
        gl.getProgramiv(program, kLinkStatus, &linked);
        if (!linked) {
            gl.deleteProgram(program);
            return out;
        }
        out.name = program;
        out.texture0 = gl.getUniformLocation(program, "uTexture0");
        out.texture1 = gl.getUniformLocation(program, "uTexture1");
        out.factor = gl.getUniformLocation(program, "uFactor");
        out.fogColour = gl.getUniformLocation(program, "uFogColour");
        out.alphaReference = gl.getUniformLocation(program, "uAlphaReference");
        // The samplers read units 0 and 1 for good.
        gl.useProgram(program);
        applied.program = program;
        gl.uniform1i(out.texture0, 0);
        gl.uniform1i(out.texture1, 1);
        return out;
    }

    GLuint Compile(GLenum kind, const char* text) {
        const GLuint shader = gl.createShader(kind);
        gl.shaderSource(shader, 1, &text, nullptr);
        gl.compileShader(shader);
        GLint compiled = 0;
        gl.getShaderiv(shader, kCompileStatus, &compiled);
        if (!compiled) {
            gl.deleteShader(shader);
            return 0;
        }
        return shader;
    }

    bool Known(unsigned texture) const { return textures.count(texture) != 0; }

    // Binds a unit's texture (one the drawer made) with its filters and
    // addressing, each call made only when it changes something.
    void BindUnit(int unit, const Sampler& s) {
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

    void ApplyClip(const Rect& clip) {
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

    // Sets the framebuffer, blending, depth and colour writes for the
    // state, where they differ from what the context has.
    void ApplyFixedState(const DrawState& state) {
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

    // Forgets what the last batch set: a call that sets GL state of its own
    // makes the next batch set everything (no program or texture is named 0).
    void Forget() {
        applied.known = false;
        applied.program = 0;
        applied.bound[0] = applied.bound[1] = 0;
    }

    // Makes the vertex buffer, its storage and the attribute pointers into it.
    void MakeVertexBuffer() {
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

    // Fresh storage of `capacity` vertices for the buffer; draws made from
    // the old storage keep it until they are done.
    void Orphan(std::size_t capacity) {
        vertexCapacity = capacity;
        vertexUsed = 0;
        gl.bufferData(kArrayBuffer, static_cast<std::ptrdiff_t>(capacity * sizeof(GpuVertex)), nullptr, kStreamDraw);
    }

    // Puts the vertices into the buffer; returns the index of the first.
    GLint Stream(const std::vector<GpuVertex>& vertices) {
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

    // Hands the pending draws to GL.
    void Flush() {
        if (pending.empty()) return;
        DrawPending();
        pending.clear();
    }

    void DrawPending() {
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

    GpuVertex ToGpu(const Vertex& v, const DrawState& state) const {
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
};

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

void Drawer::Upload(const MemoryImage& image) {
    Impl& d = *impl_;
    d.Flush();
    if (!d.ready || !image.pixels || image.width <= 0 || image.height <= 0) return;
    Impl::Current current(d);
    if (!current.Made()) return;
    d.Resize(image.width, image.height);
    d.Changed();
    std::vector<std::uint8_t>& rgba = d.rgba;
    rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(image.pixels) + static_cast<std::size_t>(image.pitch) * y;
        std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width; ++x, out += 4) {
            if (image.layout == Layout::Argb8888 || Wide(image.layout)) {
                std::uint32_t p;
                std::memcpy(&p, row + x * 4, 4);
                out[0] = static_cast<std::uint8_t>(p >> 16);
                out[1] = static_cast<std::uint8_t>(p >> 8);
                out[2] = static_cast<std::uint8_t>(p);
                out[3] = image.layout == Layout::Argb8888 ? static_cast<std::uint8_t>(p >> 24) : 0xFF;
                continue;
            }
            std::uint16_t p;
            std::memcpy(&p, row + x * 2, 2);
            if (image.layout == Layout::Rgb565) {
                out[0] = Widen(p >> 11, 5);
                out[1] = Widen((p >> 5) & 0x3F, 6);
            } else {
                out[0] = Widen((p >> 10) & 0x1F, 5);
                out[1] = Widen((p >> 5) & 0x1F, 5);
            }
            out[2] = Widen(p & 0x1F, 5);
            // Opaque: a 16-bit target has no alpha, and dest-alpha blending reads 1.
            out[3] = 0xFF;
        }
    }
    d.Forget();
    d.gl.bindTexture(kTexture2D, d.Colour());
    d.gl.texSubImage2D(kTexture2D, 0, 0, 0, image.width, image.height, kRgba, kUnsignedByte, rgba.data());
}

void Drawer::ReadBack(const MemoryImage& image, int left, int top) {
    Impl& d = *impl_;
    d.Flush();
    if (!d.ready || !image.pixels || image.width <= 0 || image.height <= 0 || left < 0 || top < 0 ||
        left + image.width > d.width || top + image.height > d.height)
        return;
    Impl::Current current(d);
    if (!current.Made()) return;
    std::vector<std::uint8_t>& rgba = d.rgba;
    rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    d.gl.bindFramebuffer(kFramebuffer, d.Framebuffer());
    // Rows are kept top down: the image's top row is GL's row `top`.
    d.gl.readPixels(left, top, image.width, image.height, kRgba, kUnsignedByte, rgba.data());
    for (int y = 0; y < image.height; ++y) {
        auto* row = static_cast<std::uint8_t*>(image.pixels) + static_cast<std::size_t>(image.pitch) * y;
        const std::uint8_t* in = rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
        // The tables of the row's four dither positions, by x on the screen.
        const NarrowTables* narrows[4];
        const WideTables* wides[4];
        for (int i = 0; i < 4; ++i) {
            const int d = image.dither ? kDitherOrder[(top + y) & 3][(left + i) & 3] : kRounded;
            narrows[i] = &NarrowTablesFor(image.layout, d);
            wides[i] = &WideTablesFor(image.layout, d);
        }
        if (Wide(image.layout)) {
            for (int x = 0; x < image.width; ++x, in += 4) {
                const WideTables& wide = *wides[x & 3];
                const std::uint32_t p = wide.red[in[0]] | wide.green[in[1]] | wide.blue[in[2]];
                std::memcpy(row + x * 4, &p, 4);
            }
            continue;
        }
        if (image.layout == Layout::Argb8888) {
            for (int x = 0; x < image.width; ++x, in += 4) {
                const std::uint32_t p = std::uint32_t{in[3]} << 24 | std::uint32_t{in[0]} << 16 |
                                        std::uint32_t{in[1]} << 8 | in[2];
                std::memcpy(row + x * 4, &p, 4);
            }
            continue;
        }
        for (int x = 0; x < image.width; ++x, in += 4) {
            const NarrowTables& narrow = *narrows[x & 3];
            const auto p = static_cast<std::uint16_t>(narrow.red[in[0]] | narrow.green[in[1]] | narrow.blue[in[2]]);
            std::memcpy(row + x * 2, &p, 2);
        }
    }
}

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
