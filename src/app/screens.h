// Screens and modal dialogs: the state of the running modal dialogs.
#pragma once

#include "platform/basetypes.h"

// DialogResult while the running modal dialog has no result yet.
inline constexpr i32 DIALOG_RESULT_PENDING = 918273645;

// The number of open modal dialogs (0 when none).
extern i32 DialogDepth;
// The running modal dialog's result (DIALOG_RESULT_PENDING while pending).
extern i32 DialogResult;
