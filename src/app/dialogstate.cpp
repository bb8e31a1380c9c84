// The modal dialogs' nesting and result.
#include "app/dialogstate.h"

i32 DialogDepth = 0;
i32 DialogResult = DIALOG_RESULT_PENDING;
i32 DialogResultDepth = 0;
