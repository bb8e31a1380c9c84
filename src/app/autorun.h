// The autorun window: the launcher shown when the program starts with "-a".
#pragma once

// Runs the launcher when the command line asks for it; true when the run is
// to end afterwards.
bool RunAutorunWindow();
