// Controls of the multimedia timers (platform/mm/mmtimer.h) that the original
// did not have: fault injection and counts for tests.
#pragma once

#include "platform/win/types.h"

namespace win::layer {

// While held, no timer event is called (as if the timer thread had died);
// their due times go on passing.
void HoldTimerEvents(bool hold);
// Makes timeSetEvent fail (0) while set.
void FailTimeSetEvent(bool fail);
// Timer events not yet killed (one-shot events leave after their call).
int ActiveTimerEvents();
// timeBeginPeriod calls not matched by timeEndPeriod.
int OpenTimerPeriods();
// Every timeSetEvent that succeeded since the process started.
int TimerEventsStarted();
// Ends the timer thread once the callback it runs (if any) has returned;
// the events stay, and the next timeSetEvent starts it again. It also ends
// first thing when the process ends (StopAtProcessEnd). Not from a timer
// callback.
void StopTimerThread();
// The timer thread runs.
bool TimerThreadRunning();

}  // namespace win::layer
