// The SDL2 host: window, picture, events, clock, display modes, joysticks,
// audio, OpenGL, and its registration as the host "sdl".
#include "platform/host/host_sdl.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "platform/host/host_start.h"
#include "platform/host/rasteriser_threads.h"

namespace win::host {
namespace {

constexpr std::uint32_t kRefreshPeriod = 16;  // ms between pictures taken while waiting

SDL_SystemCursor SystemCursorFor(int id) {
    switch (id) {
        case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
        case 32514: return SDL_SYSTEM_CURSOR_WAIT;
        case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
        case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
        case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
        case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
        case 32648: return SDL_SYSTEM_CURSOR_NO;
        case 32649: return SDL_SYSTEM_CURSOR_HAND;
        case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

std::uint32_t AxisPosition(Sint16 value) { return static_cast<std::uint32_t>(static_cast<int>(value) + 32768); }

void QuietAlsaReport(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes each step of its search for a card that is not there to stderr
// (eight lines at every start on a machine without sound), and the game then
// plays without sound all the same. Its reporter is quieted before SDL's
// audio loads it; the library stays loaded, SDL opening the same one.
void QuietAlsa() {
    [[maybe_unused]] static const bool quieted = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (alsa == nullptr) return false;
        using Report = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetReport = int (*)(Report);
        auto set = reinterpret_cast<SetReport>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set != nullptr && set(&QuietAlsaReport) == 0;
    }();
}

// Whether a display server of each kind could answer at all. SDL's probe of
// a driver that cannot (Wayland's client library without XDG_RUNTIME_DIR)
// only writes the driver's complaint to stderr, once for every try.
bool X11Possible() {
    const char* display = SDL_getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}
bool WaylandPossible() {
    const char* socket = SDL_getenv("WAYLAND_DISPLAY");
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    return (socket != nullptr && socket[0] == '/') || (runtime != nullptr && runtime[0] != '\0');
}

[[maybe_unused]] const bool kRegistered = RegisterHost(HostFactory{
    "sdl", 100, true, [](std::string* why) { return std::shared_ptr<Host>(SdlHost::Create(why)); }});

}  // namespace

// ---- audio ----------------------------------------------------------------------

bool SdlAudio::Open(const AudioFormat& format, AudioMixer mixer) {
    if (device_ || !ValidAudioFormat(format) || !mixer) return false;
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    format_ = format;
    mixer_ = std::move(mixer);
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.channels);
    // About 1/20 s a call: short enough for sound effects to follow the game.
    want.samples = 1024;
    while (want.samples > 256 && want.samples * 20 > format.rate) want.samples /= 2;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to what the device takes
    if (device_ == 0) {
        mixer_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void SdlAudio::Pause(bool paused) {
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudio::Close() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);  // waits for a callback under way
    device_ = 0;
    mixer_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Callback(void* self, Uint8* stream, int length) {
    auto* audio = static_cast<SdlAudio*>(self);
    if (length <= 0) return;
    std::fill(stream, stream + length, audio->format_.bits == 8 ? Uint8{0x80} : Uint8{0});
    if (audio->mixer_) audio->mixer_(stream, static_cast<std::size_t>(length));
}

// ---- joysticks ------------------------------------------------------------------

void SdlJoysticks::Added(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0) return;
    for (SDL_Joystick* j : slots_)
        if (j && SDL_JoystickInstanceID(j) == id) return;  // already in a slot
    for (SDL_Joystick*& slot : slots_) {
        if (slot) continue;
        slot = SDL_JoystickOpen(deviceIndex);
        return;
    }
}

void SdlJoysticks::Removed(SDL_JoystickID instance) {
    for (std::uint32_t i = 0; i < kSlots; ++i)
        if (slots_[i] && SDL_JoystickInstanceID(slots_[i]) == instance) {
            CloseHaptic(i);
            SDL_JoystickClose(slots_[i]);
            slots_[i] = nullptr;
        }
}

bool SdlJoysticks::Info(std::uint32_t slot, JoystickInfo* info) const {
    if (slot >= kSlots || !slots_[slot]) return false;
    SDL_Joystick* j = slots_[slot];
    if (info) {
        const char* name = SDL_JoystickName(j);
        info->name = name ? name : "Joystick";
        info->manufacturerId = SDL_JoystickGetVendor(j);
        info->productId = SDL_JoystickGetProduct(j);
        info->buttons = static_cast<std::uint32_t>(std::clamp(SDL_JoystickNumButtons(j), 0, 32));
        info->axes = SDL_JoystickNumAxes(j) >= 3 ? 3u : 2u;
        info->forceFeedback = SDL_JoystickIsHaptic(j) == 1;
    }
    return true;
}

bool SdlJoysticks::Read(std::uint32_t slot, JoystickReading* reading) const {
    if (slot >= kSlots || !slots_[slot]) return false;
    SDL_Joystick* j = slots_[slot];
    if (reading) {
        SDL_JoystickUpdate();
        const int axes = SDL_JoystickNumAxes(j);
        JoystickReading r;
        if (axes > 0) r.x = AxisPosition(SDL_JoystickGetAxis(j, 0));
        if (axes > 1) r.y = AxisPosition(SDL_JoystickGetAxis(j, 1));
        if (axes > 2) r.z = AxisPosition(SDL_JoystickGetAxis(j, 2));
        const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
        for (int b = 0; b < buttons; ++b)
            if (SDL_JoystickGetButton(j, b)) r.buttons |= 1u << b;
        *reading = r;
    }
    return true;
}

void SdlJoysticks::CloseAll() {
    for (std::uint32_t i = 0; i < kSlots; ++i) {
        CloseHaptic(i);
        if (slots_[i]) SDL_JoystickClose(slots_[i]);
        slots_[i] = nullptr;
    }
}

// ---- force feedback ---------------------------------------------------------------

namespace {

// DirectInput's -10000..10000 to SDL's signed and 0..10000 to its unsigned 16 bits.
Sint16 SignedLevel(int value) {
    return static_cast<Sint16>(std::clamp(value, -10000, 10000) * 32767 / 10000);
}
Uint16 UnsignedLevel(int value) {
    return static_cast<Uint16>(std::clamp(value, 0, 10000) * 65535 / 10000);
}

Uint16 Milliseconds16(std::uint32_t ms) { return static_cast<Uint16>(std::min<std::uint32_t>(ms, 0xFFFF)); }

// A force's direction, delay, length and envelope, which SDL keeps alike in
// each of its force effects.
template <typename Force>
void Shape(const HapticEffect& effect, Uint32 length, Force* force) {
    force->direction.type = SDL_HAPTIC_POLAR;
    force->direction.dir[0] = effect.direction;
    force->length = length;
    force->delay = Milliseconds16(effect.delayMs);
    force->attack_length = Milliseconds16(effect.envelope.attackMs);
    force->attack_level = UnsignedLevel(effect.envelope.attackLevel);
    force->fade_length = Milliseconds16(effect.envelope.fadeMs);
    force->fade_level = UnsignedLevel(effect.envelope.fadeLevel);
}

}  // namespace

SDL_HapticEffect SdlHapticEffect(const HapticEffect& effect, unsigned int features) {
    SDL_HapticEffect made{};
    const Uint32 length = effect.durationMs == kHapticInfinite ? SDL_HAPTIC_INFINITY : effect.durationMs;
    const auto rumble = [&](int level) {
        made.leftright.type = SDL_HAPTIC_LEFTRIGHT;
        made.leftright.length = length;
        made.leftright.large_magnitude = UnsignedLevel(std::abs(level));
        made.leftright.small_magnitude = UnsignedLevel(std::abs(level));
    };
    const auto constant = [&](int level) {
        made.constant.type = SDL_HAPTIC_CONSTANT;
        Shape(effect, length, &made.constant);
        made.constant.level = SignedLevel(level);
    };
    switch (effect.kind) {
        case HapticEffect::Kind::Spring:
            if ((features & SDL_HAPTIC_SPRING) == 0) break;
            made.condition.type = SDL_HAPTIC_SPRING;
            made.condition.direction.type = SDL_HAPTIC_CARTESIAN;
            made.condition.length = length;
            for (int axis = 0; axis < 2; ++axis) {
                const HapticCondition& c = effect.axes[axis];
                made.condition.center[axis] = SignedLevel(c.offset);
                made.condition.right_coeff[axis] = SignedLevel(c.positiveCoefficient);
                made.condition.left_coeff[axis] = SignedLevel(c.negativeCoefficient);
                made.condition.right_sat[axis] = UnsignedLevel(c.positiveSaturation);
                made.condition.left_sat[axis] = UnsignedLevel(c.negativeSaturation);
                made.condition.deadband[axis] = UnsignedLevel(c.deadBand);
            }
            break;
        case HapticEffect::Kind::Ramp:
            if (features & SDL_HAPTIC_RAMP) {
                made.ramp.type = SDL_HAPTIC_RAMP;
                Shape(effect, length, &made.ramp);
                made.ramp.start = SignedLevel(effect.magnitude);
                made.ramp.end = SignedLevel(effect.endMagnitude);
            } else if (features & SDL_HAPTIC_CONSTANT) {
                constant((effect.magnitude + effect.endMagnitude) / 2);
            } else if (features & SDL_HAPTIC_LEFTRIGHT) {
                rumble(std::max(std::abs(effect.magnitude), std::abs(effect.endMagnitude)));
            }
            break;
        case HapticEffect::Kind::Periodic: {
            Uint16 wanted = 0;
            switch (effect.wave) {
                case HapticEffect::Wave::Sine: wanted = SDL_HAPTIC_SINE; break;
                case HapticEffect::Wave::Triangle: wanted = SDL_HAPTIC_TRIANGLE; break;
                case HapticEffect::Wave::SawtoothUp: wanted = SDL_HAPTIC_SAWTOOTHUP; break;
                case HapticEffect::Wave::SawtoothDown: wanted = SDL_HAPTIC_SAWTOOTHDOWN; break;
                case HapticEffect::Wave::Square: break;
            }
            Uint16 type = 0;
            for (Uint16 candidate : {wanted, static_cast<Uint16>(SDL_HAPTIC_SINE), static_cast<Uint16>(SDL_HAPTIC_TRIANGLE)})
                if (type == 0 && candidate != 0 && (features & candidate) != 0) type = candidate;
            if (type != 0) {
                made.periodic.type = type;
                Shape(effect, length, &made.periodic);
                made.periodic.period = Milliseconds16(effect.periodMs);
                made.periodic.magnitude = SignedLevel(effect.magnitude);
                made.periodic.offset = SignedLevel(effect.offset);
                made.periodic.phase = static_cast<Uint16>(effect.phase);
            } else if (features & SDL_HAPTIC_LEFTRIGHT) {
                rumble(std::abs(effect.magnitude) + std::abs(effect.offset));
            }
            break;
        }
        case HapticEffect::Kind::Constant:
            if (features & SDL_HAPTIC_CONSTANT) {
                constant(effect.magnitude);
            } else if (features & SDL_HAPTIC_LEFTRIGHT) {
                rumble(effect.magnitude);
            }
            break;
    }
    return made;
}


bool SdlJoysticks::OpenHaptic(std::uint32_t slot, bool autoCenter) {
    if (slot >= kSlots || !slots_[slot]) return false;
    if (!haptics_[slot]) haptics_[slot] = SDL_HapticOpenFromJoystick(slots_[slot]);
    SDL_Haptic* haptic = haptics_[slot];
    if (!haptic) return false;
    if ((SDL_HapticQuery(haptic) & SDL_HAPTIC_AUTOCENTER) != 0) SDL_HapticSetAutocenter(haptic, autoCenter ? 100 : 0);
    return true;
}

void SdlJoysticks::CloseHaptic(std::uint32_t slot) {
    if (SDL_Haptic* haptic = Haptic(slot)) {
        SDL_HapticClose(haptic);  // destroys its effects
        haptics_[slot] = nullptr;
    }
}

int SdlJoysticks::CreateEffect(std::uint32_t slot, const HapticEffect& effect) {
    SDL_Haptic* haptic = Haptic(slot);
    if (!haptic) return -1;
    SDL_HapticEffect made = SdlHapticEffect(effect, SDL_HapticQuery(haptic));
    if (made.type == 0) return -1;
    return SDL_HapticNewEffect(haptic, &made);
}

bool SdlJoysticks::UpdateEffect(std::uint32_t slot, int effect, const HapticEffect& params) {
    SDL_Haptic* haptic = Haptic(slot);
    if (!haptic) return false;
    SDL_HapticEffect made = SdlHapticEffect(params, SDL_HapticQuery(haptic));
    return made.type != 0 && SDL_HapticUpdateEffect(haptic, effect, &made) == 0;
}

bool SdlJoysticks::StartEffect(std::uint32_t slot, int effect, std::uint32_t iterations) {
    SDL_Haptic* haptic = Haptic(slot);
    return haptic && SDL_HapticRunEffect(haptic, effect, iterations == kHapticInfinite ? SDL_HAPTIC_INFINITY
                                                                                          : iterations) == 0;
}

bool SdlJoysticks::StopEffect(std::uint32_t slot, int effect) {
    SDL_Haptic* haptic = Haptic(slot);
    return haptic && SDL_HapticStopEffect(haptic, effect) == 0;
}

void SdlJoysticks::DestroyEffect(std::uint32_t slot, int effect) {
    if (SDL_Haptic* haptic = Haptic(slot)) SDL_HapticDestroyEffect(haptic, effect);
}

bool SdlJoysticks::StopAll(std::uint32_t slot) {
    SDL_Haptic* haptic = Haptic(slot);
    return haptic && SDL_HapticStopAll(haptic) == 0;
}

// ---- the host ---------------------------------------------------------------------

std::unique_ptr<SdlHost> SdlHost::Create(std::string* error) {
    // Closing the window is the program's business (a close command), not SDL's quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The picture goes to the window's own framebuffer (XShm on X11) through
    // SDL's software renderer: exact, and no GPU driver for a 2D picture.
    // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment
    // still choose otherwise.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked == nullptr && !X11Possible() && !WaylandPossible()) {
        if (error) *error = "no display (neither DISPLAY nor a Wayland socket is set)";
        return nullptr;
    }
    // Only the X server when Wayland cannot answer.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, asked == nullptr && !WaylandPossible() ? "x11" : nullptr);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("no display (") + SDL_GetError() + ")";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
        return nullptr;
    }
    // Without a display SDL falls back to a driver that shows nothing: a
    // window nobody sees is no window (unless SDL_VIDEODRIVER asked for it).
    auto blind = [] {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    };
    if (blind() && (asked == nullptr || std::strcmp(asked, SDL_GetCurrentVideoDriver()) != 0)) {
        // SDL's own choice can settle on it even where a display answers (a
        // second start in one process): the display drivers by name first.
        const std::string fallback = SDL_GetCurrentVideoDriver();
        bool shown = false;
        for (const char* real : {"x11", "wayland"}) {
            if (!(std::strcmp(real, "x11") == 0 ? X11Possible() : WaylandPossible())) continue;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_SetHint(SDL_HINT_VIDEODRIVER, real);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && !blind()) {
                shown = true;
                break;
            }
        }
        if (!shown) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
            if (error) *error = "no display (SDL found only its \"" + fallback + "\" video driver)";
            return nullptr;
        }
    }
    std::unique_ptr<SdlHost> host(new SdlHost);
    host->joysticksStarted_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    host->hapticsStarted_ = host->joysticksStarted_ && SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;

    SDL_DisplayMode desktop{};
    int desktopWidth = 640, desktopHeight = 480;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        desktopWidth = desktop.w;
        desktopHeight = desktop.h;
    }
    std::set<std::pair<int, int>> sizes{{desktopWidth, desktopHeight}};
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0) sizes.insert({mode.w, mode.h});
    }
    for (const DisplayMode& standard : StandardDisplayModes())
        if (standard.width <= desktopWidth && standard.height <= desktopHeight)
            sizes.insert({standard.width, standard.height});
    for (int bits : {8, 16, 32})
        for (const auto& size : sizes) host->modes_.push_back(DisplayMode{size.first, size.second, bits});
    host->current_ = DisplayMode{desktopWidth, desktopHeight, 16};
    host->desktop_ = host->current_;
    // A mode the game sets is the screen's, as on the desktop it was made
    // for; KOVRA3D_FULLSCREEN=0 keeps it in a window of the mode's size.
    const char* fullScreen = SDL_getenv("KOVRA3D_FULLSCREEN");
    host->fullScreenModes_ = !(fullScreen && std::string(fullScreen) == "0");
    return host;
}

SdlHost::~SdlHost() {
    audio_.Close();
    for (auto& entry : cursors_) SDL_FreeCursor(entry.second);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_ && fullScreen_) SDL_SetWindowFullscreen(window_, 0);
    if (window_) SDL_DestroyWindow(window_);
    joysticks_.CloseAll();
    if (hapticsStarted_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    if (joysticksStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (glLoaded_) SDL_GL_UnloadLibrary();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

// ---- OpenGL ----------------------------------------------------------------------

namespace {
class SdlGlContext final : public GlContext {
public:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// What MakeGlCurrent last made current on this thread.
thread_local GlContext* tCurrentGl = nullptr;
}  // namespace

bool SdlHost::HasGl() {
    if (glLoaded_) return true;
    ChooseRasteriserThreads();
    glLoaded_ = SDL_GL_LoadLibrary(nullptr) == 0;
    return glLoaded_;
}

GlContext* SdlHost::CreateGlContext(const GlConfig& config) {
    if (config.width <= 0 || config.height <= 0 || !HasGl()) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, config.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, config.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const Uint32 flags = SDL_WINDOW_OPENGL | (config.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window* window = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          config.width, config.height, flags);
    if (!window) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(window);  // SDL makes it current; the seam does not
    if (!context) {
        SDL_DestroyWindow(window);
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, nullptr);
    auto* out = new SdlGlContext;
    out->window = window;
    out->context = context;
    out->width = config.width;
    out->height = config.height;
    return out;
}

bool SdlHost::MakeGlCurrent(GlContext* context) {
    auto* c = static_cast<SdlGlContext*>(context);
    const bool made = c ? SDL_GL_MakeCurrent(c->window, c->context) == 0
                        : SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr) == 0;
    if (made) tCurrentGl = context;
    return made;
}

GlContext* SdlHost::CurrentGlContext() { return tCurrentGl; }

bool SdlHost::SwapGlBuffers(GlContext* context) {
    if (!context) return false;
    SDL_GL_SwapWindow(static_cast<SdlGlContext*>(context)->window);
    return true;
}

void SdlHost::DestroyGlContext(GlContext* context) {
    auto* c = static_cast<SdlGlContext*>(context);
    if (!c) return;
    if (SDL_GL_GetCurrentContext() == c->context) SDL_GL_MakeCurrent(c->window, nullptr);
    if (tCurrentGl == context) tCurrentGl = nullptr;
    SDL_GL_DeleteContext(c->context);
    SDL_DestroyWindow(c->window);
    delete c;
}

void* SdlHost::GlFunction(const char* name) { return name && HasGl() ? SDL_GL_GetProcAddress(name) : nullptr; }

std::uint32_t SdlHost::Milliseconds() { return scriptClock_.load() ? scriptNow_.load() : RealMilliseconds(); }

void SdlHost::Wait(std::uint32_t ms) {
    if (scriptClock_.load())
        AdvanceScriptClock(scriptNow_.load() + ms, false);
    else
        RealWait(ms);
}

void SdlHost::SetInputScript(InputScript* script) {
    Host::SetInputScript(script);
    const bool on = script != nullptr && !script->RealClock();
    if (on && !scriptClock_.load()) {
        // From 0, as the headless host's clock: what the program draws from
        // the time (the day's weather, say) is then drawn as it is headless.
        anchorReal_ = RealMilliseconds();
        anchorScript_ = 0;
        scriptNow_.store(0);
    }
    // Off again, the real clock takes over where it stands.
    scriptClock_.store(on);
}

bool SdlHost::AdvanceScriptClock(std::uint32_t to, bool events) {
    const std::uint32_t from = scriptNow_.load();
    const std::int32_t step = static_cast<std::int32_t>(to - from);
    // Real time at which the clock may show `to`: as much after the end of
    // the last wait as `to` lies after the time shown then.
    InputScript* script = Script();
    const double pace = script && script->Pace() > 0 ? script->Pace() : 1.0;
    const std::uint32_t realDue =
        anchorReal_ + static_cast<std::uint32_t>(static_cast<std::int32_t>(to - anchorScript_) / pace);
    for (;;) {
        const std::int32_t left = static_cast<std::int32_t>(realDue - RealMilliseconds());
        if (left <= 0 || step <= 0) break;
        if (!events) {
            RealWait(static_cast<std::uint32_t>(left));
            continue;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, left)) {
            Handle(event);
            Drain();
            // Somebody's input (or the window's): the clock moves by the
            // real time gone, short of `to`.
            const std::uint32_t real = RealMilliseconds();
            const std::int32_t gone =
                static_cast<std::int32_t>(static_cast<std::int32_t>(real - anchorReal_) * pace) -
                static_cast<std::int32_t>(from - anchorScript_);
            if (gone > 0 && gone < step) scriptNow_.store(from + static_cast<std::uint32_t>(gone));
            anchorScript_ = scriptNow_.load();
            anchorReal_ = real;
            return true;
        }
    }
    if (step > 0) scriptNow_.store(to);
    anchorScript_ = scriptNow_.load();
    anchorReal_ = RealMilliseconds();
    return false;
}

Host::DisplayMode SdlHost::CurrentDisplayMode() const { return current_; }
std::vector<Host::DisplayMode> SdlHost::DisplayModes() { return modes_; }

bool SdlHost::ChangeDisplayMode(const DisplayMode& mode) {
    if (std::find(modes_.begin(), modes_.end(), mode) == modes_.end()) return false;
    current_ = mode;
    ApplyMode();
    return true;
}

void SdlHost::ApplyMode() {
    if (!window_) return;  // the window opens in the mode with the first picture
    const bool full = fullScreenModes_ && !(current_ == desktop_);
    if (full && !fullScreen_) {
        fullScreen_ = EnterFullScreen();
    } else if (!full && fullScreen_ && SDL_SetWindowFullscreen(window_, 0) == 0) {
        fullScreen_ = false;
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    }
    if (!fullScreen_) SDL_SetWindowSize(window_, current_.width, current_.height);
    Draw(true);
    UpdateView();
}

void SdlHost::KeepWindowOnDisplay() {
    // A window grown to a larger picture (the game maximised on the screen)
    // would reach past the display's edge from where it stood, its last
    // rows out of sight: it is moved back onto the display as far as it fits.
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    const int placedX = std::max(bounds.x, std::min(x, bounds.x + bounds.w - w));
    const int placedY = std::max(bounds.y, std::min(y, bounds.y + bounds.h - h));
    if (placedX != x || placedY != y) SDL_SetWindowPosition(window_, placedX, placedY);
}

bool SdlHost::EnterFullScreen() {
    // SDL takes the window for the display's size as soon as it asks the
    // window manager for full screen, whether one is there to grant it or
    // not. Where none is (a bare X server) the window kept its size and the
    // picture, laid out for the display, showed only its corner. The window
    // is first laid over the display itself, so that it covers the screen
    // either way; it goes back where it was when full screen is left.
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

bool SdlHost::Joystick(std::uint32_t slot, JoystickInfo* info) { return joysticks_.Info(slot, info); }
bool SdlHost::ReadJoystick(std::uint32_t slot, JoystickReading* reading) { return joysticks_.Read(slot, reading); }

bool SdlHost::OpenHaptic(std::uint32_t slot, bool autoCenter) {
    return hapticsStarted_ && joysticks_.OpenHaptic(slot, autoCenter);
}
void SdlHost::CloseHaptic(std::uint32_t slot) { joysticks_.CloseHaptic(slot); }
int SdlHost::CreateHapticEffect(std::uint32_t slot, const HapticEffect& effect) {
    return joysticks_.CreateEffect(slot, effect);
}
bool SdlHost::UpdateHapticEffect(std::uint32_t slot, int effect, const HapticEffect& params) {
    return joysticks_.UpdateEffect(slot, effect, params);
}
bool SdlHost::StartHapticEffect(std::uint32_t slot, int effect, std::uint32_t iterations) {
    return joysticks_.StartEffect(slot, effect, iterations);
}
bool SdlHost::StopHapticEffect(std::uint32_t slot, int effect) { return joysticks_.StopEffect(slot, effect); }
void SdlHost::DestroyHapticEffect(std::uint32_t slot, int effect) { joysticks_.DestroyEffect(slot, effect); }
bool SdlHost::StopAllHapticEffects(std::uint32_t slot) { return joysticks_.StopAll(slot); }

std::string SdlHost::ClipboardText() {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void SdlHost::SetClipboardText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

// ---- pictures ------------------------------------------------------------------

bool SdlHost::EnsureWindow(const Frame& frame) {
    if (!window_) {
        window_ = SDL_CreateWindow(frame.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frame.width,
                                   frame.height, SDL_WINDOW_SHOWN);
        if (!window_) return false;
        title_ = frame.title;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        if (fullScreenModes_ && !(current_ == desktop_)) fullScreen_ = EnterFullScreen();
    } else if (!fullScreen_) {
        // The window, not the texture: a mode change may have sized it.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (w != frame.width || h != frame.height) {
            SDL_SetWindowSize(window_, frame.width, frame.height);
            KeepWindowOnDisplay();
        }
    }
    if (!texture_ || frame.width != textureWidth_ || frame.height != textureHeight_) {
        if (texture_) SDL_DestroyTexture(texture_);
        shown_.clear();
        // 0x00RRGGBB in a 32-bit word, no alpha: exactly the frame's pixels.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                     frame.height);
        if (!texture_) {
            textureWidth_ = textureHeight_ = 0;
            return false;
        }
        textureWidth_ = frame.width;
        textureHeight_ = frame.height;
    }
    if (frame.title != title_) {
        SDL_SetWindowTitle(window_, frame.title.c_str());
        title_ = frame.title;
    }
    return true;
}

void SdlHost::UpdateView() {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    View view;
    view.imageWidth = textureWidth_;
    view.imageHeight = textureHeight_;
    view.shown = ShownRect(textureWidth_, textureHeight_, w, h);
    view.originX = originX_;
    view.originY = originY_;
    input_.SetView(view);
}

void SdlHost::Draw(bool show) {
    if (!renderer_ || !texture_) return;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
    const SDL_Rect shown = ShownRect(textureWidth_, textureHeight_, w, h);
    // Black where the picture does not reach; the picture covers the rest.
    const SDL_Rect bars[] = {{0, 0, w, shown.y},
                             {0, shown.y + shown.h, w, h - shown.y - shown.h},
                             {0, shown.y, shown.x, shown.h},
                             {shown.x + shown.w, shown.y, w - shown.x - shown.w, shown.h}};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
    SDL_RenderCopy(renderer_, texture_, nullptr, &shown);
    if (show) SDL_RenderPresent(renderer_);
}

void SdlHost::SetCursor(int cursorId, const CursorPicture* picture) {
    if (cursorId == cursorId_) return;
    cursorId_ = cursorId;
    if (cursorId == 0) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor*& cursor = cursors_[cursorId];
    if (!cursor && picture && picture->width > 0 && picture->height > 0 &&
        picture->pixels.size() == static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height)) {
        // SDL copies the pixels into the cursor it makes.
        SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(const_cast<std::uint32_t*>(picture->pixels.data()),
                                                        picture->width, picture->height, 32, picture->width * 4,
                                                        0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u);
        if (surface) {
            cursor = SDL_CreateColorCursor(surface, picture->hotX, picture->hotY);
            SDL_FreeSurface(surface);
        }
    }
    if (!cursor) cursor = SDL_CreateSystemCursor(SystemCursorFor(cursorId));
    if (cursor) SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
}

void SdlHost::Present(const Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
        return;
    lastPresent_ = RealMilliseconds();
    if (!EnsureWindow(frame)) {
        shown_.clear();
        return;
    }
    originX_ = frame.originX;
    originY_ = frame.originY;
    SetCursor(frame.cursor, frame.cursorPicture.get());
    int first = 0, end = frame.height;
    const bool known = shown_.size() == frame.pixels.size();
    if (!known || ChangedRows(shown_, frame.pixels, frame.width, &first, &end)) {
        const std::size_t from = static_cast<std::size_t>(first) * static_cast<std::size_t>(frame.width);
        const std::size_t to = static_cast<std::size_t>(end) * static_cast<std::size_t>(frame.width);
        const SDL_Rect band{0, first, frame.width, end - first};
        SDL_UpdateTexture(texture_, &band, frame.pixels.data() + from, frame.width * 4);
        if (known)
            std::copy(frame.pixels.begin() + static_cast<std::ptrdiff_t>(from),
                      frame.pixels.begin() + static_cast<std::ptrdiff_t>(to),
                      shown_.begin() + static_cast<std::ptrdiff_t>(from));
        else
            shown_ = frame.pixels;
        Draw(true);
    }
    UpdateView();
}

bool ChangedRows(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after, int width,
                 int* first, int* end) {
    if (width <= 0 || before.size() != after.size()) return false;
    const std::size_t row = static_cast<std::size_t>(width);
    const int rows = static_cast<int>(after.size() / row);
    const auto differs = [&](int y) {
        const std::size_t at = static_cast<std::size_t>(y) * row;
        return std::memcmp(before.data() + at, after.data() + at, row * sizeof(std::uint32_t)) != 0;
    };
    int top = 0;
    while (top < rows && !differs(top)) ++top;
    if (top == rows) return false;
    int bottom = rows;
    while (bottom > top + 1 && !differs(bottom - 1)) --bottom;
    *first = top;
    *end = bottom;
    return true;
}

bool SdlHost::ReadPresented(Frame* frame) {
    if (!renderer_ || !texture_) return false;
    if (!frame) return true;
    const int width = textureWidth_;
    const int height = textureHeight_;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    int outWidth = 0, outHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
    bool ok = false;
    if (outWidth == width && outHeight == height) {
        // The window shows the picture one to one: read what it shows.
        Draw(false);
        ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) == 0;
        SDL_RenderPresent(renderer_);
    } else if (SDL_RenderTargetSupported(renderer_)) {
        // Scaled in the window: draw it once at its own size and read that.
        SDL_Texture* target =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
        if (target && SDL_SetRenderTarget(renderer_, target) == 0) {
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
            ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) == 0;
            SDL_SetRenderTarget(renderer_, nullptr);
        }
        if (target) SDL_DestroyTexture(target);
        Draw(true);
    }
    if (!ok) return false;
    for (std::uint32_t& p : pixels) p &= 0x00FFFFFFu;
    frame->width = width;
    frame->height = height;
    frame->pixels = std::move(pixels);
    return true;
}

void SdlHost::RefreshIfDue() {
    FrameSource source = CurrentFrameSource();
    if (!source || refreshing_) return;
    const std::uint32_t now = RealMilliseconds();
    if (lastPresent_ && now - *lastPresent_ < kRefreshPeriod) return;
    refreshing_ = true;
    if (source(&refreshFrame_))
        Present(refreshFrame_);
    else
        lastPresent_ = now;  // nothing to show: ask again a period later
    refreshing_ = false;
}

// ---- events ----------------------------------------------------------------------

bool SdlHost::Handle(const SDL_Event& event) {
    // While a script plays, its input is the only input, as headless: the
    // machine's pointer (wherever it rests, or a window opened under it) and
    // keys would steer the game apart from the script, and the window stays
    // active. Closing the window still ends the run. A script may let the
    // machine's input in (a test of the window's own keys and pointer).
    if (Script() != nullptr && !Script()->MachineInput()) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            case SDL_TEXTINPUT:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEWHEEL: return false;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return false;
                break;
            default: break;
        }
    }
    switch (event.type) {
        case SDL_JOYDEVICEADDED: joysticks_.Added(event.jdevice.which); return false;
        case SDL_JOYDEVICEREMOVED: joysticks_.Removed(event.jdevice.which); return false;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    Draw(true);
                    UpdateView();
                    return false;
                default: break;
            }
            break;
        default: break;
    }
    return input_.Translate(event);
}

bool SdlHost::Drain() {
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) any = Handle(event) || any;
    return any;
}

void SdlHost::PollInput() {
    RefreshIfDue();
    Drain();
    if (InputScript* script = Script()) script->Deliver(Milliseconds());
}

bool SdlHost::WaitForInput(std::optional<std::uint32_t> deadline) {
    RefreshIfDue();
    InputScript* script = Script();
    const bool scripted = script && script->Deliver(Milliseconds());
    if (Drain() || scripted) return true;
    if (scriptClock_.load()) {
        // As headless: the clock goes to the deadline or the script's next
        // event, whichever comes first, unless somebody's input comes sooner.
        const std::uint32_t now = Milliseconds();
        std::optional<std::uint32_t> target = deadline;
        if (const std::optional<std::uint32_t> due = script ? script->NextDue() : std::nullopt;
            due && (!target || static_cast<std::int32_t>(*due - now) < static_cast<std::int32_t>(*target - now)))
            target = due;
        if (!target) {
            // Nothing is due: only somebody's input ends the wait, and the
            // clock moves by the real time it took.
            SDL_Event event;
            const std::uint32_t real = RealMilliseconds();
            if (SDL_WaitEvent(&event)) {
                Handle(event);
                Drain();
            }
            AdvanceScriptClock(now + (RealMilliseconds() - real), false);
            return true;
        }
        if (!AdvanceScriptClock(*target, true) && script) script->Deliver(Milliseconds());
        return true;
    }
    // A scripted event is waited for as the deadline is; it is handed over
    // when its time comes.
    bool scriptDue = false;
    if (script) {
        const std::uint32_t now = Milliseconds();
        if (const std::optional<std::uint32_t> due = script->NextDue();
            due && (!deadline || static_cast<std::int32_t>(*due - now) < static_cast<std::int32_t>(*deadline - now))) {
            deadline = due;
            scriptDue = true;
        }
    }
    for (;;) {
        SDL_Event event;
        int got = 0;
        if (deadline) {
            const std::int32_t left = static_cast<std::int32_t>(*deadline - Milliseconds());
            if (left <= 0) {
                if (scriptDue) script->Deliver(Milliseconds());
                return true;
            }
            got = SDL_WaitEventTimeout(&event, left);
        } else {
            got = SDL_WaitEvent(&event);
        }
        if (got) {
            Handle(event);
            Drain();
            return true;
        }
    }
}

}  // namespace win::host
