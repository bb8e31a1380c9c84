// The seam between the platform layer and the real machine. Everything the
// layer needs from the machine goes through one Host: a millisecond clock,
// whether a display exists, the current display mode, input with a way to
// wait for it, and the picture shown to the user. The headless host (tests,
// CI, scripted runs) has no display and a virtual clock that moves only when
// set, advanced or waited on; it can be switched to the machine's monotonic
// clock. The SDL2 host (platform/host/host_sdl.h) shows one real window.
// Which one runs is chosen at start (platform/host/host_layer.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win::host {

// ---- joysticks (platform/host/host_display.cpp) ---------------------------
// A joystick plugged into one of the host's slots.
struct JoystickInfo {
    std::string name;                 // the product's name
    std::uint16_t manufacturerId = 0;
    std::uint16_t productId = 0;
    std::uint32_t buttons = 0;        // number of buttons
    std::uint32_t axes = 2;           // number of axes: 2 (x, y) or 3 (and z)
};
// Positions 0..65535 (centre 0x7FFF); bit n of buttons: button n + 1 is down.
struct JoystickReading {
    std::uint32_t x = 0x7FFF;
    std::uint32_t y = 0x7FFF;
    std::uint32_t z = 0x7FFF;
    std::uint32_t buttons = 0;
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
    // a number of a cursor of the program's own (win::layer::ProgramCursorImage
    // gives its picture), 0 for none (hidden); any other shows as the arrow.
    int cursor = 0;
};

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
    // Milliseconds on the host's clock (wraps at 2^32 like the original).
    virtual std::uint32_t Milliseconds() = 0;
    // Waits the given time on the host's clock.
    virtual void Wait(std::uint32_t ms) = 0;
    // Whether a real display exists (windows can be shown to a person).
    virtual bool HasDisplay() const = 0;

    // The display mode in use (by default the headless host's).
    virtual DisplayMode CurrentDisplayMode() const;
    // Hands over input that has arrived (by default none).
    virtual void PollInput() {}
    // Waits for input until the deadline; false when there is no deadline.
    // By default it only waits out the deadline.
    virtual bool WaitForInput(std::optional<std::uint32_t> deadline);

    // Shows a picture (by default nothing happens). The headless host keeps it.
    virtual void Present(const Frame& frame);
    // The picture last shown, as the display holds it (the SDL2 host reads
    // its pixels back from the renderer); false when none has been shown.
    // Only the size and pixels are filled in.
    virtual bool ReadPresented(Frame* frame);

    // ---- display modes and joysticks (platform/host/host_display.cpp) ----
    // A host that does not offer these answers with the headless host's.
    // The modes the display offers, and a switch to one of them (false for
    // any other; the display keeps its mode then).
    virtual std::vector<DisplayMode> DisplayModes();
    virtual bool ChangeDisplayMode(const DisplayMode& mode);
    // The joystick in a slot (0..15); false when none is plugged in there.
    virtual bool Joystick(std::uint32_t slot, JoystickInfo* info);
    virtual bool ReadJoystick(std::uint32_t slot, JoystickReading* reading);

    // ---- text clipboard (platform/host/host_clipboard.cpp) ----
    // The machine's clipboard text, UTF-8 (empty: there is none), and a
    // replacement for it (empty clears it). By default the text is kept in
    // the process (the headless host's clipboard).
    virtual std::string ClipboardText();
    virtual void SetClipboardText(const std::string& text);
};

// 8, 16 and 32 bits per pixel, each at 320x240, 400x300, 512x384, 640x400,
// 640x480, 800x600, 1024x768, 1152x864, 1280x960 and 1280x1024 (in this order).
std::vector<Host::DisplayMode> StandardDisplayModes();

// The machine's monotonic clock in milliseconds, and a real wait.
std::uint32_t RealMilliseconds();
void RealWait(std::uint32_t ms);

class HeadlessHost final : public Host {
public:
    std::uint32_t Milliseconds() override;
    void Wait(std::uint32_t ms) override;
    bool HasDisplay() const override { return false; }

    // The display mode (640 x 480, 16 bits until set).
    DisplayMode CurrentDisplayMode() const override;
    void SetDisplayMode(const DisplayMode& mode);

    // Scripted input: timed events handed to the layer when their time comes.
    class InputScript {
    public:
        virtual ~InputScript() = default;
        // Time of the next event not yet handed over, if any.
        virtual std::optional<std::uint32_t> NextDue() = 0;
        // Hands over every event due at `now` or earlier; true when any was.
        virtual bool Deliver(std::uint32_t now) = 0;
    };
    // The script in use (the caller keeps it alive); null for none.
    void SetInputScript(InputScript* script) { script_.store(script); }

    // Hands over the script's due events.
    void PollInput() override;
    // Hands over due events; else moves the clock (the virtual one at once,
    // the real one by waiting) to the earlier of the deadline and the
    // script's next event, and hands over what is due then. False when there
    // is neither a deadline nor a scripted event.
    bool WaitForInput(std::optional<std::uint32_t> deadline) override;

    // The virtual clock (on by default). Off, the host uses the real clock.
    void SetVirtual(bool on) { virtual_.store(on); }
    bool IsVirtual() const { return virtual_.load(); }
    void SetTime(std::uint32_t ms) { now_.store(ms); }
    void Advance(std::uint32_t ms) { now_.fetch_add(ms); }

    // The modes offered: StandardDisplayModes at first. ChangeDisplayMode
    // sets one of them (SetDisplayMode sets any, unchecked).
    // Fake joysticks: none at first; a plugged one reads centred with no
    // button down until its reading is set. ResetDisplay brings back the
    // first modes and mode and unplugs every joystick.
    std::vector<DisplayMode> DisplayModes() override;
    bool ChangeDisplayMode(const DisplayMode& mode) override;
    bool Joystick(std::uint32_t slot, JoystickInfo* info) override;
    bool ReadJoystick(std::uint32_t slot, JoystickReading* reading) override;
    void SetDisplayModes(std::vector<DisplayMode> modes);
    void PlugJoystick(std::uint32_t slot, const JoystickInfo& info);
    void UnplugJoystick(std::uint32_t slot);
    void SetJoystickReading(std::uint32_t slot, const JoystickReading& reading);  // ignored with none there
    void ResetDisplay();

    // Keeps the picture (a copy); ReadPresented hands it back. ForgetPresented
    // drops it.
    void Present(const Frame& frame) override;
    bool ReadPresented(Frame* frame) override;
    void ForgetPresented();

private:
    std::atomic<bool> virtual_{true};
    std::atomic<std::uint32_t> now_{0};
    std::atomic<int> width_{640};
    std::atomic<int> height_{480};
    std::atomic<int> bits_{16};
    std::atomic<InputScript*> script_{nullptr};
};

// Where the layer makes the picture of the moment (installed by the layer,
// platform/host/host_start.cpp); a host with a window may call it to refresh
// what it shows while the program waits. False when there is nothing to show.
using FrameSource = bool (*)(Frame* frame);
void SetFrameSource(FrameSource source);
FrameSource CurrentFrameSource();

// The one headless host of the process.
HeadlessHost& Headless();

// The host in use: the installed one, else the headless host.
Host& Current();
// Installs a host (the caller keeps it alive); null goes back to the headless host.
void Install(Host* host);

}  // namespace win::host
