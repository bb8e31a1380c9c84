// The program menu: what the main window asks of it.
#pragma once

// Whether the program menu bar exists (it adds its height to the layout).
bool ProgramMenuExists();
// Refreshes the display-device items' check and grey states.
void RefreshDisplayDeviceItems();
// Refreshes the OpenGL device's item; whether that device is usable now.
bool UpdateOpenGLItem();
