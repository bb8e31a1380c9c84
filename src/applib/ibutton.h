// Interface buttons: the hotspots a screen loads from its interface file
// (".gsi", applib/interface.h). A button shows the frames of one tag of its
// interface's animation, drawn at its position plus an image offset, and
// reacts to the mouse by its type: push, animating push, toggle, edit (a
// Windows edit control, applib/editbutton.h), auto-repeat push and rollover
// push. Further types (the game's list boxes, scroll bars and drawn text
// entry) derive from GSIButton and are made by the game's interface class.
//
// Button record (after the u16 type, little-endian; by interface version):
//   u16 id; u32 hotspot flags (>= 2001); i16 cursor; i16 x, y; u16 width,
//   height; u16 tab word (>= 2002); 2 skipped bytes (1103 .. 1999); u16 tag;
//   i16 image offset x, y (>= 1102; earlier the offset is minus the
//   position); i16 on state (>= 2000); then the fields of the button class.
#pragma once

#include "applib/hotspot.h"
#include "platform/basetypes.h"
#include "platform/win/user.h"

class GSInterface;
class GSAnim;
class GSFile;
class GSIButton;

// Button types (the hotspot's type word).
inline constexpr u32 GSIBTN_USER = 0;
inline constexpr u32 GSIBTN_PUSH = 1;
inline constexpr u32 GSIBTN_ANIMATING = 2;   // push button with hotspot flag 1
inline constexpr u32 GSIBTN_TOGGLE = 3;
inline constexpr u32 GSIBTN_EDIT = 4;
inline constexpr u32 GSIBTN_AUTOREPEAT = 5;
inline constexpr u32 GSIBTN_ROLLOVER = 6;    // push button with hotspot flag 1
inline constexpr u32 GSIBTN_LIBRARY_TYPES = 7;
// Types the game's interface class makes (its own slot 0).
inline constexpr u32 GSIBTN_LISTBOX = 65;
inline constexpr u32 GSIBTN_SCROLLBAR = 66;
inline constexpr u32 GSIBTN_TEXTENTRY = 67;

// Interface file versions.
inline constexpr u32 GSI_VERSION_OFFSETS = 1102;   // image offsets stored
inline constexpr u32 GSI_VERSION_PADDED = 1103;    // 2 skipped bytes before the tag (up to 1999)
inline constexpr u32 GSI_VERSION_CHUNKED = 2000;   // buttons in "ITF:BTN:" chunks, on state stored
inline constexpr u32 GSI_VERSION_FLAGS = 2001;     // hotspot flags stored
inline constexpr u32 GSI_VERSION_TABWORD = 2002;   // tab word stored
inline constexpr u32 GSI_VERSION_SAVED = 2003;     // what Save writes (every field)
inline constexpr u32 GSI_VERSION_REFUSED = 2004;   // this and above are refused

// The record GSIButton::Save writes (the newest layout), in bytes.
inline constexpr u32 GSI_BUTTON_RECORD_SIZE = 26;

// ---- library globals -----------------------------------------------------------------------
// The version of the interface file being read; the button constructors read it.
extern u16 gInterfaceVersion;
// The most recently handed out interface id (0 at start; each load adds 100).
extern u32 gLastInterfaceId;
inline constexpr u32 GSI_ID_STEP = 100;
// Set when a push or rollover button was released inside while it was
// active; shared by every push button of type 1 and 6.
extern u32 gPressedInside;
// The sound a rollover button plays when the pointer moves onto it (and a
// list box when its hovered row changes): the one program-wide id, which the
// game's start-up sets from its "RolloverSound" setting.
inline constexpr i32 GSI_DEFAULT_ROLLOVER_SOUND = 3006;
extern i32 RolloverSoundId;

// What an interface editor learns of a button class (GetClassInfo).
struct GSButtonClassInfo {
    const char* name;        // class name; also the name of its page's dialog template
    const char* title;       // page title
    win::DLGPROC pageProc;   // the property-page procedure
    GSIButton* button;
};

// ---- the button --------------------------------------------------------------------------
class GSIButton : public GSHotspot {
public:
    // All fields zero, redraw count 1, drawn frame -1, type word = type; then
    // the record is read from the file (when one is given) in the layout of
    // gInterfaceVersion. With an interface animation the tag gives the first
    // frame and the frame count, and the current frame is the tag's last
    // frame when the on state is set, else its first.
    GSIButton(GSInterface* iface, u32 type, GSFile* file);

    // ---- virtual operations, in slot order -------------------------------------------
    void Draw() override;                       // 0
    u32 HandleEvent(u32 flags) override;        // 1
    u32 Notify(u32 flags) override;             // 2
    ~GSIButton() override;                      // 3
    virtual void Move(i32 dx, i32 dy, i32 keepImage);          // 4
    virtual void Resize(i32 dw, i32 dh, i32 keepImage);        // 5 (keepImage has no effect)
    // The animation's rectangle of a frame (0: the tag's first frame) into
    // rect, or into the button's own rectangle when rect is null; false
    // without an interface animation or for a frame out of range.
    virtual bool GetFrameRect(i32 frame, GSRect* rect);        // 6
    virtual void Enable(i32 value);                            // 7 (nothing here)
    virtual i32 GetClassInfo(GSButtonClassInfo* info);         // 8 (0: no editor page)
    // Writes the newest record layout (26 bytes); false when the write failed.
    virtual bool Save(GSFile* file);                           // 9

    // on state = (on != 0); the frame goes to the tag's last (on) or first
    // (off) frame; a changed frame asks for a redraw.
    void SetState(u32 on);

    // The tag's last frame (first + count - 1; the first frame with no frames).
    u32 LastFrame() const;

    // ---- fields after the hotspot's, in order ------------------------------------------
    GSInterface* iface;   // set by the loader
    u32 tag;              // animation tag whose frames it shows (0 = none)
    u32 firstFrame;       // first frame of the tag in the animation
    u32 frameCount;       // frames in the tag
    i32 drawnFrame;       // frame last drawn; -1 after a background redraw
    u32 currentFrame;     // absolute frame number
    i32 imageX;           // where the frame is drawn relative to the position
    i32 imageY;
    u32 on;               // on state (toggle buttons)
};

// What a scroll bar scrolls: a button whose content is shown from a first
// row or line (the list box, the drawn text entry). The scroll bar finds its
// target by id and reaches it only through these calls.
class GSScrollTarget {
public:
    virtual ~GSScrollTarget() = default;
    // The row (line) count, the rows of a page and the first row shown (a
    // null pointer is skipped); false, writing nothing, when there is nothing
    // to scroll.
    virtual bool GetScrollState(i32* count, i32* pageRows, i32* top) = 0;
    // Shows the content from that row (line) on and asks for a redraw.
    virtual void SetScrollTop(i32 top) = 0;
};

// Type 0: the plain interface button.
class GSIUserButton : public GSIButton {
public:
    GSIUserButton(GSInterface* iface, u32 type, GSFile* file) : GSIButton(iface, type, file) {}
};

// Types 1, 2, 5 and 6 (2 and 6 set hotspot flag 1).
class GSIPushButton : public GSIButton {
public:
    GSIPushButton(GSInterface* iface, u32 type, GSFile* file);
    u32 HandleEvent(u32 flags) override;
    i32 GetClassInfo(GSButtonClassInfo* info) override;

private:
    u32 HandlePush(u32 flags, bool inside);
    u32 HandleAnimating(u32 flags, bool inside);
    u32 HandleAutoRepeat(u32 flags, bool inside);
    u32 HandleRollover(u32 flags, bool inside);
};

// Type 3.
class GSIToggleButton : public GSIButton {
public:
    GSIToggleButton(GSInterface* iface, u32 type, GSFile* file) : GSIButton(iface, type, file) {}
    u32 HandleEvent(u32 flags) override;
};

// The push buttons' property page for an interface editor, on a property
// sheet page whose lParam is the button: radio buttons 10400-10403 for types
// 1, 2, 5 and 6, the button's own checked when it opens. Any command marks
// the page changed (PSM_CHANGED to the sheet); PSN_APPLY of a changed page
// stores the checked type, sets hotspot flag GSHS_TRACK for types 2 and 6
// (clears it for 1 and 5) and sets GSHS_NEW.
win::LONG_PTR PushButtonPropertyDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                                           win::LPARAM lParam);
inline constexpr int GSI_PUSH_RADIO_FIRST = 10400;
// The page's dialog template, registered under the class name
// (GSI_PUSH_PAGE_TEMPLATE); GetClassInfo registers it.
void RegisterPushButtonPageTemplate();
inline constexpr char GSI_PUSH_PAGE_TEMPLATE[] = "GSIPushButton";

// A little-endian 32-bit field of a button record from the file (not null);
// 0 when the file ends.
u32 ReadLong(GSFile* file);

// Back to the state at program start (tests): interface version, last
// interface id, pressed-inside flag and rollover sound.
void ResetInterfaceGlobals();
