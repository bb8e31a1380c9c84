// The edit button (interface button type 4): a rectangle of an interface
// whose text entry is done by a real "Edit" child window laid over it. The
// window is made on first use, kept in step with the button (position, size,
// visibility, enabled state), its focus and key traffic are routed into the
// hotspot scheme, its colours painted by the library, and its text copied
// back into the owner's buffer on every change.
//
// Record after the button record: below version 2000, 18 skipped bytes;
// 2000 to 2002: i16 style (sign-extended), u32 text colour, u32 background
// colour; from 2003: u32 style, u32 text colour, u32 background colour.
#pragma once

#include "applib/ibutton.h"
#include "platform/basetypes.h"
#include "platform/win/user.h"

// The window property holding the edit control's previous procedure.
inline constexpr char GSEDIT_PROC_PROPERTY[] = "GearsetDefaultEditProc";

class GSIEditButton : public GSIButton {
public:
    // The button constructor, own fields cleared, then the record when a file
    // is given.
    GSIEditButton(GSInterface* iface, u32 type, GSFile* file);

    void Draw() override;                                     // 0
    u32 HandleEvent(u32 flags) override;                      // 1
    ~GSIEditButton() override;                                // 3: destroys the window
    void Move(i32 dx, i32 dy, i32 keepImage) override;        // 4
    void Resize(i32 dw, i32 dh, i32 keepImage) override;      // 5
    void Enable(i32 value) override;                          // 7
    i32 GetClassInfo(GSButtonClassInfo* info) override;       // 8
    bool Save(GSFile* file) override;                         // 9

    // Makes the edit window when there is none and the button has a buffer.
    void CreateEditControl();

    // The on-state word of the button serves as "creation tried".
    bool CreationTried() const { return on != 0; }

    // ---- fields after the button's, in order ------------------------------------------
    win::HWND editWindow;  // null until created or after it was destroyed
    char* text;            // the owner's buffer mirrored by the window; null = none
    u32 style;             // window and edit style bits of the edit window
    i32 textSize;          // size of the text buffer in bytes
    u32 textColour;        // palette index, or 0x10000 | RGB555
    u32 backColour;
};

// Sets both colours of an edit button (by id), invalidates its window and
// asks for a redraw.
void SetEditButtonColors(u32 id, u32 textColour, u32 backColour);

// The edit window's procedure.
win::LRESULT GearsetDefaultEditProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// The edit buttons' part of WM_COMMAND and WM_CTLCOLOREDIT, which the parent
// window procedure and the library dialogs hand it first (WM_CTLCOLOREDIT: a
// non-zero result is the brush to answer with).
win::LRESULT EditButtonMessageHook(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// The property page for an interface editor, on a property sheet page whose
// lParam is the edit button. It shows the two colours as swatches (owner-drawn
// buttons with a small buffer each) and in edits (a palette index as "%d", an
// RGB555 colour with its GSCOLOR_RGB flag as "0x%04x"), the style as
// "0x%08x" and a check box per offered style bit. The fields take a decimal
// number or "0x" and hexadecimal digits; a check box flips its bit in the
// style field; a swatch's command opens the colour chooser on its colour,
// whose choice is written back (RGB555 for a buffer of 2 bytes a pixel, else
// the nearest palette index). PSN_APPLY sets the colours
// (SetEditButtonColors), makes the edit window anew when the style changed
// (only when there was one) and sets hotspot flag GSHS_NEW.
win::LONG_PTR EditButtonPropertyDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                                           win::LPARAM lParam);
// The page's dialog template, registered under the class name
// (GSEDIT_PAGE_TEMPLATE); GetClassInfo registers it.
void RegisterEditButtonPageTemplate();
inline constexpr char GSEDIT_PAGE_TEMPLATE[] = "GSIEditButton";
// Control ids of the page.
inline constexpr int GSEDIT_PAGE_TEXT_SWATCH = 10500;
inline constexpr int GSEDIT_PAGE_TEXT_COLOUR = 10501;
inline constexpr int GSEDIT_PAGE_BACK_SWATCH = 10502;
inline constexpr int GSEDIT_PAGE_BACK_COLOUR = 10503;
inline constexpr int GSEDIT_PAGE_STYLE = 10504;
// Check boxes for password, right aligned, centred, multi-line, upper case,
// lower case, read only and border, in this order.
inline constexpr int GSEDIT_PAGE_STYLE_FIRST = 10510;
inline constexpr int GSEDIT_PAGE_STYLE_BITS = 8;

