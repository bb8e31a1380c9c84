// The Host interface's defaults (the headless host's display, joysticks and
// clipboard; no OpenGL, no audio), the machine's clock, and the process-wide
// choices: the installed host, the input sink and the frame source.
#include "platform/host/host.h"

#include <time.h>

#include <cerrno>
#include <mutex>

#include "platform/host/host_headless.h"

namespace win::host {

namespace {
// Three independent atomics, each set and read whole, so threads need no lock to swap or read one.
// They hold bare pointers and own nothing. Null means the headless host, dropped input and no
// frame source respectively.
std::atomic<Host*> g_installed{nullptr};
std::atomic<InputSink*> g_sink{nullptr};
std::atomic<FrameSource> g_frameSource{nullptr};

// The mutex guards the text; both clipboard defaults hold it for their whole access.
struct KeptText {
    std::mutex mutex;
    std::string text;
};
KeptText& Clipboard() {
    static KeptText* kept = new KeptText;  // never destroyed, like the headless host
    return *kept;
}
}  // namespace

std::uint32_t RealMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // The sum is made in 64 bits and then cut to its low 32, so the result wraps to 0 after about
    // 49.7 days. Compare such times by difference, not by size.
    return static_cast<std::uint32_t>(ms);
}

void RealWait(std::uint32_t ms) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1000u);
    // The nanosecond part must stay below one second, hence the split: 1500 ms becomes 1 s and
    // 500000000 ns.
    ts.tv_nsec = static_cast<long>(ms % 1000u) * 1000000L;
    // When a signal interrupts the sleep, nanosleep writes the time left back into ts, so the next
    // round waits only the remainder. Any other error ends the wait.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::vector<Host::DisplayMode> StandardDisplayModes() {
    static constexpr int kSizes[][2] = {{320, 240}, {400, 300},  {512, 384},  {640, 400},  {640, 480},
                                        {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1280, 1024}};
    std::vector<Host::DisplayMode> modes;
    // Depth is the outer loop, so the ten sizes at 8 bits come first and 320x240 at 16 bits is
    // entry 10.
    for (int bits : {8, 16, 32})
        for (const auto& size : kSizes) modes.push_back(Host::DisplayMode{size[0], size[1], bits});
    return modes;
}

bool ValidAudioFormat(const AudioFormat& format) {
    return format.rate >= 8000 && format.rate <= 48000 && (format.channels == 1 || format.channels == 2) &&
           (format.bits == 8 || format.bits == 16);
}

// ---- defaults -------------------------------------------------------------------

bool Host::WaitForInput(std::optional<std::uint32_t> deadline) {
    if (!deadline) return false;
    // The signed difference survives the clock's wrap: deadline 5 at time 0xFFFFFFFB gives 10. A
    // deadline already past comes out zero or negative and is not waited for; one 2^31 ms or more
    // ahead would also read as past.
    const std::int32_t wait = static_cast<std::int32_t>(*deadline - Milliseconds());
    if (wait > 0) Wait(static_cast<std::uint32_t>(wait));
    // True says only that there was a deadline, not that input arrived.
    return true;
}

void Host::WaitForVerticalBlank() {
    // Tick n falls at round(n * 1000 / 60) ms: the first n whose tick lies
    // after now, from (n * 1000 + 30) / 60 > now.
    const std::uint64_t now = Milliseconds();
    // Adding 999 rounds the division up. At now = 0, n = 1029 / 1000 = 1 and the tick is 1030 / 60
    // = 17; at now = 17, n = 2 and the tick is 33, so a call made on a tick waits for the
    // following one.
    const std::uint64_t n = ((now + 1) * 60 - 30 + 999) / 1000;
    const std::uint64_t tick = (n * 1000 + 30) / 60;
    Wait(static_cast<std::uint32_t>(tick - now));
}

void Host::Present(const Frame&) {}
bool Host::ReadPresented(Frame*) { return false; }

// The headless host has to override each method forwarded here and below; an inherited default
// would call itself without end.
Host::DisplayMode Host::CurrentDisplayMode() const { return Headless().CurrentDisplayMode(); }
std::vector<Host::DisplayMode> Host::DisplayModes() { return Headless().DisplayModes(); }
bool Host::ChangeDisplayMode(const DisplayMode& mode) { return Headless().ChangeDisplayMode(mode); }
bool Host::Joystick(std::uint32_t slot, JoystickInfo* info) { return Headless().Joystick(slot, info); }
bool Host::ReadJoystick(std::uint32_t slot, JoystickReading* reading) {
    return Headless().ReadJoystick(slot, reading);
}

bool Host::OpenHaptic(std::uint32_t slot, bool autoCenter) { return Headless().OpenHaptic(slot, autoCenter); }
void Host::CloseHaptic(std::uint32_t slot) { Headless().CloseHaptic(slot); }
int Host::CreateHapticEffect(std::uint32_t slot, const HapticEffect& effect) {
    return Headless().CreateHapticEffect(slot, effect);
}
bool Host::UpdateHapticEffect(std::uint32_t slot, int effect, const HapticEffect& params) {
    return Headless().UpdateHapticEffect(slot, effect, params);
}
bool Host::StartHapticEffect(std::uint32_t slot, int effect, std::uint32_t iterations) {
    return Headless().StartHapticEffect(slot, effect, iterations);
}
bool Host::StopHapticEffect(std::uint32_t slot, int effect) { return Headless().StopHapticEffect(slot, effect); }
void Host::DestroyHapticEffect(std::uint32_t slot, int effect) { Headless().DestroyHapticEffect(slot, effect); }
bool Host::StopAllHapticEffects(std::uint32_t slot) { return Headless().StopAllHapticEffects(slot); }

std::string Host::ClipboardText() {
    std::lock_guard<std::mutex> lock(Clipboard().mutex);
    // The returned copy is made before the lock is released, so a concurrent SetClipboardText
    // cannot change it.
    return Clipboard().text;
}

void Host::SetClipboardText(const std::string& text) {
    std::lock_guard<std::mutex> lock(Clipboard().mutex);
    Clipboard().text = text;
}

bool Host::HasGl() { return false; }
GlContext* Host::CreateGlContext(const GlConfig&) { return nullptr; }
bool Host::MakeGlCurrent(GlContext*) { return false; }
GlContext* Host::CurrentGlContext() { return nullptr; }
bool Host::SwapGlBuffers(GlContext*) { return false; }
void Host::DestroyGlContext(GlContext*) {}
void* Host::GlFunction(const char*) { return nullptr; }

// The mixer is dropped uncalled, which leaves PauseAudio and CloseAudio nothing to do.
bool Host::OpenAudio(const AudioFormat&, AudioMixer) { return false; }
void Host::PauseAudio(bool) {}
void Host::CloseAudio() {}

// ---- the process's choices ----------------------------------------------------------

void SetInputSink(InputSink* sink) { g_sink.store(sink); }
InputSink* CurrentInputSink() { return g_sink.load(); }

void SetFrameSource(FrameSource source) { g_frameSource.store(source); }
FrameSource CurrentFrameSource() { return g_frameSource.load(); }

Host& Current() {
    // Loaded once, so the null test and the dereference see the same pointer even if Install runs
    // in between.
    Host* h = g_installed.load();
    return h ? *h : Headless();
}

void Install(Host* host) { g_installed.store(host); }

}  // namespace win::host
