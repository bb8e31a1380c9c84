// Controls of the hosts (platform/host/host.h) that start-up code, the
// library's pump and tests use: choosing and starting the host, presenting
// the windows to it, and screenshots. The program's own code never needs
// these.
//
// Choosing the host. The SDL2 host runs when there is a display: the
// environment variable DISPLAY or WAYLAND_DISPLAY is set (not empty) and SDL
// starts its video. The headless host runs otherwise, and whenever it is
// asked for:
//   - the command-line option "--headless" of the executable (TakeHostOptions
//     takes it out of the arguments before the program sees them), or
//   - the environment variable KOVRA3D_HEADLESS set to anything but "" or "0".
// When SDL cannot start its video although a display is named, a line says
// so on stderr and the headless host runs.
#pragma once

#include <functional>
#include <string>

#include "platform/host/host.h"
#include "platform/win/types.h"

namespace win::layer {

struct HostOptions {
    bool headless = false;  // "--headless"
};

// Takes the hosts' own options ("--headless") out of argv (argv[0], the
// program, stays; the rest keep their order; argv[*argc] becomes null).
HostOptions TakeHostOptions(int* argc, char** argv);

enum class HostKind { Headless, Sdl };

// The rules above. `videoStarts` is asked only when a display is named and
// nothing asks for the headless host; it says whether SDL's video started.
HostKind ChooseHost(const HostOptions& options, const std::function<bool()>& videoStarts);

// Chooses the host, starts it and installs it (host::Install), and makes the
// layer the hosts' frame source. Starting again first stops the host running.
HostKind StartHost(const HostOptions& options);
// Stops the SDL2 host (its window closes, SDL quits); the headless host is
// the host afterwards.
void StopHost();
// The SDL2 host while it runs, else null.
host::Host* RunningSdlHost();

// The window the hosts show: the top-most visible top-level window that has
// no owner (the program's main window); null when there is none.
HWND HostWindow();

// The picture of the moment: the visible DirectDraw surface while the
// full-screen exclusive level is held and the primary surface lives (at the
// screen's origin), else the host window's client area with its children and
// its pop-ups composed (platform/win/gdi_layer.h). With it the window's text
// and the cursor (an IDC_ number, a program cursor's number as
// win::layer::ProgramCursorId gives it, the arrow for any other handle; 0
// when hidden or none). False when there is nothing to show.
bool ComposeFrame(host::Frame* frame);
// Hands the picture of the moment to the host in use (host::Host::Present);
// false when there was nothing to show. The pump calls it after each frame.
bool PresentToHost();

// Presents, then writes the picture the host holds (read back from the
// display with the SDL2 host; the last one kept with the headless host) to
// a BMP file at a host path: 24 bits a pixel, bottom-up rows. False when the
// host holds no picture or the file cannot be written.
bool SaveScreenshot(const std::string& hostPath);

}  // namespace win::layer
