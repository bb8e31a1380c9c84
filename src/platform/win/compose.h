// The window manager's side of the host seam (platform/host/host.h): the
// picture it hands the host (the main window composed, or the visible
// DirectDraw surface), screenshots, and the input sink it registers. The
// program's own code never needs these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/win/types.h"

namespace win::layer {

// Registers the window manager with the hosts: its input sink (keys,
// characters, mouse, activation and close go to the window manager) and its
// frame source (ComposeFrame). The message pump does this the first time it
// asks the host for input; calling it again is harmless.
void ConnectHost();

// The window the hosts show: the top-most visible top-level window that has
// no owner (the program's main window); null when there is none.
HWND HostWindow();

// The visible full-screen image, as 0x00RRGGBB pixels, rows top down, and a
// source of it: the DirectDraw stand-in (above this layer) installs its
// capture of the primary surface when a DirectDraw object is first created.
struct PrimaryImage {
    // Asked by the caller: the pixels only of an exclusive image (a windowed
    // primary is shown through its windows, and converting it is wasted).
    bool exclusiveOnly = false;
    DWORD width = 0;
    DWORD height = 0;
    bool exclusive = false;  // the full-screen exclusive level is held
    std::vector<std::uint32_t> pixels;
};
using PrimaryImageSource = bool (*)(PrimaryImage* image);
void SetPrimaryImageSource(PrimaryImageSource source);  // null: none
// A 3D board that drives the display while its window is open (the Glide
// stand-in): while its source answers true with an exclusive image, that
// image is the picture, before DirectDraw's.
void SetBoardImageSource(PrimaryImageSource source);  // null: none

// The picture of the moment: the visible DirectDraw surface while the
// full-screen exclusive level is held and the primary surface lives (at the
// screen's origin), else the host window's client area with its children and
// its pop-ups composed (platform/win/gdi_layer.h). With it the window's text
// and the cursor (an IDC_ number, a program cursor's number as
// win::layer::ProgramCursorId gives it, the arrow for any other handle; 0
// when hidden or none). False when there is nothing to show (the frame's
// pixels are then left unspecified). The memory of the frame's pixels holds
// the new picture, so a frame kept from one call to the next allocates none.
bool ComposeFrame(host::Frame* frame);
// Hands the picture of the moment to the host in use (host::Host::Present);
// false when there was nothing to show. The pump calls it after each frame.
bool PresentToHost();

// Presents, then writes the picture the host holds (read back from the
// display with a host that has one; the last one kept with the headless
// host) to a BMP file at a host path: 24 bits a pixel, bottom-up rows. False
// when the host holds no picture or the file cannot be written.
bool SaveScreenshot(const std::string& hostPath);

}  // namespace win::layer
