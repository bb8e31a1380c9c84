// The headless host (tests, CI, scripted runs): no display, a virtual clock
// that moves only when set, advanced or waited on (or the machine's clock),
// input from a script of timed events, the last picture kept in memory, a
// configurable list of display modes, fake joysticks, audio mixed into a
// capture buffer as the virtual clock moves, and OpenGL through EGL on Mesa
// (surfaceless, loaded by name) when the machine has it.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/host.h"

namespace win::host {

class HeadlessHost final : public Host {
public:
    std::uint32_t Milliseconds() override;
    // On the virtual clock: moves it on (mixing the audio that time asks
    // for); else a real wait.
    void Wait(std::uint32_t ms) override;
    bool HasDisplay() const override { return false; }

    // The display mode (640 x 480, 16 bits until set).
    DisplayMode CurrentDisplayMode() const override;
    void SetDisplayMode(const DisplayMode& mode);

    // Hands over the script's due events.
    void PollInput() override;
    // Hands over due events; else moves the clock (the virtual one at once,
    // the real one by waiting) to the earlier of the deadline and the
    // script's next event, and hands over what is due then. False when there
    // is neither a deadline nor a scripted event.
    bool WaitForInput(std::optional<std::uint32_t> deadline) override;

    // Work that runs at set times of the virtual clock (the multimedia
    // timers): when the clock is advanced (Advance, Wait) past due times, it
    // stops at each in turn, mixes the audio up to it and runs the work there
    // before going on. SetTime jumps without running it.
    class ClockWork {
    public:
        virtual ~ClockWork() = default;
        // The earliest due time, if any (called on the advancing thread).
        virtual std::optional<std::uint32_t> NextDue() = 0;
        // Runs what is due at `now`; it must move its next due time past now.
        virtual void Run(std::uint32_t now) = 0;
    };
    // The work in use (the caller keeps it alive); null for none.
    void SetClockWork(ClockWork* work) { work_.store(work); }

    // The virtual clock (on by default). Off, the host uses the real clock.
    void SetVirtual(bool on) { virtual_.store(on); }
    bool IsVirtual() const { return virtual_.load(); }
    // Sets the virtual clock; audio is mixed for time that goes forward.
    void SetTime(std::uint32_t ms);
    void Advance(std::uint32_t ms);

    // The modes offered: StandardDisplayModes at first. ChangeDisplayMode
    // sets one of them (SetDisplayMode sets any, unchecked).
    // Fake joysticks: none at first; a plugged one reads centred with no
    // button down until its reading is set. ResetDisplay brings back the
    // first modes and mode, unplugs every joystick and forgets the record of
    // mode changes.
    std::vector<DisplayMode> DisplayModes() override;
    bool ChangeDisplayMode(const DisplayMode& mode) override;
    bool Joystick(std::uint32_t slot, JoystickInfo* info) override;
    bool ReadJoystick(std::uint32_t slot, JoystickReading* reading) override;
    void SetDisplayModes(std::vector<DisplayMode> modes);
    void PlugJoystick(std::uint32_t slot, const JoystickInfo& info);
    void UnplugJoystick(std::uint32_t slot);
    void SetJoystickReading(std::uint32_t slot, const JoystickReading& reading);  // ignored with none there
    void ResetDisplay();

    // Fake force feedback on a plugged joystick whose info says
    // forceFeedback: every call is recorded (oldest first) and effects keep
    // their parameters and whether they run. A joystick unplugged, or
    // ResetDisplay, closes its device; ResetDisplay also forgets the record.
    bool OpenHaptic(std::uint32_t slot, bool autoCenter) override;
    void CloseHaptic(std::uint32_t slot) override;
    int CreateHapticEffect(std::uint32_t slot, const HapticEffect& effect) override;
    bool UpdateHapticEffect(std::uint32_t slot, int effect, const HapticEffect& params) override;
    bool StartHapticEffect(std::uint32_t slot, int effect, std::uint32_t iterations) override;
    bool StopHapticEffect(std::uint32_t slot, int effect) override;
    void DestroyHapticEffect(std::uint32_t slot, int effect) override;
    bool StopAllHapticEffects(std::uint32_t slot) override;
    struct HapticCall {
        enum class Op { Open, Close, Create, Update, Start, Stop, Destroy, StopAll };
        Op op;
        std::uint32_t slot = 0;
        int effect = -1;          // Create: the id given (-1 when refused)
        HapticEffect params;      // Create, Update
        std::uint32_t value = 0;  // Open: autoCenter; Start: iterations
        bool ok = false;          // what the call answered
    };
    std::vector<HapticCall> HapticCalls() const;
    void ClearHapticCalls();
    // An effect of an open device: its parameters and whether it runs;
    // false when there is none of that id.
    bool HapticEffectState(std::uint32_t slot, int effect, HapticEffect* params, bool* running) const;
    bool HapticOpen(std::uint32_t slot) const;
    // Every mode set since the last ResetDisplay or ClearDisplayModeChanges,
    // oldest first: each ChangeDisplayMode that succeeded and each
    // SetDisplayMode.
    std::vector<DisplayMode> DisplayModeChanges() const;
    void ClearDisplayModeChanges();

    // Keeps the picture (a copy); ReadPresented hands it back. ForgetPresented
    // drops it.
    void Present(const Frame& frame) override;
    bool ReadPresented(Frame* frame) override;
    void ForgetPresented();

    // OpenGL through EGL (platform/host/host_egl.cpp): libEGL.so.1 loaded by
    // name on first use, the surfaceless Mesa platform, a pbuffer of the
    // asked size as every context's surface (a window surface too: there is
    // no window). Without EGL or a driver HasGl is false and creation fails.
    bool HasGl() override;
    GlContext* CreateGlContext(const GlConfig& config) override;
    bool MakeGlCurrent(GlContext* context) override;
    GlContext* CurrentGlContext() override;
    bool SwapGlBuffers(GlContext* context) override;
    void DestroyGlContext(GlContext* context) override;
    void* GlFunction(const char* name) override;

    // Audio: while open and not paused, each millisecond the virtual clock
    // moves asks the mixer for rate / 1000 frames (counted from the opening,
    // so no fraction is lost) and appends them to the capture buffer. The
    // real clock mixes nothing.
    bool OpenAudio(const AudioFormat& format, AudioMixer mixer) override;
    void PauseAudio(bool paused) override;
    void CloseAudio() override;
    // The bytes mixed so far (kept after closing until the next opening),
    // and a way to drop them. Only the newest bytes are kept: past the limit
    // (kDefaultAudioCaptureLimit unless set) the oldest are dropped, so a
    // long headless run does not grow without end.
    std::vector<std::uint8_t> CapturedAudio();
    // The format of those bytes: the last opening's.
    AudioFormat CapturedAudioFormat();
    void ClearCapturedAudio();
    static constexpr std::size_t kDefaultAudioCaptureLimit = 8u << 20;  // about 47 s of 44.1 kHz stereo
    void SetAudioCaptureLimit(std::size_t bytes);

private:
    void MixUpTo(std::uint32_t now);
    void StoreMode(const DisplayMode& mode);

    std::atomic<bool> virtual_{true};
    std::atomic<std::uint32_t> now_{0};
    std::atomic<int> width_{640};
    std::atomic<int> height_{480};
    std::atomic<int> bits_{16};
    std::atomic<ClockWork*> work_{nullptr};
};

// The one headless host of the process (never destroyed: clocks are read at
// exit too).
HeadlessHost& Headless();

}  // namespace win::host
