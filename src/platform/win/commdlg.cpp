#include "platform/win/commdlg.h"

namespace win {

BOOL ChooseColorA(CHOOSECOLORA*) { return FALSE; }

LONG_PTR PropertySheetA(const PROPSHEETHEADERA*) { return 0; }

}  // namespace win
