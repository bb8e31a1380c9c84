// The scripted runs' timeline player (see timeline.h).
#include "platform/script/timeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/host/host_headless.h"
#include "platform/mm/mm_layer.h"
#include "platform/win/compose.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"

namespace win::script {

const char kTimelineUsage[] =
    "  --script FILE   timed input, one event a line, on the game's own time (it passes only\n"
    "                  while the game waits for its next frame or for input, so that a screen\n"
    "                  loading takes none; headless as fast as the machine allows, in a window\n"
    "                  no faster than the real clock, or than \"pace\" lets it): \"<ms> key NAME\"\n"
    "                  presses and releases\n"
    "                  a key (a letter, a digit, a key's name as Windows names it without \"VK_\":\n"
    "                  ESCAPE, RETURN, SPACE, BACK, TAB, LEFT, UP, F1 .. F12, MENU or ALT, SNAPSHOT\n"
    "                  or PRINTSCREEN, OEM_4 or \"[\" ..., or its code, 10 to 255),\n"
    "                  \"<ms> click X Y\" presses the left mouse button at that point of the game's\n"
    "                  640 x 480 screen (the menu bar's band is the menu bar, also where it lies\n"
    "                  above the screen in a window) and releases it 100 ms later\n"
    "                  (\"down X Y\" and \"up X Y\" press and release it alone, to hold it\n"
    "                  down; \"rclick\", \"rdown\" and \"rup\" the same with the right button;\n"
    "                  \"move X Y\" moves the mouse there and\n"
    "                  leaves its buttons as they are: a drag), \"<ms> shot PATH\" writes the window as\n"
    "                  shown (menus included) to a BMP file, \"<ms> sound PATH\" writes the sound\n"
    "                  captured so far (headless only) to a WAV file, \"<ms> cursor\" writes the mouse\n"
    "                  cursor shown (none, a system cursor's number, or the program's own cursor's\n"
    "                  size and hot spot) to stdout, \"<ms> quit\" ends the game in order\n"
    "                  (preferences saved, no question), \"<ms> pace N\" lets the virtual clock run\n"
    "                  at most N times as fast as the real one from then on (so that copies of the\n"
    "                  game playing together on one machine keep step), \"<ms> net\" writes the\n"
    "                  network game's state (the fishing view running, the screen shown), its\n"
    "                  players and where each one's boat is, and the notices waiting, to stdout,\n"
    "                  \"<ms> rows ID\" writes the rows of the list control ID as it shows them\n"
    "                  to stdout, \"<ms> fish\" writes how many fish and ducks the lake holds and\n"
    "                  how many lie near the boat to stdout, \"<ms> message\" writes the text of\n"
    "                  the message box that is open to stdout, \"<ms> wait\n"
    "                  PATH\" holds the lines after it until the file PATH exists (a shot of\n"
    "                  another copy, say; 600 s at most) and moves them on by the time waited\n"
    "                  (a click of an earlier line is released at its time),\n"
    "                  \"<ms> until ID\" holds them likewise until the screen ID is shown,\n"
    "                  \"<ms> stick X Y [BUTTONS]\" holds a joystick's stick at X, Y (0..65535,\n"
    "                  32767 the centre) with the buttons of the mask down (bit 0 the first;\n"
    "                  a script with a stick line starts with that joystick, a force-feedback\n"
    "                  one, plugged in), \"<ms> haptics\" writes that joystick's force-feedback\n"
    "                  effects (each one's kind, whether it runs and how often it was started)\n"
    "                  to stdout; \"clock real\" times the script on the real clock in a window (as\n"
    "                  for measuring the frame rate; nothing is handed over before the window shows\n"
    "                  a picture, and late events move the rest on by their lateness);\n"
    "                  '#' starts a comment. The run ends 5 s after the script's last event\n"
    "                  (headless without a script: after 5 s)\n";

namespace {

// The joystick slot a script's stick lines move.
constexpr UINT kScriptJoystick = 0;

// Timed input on the headless host's virtual clock, or on the real one under
// a window.
class TimelinePlayer final : public host::Host::InputScript {
public:
    using Event = TimelineEvent;
    using Kind = TimelineEvent::Kind;
    // realClock: the script is timed on the real clock where the host has
    // one (RealClock). keepSpacing: on the real clock the game can be late
    // to look (a screen loading); a late event then moves the rest of the
    // script on by its lateness, and events of different times are never
    // handed over together, so that what the game polls once a frame is
    // seen in turn.
    TimelinePlayer(std::vector<Event> events, bool realClock, bool keepSpacing, ScriptedProgram& program)
        : events_(std::move(events)), realClock_(realClock), keepSpacing_(keepSpacing), program_(program) {}
    bool RealClock() const override { return realClock_; }
    // The script's time 0 is `start` on the host's clock.
    void StartAt(std::uint32_t start) {
        for (Event& e : events_) e.time += start;
    }
    double Pace() const override { return pace_ > 0 ? pace_ : 1.0; }
    bool MachineInput() const override { return machineInput_.load(); }
    std::optional<std::uint32_t> NextDue() override {
        if (next_ >= events_.size()) return std::nullopt;
        if (waiting_) {
            // Waiting for a file or a screen: look again a little later, or
            // when an earlier line's event falls due before that.
            std::uint32_t due = lastNow_ + kWaitPollMs;
            if (const Event* held = NextOfEarlierLine())
                if (static_cast<std::int32_t>(held->time + shift_ - due) < 0) due = held->time + shift_;
            return due;
        }
        const std::uint32_t due = events_[next_].time + shift_;
        // Held until the program shows a picture: look again a little later.
        if (!pictureShown_ && keepSpacing_ && static_cast<std::int32_t>(due - lastNow_) <= 0)
            return lastNow_ + kWaitPollMs;
        return due;
    }
    bool Deliver(std::uint32_t now) override {
        KeepPace(now);
        lastNow_ = now;
        if (!pictureShown_ && keepSpacing_) {
            // On the real clock the program's start-up counts too: a slow
            // start can first look for input after the script's first times,
            // before it has a window. Nothing is handed over until it shows
            // a picture (a shot would find none to write, a click no window
            // to land on); what fell due meanwhile is late, and moves the
            // rest of the script on by its lateness.
            host::Frame picture;
            if (!layer::ComposeFrame(&picture)) return false;
            pictureShown_ = true;
        }
        bool any = false;
        std::optional<std::uint32_t> slot;  // keepSpacing: the time of the events handed over in this call
        while (next_ < events_.size() && static_cast<std::int32_t>(now - (events_[next_].time + shift_)) >= 0) {
            if (events_[next_].handed) {
                ++next_;
                continue;
            }
            if (keepSpacing_) {
                if (slot && events_[next_].time != *slot) break;
                if (!slot) {
                    // (A wait moves the script on by itself, once it ends.)
                    slot = events_[next_].time;
                    if (events_[next_].kind != Kind::Wait && events_[next_].kind != Kind::Until)
                        shift_ += now - (events_[next_].time + shift_);
                }
            }
            if (events_[next_].kind == Kind::Wait || events_[next_].kind == Kind::Until) {
                // The rest of the script moves on by the time waited.
                const Event& e = events_[next_];
                std::error_code error;
                const std::uint32_t due = e.time + shift_;
                waiting_ = e.kind == Kind::Wait ? !std::filesystem::exists(e.path, error) : program_.ShownScreen() != e.screen;
                if (waiting_ && now - due >= kWaitLimitMs) {
                    if (e.kind == Kind::Wait)
                        std::fprintf(stderr, "kovra3d: %s did not come; the script goes on\n", e.path.c_str());
                    else
                        std::fprintf(stderr, "kovra3d: screen %u did not come; the script goes on\n", e.screen);
                    waiting_ = false;
                }
                if (waiting_) {
                    // The wait holds back the lines after it, not what an
                    // earlier line still has due: the release of a click
                    // the awaited screen opens on comes at its time.
                    any = HandEarlierLines(now) || any;
                    // Another copy's file: give it the processor meanwhile.
                    if (e.kind == Kind::Wait) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    break;
                }
                shift_ += now - (events_[next_].time + shift_);
                ++next_;
                continue;
            }
            Hand(events_[next_++], now);
            any = true;
        }
        return any;
    }

private:
    // Hands one event over to the program.
    void Hand(const Event& e, std::uint32_t now) {
        switch (e.kind) {
            case Kind::Quit:
                // An orderly end, as a signal asks: no quit question.
                layer::RequestEnd();
                PostQuitMessage(0);
                break;
            case Kind::End:
                std::puts("kovra3d: the script has ended; quitting");
                std::fflush(stdout);
                layer::RequestEnd();
                PostQuitMessage(0);
                break;
            case Kind::Shot:
                if (!layer::SaveScreenshot(e.path))
                    std::fprintf(stderr, "kovra3d: cannot write %s\n", e.path.c_str());
                break;
            case Kind::Sound:
                if (!WriteCapturedSound(e.path))
                    std::fprintf(stderr, "kovra3d: cannot write %s (sound is captured headless only)\n",
                                 e.path.c_str());
                break;
            case Kind::Key:
                layer::InjectKey(e.vk, true);
                layer::InjectKey(e.vk, false);
                break;
            case Kind::MouseDown:
            case Kind::MouseUp: {
                const POINT p = program_.OnScreen(e.x, e.y);
                layer::InjectMouseButton(e.button, e.kind == Kind::MouseDown, p.x, p.y);
                break;
            }
            case Kind::MouseMove: {
                const POINT p = program_.OnScreen(e.x, e.y);
                layer::InjectMouseMove(p.x, p.y);
                break;
            }
            case Kind::Stick:
                layer::MoveFakeJoystick(kScriptJoystick, static_cast<UINT>(e.x), static_cast<UINT>(e.y), 0x7FFF,
                                        e.buttons);
                break;
            case Kind::Pace:
                pace_ = e.pace;
                paceVirtual_ = now;
                paceReal_ = std::chrono::steady_clock::now();
                break;
            case Kind::Net: program_.WriteNet(now); break;
            case Kind::Rows: program_.WriteRows(now, e.screen); break;
            case Kind::Cursor: WriteCursor(now); break;
            case Kind::Fish: program_.WriteFish(now); break;
            case Kind::Message: program_.WriteMessage(now); break;
            case Kind::Haptics: WriteHaptics(now); break;
            case Kind::Machine: machineInput_.store(true); break;
            case Kind::Wait:
            case Kind::Until: break;
        }
    }

    // While a wait holds the script: the first event after it not yet
    // handed over that an earlier line of the script made.
    const Event* NextOfEarlierLine() const {
        for (std::size_t i = next_ + 1; i < events_.size(); ++i)
            if (!events_[i].handed && events_[i].line < events_[next_].line) return &events_[i];
        return nullptr;
    }

    // While a wait holds the script: hands over the events of earlier lines
    // that are due (on the real clock, those of one time only); true when
    // any was.
    bool HandEarlierLines(std::uint32_t now) {
        bool any = false;
        std::optional<std::uint32_t> slot;
        for (std::size_t i = next_ + 1; i < events_.size(); ++i) {
            Event& e = events_[i];
            if (static_cast<std::int32_t>(now - (e.time + shift_)) < 0) break;
            if (e.handed || e.line >= events_[next_].line) continue;
            if (keepSpacing_ && slot && e.time != *slot) break;
            slot = e.time;
            Hand(e, now);
            e.handed = true;
            any = true;
        }
        return any;
    }

    // The headless host's captured sound as a PCM WAV file.
    static bool WriteCapturedSound(const std::string& path) {
        auto* headless = dynamic_cast<host::HeadlessHost*>(&host::Current());
        if (headless == nullptr) return false;
        const std::vector<std::uint8_t> samples = headless->CapturedAudio();
        const host::AudioFormat format = headless->CapturedAudioFormat();
        std::vector<std::uint8_t> file;
        const auto put = [&file](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        };
        const auto tag = [&file](const char* text) { file.insert(file.end(), text, text + 4); };
        const auto size = static_cast<std::uint32_t>(samples.size());
        tag("RIFF");
        put(36 + size, 4);
        tag("WAVE");
        tag("fmt ");
        put(16, 4);
        put(1, 2);  // PCM
        put(static_cast<std::uint32_t>(format.channels), 2);
        put(static_cast<std::uint32_t>(format.rate), 4);
        put(static_cast<std::uint32_t>(format.rate * format.BytesPerFrame()), 4);
        put(static_cast<std::uint32_t>(format.BytesPerFrame()), 2);
        put(static_cast<std::uint32_t>(format.bits), 2);
        tag("data");
        put(size, 4);
        file.insert(file.end(), samples.begin(), samples.end());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        return static_cast<bool>(out);
    }

    // The cursor over the window's picture, as the host is handed it.
    static void WriteCursor(std::uint32_t now) {
        host::Frame picture;
        if (!layer::ComposeFrame(&picture) || picture.cursor == 0) {
            std::printf("kovra3d: cursor at %u: none\n", now);
        } else if (const auto* own = picture.cursorPicture.get()) {
            std::printf("kovra3d: cursor at %u: program %dx%d hot %d,%d\n", now, own->width, own->height, own->hotX,
                        own->hotY);
        } else {
            std::printf("kovra3d: cursor at %u: system %d\n", now, picture.cursor);
        }
        std::fflush(stdout);
    }

    // The script joystick's force-feedback effects as the headless host
    // holds them, in the order they were made: their kind (a ramp with its
    // length and levels, a wave with its period), whether each runs now and
    // how often it was started.
    static void WriteHaptics(std::uint32_t now) {
        using Effect = host::HapticEffect;
        const host::HeadlessHost& headless = host::Headless();
        std::printf("kovra3d: haptics at %u:", now);
        const std::vector<host::HeadlessHost::HapticCall> calls = headless.HapticCalls();
        const char* separator = " ";
        for (const auto& made : calls) {
            if (made.op != host::HeadlessHost::HapticCall::Op::Create || made.slot != kScriptJoystick || !made.ok)
                continue;
            Effect params;
            bool running = false;
            if (!headless.HapticEffectState(kScriptJoystick, made.effect, &params, &running)) continue;
            const auto starts = std::count_if(calls.begin(), calls.end(), [&](const auto& c) {
                return c.op == host::HeadlessHost::HapticCall::Op::Start && c.effect == made.effect &&
                       c.slot == kScriptJoystick;
            });
            constexpr const char* kWaves[] = {"sine", "square", "triangle", "sawtooth-up", "sawtooth-down"};
            switch (params.kind) {
                case Effect::Kind::Spring: std::printf("%sspring", separator); break;
                case Effect::Kind::Constant: std::printf("%sconstant %d", separator, params.magnitude); break;
                case Effect::Kind::Ramp:
                    std::printf("%sramp %ums %d>%d", separator, params.durationMs, params.magnitude,
                                params.endMagnitude);
                    break;
                case Effect::Kind::Periodic:
                    std::printf("%s%s %ums", separator, kWaves[static_cast<int>(params.wave)], params.periodMs);
                    break;
            }
            std::printf(" %s starts %ld", running ? "running" : "stopped", static_cast<long>(starts));
            separator = "; ";
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    // With a pace set, the virtual clock waits for the real one to catch up
    // to 1/pace of the virtual time gone by since the pace was set.
    void KeepPace(std::uint32_t now) {
        if (pace_ <= 0) return;
        const auto due = paceReal_ + std::chrono::duration<double, std::milli>((now - paceVirtual_) / pace_);
        const auto real = std::chrono::steady_clock::now();
        if (due > real) std::this_thread::sleep_for(due - real);
    }

    // How often a wait looks for its file, and for how long at most
    // (virtual time).
    static constexpr std::uint32_t kWaitPollMs = 50;
    static constexpr std::uint32_t kWaitLimitMs = 600000;

    std::vector<Event> events_;
    bool realClock_ = false;
    bool keepSpacing_ = false;
    ScriptedProgram& program_;
    std::size_t next_ = 0;
    std::uint32_t shift_ = 0;  // virtual time spent waiting, added to the later events
    bool waiting_ = false;
    bool pictureShown_ = false;  // the program has shown a picture (checked on the real clock only)
    std::uint32_t lastNow_ = 0;
    double pace_ = 0;
    std::uint32_t paceVirtual_ = 0;
    std::chrono::steady_clock::time_point paceReal_;
    // From an "input machine" line on, the machine's keys and pointer reach
    // the game beside the script's (read by the host's event handling).
    std::atomic<bool> machineInput_{false};
};

bool KeyCode(const std::string& name, UINT* vk) {
    struct Named {
        const char* name;
        UINT vk;
    };
    // Windows' names without "VK_", and a few of their everyday names.
    static constexpr Named kNames[] = {
        {"BACK", VK_BACK}, {"TAB", VK_TAB}, {"CLEAR", VK_CLEAR}, {"RETURN", VK_RETURN},
        {"ENTER", VK_RETURN}, {"SHIFT", VK_SHIFT}, {"CONTROL", VK_CONTROL}, {"MENU", VK_MENU},
        {"ALT", VK_MENU}, {"PAUSE", VK_PAUSE}, {"CAPITAL", VK_CAPITAL}, {"CAPSLOCK", VK_CAPITAL},
        {"ESCAPE", VK_ESCAPE}, {"SPACE", VK_SPACE}, {"PRIOR", VK_PRIOR}, {"PAGEUP", VK_PRIOR},
        {"NEXT", VK_NEXT}, {"PAGEDOWN", VK_NEXT}, {"END", VK_END}, {"HOME", VK_HOME},
        {"LEFT", VK_LEFT}, {"UP", VK_UP}, {"RIGHT", VK_RIGHT}, {"DOWN", VK_DOWN},
        {"SNAPSHOT", VK_SNAPSHOT}, {"PRINTSCREEN", VK_SNAPSHOT}, {"INSERT", VK_INSERT},
        {"DELETE", VK_DELETE}, {"LWIN", VK_LWIN}, {"RWIN", VK_RWIN}, {"APPS", VK_APPS},
        {"MULTIPLY", VK_MULTIPLY}, {"ADD", VK_ADD}, {"SEPARATOR", VK_SEPARATOR},
        {"SUBTRACT", VK_SUBTRACT}, {"DECIMAL", VK_DECIMAL}, {"DIVIDE", VK_DIVIDE},
        {"NUMLOCK", VK_NUMLOCK}, {"SCROLL", VK_SCROLL}, {"LSHIFT", VK_LSHIFT},
        {"RSHIFT", VK_RSHIFT}, {"LCONTROL", VK_LCONTROL}, {"RCONTROL", VK_RCONTROL},
        {"LMENU", VK_LMENU}, {"RMENU", VK_RMENU}, {"OEM_1", VK_OEM_1}, {";", VK_OEM_1},
        {"OEM_PLUS", VK_OEM_PLUS}, {"+", VK_OEM_PLUS}, {"OEM_COMMA", VK_OEM_COMMA},
        {",", VK_OEM_COMMA}, {"OEM_MINUS", VK_OEM_MINUS}, {"-", VK_OEM_MINUS},
        {"OEM_PERIOD", VK_OEM_PERIOD}, {".", VK_OEM_PERIOD}, {"OEM_2", VK_OEM_2},
        {"/", VK_OEM_2}, {"OEM_3", VK_OEM_3}, {"`", VK_OEM_3}, {"OEM_4", VK_OEM_4},
        {"[", VK_OEM_4}, {"OEM_5", VK_OEM_5}, {"\\", VK_OEM_5}, {"OEM_6", VK_OEM_6},
        {"]", VK_OEM_6}, {"OEM_7", VK_OEM_7}, {"'", VK_OEM_7}};
    for (const Named& n : kNames)
        if (name == n.name) return *vk = n.vk, true;
    // A letter or a digit is its own key code.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return *vk = static_cast<UINT>(name[0]), true;
    // F1 .. F24, NUMPAD0 .. NUMPAD9.
    const auto numbered = [&name, vk](const char* prefix, UINT first, unsigned low, unsigned high) {
        const std::size_t n = std::strlen(prefix);
        if (name.size() <= n || name.compare(0, n, prefix) != 0) return false;
        if (name.find_first_not_of("0123456789", n) != std::string::npos || name.size() > n + 2) return false;
        const unsigned number = static_cast<unsigned>(std::stoul(name.substr(n)));
        if (number < low || number > high || (name[n] == '0' && name.size() > n + 1)) return false;
        *vk = first + (number - low);
        return true;
    };
    if (numbered("F", VK_F1, 1, 24) || numbered("NUMPAD", VK_NUMPAD0, 0, 9)) return true;
    // Else a key code of two or three digits (or 0x..): 10 to 255.
    char* end = nullptr;
    const unsigned long value = std::strtoul(name.c_str(), &end, 0);
    if (name.empty() || *end != '\0' || value < 10 || value > 255) return false;
    *vk = static_cast<UINT>(value);
    return true;
}

}  // namespace

bool ReadTimeline(const std::string& path, Timeline* timeline, std::string* error) {
    std::vector<TimelineEvent>* out = &timeline->events;
    bool* realClock = &timeline->realClock;
    std::ifstream in(path);
    if (!in) return *error = "cannot read " + path, false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        long long time = -1;
        std::string what, key;
        // "clock real" says how the whole script is timed: it needs no time
        // of its own (one given is taken and has no meaning).
        {
            std::istringstream first(line);
            std::string a, b, rest;
            if ((first >> a >> b) && a == "clock" && b == "real" && !(first >> rest)) {
                *realClock = true;
                continue;
            }
        }
        if (!(words >> time)) {
            if (words.eof() && line.find_first_not_of(" \t\r") == std::string::npos) continue;
            return *error = path + ":" + std::to_string(number) + ": no time", false;
        }
        words >> what;
        using Kind = TimelineEvent::Kind;
        const auto at = static_cast<std::uint32_t>(time);
        TimelineEvent event{};
        event.time = at;
        event.line = number;
        event.kind = what == "quit"      ? Kind::Quit
                     : what == "net"     ? Kind::Net
                     : what == "cursor"  ? Kind::Cursor
                     : what == "haptics" ? Kind::Haptics
                     : what == "fish"    ? Kind::Fish
                     : what == "message" ? Kind::Message
                                         : Kind::Key;
        bool valid = time >= 0;
        if (what == "wait") {
            event.kind = Kind::Wait;
            valid = valid && static_cast<bool>(words >> event.path);
        } else if (what == "until") {
            event.kind = Kind::Until;
            valid = valid && static_cast<bool>(words >> event.screen) && event.screen != 0;
        } else if (what == "rows") {
            event.kind = Kind::Rows;
            valid = valid && static_cast<bool>(words >> event.screen) && event.screen != 0;
        } else if (what == "input") {
            event.kind = Kind::Machine;
            std::string whose;
            valid = valid && (words >> whose) && whose == "machine";
        } else if (what == "pace") {
            event.kind = Kind::Pace;
            valid = valid && static_cast<bool>(words >> event.pace) && event.pace > 0;
        } else if (what == "shot" || what == "sound") {
            event.kind = what == "shot" ? Kind::Shot : Kind::Sound;
            valid = valid && static_cast<bool>(words >> event.path);
        } else if (what == "stick") {
            event.kind = Kind::Stick;
            valid = valid && (words >> event.x >> event.y) && event.x >= 0 && event.y >= 0 && event.x <= 0xFFFF &&
                    event.y <= 0xFFFF;
            if (valid && !(words >> event.buttons)) event.buttons = 0;
        } else if (what == "click" || what == "down" || what == "up" || what == "move" || what == "rclick" ||
                   what == "rdown" || what == "rup") {
            event.kind = what == "up" || what == "rup" ? Kind::MouseUp
                         : what == "move"              ? Kind::MouseMove
                                                       : Kind::MouseDown;
            if (what[0] == 'r') event.button = layer::MouseButton::Right;
            valid = valid && (words >> event.x >> event.y) && event.x >= 0 && event.y >= 0;
        } else if (what == "clock") {
            std::string which;
            valid = valid && (words >> which) && which == "real";
            if (valid) {
                *realClock = true;
                continue;
            }
        } else if (what != "quit" && what != "net" && what != "cursor" && what != "haptics" && what != "fish" &&
                   what != "message") {
            valid = valid && what == "key" && (words >> key) && KeyCode(key, &event.vk);
        }
        if (!valid) return *error = path + ":" + std::to_string(number) + ": not an event", false;
        out->push_back(event);
        if (what == "click" || what == "rclick") {
            event.kind = Kind::MouseUp;
            event.time = at + 100;
            out->push_back(event);
        }
    }
    // A click's release may come after later lines' events.
    std::stable_sort(out->begin(), out->end(),
                     [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
    // Nobody is there to go on once the script is over: the run ends a little
    // after its last event (time for that event's effect to show).
    if (!out->empty()) {
        TimelineEvent end{};
        end.time = out->back().time + kScriptEndGraceMs;
        end.kind = TimelineEvent::Kind::End;
        end.line = std::numeric_limits<int>::max();
        out->push_back(end);
    }
    return true;
}

Timeline EndAfterGrace() {
    Timeline timeline;
    TimelineEvent end{};
    end.time = kScriptEndGraceMs;
    end.kind = TimelineEvent::Kind::End;
    timeline.events.push_back(end);
    return timeline;
}

std::unique_ptr<host::Host::InputScript> PlayTimeline(Timeline timeline, bool headless, ScriptedProgram& program,
                                                      std::string* error) {
    const bool stick = std::any_of(timeline.events.begin(), timeline.events.end(),
                                   [](const TimelineEvent& e) { return e.kind == TimelineEvent::Kind::Stick; });
    if (stick && !headless) {
        // Only the headless host has a joystick a script can move.
        *error = "a script's stick lines need --headless";
        return nullptr;
    }
    // A script that moves a stick plays with a joystick plugged in from
    // the start, its stick centred: a force-feedback one, whose effects
    // the script's haptics lines tell.
    if (stick) layer::PlugFakeJoystick(kScriptJoystick, "Script stick", 0, 0, 4, 2, true);
    // The script's times count from now on the host's clock: the
    // script's own once it is set (or the real one, asked for in a window).
    auto player = std::make_unique<TimelinePlayer>(std::move(timeline.events), timeline.realClock,
                                                   timeline.realClock && !headless, program);
    host::Current().SetInputScript(player.get());
    player->StartAt(host::Current().Milliseconds());
    return player;
}

void StopTimeline() { host::Current().SetInputScript(nullptr); }

}  // namespace win::script
