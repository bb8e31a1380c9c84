// The program-wide modal message box: a wrapped message, up to three text
// buttons and an optional check box in the look of "Generic.gsv", built at
// run time to fit its text and run by the modal-dialog runner under the name
// "Generic.". One box at a time.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"
#include "app/gamehooks.h"

class GSPalette;
class ProgInterface;

// The box's interface and hotspot group, and its controls.
inline constexpr u32 kGenericBoxId = 1000998;  // also the frame
inline constexpr u32 kGenericButton1Id = 1000999;
inline constexpr u32 kGenericButton2Id = 1001000;
inline constexpr u32 kGenericButton3Id = 1001001;
inline constexpr u32 kGenericCheckBoxId = 1001002;
inline constexpr u32 kGenericKeyboardId = 1001003;

// Or'ed into the result when the check box was ticked at the end.
inline constexpr i32 kGenericTicked = 0x100000;
// Texts 1..999 of "Generic.gst" are 2000000 plus the number.
inline constexpr u32 kGenericTextBase = 2000000;
inline constexpr u32 kGenericTextFirstId = 2000001;
// The click sound of the box's controls.
inline constexpr i32 kGenericClickSound = 3001;

// Whether a box's result is the first button ("yes"), the check-box bit
// ignored: a box ended by Esc (918273645) or one that could not open (-1)
// never is.
inline bool GenericAnsweredFirst(i32 result) { return (result & ~kGenericTicked) == 1; }

// Text ids: 0 no text, 1..999 a text of "Generic.gst", 1000 and up any
// loaded text. 1 for button 1, 0 button 2, 2 button 3, -1 for a box without
// buttons that was clicked, or'ed with kGenericTicked when the check box was
// ticked; -1 when the resources fail to load, the message is missing or a
// box is open already; 918273645 when Esc ended a box whose Esc pressed no button.
i32 ShowGenericMessage(i32 message, i32 button1, i32 button2, i32 button3, i32 checkBox);
// The same with texts (null: no such button; no check box without a label).
// Button 3 needs buttons 1 and 2; given without them it is dropped.
i32 ShowGenericMessageText(const char* message, const char* button1, const char* button2, const char* button3,
                           const char* checkBox);
// The box as a screen asks it: the game's own runs the box above; a test
// hands its own to the screen that asks.
class GenericMessages {
public:
    virtual ~GenericMessages() = default;
    virtual i32 Show(i32 message, i32 button1, i32 button2, i32 button3, i32 checkBox) const;
    // With texts, without a check box.
    virtual i32 ShowText(const char* message, const char* button1, const char* button2, const char* button3) const;
};
const GenericMessages& GameGenericMessages();
// Dismisses the open box from outside by pressing the first of button 2,
// button 3, button 1 that exists and is not disabled; nothing when none is open.
void CloseGenericMessage();
// Whether a box is open.
bool GenericMessageOpen();
// The open box's texts: 0 the message, 1 to 3 the buttons, 4 the check-box
// label; null for one it lacks and when no box is open.
const char* GenericMessageText(i32 index);
// The text of the id (below 1000: of "Generic.gst"), loading the resources
// first; null when there is none.
const char* GetGenericText(i32 id);
// Opens "Generic.gsv" and loads, once, the bitmap table, the font, the
// palette and the text table; true when the bitmaps, font and palette are there.
bool LoadGenericResources();
// The box's interface for the open box's texts (the caller owns it), or null
// when no box is being opened.
ProgInterface* BuildGenericMessageInterface();
// The palette of "Generic.pal" (not owned), or null before it is loaded.
const GSPalette* GenericPalette();

// ---- layout -----------------------------------------------------------------------------------
// What the layout needs of the texts, measured in the box's font.
struct GenericMeasures {
    i32 textWidth = 0;   // the message laid out at the wrap width: its width and height
    i32 textHeight = 0;
    bool button[3] = {false, false, false};  // which buttons exist (button 3 only with 1 and 2)
    i32 buttonTextWidth[3] = {0, 0, 0};
    bool checkBox = false;  // a label is given
    i32 checkTextWidth = 0;
    i32 checkTextHeight = 0;
    i32 tickWidth = 0;      // width of the unticked bitmap; 0 when it is missing
    bool hasFont = true;
    i32 fontHeight = 0;     // the font's largest glyph height
};
// The rectangles of the box, frame at 0, 0; a missing control's is all zero.
struct GenericLayout {
    i32 areaWidth = 0;  // the text area
    i32 areaHeight = 0;
    GSRect frame{};
    GSRect button[3]{};
    GSRect checkBox{};
};
GenericLayout LayOutGenericBox(const GenericMeasures& m);
// The width the message wraps at: 4 x IntSqrt(W x H x 8 / 20) for its one-line
// width W and line height H.
i32 GenericWrapWidth(i32 lineWidth, i32 lineHeight);

// Back to the state at program start (tests): the resources dropped, no box open.
void ResetGenericMessageForTesting();
