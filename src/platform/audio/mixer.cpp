/*
 * Sums the registered sources into one clipped stereo block each time the host's callback asks
 * through MixFrames. One lock guards the source list and the sums, the other the output's state;
 * AddSource and RemoveSource release the first before taking the second. AddSource opens the
 * output when it is not open yet, and RemoveSource closes it once the list is empty.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/host/host.h"

namespace win::audio {
namespace {

std::mutex sourcesLock;       // the source list and the sums
std::mutex outputLock;        // opening and closing the output
std::vector<Source*> sources;
std::vector<std::int32_t> sums;
bool outputOpen = false;

void MixLocked(std::int16_t* out, std::size_t frames) {
    sums.assign(frames * kMixChannels, 0);
    for (Source* s : sources) s->MixInto(sums.data(), frames);
    // The sums stay 32 bits wide until this clamp: 30000 + 10000 becomes 32767 instead of
    // wrapping.
    for (std::size_t i = 0; i < sums.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(sums[i], -32768, 32767));
}

}  // namespace

void MixFrames(std::int16_t* out, std::size_t frames) {
    std::lock_guard<std::mutex> hold(sourcesLock);
    MixLocked(out, frames);
}

bool AddSource(Source* source) {
    if (source == nullptr) return false;
    {
        std::lock_guard<std::mutex> hold(sourcesLock);
        // A source listed twice would add its samples twice in one mix.
        if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
    }
    std::lock_guard<std::mutex> hold(outputLock);
    if (outputOpen) return true;
    host::AudioFormat format;
    format.rate = kMixRate;
    format.channels = kMixChannels;
    format.bits = 16;
    const bool opened = host::Current().OpenAudio(format, [](std::uint8_t* buffer, std::size_t bytes) {
        MixFrames(reinterpret_cast<std::int16_t*>(buffer), bytes / (kMixChannels * 2));
    });
    // outputOpen stays false, so the next AddSource tries again, even for a source already listed.
    if (!opened) return false;
    host::Current().PauseAudio(false);
    outputOpen = true;
    return true;
}

void RemoveSource(Source* source) {
    bool empty = false;
    {
        // Waits out a running mix, so the caller may destroy the source afterwards.
        std::lock_guard<std::mutex> hold(sourcesLock);
        sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
        empty = sources.empty();
    }
    if (!empty) return;
    // Closing waits for a running mix, which takes the source lock: never
    // close while holding it.
    std::lock_guard<std::mutex> hold(outputLock);
    if (!outputOpen) return;
    host::Current().CloseAudio();
    outputOpen = false;
}

bool OutputOpen() {
    std::lock_guard<std::mutex> hold(outputLock);
    return outputOpen;
}

}  // namespace win::audio
