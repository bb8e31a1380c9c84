// Keyboard focus and the interface frame step.
#pragma once

// The interface frame step: moves the keyboard focus and hands this frame's
// keys to the screens' handlers.
void UpdateInterfaceFrame();
