// The keyboard focus of the tournament and career screens, and the event
// callback their text areas share.
#include "app/focus.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/scrollbar.h"
#include "career/careerscreens.h"

namespace career {

namespace {

constexpr u32 kTab = 9;
constexpr u32 kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr u32 kRulesKeyTarget = 25307;
constexpr u32 kRulesContinue = 25303;

i32 ArrowsAsTabs() { return static_cast<i32>(CareerArrowFocus(gInput.keyCode, gInput.modifiers)); }
i32 PlainFocus() { return static_cast<i32>(MoveFocus(gInput.keyCode, gInput.modifiers | kCareerFocusFlags)); }

// The screens' focus handlers, asked while one of their controls has the focus.
TabProcess gTourneyRulesTabs(RulesFocusKey, 0, 0, kRulesKeyTarget, 0);
TabProcess gCareerOptionsTabs(ArrowsAsTabs, 0, 0, 20500, 20515);
TabProcess gGameSelectTabs(PlainFocus, 0, 0, 18003, 18004);
TabProcess gSaveGameTabs(PlainFocus, 0, 0, 18053, 18058);
TabProcess gHallFameTabs(PlainFocus, 0, 0, 25700, 25787);

}  // namespace

u32 CareerArrowFocus(u32 key, u32 modifiers) {
    u32 flags = modifiers | kCareerFocusFlags;
    if (key == kLeft || key == kUp) {
        key = kTab;
        flags |= GSFOCUS_BACKWARDS;
    } else if (key == kRight || key == kDown) {
        key = kTab;
    }
    return MoveFocus(key, flags);
}

i32 RulesFocusKey() {
    const i32 step = HandleControlArrowKey(gInput.keyCode);
    if (step == 2 || step == -2) {
        // The key leaves the rules' scroller: on to Continue.
        gHotspots.focusId = 0;
        return static_cast<i32>(kRulesContinue);
    }
    return static_cast<i32>(MoveFocus(gInput.keyCode, gInput.modifiers | kCareerFocusFlags));
}

u32 TextAreaEvent(GSHotspot* control, u32 flags) {
    const bool passes = gCareerScreens.textAreaPasses;
    gCareerScreens.textAreaPasses = !gCareerScreens.textAreaPasses;
    return passes && control != nullptr ? control->HandleEvent(flags) : 0;
}

void GiveTextAreaEvents(u32 id) {
    if (GSIButton* area = FindButton(id)) area->eventCallback = TextAreaEvent;
}

}  // namespace career
