// A recording host, registered through the hosts' factory seam, runs the
// end-to-end program (e2e_program.h): it brings the program's input from its
// own script of timed events in picture coordinates, as a real host brings
// the user's, hands it to the window manager's sink, and records each
// presented frame's hash and each input it gave. It keeps everything in
// memory: the only file of the run is the program's screenshot, in the
// test's temporary directory.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "applib/e2e_program.h"
#include "platform/host/host_start.h"

using namespace win;
using namespace e2e;

namespace {

class RecordingHost final : public host::Host {
public:
    enum class Kind { Move, Down, Up };
    struct Event {
        std::uint32_t at;  // ms on the host's clock
        Kind kind;
        int x, y;  // in the picture
    };
    struct FrameRecord {
        std::uint32_t at;
        int width, height;
        std::uint64_t hash;
    };

    RecordingHost(std::uint32_t start, std::vector<Event> script) : now_(start), script_(std::move(script)) {}

    std::uint32_t Milliseconds() override { return now_; }
    void Wait(std::uint32_t ms) override { now_ += ms; }
    bool HasDisplay() const override { return false; }

    void PollInput() override { Deliver(); }
    bool WaitForInput(std::optional<std::uint32_t> deadline) override {
        if (Deliver()) return true;
        std::optional<std::uint32_t> target = deadline;
        if (next_ < script_.size() && (!target || static_cast<std::int32_t>(script_[next_].at - *target) < 0))
            target = script_[next_].at;
        if (!target) return false;
        if (static_cast<std::int32_t>(*target - now_) > 0) now_ = *target;
        Deliver();
        return true;
    }

    void Present(const host::Frame& frame) override {
        frames.push_back(FrameRecord{now_, frame.width, frame.height, PixelHash(frame)});
        last_ = frame;
    }
    bool ReadPresented(host::Frame* frame) override {
        if (frames.empty()) return false;
        if (frame) {
            frame->width = last_.width;
            frame->height = last_.height;
            frame->pixels = last_.pixels;
        }
        return true;
    }

    std::vector<FrameRecord> frames;
    std::vector<std::string> inputs;  // "<ms> <what> <screen x>,<screen y>"

private:
    // Hands over the events that are due; the picture's origin (from the last
    // picture) turns picture points into screen points.
    bool Deliver() {
        bool any = false;
        host::InputSink* sink = host::CurrentInputSink();
        while (next_ < script_.size() && static_cast<std::int32_t>(now_ - script_[next_].at) >= 0) {
            const Event& e = script_[next_++];
            const int x = last_.originX + e.x, y = last_.originY + e.y;
            const char* what = e.kind == Kind::Move ? "move" : e.kind == Kind::Down ? "down" : "up";
            inputs.push_back(std::to_string(now_) + " " + what + " " + std::to_string(x) + "," + std::to_string(y));
            if (!sink) continue;
            if (e.kind == Kind::Move)
                sink->MouseMove(x, y);
            else
                sink->MouseButton(host::InputSink::Button::Left, e.kind == Kind::Down, x, y);
            any = true;
        }
        return any;
    }

    std::uint32_t now_;
    std::vector<Event> script_;
    std::size_t next_ = 0;
    host::Frame last_;
};

class RecordingRun : public ProgramRun {
protected:
    void TearDown() override {
        host::StopHost();
        host::UnregisterHost("recording");
        ProgramRun::TearDown();
    }
};

TEST_F(RecordingRun, TheProgramRunsOnARegisteredHostThatRecordsItsFramesAndInput) {
    // The timeline of e2e_program.h, one millisecond into each frame: hover
    // over the first button, then click the second. The buttons' centres in
    // the main window's picture: the child's client area lies at (9, 9)
    // (at 8, 8 inside a one-pixel border).
    const std::uint32_t t0 = kStart;
    auto at = [](int frame) { return t0 + static_cast<std::uint32_t>(frame * kFramePeriod + 1); };
    using K = RecordingHost::Kind;
    const std::vector<RecordingHost::Event> script = {
        {at(3), K::Move, 9 + 44, 9 + 136},
        {at(5), K::Move, 9 + 120, 9 + 136},
        {at(6), K::Down, 9 + 120, 9 + 136},
        {at(7), K::Up, 9 + 120, 9 + 136},
    };
    std::shared_ptr<RecordingHost> recorder;
    host::RegisterHost(host::HostFactory{"recording", -10, false, [&](std::string*) {
                                             recorder = std::make_shared<RecordingHost>(t0, script);
                                             return std::shared_ptr<host::Host>(recorder);
                                         }});
    ASSERT_EQ(host::StartHost(host::HostOptions{false, "recording"}), "recording");
    ASSERT_NE(recorder, nullptr);
    ASSERT_EQ(&host::Current(), recorder.get());

    const std::filesystem::path dir = scratch_.Host("");
    program_.hostGivesInput = true;
    RunProgram(scratch_.Host("recorded.bmp"));

    EXPECT_EQ(recorder->Milliseconds(), t0 + kFrames * kFramePeriod) << "each frame took exactly its period";
    EXPECT_TRUE(program_.on[1]);
    EXPECT_FALSE(program_.on[0]);
    EXPECT_EQ(program_.clicks, 1);

    // The pump presented the picture once a frame, as the frame began (and
    // once more for the screenshot), each the program's whole picture.
    ASSERT_EQ(recorder->frames.size(), static_cast<std::size_t>(kFrames + 1));
    for (std::size_t i = 0; i < recorder->frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder->frames[i].at, t0 + i * kFramePeriod);
        EXPECT_EQ(recorder->frames[i].width, 256);
        EXPECT_EQ(recorder->frames[i].height, 176);
    }
    // The pictures change where the program's picture changes: the hover
    // draws nothing; the click lights the button and counts.
    const auto& f = recorder->frames;
    EXPECT_EQ(f[4].hash, f[5].hash);
    EXPECT_NE(f[6].hash, f[7].hash);
    EXPECT_EQ(f[7].hash, f.back().hash);
    EXPECT_EQ(f.back().hash, kGoldenHash) << "the same last picture as the headless run with injected input";

    // The input it gave, in screen coordinates (the picture's origin moved).
    ASSERT_EQ(recorder->inputs.size(), script.size());
    const std::vector<std::string>& in = recorder->inputs;
    for (std::size_t i = 0; i < script.size(); ++i) {
        SCOPED_TRACE(in[i]);
        EXPECT_EQ(in[i].substr(0, in[i].find(' ')), std::to_string(script[i].at)) << "given when due";
    }
    auto point = [](const std::string& line) { return line.substr(line.rfind(' ') + 1); };
    EXPECT_EQ(in[2].substr(in[2].find(' ') + 1, 5), "down ");
    EXPECT_EQ(point(in[1]), point(in[2]));
    EXPECT_EQ(point(in[2]), point(in[3]));
    EXPECT_NE(point(in[0]), point(in[1]));

    // Nothing but the screenshot was written, and only into the test's folder.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"block.gsf", "recorded.bmp"}));
}

}  // namespace
