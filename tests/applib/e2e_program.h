// The end-to-end program shared by the tests that run it (e2e_program_test.cpp,
// recording_host_test.cpp): a small program on the library, run from its
// entry point to its last frame (see e2e_program_test.cpp), the fixture that
// runs it, and the helpers that check its pictures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "applib/app_fixture.h"
#include "applib/dirty.h"
#include "applib/font.h"
#include "font/gsf_writer.h"
#include "platform/win/compose.h"
#include "platform/win/modules.h"
#include "support/fnv.h"
#include "support/tempdir.h"

namespace e2e {

using namespace win;
using namespace apptest;

// ---- the program -----------------------------------------------------------------------------

inline constexpr i32 kFrames = 12;
inline constexpr i32 kFramePeriod = 50;  // ms
inline constexpr u32 kButtonGroup = 10;
inline constexpr i32 kButtons = 3;

constexpr u32 Rgb(u32 r, u32 g, u32 b) { return GSCOLOR_RGB | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }

// 5 x 7 glyphs of the program's font.
struct GlyphRows {
    char character;
    const char* rows[7];
};
inline constexpr GlyphRows kGlyphs[] = {
    {'C', {".XXX.", "X...X", "X....", "X....", "X....", "X...X", ".XXX."}},
    {'F', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "X...."}},
    {'I', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "XXXXX"}},
    {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
    {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
    {'N', {"X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"}},
    {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'S', {".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."}},
    {'0', {".XXX.", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", ".XXX."}},
    {'1', {"..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."}},
    {'2', {".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"}},
    {'3', {"XXXX.", "....X", "....X", ".XXX.", "....X", "....X", "XXXX."}},
};

inline gsf::Image FontImage() {
    gsf::Image image;
    image.face = "Block";
    for (gsf::Glyph& g : image.glyphs) g.cellHeight = 9;
    image.glyphs[u8' '] = {0, 0, 0, 0, 0, 4, 9};
    for (const GlyphRows& glyph : kGlyphs) {
        const u32 offset = static_cast<u32>(image.data.size() / 4);
        for (const char* row : glyph.rows) {
            u32 word = 0;
            for (int c = 0; row[c]; ++c)
                if (row[c] == 'X') word |= 0x80000000u >> c;
            for (int i = 0; i < 4; ++i) image.data.push_back(static_cast<u8>(word >> (8 * i)));
        }
        image.glyphs[static_cast<u8>(glyph.character)] = {offset, 0, 1, 5, 7, 6, 9};
    }
    return image;
}

// What the program keeps between its parts (its globals).
struct Program {
    std::string fontPath;        // program path of the font file
    std::string screenshotPath;  // host path of the screenshot
    bool useSdl = false;
    bool hostGivesInput = false;  // the host brings the timeline's input (no injection)

    GSWinBuffer* buffer = nullptr;
    GSFont* font = nullptr;
    bool on[kButtons] = {};
    i32 clicks = 0;
    i32 shownClicks = -1;
    HWND child = nullptr;
    bool screenshotSaved = false;
    host::Frame picture;  // the host's last picture
    std::vector<std::string> problems;
};
inline Program* gProgram = nullptr;

inline void Problem(const std::string& what) { gProgram->problems.push_back(what); }

class Button : public GSHotspot {
public:
    Button(u32 id_, i32 x_, i32 y_) {
        id = id_;
        group = kButtonGroup;
        x = x_;
        y = y_;
        width = 64;
        height = 24;
        cursor = GSCURSOR_ARROW;
        flags = GSHS_FOCUSABLE;
        redrawCount = 1;
    }
    void Draw() override {
        GSBuffer* b = buffer;
        const bool lit = gProgram->on[id - 1];
        b->SetFlags(GSBUF_FILLED);
        b->SetColor(lit ? Rgb(40, 200, 80) : Rgb(120, 120, 128));
        b->DrawRect(this);
        b->ClearFlags(GSBUF_FILLED);
        b->SetColor(Rgb(255, 255, 255));
        b->DrawRect(this);
        b->SetColor(lit ? Rgb(0, 0, 0) : Rgb(255, 255, 255));
        const char* label = lit ? "ON" : "OFF";
        const i32 textWidth = b->font ? b->font->GetTextWidth(label, -1, true) : 0;
        b->DrawText(label, x + (width - textWidth) / 2, y + 8);
    }
    // The base handler asks for a notify when the button went down inside;
    // the event ends the mouse pass.
    u32 HandleEvent(u32 f) override { return GSHotspot::HandleEvent(f) | GSEV_CONSUMED; }
};
inline Button* gButtons[kButtons] = {};

// The child window: a hotspot notify toggles its button; everything else is
// the library's child window procedure.
inline LRESULT ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == GSWM_HOTSPOT && wParam >= 1 && wParam <= static_cast<WPARAM>(kButtons)) {
        gProgram->on[wParam - 1] = !gProgram->on[wParam - 1];
        ++gProgram->clicks;
        SetHotspotRedraw(1, static_cast<u32>(wParam), 0);
        return lParam;
    }
    return GSWindow::ChildWindowProc(window, message, wParam, lParam);
}

inline void DrawScene(GSBuffer* b) {
    b->Clear(Rgb(16, 24, 96));
    b->SetFlags(GSBUF_FILLED);
    b->SetColor(Rgb(248, 208, 40));
    const GSEllipse sun{40, 40, 24, 18};
    b->DrawEllipse(&sun);
    b->SetColor(Rgb(200, 64, 48));
    const GSRect band{0, 100, b->width, 8};
    b->DrawRect(&band);
    b->ClearFlags(GSBUF_FILLED);
    b->SetColor(Rgb(255, 255, 255));
    const GSLine ray{0, 90, 239, 60};
    b->DrawLine(&ray);

    // A 24 x 24 gradient bitmap (RGB555).
    constexpr i32 kSide = 24;
    std::vector<u8> pixels(static_cast<std::size_t>(BitmapStride(2, kSide) * kSide));
    for (i32 y = 0; y < kSide; ++y)
        for (i32 x = 0; x < kSide; ++x) {
            const u16 value = static_cast<u16>((x + 7) << 10 | (y + 7) << 5 | ((x ^ y) & 31));
            pixels[static_cast<std::size_t>(y * BitmapStride(2, kSide) + 2 * x)] = static_cast<u8>(value);
            pixels[static_cast<std::size_t>(y * BitmapStride(2, kSide) + 2 * x + 1)] = static_cast<u8>(value >> 8);
        }
    const GSBitmap bitmap{kSide, kSide, 2, static_cast<i16>(BitmapStride(2, kSide)), pixels.data(), nullptr};
    b->Draw(&bitmap, 200, 8, 0);
    b->Draw(&bitmap, 170, 8, 1);  // mirrored
}

inline void DrawCounter(GSBuffer* b) {
    b->SetFlags(GSBUF_FILLED);
    b->SetColor(Rgb(0, 0, 0));
    const GSRect box{96, 72, 64, 12};
    b->DrawRect(&box);
    b->ClearFlags(GSBUF_FILLED);
    b->SetColor(Rgb(255, 255, 0));
    const std::string text = "CLICKS " + std::to_string(gProgram->clicks);
    b->DrawText(text.c_str(), 98, 73);
    gProgram->shownClicks = gProgram->clicks;
}

// Where the mouse goes: the centre of a button, in screen coordinates.
inline POINT ButtonCentre(i32 index) {
    POINT p{gButtons[index]->x + gButtons[index]->width / 2, gButtons[index]->y + gButtons[index]->height / 2};
    ClientToScreen(gProgram->child, &p);
    return p;
}

// The input timeline, by frame: hover over the first button, then click the
// second one (down in one frame, up in the next).
inline void Timeline(i32 frame) {
    switch (frame) {
        case 3: {
            const POINT p = ButtonCentre(0);
            layer::InjectMouseMove(p.x, p.y);
            break;
        }
        case 5: {
            const POINT p = ButtonCentre(1);
            layer::InjectMouseMove(p.x, p.y);
            break;
        }
        case 6: {
            const POINT p = ButtonCentre(1);
            layer::InjectMouseButton(layer::MouseButton::Left, true, p.x, p.y);
            break;
        }
        case 7: {
            const POINT p = ButtonCentre(1);
            layer::InjectMouseButton(layer::MouseButton::Left, false, p.x, p.y);
            break;
        }
        default:
            break;
    }
}

inline void GameMain() {
    Program& program = *gProgram;
    // The main window's client area is erased with the program's background.
    gApp.background = CreateSolidBrush(RGB(48, 64, 48));
    if (!GSWindow::CreateParent("Hotspot demo", nullptr, 0, 40, 40, 256, 176)) return Problem("no main window");
    // A bordered child without a caption: the picture holds no outline-font text.
    program.child = GSWindow::CreateChild("View", &ChildProc, WS_VISIBLE | WS_BORDER, 8, 8, 240, 160);
    if (!program.child) return Problem("no child window");

    program.font = LoadFont(program.fontPath.c_str());
    if (!program.font) return Problem("font not loaded");
    auto* buffer = new GSWinBuffer(program.child, 16, true);
    program.buffer = buffer;
    if (!buffer->pixels) return Problem("window buffer has no pixels");
    GSBuffer::SetCurrent(buffer);
    buffer->SetFont(program.font);
    buffer->SetFlags(GSBUF_DIRTY);
    DrawScene(buffer);
    DrawCounter(buffer);
    for (i32 i = 0; i < kButtons; ++i) {
        gButtons[i] = new Button(static_cast<u32>(i + 1), 12 + 76 * i, 124);
        gButtons[i]->buffer = buffer;
        if (AddHotspot(gButtons[i]) != 1) Problem("hotspot not added");
    }

    for (i32 frame = 0; frame < kFrames; ++frame) {
        if (!program.hostGivesInput) Timeline(frame);
        if (!PumpMessages(-kFramePeriod, false)) return Problem("the pump stopped");
        LatchInput();
        ProcessHotspots(0);
        if (program.clicks != program.shownClicks) DrawCounter(buffer);
        DrawHotspots(0, 0);
        if (buffer->dirty) {
            buffer->dirty->Flush(buffer);
            buffer->dirty->Clear();
        }
    }
    program.screenshotSaved = layer::SaveScreenshot(program.screenshotPath);
    if (!host::Current().ReadPresented(&program.picture)) Problem("no picture presented");
}

// Leaves nothing behind (WinMain has destroyed the windows).
inline void ShutdownGame() {
    RemoveHotspots(0, kButtonGroup);
    for (Button*& b : gButtons) {
        delete b;
        b = nullptr;
    }
    delete gProgram->buffer;
    gProgram->buffer = nullptr;
    if (gProgram->font) gProgram->font->Remove();
    gProgram->font = nullptr;
    if (gApp.background) DeleteObject(gApp.background);
    gApp.background = nullptr;
}

// ---- running it ------------------------------------------------------------------------------

inline std::uint64_t PixelHash(const host::Frame& frame) {
    // Width, height and pixels as little-endian 32-bit words.
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height)};
    const std::uint64_t h = Fnv1a(size, sizeof size);
    return Fnv1a(frame.pixels.data(), frame.pixels.size() * sizeof(std::uint32_t), h);
}

// A 24-bit bottom-up BMP as 0x00RRGGBB rows top down; empty on a bad file.
inline host::Frame ReadBmp(const std::string& path) {
    host::Frame f;
    const std::vector<u8> b = ReadHostFile(path);
    auto u32At = [&b](std::size_t o) {
        return static_cast<u32>(b[o] | b[o + 1] << 8 | b[o + 2] << 16 | static_cast<u32>(b[o + 3]) << 24);
    };
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | b[29] << 8) != 24) return f;
    const u32 offset = u32At(10);
    const i32 width = static_cast<i32>(u32At(18));
    const i32 height = static_cast<i32>(u32At(22));
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (width <= 0 || height <= 0 || offset + stride * static_cast<std::size_t>(height) > b.size()) return f;
    f.width = width;
    f.height = height;
    for (i32 y = 0; y < height; ++y) {
        const std::size_t row = offset + stride * static_cast<std::size_t>(height - 1 - y);
        for (i32 x = 0; x < width; ++x) {
            const std::size_t p = row + 3 * static_cast<std::size_t>(x);
            f.pixels.push_back(static_cast<u32>(b[p + 2]) << 16 | static_cast<u32>(b[p + 1]) << 8 | b[p]);
        }
    }
    return f;
}

class ProgramRun : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(scratch_.Valid());
        ASSERT_TRUE(gsf::Write(scratch_.Host("block.gsf"), FontImage()));
        program_.fontPath = scratch_.Program("block.gsf");
        gProgram = &program_;
        GSGameHooks hooks = GameHooks();
        hooks.gameMain = &GameMain;
        hooks.shutdownGame = &ShutdownGame;
        SetGameHooks(hooks);
    }
    void TearDown() override {
        gProgram = nullptr;
        AppTest::TearDown();
    }

    // Runs the program from its entry point; its screenshot goes to the path.
    void RunProgram(const std::string& screenshotPath) {
        program_.screenshotPath = screenshotPath;
        WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL);
        EXPECT_TRUE(program_.problems.empty()) << program_.problems.front();
        EXPECT_TRUE(program_.screenshotSaved);
        EXPECT_EQ(gApp.mainWindow, nullptr) << "WinMain destroys the main window";
    }

    TempDir scratch_;
    Program program_;
};

// The picture of the headless run; any change to the drawing code, the font
// reader, the window buffer's presentation, the composition or the input
// path shows here.
inline constexpr std::uint64_t kGoldenHash = 0x14263d20149e2505ull;

}  // namespace e2e
