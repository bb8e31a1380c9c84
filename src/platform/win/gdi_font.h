// Logical fonts of the layer's GDI over FreeType (see gdi.h for the face map
// and the size rules). For the layer's own use and for tests.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/gdi_objects.h"

namespace win::gdi {

// One rendered character: the black box, its origin (top left, relative to
// the pen on the base line, y upward), the advance, and rows of stride bytes
// (1 bit per pixel, bit 7 leftmost, or one byte 0..64 per pixel).
struct GlyphImage {
    UINT width = 1;
    UINT height = 1;
    LONG originX = 0;
    LONG originY = 0;
    LONG advance = 0;
    std::size_t stride = 0;
    bool empty = true;  // no ink: no bytes
    std::vector<u8> bits;
};

// The file a logical font is drawn from (before the missing-file fallback).
std::string FontFileFor(const LOGFONTA& font);
// The directory of the DejaVu files.
const char* FontDirectory();

class Font final : public Object {
public:
    explicit Font(const LOGFONTA& logical);
    ~Font() override;

    const LOGFONTA& Logical() const { return logical_; }
    // Opens the file and sets the size on first use; false when no file can
    // be opened.
    bool Realize();
    // After Realize.
    const TEXTMETRICA& Metrics() const { return metrics_; }
    // The full record with its names appended (otmSize bytes).
    std::vector<u8> OutlineRecord();
    // Renders a character of code page 1252; false when FreeType fails.
    bool Render(u8 character, bool gray, GlyphImage& out);
    // The 1-bit image of a character, kept after the first use (null on failure).
    const GlyphImage* Mono(u8 character);
    LONG Advance(u8 character);
    // The file in use after Realize.
    const std::string& FilePath() const { return path_; }

private:
    struct Face;
    LOGFONTA logical_;
    std::unique_ptr<Face> face_;
    bool tried_ = false;
    std::string path_;
    TEXTMETRICA metrics_{};
    std::array<std::unique_ptr<GlyphImage>, 256> mono_;
};

// The font of a DC, realized; null when it cannot be.
Font* RealizedFont(Dc* dc);

}  // namespace win::gdi
