// The wave format record of winmm, shared by the layer's sampled-sound calls
// (DirectSound buffers, wave output). Same fields and values as the original.
#pragma once

#include "platform/win/types.h"

namespace win {

inline constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

}  // namespace win
