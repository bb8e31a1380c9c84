// The local date and time, the millisecond clock, critical sections, process exit and the message box.
#include <atomic>
#include <csignal>
#include <signal.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <new>
#include <vector>

#include "platform/host/host_headless.h"
#include "platform/win/kernel.h"
#include "platform/win/win_layer.h"

namespace win {

namespace {

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::storage),
              "CRITICAL_SECTION storage too small for the lock");
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION),
              "CRITICAL_SECTION storage not aligned for the lock");

std::recursive_mutex* LockOf(CRITICAL_SECTION* section) {
    return std::launder(reinterpret_cast<std::recursive_mutex*>(section->storage));
}

// Never destroyed, so that a message box shown at exit still works.
struct BoxState {
    std::mutex lock;
    layer::MessageBoxHook hook = nullptr;
    std::vector<layer::MessageBoxRecord> log;
};

BoxState& Boxes() {
    static BoxState* state = new BoxState;
    return *state;
}

// The default button of a message box: its MB_DEFBUTTONn among the buttons of
// its type, the first button when that one does not exist.
int DefaultAnswer(UINT type) {
    static const int kButtons[][3] = {
        {IDOK, 0, 0},                    // MB_OK
        {IDOK, IDCANCEL, 0},             // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                // MB_YESNO
        {IDRETRY, IDCANCEL, 0},          // MB_RETRYCANCEL
    };
    const UINT kind = type & 0xFu;
    if (kind >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
    const UINT index = (type >> 8) & 0xFu;
    if (index > 2 || kButtons[kind][index] == 0) return kButtons[kind][0];
    return kButtons[kind][index];
}

}  // namespace

// ---- time --------------------------------------------------------------------------

void GetLocalTime(SYSTEMTIME* time) {
    if (time == nullptr) return;
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    // A leap second (60) is reported as the last ordinary one.
    time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

DWORD timeGetTime() { return host::Current().Milliseconds(); }
DWORD GetTickCount() { return host::Current().Milliseconds(); }
void Sleep(DWORD milliseconds) { host::Current().Wait(milliseconds); }

// ---- synchronisation ------------------------------------------------------------------

void InitializeCriticalSection(CRITICAL_SECTION* section) { new (section->storage) std::recursive_mutex(); }
void EnterCriticalSection(CRITICAL_SECTION* section) { LockOf(section)->lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { LockOf(section)->unlock(); }
void DeleteCriticalSection(CRITICAL_SECTION* section) { LockOf(section)->~recursive_mutex(); }

// ---- process ------------------------------------------------------------------------

namespace {

// Kept past the statics' destruction: the run from main's return may come late.
std::vector<void (*)()>& ExitFunctions() {
    static auto* functions = new std::vector<void (*)()>;
    return *functions;
}

std::mutex& StoppersLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<void (*)()>& Stoppers() {
    static auto* stoppers = new std::vector<void (*)()>;
    return *stoppers;
}

void RunExitFunctions() {
    layer::StopThreads();
    std::vector<void (*)()>& functions = ExitFunctions();
    while (!functions.empty()) {
        void (*function)() = functions.back();
        functions.pop_back();
        function();
    }
    // What the program or the functions wrote to its settings files.
    layer::WriteEditedProfiles();
}

}  // namespace

void AtProcessExit(void (*function)()) {
    if (function == nullptr) return;
    static const bool hooked = std::atexit(RunExitFunctions) == 0;
    (void)hooked;
    ExitFunctions().push_back(function);
}

void layer::StopAtProcessEnd(void (*stop)()) {
    if (stop == nullptr) return;
    std::lock_guard<std::mutex> lock(StoppersLock());
    Stoppers().push_back(stop);
}

void layer::StopThreads() {
    std::vector<void (*)()> stoppers;
    {
        std::lock_guard<std::mutex> lock(StoppersLock());
        stoppers = Stoppers();
    }
    for (void (*stop)() : stoppers) stop();
}

// The end's order: the threads that run the game's code stop (each after the
// call it runs has returned), then what the program registered runs, then the
// settings files are written and the output flushed; no static object is
// destroyed, so nothing another thread might still reach goes away.
void ExitProcess(UINT exitCode) {
    RunExitFunctions();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(exitCode));
}

void DebugBreak() {}

namespace {
// Lock-free, so the signal handler may touch it.
std::atomic<bool> g_endRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnEndSignal(int signal) {
    if (g_endRequested.exchange(true)) {
        // Asked twice: the game did not get round to it; end as the signal would.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}
}  // namespace

void layer::RequestEnd() { g_endRequested.store(true); }

bool layer::EndRequested() { return g_endRequested.load(); }

void layer::CatchEndSignals() {
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// ---- message box ----------------------------------------------------------------------

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string t = text ? text : "";
    const std::string c = caption ? caption : "Error";
    layer::MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> lock(Boxes().lock);
        hook = Boxes().hook;
    }
    const int answer = hook ? hook(owner, t.c_str(), c.c_str(), type) : DefaultAnswer(type);
    std::fprintf(stderr, "[message box] %s: %s (answer %d)\n", c.c_str(), t.c_str(), answer);
    std::lock_guard<std::mutex> lock(Boxes().lock);
    Boxes().log.push_back(layer::MessageBoxRecord{c, t, type, answer});
    return answer;
}

namespace layer {

void UseVirtualClock(bool on) { host::Headless().SetVirtual(on); }
bool VirtualClockInUse() { return host::Headless().IsVirtual(); }
void SetVirtualTime(DWORD ms) { host::Headless().SetTime(ms); }
void AdvanceVirtualTime(DWORD ms) { host::Headless().Advance(ms); }

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> lock(Boxes().lock);
    Boxes().hook = hook;
}

const std::vector<MessageBoxRecord>& MessageBoxLog() { return Boxes().log; }

void ClearMessageBoxLog() {
    std::lock_guard<std::mutex> lock(Boxes().lock);
    Boxes().log.clear();
}

}  // namespace layer
}  // namespace win
