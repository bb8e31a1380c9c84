// What the scripted runs' lines ask of the game itself.
#include "main/scripted_game.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/programloop.h"
#include "app/screens.h"
#include "applib/app.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/menupopup.h"
#include "applib/textentry.h"
#include "fishing/boat.h"
#include "fishing/duck.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/mpboat.h"
#include "net/messageswindow.h"
#include "net/netsession.h"
#include "platform/win/compose.h"
#include "platform/win/user.h"
#include "screens/messagebox.h"

unsigned ScriptedGame::ShownScreen() { return CurrentScreenId; }

// A script's point lies on the game's 640 x 480 screen, wherever the
// window sits on the layer's screen, and means what it means where no
// menu bar lies above the screen (headless, full screen). In a window,
// where the bar lies above the screen and the screen starts lower:
//  - the program menu's bar and open lists hang from the window's top
//    either way, so a point on them is taken as the window's point there;
//  - a modal dialog is centred on the whole client area, bar included
//    (but for one as tall as the screen), so it stands higher on the
//    screen than without the bar: a point on the dialog where it would
//    stand is taken to the same point of it.
win::POINT ScriptedGame::OnScreen(int x, int y) {
    win::host::Frame picture;
    if (!win::layer::ComposeFrame(&picture)) return win::POINT{x, y};
    const win::POINT asShown{picture.originX + x, picture.originY + y};
    const int top = ScreenAreaTop();
    if (top == 0 || y < top) return asShown;
    if (const win::HWND under = win::WindowFromPoint(asShown);
        under != nullptr && win::GetPropA(under, GSMENU_WINDOW_PROPERTY) != nullptr)
        return asShown;
    win::POINT onScreen{asShown.x, asShown.y + top};
    win::RECT dialog{}, client{};
    if (const win::HWND d = TopDialogWindow();
        d != nullptr && win::GetWindowRect(d, &dialog) && win::GetClientRect(gApp.mainWindow, &client)) {
        const int clientH = client.bottom - client.top, h = dialog.bottom - dialog.top;
        win::POINT corner{0, 0};
        win::ClientToScreen(gApp.mainWindow, &corner);
        const int moved = (top + (clientH - top - h) / 2) - (dialog.top - corner.y);
        if (onScreen.x >= dialog.left && onScreen.x < dialog.right && onScreen.y >= dialog.top + moved &&
            onScreen.y < dialog.bottom + moved)
            onScreen.y -= moved;
    }
    return onScreen;
}

// The fish and the ducks the lake holds, how many of each lie in the
// 91.44 m square around the boat (the ducks there that show: a duck on a
// spot too shallow is hidden), and where the boat is.
void ScriptedGame::WriteFish(std::uint32_t now) {
    int ducks = 0, ducksNear = 0;
    for (const world::Object* o = world::DuckList.next; o != nullptr; o = o->next)
        if (dynamic_cast<const fishing::Duck*>(o) != nullptr)
            ++ducks, ducksNear += fishing::NearBoat(o->position) && (o->objectFlags & world::ObjectFlag::kNoDraw) == 0;
    int fish = 0;
    for (const world::Object* o = world::FishList.next; o != nullptr; o = o->next)
        fish += dynamic_cast<const fishing::Fish*>(o) != nullptr;
    const Point3F boat = fishing::BoatPosition();
    std::printf("kovra3d: fish at %u: fish %d near %d ducks %d near %d\nkovra3d: boat at %u: %.2f %.2f\n", now, fish,
                fishing::FishNearBoat(), ducks, ducksNear, now, static_cast<double>(boat.x),
                static_cast<double>(boat.y));
    std::fflush(stdout);
}

// The open message box's text on one line, its line breaks written as
// "\n"; "none" without a box.
void ScriptedGame::WriteMessage(std::uint32_t now) {
    const char* text = GenericMessageText(0);
    std::string line = text != nullptr ? text : "none";
    for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 2))
        line.replace(at, 1, "\\n");
    std::printf("kovra3d: message at %u: %s\n", now, line.c_str());
    std::fflush(stdout);
}

// One line a player: id, name, host or this copy, where its boat is (the
// other players' as last told over the network).
void ScriptedGame::WriteNet(std::uint32_t now) {
    const net::NetSession& s = net::gNet;
    std::printf("kovra3d: net at %u: local %u host %u running %d start %d day-end %d awaiting %d fishing %d "
                "screen %u\n",
                now, s.localId, s.hostId, s.gameRunning ? 1 : 0, s.startState, s.dayEndPhase,
                s.awaitingDayStart ? 1 : 0, CurrentLoop == &fishing::gFishingLoop ? 1 : 0, CurrentScreenId);
    if (s.players)
        for (const net::NetPlayerEntry& e : *s.players) {
            if (e.id == 0) break;
            const fishing::Boat* boat =
                e.id == s.localId ? fishing::gBoat : static_cast<const fishing::MPBoat*>(e.boat);
            std::printf("kovra3d: net player %u %s%s ready %u lake %u", e.id, e.name,
                        e.id == s.localId ? " (this copy)" : "", e.readyCount, e.lakeConfirmed);
            if (boat)
                std::printf(" boat %.2f %.2f\n", static_cast<double>(boat->position.x),
                            static_cast<double>(boat->position.y));
            else
                std::printf(" no boat\n");
        }
    // The notices waiting in the "Messages" window, the one shown first.
    for (const MessageNotice* n = GetFirstMessageNotice(); n != nullptr; n = n->next) {
        std::string line = n->text;
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::printf("kovra3d: net notice %s\n", line.c_str());
    }
    std::fflush(stdout);
}

// The rows of a list control as it shows them: a line with their count
// (-1 when no list has the id), then "kovra3d: row ID N: TEXT" each, then
// "kovra3d: selected ID: N ..." with the rows chosen. A text field shows one
// row, the text it holds.
void ScriptedGame::WriteRows(std::uint32_t now, unsigned id) {
    if (auto* field = dynamic_cast<MyEditButton*>(FindButton(id)); field != nullptr && field->text != nullptr) {
        std::printf("kovra3d: rows %u at %u: 1\nkovra3d: row %u 0: %s\n", id, now, id, field->text);
        std::fflush(stdout);
        return;
    }
    auto* list = dynamic_cast<MyStringListBox*>(FindButton(id));
    std::printf("kovra3d: rows %u at %u: %d\n", id, now, list != nullptr ? list->rowCount : -1);
    for (i32 row = 0; list != nullptr && row < list->rowCount; ++row) {
        const char* text = list->RowText(row);
        std::printf("kovra3d: row %u %d: %s\n", id, row, text != nullptr ? text : "");
    }
    if (list != nullptr) {
        std::printf("kovra3d: selected %u:", id);
        for (i32 row = 0; row < list->rowCount; ++row)
            if (list->IsRowSelected(row) == 1) std::printf(" %d", row);
        std::printf("\n");
    }
    std::fflush(stdout);
}
