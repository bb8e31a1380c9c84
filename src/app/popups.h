// Pop-up windows over the game area: their titles, the placement remembered
// per title in [PopupInfo] and in saved games, the stacking rule that keeps
// dialogs on top, and dragging a pop-up by its handle control or its caption.
#pragma once

#include "applib/hotspot.h"
#include "platform/basetypes.h"
#include "platform/win/user.h"

class StreamIO;

// The settings section of the placement records.
inline constexpr char kPopupInfoSection[] = "PopupInfo";

// The id and group of the hotspot that drags a pop-up.
inline constexpr u32 kPopupDragHotspotId = 5;

// Longest key or value a saved game may hand to the settings file, in bytes
// (the NUL not counted); longer ones are skipped.
inline constexpr u32 kPopupChunkStringMax = 63;
// The bytes the reader takes for one string of the saved-game chunk, its
// NUL included.
inline constexpr u32 kPopupChunkStringBytes = kPopupChunkStringMax + 1;

// The controls whose windows (the seven panels) stay above the game area.
inline constexpr u32 kPopupPanelIds[7] = {27900, 14000, 15000, 16000, 25000, 24000, 25700};

// The lowest row the program's menu bar covers in the main window: its
// measured height, or the bottom of its strip's window when that is lower
// (0 without a menu bar).
i32 MenuBarBottom();

// Takes a dialog or pop-up window (a child of the main window) into the
// placement and dragging, unless it has a title already: the name without
// its extension becomes its "Title" (and its text when it has none), its
// procedure is wrapped, and with a group (0: none) the group's control of
// the lowest id becomes its drag handle. Then its placement is restored.
// Nothing for a null window or a name that leaves an empty title.
void SubclassPopup(const char* name, win::HWND window, u32 group);
// Gives the window its own procedure back and drops its title and drag
// handle; with forget its [PopupInfo] record is deleted too. Nothing for a
// window without a title.
void UnsubclassPopup(win::HWND window, bool forget);

// Puts the window at the place its record holds for the current layout
// (clamped into the main window's client area) and saves it when it moved.
// Null: every child window of the main window. A record stored as a
// built-in default is converted to main-window coordinates on the way.
void RestorePopupPlacement(win::HWND window);
// Records the window's position (main-window client coordinates) as its
// last one and, unless the main window is re-laying itself out, as its
// place in the current layout. Null: every child of the main window.
void SavePopupPlacement(win::HWND window);

// The built-in default record of a title ("x1,y1,x2,y2,x3,y3,1", names
// compared without case), or null when it has none.
const char* PopupDefaultPlacement(const char* title);

// Starts dragging the window (a child of the main window) with the mouse:
// the cursor is confined to the client area below the menu bar (not in full
// screen), an open menu pop-up is closed and the drag hotspot becomes the
// active one until the left button is released.
void BeginPopupDrag(win::HWND window);

// The hotspot that follows the mouse while a pop-up is dragged (id and group
// kPopupDragHotspotId). One instance exists; BeginPopupDrag registers it.
class PopupHotspot : public GSHotspot {
public:
    PopupHotspot();
    // Button down: moves the window to cursor + offset, 0x100. Released:
    // unregisters itself, frees the cursor and saves the placement; 0.
    u32 HandleEvent(u32 flags) override;

    win::HWND window = nullptr;  // the dragged window, null when idle
    i32 offsetX = 0;             // window top-left (main-window client) minus cursor (screen)
    i32 offsetY = 0;
};
extern PopupHotspot gPopupHotspot;

// The stacking rule, applied to a request that puts the window (a child of
// the main window) at the top: dialogs stay above everything, deeper
// dialogs above shallower ones, the seven panels above the game area, and a
// window that is no dialog keeps its place while a dialog is open. For the
// game area the other pop-ups go below the new insert-after window in one
// batch. Any other request is left alone.
void ApplyPopupZOrder(win::HWND window, win::WINDOWPOS* request);

// The saved-game chunk: a u16 count, then per [PopupInfo] key the key and
// its value as NUL-terminated strings. Entries with a key or value longer
// than kPopupChunkStringMax are left out. False when the stream failed.
bool WritePopupPlacements(StreamIO* file);
// Reads the chunk from the stream, which holds `available` bytes of it from
// its position on. Entries whose key is not of [A-Za-z0-9_.] or whose value
// is not of digits, '-' and ',' (or either is empty or longer than
// kPopupChunkStringMax) are skipped; the others go to [PopupInfo] and every
// pop-up is placed again. A string is read up to its NUL or
// kPopupChunkStringBytes bytes, whichever comes first. False, writing
// nothing, when the count cannot fit in what is available or the chunk ends
// early.
bool ReadPopupPlacements(StreamIO* file, u32 available);
