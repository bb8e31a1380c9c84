// Interfaces: a screen or panel as a set of interface buttons (applib/ibutton.h)
// read from an interface file, drawn from the frames of one animation and
// registered as hotspots under one group number, the interface id. Each load
// takes the last interface id plus 100; unloading (or renumbering) the most
// recent interface gives its number back.
//
// ".gsi" file (a tagged-chunk file, little-endian):
//   "ITF:"  either "GS" and the header, or the header in the sub-chunk
//           "ITF:INF:". Header: u16 version (2004 and above refused); the
//           animation file name, NUL-terminated, at most 300 bytes; u16
//           button count.
//   Below version 2000: count x u16 (skipped), then per button its u16 type
//   and record. From 2000: each button (u16 type and record) is the next
//   "ITF:BTN:" sub-chunk.
#pragma once

#include "applib/buffer.h"
#include "applib/ibutton.h"
#include "platform/basetypes.h"

class GSAnim;
class GSFile;

inline constexpr char GSI_CHUNK[] = "ITF:";
inline constexpr char GSI_INFO_CHUNK[] = "ITF:INF:";
inline constexpr char GSI_BUTTON_CHUNK[] = "ITF:BTN:";
inline constexpr u32 GSI_ANIM_NAME_SIZE = 300;

// Load flags.
inline constexpr u32 GSI_LOAD_AT_ORIGIN_1 = 1;  // implies GSI_LOAD_AT_ORIGIN
inline constexpr u32 GSI_LOAD_AT_ORIGIN = 2;    // buttons move so that the box starts at 0, 0

class GSInterface {
public:
    // Every field zero.
    GSInterface();
    GSInterface(const GSInterface&) = delete;
    GSInterface& operator=(const GSInterface&) = delete;
    virtual ~GSInterface();

    // ---- virtual operations, in slot order -------------------------------------------
    // 0: makes a button of the type (0-6) from the file; any other type:
    // last error 11, a failure report and null.
    virtual GSIButton* CreateButton(u32 type, GSFile* file);
    // 1: "Gearset: ..." names of the types 0-6, null for others.
    virtual const char* ButtonTypeName(u32 type);
    // 2: the name, "\r\n" and an editor's paragraph; null for other types.
    virtual const char* ButtonTypeHelp(u32 type);

    // Reads the interface file: the new interface id, or 0 (last error 2 for
    // a missing chunk or a bad header, 12 for a version too new, 11 for an
    // unknown button type). A failed load leaves nothing behind: its buttons
    // are removed and deleted, the animation released and the id given back.
    u32 Load(const char* name, u32 flags);
    // Removes and deletes the buttons, releases the animation, gives the id
    // back when it is the last one handed out; every field becomes 0.
    void Unload();
    // Every button gets Move(dx, dy, 1); nothing for 0, 0.
    void Move(i32 dx, i32 dy);
    // Gives the buffer to the interface and to every hotspot of its group.
    void SetBuffer(GSBuffer* buffer);
    // Regroups the buttons under a new id; the old id (0 changes nothing).
    u32 SetId(u32 newId);

    // ---- fields, in order --------------------------------------------------------------
    u32 id;            // the hotspot group of its buttons; 0 when nothing is loaded
    u32 reserved;
    GSBuffer* buffer;
    GSAnim* anim;
    i32 x;             // bounding box of the buttons
    i32 y;
    i32 width;
    i32 height;
};

// One entry of a LayoutButtons table; the table ends with id 0.
struct GSButtonLayout {
    u32 id;
    u32 flags;
};
inline constexpr u32 GSLAYOUT_MOVE_X = 1;
inline constexpr u32 GSLAYOUT_MOVE_Y = 2;
inline constexpr u32 GSLAYOUT_GROW_W = 4;
inline constexpr u32 GSLAYOUT_GROW_H = 8;
inline constexpr u32 GSLAYOUT_HALF = 16;   // by half the amounts

// Moves and grows the buttons of the table by dx, dy as their flags say.
void LayoutButtons(const GSButtonLayout* table, i32 dx, i32 dy);

// The interface of a button (id), or of the first button of a group (id 0).
GSInterface* GetButtonInterface(u32 id, u32 group);

// ---- buttons by id ---------------------------------------------------------------------
// A registered interface button (hotspot flag 0x100), else null.
GSIButton* FindButton(u32 id);
// Redraws what lies beneath the button's drawn frame (the hotspots of its
// group and buffer after it in the list that overlap it).
void RedrawButton(u32 id);
// The hotspot rectangle, or with a tag and animation the current frame's
// rectangle moved by the position and image offset; false without a button
// or interface.
bool GetButtonRect(u32 id, GSRect* rect);
GSAnim* GetButtonAnim(u32 id);
i32 GetButtonFirstFrame(u32 id);
// Current frame minus the first.
i32 GetButtonFrameOffset(u32 id);
// The old tag (0 without a button).
u32 SetButtonTag(u32 id, u32 tag);
// Absolute frame, or relative to the tag's first frame; the old value.
i32 SetButtonFrame(u32 id, i32 frame);
i32 SetButtonFrameOffset(u32 id, i32 offset);
void SetButtonState(u32 id, u32 on);

// The last interface id, as the library's dialogs read it (installed into
// the application's hook when the first interface loads).
u32 GetLastInterfaceId();
