// What the shell keeps of the commands, the check marks of the view commands,
// and its way to the program's command dispatcher.
#include "app/commands.h"

#include "app/programmenu.h"
#include "app/shellsettings.h"
#include "applib/app.h"
#include "applib/settings.h"
#include "base/numbertext.h"

using enum CommandId;

CommandState gCommandState;

void ResetCommandState() { gCommandState = CommandState{}; }

void ExecuteCommand(CommandId id) {
    if (GameHooks().executeCommand != nullptr) GameHooks().executeCommand(static_cast<win::WPARAM>(id));
}

namespace {

// Checks one item of a pair and clears the other.
void CheckOneOf(CommandId chosen, CommandId other) {
    CheckCommandItem(chosen, true);
    CheckCommandItem(other, false);
}

}  // namespace

f32 NoteReelSpeed(i32 index) {
    CheckCommandItem(gCommandState.reelSpeedItem, false);
    const CommandId item = kFirstReelSpeed + static_cast<u32>(index);
    CheckCommandItem(item, true);
    gCommandState.reelSpeedItem = item;
    gCommandState.reelSpeedIndex = index;
    const f32 speed = static_cast<f32>(index + 1) * 0.2f;
    PutIniString("Pole", "ReelSpeed", FormatFixed(speed, 6).c_str(), nullptr);
    return speed;
}

void NoteGender(i32 gender) {
    gShellSettings.gender = gender;
    const char text[2] = {gender == 0 ? 'M' : 'F', '\0'};
    PutIniString("PlayerInfo", "Gender", text, nullptr);
    CheckOneOf(gender == 0 ? kGenderMan : kGenderWoman, gender == 0 ? kGenderWoman : kGenderMan);
}

void NoteCameraView(i32 view) { CheckOneOf(view == 1 ? kAnglerView : kBoatView, view == 1 ? kBoatView : kAnglerView); }

void NoteBoatMotor(i32 motor) {
    CheckOneOf(motor == 0 ? kTrollingMotor : kOutboardMotor, motor == 0 ? kOutboardMotor : kTrollingMotor);
}
