// What the drawer's own files share (platform/gldraw/gldraw*.cpp): the
// vertex as the shaders take it, what a fragment program is made for, and
// the drawer's state behind Drawer. Callers use gldraw.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/gldraw/gldraw.h"
#include "platform/gldraw/gldraw_gl.h"
#include "platform/host/host.h"

namespace win::gldraw {

// The vertex as the shaders take it: clip position, colours 0..1, coordinates.
struct GpuVertex {
    float position[4];
    float diffuse[4];
    float specular[4];
    float uv[4];
};
static_assert(sizeof(GpuVertex) == 16 * sizeof(float));

// The vertex shader every program links (gldraw_programs.cpp).
extern const char* const kVertexShaderText;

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

// A colour 0xAARRGGBB as four channels 0..1, red first.
void Unpack(std::uint32_t argb, float out[4]);

// A number no colour buffer version of the process had before.
std::uint64_t NewVersion();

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
    // The programs are looked up by views of the state's texts: a draw
    // copies none.
    using ProgramView = std::tuple<const ProgramShape&, std::string_view, std::string_view>;
    struct ProgramLess {
        using is_transparent = void;
        static ProgramView View(const ProgramKey& k) { return {std::get<0>(k), std::get<1>(k), std::get<2>(k)}; }
        static ProgramView View(const ProgramView& v) { return v; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            return View(a) < View(b);
        }
    };
    std::map<ProgramKey, Program, ProgramLess> programs;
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

    void Resize(int w, int h);

    // Gives colour buffer i storage of the drawer's size, attached with the
    // depth buffer to its framebuffer, and clears it black (and the depth
    // buffer to 1 when asked).
    void MakeColourBuffer(std::size_t i, bool clearDepth);

    // Adds a colour buffer (a texture and its framebuffer).
    void AddColourBuffer();

    GLuint Framebuffer() const { return framebuffers[static_cast<std::size_t>(selected)]; }
    GLuint Colour() const { return colours[static_cast<std::size_t>(selected)]; }
    void Changed() { versions[static_cast<std::size_t>(selected)] = NewVersion(); }

    // The unit holds a texture the drawer made (else it samples white).
    bool Textured(const Sampler& s) const { return s.texture != 0 && Known(s.texture); }

    ProgramShape ShapeOf(const DrawState& state) const;

    // The program for the state, made on first use; a text that does not
    // compile is remembered as 0 and draws nothing.
    Program& ProgramFor(const DrawState& state);

    Program Link(const DrawState& state, const ProgramShape& shape);

    GLuint Compile(GLenum kind, const char* text);

    bool Known(unsigned texture) const { return textures.count(texture) != 0; }

    // Binds a unit's texture (one the drawer made) with its filters and
    // addressing, each call made only when it changes something.
    void BindUnit(int unit, const Sampler& s);

    void ApplyClip(const Rect& clip);

    // Sets the framebuffer, blending, depth and colour writes for the
    // state, where they differ from what the context has.
    void ApplyFixedState(const DrawState& state);

    // Forgets what the last batch set: a call that sets GL state of its own
    // makes the next batch set everything (no program or texture is named 0).
    void Forget();

    // Makes the vertex buffer, its storage and the attribute pointers into it.
    void MakeVertexBuffer();

    // Fresh storage of `capacity` vertices for the buffer; draws made from
    // the old storage keep it until they are done.
    void Orphan(std::size_t capacity);

    // Puts the vertices into the buffer; returns the index of the first.
    GLint Stream(const std::vector<GpuVertex>& vertices);

    // Hands the pending draws to GL.
    void Flush();

    void DrawPending();

    GpuVertex ToGpu(const Vertex& v, const DrawState& state) const;
};

}  // namespace win::gldraw
