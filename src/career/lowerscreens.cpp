// The screens beneath the career's answers, as the game opens them.
#include "career/lowerscreens.h"

#include "career/careerscreens.h"
#include "fishing/fishingloop.h"
#include "media/movie.h"
#include "screens/conditionspopup_screen.h"
#include "screens/fishingdialogs_answers.h"
#include "screens/messagebox.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/simpanel.h"
#include "screens/simpanel_screen.h"

namespace career {

// Forwards each call to the function or class that does the real work and holds no state of its
// own; the methods are virtual so that a derived class can take their place, and GameLowerScreens
// gives out the one shared object.
void LowerScreens::OpenLakeView() const { gameclock::OpenVirtualLake(); }
void LowerScreens::ArmLakeView() const { gameclock::InitVirtualLakeHotspot(); }
void LowerScreens::CloseControlPanel() const { screens::SimPanel::Close(); }
void LowerScreens::RefreshControlPanel() const { screens::UpdateSimPanelControls(); }
void LowerScreens::CloseWaterDialogs() const { screens::CloseFishingDialogs(); }
void LowerScreens::OpenLakeMap(i32 returnTarget) const { ::OpenTopoPhoto(returnTarget); }
void LowerScreens::OpenNavigation() const { ::OpenNavMap(); }
void LowerScreens::GoFishing() const { fishing::StartFishing(nullptr, false); }
void LowerScreens::ResumeFishing() const { fishing::ResumeLoadedFishing(); }

bool LowerScreens::PlayMovieAt(win::HWND window, const char* path, i32 x, i32 y, u32 flags) const {
    KovraMovie movie;
    return movie.Play(window, path, x, y, 0, 0, flags);
}

i32 LowerScreens::Ask(const char* text, const char* button1, const char* button2) const {
    return ShowGenericMessageText(text, button1, button2, nullptr, nullptr);
}

// The qualifier is needed: a bare ShowStandings here would name this method, which would call
// itself without end.
void LowerScreens::ShowStandings(bool final) const { career::ShowStandings(final); }

const LowerScreens& GameLowerScreens() {
    // Made on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const LowerScreens screens;
    return screens;
}

}  // namespace career
