// The control panel's hover push buttons (pro tip, live well, depth sounder,
// navigation, attractant): an animation while the mouse rests on one, the
// pressed picture while the left button is down over it, the click on release,
// and the rollover sound once each time the mouse comes over a button.
#pragma once

#include "platform/basetypes.h"

class GSHotspot;

namespace screens {

// The help topic a right click on the pro-tip button opens.
inline constexpr i32 kProTipHelpTopic = 40;
inline constexpr i32 kHoverPressSound = 3001;
inline constexpr i32 kAttractantPressSound = 3198;

// The event routine of a hover push button (event flags: bit 0 = mouse over).
// Frames: the first at rest, first + 1 .. first + count - 2 the hover cycle,
// the last pressed. While the button holds the mouse, the mouse is judged
// over it in the button's own buffer, wherever the pass found it. Returns
// 0x200 on a completed click and has 0x100 while the button holds the mouse.
u32 HoverPushButtonEvent(GSHotspot* hotspot, u32 flags);

// The rollover sound of the strip's controls: a control showing one of its
// hover frames (hovering) plays it once and becomes the last hovered one; a
// control back at its rest frame (atRest) stops being it.
void RolloverSound(u32 id, bool hovering, bool atRest);

// The aim button's event routine: while the cast marker is being placed its
// hover frames cycle and it holds the mouse; when placing ends the hold ends;
// otherwise it is a hover push button.
u32 AimButtonEvent(GSHotspot* hotspot, u32 flags);

// The hover push buttons of the strip, and the aim button, get the routines above.
void SetHoverPushButtonRoutines();

}  // namespace screens
