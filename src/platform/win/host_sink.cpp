// The window manager's input sink: what the hosts hand over becomes the
// window manager's injected input.
#include <atomic>

#include "platform/win/compose.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"

namespace win::layer {
namespace {

class WindowManagerSink final : public host::InputSink {
public:
    void Key(std::uint32_t vk, bool down, std::uint32_t scanCode, bool extended) override {
        InjectKeyEx(vk, down, scanCode, extended);
    }
    void Character(unsigned char character) override { InjectChar(character); }
    void MouseMove(int x, int y) override { InjectMouseMove(x, y); }
    void MouseButton(Button button, bool down, int x, int y) override {
        const layer::MouseButton which = button == Button::Left    ? layer::MouseButton::Left
                                         : button == Button::Right ? layer::MouseButton::Right
                                                                   : layer::MouseButton::Middle;
        InjectMouseButton(which, down, x, y);
    }
    bool Activate(bool active) override {
        if (ApplicationActive() == active) return false;
        SetApplicationActive(active);
        return true;
    }
    // As the main window's close box does; without a window the program is
    // asked to quit.
    void Close() override {
        if (HWND shown = HostWindow())
            PostMessageA(shown, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            PostQuitMessage(0);
    }
};

bool FrameSourceCall(host::Frame* frame) { return ComposeFrame(frame); }

}  // namespace

void ConnectHost() {
    static WindowManagerSink* sink = new WindowManagerSink;  // never destroyed: hosts may deliver at exit
    host::SetInputSink(sink);
    host::SetFrameSource(&FrameSourceCall);
}

}  // namespace win::layer
