// The seam between the platform layer and the real machine. Everything the
// layer needs from the machine goes through one Host: for now a millisecond
// clock and whether a display exists. The headless host (tests, CI, scripted
// runs) has no display and a virtual clock that moves only when set, advanced
// or waited on; it can be switched to the machine's monotonic clock.
#pragma once

#include <atomic>
#include <cstdint>

namespace win::host {

class Host {
public:
    virtual ~Host() = default;
    // Milliseconds on the host's clock (wraps at 2^32 like the original).
    virtual std::uint32_t Milliseconds() = 0;
    // Waits the given time on the host's clock.
    virtual void Wait(std::uint32_t ms) = 0;
    // Whether a real display exists (windows can be shown to a person).
    virtual bool HasDisplay() const = 0;
};

// The machine's monotonic clock in milliseconds, and a real wait.
std::uint32_t RealMilliseconds();
void RealWait(std::uint32_t ms);

class HeadlessHost final : public Host {
public:
    std::uint32_t Milliseconds() override;
    void Wait(std::uint32_t ms) override;
    bool HasDisplay() const override { return false; }

    // The virtual clock (on by default). Off, the host uses the real clock.
    void SetVirtual(bool on) { virtual_.store(on); }
    bool IsVirtual() const { return virtual_.load(); }
    void SetTime(std::uint32_t ms) { now_.store(ms); }
    void Advance(std::uint32_t ms) { now_.fetch_add(ms); }

private:
    std::atomic<bool> virtual_{true};
    std::atomic<std::uint32_t> now_{0};
};

// The one headless host of the process.
HeadlessHost& Headless();

// The host in use: the installed one, else the headless host.
Host& Current();
// Installs a host (the caller keeps it alive); null goes back to the headless host.
void Install(Host* host);

}  // namespace win::host
