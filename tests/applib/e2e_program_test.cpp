// A small program on the library, run from its entry point to its last
// frame: WinMain hands over to the program's main function, which opens the
// main window and a child window with a window buffer, draws shapes, a
// bitmap and text with a library font, registers three button hotspots and
// runs the frame loop (pump, input latch, hotspot mouse and draw passes,
// dirty flush) while a timeline of injected mouse input hovers over one
// button and clicks another. The last picture is written as a screenshot.
//
// Headless, the picture must match the pinned hash exactly. The same program
// then runs under the SDL2 host on a real display (a virtual X server when
// there is none) in a child process, and its screenshot must equal the
// headless one pixel for pixel.
#include <cstdlib>
#include <string>

#include "applib/e2e_program.h"
#include "platform/host/host_start.h"
#include "support/display_child.h"

using namespace win;
using namespace e2e;

namespace {

TEST_F(ProgramRun, HeadlessScriptedRunEndsOnTheGoldenPicture) {
    RunProgram(scratch_.Host("headless.bmp"));
    EXPECT_EQ(Now(), kStart + kFrames * kFramePeriod) << "each frame took exactly its period";

    // The click on the second button toggled it, and only it; the hover over
    // the first did nothing.
    EXPECT_FALSE(program_.on[0]);
    EXPECT_TRUE(program_.on[1]);
    EXPECT_FALSE(program_.on[2]);
    EXPECT_EQ(program_.clicks, 1);

    const host::Frame& picture = program_.picture;
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 176);
    const host::Frame file = ReadBmp(scratch_.Host("headless.bmp"));
    EXPECT_EQ(file.width, picture.width);
    EXPECT_EQ(file.height, picture.height);
    EXPECT_TRUE(file.pixels == picture.pixels) << "the screenshot file holds the presented picture";
    EXPECT_EQ(PixelHash(picture), kGoldenHash) << std::hex << "0x" << PixelHash(picture);
}

// The child side of the SDL run (started only by the test below, which names
// the screenshot's path in the environment).
constexpr const char* kSdlOutput = "KOVRA3D_E2E_SDL_SCREENSHOT";

TEST_F(ProgramRun, DISABLED_SdlChild) {
    const char* out = std::getenv(kSdlOutput);
    if (!out || !*out) GTEST_SKIP() << "run by ProgramRun.SdlHostShowsTheSamePicture only";
    ASSERT_EQ(host::StartHost(host::HostOptions{}), "sdl") << "the SDL2 host did not start";
    RunProgram(out);
    host::StopHost();
    EXPECT_TRUE(program_.on[1]);
    EXPECT_EQ(program_.clicks, 1);
}

TEST_F(ProgramRun, SdlHostShowsTheSamePicture) {
    if (displaychild::Named(displaychild::kChildMark)) GTEST_SKIP() << "inside a display child";
    RunProgram(scratch_.Host("headless.bmp"));
    const host::Frame headless = ReadBmp(scratch_.Host("headless.bmp"));
    ASSERT_GT(headless.width, 0);

    const std::string sdlPath = scratch_.Host("sdl.bmp");
    const displaychild::Run run =
        displaychild::RunSelf("ProgramRun.DISABLED_SdlChild", {{kSdlOutput, sdlPath}}, 60);
    if (run.skip) GTEST_SKIP() << run.why;
    ASSERT_TRUE(run.started) << run.why;
    ASSERT_FALSE(run.timedOut) << "the SDL run did not finish within 60 s\n" << run.command << "\n" << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.command << "\n" << run.output;
    ASSERT_EQ(run.output.find("[  SKIPPED ]"), std::string::npos) << run.output;
    ASSERT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;

    const host::Frame sdl = ReadBmp(sdlPath);
    ASSERT_EQ(sdl.width, headless.width);
    ASSERT_EQ(sdl.height, headless.height);
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < sdl.pixels.size(); ++i)
        if (sdl.pixels[i] != headless.pixels[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << "first at " << first % static_cast<std::size_t>(sdl.width) << ","
                             << first / static_cast<std::size_t>(sdl.width);
}

}  // namespace
