// What the tournament's and the career screens' own answers open beneath
// them: the lake-view pop-up, the control panel, the fishing dialogs, the
// lake map, the navigation screen, fishing, a movie, a question and the
// standings. The base class is the game's own; a test derives its stand-in
// and hands it to the answers it makes.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/types.h"

namespace career {

class LowerScreens {
public:
    virtual ~LowerScreens() = default;
    // The lake-view pop-up opened, its hotspot armed; the control panel
    // closed, or its controls refreshed; the dialogs of the water closed.
    virtual void OpenLakeView() const;
    virtual void ArmLakeView() const;
    virtual void CloseControlPanel() const;
    virtual void RefreshControlPanel() const;
    virtual void CloseWaterDialogs() const;
    // The lake map (-1 keeps its way back), the navigation screen, fishing at
    // the lake entered.
    virtual void OpenLakeMap(i32 returnTarget) const;
    virtual void OpenNavigation() const;
    virtual void GoFishing() const;
    // Fishing at the lake a saved game was just read into (its fishing
    // objects made and filled by the read).
    virtual void ResumeFishing() const;
    // A movie in the window at x, y, to its end; whether it played.
    virtual bool PlayMovieAt(win::HWND window, const char* path, i32 x, i32 y, u32 flags) const;
    // The message box with up to two buttons: 1 for the first.
    virtual i32 Ask(const char* text, const char* button1, const char* button2) const;
    virtual void ShowStandings(bool final) const;
};
// The game's own.
const LowerScreens& GameLowerScreens();

}  // namespace career
