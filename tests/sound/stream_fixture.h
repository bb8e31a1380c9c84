// What the streaming, wave-device and mix tests share: the program's main
// window, sound files written by id, and the headless host's captured mix as
// stereo frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "applib/app.h"
#include "platform/host/host_headless.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"
#include "support/tempdir.h"
#include "wave/wave_writer.h"

namespace soundtest {

using Frame = std::pair<i32, i32>;  // left, right

// The main window the DirectSound cooperative level names.
inline void MakeMainWindow() {
    win::WNDCLASSA wc{};
    wc.lpfnWndProc = win::DefWindowProcA;
    wc.lpszClassName = "StreamTestWindow";
    win::RegisterClassA(&wc);
    gApp.mainWindow = win::CreateWindowExA(0, "StreamTestWindow", "main", win::WS_POPUP, 0, 0, 10, 10, nullptr,
                                           nullptr, nullptr, nullptr);
}

// Writes "sx_<id>.wav": RIFF, or "GSW1" codes of the same PCM when compressed.
inline void WriteSound(const TempDir& dir, u32 id, const wave::Format& format, const wave::Bytes& pcm,
                       bool compressed = false) {
    char name[32];
    std::snprintf(name, sizeof name, "sx_%04u.wav", id);
    dir.MakeFile(name, compressed ? wave::BuildGsw(format, pcm) : wave::BuildWav(format, pcm));
}

// Samples that differ from their neighbours, so a misplaced byte shows.
inline std::vector<i32> Ramp(u32 count, i32 seed) {
    std::vector<i32> out(count);
    for (u32 i = 0; i < count; ++i) out[i] = static_cast<i32>((i * 2654435761u + seed * 977u) % 40000u) - 20000;
    return out;
}

// What a stream of this file plays: the PCM, or what the game's decoder
// makes of its codes.
inline wave::Bytes Heard(const wave::Bytes& pcm, u16 bits, bool compressed) {
    if (!compressed) return pcm;
    return wave::DecodeAdpcm(wave::EncodeAdpcm(pcm, bits), static_cast<u32>(pcm.size()), bits);
}

// The frames of PCM at the mix rate as the mix gives them at full volume
// and centre pan: mono on both sides, 8-bit widened to 16.
inline std::vector<Frame> AsFrames(const wave::Bytes& pcm, const wave::Format& f) {
    auto sample = [&](std::size_t i) -> i32 {
        if (f.bits == 8) return (static_cast<i32>(pcm[i]) - 128) * 256;
        return static_cast<i16>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    };
    std::vector<Frame> out;
    const std::size_t samples = pcm.size() / (f.bits / 8);
    for (std::size_t i = 0; i + f.channels <= samples; i += f.channels)
        out.emplace_back(sample(i), f.channels == 2 ? sample(i + 1) : sample(i));
    return out;
}

// Moves the virtual clock on by ms and gives the frames mixed meanwhile.
inline std::vector<Frame> Listen(u32 ms) {
    win::host::HeadlessHost& h = win::host::Headless();
    h.ClearCapturedAudio();
    win::layer::AdvanceVirtualTime(ms);
    const std::vector<u8> bytes = h.CapturedAudio();
    std::vector<Frame> out;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
        out.emplace_back(static_cast<i16>(bytes[i] | (bytes[i + 1] << 8)),
                         static_cast<i16>(bytes[i + 2] | (bytes[i + 3] << 8)));
    return out;
}

}  // namespace soundtest
