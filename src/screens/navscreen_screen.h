// The navigation screen's windows and loop: the three panels (depth sounder,
// throttle and steering, small map) as pop-up windows over the overhead 3D
// view, opening and closing the screen, the program loop that runs while it
// is up, the weigh-in station on the lake and the tournament's area shape.
#pragma once

#include "app/programloop.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"
#include "world/object.h"

class GS3DBuffer;
class ProgInterface;

// A panel of the screen: its interface loaded with a buffer of its own into
// a pop-up child window titled after the file, in the "NavMap.pal" colours,
// drawn onto the 3D view. Null window or interface when the file is missing.
class NavMapInterface {
public:
    explicit NavMapInterface(const char* fileName);
    // Destroys the window and deletes the interface.
    virtual ~NavMapInterface();
    NavMapInterface(const NavMapInterface&) = delete;
    NavMapInterface& operator=(const NavMapInterface&) = delete;
    // Finds the panel's controls and hooks their callbacks.
    virtual void SetupControls() = 0;
    virtual void Spare() {}

    win::HWND window = nullptr;
    ProgInterface* iface = nullptr;
};

class DepthSounder : public NavMapInterface {
public:
    DepthSounder();
    void SetupControls() override;
};
class Throttle : public NavMapInterface {
public:
    Throttle();
    void SetupControls() override;
};
class NavMapSmall : public NavMapInterface {
public:
    NavMapSmall();
    void SetupControls() override;
};

// The panels of the open screen (null: closed, or the panel failed).
extern DepthSounder* gNavDepthSounder;
extern Throttle* gNavThrottle;
extern NavMapSmall* gNavMapSmall;

void OpenNavMap();
// The navigation screen's command: the lake map's picture freed when the map
// is up, then the screen opened.
void OpenNavScreen();
void CloseNavMap();
// True while the throttle panel exists.
bool IsNavMapOpen();

// The loop that runs while the screen is up (instead of the fishing loop).
class NavLoop : public MainProgramLoop {
public:
    void Update() override;
    void Present() override;
};
extern NavLoop gNavLoop;

// The weigh-in station on the lake (tournaments and careers): its
// animation time shows 0 idle, 1 under the mouse, 2 pressed.
class WeighIn : public world::Object {
public:
    explicit WeighIn(const char* shapeName) : world::Object(shapeName) {}
    // The hover test: a press and release over it asks for the weigh-in.
    void Update() override;
    bool pressed = false;
};
// The hidden bit of the station's flag word.
inline constexpr u32 kWeighInHidden = 0x1000000;
extern WeighIn* gWeighIn;

// Makes the station on first use (its shape at priority 11), places it and
// puts it into the game-object list.
void CreateWeighIn(const char* shapeName, const Point3F& position, const Point3F& rotation, const Point3F& scale);
// The station at a placed marker of the lake's scenery (scaled alike on
// every axis): the world's hook for a weigh-in place.
void CreateWeighInAtMarker(const char* shapeName, const Point3F& position, const Point3F& rotation, f32 scale);
// Renders it in tournaments and careers unless hidden.
void DrawWeighIn(GS3DBuffer* buffer);
// Deletes the station (the lake is left).
void DestroyWeighIn();
// The trip from the boat to the weigh-in: seconds, and its text written into
// text (size bytes). The station's place, or on a lake whose scenery has not
// placed one, the lake's first start point; 0 and an empty text without either.
f32 WeighInTravelTime(char* text, u32 size);

// The screen's state besides the panels.
struct NavScreenState {
    i32 motorKind = 0;            // the boat's motor kind on opening
    world::Object* tourneyArea = nullptr;  // "TourneyArea.qvx" in Holes tournaments
    bool weighInRequest = false;  // set by a release over the station
    bool weighInHover = false;
    i32 updateCount = 0;          // the sounder's event count (every second frame)
};
extern NavScreenState gNavScreen;

// The lake point under the mouse of the 3D buffer with the boat at the
// view's centre (false when the mouse is not over the buffer).
bool NavMouseLakePoint(f32* x, f32* y);

// The screen's key handler: Tab and Shift+Tab move around the panels, the
// throttle's keys drive the boat. -1 swallows the key, 0 passes it.
i32 NavMapTabCallback();

// Back to the closed state without any window (tests).
void ResetNavScreenForTesting();
