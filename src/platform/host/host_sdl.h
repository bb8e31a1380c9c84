// The SDL2 host: the program as a person plays it. One real window shows
// the pictures the layer presents (the main window's client area with its
// children and pop-ups, or, full screen, the visible DirectDraw surface),
// scaled into the window with its shape kept (ShownRect); SDL's keyboard, text, mouse
// and focus events go to the window manager's sink (host_sdl_input.h); the
// clock is the machine's; SDL joysticks answer the joystick calls; audio
// goes out through an SDL callback and OpenGL contexts come from SDL.
// It registers itself as the host "sdl" (needing a display); it is built in
// its own library (platform_sdl), the only one that links SDL2.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_sdl_input.h"

namespace win::host {

// SDL joysticks in the host's slots 0..15: a joystick SDL reports takes the
// first free slot and keeps it until it is unplugged. Needs SDL's joystick
// subsystem.
class SdlJoysticks {
public:
    static constexpr std::uint32_t kSlots = 16;
    SdlJoysticks() = default;
    SdlJoysticks(const SdlJoysticks&) = delete;
    SdlJoysticks& operator=(const SdlJoysticks&) = delete;
    ~SdlJoysticks() { CloseAll(); }

    // A joystick SDL reports (SDL_JOYDEVICEADDED: its device index) and one
    // that went away (SDL_JOYDEVICEREMOVED: its instance id).
    void Added(int deviceIndex);
    void Removed(SDL_JoystickID instance);
    // Name, vendor and product ids, buttons (at most 32), axes (2, or 3
    // with a third axis).
    bool Info(std::uint32_t slot, JoystickInfo* info) const;
    // The state now: axes -32768..32767 become positions 0..65535 (the
    // third reads centred without one), button n sets bit n.
    bool Read(std::uint32_t slot, JoystickReading* reading) const;
    void CloseAll();

    // Force feedback through SDL's haptic calls (needs SDL's haptic
    // subsystem), each effect as SdlHapticEffect makes it for the device's
    // features. A slot's device closes with its joystick.
    bool OpenHaptic(std::uint32_t slot, bool autoCenter);
    void CloseHaptic(std::uint32_t slot);
    int CreateEffect(std::uint32_t slot, const HapticEffect& effect);
    bool UpdateEffect(std::uint32_t slot, int effect, const HapticEffect& params);
    bool StartEffect(std::uint32_t slot, int effect, std::uint32_t iterations);
    bool StopEffect(std::uint32_t slot, int effect);
    void DestroyEffect(std::uint32_t slot, int effect);
    bool StopAll(std::uint32_t slot);

private:
    SDL_Haptic* Haptic(std::uint32_t slot) const { return slot < kSlots ? haptics_[slot] : nullptr; }
    SDL_Joystick* slots_[kSlots] = {};
    SDL_Haptic* haptics_[kSlots] = {};
};

// An effect as SDL plays it on a device with the features given
// (SDL_HapticQuery's bits), the DirectInput units scaled to SDL's ranges: a
// spring as an SDL_HAPTIC_SPRING condition; a constant force, a ramp and a
// periodic force as SDL's effect of their kind. A device without that kind
// gets an equivalent it has: a ramp a constant force at its middle level, a
// wave of a shape it lacks (SDL has no square) a sine, else a triangle; a
// force the device has no effect for, a rumble (SDL_HAPTIC_LEFTRIGHT) of its
// strongest level for its length. Type 0 when nothing fits.
SDL_HapticEffect SdlHapticEffect(const HapticEffect& effect, unsigned int features);

// SDL's audio output for the host's one device: the SDL audio subsystem
// starts on opening and stops on closing. Needs no display (the "dummy"
// driver, SDL_AUDIODRIVER=dummy, works anywhere).
class SdlAudio {
public:
    SdlAudio() = default;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    ~SdlAudio() { Close(); }

    // Opens the device paused with exactly this format (SDL converts); false
    // with a bad format, a mixer missing, one open already or SDL failing.
    bool Open(const AudioFormat& format, AudioMixer mixer);
    void Pause(bool paused);
    void Close();
    bool IsOpen() const { return device_ != 0; }

private:
    static void Callback(void* self, Uint8* stream, int length);
    SDL_AudioDeviceID device_ = 0;
    AudioFormat format_;
    AudioMixer mixer_;
};

// The band of rows in which two pictures of one size (width pixels a row)
// differ: rows [*first, *end); false when they are alike.
bool ChangedRows(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after, int width,
                 int* first, int* end);

class SdlHost final : public Host {
public:
    // Starts SDL's video (and, when it can, its joysticks); null with the
    // reason when video does not start. The window opens with the first
    // picture. A display mode other than the desktop's then puts it full
    // screen (ChangeDisplayMode), unless KOVRA3D_FULLSCREEN=0 is in the
    // environment.
    static std::unique_ptr<SdlHost> Create(std::string* error);
    // Leaves full screen (the desktop comes back) and closes the window.
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // The real clock; while a script plays that does not keep the real
    // clock (InputScript::RealClock), the script's clock instead: it starts
    // at 0 (as the headless host's), moves only while the program waits (Wait,
    // WaitForInput), to the time waited for, and never faster than the real
    // one (times the script's pace) from the end of the last wait. Work
    // between two waits (a screen
    // loading) then takes no time on it, as on the headless host's virtual
    // clock, and a frame that takes its period headless takes it here too.
    std::uint32_t Milliseconds() override;
    void Wait(std::uint32_t ms) override;
    bool HasDisplay() const override { return true; }
    void SetInputScript(InputScript* script) override;

    // The screen starts in the desktop mode: the desktop's size at 16 bits.
    // The modes: every size the desktop offers and every standard size
    // (StandardDisplayModes) that fits on it, each at 8, 16 and 32 bits
    // (8-bit first, sizes ascending). A change is made on the window at once
    // (or when it opens): a mode other than the desktop mode puts the window
    // in full-screen-desktop, the picture scaled (ShownRect) with black
    // borders, and the desktop mode leaves it; with KOVRA3D_FULLSCREEN=0 the
    // window takes the mode's size instead and shows pictures one to one.
    DisplayMode CurrentDisplayMode() const override;
    std::vector<DisplayMode> DisplayModes() override;
    bool ChangeDisplayMode(const DisplayMode& mode) override;
    // Whether the window is full screen now.
    bool IsFullScreen() const { return fullScreen_; }

    // Both refresh the window from the layer's frame source when the last
    // picture is older than a 60th of a second, then hand SDL's events over
    // (while a script plays, none of the machine's keys, pointer or focus
    // losses: the script's input is the only input).
    // WaitForInput blocks in SDL_WaitEventTimeout up to the deadline (for
    // ever without one) and returns true.
    void PollInput() override;
    bool WaitForInput(std::optional<std::uint32_t> deadline) override;

    bool Joystick(std::uint32_t slot, JoystickInfo* info) override;
    bool ReadJoystick(std::uint32_t slot, JoystickReading* reading) override;

    // Force feedback through SdlJoysticks.
    bool OpenHaptic(std::uint32_t slot, bool autoCenter) override;
    void CloseHaptic(std::uint32_t slot) override;
    int CreateHapticEffect(std::uint32_t slot, const HapticEffect& effect) override;
    bool UpdateHapticEffect(std::uint32_t slot, int effect, const HapticEffect& params) override;
    bool StartHapticEffect(std::uint32_t slot, int effect, std::uint32_t iterations) override;
    bool StopHapticEffect(std::uint32_t slot, int effect) override;
    void DestroyHapticEffect(std::uint32_t slot, int effect) override;
    bool StopAllHapticEffects(std::uint32_t slot) override;

    // The desktop's clipboard text (SDL_GetClipboardText, UTF-8).
    std::string ClipboardText() override;
    void SetClipboardText(const std::string& text) override;

    // Uploads the picture to a streaming texture and shows it through SDL's
    // software renderer (unless SDL_RENDER_DRIVER names another); the window
    // takes the picture's title and cursor and, when not full screen, its
    // size. Only the rows that differ from the picture shown are uploaded,
    // and a picture like the one shown is not drawn again.
    void Present(const Frame& frame) override;
    // Draws the last picture again and reads it back with
    // SDL_RenderReadPixels, at the picture's size.
    bool ReadPresented(Frame* frame) override;

    // A context through SDL's GL calls. Its surface is a window of its own,
    // made with SDL_WINDOW_OPENGL at the asked size: shown for a window
    // context, hidden for an off-screen one (SDL has no pbuffers).
    bool HasGl() override;
    GlContext* CreateGlContext(const GlConfig& config) override;
    bool MakeGlCurrent(GlContext* context) override;
    GlContext* CurrentGlContext() override;
    bool SwapGlBuffers(GlContext* context) override;
    void DestroyGlContext(GlContext* context) override;
    void* GlFunction(const char* name) override;

    // Audio through SdlAudio.
    bool OpenAudio(const AudioFormat& format, AudioMixer mixer) override { return audio_.Open(format, std::move(mixer)); }
    void PauseAudio(bool paused) override { audio_.Pause(paused); }
    void CloseAudio() override { audio_.Close(); }

    SdlInput& Input() { return input_; }
    SDL_Window* Window() const { return window_; }

private:
    SdlHost() = default;
    bool EnsureWindow(const Frame& frame);
    void Draw(bool show);
    void UpdateView();
    // Puts the window in or out of full screen for the current mode and, out
    // of it, gives it the mode's size and its place from before.
    void ApplyMode();
    // Lays the window over its display and asks for full screen there (the
    // place it leaves is kept); true when SDL took the request.
    bool EnterFullScreen();
    // Moves the window, as far as it fits, onto its display.
    void KeepWindowOnDisplay();
    // Shows a system cursor, a program cursor made from its picture (once per
    // number), or none for 0.
    void SetCursor(int cursorId, const CursorPicture* picture);
    void RefreshIfDue();
    bool Handle(const SDL_Event& event);
    bool Drain();
    // The script's clock: moves it to `to` once the real clock has caught up
    // (waiting for SDL's events meanwhile when `events`); true when an event
    // came first, the clock then moved by the real time that passed.
    bool AdvanceScriptClock(std::uint32_t to, bool events);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int originX_ = 0;
    int originY_ = 0;
    std::string title_;
    int cursorId_ = -1;
    std::map<int, SDL_Cursor*> cursors_;
    bool joysticksStarted_ = false;
    bool hapticsStarted_ = false;
    bool glLoaded_ = false;
    bool refreshing_ = false;
    Frame refreshFrame_;  // the refreshes' picture: its memory serves each one
    std::optional<std::uint32_t> lastPresent_;
    std::vector<std::uint32_t> shown_;  // the pixels in the texture (empty: unknown)
    std::vector<DisplayMode> modes_;
    DisplayMode current_{};
    DisplayMode desktop_{};          // the mode when the host was made
    bool fullScreenModes_ = true;    // false with KOVRA3D_FULLSCREEN=0
    bool fullScreen_ = false;
    int windowedX_ = 0, windowedY_ = 0;  // where the window was before full screen
    SdlInput input_;
    SdlJoysticks joysticks_;
    SdlAudio audio_;
    // The script's clock (Milliseconds): on, its time, and the pair of its
    // time and the real time at the end of the last wait.
    std::atomic<bool> scriptClock_{false};
    std::atomic<std::uint32_t> scriptNow_{0};
    std::uint32_t anchorScript_ = 0;
    std::uint32_t anchorReal_ = 0;
};

}  // namespace win::host
