// The program menu bar: its making and filling, the display-device pop-up and
// items, and the item states for the screens and the game.
#include "app/programmenu.h"

#include <cstdio>
#include <cstring>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/bitmaptable.h"
#include "applib/menu.h"
#include "applib/menudraw.h"
#include "applib/sessionfacts.h"
#include "base/gsfile.h"
#include "engine3d/buffer3d.h"
#include "gfx/devicemanager.h"
#include "platform/win/user_menu.h"

// Makes the program menu bar, fills it from the menu resource and keeps its items' enabled and
// checked states in step with the display device, the screen and the game. CreateMenuBar puts up a
// bar holding one placeholder entry, and LoadProgramMenu later swaps in the real items, splicing a
// device pop-up into the loaded template before it is copied. The state functions then address
// items by command number or position through the shared gProgramMenu, and change nothing while it
// is null.
u8 gOpenGLFullScreenReady = 0;

namespace {

constexpr u32 kPlaceholderId = 1234;
constexpr int kDeviceSearchPositions = 50;  // how far "&Performance" is searched for the toggle

// The bar owns its reference to the bitmap table it draws from.
class ProgramMenuBar final : public GSBitmapMenu {
public:
    using GSBitmapMenu::GSBitmapMenu;
    ~ProgramMenuBar() override {
        GSBitmapTable* table = bitmapTable;
        // The base class still closes pop-ups; they must not reach a freed table.
        SetBitmapTable(nullptr);
        if (table != nullptr) table->Remove();
    }
};

using enum CommandId;

void Enable(CommandId id, bool enable) { EnableCommandItem(id, enable); }
void Check(CommandId id, bool check) { CheckCommandItem(id, check); }
// Both ends are included and every number between them is sent to the menu, so a first/last pair
// must bound one unbroken run of commands.
void EnableRange(CommandId first, CommandId last, bool enable) {
    for (CommandId id = first; id <= last; ++id) Enable(id, enable);
}

bool SameDevice(DisplayDeviceId a, DisplayDeviceId b) { return a.type == b.type && a.driver == b.driver; }

// "...@16": the name says which desktop depth the device runs on in a window.
bool NameMatchesDepth(const char* name, i32 depth) {
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "@%d", depth);
    const std::size_t length = std::strlen(wanted);
    // A hit followed by another digit is a longer number, so the search goes on one character
    // later. For depth 16, "@160" is passed over while "@16)" or "@16" at the very end matches,
    // the closing NUL being no digit.
    for (const char* at = std::strstr(name, wanted); at != nullptr; at = std::strstr(at + 1, wanted)) {
        const char next = at[length];
        if (next < '0' || next > '9') return true;
    }
    return false;
}

// Context 11000 and the contexts that end in it.
void SinglePlayItems(bool enable) {
    EnableRange(kFirstSpecies, kLastSpecies, enable);
    EnableRange(kFirstDays, kLastDays, enable);
    EnableRange(kFirstFormat, kLastFormat, enable);
    Enable(kQuickFish, enable);
    // The skill levels run opposite to the rest: enabling the species, days and format items grays
    // them, and disabling those items makes them available. The four items after this are grayed
    // either way.
    EnableRange(kFirstSkillLevel, kLastSkillLevel, !enable);
    Enable(kTournamentStandings, false);
    Enable(kCareerStandings, false);
    Enable(kClock, false);
    Enable(kConditions, false);
}

}  // namespace

void CheckCommandItem(CommandId id, bool on) {
    if (gProgramMenu != nullptr)
        gProgramMenu->CheckMenuItem(CommandNumber(id), on ? win::MF_CHECKED : win::MF_UNCHECKED, 0);
}

void EnableCommandItem(CommandId id, bool enable) {
    if (gProgramMenu != nullptr)
        gProgramMenu->EnableMenuItem(CommandNumber(id), enable ? win::MF_ENABLED : win::MF_GRAYED, 0);
}

bool ProgramMenuExists() { return gProgramMenu != nullptr; }

void RefreshDisplayDeviceItems() { BuildDeviceSubmenu(nullptr); }

// Null and non-null do different jobs. Null refreshes the states of the live program menu; a
// handle means a loaded template that has not yet been copied into the bar, whose Hardware item
// may be replaced by a pop-up of devices.
void BuildDeviceSubmenu(win::HMENU menu) {
    if (menu == nullptr) {
        GSMenu* program = gProgramMenu;
        if (program == nullptr) return;
        const MainWindow& m = gMainWindow;
        const i32 count = GS3DBufferManager::DeviceCount();
        if (count < 2) {
            Enable(kHardware, false);
        } else if (count == 2) {
            Check(kHardware, m.IsHardwareRendering());
        } else {
            const DisplayDeviceId current = m.deviceBuffer != nullptr ? m.deviceBuffer->openDevice
                                                                      : DisplayDeviceId{-1, 0};
            // Each device item is set again on every refresh, so the check mark leaves the former
            // device. Type and driver must both agree with the open device for an item to be
            // checked.
            for (i32 i = 0; i < MenuDeviceCount(); ++i)
                Check(DeviceCommandForIndex(i), SameDevice(GS3DBufferManager::GetDevice(i, nullptr, nullptr, nullptr),
                                                           current));
        }
        // Comes after the branches above because it may change the enabled state of the Hardware
        // item or of a device's own item.
        UpdateOpenGLItem();
        if (gMainGlobals.desktopDepth >= 16) {
            Enable(kFullScreen, true);
            Check(kFullScreen, m.fullScreen != 0);
        } else {
            // Below 16 bits the game runs only full screen.
            Enable(kFullScreen, false);
            Check(kFullScreen, true);
        }
        Check(kAllowOpenGL, OpenGLOffered() != 0);
        return;
    }

    win::HMENU popup = win::CreatePopupMenu();
    if (popup == nullptr) return;
    i32 hardware = 0;
    for (i32 i = 0; i < MenuDeviceCount(); ++i) {
        const char* name = nullptr;
        const DisplayDeviceId device = GS3DBufferManager::GetDevice(i, &name, nullptr, nullptr);
        if (device.type == kDeviceSoftware) {
            win::AppendMenuA(popup, win::MF_STRING, CommandNumber(DeviceCommandForIndex(i)), "Off");
            win::AppendMenuA(popup, win::MF_SEPARATOR, 0, nullptr);
        } else {
            // An empty text would make a separator of the item.
            win::AppendMenuA(popup, win::MF_STRING, CommandNumber(DeviceCommandForIndex(i)),
                             name != nullptr && name[0] != '\0' ? name : "?");
            ++hardware;
        }
    }
    // One hardware device needs no list, so the plain Hardware toggle stays. With software and one
    // hardware device the count is 1, no submenu is fetched and the loop below is skipped; with a
    // second hardware device it is 2 and the toggle is replaced.
    win::HMENU performance = hardware > 1 ? win::GetSubMenu(menu, kPerformancePosition) : nullptr;
    const int items = performance != nullptr ? win::GetMenuItemCount(performance) : 0;
    for (int position = 0; position < items && position < kDeviceSearchPositions; ++position) {
        if (win::GetMenuItemID(performance, position) != CommandNumber(kHardware)) continue;
        char text[GSMENU_MAX_TEXT] = "";
        // ModifyMenuA sets the item's text along with its type, so the present label is read first
        // and handed back unchanged.
        win::GetMenuStringA(performance, static_cast<win::UINT>(position), text, sizeof text, win::MF_BYPOSITION);
        if (win::ModifyMenuA(performance, static_cast<win::UINT>(position), win::MF_BYPOSITION | win::MF_POPUP,
                             reinterpret_cast<win::UINT_PTR>(popup), text))
            popup = nullptr;  // the template owns it now
        break;
    }
    // Still set when there were too few devices, the toggle was not found or the replacement
    // failed. A menu attached to no other menu has to be destroyed by its creator.
    if (popup != nullptr) win::DestroyMenu(popup);
}

// Judges the first OpenGL device in the list and returns whether it can be used now, even without
// a program menu; with no such device the answer is true. On a 32-bit desktop, a name with "@16"
// fails in a window but passes in full screen once gOpenGLFullScreenReady is set.
bool UpdateOpenGLItem() {
    GSMenu* program = gProgramMenu;
    const i32 count = GS3DBufferManager::DeviceCount();
    for (i32 i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (GS3DBufferManager::GetDevice(i, &name, nullptr, nullptr).type != kDeviceOpenGL) continue;
        const bool usable = (name != nullptr && NameMatchesDepth(name, gMainGlobals.desktopDepth)) ||
                            (gMainWindow.fullScreen != 0 && gOpenGLFullScreenReady != 0);
        // With exactly two devices the single Hardware toggle stands for this one; otherwise the
        // device has its own command. A zero command means there is no item to set.
        const CommandId id = count == 2 ? kHardware : DeviceCommandForIndex(i);
        if (program != nullptr && id != CommandId{}) Enable(id, usable);
        return usable;
    }
    return true;
}

void CreateMenuBar() {
    win::HMENU placeholder = win::CreateMenu();
    win::AppendMenuA(placeholder, win::MF_STRING, kPlaceholderId, "File");
    OpenVolume("MenuBar.gsv", 0);
    delete gProgramMenu;
    auto* bar = new ProgramMenuBar(placeholder);
    gProgramMenu = bar;
    // The loaded reference passes to the bar, whose destructor gives it up. When loading fails the
    // bar simply goes without a table.
    if (GSBitmapTable* table = LoadBitmapTable("MenuBar.gsb", 0)) bar->SetBitmapTable(table);
    win::DestroyMenu(placeholder);
}

void LoadProgramMenu() {
    GSMenu* program = gProgramMenu;
    if (program == nullptr) return;
    win::HMENU menu = win::LoadMenuA(gApp.instance, kProgramMenuName);
    // Must precede BuildFromMenu, so that the device pop-up is copied with the rest. Destroying
    // the template afterwards also frees the pop-up attached to it.
    if (menu != nullptr) BuildDeviceSubmenu(menu);
    program->DeleteItems(nullptr);
    if (menu != nullptr) {
        program->BuildFromMenu(menu, nullptr);
        win::DestroyMenu(menu);
    }
    // An open bar let go of the old list; it shows the new one.
    if (program->bar != nullptr) {
        program->bar->firstItem = program->items;
        program->bar->redrawCount = 1;
    }
}

// Bit 0 enables the in-game items and bit 1 grays them, with bit 0 winning: 1 and 3 enable, 2
// grays, and 0 leaves them as they are. The lobby and gender items are refreshed whatever the
// flags.
void UpdateGameMenuItems(u8 flags) {
    GSMenu* program = gProgramMenu;
    if (program == nullptr) return;
    if ((flags & 3) != 0) {
        const bool on = (flags & 1) != 0;
        for (CommandId id : {kSave, kPause, kLakeMap, kNavScreen, kLiveWell}) Enable(id, on);
        const u32 options = program->GetSubMenu(kOptionsPosition, 0);
        if (options != 0)
            program->EnableMenuItem(kReelSpeedPosition, win::MF_BYPOSITION | (on ? win::MF_ENABLED : win::MF_GRAYED),
                                    options);
    }
    Enable(kLobby, gSession.network.online);
    // A caster that exists decides the gender shown, ahead of the career's player. A value other
    // than 0 or 1 leaves both items unchecked.
    const i32 gender = gAppFishingHooks.CasterExists() ? gAppFishingHooks.CasterGender() : gAppCareerHooks.PlayerGender();
    Check(kGenderMan, gender == 0);
    Check(kGenderWoman, gender == 1);
}

// The cases fall through from the widest set of items to the narrowest. Context 0 with enable true
// grays Main Menu, enables the day lengths, then applies the single-play items; 11000 does only
// the last step. Context 22000 and the default ignore enable.
void UpdateMenuForScreen(i32 context, bool enable) {
    if (gProgramMenu == nullptr) return;
    switch (context) {
        case 22000:
            Enable(kMainMenu, true);
            Enable(kQuickFish, false);
            Enable(kFishing, false);
            Enable(kClock, true);
            Enable(kConditions, true);
            return;
        case 0:
            Enable(kMainMenu, !enable);
            [[fallthrough]];
        case 10000:
        case 25200:
            EnableRange(kFirstDayLength, kLastDayLength, enable);
            [[fallthrough]];
        case 11000:
            SinglePlayItems(enable);
            return;
        default:
            Enable(kClock, false);
            Enable(kConditions, false);
            return;
    }
}

void EnableMenuBar(bool enable) {
    GSMenu* program = gProgramMenu;
    if (program == nullptr) return;
    // Works on the bar's own entries by position, from 0 up to but not including
    // kBarPopupsEnabled; later entries keep their state.
    for (i32 position = 0; position < kBarPopupsEnabled; ++position)
        program->EnableMenuItem(static_cast<u32>(position),
                                win::MF_BYPOSITION | (enable ? win::MF_ENABLED : win::MF_GRAYED), 0);
}
