// lakeshot: enters the sample lake of a game directory headless, through the
// software device on a memory surface, and writes a frame from each of a few
// views as an 8-bit BMP file (the lake at noon in June, clear sky, still water).
//   lakeshot GAME_DIR OUT_DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/cli.h"
#include "engine3d/software_only.h"
#include "gfx/gfxpalette.h"
#include "gsb/gsb_writer.h"
#include "world/lake.h"
#include "world/lake_frame.h"
#include "world/sceneframe.h"
#include "wiring/wiregame.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;

struct Shot {
    const char* name;
    lakeframe::View view;
    bool overhead = false;  // the navigation screen's view: from high above, without haze
};
// Over the water toward the far shore; toward the island from the south;
// toward the south shore with its dock and trees; up into the sky over the
// seam of two of the ring's slices; from two metres under the water up
// toward its surface, and down at the bottom north of the island; straight
// down from high above, as the navigation screen shows the lake.
const Shot kShots[] = {
    {"lake-shore-view.bmp", lakeframe::kShoreView},
    {"lake-island.bmp", {{640.0f, 330.0f, 45.0f}, 0.0f, -0.2f}},
    {"lake-south-shore.bmp", {{512.0f, 240.0f, 32.0f}, 3.14159f, -0.05f}},
    {"lake-sky-up.bmp", {{512.0f, 330.0f, 33.0f}, 0.3927f, 0.35f}},
    {"lake-under-water.bmp", {{512.0f, 330.0f, 28.0f}, 0.0f, 0.3f}},
    {"lake-under-water-bottom.bmp", {{512.0f, 420.0f, 28.0f}, -2.0f, -0.5f}},
    {"lake-navigation.bmp", {{560.0f, 380.0f, 430.0f}, 0.0f, -1.5707951f}, true},
};

// The buffer's frame and palette as a BMP file.
bool WriteFrame(GS3DBuffer& buffer, const std::string& path) {
    gsb::Bmp bmp;
    bmp.width = kWidth;
    bmp.height = kHeight;
    bmp.depth = 8;
    bmp.topDown = true;
    buffer.Prepare(0);
    for (i32 y = 0; y < kHeight; ++y)
        bmp.pixels.insert(bmp.pixels.end(), buffer.pixels + y * buffer.stride, buffer.pixels + y * buffer.stride + kWidth);
    buffer.Unprepare(0);
    const GFXPalette* palette = buffer.Surface()->palette;
    for (i32 i = 0; i < 256; ++i) {
        const GFXPaletteEntry c = palette != nullptr ? palette->sets[0].colors[i] : GFXPaletteEntry{};
        bmp.colours.push_back(gsb::Rgb{c.red, c.green, c.blue});
    }
    return gsb::WriteBmp(path, bmp);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return cli::Usage("usage: lakeshot GAME_DIR OUT_DIR\n");
    const std::filesystem::path out = std::filesystem::absolute(argv[2]);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::filesystem::current_path(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "lakeshot: no game directory %s\n", argv[1]);
        return 1;
    }
    softwareonly::StartDevices();
    // The hook tables as the game fills them at start.
    wiring::WireGame();
    int status = 0;
    {
        GS3DBuffer buffer(kWidth, kHeight, 8, false);
        if (!buffer.SelectDevice(false, 0, 0, kWidth, kHeight, true) || buffer.Surface() == nullptr) {
            std::fprintf(stderr, "lakeshot: no software device\n");
            status = 1;
        } else if (!lakeframe::EnterSampleLake(&buffer)) {
            std::fprintf(stderr, "lakeshot: the sample lake cannot be entered\n");
            status = 1;
        } else {
            for (const Shot& shot : kShots) {
                // The scenery's step lays out the scatter around the camera.
                world::SetViewCameraPose(shot.view.eye, shot.view.heading, shot.view.pitch);
                world::gOverheadView = shot.overhead;
                world::UpdateScene(&buffer, world::GameScenePasses());
                lakeframe::DrawFrame(&buffer, shot.view, 0);
                world::gOverheadView = false;
                const std::string path = (out / shot.name).string();
                if (!WriteFrame(buffer, path)) {
                    std::fprintf(stderr, "lakeshot: cannot write %s\n", path.c_str());
                    status = 1;
                    break;
                }
                std::printf("%s\n", path.c_str());
            }
        }
        lakeframe::LeaveLake();
    }
    softwareonly::StopDevices();
    return status;
}
