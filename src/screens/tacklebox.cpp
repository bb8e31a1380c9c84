// The tackle box window, its tabs and the parking of its page interfaces.
#include "screens/tacklebox.h"

#include "app/focus.h"
#include "app/gamehooks.h"
#include "app/popups.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/scrollbar.h"
#include "base/gsfile.h"
#include "fishing/caster.h"
#include "fishing/lurecatalog.h"
#include "fishing/pole.h"
#include "platform/win/user.h"
#include "screens/castpage.h"
#include "screens/lurepage.h"
#include "screens/rodpage.h"
#include "screens/screenhelpers.h"
#include "screens/simpanel.h"
#include "screens/simpanel_screen.h"
#include "screens/tacklelabels.h"

// Runs the tackle box popup, one window with three tabs over four page interfaces that are loaded
// together. The controls of the tabs not selected are taken out of the hotspot list and kept as
// parked chains. ShowTackleBox builds the window and its pages, SelectTackleBoxPage swaps chains
// and tells the pages to show or hide, and TackleBoxHandler takes tab clicks and the close
// control. They share gBox, which holds the pages, the chains and the current tab. Closing must
// put the chains back and delete the pages before the popup itself goes.
TackleBoxState gTackleBox;

namespace {

const u32 kTabIds[3] = {kRodTabId, kLureTabId, kCastTabId};
// Indexed by TacklePage, like kParkGroups and the handler list in ShowTackleBox; the three must
// keep the same order.
const char* const kPageFiles[kTacklePageCount] = {"LureSelect.gsi", "RodSelect.gsi", "CastSelect.gsi",
                                                  "TrailerSelect.gsi"};
const char* const kTables[4] = {"LureSelectPics.gsb", "TrailerSelectPics.gsb", "CastSelectInfo.gsb",
                                "RodSelectRods.gsb"};
constexpr u32 kTableLoadFlags = 0x101;

// The box's part of its state.
TackleWindowState& gBox = gTackleBox.box;

constexpr u32 kParkGroups[kTacklePageCount] = {kParkLurePage, kParkRodPage, kParkCastPage, kParkTrailers};

// The page interfaces of a tab: the lure page brings the trailer list.
bool PageOfTab(u32 tab, TacklePage page) {
    switch (page) {
    case kLurePageIndex:
    case kTrailerListIndex: return tab == kLureTabId;
    case kRodPageIndex: return tab == kRodTabId;
    case kCastPageIndex: return tab == kCastTabId;
    }
    return false;
}

void CallShow(u32 tab, bool shown) {
    if (tab == kLureTabId)
        ShowLurePage(shown);
    else if (tab == kRodTabId)
        ShowRodPage(shown);
    else if (tab == kCastTabId)
        ShowCastPage(shown);
}

void Park(TacklePage page) {
    if (gBox.pages[page] == nullptr) return;
    // Finds the controls by group, so the page must already carry its park group;
    // SelectTackleBoxPage sets it just before.
    GSHotspot* chain = RemoveHotspots(0, kParkGroups[page]);
    if (chain == nullptr) return;
    // Keep what was parked before (nothing, normally) at the chain's end.
    GSHotspot* tail = chain;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = gBox.parked[page];
    gBox.parked[page] = chain;
}

void Unpark(TacklePage page) {
    // The whole chain goes back in one call. The pointer is then cleared so that the same controls
    // cannot be added twice.
    if (gBox.parked[page] != nullptr) AddHotspot(gBox.parked[page]);
    gBox.parked[page] = nullptr;
}

// Puts every parked chain back and forgets the page interfaces.
void ClosePages() {
    for (i32 p = 0; p < kTacklePageCount; ++p) {
        // The current tab's controls are already in the list; only the other tabs have chains to
        // return. This happens before the pages are deleted, while the chains are still known.
        if (!PageOfTab(gBox.currentPage, static_cast<TacklePage>(p))) Unpark(static_cast<TacklePage>(p));
        gBox.parked[p] = nullptr;
    }
    gBox.pagesParked = false;
    // Let the handlers unload the pages' text tables before the pages go.
    LurePageHandler(kInterfaceClosingId, 0);
    RodPageHandler(kInterfaceClosingId, 0);
    LurePageClosed();
    RodPageClosed();
    // Pages are deleted only if ShowTackleBox loaded them; the pointers are cleared in either
    // case.
    if (gBox.pagesOwned) {
        for (GSInterface*& page : gBox.pages) {
            delete page;
            page = nullptr;
        }
    }
    for (GSInterface*& page : gBox.pages) page = nullptr;
    gBox.pagesOwned = false;
    tackle::ForgetLabels();
}

void ClearShown() {
    gBox.shown = false;
    CheckCommandItem(CommandId::kTackleBox, false);
}

// ---- focus handlers ----------------------------------------------------------------------

i32 TopTabsCallback() { return static_cast<i32>(TackleBoxTopTabsKey(gInput.keyCode, gHotspots.focusId)); }
i32 PageCallback() { return static_cast<i32>(TackleBoxPageKey(gInput.keyCode, gHotspots.focusId)); }

TabProcess gTopTabs(TopTabsCallback, 1, kTackleBoxGroup, 0, 0);
TabProcess gTrailerTabs(TopTabsCallback, 1, 0, 26650, 26672);
TabProcess gPageTabs(PageCallback, 1, kTackleBoxPageGroup, 0, 0);

// ---- the window's controls ---------------------------------------------------------------

u32 DragEvent(GSHotspot* control, u32 flags) {
    const bool hover = (flags & GSEV_INSIDE) != 0;
    // A drag starts only on a fresh left press while no other control is active, so pressing a
    // button on the window does not move it.
    if (gHotspots.active == nullptr && hover && (gInput.left & GSBUTTON_PRESSED) != 0 && control->buffer != nullptr)
        BeginPopupDrag(control->buffer->GetWindow());
    return hover ? GSEV_CONSUMED : 0;
}

void InitTackleBoxWindow(ProgInterface* iface, const char*) {
    SetRolloverCallbacks(kTabIds, 3);
    iface->SetId(kTackleBoxGroup);
    HookControl(kTackleBoxWindowId, nullptr, DragEvent);
    SetHotspotFlags(GSHS_ESCAPE, kTackleBoxCloseId, 0);
    // The window stays hidden while its pages load; ShowTackleBox shows it once they are
    // initialised.
    if (GSHotspot* window = FindHotspot(kTackleBoxWindowId, 0))
        if (window->buffer != nullptr && window->buffer->GetWindow() != nullptr)
            win::ShowWindow(window->buffer->GetWindow(), win::SW_HIDE);
}

// The lure button also serves when no tab has been chosen.
u32 ClosePanelButton() {
    if (gBox.currentPage == kRodTabId) return kPanelRodButton;
    if (gBox.currentPage == kCastTabId) return kPanelCastButton;
    return kPanelLureButton;
}

}  // namespace

// ---- opening and closing -----------------------------------------------------------------

bool TackleBoxShown() { return gBox.shown; }
// Built asks whether the window's control exists, while shown is a flag that ShowTackleBox sets
// only at the end of its work.
bool TackleBoxBuilt() { return FindButton(kTackleBoxWindowId) != nullptr; }
u32 CurrentTackleBoxPage() { return gBox.currentPage; }
GSInterface* TackleBoxPage(TacklePage page) { return gBox.pages[page]; }

void ShowTackleBox() {
    // An open box is raised, not built again. Setting the current page to 0 gets past the same-tab
    // exit in SelectTackleBoxPage, so the page is shown afresh.
    if (FindHotspot(kTackleBoxWindowId, 0) != nullptr) {
        BringControlWindowToTop(kTackleBoxWindowId);
        const u32 page = gBox.currentPage;
        gBox.currentPage = 0;
        SelectTackleBoxPage(page);
        return;
    }
    gBox.pagesParked = false;
    OpenVolume("TackleBox.gsv", 1);
    GSBitmapTable* tables[4] = {};
    // The picture tables are loaded ahead of the interfaces and held until the first page is up.
    // They are released below even if the window did not open.
    for (i32 i = 0; i < 4; ++i) tables[i] = LoadBitmapTable(kTables[i], kTableLoadFlags);
    OpenPopupInterface("TackleBox.gsi", TackleBoxHandler, InitTackleBoxWindow, nullptr);
    GSHotspot* window = FindHotspot(kTackleBoxWindowId, 0);
    if (window != nullptr) {
        // The pages are loaded with the window's buffer as the current one, and the previous
        // buffer is restored right after.
        GSBuffer* previous = GSBuffer::SetCurrent(window->buffer);
        const InterfaceHandler handlers[kTacklePageCount] = {LurePageHandler, RodPageHandler, CastPageHandler,
                                                             LurePageHandler};
        for (i32 p = 0; p < kTacklePageCount; ++p) {
            gBox.pages[p] = LoadInterface(kPageFiles[p], 0, handlers[p]);
            if (gBox.pages[p] != nullptr) gBox.pages[p]->Move(-17, -48);
        }
        // From here ClosePages is responsible for deleting the four interfaces.
        gBox.pagesOwned = true;
        GSBuffer::SetCurrent(previous);
        InitLurePage();
        InitRodPage();
        InitCastPage();
        for (u32 group : {kTackleBoxGroup, 40001u, kTackleBoxPageGroup}) SetHotspotRedraw(1, 0, group);
        if (window->buffer != nullptr && window->buffer->GetWindow() != nullptr)
            win::ShowWindow(window->buffer->GetWindow(), win::SW_SHOW);
        // Tab 0 asks for the remembered tab, which OpenTackleBoxAt may have set just before.
        SelectTackleBoxPage(0);
        gBox.shown = true;
        CheckCommandItem(CommandId::kTackleBox, true);
    }
    for (GSBitmapTable* t : tables)
        if (t != nullptr) t->Remove();
}

void HideTackleBox() {
    // Goes through the handler so that the pages and the popup close in the same order as after a
    // click on the close control.
    if (FindButton(kTackleBoxCloseId) != nullptr) TackleBoxHandler(kTackleBoxCloseId, 0);
    ClearShown();
}

bool ToggleTackleBox(i32 mode) {
    // Mode 1 opens, -1 toggles and other values hide. The result is the state afterwards.
    const bool open = mode == 1 || (mode == -1 && !gBox.shown);
    if (open)
        ShowTackleBox();
    else
        HideTackleBox();
    return gBox.shown;
}

void OpenTackleBoxAt(i32 key) {
    if (tackle::AnglerBusy()) return;
    // The key may be a letter in either case or a tab's control id, which passes through
    // unchanged.
    u32 tab = static_cast<u32>(key);
    if (key == 'L' || key == 'l') tab = kLureTabId;
    if (key == 'C' || key == 'c') tab = kCastTabId;
    if (key == 'R' || key == 'r') tab = kRodTabId;
    if (TackleBoxBuilt()) {
        BringControlWindowToTop(kTackleBoxWindowId);
        SelectTackleBoxPage(tab);
    } else {
        // The tab must be set before ShowTackleBox, which selects whatever is remembered here.
        gBox.currentPage = tab;
        ShowTackleBox();
    }
}

void SelectTackleBoxPage(u32 tabId) {
    // Choosing the current tab again does nothing; callers that want a refresh clear the current
    // page first.
    if (tabId == gBox.currentPage) return;
    const u32 page = tabId != 0 ? tabId : gBox.currentPage;
    SetTabButtons(kTabIds, 3, page);
    if (GSIButton* b = FindButton(kTackleBoxPageRedrawId)) AskRedraw(b);
    // Without a window only the tab buttons have changed; the current page is left as it was.
    if (!TackleBoxBuilt()) return;

    // The page on show carries the common page group, so each page gets its own park group back
    // before Park looks for it.
    for (i32 p = 0; p < kTacklePageCount; ++p)
        if (gBox.pages[p] != nullptr) gBox.pages[p]->SetId(kParkGroups[p]);
    // After the first selection only the outgoing tab has controls in the list. Going from lure to
    // rod parks the lure page and the trailer list, hides the lure page, then returns the rod
    // chain.
    if (gBox.pagesParked) {
        for (i32 p = 0; p < kTacklePageCount; ++p)
            if (PageOfTab(gBox.currentPage, static_cast<TacklePage>(p))) Park(static_cast<TacklePage>(p));
        CallShow(gBox.currentPage, false);
    } else {
        // On the first selection all four pages are still in the list, so all are parked and the
        // chosen ones are fetched back below.
        for (TacklePage p : {kTrailerListIndex, kLurePageIndex, kRodPageIndex, kCastPageIndex}) Park(p);
        gBox.pagesParked = true;
    }

    // Changed only now, because the parking above needs the old tab.
    gBox.currentPage = page;
    for (i32 p = 0; p < kTacklePageCount; ++p)
        if (PageOfTab(page, static_cast<TacklePage>(p))) Unpark(static_cast<TacklePage>(p));
    // The lure tab has two pages, but only the lure page takes the common group; the trailer list
    // keeps its own.
    const TacklePage shown = page == kRodTabId ? kRodPageIndex : page == kCastTabId ? kCastPageIndex : kLurePageIndex;
    if (gBox.pages[shown] != nullptr) gBox.pages[shown]->SetId(kTackleBoxPageGroup);
    CallShow(page, true);
    SetHotspotRedraw(1, 0, kTackleBoxGroup);
    SetHotspotRedraw(1, 0, kTackleBoxPageGroup);
}

u32 TackleBoxHandler(u32 controlId, u32 arg) {
    // While the angler is busy every command is ignored, tab clicks and closing included.
    if (tackle::AnglerBusy()) return arg;
    if (controlId == kRodTabId || controlId == kLureTabId || controlId == kCastTabId) {
        SelectTackleBoxPage(controlId);
    } else if (controlId == kTackleBoxCloseId) {
        // ClosePages leaves the current tab untouched, so ClosePanelButton can still pick the
        // matching panel button for a joystick user's cursor.
        ClosePages();
        ClosePopupInterface(kTackleBoxCloseId);
        if (InputFromJoystick() && screens::gSimPanel.open && screens::SimPanelInterface() != nullptr)
            MoveCursorToButton(ClosePanelButton(), 0);
    } else if (controlId == kInterfaceClosingId) {
        ClearShown();
    }
    return arg;
}

// ---- keys ---------------------------------------------------------------------------------

u32 TackleBoxTopTabsKey(u32 key, u32 focusId) {
    // Escape (27) leads to the close control unless the focus is already there; 0 means that this
    // rule names no target.
    if (key == 27 && focusId != kTackleBoxCloseId) return kTackleBoxCloseId;
    return 0;
}

u32 TackleBoxPageKey(u32 key, u32 focusId) {
    static constexpr u32 kUpToColours[] = {26608, 26612, 26616, 26635, 26638, 26642, 26646};
    // Up (38) from one of the listed controls goes to the first colour label. From elsewhere it
    // falls through to the shared rule, which answers 0 for it.
    if (key == 38) {
        for (u32 id : kUpToColours)
            if (id == focusId) return kColourLabelFirst;
    }
    return TackleBoxTopTabsKey(key, focusId);
}

// ---- hooks --------------------------------------------------------------------------------

