// Screens, dialogs and pop-up interfaces: the state of the running modal
// dialogs and what the main window asks of the interface windows.
#pragma once

#include "platform/basetypes.h"

// DialogResult while the running modal dialog has no result yet.
inline constexpr i32 DIALOG_RESULT_PENDING = 918273645;

// The number of open modal dialogs (0 when none).
extern i32 DialogDepth;
// The running modal dialog's result (DIALOG_RESULT_PENDING while pending).
extern i32 DialogResult;

// Hides (0) or shows (another show command) the interface windows over the
// 3D view and draws them on it again.
void ShowInterfaceWindows(i32 show);
// The screen palette through the gamma to the display buffer and the loop.
void ReapplyScreenPalette();
