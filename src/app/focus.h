// Keyboard focus: the screens' key handlers (TabProcess, one global list in
// priority order) and the interface frame step that moves the focus and
// presses the focused control on Enter or Esc.
#pragma once

#include "platform/basetypes.h"

// A screen's key handler. It serves the controls firstId..lastId (lastId 0:
// the single control firstId), or with firstId 0 the interface (hotspot
// group) interfaceId, or with both 0 every frame. Its callback answers -1 to
// swallow the key for this frame, 0 or the focused id to pass it on, or the
// id of the control that gets the focus.
class TabProcess {
public:
    using Callback = i32 (*)();

    // Fills the fields and enters the list before every handler of equal or
    // lower priority (the newest of equal priority is asked first).
    TabProcess(Callback callback, i32 priority, u32 interfaceId, u32 firstId, u32 lastId);
    TabProcess(const TabProcess&) = delete;
    TabProcess& operator=(const TabProcess&) = delete;
    // Leaves the list (a handler not in it is ignored).
    virtual ~TabProcess();

    TabProcess* next = nullptr;
    i32 priority;
    u32 interfaceId;
    u32 firstId;
    u32 lastId;
    Callback callback;
};

// The head of the handler list (null when empty), highest priority first.
TabProcess* TabProcessList();

// The per-frame step of the front-end and dialog loops: joystick, network
// and chat upkeep, the handlers, the Esc walk between interface windows, the
// library's focus engine and the Enter or Esc press on the focus.
void UpdateInterfaceFrame();
