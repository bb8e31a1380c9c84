#include "screens/fishingdialogs_answers.h"

#include "app/screens.h"
#include "base/strings.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/pole.h"
#include "fishing/world_answers.h"
#include "screens/conditionspopup_screen.h"
#include "screens/depthsounder.h"
#include "screens/fishcaught_screen.h"
#include "screens/frontend.h"
#include "screens/livewell.h"
#include "screens/messagebox.h"
#include "screens/navscreen_screen.h"
#include "screens/scene_answers.h"
#include "screens/simpanel.h"
#include "screens/simpanel_screen.h"
#include "screens/tacklebox.h"
#include "world/shell_answers.h"

namespace screens {

namespace {

constexpr char kDetailLevelsInterface[] = "DetailLevels.gsi";

}  // namespace

// The fish-caught dialog, the message box, the lake view and the
// detail-levels dialog, each only when it is up. Only on the water: the
// main menu stops fishing whenever it opens, also from under a question
// the front end asks (the quit question of a quit during the intro), which
// must keep its answer.
void CloseFishingDialogs() {
    if (fishing::gCaster == nullptr && fishing::gPole == nullptr) return;
    if (FishCaughtOpen()) CloseFishCaught();
    if (GenericMessageOpen()) CloseGenericMessage();
    ClosePopupInterface(gameclock::kVirtualLakeId);
    const char* dialog = RunningDialogName();
    if (dialog != nullptr && StrICompare(dialog, kDetailLevelsInterface) == 0) EndDialogInterface(nullptr, 0);
}

void CloseWaterScreens(i32 mode) {
    if (mode == fishing::StopMode::kMenus || mode == fishing::StopMode::kStandings) {
        gameclock::ToggleGameClock(0);
        conditionspopup::ToggleLakeConditionsPopup(0);
        ToggleTackleBox(0);
        ToggleLiveWell(0);
    }
    ToggleSimDepthSounder(0);
    CloseFishingDialogs();
    CloseNavMap();
    SimPanel::Close();
}

}  // namespace screens
