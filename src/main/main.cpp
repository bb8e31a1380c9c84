// The game executable: takes the host's options, the game directory and the
// test timeline from the command line, starts the host, wires the game's hook
// tables (WireGame) and hands over to the library's entry point.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/programloop.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/menupopup.h"
#include "base/hooktable.h"
#include "fishing/boat.h"
#include "fishing/duck.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/mpboat.h"
#include "net/messageswindow.h"
#include "net/netsession.h"
#include "platform/host/host_headless.h"
#include "platform/host/host_start.h"
#include "platform/mm/mm_layer.h"
#include "platform/win/compose.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "platform/win/win_layer.h"
#include "screens/messagebox.h"
#include "wiring/wiregame.h"

namespace {

constexpr char kUsage[] =
    "usage: kovra3d [--headless] [--script FILE] [GAME_DIR] [game options]\n"
    "  GAME_DIR        the game directory (default: $KOVRA3D_DIR, else the executable's folder)\n"
    "  --headless      run without a window (virtual clock, pictures kept in memory)\n"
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
    "                  for measuring the frame rate; late events move the rest on by their lateness);\n"
    "                  '#' starts a comment. The run ends 5 s after the script's last event\n"
    "                  (headless without a script: after 5 s)\n"
    "  KOVRA3D_DISC    a folder that is the data disc (else a mounted CD or DVD is)\n"
    "  --help          this text\n"
    "exit codes: 0 a normal end (also on SIGTERM or SIGINT), 1 the game's data is missing or\n"
    "damaged, 2 no display could be set up, 3 a fatal error, 64 a bad command line or script\n";

// The joystick slot a script's stick lines move.
constexpr win::UINT kScriptJoystick = 0;

// How long after a script's last event the run ends.
constexpr std::uint32_t kScriptEndGraceMs = 5000;

// The files a game directory cannot start without (the launcher, "-a", needs
// only its own). The names are matched in any letter case, as the game does.
constexpr const char* kGameFiles[] = {"Kovra3D.ini", "System.gsv", "MenuBar.gsv", "Interfaces.gsv",
                                      "Generic.gsv", "Shapes.vol", "Common.vol"};

// The names in kGameFiles that the directory does not hold.
std::vector<std::string> MissingGameFiles(const std::string& dir) {
    std::vector<std::string> present;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        present.push_back(std::move(name));
    }
    std::vector<std::string> missing;
    for (const char* name : kGameFiles) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::find(present.begin(), present.end(), lower) == present.end()) missing.emplace_back(name);
    }
    return missing;
}

// Timed input, read from a text file: on the headless host's virtual clock,
// or on the real one under a window.
class TimelineScript final : public win::host::Host::InputScript {
public:
    enum class Kind {
        Key, Quit, Shot, Sound, Cursor, Haptics, MouseDown, MouseUp, MouseMove, End, Pace, Net, Wait, Until, Stick,
        Fish, Rows, Machine, Message
    };
    struct Event {
        std::uint32_t time;
        Kind kind;
        win::UINT vk;
        int x = 0;  // MouseDown, MouseUp, MouseMove: the point of the game's screen; Stick: the stick's axes
        int y = 0;
        win::layer::MouseButton button = win::layer::MouseButton::Left;  // MouseDown, MouseUp
        unsigned buttons = 0;  // Stick: the joystick's buttons held down
        std::string path;  // Shot, Sound: the host path written; Wait: the file waited for
        double pace = 0;   // Pace: the most virtual milliseconds per real one
        unsigned screen = 0;  // Until: the screen waited for; Rows: the list control
        int line = 0;         // the script's line it came from (a click's release: the click's)
        bool handed = false;  // handed over already, while a wait of a later line held the script
    };
    // realClock: the script is timed on the real clock where the host has
    // one (RealClock). keepSpacing: on the real clock the game can be late
    // to look (a screen loading); a late event then moves the rest of the
    // script on by its lateness, and events of different times are never
    // handed over together, so that what the game polls once a frame is
    // seen in turn.
    TimelineScript(std::vector<Event> events, bool realClock, bool keepSpacing)
        : events_(std::move(events)), realClock_(realClock), keepSpacing_(keepSpacing) {}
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
        return events_[next_].time + shift_;
    }
    bool Deliver(std::uint32_t now) override {
        KeepPace(now);
        lastNow_ = now;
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
                waiting_ = e.kind == Kind::Wait ? !std::filesystem::exists(e.path, error) : CurrentScreenId != e.screen;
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
    // Hands one event over to the game.
    void Hand(const Event& e, std::uint32_t now) {
        switch (e.kind) {
            case Kind::Quit:
                // An orderly end, as a signal asks: no quit question.
                win::layer::RequestEnd();
                win::PostQuitMessage(0);
                break;
            case Kind::End:
                std::puts("kovra3d: the script has ended; quitting");
                std::fflush(stdout);
                win::layer::RequestEnd();
                win::PostQuitMessage(0);
                break;
            case Kind::Shot:
                if (!win::layer::SaveScreenshot(e.path))
                    std::fprintf(stderr, "kovra3d: cannot write %s\n", e.path.c_str());
                break;
            case Kind::Sound:
                if (!WriteCapturedSound(e.path))
                    std::fprintf(stderr, "kovra3d: cannot write %s (sound is captured headless only)\n",
                                 e.path.c_str());
                break;
            case Kind::Key:
                win::layer::InjectKey(e.vk, true);
                win::layer::InjectKey(e.vk, false);
                break;
            case Kind::MouseDown:
            case Kind::MouseUp: {
                const win::POINT p = OnScreen(e.x, e.y);
                win::layer::InjectMouseButton(e.button, e.kind == Kind::MouseDown, p.x, p.y);
                break;
            }
            case Kind::MouseMove: {
                const win::POINT p = OnScreen(e.x, e.y);
                win::layer::InjectMouseMove(p.x, p.y);
                break;
            }
            case Kind::Stick:
                win::layer::MoveFakeJoystick(kScriptJoystick, static_cast<win::UINT>(e.x),
                                             static_cast<win::UINT>(e.y), 0x7FFF, e.buttons);
                break;
            case Kind::Pace:
                pace_ = e.pace;
                paceVirtual_ = now;
                paceReal_ = std::chrono::steady_clock::now();
                break;
            case Kind::Net: WriteNetPlayers(now); break;
            case Kind::Rows: WriteRows(now, e.screen); break;
            case Kind::Cursor: WriteCursor(now); break;
            case Kind::Fish: WriteFish(now); break;
            case Kind::Message: WriteMessage(now); break;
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
        auto* headless = dynamic_cast<win::host::HeadlessHost*>(&win::host::Current());
        if (headless == nullptr) return false;
        const std::vector<std::uint8_t> samples = headless->CapturedAudio();
        const win::host::AudioFormat format = headless->CapturedAudioFormat();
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
        win::host::Frame picture;
        if (!win::layer::ComposeFrame(&picture) || picture.cursor == 0) {
            std::printf("kovra3d: cursor at %u: none\n", now);
        } else if (const auto* own = picture.cursorPicture.get()) {
            std::printf("kovra3d: cursor at %u: program %dx%d hot %d,%d\n", now, own->width, own->height, own->hotX,
                        own->hotY);
        } else {
            std::printf("kovra3d: cursor at %u: system %d\n", now, picture.cursor);
        }
        std::fflush(stdout);
    }

    // The fish and the ducks the lake holds, and how many of each lie in
    // the 91.44 m square around the boat (the ducks there that show: a duck
    // on a spot too shallow is hidden).
    static void WriteFish(std::uint32_t now) {
        const Point3F boat = fishing::BoatPosition();
        const auto near = [&boat](const world::Object* o) {
            return std::fabs(o->position.x - boat.x) <= fishing::kWindowHalf &&
                   std::fabs(o->position.y - boat.y) <= fishing::kWindowHalf;
        };
        int fish = 0, fishNear = 0, ducks = 0, ducksNear = 0;
        for (const world::Object* o = world::FishList.next; o != nullptr; o = o->next)
            if (dynamic_cast<const fishing::Fish*>(o) != nullptr) ++fish, fishNear += near(o) ? 1 : 0;
        for (const world::Object* o = world::DuckList.next; o != nullptr; o = o->next)
            if (dynamic_cast<const fishing::Duck*>(o) != nullptr)
                ++ducks, ducksNear += near(o) && (o->objectFlags & world::ObjectFlag::kNoDraw) == 0 ? 1 : 0;
        std::printf("kovra3d: fish at %u: fish %d near %d ducks %d near %d\n", now, fish, fishNear, ducks, ducksNear);
        std::fflush(stdout);
    }

    // The open message box's text on one line, its line breaks written as
    // "\n"; "none" without a box.
    static void WriteMessage(std::uint32_t now) {
        const char* text = GenericMessageText(0);
        std::string line = text != nullptr ? text : "none";
        for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 2))
            line.replace(at, 1, "\\n");
        std::printf("kovra3d: message at %u: %s\n", now, line.c_str());
        std::fflush(stdout);
    }

    // The script joystick's force-feedback effects as the headless host
    // holds them, in the order they were made: their kind (a ramp with its
    // length and levels, a wave with its period), whether each runs now and
    // how often it was started.
    static void WriteHaptics(std::uint32_t now) {
        using Effect = win::host::HapticEffect;
        const win::host::HeadlessHost& host = win::host::Headless();
        std::printf("kovra3d: haptics at %u:", now);
        const std::vector<win::host::HeadlessHost::HapticCall> calls = host.HapticCalls();
        const char* separator = " ";
        for (const auto& made : calls) {
            if (made.op != win::host::HeadlessHost::HapticCall::Op::Create || made.slot != kScriptJoystick ||
                !made.ok)
                continue;
            Effect params;
            bool running = false;
            if (!host.HapticEffectState(kScriptJoystick, made.effect, &params, &running)) continue;
            const auto starts = std::count_if(calls.begin(), calls.end(), [&](const auto& c) {
                return c.op == win::host::HeadlessHost::HapticCall::Op::Start && c.effect == made.effect &&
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

    // A script's point lies on the game's 640 x 480 screen, wherever the
    // window sits on the layer's screen, and means what it means where no
    // menu bar lies above the screen (headless, full screen). In a window,
    // where the bar lies above the screen and the screen starts lower:
    //  - the program menu's bar and open lists hang from the window's top
    //    either way, so a point on them is taken as the window's point there;
    //  - a modal dialog is centred on the whole client area, bar included,
    //    so it stands higher on the screen than without the bar: a point on
    //    the dialog where it would stand is taken to the same point of it.
    static win::POINT OnScreen(int x, int y) {
        win::host::Frame picture;
        if (!win::layer::ComposeFrame(&picture)) return win::POINT{x, y};
        const win::POINT asShown{picture.originX + x, picture.originY + y};
        const int top = ScreenAreaTop();
        if (top == 0 || y < top) return asShown;
        if (const win::HWND under = win::WindowFromPoint(asShown);
            under != nullptr && win::GetPropA(under, GSMENU_WINDOW_PROPERTY) != nullptr)
            return asShown;
        win::POINT onScreen{asShown.x, asShown.y + top};
        win::RECT dialog{}, client{};
        if (const win::HWND d = TopDialogWindow();
            d != nullptr && win::GetWindowRect(d, &dialog) && win::GetClientRect(gApp.mainWindow, &client)) {
            const int clientH = client.bottom - client.top, h = dialog.bottom - dialog.top;
            const int moved = (top + (clientH - top - h) / 2) - (clientH - h) / 2;
            if (onScreen.x >= dialog.left && onScreen.x < dialog.right && onScreen.y >= dialog.top + moved &&
                onScreen.y < dialog.bottom + moved)
                onScreen.y -= moved;
        }
        return onScreen;
    }

    // With a pace set, the virtual clock waits for the real one to catch up
    // to 1/pace of the virtual time gone by since the pace was set.
    void KeepPace(std::uint32_t now) {
        if (pace_ <= 0) return;
        const auto due = paceReal_ + std::chrono::duration<double, std::milli>((now - paceVirtual_) / pace_);
        const auto real = std::chrono::steady_clock::now();
        if (due > real) std::this_thread::sleep_for(due - real);
    }

    // One line a player: id, name, host or this copy, where its boat is (the
    // other players' as last told over the network).
    static void WriteNetPlayers(std::uint32_t now) {
        const net::NetSession& s = net::gNet;
        std::printf("kovra3d: net at %u: local %u host %u running %d start %d day-end %d awaiting %d fishing %d "
                    "screen %u\n",
                    now, s.localId, s.hostId, s.gameRunning ? 1 : 0, s.startState, s.dayEndPhase,
                    s.awaitingDayStart ? 1 : 0, CurrentLoop == &fishing::gFishingLoop ? 1 : 0, CurrentScreenId);
        if (s.players)
            for (const net::NetPlayerEntry& e : *s.players) {
                if (e.id == 0) break;
                const fishing::Boat* boat =
                    e.id == s.localId ? fishing::gBoat : static_cast<const fishing::MPBoat*>(e.boat);
                std::printf("kovra3d: net player %u %s%s ready %u lake %u", e.id, e.name,
                            e.id == s.localId ? " (this copy)" : "", e.readyCount, e.lakeConfirmed);
                if (boat)
                    std::printf(" boat %.2f %.2f\n", static_cast<double>(boat->position.x),
                                static_cast<double>(boat->position.y));
                else
                    std::printf(" no boat\n");
            }
        // The notices waiting in the "Messages" window, the one shown first.
        for (const MessageNotice* n = GetFirstMessageNotice(); n != nullptr; n = n->next) {
            std::string line = n->text;
            std::replace(line.begin(), line.end(), '\n', ' ');
            std::printf("kovra3d: net notice %s\n", line.c_str());
        }
        std::fflush(stdout);
    }

    // The rows of a list control as it shows them: a line with their count
    // (-1 when no list has the id), then "kovra3d: row ID N: TEXT" each.
    static void WriteRows(std::uint32_t now, unsigned id) {
        auto* list = dynamic_cast<MyStringListBox*>(FindButton(id));
        std::printf("kovra3d: rows %u at %u: %d\n", id, now, list != nullptr ? list->rowCount : -1);
        for (i32 row = 0; list != nullptr && row < list->rowCount; ++row) {
            const char* text = list->RowText(row);
            std::printf("kovra3d: row %u %d: %s\n", id, row, text != nullptr ? text : "");
        }
        std::fflush(stdout);
    }

    // How often a wait looks for its file, and for how long at most
    // (virtual time).
    static constexpr std::uint32_t kWaitPollMs = 50;
    static constexpr std::uint32_t kWaitLimitMs = 600000;

    std::vector<Event> events_;
    bool realClock_ = false;
    bool keepSpacing_ = false;
    std::size_t next_ = 0;
    std::uint32_t shift_ = 0;  // virtual time spent waiting, added to the later events
    bool waiting_ = false;
    std::uint32_t lastNow_ = 0;
    double pace_ = 0;
    std::uint32_t paceVirtual_ = 0;
    std::chrono::steady_clock::time_point paceReal_;
    // From an "input machine" line on, the machine's keys and pointer reach
    // the game beside the script's (read by the host's event handling).
    std::atomic<bool> machineInput_{false};
};

bool KeyCode(const std::string& name, win::UINT* vk) {
    struct Named {
        const char* name;
        win::UINT vk;
    };
    // Windows' names without "VK_", and a few of their everyday names.
    static constexpr Named kNames[] = {
        {"BACK", win::VK_BACK}, {"TAB", win::VK_TAB}, {"CLEAR", win::VK_CLEAR}, {"RETURN", win::VK_RETURN},
        {"ENTER", win::VK_RETURN}, {"SHIFT", win::VK_SHIFT}, {"CONTROL", win::VK_CONTROL}, {"MENU", win::VK_MENU},
        {"ALT", win::VK_MENU}, {"PAUSE", win::VK_PAUSE}, {"CAPITAL", win::VK_CAPITAL}, {"CAPSLOCK", win::VK_CAPITAL},
        {"ESCAPE", win::VK_ESCAPE}, {"SPACE", win::VK_SPACE}, {"PRIOR", win::VK_PRIOR}, {"PAGEUP", win::VK_PRIOR},
        {"NEXT", win::VK_NEXT}, {"PAGEDOWN", win::VK_NEXT}, {"END", win::VK_END}, {"HOME", win::VK_HOME},
        {"LEFT", win::VK_LEFT}, {"UP", win::VK_UP}, {"RIGHT", win::VK_RIGHT}, {"DOWN", win::VK_DOWN},
        {"SNAPSHOT", win::VK_SNAPSHOT}, {"PRINTSCREEN", win::VK_SNAPSHOT}, {"INSERT", win::VK_INSERT},
        {"DELETE", win::VK_DELETE}, {"LWIN", win::VK_LWIN}, {"RWIN", win::VK_RWIN}, {"APPS", win::VK_APPS},
        {"MULTIPLY", win::VK_MULTIPLY}, {"ADD", win::VK_ADD}, {"SEPARATOR", win::VK_SEPARATOR},
        {"SUBTRACT", win::VK_SUBTRACT}, {"DECIMAL", win::VK_DECIMAL}, {"DIVIDE", win::VK_DIVIDE},
        {"NUMLOCK", win::VK_NUMLOCK}, {"SCROLL", win::VK_SCROLL}, {"LSHIFT", win::VK_LSHIFT},
        {"RSHIFT", win::VK_RSHIFT}, {"LCONTROL", win::VK_LCONTROL}, {"RCONTROL", win::VK_RCONTROL},
        {"LMENU", win::VK_LMENU}, {"RMENU", win::VK_RMENU}, {"OEM_1", win::VK_OEM_1}, {";", win::VK_OEM_1},
        {"OEM_PLUS", win::VK_OEM_PLUS}, {"+", win::VK_OEM_PLUS}, {"OEM_COMMA", win::VK_OEM_COMMA},
        {",", win::VK_OEM_COMMA}, {"OEM_MINUS", win::VK_OEM_MINUS}, {"-", win::VK_OEM_MINUS},
        {"OEM_PERIOD", win::VK_OEM_PERIOD}, {".", win::VK_OEM_PERIOD}, {"OEM_2", win::VK_OEM_2},
        {"/", win::VK_OEM_2}, {"OEM_3", win::VK_OEM_3}, {"`", win::VK_OEM_3}, {"OEM_4", win::VK_OEM_4},
        {"[", win::VK_OEM_4}, {"OEM_5", win::VK_OEM_5}, {"\\", win::VK_OEM_5}, {"OEM_6", win::VK_OEM_6},
        {"]", win::VK_OEM_6}, {"OEM_7", win::VK_OEM_7}, {"'", win::VK_OEM_7}};
    for (const Named& n : kNames)
        if (name == n.name) return *vk = n.vk, true;
    // A letter or a digit is its own key code.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return *vk = static_cast<win::UINT>(name[0]), true;
    // F1 .. F24, NUMPAD0 .. NUMPAD9.
    const auto numbered = [&name, vk](const char* prefix, win::UINT first, unsigned low, unsigned high) {
        const std::size_t n = std::strlen(prefix);
        if (name.size() <= n || name.compare(0, n, prefix) != 0) return false;
        if (name.find_first_not_of("0123456789", n) != std::string::npos || name.size() > n + 2) return false;
        const unsigned number = static_cast<unsigned>(std::stoul(name.substr(n)));
        if (number < low || number > high || (name[n] == '0' && name.size() > n + 1)) return false;
        *vk = first + (number - low);
        return true;
    };
    if (numbered("F", win::VK_F1, 1, 24) || numbered("NUMPAD", win::VK_NUMPAD0, 0, 9)) return true;
    // Else a key code of two or three digits (or 0x..): 10 to 255.
    char* end = nullptr;
    const unsigned long value = std::strtoul(name.c_str(), &end, 0);
    if (name.empty() || *end != '\0' || value < 10 || value > 255) return false;
    *vk = static_cast<win::UINT>(value);
    return true;
}

// Reads a script; *realClock is set when it asks for the real clock.
bool ReadTimeline(const char* path, std::vector<TimelineScript::Event>* out, bool* realClock, std::string* error) {
    std::ifstream in(path);
    if (!in) return *error = std::string("cannot read ") + path, false;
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
            return *error = std::string(path) + ":" + std::to_string(number) + ": no time", false;
        }
        words >> what;
        using Kind = TimelineScript::Kind;
        const auto at = static_cast<std::uint32_t>(time);
        TimelineScript::Event event{};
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
            if (what[0] == 'r') event.button = win::layer::MouseButton::Right;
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
        if (!valid) return *error = std::string(path) + ":" + std::to_string(number) + ": not an event", false;
        out->push_back(event);
        if (what == "click" || what == "rclick") {
            event.kind = Kind::MouseUp;
            event.time = at + 100;
            out->push_back(event);
        }
    }
    // A click's release may come after later lines' events.
    std::stable_sort(out->begin(), out->end(),
                     [](const TimelineScript::Event& a, const TimelineScript::Event& b) { return a.time < b.time; });
    // Nobody is there to go on once the script is over: the run ends a little
    // after its last event (time for that event's effect to show).
    if (!out->empty()) {
        TimelineScript::Event end{};
        end.time = out->back().time + kScriptEndGraceMs;
        end.kind = TimelineScript::Kind::End;
        end.line = std::numeric_limits<int>::max();
        out->push_back(end);
    }
    return true;
}

// The hook tables are the wiring's alone: at the end of the run, says so if
// the run wrote an entry, or called one the wiring left out.
void ReportLateHookUse() {
    for (const std::string& entry : wiring::WrittenSinceWiring())
        std::fprintf(stderr, "kovra3d: hook table entry written after the wiring: %s\n", entry.c_str());
    for (const std::string& entry : hooktable::NeverInstalledReports())
        std::fprintf(stderr, "kovra3d: %s called but never installed\n", entry.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const win::host::HostOptions hostOptions = win::host::TakeHostOptions(&argc, argv);
    std::string gameDir, scriptPath, gameArgs;
    bool launcher = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--script") {
            if (i + 1 >= argc) {
                std::fputs(kUsage, stderr);
                return 64;
            }
            scriptPath = argv[++i];
        } else if (arg[0] != '-' && gameDir.empty()) {
            gameDir = arg;
        } else {
            gameArgs += (gameArgs.empty() ? "" : " ") + arg;  // the game's own options ("-a")
            if (arg.rfind("-a", 0) == 0) launcher = true;      // the launcher needs only its own files
        }
    }

    std::vector<TimelineScript::Event> timeline;
    bool realClock = false;
    if (!scriptPath.empty()) {
        std::string error;
        if (!ReadTimeline(scriptPath.c_str(), &timeline, &realClock, &error)) {
            std::fprintf(stderr, "kovra3d: %s\n", error.c_str());
            return 64;
        }
    }

    // The program lives in the game directory: its settings and data are
    // found beside "itself" there.
    if (!gameDir.empty()) win::layer::SetGameDirectory(gameDir);
    const std::string& home = win::layer::GameDirectory();
    std::string self = argv[0];
    if (const auto slash = self.rfind('/'); slash != std::string::npos) self.erase(0, slash + 1);
    win::layer::SetModuleFileName(home + "/" + self);
    // The data disc: the folder KOVRA3D_DISC names, or a mounted medium.
    win::layer::MapDataDiscs();

    if (const std::vector<std::string> missing = MissingGameFiles(home); !launcher && !missing.empty()) {
        std::string list;
        for (const std::string& name : missing) list += (list.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "kovra3d: %s is not a game directory: %s missing (build one with mkdata)\n",
                     home.c_str(), list.c_str());
        return kExitDataCorrupted;
    }

    const std::string hostName = win::host::StartHost(hostOptions);
    if (hostName.empty()) {
        std::fputs("kovra3d: no display could be set up (see above); --headless runs without one\n", stderr);
        return kExitDisplayFailed;
    }
    win::layer::CatchEndSignals();
    std::unique_ptr<TimelineScript> script;
    if (timeline.empty() && hostName == "headless") {
        // Headless without a script nothing will ever press a key: the run
        // shows its first screens and ends, as a script that ended would.
        std::puts("kovra3d: headless without --script: nothing will press a key, so the run ends shortly");
        TimelineScript::Event end{};
        end.time = kScriptEndGraceMs;
        end.kind = TimelineScript::Kind::End;
        timeline.push_back(end);
    }
    if (!timeline.empty()) {
        const bool stick = std::any_of(timeline.begin(), timeline.end(), [](const TimelineScript::Event& e) {
            return e.kind == TimelineScript::Kind::Stick;
        });
        if (stick && hostName != "headless") {
            // Only the headless host has a joystick a script can move.
            std::fputs("kovra3d: a script's stick lines need --headless\n", stderr);
            win::host::StopHost();
            return 64;
        }
        // A script that moves a stick plays with a joystick plugged in from
        // the start, its stick centred: a force-feedback one, whose effects
        // the script's haptics lines tell.
        if (stick) win::layer::PlugFakeJoystick(kScriptJoystick, "Script stick", 0, 0, 4, 2, true);
        // The script's times count from now on the host's clock: the
        // script's own once it is set (or the real one, asked for in a window).
        script = std::make_unique<TimelineScript>(std::move(timeline), realClock,
                                                  realClock && hostName != "headless");
        win::host::Current().SetInputScript(script.get());
        script->StartAt(win::host::Current().Milliseconds());
    }

    wiring::WireGame();
    win::AtProcessExit(ReportLateHookUse);

    const int code = WinMain(win::GetModuleHandleA(nullptr), nullptr, gameArgs.c_str(), win::SW_SHOWNORMAL);
    // The timer thread ends before the host and anything that runs at exit.
    win::layer::StopThreads();
    win::host::Current().SetInputScript(nullptr);
    win::host::StopHost();
    return code;
}
