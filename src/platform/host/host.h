// The seam between the platform layer and the real machine. Everything the
// layer needs from the machine goes through one Host: a millisecond clock and
// waiting, whether a display exists, display modes, the picture shown to the
// user, input handed to the window manager's sink, joysticks, the clipboard,
// OpenGL contexts and audio output. Hosts are registered factories, chosen
// at start (platform/host/host_start.h); the headless host
// (platform/host/host_headless.h) is the host when none is installed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win::host {

// ---- joysticks -------------------------------------------------------------
// A joystick plugged into one of the host's slots.
struct JoystickInfo {
    std::string name;                 // the product's name
    std::uint16_t manufacturerId = 0;
    std::uint16_t productId = 0;
    std::uint32_t buttons = 0;        // number of buttons
    std::uint32_t axes = 2;           // number of axes: 2 (x, y) or 3 (and z)
    bool forceFeedback = false;       // it plays force-feedback effects (OpenHaptic)
};
// Positions 0..65535 (centre 0x7FFF); bit n of buttons: button n + 1 is down.
struct JoystickReading {
    std::uint32_t x = 0x7FFF;
    std::uint32_t y = 0x7FFF;
    std::uint32_t z = 0x7FFF;
    std::uint32_t buttons = 0;
};

// ---- force feedback --------------------------------------------------------
// One axis of a spring, in DirectInput's units: the centre offset and the
// coefficients on either side -10000..10000, saturations and dead band
// 0..10000.
struct HapticCondition {
    int offset = 0;
    int positiveCoefficient = 0;
    int negativeCoefficient = 0;
    int positiveSaturation = 10000;
    int negativeSaturation = 10000;
    int deadBand = 0;
    friend bool operator==(const HapticCondition&, const HapticCondition&) = default;
};
inline constexpr std::uint32_t kHapticInfinite = 0xFFFFFFFFu;
// An effect's rise and fall: it starts at attackLevel (0..10000 of its
// level) and reaches its level after attackMs; fadeMs before its end it
// starts toward fadeLevel.
struct HapticEnvelope {
    int attackLevel = 10000;
    std::uint32_t attackMs = 0;
    int fadeLevel = 10000;
    std::uint32_t fadeMs = 0;
    friend bool operator==(const HapticEnvelope&, const HapticEnvelope&) = default;
};
// An effect on a force-feedback joystick: a spring on the x and y axes; a
// constant force of a magnitude (-10000..10000); a ramp from magnitude to
// endMagnitude over its duration; or a periodic force of a wave shape,
// magnitude (0..10000) and period about an offset (-10000..10000), its
// phase in hundredths of a degree. Every force but the spring comes from a
// direction (hundredths of a degree clockwise from straight ahead), starts
// delayMs after it is started and keeps the envelope.
struct HapticEffect {
    enum class Kind { Spring, Constant, Ramp, Periodic };
    enum class Wave { Sine, Square, Triangle, SawtoothUp, SawtoothDown };
    Kind kind = Kind::Spring;
    std::uint32_t durationMs = kHapticInfinite;
    HapticCondition axes[2];  // spring: x, y
    int magnitude = 0;        // constant, ramp (its start), periodic
    int direction = 0;
    int endMagnitude = 0;     // ramp
    Wave wave = Wave::Sine;   // periodic
    std::uint32_t periodMs = 0;
    int offset = 0;
    int phase = 0;
    std::uint32_t delayMs = 0;
    HapticEnvelope envelope;
    friend bool operator==(const HapticEffect&, const HapticEffect&) = default;
};

// The picture of a cursor of the program's own: 0xAARRGGBB pixels, rows top
// down, and the hot spot (the pixel at the mouse position).
struct CursorPicture {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> pixels;  // width * height
};

// A picture for the host's window: the main window's client area with its
// children (or, full screen, the visible DirectDraw surface) as 0x00RRGGBB
// pixels, rows top down, and what goes with it.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height
    // Where the picture's top left lies on the layer's screen: host input at
    // a point of the picture becomes input at origin + that point.
    int originX = 0;
    int originY = 0;
    std::string title;  // the main window's text
    // The mouse cursor over the picture: an IDC_ number of a system cursor,
    // a number of a cursor of the program's own (0x10000 up), 0 for none
    // (hidden); any other shows as the arrow. With a program cursor, its
    // picture (null otherwise).
    int cursor = 0;
    std::shared_ptr<const CursorPicture> cursorPicture;
};

// ---- input -----------------------------------------------------------------
// Where hosts hand the machine's input: the window manager implements it and
// registers it (SetInputSink). Positions are on the layer's screen.
class InputSink {
public:
    enum class Button { Left, Right, Middle };
    virtual ~InputSink() = default;
    // A key going down (again while held: a repeat) or up: a virtual-key code
    // (the left/right form for Shift, Ctrl and Alt), its scan code (set 1)
    // and whether it is an extended key.
    virtual void Key(std::uint32_t vk, bool down, std::uint32_t scanCode, bool extended) = 0;
    // A typed character of code page 1252 that no key of its own makes.
    virtual void Character(unsigned char character) = 0;
    virtual void MouseMove(int x, int y) = 0;
    virtual void MouseButton(Button button, bool down, int x, int y) = 0;
    // The host window gained (true) or lost the user's focus; true when that
    // changed the application's activation.
    virtual bool Activate(bool active) = 0;
    // The user closed the host window (its close box, or the desktop's quit).
    virtual void Close() = 0;
};
// The sink in use (the caller keeps it alive); null: input is dropped.
void SetInputSink(InputSink* sink);
InputSink* CurrentInputSink();

// ---- OpenGL ----------------------------------------------------------------
// What a context draws into: the host's window, or an off-screen surface
// (a pbuffer, or none at all) of the given size in pixels.
struct GlConfig {
    bool offscreen = true;
    int width = 0;   // > 0
    int height = 0;  // > 0
    int depthBits = 16;
    int stencilBits = 0;
};
// A context with its drawable surface, made and owned by the host that
// created it (DestroyGlContext ends it).
class GlContext {
public:
    virtual ~GlContext() = default;
    int width = 0;
    int height = 0;
};

// ---- audio output ----------------------------------------------------------
// Interleaved samples: 8 bits unsigned (silence 0x80) or 16 bits signed,
// little-endian, 1 or 2 channels.
struct AudioFormat {
    int rate = 22050;  // frames a second, 8000..48000
    int channels = 2;  // 1 or 2
    int bits = 16;     // 8 or 16
    int BytesPerFrame() const { return channels * bits / 8; }
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};
// Fills the whole buffer (bytes: a whole number of frames). Called on the
// host's audio thread (SDL) or on the thread that moves the virtual clock
// (headless); never while another call of it runs.
using AudioMixer = std::function<void(std::uint8_t* buffer, std::size_t bytes)>;

class Host {
public:
    // A display mode: size in pixels and bits per pixel.
    struct DisplayMode {
        int width = 0;
        int height = 0;
        int bitsPerPixel = 0;
        friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
    };

    virtual ~Host() = default;

    // ---- clock ----
    // Milliseconds on the host's clock (wraps at 2^32 like the original).
    virtual std::uint32_t Milliseconds() = 0;
    // Waits the given time on the host's clock.
    virtual void Wait(std::uint32_t ms) = 0;
    // Waits for the host's next present tick: a 60 Hz beat on the host's
    // clock whose ticks fall at whole milliseconds nearest n * 1000 / 60
    // (0, 17, 33, 50, 67, ...). At a tick it waits for the one after. By
    // default through Milliseconds and Wait (never a busy loop).
    virtual void WaitForVerticalBlank();
    // Whether a real display exists (windows can be shown to a person).
    virtual bool HasDisplay() const = 0;

    // ---- input (handed to CurrentInputSink) ----
    // Scripted input: timed events handed to the layer when their time comes
    // on the host's clock, besides whatever the host itself receives.
    class InputScript {
    public:
        virtual ~InputScript() = default;
        // Time of the next event not yet handed over, if any.
        virtual std::optional<std::uint32_t> NextDue() = 0;
        // Hands over every event due at `now` or earlier; true when any was.
        virtual bool Deliver(std::uint32_t now) = 0;
        // Whether a host with a real clock keeps it for the script's times
        // (true), or runs the program on the program's own time while the
        // script plays (false, see SdlHost::Milliseconds): time that passes
        // only while the program waits, as on the headless host's virtual
        // clock, so that a script's times mean the same on every host.
        virtual bool RealClock() const { return false; }
        // How many times as fast as the real clock such a clock of the
        // host's may run (1: as a person would see it).
        virtual double Pace() const { return 1.0; }
        // Whether the machine's own keys and pointer reach the program too
        // (false: while a script plays, its input is the only input).
        virtual bool MachineInput() const { return false; }
    };
    // The script in use (the caller keeps it alive); null for none. A host
    // may start a clock of its own for it (RealClock).
    virtual void SetInputScript(InputScript* script) { script_.store(script); }
    InputScript* Script() const { return script_.load(); }
    // Hands over input that has arrived (by default none).
    virtual void PollInput() {}
    // Waits for input until the deadline; false when there is no deadline.
    // By default it only waits out the deadline.
    virtual bool WaitForInput(std::optional<std::uint32_t> deadline);

    // ---- the picture ----
    // Shows a picture (by default nothing happens).
    virtual void Present(const Frame& frame);
    // The picture last shown, as the display holds it; false when none has
    // been shown (the default). Only the size and pixels are filled in.
    virtual bool ReadPresented(Frame* frame);

    // ---- display modes and joysticks ----
    // A host that does not offer these answers with the headless host's.
    virtual DisplayMode CurrentDisplayMode() const;
    // The modes the display offers, and a switch to one of them (false for
    // any other; the display keeps its mode then).
    virtual std::vector<DisplayMode> DisplayModes();
    virtual bool ChangeDisplayMode(const DisplayMode& mode);
    // The joystick in a slot (0..15); false when none is plugged in there.
    virtual bool Joystick(std::uint32_t slot, JoystickInfo* info);
    virtual bool ReadJoystick(std::uint32_t slot, JoystickReading* reading);

    // ---- force feedback on a joystick whose info says forceFeedback ----
    // A host that does not offer these answers with the headless host's.
    // Opening takes the device for the program, with the device's own
    // centring spring on or off; false when the slot has no such joystick.
    // Closing ends every effect made on it.
    virtual bool OpenHaptic(std::uint32_t slot, bool autoCenter);
    virtual void CloseHaptic(std::uint32_t slot);
    // A new effect on an open device, stopped: its id (0 or more), or -1.
    virtual int CreateHapticEffect(std::uint32_t slot, const HapticEffect& effect);
    // New parameters for an effect (of the same kind); a running one goes on
    // with them.
    virtual bool UpdateHapticEffect(std::uint32_t slot, int effect, const HapticEffect& params);
    // Plays an effect a number of times (kHapticInfinite: until stopped),
    // from its start; and stops it.
    virtual bool StartHapticEffect(std::uint32_t slot, int effect, std::uint32_t iterations);
    virtual bool StopHapticEffect(std::uint32_t slot, int effect);
    virtual void DestroyHapticEffect(std::uint32_t slot, int effect);
    virtual bool StopAllHapticEffects(std::uint32_t slot);

    // ---- text clipboard ----
    // The machine's clipboard text, UTF-8 (empty: there is none), and a
    // replacement for it (empty clears it). By default the text is kept in
    // the process (the headless host's clipboard).
    virtual std::string ClipboardText();
    virtual void SetClipboardText(const std::string& text);

    // ---- OpenGL (by default not available) ----
    // Whether contexts can be made at all (the library and a driver load).
    virtual bool HasGl();
    // A new context with its surface (null when it cannot be made). It is
    // not current until MakeGlCurrent.
    virtual GlContext* CreateGlContext(const GlConfig& config);
    // Makes the context current on the calling thread (null: none current).
    virtual bool MakeGlCurrent(GlContext* context);
    // The context of this host made current on the calling thread by the
    // last MakeGlCurrent (null: none, or the host cannot tell).
    virtual GlContext* CurrentGlContext();
    // Shows what was drawn (window surfaces); false on failure.
    virtual bool SwapGlBuffers(GlContext* context);
    // Ends a context of this host (null is ignored); it is not current after.
    virtual void DestroyGlContext(GlContext* context);
    // The address of a GL function by name; null when there is none.
    virtual void* GlFunction(const char* name);

    // ---- audio output (by default not available) ----
    // Opens the one output device of the host, paused, with the format and
    // the mixer (false: none, a bad format, or one is already open).
    virtual bool OpenAudio(const AudioFormat& format, AudioMixer mixer);
    // Stops (true) or starts (false) calling the mixer.
    virtual void PauseAudio(bool paused);
    // Closes the device; the mixer is not called after this returns.
    virtual void CloseAudio();

private:
    std::atomic<InputScript*> script_{nullptr};
};

// 8, 16 and 32 bits per pixel, each at 320x240, 400x300, 512x384, 640x400,
// 640x480, 800x600, 1024x768, 1152x864, 1280x960 and 1280x1024 (in this order).
std::vector<Host::DisplayMode> StandardDisplayModes();

// Whether an audio format is one the hosts take (see AudioFormat).
bool ValidAudioFormat(const AudioFormat& format);

// The machine's monotonic clock in milliseconds, and a real wait.
std::uint32_t RealMilliseconds();
void RealWait(std::uint32_t ms);

// Where the layer makes the picture of the moment (installed by the window
// manager); a host with a window may call it to refresh what it shows while
// the program waits. False when there is nothing to show.
using FrameSource = bool (*)(Frame* frame);
void SetFrameSource(FrameSource source);
FrameSource CurrentFrameSource();

// The host in use: the installed one, else the headless host.
Host& Current();
// Installs a host (the caller keeps it alive); null goes back to the headless host.
void Install(Host* host);

}  // namespace win::host
