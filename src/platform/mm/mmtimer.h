// The multimedia timer calls of winmm in the platform layer: timer periods
// and periodic or one-shot timer events. Same names, arguments and result
// codes as the originals. On the real clock the callbacks run on one timer
// thread of the layer; on the headless host's virtual clock they run on the
// thread that moves the clock, at their exact due times (host_headless.h).
#pragma once

#include <cstdint>

#include "platform/mm/mmresult.h"
#include "platform/win/types.h"

namespace win {

using DWORD_PTR = std::uintptr_t;

inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;
inline constexpr MMRESULT TIMERR_BADPARAM = MMSYSERR_INVALPARAM;

inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;
inline constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
inline constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

// The callback of a timer event: its id, 0, the user value, 0, 0.
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

// Asks for a timer resolution of `period` ms (1..1000000); each call needs its
// timeEndPeriod with the same period. TIMERR_NOCANDO for 0 or an unmatched end.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// Starts a timer event `delay` ms from now (1..1000000), repeated every
// `delay` ms with TIME_PERIODIC, once otherwise. The resolution is accepted
// and not used. The new event's id (never 0, never reused), or 0 on failure.
// A periodic event that falls behind skips the ticks it missed.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT event);
// Cancels an event: it is not called after this returns (unless from its own
// callback, which may kill it). MMSYSERR_INVALPARAM for an unknown id.
MMRESULT timeKillEvent(UINT timerId);

}  // namespace win
