/*
 * Keeps the lure camera's setting and its menu check mark in step. Both entry points close the
 * open menu lists, work out one item and pass it to Choose, which updates the settings, the check
 * marks and the remembered item. Items are reached by adding to an id, so the ids must stay
 * consecutive from off to far.
 */
#include "app/lurecamera.h"

#include "app/commands.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/shellsettings.h"

using enum CommandId;

namespace {

// The checked item; before any choice, the one the settings name.
CommandId CheckedItem() {
    const ShellSettings& s = gShellSettings;
    if (gCommandState.lureCamItem != CommandId{}) return gCommandState.lureCamItem;
    return s.lureCamOff ? kLureCamOff : kLureCamOff + static_cast<u32>(s.lureCamDistance) + 1;
}

void Choose(CommandId id) {
    ShellSettings& s = gShellSettings;
    // Turning off leaves lureCamDistance alone, so the toggle can return to it.
    if (id == kLureCamOff) {
        s.lureCamOff = true;
    } else {
        const i32 distance = static_cast<i32>(id - kLureCamNear);
        if (distance >= 0 && distance <= 3) s.lureCamDistance = distance;
        s.lureCamOff = false;
    }
    for (CommandId item = kLureCamOff; item <= kLureCamFar; ++item) CheckCommandItem(item, false);
    CheckCommandItem(id, true);
    gCommandState.lureCamItem = id;
}

}  // namespace

void ChooseLureCamera(CommandId id) {
    CloseProgramMenuLists();
    if (id == kLureCamToggle) {
        ShellSettings& s = gShellSettings;
        s.lureCamOff = !s.lureCamOff;
        id = s.lureCamOff ? kLureCamOff : kLureCamNear + static_cast<u32>(s.lureCamDistance);
    }
    Choose(id);
}

void CycleLureCamera(i32 skillLevel) {
    CloseProgramMenuLists();
    CommandId id = CheckedItem() + 1;
    // Skill level 1 may step to Medium, but its step to Far becomes off.
    if (id > kLureCamFar || (id == kLureCamMedium && skillLevel > 1) || (id == kLureCamFar && skillLevel > 0))
        id = kLureCamOff;
    Choose(id);
}
