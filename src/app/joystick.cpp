// The joystick controller: polling, the button actions and their guards,
// the stick as arrow keys and mouse pointer, and the button map in the
// settings file.
#include "app/joystick.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/commands.h"
#include "app/dialogstate.h"
#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programmenu.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/settings.h"
#include "base/hooktable.h"
#include "platform/win/user.h"

namespace {

// When an action's handler runs.
enum Mode : u8 {
    kNever = 0,
    kOnPress = 1,    // once when the button goes down
    kWhileDown = 2,  // every frame while it is down
    kAlways = 3,     // every frame whatever the button does
};

struct ActionRow {
    const char* name;
    Mode mode;
};

// Indexed by JoystickAction, so the rows must keep the enum's order. The names are also the texts
// LoadButtonMap compares and SaveButtonMap writes, so a renamed row would no longer match maps
// already stored. Row 0 has a null name, which is why the name search starts at row 1.
constexpr ActionRow kActions[kJoystickActionCount] = {
    {nullptr, kNever},           {"Select", kWhileDown},      {"Cancel", kWhileDown},
    {"Menus", kOnPress},         {"Cast", kOnPress},          {"View", kOnPress},
    {"LureCamera", kOnPress},    {"ControlPanel", kOnPress},  {"Conditions", kOnPress},
    {"Clock", kOnPress},         {"Tacklebox", kOnPress},     {"LiveWell", kOnPress},
};

constexpr i32 kDeadZone = 96;          // deflections -96..96 do nothing
constexpr u32 kActivityStep = 65;      // raw movement that counts as activity
constexpr u32 kRepeatMs = 200;         // a held stick repeats its arrow key
constexpr u32 kMadeByJoystick = 0x20;  // button-word and any-input bit
constexpr u32 kMenuPopup = 10000000;   // the program menu's first pop-up
constexpr i32 kTextNotFound = 14;      // Generic texts
constexpr i32 kTextCentre = 15;
constexpr i32 kButtonOk = 3;

constexpr u32 kPhotoMapControl = 13000;
constexpr u32 kSmallMapControl = 15000;
constexpr u32 kClockPopup = 25000;
constexpr u32 kConditionsPopup = 24000;

bool MenuActive() { return gProgramMenu != nullptr && gProgramMenu->IsActive(); }

i32 CasterAction() { return gAppFishingHooks.CasterActionState(); }

// The angler exists, is idle and the marker is not picking a spot.
bool AnglerIdle() {
    return !gJoystickGameHooks.MarkerPicking() && gAppFishingHooks.CasterExists() && CasterAction() == 0;
}

// The angler has a fish on the line.
bool AnglerWithFish() {
    const i32 action = CasterAction();
    return gAppFishingHooks.CasterExists() && action >= 7 && action <= 9;
}

// Screens that may take a panel action: no modal dialog, the main window
// shown, no program-menu pop-up open.
bool ScreenFree() {
    return DialogDepth == 0 && gMainWindow.parentWindow != nullptr &&
           win::IsWindowVisible(gMainWindow.parentWindow) && !MenuActive();
}

bool HotspotPresent(u32 id) { return FindHotspot(id, 0) != nullptr; }

// Measures from the edge of the dead zone, not from the centre, so movement starts small instead
// of jumping: 96 gives 0, 97 gives 1 and -128 gives -32.
i32 Beyond(i32 axis) {
    if (axis < -kDeadZone) return axis + kDeadZone;
    if (axis > kDeadZone) return axis - kDeadZone;
    return 0;
}

// The values are unsigned, so the smaller is taken from the larger: 10 and 75 give 65, where 10 -
// 75 would wrap to a huge number.
u32 Distance(u32 a, u32 b) { return a > b ? a - b : b - a; }

}  // namespace

JoystickGameHooks gJoystickGameHooks;
KV_HOOK_TABLE(JoystickGameHooks, gJoystickGameHooks, MarkerPicking, SetCasterAction);

JoystickController::JoystickController(i32 deviceType, i32 deviceIndex)
    : GSInputDevice(deviceType, deviceIndex),
      action{},
      selectState(0),
      cancelState(0),
      processed(0),
      enabled(0),
      activity{},
      repeat{},
      lastLeftByJoystick(false),
      lastRightByJoystick(false) {
    activity.Start(GAMETIMER_NO_LIMIT);
    repeat.Start(GAMETIMER_NO_LIMIT);
    // The defaults must come first: LoadButtonMap overwrites only the buttons whose stored text
    // matches an action name.
    SetDefaultMap();
    LoadButtonMap(nullptr);
}

void JoystickController::SetDefaultMap() {
    // Buttons 1 to 11 get the action of the same number; from n = 12 on the test fails and buttons
    // 12 to 32 get kJoyNone.
    for (u32 n = 1; n <= kJoystickMapSize; ++n) action[n - 1] = n < kJoystickActionCount ? n : kJoyNone;
}

bool JoystickController::StickOffCentre() const {
    return std::abs(xAxis) > kDeadZone || std::abs(yAxis) > kDeadZone;
}

void JoystickController::Reset() {
    // Reset can switch the joystick off but never on: the flag is saved before Init and survives
    // only if the device exists and has a button.
    const bool wanted = enabled != 0;
    Init(type, static_cast<i32>(index));
    enabled = wanted && InputDeviceExists(GSINPUT_JOYSTICK, static_cast<i32>(index)) && buttonCount >= 1 ? 1 : 0;
    SetDefaultMap();
    LoadButtonMap(nullptr);
    if (gProgramMenu != nullptr) {  // the menu bar and its bitmaps are up: the player can be told
        // Poll returns at once while disabled; otherwise it gives the centre test below a fresh
        // stick position.
        Poll();
        if (wanted && !enabled) {
            gAppScreenHooks.ShowGenericMessage(kTextNotFound, kButtonOk, 0, 0, 0);
        } else if (enabled && StickOffCentre()) {
            gAppScreenHooks.ShowGenericMessage(kTextCentre, kButtonOk, 0, 0, 0);
            // Reads the stick again after the message. One that still rests outside the dead zone
            // is switched off, as it would keep moving the pointer and sending arrow keys.
            Poll();
            if (StickOffCentre()) enabled = 0;
        }
    }
    UpdateJoystickMenuItem();
}

void JoystickController::UpdateJoystickMenuItem() {
    const bool present = InputDeviceExists(GSINPUT_JOYSTICK, static_cast<i32>(index));
    // Done before the menu test, so a missing joystick disables the controller even when there is
    // no menu to update.
    if (!present) enabled = 0;
    if (gProgramMenu == nullptr) return;
    if (present) {
        EnableCommandItem(CommandId::kJoystick, true);
        CheckCommandItem(CommandId::kJoystick, enabled != 0);
    } else {
        EnableCommandItem(CommandId::kJoystick, false);
    }
}

void JoystickController::Poll() {
    if (!enabled) return;
    GSInputDevice::Poll();
    // Opens the way for one DispatchButtons run; further calls before the next Poll return early.
    processed = 0;
    // Compares raw positions with the previous poll only: a step of 64 is ignored and 65 counts. A
    // slow drift of less than 65 per poll therefore never counts as activity, however far it goes.
    bool changed = Distance(x, previousX) >= kActivityStep || Distance(y, previousY) >= kActivityStep;
    for (i32 i = 0; i < GSINPUT_MAX_BUTTONS; ++i) changed = changed || buttons[i] != previousButtons[i];
    if (changed) activity.Elapsed(true);
}

void JoystickController::DispatchButtons() {
    if (!enabled || processed) return;
    processed = 1;
    // Cleared on each run because RunAction only ever sets them: a released button simply leaves
    // its state at 0.
    selectState = 0;
    cancelState = 0;
    // Button n of the map reads the device's button n - 1, that is bit n - 1
    // of the joystick's button word.
    const i32 count = buttonCount < GSINPUT_MAX_BUTTONS ? buttonCount : GSINPUT_MAX_BUTTONS;
    for (i32 i = 0; i < count; ++i) {
        const u32 row = action[i];
        if (row == kJoyNone || row >= kJoystickActionCount) continue;
        const bool down = buttons[i] != 0;
        const bool wasDown = previousButtons[i] != 0;
        bool run = false;
        switch (kActions[row].mode) {
            case kOnPress: run = down && !wasDown; break;
            case kWhileDown: run = down; break;
            case kAlways: run = true; break;
            case kNever: break;
        }
        if (run) RunAction(row, wasDown);
    }
}

void JoystickController::RunAction(u32 row, bool wasDown) {
    // PRESSED is set only in the frame the button goes down, HELD in the frames after it.
    // TranslateStick relies on this to send Enter and Escape once per press although select and
    // cancel run every frame.
    const u32 state = wasDown ? GSBUTTON_DOWN | GSBUTTON_HELD : GSBUTTON_DOWN | GSBUTTON_PRESSED;
    switch (row) {
        case kJoySelect: selectState = state; return;
        case kJoyCancel: cancelState = state; return;
        case kJoyMenus:
            if (DialogDepth != 0 || MenuActive() || gJoystickGameHooks.MarkerPicking()) return;
            // Imitates the Alt key: the window gets its Alt notice, the latched input shows the
            // key and its modifier, and the event then goes to the first pop-up.
            gMainWindow.Update(-100);
            gInput.keyCode = win::VK_MENU;
            gInput.anyInput |= GSMOD_ALT;
            SendHotspotEvent(kMenuPopup, 0);
            return;
        default: break;
    }
    // Select, cancel and the menus have returned by now, so this guard does not hold them back;
    // select and cancel must keep working inside dialogs.
    if (!ScreenFree()) return;
    switch (row) {
        case kJoyCast:
            if (AnglerIdle()) gJoystickGameHooks.SetCasterAction(3);
            break;
        // A camera view of 1 becomes 0 and any other value becomes 1, so repeated presses
        // alternate between the two.
        case kJoyView:
            // The angler keeps its gender (2); only the view changes.
            if (AnglerIdle()) gAppFishingHooks.CreateCaster(2, gAppFishingHooks.GetCameraView() != 1 ? 1 : 0);
            break;
        case kJoyLureCamera:
            if (AnglerWithFish()) ExecuteCommand(CommandId::kLureCamCycle);
            break;
        case kJoyControlPanel:
            if (AnglerIdle() || AnglerWithFish()) ExecuteCommand(CommandId::kControlPanel);
            break;
        case kJoyConditions:
        case kJoyClock:
            // Both buttons share this path, and the choice depends on the screen, not on the
            // button: with either pop-up open the clock command runs, otherwise the conditions
            // command. A map control on screen allows it even when the angler is not idle.
            if (AnglerIdle() || HotspotPresent(kPhotoMapControl) || HotspotPresent(kSmallMapControl)) {
                const bool popupOpen = HotspotPresent(kClockPopup) || HotspotPresent(kConditionsPopup);
                ExecuteCommand(popupOpen ? CommandId::kClock : CommandId::kConditions);
            }
            break;
        case kJoyTacklebox:
            if (AnglerIdle()) ExecuteCommand(CommandId::kTackleBox);
            break;
        case kJoyLiveWell:
            if (AnglerIdle()) ExecuteCommand(CommandId::kLiveWell);
            break;
        default: break;
    }
}

// Call it after DispatchButtons, whose selectState and cancelState it turns into input. The steps
// run in order, and a later one may replace the key code set by an earlier one.
void JoystickController::TranslateStick() {
    if (!enabled || buttonCount < 1) return;
    const bool menuActive = MenuActive();

    // 1. The stick as arrow keys.
    const bool anglerFree = !gAppFishingHooks.CasterExists() || CasterAction() == 0 || CasterAction() == 13;
    // A key already latched from elsewhere wins over the stick.
    if (gInput.keyCode == 0 && anglerFree) {
        i32 lastX = previousXAxis;
        i32 lastY = previousYAxis;
        // A key is sent only when the stick crosses the edge of the dead zone. Once the interval
        // is over, the previous position is replaced by its mirror image, which makes a held stick
        // look like a new crossing: at 120 the last value becomes -120, so right is sent again.
        if (repeat.Elapsed(false) > kRepeatMs) {  // a held stick crosses again
            lastX = -xAxis;
            lastY = -yAxis;
        }
        u32 key = 0;
        // One key fits in a frame and the later tests overwrite the earlier, so on a diagonal up
        // or down wins: x going from 0 to -100 and y from 0 to 100 gives VK_DOWN.
        if (xAxis < -kDeadZone && lastX >= -kDeadZone) key = win::VK_LEFT;
        if (xAxis > kDeadZone && lastX <= kDeadZone) key = win::VK_RIGHT;
        if (yAxis < -kDeadZone && lastY >= -kDeadZone) key = win::VK_UP;
        if (yAxis > kDeadZone && lastY <= kDeadZone) key = win::VK_DOWN;
        if (key != 0) {
            gInput.keyCode = key;
            gInput.anyInput |= kMadeByJoystick;
            repeat.Elapsed(true);
        }
    }

    // 2. On the program menu select is Enter, never a click.
    if (menuActive) {
        // Replaces an arrow key set above. Clearing selectState afterwards, even while the button
        // is merely held, is what stops the next step from making a click of it.
        if (selectState & GSBUTTON_PRESSED) gInput.keyCode = win::VK_RETURN;
        selectState = 0;
    }
    // 3, 4. Select and cancel as the mouse buttons where the mouse left them free.
    if (gInput.left == 0 && selectState != 0) gInput.left = selectState | kMadeByJoystick;
    // While the program menu is active cancel gives neither a right click nor Escape.
    if (gInput.right == 0 && !menuActive && cancelState != 0) {
        gInput.right = cancelState | kMadeByJoystick;
        if (cancelState & GSBUTTON_PRESSED) {
            gInput.keyCode = win::VK_ESCAPE;
            gInput.anyInput |= kMadeByJoystick;
        }
    }
    // 5. A joystick click of the frame before still counts as input.
    const bool leftNow = (gInput.left & kMadeByJoystick) != 0;
    const bool rightNow = (gInput.right & kMadeByJoystick) != 0;
    if (lastLeftByJoystick && !(leftNow && rightNow)) gInput.anyInput |= kMadeByJoystick;
    lastLeftByJoystick = leftNow;
    lastRightByJoystick = rightNow;
}

void JoystickController::MoveCursor() {
    if (!enabled) return;
    // The excess over the dead zone is the distance in pixels for one call, so full deflection of
    // 128 moves the pointer by 32.
    const i32 dx = Beyond(xAxis);
    const i32 dy = Beyond(yAxis);
    if (dx == 0 && dy == 0) return;
    const win::HWND window = gApp.mainWindow;
    win::POINT cursor{};
    win::POINT origin{0, 0};
    win::RECT client{};
    // If any of these fails, the pointer and the latched input stay as they were.
    if (window == nullptr || !win::GetCursorPos(&cursor) || !win::ClientToScreen(window, &origin) ||
        !win::GetClientRect(window, &client))
        return;
    const auto clamp = [](i32 value, i32 size) { return value < 0 ? 0 : value > size - 1 ? size - 1 : value; };
    // The cursor is in screen coordinates, so the client origin is subtracted before clamping and
    // added back afterwards. With origin 100, width 640, cursor 735 and dx 32, 667 is clamped to
    // 639 and the pointer goes to 739.
    const i32 cx = clamp(cursor.x - origin.x + dx, client.right - client.left);
    const i32 cy = clamp(cursor.y - origin.y + dy, client.bottom - client.top);
    SetMousePosition(origin.x + cx, origin.y + cy);
    // Brings the latched mouse fields up to the live ones after the move, so code reading gInput
    // later in the frame does not work with the old position.
    gInput.mouseX = gLiveInput.mouseX;
    gInput.mouseY = gLiveInput.mouseY;
    gInput.buffer = gLiveInput.buffer;
}

void JoystickController::LoadButtonMap(const char* section) {
    if (section == nullptr) section = name;
    if (section[0] == '\0') return;  // no joystick: no section of its own
    for (u32 n = 1; n <= kJoystickMapSize; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "Button%u", n);
        const char* text = GetIniString(section, key, "", nullptr);
        if (text == nullptr) continue;
        // The match is exact, including case. "Cast" under Button3 sets action[2] to 4; an empty
        // or unknown text leaves the entry as it was.
        for (u32 row = 1; row < kJoystickActionCount; ++row)
            if (std::strcmp(text, kActions[row].name) == 0) action[n - 1] = row;
    }
}

void JoystickController::SaveButtonMap(const char* section) {
    if (section == nullptr) section = name;
    if (section[0] == '\0') return;  // no joystick: no section of its own
    PutIniInt(section, "Device", static_cast<i32>(index), nullptr);
    for (u32 n = 1; n <= kJoystickMapSize; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "Button%u", n);
        const u32 row = action[n - 1];
        // Only a departure from the default map is stored by name: action 4 on button 3 writes
        // "Cast", while action 3 on button 3 passes null.
        const bool write = row != n && row != kJoyNone && row < kJoystickActionCount;
        PutIniString(section, key, write ? kActions[row].name : nullptr, nullptr);
    }
}

JoystickController& TheJoystick() {
    // The first call runs the constructor, which reads the settings file. The object is not
    // deleted at exit, so references to it stay valid.
    static JoystickController* controller = new JoystickController(GSINPUT_JOYSTICK, 0);
    return *controller;
}

bool ReadStickDeflection(i16 now[2], i16 before[2]) {
    // Does not read the device: both pairs are what the last Poll left.
    const JoystickController& stick = TheJoystick();
    if (stick.enabled == 0) return false;
    now[0] = stick.xAxis;
    now[1] = stick.yAxis;
    before[0] = stick.previousXAxis;
    before[1] = stick.previousYAxis;
    return true;
}
