// The autorun launcher's files: its interface (a background and the Setup,
// Play and Quit buttons, lettered with strokes), its animation and palette,
// and the sample data disc folder that holds them as "Files\AutoRun.gsv".
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/cli.h"
#include "gsa/gsa_writer.h"
#include "gsi/gsi_writer.h"
#include "gsv/gsv_writer.h"
#include "mkdata/mkdata.h"
#include "palette/pal_writer.h"

namespace mkdata {

namespace {

// Builds the launcher's three files in memory and can pack them into one volume on disc. Text and
// buttons are recorded as rectangle and line events, which become the frames of the animation. The
// interface and the animation meet only through tag numbers: both walk kButtons in order and count
// tags from 2, with 1 for the background, so their loops must stay in step. AutorunFiles collects
// the finished items, and BuildSampleDisc wraps them as volume members and writes the result once
// everything has been built.
constexpr i32 kWidth = 320;
constexpr i32 kHeight = 220;
constexpr i32 kButtonX = 100;
constexpr i32 kButtonWidth = 120;
constexpr i32 kButtonHeight = 36;
constexpr i32 kUnit = 3;  // pixels per stroke-grid step; a letter is 4 x 6 steps

struct Stroke {
    i8 x1, y1, x2, y2;
};

// The strokes of the few letters the launcher shows, on a 4 x 6 grid (y down).
std::vector<Stroke> Letter(char c) {
    switch (c) {
        case 'A': return {{0, 6, 2, 0}, {2, 0, 4, 6}, {1, 3, 3, 3}};
        case 'D': return {{0, 0, 0, 6}, {0, 0, 3, 0}, {3, 0, 4, 1}, {4, 1, 4, 5}, {4, 5, 3, 6}, {3, 6, 0, 6}};
        case 'E': return {{4, 0, 0, 0}, {0, 0, 0, 6}, {0, 6, 4, 6}, {0, 3, 3, 3}};
        case 'I': return {{2, 0, 2, 6}, {1, 0, 3, 0}, {1, 6, 3, 6}};
        case 'K': return {{0, 0, 0, 6}, {4, 0, 0, 3}, {0, 3, 4, 6}};
        case 'L': return {{0, 0, 0, 6}, {0, 6, 4, 6}};
        case 'O': return {{0, 0, 4, 0}, {4, 0, 4, 6}, {4, 6, 0, 6}, {0, 6, 0, 0}};
        case 'P': return {{0, 6, 0, 0}, {0, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 0, 3}};
        case 'Q': return {{0, 0, 4, 0}, {4, 0, 4, 6}, {4, 6, 0, 6}, {0, 6, 0, 0}, {2, 4, 4, 6}};
        case 'R': return {{0, 6, 0, 0}, {0, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 0, 3}, {1, 3, 4, 6}};
        case 'S': return {{4, 0, 0, 0}, {0, 0, 0, 3}, {0, 3, 4, 3}, {4, 3, 4, 6}, {4, 6, 0, 6}};
        case 'T': return {{0, 0, 4, 0}, {2, 0, 2, 6}};
        case 'U': return {{0, 0, 0, 6}, {0, 6, 4, 6}, {4, 6, 4, 0}};
        case 'V': return {{0, 0, 2, 6}, {2, 6, 4, 0}};
        case 'Y': return {{0, 0, 2, 3}, {4, 0, 2, 3}, {2, 3, 2, 6}};
        case '3': return {{0, 0, 4, 0}, {4, 0, 4, 6}, {4, 6, 0, 6}, {1, 3, 4, 3}};
        // A character without strokes draws nothing, yet Text still advances past it; the space in
        // "KOVRA 3D" relies on this.
        default: return {};
    }
}

// Four steps of letter and two of gap: 18 pixels from one letter to the next.
constexpr i32 kAdvance = 6 * kUnit;

// The text's strokes as line events, centred on cx with its top at y.
void Text(gsa::Events& events, const std::string& text, i32 cx, i32 y, i32 colour) {
    // The gap after the last letter is taken off so that the visible strokes are centred: "PLAY"
    // is 4 * 18 - 6 = 66 pixels wide, and at cx 60 it starts at x 27.
    const i32 width = static_cast<i32>(text.size()) * kAdvance - 2 * kUnit;
    i32 x = cx - width / 2;
    for (const char c : text) {
        for (const Stroke& s : Letter(c))
            events.Line(x + s.x1 * kUnit, y + s.y1 * kUnit, x + s.x2 * kUnit, y + s.y2 * kUnit, colour);
        x += kAdvance;
    }
}

// Draws one state of a button. Both states have the same size; the pressed one has a darker face
// and its lettering moved one pixel right and down.
gsa::Frame ButtonFrame(const std::string& label, bool down) {
    gsa::Events e;
    const u32 face = down ? Shade(kTanRamp, 110) : Shade(kTanRamp, 200);
    e.Rect(0, 0, kButtonWidth, kButtonHeight, Shade(kGreyRamp, 20), gsa::Events::Filled(face));
    const i32 shift = down ? 1 : 0;
    // Letters are 18 pixels high in a 36 pixel button, so their top is at 9, or at 10 when
    // pressed.
    Text(e, label, kButtonWidth / 2 + shift, (kButtonHeight - 6 * kUnit) / 2 + shift, Shade(kGreyRamp, 10));
    gsa::Frame frame;
    frame.width = kButtonWidth;
    frame.height = kButtonHeight;
    frame.events = e.words;
    return frame;
}

struct Button {
    u32 id;
    const char* label;
    i32 y;
    u32 flags;
};
// The order here decides the tags in both the animation and the interface. Buttons are 48 pixels
// apart, which leaves 12 between them, and the last ends at 202 of the 220 pixel height.
constexpr Button kButtons[] = {
    {28101, "SETUP", 70, GSHS_FOCUSABLE},
    {28102, "PLAY", 118, GSHS_FOCUSABLE | GSHS_ENTER},
    {28103, "QUIT", 166, GSHS_FOCUSABLE | GSHS_ESCAPE},
};

gsa::Anim LauncherAnim() {
    gsa::Anim anim;
    anim.width = kWidth;
    anim.height = kHeight;
    gsa::Events back;
    back.Rect(0, 0, kWidth, kHeight, Shade(kGreyRamp, 0), gsa::Events::Filled(Shade(kBlueRamp, 90)));
    Text(back, "KOVRA 3D", kWidth / 2, 22, Shade(kGreyRamp, 255));
    gsa::Frame background;
    background.width = kWidth;
    background.height = kHeight;
    background.events = back.words;
    anim.frames.push_back(background);
    // Each entry pairs a frame index with a tag: the background is frame 0 under tag 1.
    anim.tags.push_back({0, 1});
    u16 tag = 2;
    for (const Button& b : kButtons) {
        // Taken before the two frames are added, so the size is the index of the released picture:
        // 1, 3 and 5 for tags 2, 3 and 4. The pressed picture gets no tag and must directly follow
        // its released one.
        anim.tags.push_back({static_cast<u16>(anim.frames.size()), tag++});
        anim.frames.push_back(ButtonFrame(b.label, false));
        anim.frames.push_back(ButtonFrame(b.label, true));
    }
    return anim;
}

bool LauncherInterface(Bytes* out, std::string* error) {
    // Keeps the controls alive until BuildGsi returns, since the interface is given plain pointers
    // to them.
    std::vector<std::unique_ptr<GSIButton>> owned;
    auto add = [&owned](std::unique_ptr<GSIButton> b, u32 id, i32 x, i32 y, i32 w, i32 h, u32 flags, u32 tag) {
        b->id = id;
        b->x = x;
        b->y = y;
        b->width = w;
        b->height = h;
        b->flags = flags;
        b->tag = tag;
        owned.push_back(std::move(b));
    };
    // The background is a control as well: it covers the whole window, has no flags and shows tag
    // 1.
    add(std::make_unique<GSIUserButton>(nullptr, GSIBTN_USER, nullptr), 28100, 0, 0, kWidth, kHeight, 0, 1);
    u32 tag = 2;
    for (const Button& b : kButtons)
        add(std::make_unique<GSIPushButton>(nullptr, GSIBTN_PUSH, nullptr), b.id, kButtonX, b.y, kButtonWidth,
            kButtonHeight, b.flags, tag++);
    gsi::Interface file;
    // Must match the name under which AutorunFiles stores the animation.
    file.animName = "autorun.gsa";
    for (const auto& b : owned) file.buttons.push_back(b.get());
    return gsi::BuildGsi(file, out, error);
}

}  // namespace

// The interface is the only step that reports failure and it comes first, so on false nothing has
// been added to out.
bool AutorunFiles(Items* out, std::string* error) {
    Item screen{"autorun.gsi", {}};
    if (!LauncherInterface(&screen.data, error)) return false;
    out->push_back(std::move(screen));
    out->push_back({"autorun.gsa", gsa::BuildGsa(LauncherAnim())});
    std::vector<pal::Colour> riff;
    for (const Rgb& c : SampleColours()) riff.push_back({c.red, c.green, c.blue, 0});
    out->push_back({"Autorun.pal", pal::BuildPalette(riff)});
    return true;
}

bool BuildSampleDisc(const std::string& hostDir, std::string* error) {
    Items items;
    if (!AutorunFiles(&items, error)) return false;
    std::vector<gsv::Member> members;
    for (const Item& item : items) members.push_back({item.name, item.data});
    Bytes volume;
    // A separate string, because error may be null and the volume's name is put in front of the
    // text.
    std::string message;
    if (!gsv::BuildVolume(members, &volume, &message)) {
        if (error) *error = "AutoRun.gsv: " + message;
        return false;
    }
    const std::filesystem::path files = std::filesystem::path(hostDir) / "Files";
    std::error_code ec;
    // With an error code this call reports failure without throwing, and a folder that already
    // exists is no error. The code is tested below, where a failure also skips the write.
    std::filesystem::create_directories(files, ec);
    const std::string path = (files / "AutoRun.gsv").string();
    if (ec || !cli::WriteHostFile(path, volume)) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace mkdata
