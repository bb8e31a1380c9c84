// A drawer of pre-transformed vertices on an off-screen OpenGL context of the
// host, reading back 16- or 32-bit pixels: the rasteriser under the
// Direct3D and Glide stand-ins. It knows nothing of either API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace win::host {
class Host;
class GlContext;
}  // namespace win::host

namespace win::gldraw {

// A vertex in screen pixels (x right, y down), depth 0..1, the reciprocal
// of its w (perspective-correct interpolation; <= 0 or not finite counts
// as 1), colours 0xAARRGGBB and two texture coordinate pairs.
struct Vertex {
    float x = 0;
    float y = 0;
    float z = 0;
    float rhw = 1;
    std::uint32_t diffuse = 0xFFFFFFFFu;
    std::uint32_t specular = 0xFF000000u;  // alpha: the fog factor (255: no fog)
    float u0 = 0;
    float v0 = 0;
    float u1 = 0;
    float v1 = 0;
};

enum class Primitive { Points, Lines, LineStrip, Triangles, TriangleStrip, TriangleFan };
enum class Blend {
    Zero,
    One,
    SourceColour,
    InverseSourceColour,
    SourceAlpha,
    InverseSourceAlpha,
    DestAlpha,
    InverseDestAlpha,
    DestColour,
    InverseDestColour
};
enum class Compare { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
// Which triangles are dropped, by their winding as seen on screen (y down).
enum class Cull { None, Clockwise, CounterClockwise };
enum class Filter { Point, Linear };
enum class MipFilter { None, Point, Linear };
enum class Address { Wrap, Clamp, Mirror };

// One texture unit: the texture (0: none, which samples as opaque white),
// its filters and addressing, and which coordinate pair it reads (0 or 1).
struct Sampler {
    unsigned texture = 0;
    Filter magnify = Filter::Point;
    Filter minify = Filter::Point;
    MipFilter mip = MipFilter::None;
    Address addressU = Address::Wrap;
    Address addressV = Address::Wrap;
    int coordinates = 0;
};

// A pixel rectangle, right and bottom excluded.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Everything a draw depends on besides its vertices.
struct DrawState {
    bool blend = false;
    Blend source = Blend::One;
    Blend dest = Blend::Zero;
    bool alphaTest = false;
    Compare alphaFunction = Compare::Always;
    int alphaReference = 0;  // 0..255, compared with the fragment's alpha in 0..255
    bool depthTest = false;
    Compare depthFunction = Compare::LessEqual;
    bool depthWrite = false;
    bool colourWrite = true;  // false: the colour buffer is left alone (depth still written)
    Cull cull = Cull::None;
    bool flat = false;  // each primitive takes its first vertex's colours (fans: the one after the hub)
    bool fog = false;   // colour = lerp(fogColour, colour, specular alpha / 255)
    std::uint32_t fogColour = 0;
    std::uint32_t factor = 0xFFFFFFFFu;  // the constant colour the combine reads as `factor`
    bool perspective = true;             // false: interpolation ignores rhw
    // false: a pixel at x covers [x - 0.5, x + 0.5) (integer centres);
    // true: it covers [x, x + 1) (OpenGL's half-integer centres).
    bool halfPixelCentres = false;
    Sampler units[2];
    // GLSL 1.20 statements, the body of
    //   vec4 Combine(vec4 diffuse, vec4 specular, vec4 tex0, vec4 tex1, vec4 factor)
    // with colours in 0..1; empty: "return diffuse * tex0;". Programs are
    // cached by their text.
    std::string combine;
    // A GLSL boolean expression over `tex0` and `tex1` (the sampled texels);
    // fragments for which it holds are not drawn. Empty: none dropped.
    std::string discardWhen;
    // Pixels outside are left alone; an empty rectangle means the whole image.
    Rect clip;
};

// The pixel layouts of memory images: 5-6-5, x-5-5-5 (the top bit is written
// 0), 8-8-8-8 (alpha in the top byte), and 0x00RRGGBB holding 5-6-5 or 5-5-5
// colours (each channel narrowed to its 5 or 6 bits and widened again by
// repeating its top bits: the picture of a 16-bit image as a display shows
// it).
enum class Layout { Rgb565, Rgb555, Argb8888, Rgb565Wide, Rgb555Wide };

// A memory image the caller owns; pitch in bytes (may exceed the row).
struct MemoryImage {
    void* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    Layout layout = Layout::Rgb565;
    // The 16-bit layouts narrowed through a 4 x 4 ordered dither, as a card
    // with dithering on writes its pixels, instead of rounded; a picture
    // already of 16-bit colours reads back as it was.
    bool dither = false;
};

// One mip level: width x height pixels 0xAARRGGBB, rows top down.
struct TextureLevel {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// One off-screen context with a colour and a depth buffer of the image size.
// A call that needs the context makes it current; another context current
// before is put back afterwards, so a program's own OpenGL is not
// disturbed, and with none current the drawer's stays current for the next
// call. Draws are gathered while their state (culling, flat shading and
// pixel centres aside, which are applied to the vertices) and primitive kind
// stay the same, and go to OpenGL in one call before a draw of another
// state and before any other call; every few dozen such calls OpenGL is
// told to draw what it holds (glFlush), so that its rasteriser's memory for
// gathered work stays small. Calls come from one thread. When the
// host makes no contexts, Ready() is false and every call does nothing.
class Drawer {
public:
    Drawer();
    ~Drawer();
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    bool Ready() const;

    // The drawer holds `count` colour buffers (1 at first, 1..kMaxColourBuffers)
    // of the image size, with one depth buffer between them; draws, clears,
    // uploads and read-backs go to the one selected (0 at first). Selecting
    // another moves no pixels: each buffer keeps its picture. Buffers beyond
    // a smaller count go; new ones start black.
    static constexpr int kMaxColourBuffers = 4;
    void SetColourBuffers(int count);
    void SelectColourBuffer(int index);
    int SelectedColourBuffer() const;
    // Colour buffer `index`'s version: it changes whenever the buffer's
    // picture may have changed (a draw, clear, upload or new size), so a
    // picture read back at one version holds until the version changes.
    // 0 for no such buffer.
    std::uint64_t Version(int index) const;

    // Makes the colour buffers the image's size (keeping nothing of the old
    // when the size changes; depth then reads 1) and copies the image into the
    // selected one (16-bit channels widened by repeating their top bits: 0x1F
    // -> 0xFF).
    void Upload(const MemoryImage& image);
    // Copies the selected colour buffer's rectangle of the image's size at
    // (left, top), which must lie inside the buffer, into the image; each
    // 8-bit channel narrows to n bits rounding to nearest (v * (2^n - 1) +
    // 127) / 255, so that widening and narrowing again gives the same value.
    void ReadBack(const MemoryImage& image, int left = 0, int top = 0);
    // Clears the rectangles (clipped to the buffer) to colour 0xAARRGGBB
    // and/or depth z (0..1).
    void Clear(const std::vector<Rect>& rects, bool colour, std::uint32_t argb, bool depth, float z);

    // Texture names for DrawState::units; 0 is never handed out.
    unsigned CreateTexture();
    // Replaces the texture's image: level 0 first, each further level half
    // the size of the one before (at least 1). An image of the sizes the
    // texture has goes into the storage it has.
    void SetTextureImage(unsigned texture, const std::vector<TextureLevel>& levels);
    void DeleteTexture(unsigned texture);

    // Draws `count` vertices as the primitive; counts that leave a partial
    // primitive drop it.
    void Draw(Primitive primitive, const Vertex* vertices, std::size_t count, const DrawState& state);

    int Width() const;
    int Height() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace win::gldraw
