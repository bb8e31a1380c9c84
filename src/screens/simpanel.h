// The control panel: the strip of controls along the bottom of the 3D view
// while on the water. Shown, hidden, or shown while the mouse rests at the
// bottom of the view; the rules of its slider, cast button, strain gauge,
// alarm lamp and keyboard commands.
#pragma once

#include <string>

#include "applib/buffer.h"
#include "applib/commandids.h"
#include "platform/basetypes.h"

namespace screens {

// Controls of "SimPanel.gsi".
inline constexpr u32 kPanelBackgroundId = 22000;
inline constexpr u32 kPanelNavButtonId = 22004;
inline constexpr u32 kPanelThrottleId = 22008;
inline constexpr u32 kPanelCastButtonId = 22010;
inline constexpr u32 kPanelGaugeId = 22024;
inline constexpr u32 kPanelNeedleId = 22099;
// The hall of fame's screen, which takes the keys while it is up.
inline constexpr u32 kHallOfFameId = 25700;

// The knob offsets of the throttle slider: full ahead, stop, full astern.
inline constexpr i32 kKnobFullAhead = -10;
inline constexpr i32 kKnobStop = 12;
inline constexpr i32 kKnobFullAstern = 36;

// How a control moves when the strip is wider than the interface.
enum class Anchor { kLeft, kCentre, kRight };
// The anchoring of a control id (22000..22036); left for any other.
Anchor PanelAnchor(u32 id);
// How far a control of the anchoring moves for the extra width.
i32 AnchorShift(Anchor anchor, i32 extraWidth);

// ---- show modes and hover --------------------------------------------------------------------
// -1 toggles (any mode other than 1 becomes 1).
i32 ResolveShowMode(i32 requested, i32 current);
// The mode a layout leaves: 1 stays, anything else becomes hidden.
inline i32 ShowModeAfterLayout(i32 mode) { return mode == 1 ? 1 : 0; }

// What one frame of the hover rule does.
enum class HoverAction { kNone, kShow, kHide, kRestartTimer };
// x, y: mouse in main-view coordinates; viewHeight H, panelHeight h;
// visible: the panel is shown; elapsedMs: the hover timer's reading.
HoverAction HoverStep(i32 x, i32 y, i32 stripWidth, i32 viewHeight, i32 panelHeight, bool visible, i32 showMode,
                      u32 elapsedMs);

// ---- throttle slider ------------------------------------------------------------------------
struct SliderResult {
    f32 throttle = 0;
    i32 knob = kKnobStop;
    bool stoppedAtZero = false;
};
// The throttle and knob of a slider row dy (clamped to 1..49); a press that
// did not grab the knob and lands on the far side of the stop position
// (opposite sign of the boat's throttle) stops the boat instead.
SliderResult SliderPosition(i32 dy, bool knobGrabbed, f32 boatThrottle);
// Whether a press at (dx, dy) in the control grabs the knob at offset knob.
bool SliderGrabsKnob(i32 dx, i32 dy, i32 knob);

// ---- cast button ---------------------------------------------------------------------------
// A held press that moved more than 10 pixels from its point aims instead of casting.
bool CastDragStartsAim(i32 pressX, i32 pressY, i32 x, i32 y);

// ---- strain gauge and alarm lamp -------------------------------------------------------------
struct Gauge {
    i32 left = 0;
    i32 right = 0;
    bool alarm = false;
    i32 lampOffset = 0;  // the alarm lamp's frame offset
};
// One pass of the bar: A, B the rod's gauge values, S its reel state
// (0, 1, 2), W the control's width; true when an end changed.
bool GaugeStep(Gauge* gauge, f32 a, f32 b, i32 s, i32 width, bool noSmoothing);
// One pass of the alarm lamp; *rodAlarm is the rod's alarm word, cleared when read.
void AlarmLampStep(Gauge* gauge, i32* rodAlarm);

// ---- keys ----------------------------------------------------------------------------------
// One throttle key step from the throttle (up: Up key); *released is the
// key's released flag (cleared on reaching zero). Returns the knob offset
// and sets *throttle; false when the step is blocked.
struct ThrottleStep {
    f32 throttle = 0;
    i32 knob = kKnobStop;
    bool moved = false;
};
ThrottleStep ThrottleKeyStep(f32 throttle, bool up, bool* released);
// Letter keys work outside network games, or with Control held.
inline bool LettersAllowed(bool networkGame, bool controlHeld) { return !networkGame || controlHeld; }

// What the panel asks of the game that a test stands in for. The base class
// is the game's own answer; a test derives its own and hands it to the panel
// when it opens it (SimPanel::Open). Everything else the panel reads and works directly:
// the player's boat, angler, rod, lure and marker, the latched input, the
// program menu and the sounds.
class SimPanelGame {
public:
    virtual ~SimPanelGame() = default;
    // The windows the panel's keys and buttons open and close: the control
    // panel itself, the depth sounder, the tackle box, the live well, the
    // pause dialog and the navigation screen.
    virtual void ToggleControlPanel() const;
    virtual void ToggleDepthSounder() const;
    virtual void ToggleTackleBox() const;
    virtual void ToggleLiveWell() const;
    virtual void Pause() const;
    virtual void OpenNavScreen() const;
    // The angler made again with its gender kept, in view 1 (angler) or 0 (boat).
    virtual void CreateCaster(i32 view) const;
    // F4: the boat's position in a message box.
    virtual void ShowPositionMessage() const;
    // The joystick's cursor: its stick as a point (x x 320, y x 240).
    virtual void JoystickCursor(i32* x, i32* y) const;
    // The joystick moves the mouse cursor.
    virtual void JoystickMoveCursor() const;
    // A topic of the game's help (the pro-tip button's right click).
    virtual void ShowHelpTopic(i32 topic) const;
};
// The game's own answers, which the panel uses unless given another.
const SimPanelGame& GameSimPanel();

// What the panel reads of the player's boat and angler: a trolling motor and
// no angler (action 0) when there are none.
i32 AnglerAction();
// No angler, or an idle one.
bool AnglerIdle();
i32 BoatMotorKind();
// The boat's throttle for the motor kind, its motor and its rudder (nothing without a boat).
void SetBoatThrottle(f32 throttle, i32 kind);
void SetBoatMotorKind(i32 kind);
void SteerBoat(i32 direction);
// The lure's attractant (nothing without a lure).
void SetLureAttractant(i32 value);
// The rod's drag setting (0..4).
i32 ReelDrag();
void SetReelDrag(i32 drag);
// A key is held (its asynchronous or its queued state).
bool KeyHeld(u32 key);
// Plays a sound effect of the panel.
void PlayPanelSound(i32 id);

// The panel's state (one global record).
struct SimPanelState {
    bool open = false;
    i32 showMode = 1;
    f32 throttleValue = 0;
    i32 knob = kKnobStop;
    bool upReleased = true, downReleased = true;
    u32 lastKey = 0;
    u32 lastHoverId = 0;  // the control whose rollover sound played last (0: none)
    i32 readoutMode = 1;  // 1 tackle, 2 line
    Gauge gauge;
    // The heading needle's copy of the navigation button's hotspot.
    GSRect needleRect{};
    void* needleBuffer = nullptr;
    // The game the panel asks: the one it was last opened with.
    const SimPanelGame* game = &GameSimPanel();
};
extern SimPanelState gSimPanel;

namespace SimPanel {
// Opens the panel asking `game` (the program hands in GameSimPanel()).
bool Open(const SimPanelGame& game);
void Close();
void SetShowMode(i32 mode);
// The per-frame step after input is latched: the hover rule of the show
// modes, and the mouse over the strip's rows handed to the strip's buffer.
void Update();
}  // namespace SimPanel

void SetLineOutReadoutMode(i32 event);
// The keyboard routine with the latched key code and character.
void HandleSimPanelKey(u32 key, char character);
void HandleSimPanelKey(u32 key);
// The program menu's motor items: as the key "M" when the kind differs.
void SelectBoatMotor(i32 kind);
// The F4 message: the caption on the first line, the boat's position read-out on the second.
std::string PositionMessageText(const char* caption, const char* position);

}  // namespace screens
