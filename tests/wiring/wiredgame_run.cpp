/*
 * Plays a scripted game in a forked child and turns the text it sends through a pipe into an
 * Outcome. RunWiredGame makes the folder and the pipe; the child goes on into RunChild, which
 * gives the steps to the headless host as a Timeline before calling WinMain. Notes gather in the
 * child's own memory, so the test sees them only once WriteNotes has sent them. The parent reads
 * the pipe to its end, then collects the exit status and removes the folder.
 */
#include "wiredgame_run.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "applib/app.h"
#include "platform/host/host_headless.h"
#include "platform/host/host_start.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"
#include "support/lone_fork.h"
#include "support/sample_game.h"

namespace wiredrun {

namespace {

// The steps as the headless host's input script.
class Timeline final : public win::host::HeadlessHost::InputScript {
public:
    explicit Timeline(std::vector<Step> steps) : steps_(std::move(steps)) {}
    // Looks only at the next step, so steps must be listed in rising time: an earlier one placed
    // after a later one waits for it.
    std::optional<std::uint32_t> NextDue() override {
        if (next_ >= steps_.size()) return std::nullopt;
        return steps_[next_].time;
    }
    bool Deliver(std::uint32_t now) override {
        bool any = false;
        // The signed difference keeps the order when the 32-bit clock wraps: now 5 against time
        // 0xFFFFFFFB gives 10, due; 990 against 1000 gives -10, not yet.
        while (next_ < steps_.size() && static_cast<std::int32_t>(now - steps_[next_].time) >= 0) {
            const Step& step = steps_[next_++];
            if (step.act) step.act();
            any = true;
        }
        return any;
    }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

int gOut = -1;
std::vector<std::string> gNotes;
std::function<void()> gAtEnd;

// The game ends the process: the notes go to the test, and nothing else of
// the test process runs in the child.
void WriteNotes() {
    // Runs before the lines are joined, so that what it notes is still sent.
    if (gAtEnd) gAtEnd();
    std::string all;
    for (const std::string& line : gNotes) all += line + "\n";
    std::size_t done = 0;
    while (done < all.size()) {
        const ssize_t n = write(gOut, all.data() + done, all.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(gOut);
    _exit(0);
}

[[noreturn]] void RunChild(const std::string& root, const std::vector<Step>& steps) {
    // Settings, the single-instance lock and the help pages stay in the run's folder.
    const std::string config = root + "/config", tmp = root + "/tmp";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(tmp);
    setenv("KOVRA3D_CONFIG", config.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("KOVRA3D_DIR");
    unsetenv("KOVRA3D_HOST");
    unsetenv("KV_LOBBY_START");
    const std::string game = root + "/game";
    win::layer::SetGameDirectory(game);
    win::layer::SetModuleFileName(game + "/kovra3d");
    win::host::HostOptions options;
    options.headless = true;
    if (win::host::StartHost(options) != "headless") _exit(5);
    // A game that does not end within 10 s of the last step is ended here.
    std::vector<Step> guarded = steps;
    unsigned last = 0;
    // Takes the largest time, so the guard stays last in the script: a last step at 27900 puts it
    // at 37900.
    for (const Step& step : guarded) last = std::max(last, step.time);
    guarded.push_back({last + 10000, [] {
                           Note("the game did not end");
                           WriteNotes();
                       }});
    static Timeline timeline(std::move(guarded));
    win::host::Headless().SetInputScript(&timeline);
    win::AtProcessExit(WriteNotes);
    WinMain(win::GetModuleHandleA(nullptr), nullptr, "", win::SW_SHOWNORMAL);
    // Reached when WinMain returns without the exit handler having run; WriteNotes itself ends the
    // process.
    WriteNotes();
    _exit(0);
}

}  // namespace

void Note(const std::string& line) { gNotes.push_back(line); }

Outcome RunWiredGame(const std::vector<Step>& steps, std::function<void()> atEnd, std::string* error) {
    Outcome outcome;
    char pattern[] = "/tmp/kv_wired_run_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        *error = "no temporary folder";
        return outcome;
    }
    const std::string root = made;
    if (!testsupport::CopySampleGame(root + "/game", error)) return outcome;
    int p[2];
    if (pipe(p) != 0) {
        *error = "no pipe";
        return outcome;
    }
    // Empties the stdio buffers first, or the child would inherit pending text and could print it
    // a second time.
    std::fflush(nullptr);
    const pid_t child = testsupport::ForkAlone();
    if (child < 0) {
        *error = "no child process";
        close(p[0]);
        close(p[1]);
        return outcome;
    }
    if (child == 0) {
        close(p[0]);
        gOut = p[1];
        gAtEnd = std::move(atEnd);
        RunChild(root, steps);
    }
    // While the parent holds this write end too, the read loop below would never see the end of
    // the pipe.
    close(p[1]);
    std::string text;
    char buffer[4096];
    // Reads before waiting: a child blocked on a full pipe could not exit, and waitpid would hang.
    for (ssize_t n; (n = read(p[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(p[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // "a\nb\n" gives "a" and "b" with no empty line after them; a last line cut short of its
    // newline is kept.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        outcome.lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return outcome;
}

}  // namespace wiredrun
