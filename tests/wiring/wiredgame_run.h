// The wired game played headless in a child of the test process: the sample
// game directory, timed input through the headless host's script, and what
// the child saw written back to the test through a pipe when the game ends
// the process.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace wiredrun {

// One timed step of the run: at `time` (game milliseconds) `act` runs on the
// game's thread, between two frames.
struct Step {
    unsigned time;
    std::function<void()> act;
};

// What the child reported: its exit status and the lines it wrote (see Note).
struct Outcome {
    int status = -1;  // the child's exit code, -1 when it did not exit by itself
    std::vector<std::string> lines;
};

// In the child: a line for the test (written when the game ends the process;
// "the game did not end" when it is still running 10 s after the last step).
void Note(const std::string& line);

// Builds (once a process) and copies the sample game into a folder of its own,
// then forks a child that sets the game up in that folder on the headless
// host and runs the program's WinMain with the steps. The child writes its
// notes when the game ends the process, after `atEnd` has added its own.
// The wiring must already have run in this process.
Outcome RunWiredGame(const std::vector<Step>& steps, std::function<void()> atEnd, std::string* error);

}  // namespace wiredrun
