// Fixtures of the pop-up and menu drawing tests: a text control of solid
// blocks with fixed metrics, so that layouts are known numbers and drawn texts
// show where and in which colour they went, and pixel art of buffer regions.
#pragma once

#include <map>
#include <string>

#include "applib/buffer.h"
#include "applib/menu.h"
#include "applib/textcontrol.h"
#include "applib/buffer_fixtures.h"

namespace menutest {

// Every character but a mnemonic '&' is 6 pixels wide and 10 high; each is
// drawn as a 5 x 10 block in the buffer's colour.
class BlockText : public GSTextControl {
public:
    static constexpr i32 kWidth = 6;
    static constexpr i32 kHeight = 10;

    BlockText() : GSTextControl(nullptr, 7) {}
    static i32 Visible(const char* s) {
        i32 n = 0;
        for (const char* p = s; *p; ++p) {
            if (*p == '&' && p[1] != '&') continue;
            if (*p == '&') ++p;
            ++n;
        }
        return n;
    }
    i32 GetTextWidth(const char* s, i32) override { return s ? kWidth * Visible(s) : 0; }
    i32 GetTextHeight(const char* s, i32) override { return s && *s ? kHeight : 0; }
    void DrawLine(const char* s, i32 x, i32 y, i32) override {
        GSBuffer* b = GSBuffer::GetCurrent();
        const u32 had = b->SetFlags(GSBUF_FILLED);
        for (i32 i = 0, n = Visible(s); i < n; ++i) {
            const GSRect block{x + kWidth * i, y, kWidth - 1, kHeight};
            b->DrawRect(&block);
        }
        if (!had) b->ClearFlags(GSBUF_FILLED);
    }
};

inline void UseBlockText(GSMenu& menu) {
    menu.ReleaseTextControl();
    delete menu.textControl;
    menu.textControl = new BlockText;
}

// The region as rows of characters, one per pixel, named by value ('?' for
// a value without a name), rows ending in '\n'.
inline std::string Art(const GSBuffer& b, i32 x, i32 y, i32 w, i32 h, const std::map<u32, char>& names) {
    std::string out;
    for (i32 row = y; row < y + h; ++row) {
        for (i32 col = x; col < x + w; ++col) {
            const auto found = names.find(kvtest::Pixel(b, col, row));
            out += found == names.end() ? '?' : found->second;
        }
        out += '\n';
    }
    return out;
}

}  // namespace menutest
