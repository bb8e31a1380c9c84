// SDL2 events turned into input for the window manager's sink.
#include "platform/host/host_sdl_input.h"

#include <algorithm>

namespace win::host {
namespace {

using UINT = std::uint32_t;

// Virtual-key codes (the values the program's own code compares with).
constexpr UINT VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_PAUSE = 0x13,
               VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
               VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
               VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C,
               VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B,
               VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72,
               VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79,
               VK_F11 = 0x7A, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0,
               VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5,
               VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
               VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC,
               VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;

// One row of the table that KeyForScancode searches from the top for an exact match on the SDL
// scancode. The order of the rows therefore matters only if a scancode is listed twice, when the
// first row wins.
struct KeyEntry {
    SDL_Scancode scancode;
    UINT vk;
    UINT scan;
    // Tells apart two keys that share a scan code. Both Enter keys give VK_RETURN with 0x1C, and
    // only this flag, set for the keypad's, separates them; 0x45 is Pause without it and Num Lock
    // with it.
    bool extended;
};

// Keys whose virtual key does not depend on the layout or the lock keys,
// with the US keyboard's scan codes (set 1).
constexpr KeyEntry kFixedKeys[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, 0x1D, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, VK_LMENU, 0x38, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false},
    {SDL_SCANCODE_F2, VK_F2, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F3, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F4, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F5, 0x3F, false},
    {SDL_SCANCODE_F6, VK_F6, 0x40, false},
    {SDL_SCANCODE_F7, VK_F7, 0x41, false},
    {SDL_SCANCODE_F8, VK_F8, 0x42, false},
    {SDL_SCANCODE_F9, VK_F9, 0x43, false},
    {SDL_SCANCODE_F10, VK_F10, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_F11, VK_F11, 0x57, false},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_RALT, VK_RMENU, 0x38, true},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
};

// The keypad's digit keys and its decimal point: the key with number lock
// on, the key without it, and the (non-extended) scan code of both.
struct KeypadEntry {
    SDL_Scancode scancode;
    UINT withNumLock;
    // The navigation key of the same name on the main block has the same virtual key and scan
    // code. Keypad 7 with number lock off and Home both give VK_HOME with 0x47, but Home is marked
    // extended in kFixedKeys and the keypad key is not.
    UINT withoutNumLock;
    UINT scan;
};
constexpr KeypadEntry kKeypad[] = {
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME, 0x47},  {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR, 0x49}, {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR, 0x4C}, {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT, 0x4D},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END, 0x4F},   {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT, 0x51},  {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT, 0x52},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE, 0x53},
};

// The scan code of the key in each letter's place on the US keyboard.
constexpr UINT kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                  0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Whether the layer's TranslateMessage makes a character from a key going
// down (then the text SDL reports for that key is not passed on).
bool MakesCharacter(UINT vk) {
    // Virtual keys of letters and digits equal their upper-case ASCII codes, so plain character
    // ranges test them.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return true;
    // Keypad digits count only while number lock is on. With it off, KeyForScancode gives VK_HOME,
    // VK_UP and the like, which fall to the default below.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return true;
    // This list has to agree with what TranslateMessage does. A key missing here would have its
    // character arrive twice, once from the key and once from SDL's text; a key listed without
    // reason would lose its text.
    switch (vk) {
        case VK_SPACE:
        case VK_MULTIPLY:
        case VK_ADD:
        case VK_SUBTRACT:
        case VK_DECIMAL:
        case VK_DIVIDE:
        case VK_OEM_1:
        case VK_OEM_PLUS:
        case VK_OEM_COMMA:
        case VK_OEM_MINUS:
        case VK_OEM_PERIOD:
        case VK_OEM_2:
        case VK_OEM_3:
        case VK_OEM_4:
        case VK_OEM_5:
        case VK_OEM_6:
        case VK_OEM_7: return true;
        default: return false;
    }
}

// Code page 1252's characters 0x80..0x9F (0 where it has none).
constexpr std::uint32_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Gives the code page 1252 byte for a Unicode code point, or -1 when there is none. Printable
// ASCII and 0xA0..0xFF have the same number in both; control characters, 0x7F and the code points
// 0x80..0x9F give -1.
int CodePage1252Of(std::uint32_t codePoint) {
    if ((codePoint >= 0x20 && codePoint <= 0x7E) || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    // The place in the table is the byte's offset from 0x80: the euro sign, 0x20AC, is at 0 and
    // gives 0x80. The test for 0 keeps a code point of 0 from matching one of the gaps.
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] != 0 && kHigh1252[i] == codePoint) return 0x80 + i;
    return -1;
}

}  // namespace

// Turns an SDL key into the virtual key and scan code the sink expects, trying letters, digits,
// fixed keys and then the keypad; nullopt for a key in none of them. The scan code follows the
// key's place, while the virtual key can also depend on the layout (letters) or on number lock
// (keypad).
std::optional<KeyStroke> KeyForScancode(SDL_Scancode scancode, SDL_Keycode symbol, bool numLock) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        const UINT scan = kLetterScan[scancode - SDL_SCANCODE_A];
        UINT vk = 'A' + static_cast<UINT>(scancode - SDL_SCANCODE_A);
        // The layout's letter replaces the one from the key's place. On a French keyboard the key
        // in the US Q place reports SDLK_a, so it gives 'A' with scan code 0x10. A symbol outside
        // a..z, as on a Cyrillic layout, leaves the US letter.
        if (symbol >= SDLK_a && symbol <= SDLK_z) vk = 'A' + static_cast<UINT>(symbol - SDLK_a);
        return KeyStroke{vk, scan, false};
    }
    // SDL numbers the digit row 1 to 9 and then 0, so the range ends at SDL_SCANCODE_0. The symbol
    // is ignored here: a layout with other characters on this row still gives digit keys.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        const UINT index = static_cast<UINT>(scancode - SDL_SCANCODE_1);  // 1..9, then 0
        const UINT vk = index == 9 ? '0' : '1' + index;
        // Scan codes run on from 0x02 in the same order: the 5 key has index 4 and gives 0x06, the
        // 0 key has index 9 and gives 0x0B.
        return KeyStroke{vk, 0x02 + index, false};
    }
    for (const KeyEntry& k : kFixedKeys)
        if (k.scancode == scancode) return KeyStroke{k.vk, k.scan, k.extended};
    for (const KeypadEntry& k : kKeypad)
        if (k.scancode == scancode) return KeyStroke{numLock ? k.withNumLock : k.withoutNumLock, k.scan, false};
    return std::nullopt;
}

// Decodes UTF-8 one code point at a time and keeps those that code page 1252 has; the others are
// dropped without a substitute, so the result can be empty for text that was not. Null gives an
// empty string.
std::string ToCodePage1252(const char* utf8) {
    std::string out;
    if (!utf8) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        // The lead byte gives the top bits of the code point and the number of continuation bytes
        // to follow, each adding six bits. The euro sign E2 82 AC starts as 0x2, becomes 0x82 and
        // ends as 0x20AC.
        std::uint32_t cp = 0;
        int more = 0;
        if (*p < 0x80) {
            cp = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1Fu;
            more = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0Fu;
            more = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07u;
            more = 3;
        } else {
            ++p;  // a stray continuation byte or an invalid lead byte
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < more; ++i) {
            // The terminating zero is no continuation byte either, so a sequence cut short at the
            // end of the string stops here and the loop does not read past it.
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3Fu);
            ++p;
        }
        // The broken sequence is dropped, but p stays on the byte that broke it, which is then
        // decoded as a start of its own. A good character after a truncated one is thus kept.
        if (!ok) continue;
        const int c = CodePage1252Of(cp);
        if (c >= 0) out.push_back(static_cast<char>(c));
    }
    return out;
}

// The largest rectangle of the picture's shape that fits the area, centred in it; an empty
// rectangle when any size is zero or negative. A 640x480 picture in 1920x1080 compares 691200 with
// 921600, so the height limits it: 1440x1080 at (240, 0). The products are 64-bit so that large
// sizes do not overflow.
SDL_Rect FitRect(int imageWidth, int imageHeight, int areaWidth, int areaHeight) {
    if (imageWidth <= 0 || imageHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return SDL_Rect{0, 0, 0, 0};
    // The width that the whole height gives, unless that is too wide.
    const long long wide = static_cast<long long>(areaHeight) * imageWidth;
    int w = areaWidth;
    int h = areaHeight;
    if (wide <= static_cast<long long>(areaWidth) * imageHeight)
        w = static_cast<int>(wide / imageHeight);
    else
        h = static_cast<int>(static_cast<long long>(areaWidth) * imageHeight / imageWidth);
    // Division rounds down, so a very flat or narrow picture could come out with a side of 0; a
    // 1000x1 picture in a 100x100 area would have height 0 and gets 1.
    w = std::max(w, 1);
    h = std::max(h, 1);
    return SDL_Rect{(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

// Where a picture goes in its area: enlarged by a whole factor when it fits, otherwise shrunk by
// FitRect, which also answers for empty sizes. 640x480 in 1920x1080 has factors 3 and 2, takes 2,
// and lands as 1280x960 at (320, 60). The first test ensures the factor is at least 1 and no
// divisor is 0.
SDL_Rect ShownRect(int imageWidth, int imageHeight, int areaWidth, int areaHeight) {
    if (imageWidth <= 0 || imageHeight <= 0 || imageWidth > areaWidth || imageHeight > areaHeight)
        return FitRect(imageWidth, imageHeight, areaWidth, areaHeight);
    // Whole factors keep every picture pixel the same size on the screen.
    const int factor = std::min(areaWidth / imageWidth, areaHeight / imageHeight);
    const int w = imageWidth * factor;
    const int h = imageHeight * factor;
    return SDL_Rect{(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

// Undoes the scaling of the shown picture: a point in the window becomes a picture pixel, then a
// screen position by adding the view's origin. With no picture or shown rectangle yet, the window
// point is only shifted by the origin, which also avoids dividing by 0.
ScreenPos SdlInput::ScreenPoint(int windowX, int windowY) const {
    const View& v = view_;
    if (v.imageWidth <= 0 || v.imageHeight <= 0 || v.shown.w <= 0 || v.shown.h <= 0)
        return ScreenPos{v.originX + windowX, v.originY + windowY};
    // Points on the borders are pulled to the nearest edge of the picture. The limit is w - 1 so
    // that the result stays inside: with 640 pixels shown 1280 wide, 1279 gives 639, where 1280
    // would give 640.
    const long long dx = std::clamp<long long>(windowX - v.shown.x, 0, v.shown.w - 1);
    const long long dy = std::clamp<long long>(windowY - v.shown.y, 0, v.shown.h - 1);
    const int x = static_cast<int>(dx * v.imageWidth / v.shown.w);
    const int y = static_cast<int>(dy * v.imageHeight / v.shown.h);
    return ScreenPos{v.originX + x, v.originY + y};
}

// Hands one SDL event to the current sink and tells whether it brought the program input. The
// result is false for events ignored here, for text that was suppressed or came out empty, and
// whenever there is no sink.
bool SdlInput::Translate(const SDL_Event& event) {
    InputSink* sink = CurrentInputSink();
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            const SDL_Keysym& key = event.key.keysym;
            const std::optional<KeyStroke> stroke = KeyForScancode(key.scancode, key.sym, (key.mod & KMOD_NUM) != 0);
            // Set on each key press, before the sink is looked at, because SDL reports the text of
            // a press after its SDL_KEYDOWN. A press that makes no character, or has no mapping,
            // clears it, so text from such a key gets through. Releases leave it alone.
            if (down) keyMadeText_ = stroke && MakesCharacter(stroke->vk);
            if (!stroke || !sink) return false;
            sink->Key(stroke->vk, down, stroke->scanCode, stroke->extended);
            return true;
        }
        case SDL_TEXTINPUT: {
            // The flag covers a single text event and is used up by it, so later text without a
            // key press of its own, such as from an input method, is passed on.
            if (keyMadeText_) {
                keyMadeText_ = false;
                return false;
            }
            const std::string text = ToCodePage1252(event.text.text);
            if (!sink) return false;
            // The cast to unsigned char keeps bytes from 0x80 up positive where char is signed:
            // the euro sign arrives as 0x80, not as a negative number.
            for (char c : text) sink->Character(static_cast<unsigned char>(c));
            return !text.empty();
        }
        case SDL_MOUSEMOTION: {
            if (!sink) return false;
            const ScreenPos p = ScreenPoint(event.motion.x, event.motion.y);
            sink->MouseMove(p.x, p.y);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            InputSink::Button button;
            switch (event.button.button) {
                case SDL_BUTTON_LEFT: button = InputSink::Button::Left; break;
                case SDL_BUTTON_RIGHT: button = InputSink::Button::Right; break;
                case SDL_BUTTON_MIDDLE: button = InputSink::Button::Middle; break;
                // Side buttons have no counterpart in this mapping and are dropped before a
                // position is worked out.
                default: return false;
            }
            if (!sink) return false;
            const ScreenPos p = ScreenPoint(event.button.x, event.button.y);
            sink->MouseButton(button, event.type == SDL_MOUSEBUTTONDOWN, p.x, p.y);
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // For focus changes the sink's own answer from Activate decides whether the
                    // event counts as input.
                    return sink && sink->Activate(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
                // This break leaves only the inner switch; control then falls through to SDL_QUIT,
                // so closing the window and quitting both ask the sink to close.
                case SDL_WINDOWEVENT_CLOSE: break;
                default: return false;
            }
            [[fallthrough]];
        case SDL_QUIT:
            if (!sink) return false;
            sink->Close();
            return true;
        default: return false;
    }
}

}  // namespace win::host
