// Hosts as registered factories, and choosing and starting one at start-up.
//
// Each host registers a factory under a name (RegisterHost, usually from a
// static object in its own file, so that adding a host touches no other
// file). The host that runs:
//   - "headless" when the executable's option "--headless" is given
//     (TakeHostOptions takes it out of the arguments) or the environment
//     variable KOVRA3D_HEADLESS is set to anything but "" or "0";
//   - else the one named by HostOptions::name or the environment variable
//     KOVRA3D_HOST (e.g. "sdl", "headless");
//   - else, when DISPLAY or WAYLAND_DISPLAY names a display, the registered
//     hosts by preference, highest first, but the headless one;
//   - else those that need no display, by preference, then "headless".
// A host that does not start (or an unknown name) is reported on stderr and
// the next candidate is tried. A host asked for by name, or a display that
// was named, is never silently replaced by the headless host: a run meant
// for a window must not go on invisibly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace win::host {

struct HostFactory {
    std::string name;           // unique; matched exactly ("sdl", "headless")
    int preference = 0;         // among hosts nobody named, the highest runs
    bool needsDisplay = false;  // tried unasked only when a display is named
    // Makes the host; null with the reason in *why when it cannot start. The
    // pointer may share a host that outlives it (the headless host).
    std::function<std::shared_ptr<Host>(std::string* why)> create;
};

// Adds a factory (one of the same name is replaced). Returns true, so that a
// static object can register: `const bool kRegistered = RegisterHost(...)`.
bool RegisterHost(HostFactory factory);
// Removes a factory (nothing happens without one of that name).
void UnregisterHost(const std::string& name);
// The registered factories, highest preference first.
std::vector<HostFactory> RegisteredHosts();

struct HostOptions {
    bool headless = false;  // "--headless"
    std::string name;       // a host asked for by name ("" : none)
};

// Takes the hosts' own options ("--headless") out of argv (argv[0], the
// program, stays; the rest keep their order; argv[*argc] becomes null).
HostOptions TakeHostOptions(int* argc, char** argv);

// The names of the hosts to try, in order, by the rules above, given the
// environment and the registered factories.
std::vector<std::string> HostCandidates(const HostOptions& options, const std::vector<HostFactory>& hosts);

// Stops the host running, then starts the first candidate that starts and
// installs it (Install). Returns its name, or "" when none started (the
// headless host is then the one installed, for whatever runs after).
std::string StartHost(const HostOptions& options);
// Stops the host started by StartHost (its window closes); the headless
// host is the host afterwards.
void StopHost();
// The name of the host StartHost started ("headless" when none runs).
std::string RunningHostName();

}  // namespace win::host
