// The sample movies, drawn procedurally and encoded with FFmpeg's encoders:
// the intro (Cinepak with IMA ADPCM sound), the cast demonstrations (Video 1
// with IMA ADPCM sound) in the "Avis" folder, and the fallback palette
// "cinepak.pal" that movies shown in more than 8 bits take.
#include <cmath>
#include <string>
#include <vector>

#include "avi/avi_writer.h"
#include "mkdata/mkdata.h"
#include "palette/pal_writer.h"

namespace mkdata {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A frame of width x height RGB pixels: sky over water, a sun that rises
// with t (0..1), and a rod line swept to the angle (radians from upright).
std::vector<u8> Scene(int width, int height, double t, double angle) {
    std::vector<u8> rgb(static_cast<std::size_t>(width) * height * 3);
    const int horizon = height * 3 / 5;
    const double sunX = width * (0.2 + 0.6 * t), sunY = horizon - height * 0.4 * t;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            u8* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            if (y < horizon) {
                p[0] = static_cast<u8>(90 + 100 * y / horizon);
                p[1] = static_cast<u8>(140 + 60 * y / horizon);
                p[2] = 230;
            } else {
                const double wave = std::sin(x * 0.3 + t * 12 + y) * 12;
                p[0] = 20;
                p[1] = static_cast<u8>(80 + wave);
                p[2] = static_cast<u8>(120 + wave);
            }
            const double dx = x - sunX, dy = y - sunY;
            if (dx * dx + dy * dy < height * height / 64.0 && y < horizon) {
                p[0] = 255;
                p[1] = 220;
                p[2] = 80;
            }
        }
    }
    // The rod: a dark line from the lower left corner.
    const double baseX = width * 0.25, baseY = height - 1.0;
    for (double r = 0; r < height * 0.8; r += 0.5) {
        const int x = static_cast<int>(baseX + std::sin(angle) * r), y = static_cast<int>(baseY - std::cos(angle) * r);
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        u8* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = p[1] = p[2] = 30;
    }
    return rgb;
}

// A soft sound: water and a low hum, mono 16-bit.
std::vector<i16> Sound(u32 rate, double seconds, double pitch) {
    std::vector<i16> s(static_cast<std::size_t>(rate * seconds));
    u32 noise = 12345;
    for (std::size_t i = 0; i < s.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double n = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        s[i] = static_cast<i16>(2500 * std::sin(2 * kPi * pitch * i / rate) + 1500 * n);
    }
    return s;
}

bool Movie(Items* out, std::string* error, const std::string& name, bool cinepak, int width, int height,
           int frames, double swingFrom, double swingTo) {
    std::vector<std::vector<u8>> rgb;
    for (int n = 0; n < frames; ++n) {
        const double t = frames > 1 ? static_cast<double>(n) / (frames - 1) : 0.0;
        rgb.push_back(Scene(width, height, t, swingFrom + (swingTo - swingFrom) * t));
    }
    avi::Video video;
    avi::Audio audio;
    if (!avi::EncodedVideo(cinepak, width, height, rgb, &video) ||
        !avi::ImaAudio(11025, Sound(11025, frames / 15.0, cinepak ? 110 : 220), &audio)) {
        *error = name + ": the FFmpeg encoders are missing";
        return false;
    }
    out->push_back({name, avi::BuildAvi(video, &audio)});
    return true;
}

}  // namespace

bool MovieFiles(Items* out, std::string* error) {
    // The fallback palette: a 6 x 6 x 6 colour cube over grey steps.
    std::vector<pal::Colour> colours(256);
    for (int i = 0; i < 256; ++i) colours[i] = {static_cast<u8>(i), static_cast<u8>(i), static_cast<u8>(i)};
    for (int i = 0; i < 216; ++i)
        colours[20 + i] = {static_cast<u8>(51 * (i / 36)), static_cast<u8>(51 * (i / 6 % 6)), static_cast<u8>(51 * (i % 6))};
    out->push_back({"cinepak.pal", pal::BuildPalette(colours)});
    if (!Movie(out, error, "Avis/GS3DIntro.avi", true, 160, 120, 45, 0.0, 0.0)) return false;
    struct Clip {
        const char* name;
        double from, to;
    };
    const Clip clips[] = {{"Avis/OvrHand.avi", -0.4, 1.0}, {"Avis/SideArm.avi", -1.2, 0.8},
                          {"Avis/2Hand.avi", -0.6, 1.1},   {"Avis/FlipCast.avi", 0.6, -0.2},
                          {"Avis/Pitch.avi", 1.0, 0.2},    {"Avis/Underhand.avi", 1.3, 0.4},
                          {"Avis/Skip.avi", 1.4, 0.6}};
    for (const Clip& c : clips)
        if (!Movie(out, error, c.name, false, 80, 60, 15, c.from, c.to)) return false;
    return true;
}

}  // namespace mkdata
