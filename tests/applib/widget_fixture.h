// A fixture for the drawn widgets (text entry, list boxes, scroll bars): the
// application fixture with a main window, an 8-bit window buffer on it (so
// buffer coordinates are client coordinates), an interface of the game's
// kind that makes the widget types, a block font of known metrics, the
// clipboard in the test's own directory and a fake of the game's cursor
// request.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "applib/app_fixture.h"
#include "applib/anim.h"
#include "base/lasterror.h"
#include "applib/font.h"
#include "applib/ibutton.h"
#include "applib/interface.h"
#include "applib/listbox.h"
#include "applib/scrollbar.h"
#include "applib/textentry.h"
#include "applib/winbuffer.h"
#include "font/gsf_writer.h"
#include "platform/win/user_clipboard.h"
#include "support/tempdir.h"

namespace widgettest {

inline constexpr u32 kGroup = 100;

// Every glyph but the space is a solid block 5 wide and 8 high at the pen
// position, advancing 6; the space has no ink. Cells are 10 high.
inline constexpr i32 kAdvance = 6;
inline constexpr i32 kInk = 5;
inline constexpr i32 kCell = 10;

inline gsf::Image BlockFont() {
    gsf::Image image;
    image.face = "Block";
    for (gsf::Glyph& g : image.glyphs) g = gsf::Glyph{0, 0, 0, kInk, 8, kAdvance, kCell};
    image.glyphs[u8' '] = gsf::Glyph{0, 0, 0, 0, 0, kAdvance, kCell};
    for (int row = 0; row < 8; ++row) {
        const u32 word = 0xF8000000u;  // the five leftmost pixels
        for (int i = 0; i < 4; ++i) image.data.push_back(static_cast<u8>(word >> (8 * i)));
    }
    return image;
}

// The game's interface class: the widget types, the library's to the base.
class WidgetInterface : public GSInterface {
public:
    GSIButton* CreateButton(u32 type, GSFile* file) override {
        switch (type) {
            case GSIBTN_LISTBOX: return new MyStringListBox(this, type, file);
            case GSIBTN_SCROLLBAR: return new MyScrollBar(this, type, file);
            case GSIBTN_TEXTENTRY: return new MyEditButton(this, type, file);
            default: return GSInterface::CreateButton(type, file);
        }
    }
};

struct CursorRequest {
    i32 kind;
    u32 priority;
    friend bool operator==(const CursorRequest&, const CursorRequest&) = default;
};
inline std::vector<CursorRequest>& CursorRequests() {
    static std::vector<CursorRequest> requests;
    return requests;
}

class WidgetTest : public apptest::AppTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Valid());
        // The clipboard file goes to the layer's temporary directory, which
        // lies below the test's own.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) savedRuntime_ = old, hadRuntime_ = true;
        ::setenv("XDG_RUNTIME_DIR", dir_.Host().c_str(), 1);
        AppTest::SetUp();
        win::layer::ResetClipboard();
        ResetInterfaceGlobals();
        SetLastErr(0);
        CursorRequests().clear();
        GSGameHooks game = GameHooks();
        game.setGameCursor = [](i32 kind, u32 priority) { CursorRequests().push_back(CursorRequest{kind, priority}); };
        SetGameHooks(game);
        ASSERT_TRUE(gsf::Write(dir_.Host("block.gsf"), BlockFont()));
        main_ = MakeMain(320, 240);
        ASSERT_NE(main_, nullptr);
        buffer_ = std::make_unique<GSWinBuffer>(320, 240, 8, true);
        buffer_->SetWindow(main_);
        GSBuffer::SetCurrent(buffer_.get());
        buffer_->Clear(0);
        iface_ = std::make_unique<WidgetInterface>();
        iface_->buffer = buffer_.get();
        iface_->id = kGroup;
        font_ = LoadFont("block.gsf");
        ASSERT_NE(font_, nullptr);
    }
    void TearDown() override {
        ResetHotspots();
        owned_.clear();
        if (font_) font_->Remove();
        font_ = nullptr;
        if (iface_ && iface_->anim) iface_->anim->Remove();
        if (iface_) iface_->anim = nullptr;
        iface_.reset();
        GSBuffer::SetCurrent(GSBuffer::GetDefault());
        buffer_.reset();
        win::layer::ResetClipboard();
        AppTest::TearDown();
        if (hadRuntime_)
            ::setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Registers a widget of the test's interface on the test buffer; the
    // fixture owns it.
    template <class T>
    T* Register(std::unique_ptr<T> widget, u32 id, i32 x, i32 y, i32 w, i32 h) {
        T* raw = widget.get();
        raw->id = id;
        raw->group = kGroup;
        raw->x = x;
        raw->y = y;
        raw->width = w;
        raw->height = h;
        raw->buffer = buffer_.get();
        raw->iface = iface_.get();
        raw->flags |= GSHS_BUTTON;
        EXPECT_EQ(AddHotspot(raw), 1);
        owned_.push_back(std::move(widget));
        return raw;
    }

    // ---- one frame of the library ------------------------------------------------------
    // A mouse message at a point of the buffer (client coordinates).
    void Mouse(win::UINT message, i32 x, i32 y) {
        const bool down = message == win::WM_LBUTTONDOWN || message == win::WM_LBUTTONDBLCLK;
        const win::WPARAM keys = down ? win::MK_LBUTTON : 0;
        ProcessInputMessage(main_, message, keys, win::MAKELPARAM(x, y));
    }
    // The latch, then the keys given (set on the latched record), the mouse
    // pass and the drawing pass; the clock then moves on by one frame.
    void Frame(u32 key = 0, u32 character = 0, u32 modifiers = 0) {
        LatchInput();
        gInput.keyCode = key;
        gInput.character = character;
        gInput.modifiers = modifiers;
        ProcessHotspots(0);
        DrawHotspots(0, 0);
        SetNow(Now() + kFrameMs);
    }
    static constexpr win::DWORD kFrameMs = 50;

    // The mouse pointer in client coordinates of the main window.
    GSPoint Pointer() const {
        win::POINT p{};
        win::GetCursorPos(&p);
        win::ScreenToClient(main_, &p);
        return GSPoint{p.x, p.y};
    }
    u8 Pixel(i32 x, i32 y) const { return buffer_->pixels[y * buffer_->stride + x]; }

    TempDir dir_{true};
    win::HWND main_ = nullptr;
    std::unique_ptr<GSWinBuffer> buffer_;
    std::unique_ptr<WidgetInterface> iface_;
    GSFont* font_ = nullptr;
    std::vector<std::unique_ptr<GSHotspot>> owned_;

private:
    std::string savedRuntime_;
    bool hadRuntime_ = false;
};

}  // namespace widgettest
