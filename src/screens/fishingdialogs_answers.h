// What the screens close when fishing stops: the fishing dialogs, and every
// window of the water.
#pragma once

#include "platform/basetypes.h"

namespace screens {

void CloseFishingDialogs();
// The screens' windows of the water closed as fishing stops in the mode
// (fishing::StopMode): for the menus and the standings the clock, the
// conditions, the tackle box and the live well; always the depth sounder,
// the fishing dialogs, the navigation map and the control panel.
void CloseWaterScreens(i32 mode);

}  // namespace screens
