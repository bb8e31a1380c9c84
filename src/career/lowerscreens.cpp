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

void GameLowerScreens::OpenLakeView() const { gameclock::OpenVirtualLake(); }
void GameLowerScreens::ArmLakeView() const { gameclock::InitVirtualLakeHotspot(); }
void GameLowerScreens::CloseControlPanel() const { screens::SimPanel::Close(); }
void GameLowerScreens::RefreshControlPanel() const { screens::UpdateSimPanelControls(); }
void GameLowerScreens::CloseWaterDialogs() const { screens::CloseFishingDialogs(); }
void GameLowerScreens::OpenLakeMap(i32 returnTarget) const { ::OpenTopoPhoto(returnTarget); }
void GameLowerScreens::OpenNavigation() const { ::OpenNavMap(); }
void GameLowerScreens::GoFishing() const { fishing::StartFishing(nullptr, false); }
void GameLowerScreens::ResumeFishing() const { fishing::ResumeLoadedFishing(); }

bool GameLowerScreens::PlayMovieAt(win::HWND window, const char* path, i32 x, i32 y, u32 flags) const {
    KovraMovie movie;
    return movie.Play(window, path, x, y, 0, 0, flags);
}

i32 GameLowerScreens::Ask(const char* text, const char* button1, const char* button2) const {
    return ShowGenericMessageText(text, button1, button2, nullptr, nullptr);
}

void GameLowerScreens::ShowStandings(bool final) const { career::ShowStandings(final); }

}  // namespace career
