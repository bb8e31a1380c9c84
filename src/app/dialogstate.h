// The modal dialogs' nesting and result: set by the screens' dialogs
// (RunDialogInterface, EndDialogInterface in app/screens.h), read by the
// loops, the window procedure, the focus, the pop-ups and the joystick.
#pragma once

#include "platform/basetypes.h"

// DialogResult while the running modal dialog has no result yet.
inline constexpr i32 DIALOG_RESULT_PENDING = 918273645;

// The number of open modal dialogs (0 when none).
extern i32 DialogDepth;
// The running modal dialog's result (DIALOG_RESULT_PENDING while pending).
extern i32 DialogResult;
// The dialog depth EndDialogInterface last set the result at: the dialog
// loop tells a result left by a nested dialog that closed from one the
// running dialog gave itself after that.
extern i32 DialogResultDepth;
