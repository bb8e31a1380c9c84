// The result type and common result codes of the multimedia calls
// (timers, joysticks, MCI, auxiliary volume, waves played from memory).
#pragma once

#include "platform/win/types.h"

namespace win {

using MMRESULT = UINT;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

inline constexpr int MAXPNAMELEN = 32;

}  // namespace win
