// SDL2 events turned into input for the window manager's sink (InputSink,
// platform/host/host.h): keys with real virtual-key codes, scan codes and the
// extended bit, typed text as characters, the mouse in the layer's screen
// coordinates, and the window's focus as the application's activation.
// Nothing here needs a display: the translation works on SDL_Event records,
// so tests feed it made-up events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/host.h"

namespace win::host {

// A key as the sink takes it.
struct KeyStroke {
    std::uint32_t vk = 0;  // the left/right form for Shift, Ctrl and Alt (VK_LSHIFT, ...)
    std::uint32_t scanCode = 0;
    bool extended = false;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The key of an SDL scan code, the key symbol deciding the letters (so that
// the letter keys follow the keyboard's layout as virtual keys do) and the
// number-lock state deciding the keypad (digits with it, the cursor block's
// keys without it, as the keypad's own, non-extended keys). Letters, digits,
// F1-F12, arrows, Enter (the keypad's is extended), Esc, Tab, Backspace,
// Space, Shift/Ctrl/Alt of both sides, Insert/Delete/Home/End/Page Up/Page
// Down, the keypad, the US punctuation keys, Caps/Num/Scroll Lock, Pause,
// Print Screen, the Windows and menu keys; nothing for any other key.
std::optional<KeyStroke> KeyForScancode(SDL_Scancode scancode, SDL_Keycode symbol, bool numLock);

// Typed text (UTF-8) as characters of code page 1252; characters outside it
// and malformed bytes are left out.
std::string ToCodePage1252(const char* utf8);

// How the host window shows the picture: the picture's size, the rectangle
// of the window (in window coordinates, as SDL reports mouse positions) it is
// drawn into, and where the picture lies on the layer's screen.
struct View {
    int imageWidth = 0;
    int imageHeight = 0;
    SDL_Rect shown{0, 0, 0, 0};
    int originX = 0;
    int originY = 0;
};

// A point on the layer's screen.
struct ScreenPos {
    int x = 0;
    int y = 0;
};

// The largest rectangle of the picture's shape centred in an area.
SDL_Rect FitRect(int imageWidth, int imageHeight, int areaWidth, int areaHeight);
// Where the host shows a picture in an area (sizes in pixels): scaled by
// the largest whole factor that fits (1 when the area is the picture's
// size) and centred, the rest of the area black; FitRect when not even the
// picture's own size fits. Empty for an empty picture or area.
SDL_Rect ShownRect(int imageWidth, int imageHeight, int areaWidth, int areaHeight);

// Feeds SDL events to the sink in use (CurrentInputSink; none: dropped).
class SdlInput {
public:
    void SetView(const View& view) { view_ = view; }
    const View& GetView() const { return view_; }

    // The screen point of a window point: scaled from the shown rectangle to
    // the picture (kept inside it) and moved by the picture's origin.
    ScreenPos ScreenPoint(int windowX, int windowY) const;

    // Hands one event to the sink; true when the sink got input from it.
    // Keys: Key (repeats too). Text: Character for each character, except
    // the text that a key going down just made: the window manager makes
    // that character from the key itself. Mouse motion and the left, right
    // and middle buttons: MouseMove and MouseButton (the window manager makes
    // double-clicks); the wheel has no message in the layer and is dropped.
    // Focus gained or lost: Activate (true when it changed the activation).
    // Closing the window (or SDL_QUIT): Close.
    bool Translate(const SDL_Event& event);

private:
    View view_;
    bool keyMadeText_ = false;  // the last key down makes a character of its own
};

}  // namespace win::host
