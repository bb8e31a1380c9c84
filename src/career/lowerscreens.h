// What the tournament's and the career screens' own answers open beneath
// them: the lake-view pop-up, the control panel, the fishing dialogs, the
// lake map, the navigation screen, fishing, a movie, a question and the
// standings. The game calls them plainly (GameLowerScreens); a test hands a
// LowerScreens of its own to the answers it makes.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/types.h"

namespace career {

class LowerScreens {
public:
    // The lake-view pop-up opened, its hotspot armed; the control panel
    // closed, or its controls refreshed; the dialogs of the water closed.
    virtual void OpenLakeView() const = 0;
    virtual void ArmLakeView() const = 0;
    virtual void CloseControlPanel() const = 0;
    virtual void RefreshControlPanel() const = 0;
    virtual void CloseWaterDialogs() const = 0;
    // The lake map (-1 keeps its way back), the navigation screen, fishing at
    // the lake entered.
    virtual void OpenLakeMap(i32 returnTarget) const = 0;
    virtual void OpenNavigation() const = 0;
    virtual void GoFishing() const = 0;
    // Fishing at the lake a saved game was just read into (its fishing
    // objects made and filled by the read).
    virtual void ResumeFishing() const = 0;
    // A movie in the window at x, y, to its end; whether it played.
    virtual bool PlayMovieAt(win::HWND window, const char* path, i32 x, i32 y, u32 flags) const = 0;
    // The message box with up to two buttons: 1 for the first.
    virtual i32 Ask(const char* text, const char* button1, const char* button2) const = 0;
    virtual void ShowStandings(bool final) const = 0;

    virtual ~LowerScreens() = default;
};

// The game's own, called plainly.
struct GameLowerScreens {
    void OpenLakeView() const;
    void ArmLakeView() const;
    void CloseControlPanel() const;
    void RefreshControlPanel() const;
    void CloseWaterDialogs() const;
    void OpenLakeMap(i32 returnTarget) const;
    void OpenNavigation() const;
    void GoFishing() const;
    void ResumeFishing() const;
    bool PlayMovieAt(win::HWND window, const char* path, i32 x, i32 y, u32 flags) const;
    i32 Ask(const char* text, const char* button1, const char* button2) const;
    void ShowStandings(bool final) const;
};

// Runs f with the stand-in when one was handed in, else with the game's own,
// so that each answer is written once for both.
template <class F>
decltype(auto) WithLowerScreens(const LowerScreens* standIn, F&& f) {
    if (standIn != nullptr) return f(*standIn);
    return f(GameLowerScreens{});
}

}  // namespace career
