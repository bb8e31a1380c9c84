// Tool tips and context help.
#pragma once

// Shows a tip once the mouse has rested on a control, hides it after a while.
void UpdateToolTips();
// Destroys the tip window and its buffer.
void HideToolTip();
