// Screens, dialogs and pop-up interfaces: what the main window asks of them.
#pragma once

#include "platform/basetypes.h"

// The number of modal dialog interfaces open now (0 none).
i32 ModalDialogDepth();
// Hides (0) or shows (another show command) the interface windows over the
// 3D view and draws them on it again.
void ShowInterfaceWindows(i32 show);
// The screen palette through the gamma to the display buffer and the loop.
void ReapplyScreenPalette();
