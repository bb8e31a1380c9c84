// The scripted runs' timeline player: reads a script of timed input (the
// executable's --script), and hands its events to the Win32 layer when their
// time comes on the host's clock (platform/host/host.h, InputScript). What
// a line asks of the program itself (the screen shown, where a point of its
// screen lies, its own report lines) the program answers through
// ScriptedProgram.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/win/types.h"
#include "platform/win/user_layer.h"

namespace win::script {

// What a script's lines ask of the program above the platform.
class ScriptedProgram {
public:
    // The id of the screen shown (0: none): what an "until" line waits for.
    virtual unsigned ShownScreen() = 0;
    // Where a point (x, y) of the program's 640 x 480 screen lies on the
    // layer's screen: what a line's click, press or move is handed at.
    virtual POINT OnScreen(int x, int y) = 0;
    // The report lines of "net", "fish", "rows ID" and "message" at the
    // script's time `now`, written to stdout.
    virtual void WriteNet(std::uint32_t now) = 0;
    virtual void WriteFish(std::uint32_t now) = 0;
    virtual void WriteRows(std::uint32_t now, unsigned id) = 0;
    virtual void WriteMessage(std::uint32_t now) = 0;

protected:
    ~ScriptedProgram() = default;
};

// One event of a script.
struct TimelineEvent {
    enum class Kind {
        Key, Quit, Shot, Sound, Cursor, Haptics, MouseDown, MouseUp, MouseMove, End, Pace, Net, Wait, Until, Stick,
        Fish, Rows, Machine, Message
    };
    std::uint32_t time;
    Kind kind;
    UINT vk;
    int x = 0;  // MouseDown, MouseUp, MouseMove: the point of the program's screen; Stick: the stick's axes
    int y = 0;
    layer::MouseButton button = layer::MouseButton::Left;  // MouseDown, MouseUp
    unsigned buttons = 0;  // Stick: the joystick's buttons held down
    std::string path;      // Shot, Sound: the host path written; Wait: the file waited for
    double pace = 0;       // Pace: the most virtual milliseconds per real one
    unsigned screen = 0;   // Until: the screen waited for; Rows: the list control
    int line = 0;          // the script's line it came from (a click's release: the click's)
    bool handed = false;   // handed over already, while a wait of a later line held the script
};

// A script as read: its events in time order, the last one the end of the
// run, and whether it asks for the real clock ("clock real").
struct Timeline {
    std::vector<TimelineEvent> events;
    bool realClock = false;
};

// What the lines of a script say, for the executable's usage text: its
// --script option's description, continued on lines indented by 18.
extern const char kTimelineUsage[];

// How long after a script's last event the run ends.
inline constexpr std::uint32_t kScriptEndGraceMs = 5000;

// Reads a script (its events added to out's); false with *error ("PATH:LINE:
// not an event", say) on a file that cannot be read or a line that is not
// an event.
bool ReadTimeline(const std::string& path, Timeline* out, std::string* error);
// The timeline of a run with no script: it ends after kScriptEndGraceMs.
Timeline EndAfterGrace();

// Plays a timeline on the host in use from now (its times count from the
// host's clock now; a window's host keeps them on the real clock when the
// script asks for it), the program answering through `program`; the caller
// keeps the player and the program alive until StopTimeline. A script that
// moves a stick plays with a force-feedback joystick plugged in from the
// start, its stick centred. Null with *error when the timeline cannot be
// played on this host (stick lines, but no headless host).
std::unique_ptr<host::Host::InputScript> PlayTimeline(Timeline timeline, bool headless, ScriptedProgram& program,
                                                      std::string* error);
// Takes the timeline off the host (before its player goes).
void StopTimeline();

}  // namespace win::script
