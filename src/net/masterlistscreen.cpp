// The master list pop-up over the session's Start and Leave.
#include "net/masterlistscreen.h"

#include <memory>

#include "app/popups.h"
#include "app/screens.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "base/gsfile.h"
#include "net/netsession.h"
#include "net/slottable.h"
#include "platform/win/user.h"

namespace net {

// Keeps the list's rows in one SlotTable and lets the list box read them through callbacks, so the
// box holds no rows of its own. Adding or removing an entry changes the table first and then hands
// the box the new row count and the redraw level the table reported. Whether the list is open is
// judged by its hotspot being present, while the add and remove routines go by the table and do
// nothing without one.
MasterListState gMasterList;

namespace {

constexpr u32 kCapacity = 100;
constexpr u32 kTextWidth = 26;  // a name keeps at most 24 characters
// The value the list's second layout field (its rows-shown count) starts
// with; the list measures its own visible rows from its font.
constexpr i32 kRowsShownStart = 11;
constexpr i32 kBelowTop = 100;

MasterListState& g = gMasterList;

MyStringListBox* List() { return dynamic_cast<MyStringListBox*>(FindButton(kMasterListId)); }

// The redraw level is only ever raised here: with 2 already pending, a change that reports 1
// leaves it at 2.
void Changed(i32 redraw) {
    MyStringListBox* list = List();
    if (!list || !g.table) return;
    list->rowCount = g.table->Count();
    if (list->redrawCount < redraw) list->redrawCount = redraw;
}

}  // namespace

void OpenMasterList(const char* name, u32 id) {
    if (!MasterListOpen()) {
        OpenVolume("MasterList.gsv", 0);
        // The table has to exist before the pop-up opens, because InitMasterList takes the row
        // count from it.
        g.table = std::make_unique<SlotTable>(kCapacity, kTextWidth);
        OpenPopupInterface("MasterList.gsi", MasterListHandler, InitMasterList, nullptr);
    }
    if (name) MasterListAdd(name, id);
}

void CloseMasterList() {
    if (MasterListOpen()) ClosePopupInterface(kMasterStartId);
    g.table.reset();
}

void MasterListState::Reset() {
    CloseMasterList();
    *this = MasterListState{};
}

bool MasterListOpen() { return FindHotspot(kMasterListId, 0) != nullptr; }

const SlotTable* MasterListTable() { return g.table.get(); }

void MasterListAdd(const char* name, u32 id) {
    if (!g.table) return;
    i32 redraw = 0;
    const i32 slot = g.table->Append(name, &redraw);
    if (slot >= 0) g.table->SetValue(slot, static_cast<i32>(id));
    Changed(redraw);
}

// Removes the first row with this id and stops there, since the rows and their count have just
// changed under the loop.
void MasterListRemove(u32 id) {
    if (!g.table) return;
    for (i32 i = 0; i < g.table->Count(); ++i)
        if (g.table->Value(i) == static_cast<i32>(id)) {
            i32 redraw = 0;
            g.table->Remove(i, &redraw);
            Changed(redraw);
            return;
        }
}

void InitMasterList(ProgInterface* iface, const char*) {
    win::HWND window = iface && iface->buffer ? iface->buffer->GetWindow() : nullptr;
    if (window) UnsubclassPopup(window, false);
    if (MyStringListBox* list = List()) {
        list->rowTextCallback = [](i32 row) { return g.table ? g.table->Text(row) : nullptr; };
        list->findRowCallback = [](const char* text) { return g.table ? g.table->Find(text) : -1; };
        list->rowCount = g.table ? g.table->Count() : 0;
        list->rowsShown = kRowsShownStart;
    }
    if (window && gApp.mainWindow) {
        // The screen rectangle serves only for the size; the window keeps it and moves to the left
        // edge, 100 pixels down.
        win::RECT r{};
        win::GetWindowRect(window, &r);
        win::MoveWindow(window, 0, kBelowTop, r.right - r.left, r.bottom - r.top, 1);
    }
}

u32 MasterListHandler(u32 id, u32 arg) {
    if (id == kMasterStartId || id == 1) MasterListStart(gNet);
    else if (id == kMasterLeaveId) MasterListLeave(gNet);
    else if (id == kInterfaceClosingId) g.table.reset();
    return arg;
}

}  // namespace net
