// The hosts' registry, and choosing and starting a host.
#include "platform/host/host_start.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace win::host {
namespace {

// The mutex guards the other three members. `running` owns the started host, while Install is
// handed only its raw pointer, so the entry here must outlive that installation.
struct Registry {
    std::mutex mutex;
    std::vector<HostFactory> hosts;
    std::shared_ptr<Host> running;
    std::string runningName = "headless";
};

// Built on the first call, so a static object in another file can register before this file's own
// statics are set up.
Registry& TheRegistry() {
    static Registry* registry = new Registry;  // never destroyed: hosts register from static objects
    return *registry;
}

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

bool RegisterHost(HostFactory factory) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Erasing first keeps names unique. A replaced factory is appended anew, and since the sort is
    // stable it lands behind others of equal preference.
    std::erase_if(r.hosts, [&](const HostFactory& h) { return h.name == factory.name; });
    r.hosts.push_back(std::move(factory));
    std::stable_sort(r.hosts.begin(), r.hosts.end(),
                     [](const HostFactory& a, const HostFactory& b) { return a.preference > b.preference; });
    return true;
}

void UnregisterHost(const std::string& name) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::erase_if(r.hosts, [&](const HostFactory& h) { return h.name == name; });
}

std::vector<HostFactory> RegisteredHosts() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The copy is made while the lock is held, so callers can walk the list and call its factories
    // without holding the mutex.
    return r.hosts;
}

HostOptions TakeHostOptions(int* argc, char** argv) {
    HostOptions options;
    if (!argc || !argv || *argc <= 0) return options;
    // `kept` is the next slot to fill, and starts past the program's name. With {"game",
    // "--headless", "-x"}, "-x" moves to index 1, *argc becomes 2 and argv[2] null. When nothing
    // is taken out, the null goes to argv[*argc], so the array needs that extra slot, as main's
    // has.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--headless") == 0) {
            options.headless = true;
            continue;
        }
        argv[kept++] = argv[i];
    }
    *argc = kept;
    argv[kept] = nullptr;
    return options;
}

std::vector<std::string> HostCandidates(const HostOptions& options, const std::vector<HostFactory>& hosts) {
    std::vector<std::string> out;
    const char* forced = std::getenv("KOVRA3D_HEADLESS");
    const bool headless = options.headless || (forced && *forced && std::strcmp(forced, "0") != 0);
    if (!headless) {
        std::string asked = options.name;
        // The name in the options wins; the environment is read only when that is empty.
        if (asked.empty() && Named("KOVRA3D_HOST")) asked = std::getenv("KOVRA3D_HOST");
        if (!asked.empty()) {
            out.push_back(asked);
        } else {
            const bool display = Named("DISPLAY") || Named("WAYLAND_DISPLAY");
            // Sorted again because the caller's list may come in any order; pointers spare copying
            // the factories and their function objects.
            std::vector<const HostFactory*> sorted;
            for (const HostFactory& h : hosts) sorted.push_back(&h);
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const HostFactory* a, const HostFactory* b) { return a->preference > b->preference; });
            for (const HostFactory* h : sorted)
                if (h->name != "headless" && (display || !h->needsDisplay)) out.push_back(h->name);
        }
    }
    if (std::find(out.begin(), out.end(), "headless") == out.end()) out.push_back("headless");
    return out;
}

std::string StartHost(const HostOptions& options) {
    // The old host ends before any factory runs, so two started hosts never exist side by side
    // here.
    StopHost();
    const std::vector<HostFactory> hosts = RegisteredHosts();
    for (const std::string& name : HostCandidates(options, hosts)) {
        auto found = std::find_if(hosts.begin(), hosts.end(), [&](const HostFactory& h) { return h.name == name; });
        if (found == hosts.end() || !found->create) {
            if (name != "headless") std::fprintf(stderr, "[host] no host is called \"%s\"\n", name.c_str());
            if (name != "headless") continue;
        }
        std::string why;
        std::shared_ptr<Host> host = found != hosts.end() && found->create ? found->create(&why) : nullptr;
        // The deleter does nothing because this pointer only borrows the current host, which
        // StopHost has already reset to the headless one.
        if (!host && name == "headless") host = std::shared_ptr<Host>(&Current(), [](Host*) {});
        if (!host) {
            std::fprintf(stderr, "[host] the %s host could not start (%s); trying the next\n", name.c_str(),
                         why.c_str());
            continue;
        }
        Registry& r = TheRegistry();
        // Locked only now, after `create` has returned: the mutex is not recursive, so a factory
        // calling back into the registry would otherwise deadlock.
        std::lock_guard<std::mutex> lock(r.mutex);
        r.running = std::move(host);
        r.runningName = name;
        Install(r.running.get());
        return name;
    }
    return "headless";  // not reached: the headless host always starts
}

void StopHost() {
    // Uninstalled before its owner lets go, so that the installed pointer never refers to a
    // destroyed host. With none running, `old` stays null and the reset does nothing.
    Install(nullptr);
    std::shared_ptr<Host> old;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        old = std::move(r.running);
        r.runningName = "headless";
    }
    old.reset();  // outside the lock: a host's end may take time (SDL quits)
}

std::string RunningHostName() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.runningName;
}

}  // namespace win::host
