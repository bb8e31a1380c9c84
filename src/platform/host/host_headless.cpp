// The headless host: virtual clock, scripted input, the kept picture, the
// simulated display and fake joysticks, and audio captured on the virtual
// clock. (Its OpenGL is in host_egl.cpp.)
#include "platform/host/host_headless.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "platform/host/host_start.h"

namespace win::host {

namespace {

using DisplayMode = Host::DisplayMode;

constexpr DisplayMode kFirstMode{640, 480, 16};
constexpr std::uint32_t kJoystickSlots = 16;

struct FakeEffect {
    HapticEffect params;
    bool running = false;
};

struct FakeJoystick {
    JoystickInfo info;
    JoystickReading reading;
    // Effects exist only while this is true: creating one needs an open device, and closing the
    // device clears the map.
    bool hapticOpen = false;
    int nextEffect = 0;
    std::map<int, FakeEffect> effects;
};

// Has a mutex apart from the one in State, so a mixer running under it can still call the display
// and joystick methods. After each mix framesMixed equals elapsedMs * rate / 1000, rounded down.
struct Audio {
    std::recursive_mutex mutex;  // the mixer may pause or close the device
    bool open = false;
    bool paused = true;
    AudioFormat format;
    AudioMixer mixer;
    std::uint32_t lastTime = 0;   // virtual time mixed up to
    std::uint64_t elapsedMs = 0;  // unpaused time since the opening
    std::uint64_t framesMixed = 0;
    std::vector<std::uint8_t> captured;
    std::size_t captureLimit = HeadlessHost::kDefaultAudioCaptureLimit;
};

// The headless host's state (one headless host per process; never destroyed).
struct State {
    std::mutex mutex;
    // Kept apart from the frame, so that even an empty frame counts as presented.
    bool presented = false;
    Frame frame;
    std::vector<DisplayMode> modes = StandardDisplayModes();
    std::map<std::uint32_t, FakeJoystick> joysticks;
    std::vector<DisplayMode> modeChanges;
    std::vector<HeadlessHost::HapticCall> hapticCalls;
    Audio audio;
};

State& S() {
    static State* state = new State;
    return *state;
}

// True when time a comes before time b, both seen from now (the clock wraps).
bool Earlier(std::uint32_t a, std::uint32_t b, std::uint32_t now) {
    // Comparing distances from now keeps the order right across the wrap. With now 0xFFFFFFE0, a
    // 0xFFFFFFF0 and b 5 the distances are 16 and 37, so a is earlier although its number is
    // larger. This holds for times less than 2^31 ms away from now.
    return static_cast<std::int32_t>(a - now) < static_cast<std::int32_t>(b - now);
}

// The variable exists for the side effect of its initialiser, which registers the host at program
// start. The shared_ptr gets a deleter that does nothing, because the process-wide host must
// outlive whoever drops the last reference.
[[maybe_unused]] const bool kRegistered = RegisterHost(HostFactory{
    "headless", -1000, false, [](std::string*) { return std::shared_ptr<Host>(&Headless(), [](Host*) {}); }});

}  // namespace

HeadlessHost& Headless() {
    static HeadlessHost* host = new HeadlessHost;  // never destroyed: clocks are read at exit too
    return *host;
}

// ---- clock and input -------------------------------------------------------------

std::uint32_t HeadlessHost::Milliseconds() { return IsVirtual() ? now_.load() : RealMilliseconds(); }

void HeadlessHost::Wait(std::uint32_t ms) {
    if (IsVirtual())
        Advance(ms);
    else
        RealWait(ms);
}

void HeadlessHost::SetTime(std::uint32_t ms) {
    // ClockWork whose due time is jumped over is not lost: the next Advance on the virtual clock
    // finds it overdue and runs it at its own starting time.
    now_.store(ms);
    MixUpTo(ms);
}

void HeadlessHost::Advance(std::uint32_t ms) {
    const std::uint32_t start = now_.load();
    ClockWork* work = work_.load();
    if (work != nullptr && IsVirtual()) {
        // Stop at each due time on the way; a time already passed runs now.
        std::uint32_t done = 0;  // offset from start reached so far
        for (;;) {
            // Asked again on each turn, because Run may change what is due. If Run left its due
            // time at or before now, this loop would not end.
            const std::optional<std::uint32_t> due = work->NextDue();
            if (!due) break;
            const std::int32_t offset = static_cast<std::int32_t>(*due - start);
            // From start 100 with ms 50, work due at 120 has offset 20 and runs with the clock at
            // 120. Work then found due at 90 has offset -10, is lifted to 20 and also runs at 120,
            // so the clock never steps back. Work due at 160 has offset 60, past 50, and ends the
            // loop.
            const std::uint32_t at = offset < static_cast<std::int32_t>(done) ? done : static_cast<std::uint32_t>(offset);
            if (at > ms) break;
            done = at;
            // The clock moves first, so that a mixer or work that reads the time sees the due
            // time; the audio is mixed before the work runs, so what the work changes affects only
            // later sound.
            now_.store(start + at);
            MixUpTo(start + at);
            work->Run(start + at);
        }
    }
    // Covers the rest of the way after the last stop, or the whole way when there is no work.
    now_.store(start + ms);
    MixUpTo(start + ms);
}

void HeadlessHost::PollInput() {
    if (InputScript* script = Script()) script->Deliver(Milliseconds());
}

bool HeadlessHost::WaitForInput(std::optional<std::uint32_t> deadline) {
    InputScript* script = Script();
    std::uint32_t now = Milliseconds();
    // Events that are already due end the call at once, without moving the clock.
    if (script && script->Deliver(now)) return true;
    std::optional<std::uint32_t> target = deadline;
    if (script) {
        const std::optional<std::uint32_t> due = script->NextDue();
        // With now 100, a deadline of 180 and an event due at 150, the target becomes 150.
        if (due && (!target || Earlier(*due, *target, now))) target = due;
    }
    if (!target) return false;
    // Signed, so a target already in the past gives a negative wait and is skipped; as an unsigned
    // number it would be a wait of weeks.
    const std::int32_t wait = static_cast<std::int32_t>(*target - now);
    if (wait > 0) Wait(static_cast<std::uint32_t>(wait));
    if (script) script->Deliver(Milliseconds());
    // True means that the target was reached, not that an event arrived: it is also the answer
    // when the deadline passes with no input.
    return true;
}

// ---- the picture --------------------------------------------------------------------

void HeadlessHost::Present(const Frame& frame) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().frame = frame;
    S().presented = true;
}

bool HeadlessHost::ReadPresented(Frame* frame) {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().presented) return false;
    // A null frame just asks whether a picture has been presented.
    if (frame) {
        frame->width = S().frame.width;
        frame->height = S().frame.height;
        frame->pixels = S().frame.pixels;
    }
    return true;
}

void HeadlessHost::ForgetPresented() {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().presented = false;
    S().frame = Frame{};
}

// ---- display modes and joysticks ---------------------------------------------------

Host::DisplayMode HeadlessHost::CurrentDisplayMode() const {
    // The mode is held in atomics on the host and not in State, so reading it takes no lock.
    return DisplayMode{width_.load(), height_.load(), bits_.load()};
}

void HeadlessHost::StoreMode(const DisplayMode& mode) {
    width_.store(mode.width);
    height_.store(mode.height);
    bits_.store(mode.bitsPerPixel);
}

void HeadlessHost::SetDisplayMode(const DisplayMode& mode) {
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        // Recorded without comparing, so setting the mode that is already current adds an entry
        // too.
        S().modeChanges.push_back(mode);
    }
    StoreMode(mode);
}

std::vector<Host::DisplayMode> HeadlessHost::DisplayModeChanges() const {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().modeChanges;
}

void HeadlessHost::ClearDisplayModeChanges() {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().modeChanges.clear();
}

std::vector<Host::DisplayMode> HeadlessHost::DisplayModes() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().modes;
}

bool HeadlessHost::ChangeDisplayMode(const DisplayMode& mode) {
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        bool offered = false;
        for (const DisplayMode& each : S().modes) offered = offered || each == mode;
        if (!offered) return false;
    }
    // Must stay outside the block above: SetDisplayMode locks the same non-recursive mutex and
    // would deadlock.
    SetDisplayMode(mode);
    return true;
}

void HeadlessHost::SetDisplayModes(std::vector<DisplayMode> modes) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().modes = std::move(modes);
}

bool HeadlessHost::Joystick(std::uint32_t slot, JoystickInfo* info) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto found = S().joysticks.find(slot);
    if (found == S().joysticks.end()) return false;
    if (info) *info = found->second.info;
    return true;
}

bool HeadlessHost::ReadJoystick(std::uint32_t slot, JoystickReading* reading) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto found = S().joysticks.find(slot);
    if (found == S().joysticks.end()) return false;
    if (reading) *reading = found->second.reading;
    return true;
}

void HeadlessHost::PlugJoystick(std::uint32_t slot, const JoystickInfo& info) {
    if (slot >= kJoystickSlots) return;
    std::lock_guard<std::mutex> lock(S().mutex);
    FakeJoystick made;
    made.info = info;
    // Replaces whatever was in the slot: the new joystick starts with a default reading, a closed
    // force-feedback device, no effects and ids from 0 again.
    S().joysticks[slot] = made;
}

void HeadlessHost::UnplugJoystick(std::uint32_t slot) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().joysticks.erase(slot);
}

void HeadlessHost::SetJoystickReading(std::uint32_t slot, const JoystickReading& reading) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto found = S().joysticks.find(slot);
    if (found != S().joysticks.end()) found->second.reading = reading;
}

void HeadlessHost::ResetDisplay() {
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        S().modes = StandardDisplayModes();
        // The open devices and their effects live inside the joystick entries, so they go with
        // them.
        S().joysticks.clear();
        S().hapticCalls.clear();
        S().modeChanges.clear();
    }
    // Uses StoreMode and not SetDisplayMode, which would add an entry to the record of changes
    // just cleared.
    StoreMode(kFirstMode);
}

// ---- force feedback ------------------------------------------------------------------

namespace {

using HapticCall = HeadlessHost::HapticCall;

// The open force-feedback device of a slot (the state's mutex held), or null.
FakeJoystick* OpenDevice(std::uint32_t slot) {
    auto found = S().joysticks.find(slot);
    if (found == S().joysticks.end() || !found->second.hapticOpen) return nullptr;
    // Points into the map, so it may be used only while the caller still holds the mutex.
    return &found->second;
}

// Needs the state's mutex held, as OpenDevice does. Null covers an empty slot, a closed device and
// an unknown id alike.
FakeEffect* FindEffect(std::uint32_t slot, int effect) {
    FakeJoystick* device = OpenDevice(slot);
    if (!device) return nullptr;
    auto found = device->effects.find(effect);
    return found == device->effects.end() ? nullptr : &found->second;
}

// Call with the state's mutex held. Refused calls are recorded too, and ok is handed back so that
// a caller can record and answer in one statement.
bool Record(HapticCall::Op op, std::uint32_t slot, int effect, bool ok, std::uint32_t value = 0,
            const HapticEffect& params = HapticEffect{}) {
    HapticCall call;
    call.op = op;
    call.slot = slot;
    call.effect = effect;
    call.params = params;
    call.value = value;
    call.ok = ok;
    S().hapticCalls.push_back(call);
    return ok;
}

}  // namespace

bool HeadlessHost::OpenHaptic(std::uint32_t slot, bool autoCenter) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto found = S().joysticks.find(slot);
    const bool ok = found != S().joysticks.end() && found->second.info.forceFeedback;
    // Opening a device that is already open succeeds again and keeps its effects.
    if (ok) found->second.hapticOpen = true;
    return Record(HapticCall::Op::Open, slot, -1, ok, autoCenter ? 1 : 0);
}

void HeadlessHost::CloseHaptic(std::uint32_t slot) {
    std::lock_guard<std::mutex> lock(S().mutex);
    FakeJoystick* device = OpenDevice(slot);
    if (device) {
        device->hapticOpen = false;
        device->effects.clear();
    }
    Record(HapticCall::Op::Close, slot, -1, device != nullptr);
}

int HeadlessHost::CreateHapticEffect(std::uint32_t slot, const HapticEffect& effect) {
    std::lock_guard<std::mutex> lock(S().mutex);
    FakeJoystick* device = OpenDevice(slot);
    // Ids count up from 0 for each plugged joystick and are not reused after a close: create two
    // effects (0 and 1), close, open again, and the next one is 2. A refused call gives -1 and
    // uses up no id.
    const int id = device ? device->nextEffect++ : -1;
    if (device) device->effects[id] = FakeEffect{effect, false};
    Record(HapticCall::Op::Create, slot, id, device != nullptr, 0, effect);
    return id;
}

bool HeadlessHost::UpdateHapticEffect(std::uint32_t slot, int effect, const HapticEffect& params) {
    std::lock_guard<std::mutex> lock(S().mutex);
    FakeEffect* found = FindEffect(slot, effect);
    // An effect cannot change its kind after creation; such an update is refused and the old
    // parameters stay. A successful one does not touch whether the effect is running.
    const bool ok = found != nullptr && found->params.kind == params.kind;
    if (ok) found->params = params;
    return Record(HapticCall::Op::Update, slot, effect, ok, 0, params);
}

bool HeadlessHost::StartHapticEffect(std::uint32_t slot, int effect, std::uint32_t iterations) {
    std::lock_guard<std::mutex> lock(S().mutex);
    FakeEffect* found = FindEffect(slot, effect);
    // The iteration count is only recorded. No clock ends the effect, so it counts as running
    // until it is stopped, destroyed or its device goes away.
    if (found) found->running = true;
    return Record(HapticCall::Op::Start, slot, effect, found != nullptr, iterations);
}

bool HeadlessHost::StopHapticEffect(std::uint32_t slot, int effect) {
    std::lock_guard<std::mutex> lock(S().mutex);
    FakeEffect* found = FindEffect(slot, effect);
    if (found) found->running = false;
    return Record(HapticCall::Op::Stop, slot, effect, found != nullptr);
}

void HeadlessHost::DestroyHapticEffect(std::uint32_t slot, int effect) {
    std::lock_guard<std::mutex> lock(S().mutex);
    FakeJoystick* device = OpenDevice(slot);
    const bool ok = device != nullptr && device->effects.erase(effect) == 1;
    Record(HapticCall::Op::Destroy, slot, effect, ok);
}

bool HeadlessHost::StopAllHapticEffects(std::uint32_t slot) {
    std::lock_guard<std::mutex> lock(S().mutex);
    FakeJoystick* device = OpenDevice(slot);
    if (device)
        for (auto& entry : device->effects) entry.second.running = false;
    // An open device without effects still answers true.
    return Record(HapticCall::Op::StopAll, slot, -1, device != nullptr);
}

std::vector<HeadlessHost::HapticCall> HeadlessHost::HapticCalls() const {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().hapticCalls;
}

void HeadlessHost::ClearHapticCalls() {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().hapticCalls.clear();
}

bool HeadlessHost::HapticEffectState(std::uint32_t slot, int effect, HapticEffect* params, bool* running) const {
    std::lock_guard<std::mutex> lock(S().mutex);
    const FakeEffect* found = FindEffect(slot, effect);
    if (!found) return false;
    if (params) *params = found->params;
    if (running) *running = found->running;
    return true;
}

bool HeadlessHost::HapticOpen(std::uint32_t slot) const {
    std::lock_guard<std::mutex> lock(S().mutex);
    return OpenDevice(slot) != nullptr;
}

// ---- audio ----------------------------------------------------------------------------

bool HeadlessHost::OpenAudio(const AudioFormat& format, AudioMixer mixer) {
    if (!ValidAudioFormat(format) || !mixer) return false;
    Audio& a = S().audio;
    std::lock_guard<std::recursive_mutex> lock(a.mutex);
    // There is one device, so a second opening is refused until CloseAudio, and the running one is
    // not disturbed.
    if (a.open) return false;
    a.open = true;
    // Starts paused: nothing is mixed until PauseAudio(false).
    a.paused = true;
    a.format = format;
    a.mixer = std::move(mixer);
    // Counting starts at the present time, so that the clock's earlier run is not owed to the new
    // mixer.
    a.lastTime = now_.load();
    a.elapsedMs = 0;
    a.framesMixed = 0;
    a.captured.clear();
    return true;
}

void HeadlessHost::PauseAudio(bool paused) {
    Audio& a = S().audio;
    std::lock_guard<std::recursive_mutex> lock(a.mutex);
    // Returning when nothing changes also leaves lastTime alone, so a repeated call cannot skip
    // time that is still owed.
    if (!a.open || a.paused == paused) return;
    // Time that passed while paused is not owed to the mixer.
    a.lastTime = now_.load();
    a.paused = paused;
}

void HeadlessHost::CloseAudio() {
    Audio& a = S().audio;
    std::lock_guard<std::recursive_mutex> lock(a.mutex);
    a.open = false;
    // Drops the mixer and whatever it holds on to, while the captured bytes and their format stay
    // readable.
    a.mixer = nullptr;
}

std::vector<std::uint8_t> HeadlessHost::CapturedAudio() {
    Audio& a = S().audio;
    std::lock_guard<std::recursive_mutex> lock(a.mutex);
    return a.captured;
}

AudioFormat HeadlessHost::CapturedAudioFormat() {
    Audio& a = S().audio;
    std::lock_guard<std::recursive_mutex> lock(a.mutex);
    return a.format;
}

void HeadlessHost::ClearCapturedAudio() {
    Audio& a = S().audio;
    std::lock_guard<std::recursive_mutex> lock(a.mutex);
    a.captured.clear();
}

void HeadlessHost::SetAudioCaptureLimit(std::size_t bytes) {
    Audio& a = S().audio;
    std::lock_guard<std::recursive_mutex> lock(a.mutex);
    a.captureLimit = bytes;
    // Applies a lower limit at once by cutting from the front, which keeps the newest bytes; a
    // limit of 0 empties the buffer.
    if (a.captured.size() > bytes)
        a.captured.erase(a.captured.begin(), a.captured.end() - static_cast<std::ptrdiff_t>(bytes));
}

void HeadlessHost::MixUpTo(std::uint32_t now) {
    Audio& a = S().audio;
    std::lock_guard<std::recursive_mutex> lock(a.mutex);
    if (!a.open || a.paused || !IsVirtual()) return;
    // The signed difference works across the wrap: from 0xFFFFFFFB to 5 the step is 10. After the
    // clock is set back lastTime stays, so setting it from 1000 to 400 mixes nothing until it
    // passes 1000 again.
    const std::int32_t step = static_cast<std::int32_t>(now - a.lastTime);
    if (step <= 0) return;  // the clock was set back: nothing is owed
    a.lastTime = now;
    a.elapsedMs += static_cast<std::uint32_t>(step);
    // Frames owed since the opening, so that 1 ms at 22050 Hz loses no fraction.
    const std::uint64_t due = a.elapsedMs * static_cast<std::uint64_t>(a.format.rate) / 1000u;
    if (due <= a.framesMixed) return;
    const std::size_t bytes = static_cast<std::size_t>(due - a.framesMixed) *
                              static_cast<std::size_t>(a.format.BytesPerFrame());
    a.framesMixed = due;
    const std::size_t at = a.captured.size();
    // The new space starts as silence, which is 0x80 for unsigned 8-bit samples and 0 otherwise,
    // so whatever the mixer leaves unwritten is silent.
    a.captured.resize(at + bytes, a.format.bits == 8 ? 0x80 : 0);
    AudioMixer mixer = a.mixer;  // the mixer may close the device (and drop its own copy)
    // The mixer writes straight into the capture buffer, so it must not call anything that resizes
    // or clears that buffer while it runs.
    mixer(a.captured.data() + at, bytes);
    // Over the limit, drop the oldest bytes: down to half of it at a time, so
    // the move is paid rarely (whole frames, so the channels stay in step).
    if (a.captured.size() > a.captureLimit) {
        const std::size_t frame = static_cast<std::size_t>(a.format.BytesPerFrame());
        // With a limit of 1000, 4-byte frames and 88 new bytes, a buffer of 1040 is cut to 500.
        // When the new bytes alone exceed half the limit, they are kept as far as the limit
        // allows: 1200 new bytes leave 1000.
        std::size_t keep = std::min(a.captured.size(), std::max(a.captureLimit / 2, bytes));
        keep = std::min(keep - keep % frame, a.captureLimit - a.captureLimit % frame);
        a.captured.erase(a.captured.begin(), a.captured.end() - static_cast<std::ptrdiff_t>(keep));
    }
}

}  // namespace win::host
