// The hook tables of the subsystems above the shell, all no-ops at start.
#include "app/gamehooks.h"

AppWorldHooks gWorldHooks;
AppFishingHooks gFishingHooks;
AppMediaHooks gMediaHooks;
AppScreenHooks gScreenHooks;
AppCareerHooks gCareerHooks;
AppNetHooks gNetHooks;
