// What the hosts show of the windows: the composed image of a top-level
// window, and BMP files of it. The program's own code never needs these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/gdi.h"

namespace win::layer {

// A picture of 0x00RRGGBB pixels, rows top down.
struct ComposedImage {
    LONG width = 0;
    LONG height = 0;
    RECT client{};  // the window's client area within the picture
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(LONG x, LONG y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The window rectangle of a top-level window as it looks: its own image, then
// its visible child windows and its visible pop-ups (top-level windows it
// owns, directly or through other owned windows) with their children, each
// in z-order from the bottom up, a child clipped to its parents' client
// areas, everything clipped to the window regions (SetWindowRgn) of the
// window drawn and of its parents. Pixels nothing covers are black. False
// (and an empty picture) for a window that does not exist or is no
// top-level window.
bool ComposeWindow(HWND window, ComposedImage* image);

// The picture as a BMP file: 24 bits a pixel, rows bottom up, each padded to
// 4 bytes, 2835 pixels a metre.
std::vector<std::uint8_t> EncodeBmp(const ComposedImage& image);
// Writes that file to a host path; false when it cannot be written.
bool WriteBmp(const std::string& hostPath, const ComposedImage& image);
// Reads a BMP file of 24 or 32 bits a pixel (either row order) into a picture
// (client area: the whole picture); false for anything else.
bool DecodeBmp(const std::vector<std::uint8_t>& bytes, ComposedImage* image);

}  // namespace win::layer
