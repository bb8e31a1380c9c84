// The screens beneath the career's answers, as the game opens them.
#include "career/lowerscreens.h"

#include "career/careerscreens.h"
#include "fishing/fishingloop.h"
#include "media/movie.h"
#include "screens/conditionspopup_screen.h"
#include "screens/fishingdialogs_install.h"
#include "screens/messagebox.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/simpanel.h"
#include "screens/simpanel_screen.h"

namespace career {

void GameLowerScreens::OpenVirtualLake() const { gameclock::OpenVirtualLake(); }
void GameLowerScreens::ArmLakeViewHotspot() const { gameclock::InitVirtualLakeHotspot(); }
void GameLowerScreens::CloseSimPanel() const { screens::SimPanel::Close(); }
void GameLowerScreens::RefreshSimPanelControls() const { screens::UpdateSimPanelControls(); }
void GameLowerScreens::CloseFishingDialogs() const { screens::CloseFishingDialogs(); }
void GameLowerScreens::OpenTopoPhoto(i32 returnTarget) const { ::OpenTopoPhoto(returnTarget); }
void GameLowerScreens::OpenNavMap() const { ::OpenNavMap(); }
void GameLowerScreens::StartFishing() const { fishing::StartFishing(nullptr, false); }

bool GameLowerScreens::PlayMovie(win::HWND window, const char* path, i32 x, i32 y, u32 flags) const {
    KovraMovie movie;
    return movie.Play(window, path, x, y, 0, 0, flags);
}

i32 GameLowerScreens::Ask(const char* text, const char* button1, const char* button2) const {
    return ShowGenericMessageText(text, button1, button2, nullptr, nullptr);
}

void GameLowerScreens::ShowStandings(bool final) const { career::ShowStandings(final); }

}  // namespace career
