// Display modes and joysticks of the hosts: the defaults of the Host
// interface (the headless host's answers) and the headless host's simulated
// display and fake joysticks.
#include <map>
#include <mutex>
#include <utility>

#include "platform/host/host.h"

namespace win::host {

namespace {

using DisplayMode = Host::DisplayMode;

constexpr DisplayMode kFirstMode{640, 480, 16};
// Slots run from 0 to 15. PlugJoystick drops anything higher, so a lookup of slot 16 finds
// nothing.
constexpr std::uint32_t kJoystickSlots = 16;

struct FakeJoystick {
    JoystickInfo info;
    JoystickReading reading;
};

// The headless host's display and joysticks (one headless host per process).
struct HeadlessDisplay {
    // Guards the modes and the joysticks together. It is not recursive, so code that holds it must
    // not call another method that locks it.
    std::mutex mutex;
    std::vector<DisplayMode> modes = StandardDisplayModes();
    std::map<std::uint32_t, FakeJoystick> joysticks;
};

HeadlessDisplay& Display() {
    static HeadlessDisplay* display = new HeadlessDisplay;  // never destroyed, like the headless host
    return *display;
}

}  // namespace

std::vector<Host::DisplayMode> StandardDisplayModes() {
    static constexpr int kSizes[][2] = {{320, 240}, {400, 300},  {512, 384},  {640, 400},  {640, 480},
                                                  {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1280, 1024}};
    std::vector<DisplayMode> modes;
    // Depth is the outer loop, so the list runs through ten sizes at 8 bits, then the same ten at
    // 16, then at 32. That makes 30 modes, with 640 x 480 at 16 bits at index 10 + 4 = 14.
    for (int bits : {8, 16, 32})
        for (const auto& size : kSizes) modes.push_back(DisplayMode{size[0], size[1], bits});
    return modes;
}

// ---- Host defaults: the headless host's answers -------------------------------
std::vector<Host::DisplayMode> Host::DisplayModes() { return Headless().DisplayModes(); }
// These forwards end because HeadlessHost overrides the five methods. Dropping an override there
// would bring the call back to the Host version and recurse without end.
Host::DisplayMode Host::CurrentDisplayMode() const { return Headless().CurrentDisplayMode(); }
bool Host::ChangeDisplayMode(const DisplayMode& mode) { return Headless().ChangeDisplayMode(mode); }
bool Host::Joystick(std::uint32_t slot, JoystickInfo* info) { return Headless().Joystick(slot, info); }
bool Host::ReadJoystick(std::uint32_t slot, JoystickReading* reading) {
    return Headless().ReadJoystick(slot, reading);
}

// ---- the headless host ------------------------------------------------------------
std::vector<Host::DisplayMode> HeadlessHost::DisplayModes() {
    std::lock_guard<std::mutex> lock(Display().mutex);
    return Display().modes;
}

bool HeadlessHost::ChangeDisplayMode(const DisplayMode& mode) {
    {
        // The lock covers just the search of the list and is released before SetDisplayMode runs.
        // A mode that is not in the list returns false and leaves the current mode as it was.
        std::lock_guard<std::mutex> lock(Display().mutex);
        bool offered = false;
        for (const DisplayMode& each : Display().modes) offered = offered || each == mode;
        if (!offered) return false;
    }
    SetDisplayMode(mode);
    return true;
}

void HeadlessHost::SetDisplayModes(std::vector<DisplayMode> modes) {
    std::lock_guard<std::mutex> lock(Display().mutex);
    Display().modes = std::move(modes);
}

bool HeadlessHost::Joystick(std::uint32_t slot, JoystickInfo* info) {
    std::lock_guard<std::mutex> lock(Display().mutex);
    auto found = Display().joysticks.find(slot);
    if (found == Display().joysticks.end()) return false;
    // A null info is allowed: the call then just tells whether a joystick is plugged into the
    // slot.
    if (info) *info = found->second.info;
    return true;
}

bool HeadlessHost::ReadJoystick(std::uint32_t slot, JoystickReading* reading) {
    std::lock_guard<std::mutex> lock(Display().mutex);
    auto found = Display().joysticks.find(slot);
    if (found == Display().joysticks.end()) return false;
    if (reading) *reading = found->second.reading;
    return true;
}

void HeadlessHost::PlugJoystick(std::uint32_t slot, const JoystickInfo& info) {
    if (slot >= kJoystickSlots) return;
    std::lock_guard<std::mutex> lock(Display().mutex);
    // Plugging into a slot in use replaces the joystick there and puts its reading back to the
    // default one.
    Display().joysticks[slot] = FakeJoystick{info, JoystickReading{}};
}

void HeadlessHost::UnplugJoystick(std::uint32_t slot) {
    std::lock_guard<std::mutex> lock(Display().mutex);
    Display().joysticks.erase(slot);
}

void HeadlessHost::SetJoystickReading(std::uint32_t slot, const JoystickReading& reading) {
    std::lock_guard<std::mutex> lock(Display().mutex);
    auto found = Display().joysticks.find(slot);
    // Setting a reading does not plug anything in: with an empty slot the reading is dropped, not
    // kept for a later joystick.
    if (found != Display().joysticks.end()) found->second.reading = reading;
}

void HeadlessHost::ResetDisplay() {
    {
        std::lock_guard<std::mutex> lock(Display().mutex);
        Display().modes = StandardDisplayModes();
        Display().joysticks.clear();
    }
    // Set directly, without the check in ChangeDisplayMode, and after the block so that the lock
    // is no longer held.
    SetDisplayMode(kFirstMode);
}

}  // namespace win::host
