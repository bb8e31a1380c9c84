// Tool tips and context help.
#pragma once

// Tool tips are shown (the preference "ToolTips"; the menu toggles it).
extern bool gToolTipsEnabled;
// Shows a tip once the mouse has rested on a control, hides it after a while.
void UpdateToolTips();
// Destroys the tip window and its buffer.
void HideToolTip();
