// Playing one wave sound at a time from memory, as winmm's sndPlaySound and
// PlaySound do: the image is a RIFF wave file held in memory (8- or 16-bit
// PCM, 1 or 2 channels), copied at the call and mixed into the layer's one
// software mix (platform/audio/mixer.h), resampled to the mix rate. A new
// sound replaces the one playing; a null sound stops it.
#pragma once

#include "platform/mm/mmresult.h"
#include "platform/win/types.h"

namespace win {

inline constexpr UINT SND_SYNC = 0x0000;       // return once the sound has played
inline constexpr UINT SND_ASYNC = 0x0001;      // return at once
inline constexpr UINT SND_NODEFAULT = 0x0002;  // no default sound when this one cannot play
inline constexpr UINT SND_MEMORY = 0x0004;     // the sound is a wave image in memory
inline constexpr UINT SND_LOOP = 0x0008;       // repeat until stopped (with SND_ASYNC only)
inline constexpr UINT SND_NOSTOP = 0x0010;     // fail rather than stop a sound that plays

// Plays the wave image `sound` points at (SND_MEMORY; names of files are not
// played here). A null sound stops the sound playing and succeeds. FALSE for
// an image that is no PCM wave, SND_LOOP without SND_ASYNC, or SND_NOSTOP
// while a sound plays. Without SND_ASYNC the call returns once the sound has
// played.
BOOL sndPlaySoundA(LPCSTR sound, UINT flags);
inline BOOL sndPlaySound(LPCSTR sound, UINT flags) { return sndPlaySoundA(sound, flags); }
// The same, with a module argument that is not used here.
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);
inline BOOL PlaySound(LPCSTR sound, HMODULE module, DWORD flags) { return PlaySoundA(sound, module, flags); }

}  // namespace win

namespace win::layer {

// Whether a sound started by sndPlaySound or PlaySound is still being heard
// (a looping one until it is stopped).
bool MemorySoundPlaying();

}  // namespace win::layer
