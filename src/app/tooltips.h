// Tool tips and context help: the framed tip shown once the mouse has rested
// on a control, the tip texts of "ToolTips.gst", and the help topic that F1
// opens for the screen that is up.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/types.h"

class GS3DBuffer;

// Tool tips are shown (the preference "ToolTips"; the menu toggles it).
extern bool gToolTipsEnabled;

// The tip texts' table and where their pairs go.
inline constexpr char TOOLTIP_TEXT_FILE[] = "ToolTips.gst";
inline constexpr char TOOLTIP_FONT_FILE[] = "ToolTips.gsf";
inline constexpr char TOOLTIP_FRAME_FILE[] = "MenuBar.gsb";
inline constexpr u32 TOOLTIP_TEXT_FIRST_ID = 90000;
inline constexpr u32 TOOLTIP_NAME_DOMAIN = 9000;  // name table domain: tip text by tip text id
inline constexpr u32 TOOLTIP_FRAME_ENTRY = 11;    // first of the nine frame bitmaps
// Milliseconds the mouse rests on a control before its tip shows, and that
// the tip then stays.
inline constexpr u32 TOOLTIP_ARM_MS = 750;
inline constexpr u32 TOOLTIP_SHOW_MS = 8000;
// Controls of this id and above never show a tip.
inline constexpr u32 TOOLTIP_NO_TIP_FROM = 35000;
// The virtual-key code of the context help key (F1).
inline constexpr u32 TOOLTIP_HELP_KEY = 112;

// The per-frame step (from both program loops' Update): F1 opens the help
// topic of the screen that is up; with tips on, the tip of the control under
// the mouse shows after TOOLTIP_ARM_MS and goes after TOOLTIP_SHOW_MS or when
// the mouse leaves the control.
void UpdateToolTips();
// Destroys the tip window and deletes its buffer; nothing when none is open.
void HideToolTip();

// Splits one text of the tip table: five digits, a blank and the tip, or six
// digits, any separator and the tip. True with the control id and the tip (a
// pointer into text); false, outputs untouched, for a null text, one not
// opening with digits in either form, one that ends before its tip, or id 0
// (no control has it).
bool ParseToolTipText(const char* text, u32* controlId, const char** tip);

// Loads the tip table (a ".gst" file, null: TOOLTIP_TEXT_FILE) with first id
// TOOLTIP_TEXT_FIRST_ID and adds each tip to the name table domain
// TOOLTIP_NAME_DOMAIN under its control id (a second tip for the same id is
// dropped). The number of tips added; -1 when the table cannot be loaded.
// The table stays loaded until ResetToolTipsForTesting.
i32 LoadToolTipTexts(const char* name);

// The id a control's tip text is kept under: fishing-panel controls
// 24000..24049 follow the game mode, the network role and the tournament's
// last day; the standings controls 25500..25549 their final form; any other
// control its own id.
u32 ToolTipTextId(u32 controlId);

// The help topic F1 opens for the controls now registered: the first present
// control of the topic table chooses; 0 when none is present.
i32 ContextHelpTopic();

// What the tips hold now (tests and diagnostics).
struct ToolTipStatus {
    u32 trackedId;       // the control under the mouse being timed; 0 none
    u32 textId;          // its tip text id
    bool armed;          // the tip shows once the wait is over
    u32 hoverStart;      // multimedia milliseconds of the hover start (or of the tip's showing)
    i32 hoverX, hoverY;  // the mouse in the control's buffer
    win::HWND window;    // the open tip's window, or null
    GS3DBuffer* buffer;  // its buffer (owned by the tips), or null
    i32 boxWidth;        // the text box: (4s + 2) x the wrapped text's height
    i32 boxHeight;
};
ToolTipStatus GetToolTipStatus();

// Hides the tip, forgets the hover, releases the font, frame bitmaps and
// tip table and empties the tip name domain (tests).
void ResetToolTipsForTesting();
