// The headless host as window-system tests start from: installed, on the
// virtual clock at `start`, a 640x480x16 display, no input script, and an
// empty window manager.
#pragma once

#include "platform/basetypes.h"
#include "platform/host/host_headless.h"
#include "platform/win/user_layer.h"

inline void ResetHeadlessHost(u32 start) {
    win::host::Install(nullptr);
    win::host::Headless().SetVirtual(true);
    win::host::Headless().SetTime(start);
    win::host::Headless().SetDisplayMode(win::host::Host::DisplayMode{640, 480, 16});
    win::host::Headless().SetInputScript(nullptr);
    win::layer::ResetWindowManager();
}
