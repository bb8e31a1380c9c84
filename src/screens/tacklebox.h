// The tackle box: the modeless pop-up in which the angler chooses tackle
// while fishing. One window with three tabs (rod, lure, cast), a close button
// and a page area that shows one page interface at a time; the pages not
// shown are parked (their hotspots out of the list under a parking group).
#pragma once

#include "platform/basetypes.h"
#include "screens/castpage.h"
#include "screens/lurepage.h"
#include "screens/rodpage.h"
#include "screens/tacklelabels.h"

class GSHotspot;
class GSInterface;

// Controls of "TackleBox.gsi".
inline constexpr u32 kTackleBoxWindowId = 26500;
inline constexpr u32 kTackleBoxPageRedrawId = 26501;  // redrawn at every page change
inline constexpr u32 kTackleBoxLureRedrawId = 26502;  // redrawn when the lure or rod changes
inline constexpr u32 kRodTabId = 26503;
inline constexpr u32 kLureTabId = 26504;
inline constexpr u32 kCastTabId = 26505;
inline constexpr u32 kTackleBoxCloseId = 26506;

// Hotspot groups: the window's own controls, the page shown, and the
// parking groups of the hidden page interfaces.
inline constexpr u32 kTackleBoxGroup = 40000;
inline constexpr u32 kTackleBoxPageGroup = 40002;
inline constexpr u32 kParkTrailers = 39994;
inline constexpr u32 kParkLurePage = 39995;
inline constexpr u32 kParkRodPage = 39997;
inline constexpr u32 kParkCastPage = 39998;

// The control panel's buttons of the three pages.
inline constexpr u32 kPanelLureButton = 22017;
inline constexpr u32 kPanelCastButton = 22019;

// The page interfaces, in the order they are built.
enum TacklePage : i32 { kLurePageIndex = 0, kRodPageIndex = 1, kCastPageIndex = 2, kTrailerListIndex = 3 };
inline constexpr i32 kTacklePageCount = 4;

// The box's own state: the tab shown (kept while the box is closed), whether
// it is shown, the page interfaces while it is built (owned when the box
// made them) and the hotspot chains of the parked pages.
struct TackleWindowState {
    u32 currentPage = kLureTabId;
    bool shown = false;
    bool pagesParked = false;
    GSInterface* pages[kTacklePageCount] = {};
    bool pagesOwned = false;
    GSHotspot* parked[kTacklePageCount] = {};
};

// Everything the tackle box and its pages keep for the run.
struct TackleBoxState {
    TackleWindowState box;
    LureCatalogue lureCatalogue;
    LurePageState lurePage;
    RodPageState rodPage;
    CastPageState castPage;
    tackle::LabelState labels;

    // Back to the state at program start. Interfaces and hotspots the box
    // built are forgotten, not freed: the caller has them destroyed.
    void Reset() { *this = TackleBoxState{}; }
};
extern TackleBoxState gTackleBox;

// 1 opens (or brings forward), 0 closes, -1 toggles; whether it is shown after.
bool ToggleTackleBox(i32 mode);
// 'L'/'l' the lure page, 'C'/'c' the cast page, 'R'/'r' the rod page; any
// other value is taken as a tab id. Nothing while the angler is busy.
void OpenTackleBoxAt(i32 key);
void ShowTackleBox();
void HideTackleBox();
// Shows the page of a tab (0: the current page again).
void SelectTackleBoxPage(u32 tabId);
u32 TackleBoxHandler(u32 controlId, u32 arg);

bool TackleBoxShown();
// Whether the box's window control exists (the box is built).
bool TackleBoxBuilt();
// The tab of the page shown (kept while the box is closed).
u32 CurrentTackleBoxPage();
// The page interface (null while the box is closed).
GSInterface* TackleBoxPage(TacklePage page);

// The three focus handlers' key callbacks over a key code and the focus id:
// the id that gets the focus, or 0 to leave the key alone.
u32 TackleBoxTopTabsKey(u32 key, u32 focusId);
u32 TackleBoxPageKey(u32 key, u32 focusId);
