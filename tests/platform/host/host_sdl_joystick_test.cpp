// The SDL2 host's joysticks, with SDL's virtual joysticks standing in for
// devices: slots, names and ids, axes and buttons, unplugging, and the
// multimedia joystick calls over them. SDL's joystick part needs no display.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/host/host_headless.h"
#include "platform/host/host_sdl.h"
#include "platform/mm/joystick.h"

using namespace win;

namespace {

// A host whose joysticks are SDL's, the rest the headless host's.
class SdlStickHost final : public host::Host {
public:
    // The host only borrows the joysticks. The fixture owns them, and its member outlives a host
    // made inside a test body.
    explicit SdlStickHost(host::SdlJoysticks* sticks) : sticks_(sticks) {}
    std::uint32_t Milliseconds() override { return host::Headless().Milliseconds(); }
    void Wait(std::uint32_t ms) override { host::Headless().Wait(ms); }
    bool HasDisplay() const override { return false; }
    // Slots pass straight through, so slot 0 of the multimedia calls is slot 0 of the SDL
    // joysticks. An empty slot comes back as false.
    bool Joystick(std::uint32_t slot, host::JoystickInfo* info) override { return sticks_->Info(slot, info); }
    bool ReadJoystick(std::uint32_t slot, host::JoystickReading* reading) override {
        return sticks_->Read(slot, reading);
    }

private:
    host::SdlJoysticks* sticks_;
};

// Each test starts with no slots taken. It plugs virtual devices in, tells sticks_ about them by
// hand, and TearDown takes them all away again.
class SdlJoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves started_ false. TearDown still runs after it, and then leaves SDL
        // alone.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) GTEST_SKIP() << "SDL joysticks: " << SDL_GetError();
        started_ = true;
    }
    void TearDown() override {
        // The installed host is a local of the test, so its pointer is dropped before anything
        // else is taken down.
        host::Install(nullptr);
        // Joysticks are closed while SDL's joystick part is still running, because the handles
        // mean nothing after it quits.
        sticks_.CloseAll();
        for (SDL_Joystick* j : opened_) SDL_JoystickClose(j);
        if (started_) {
            while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
            SDL_Quit();
        }
    }
    // Plugs a virtual joystick in and tells the host; its device index.
    int Plug(const char* name, Uint16 vendor, Uint16 product, int axes, int buttons) {
        // Zeroed first, so the optional callbacks and masks of the description stay unset.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        // No SDL event loop runs in these tests, so the arrival is reported by hand. A negative
        // index means SDL could not attach the device; the caller then skips or fails.
        if (index >= 0) sticks_.Added(index);
        return index;
    }
    // SDL sets virtual axes and buttons through an open joystick, not an index. This handle is the
    // test's own, and TearDown closes it.
    SDL_Joystick* Open(int index) {
        SDL_Joystick* j = SDL_JoystickOpen(index);
        if (j) opened_.push_back(j);
        return j;
    }
    bool started_ = false;
    host::SdlJoysticks sticks_;
    std::vector<SDL_Joystick*> opened_;
};

TEST_F(SdlJoystickTest, AxesAndButtonsReadAsMultimediaPositionsAndBits) {
    const int index = Plug("River Stick", 0x046D, 0xC215, 3, 12);
    if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    host::JoystickInfo info;
    ASSERT_TRUE(sticks_.Info(0, &info));
    EXPECT_EQ(info.name, "River Stick");
    EXPECT_EQ(info.manufacturerId, 0x046D);
    EXPECT_EQ(info.productId, 0xC215);
    EXPECT_EQ(info.buttons, 12u);
    EXPECT_EQ(info.axes, 3u);
    EXPECT_FALSE(sticks_.Info(1, &info));

    SDL_Joystick* j = Open(index);
    ASSERT_NE(j, nullptr);
    struct Case {
        Sint16 x, y, z;
        Uint32 buttons;  // down: bit n for button n
        host::JoystickReading want;
    };
    // Signed SDL axes are shifted up by 0x8000 into 0 to 0xFFFF: -32768 gives 0, -1 gives 0x7FFF
    // and 16384 gives 0xC000. Button bits are kept as they are, so 0x801 is buttons 0 and 11.
    const Case cases[] = {
        {0, 0, 0, 0, {0x8000, 0x8000, 0x8000, 0}},
        {-32768, 32767, -1, 0x801, {0, 0xFFFF, 0x7FFF, 0x801}},
        {16384, -16384, 32767, 0x002, {0xC000, 0x4000, 0xFFFF, 0x002}},
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(j, 0, c.x);
        SDL_JoystickSetVirtualAxis(j, 1, c.y);
        SDL_JoystickSetVirtualAxis(j, 2, c.z);
        // Buttons that are up are written too, since a virtual joystick keeps its state from one
        // case to the next.
        for (int b = 0; b < 12; ++b) SDL_JoystickSetVirtualButton(j, b, (c.buttons >> b) & 1 ? 1 : 0);
        host::JoystickReading r;
        ASSERT_TRUE(sticks_.Read(0, &r));
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.z, c.want.z);
        EXPECT_EQ(r.buttons, c.want.buttons);
    }

    // The multimedia calls see the same through the host.
    SdlStickHost host(&sticks_);
    // The device still holds the last case, so joyGetPos must return that case's x, y and buttons.
    host::Install(&host);
    JOYINFO pos{};
    ASSERT_EQ(joyGetPos(0, &pos), JOYERR_NOERROR);
    EXPECT_EQ(pos.wXpos, 0xC000u);
    EXPECT_EQ(pos.wYpos, 0x4000u);
    EXPECT_EQ(pos.wButtons, 0x002u);
    EXPECT_EQ(joyGetPos(1, &pos), JOYERR_UNPLUGGED);
}

// A slot belongs to a joystick until it is removed. Removing one must not move the others, and the
// next arrival fills the gap.
TEST_F(SdlJoystickTest, AJoystickKeepsItsSlotAndAFreedSlotIsTakenAgain) {
    const int first = Plug("First", 1, 1, 2, 4);
    if (first < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    ASSERT_GE(Plug("Second", 2, 2, 2, 4), 0);
    sticks_.Added(first);  // told twice: still one slot
    host::JoystickInfo info;
    ASSERT_TRUE(sticks_.Info(0, &info));
    EXPECT_EQ(info.name, "First");
    ASSERT_TRUE(sticks_.Info(1, &info));
    EXPECT_EQ(info.name, "Second");
    EXPECT_EQ(info.axes, 2u);
    EXPECT_FALSE(sticks_.Info(2, &info));

    // The instance id is read before detaching, because a device index is only good while the
    // device is attached. Removed takes this id, not the index.
    const SDL_JoystickID gone = SDL_JoystickGetDeviceInstanceID(first);
    sticks_.Removed(gone);
    ASSERT_EQ(SDL_JoystickDetachVirtual(first), 0);
    EXPECT_FALSE(sticks_.Info(0, &info));
    host::JoystickReading reading;
    EXPECT_FALSE(sticks_.Read(0, &reading));
    ASSERT_TRUE(sticks_.Info(1, &info)) << "the second stays where it was";
    EXPECT_EQ(info.name, "Second");

    // Slot 0 is free and slot 1 is taken, so the third joystick lands in slot 0 rather than in
    // slot 2.
    ASSERT_GE(Plug("Third", 3, 3, 2, 4), 0);
    ASSERT_TRUE(sticks_.Info(0, &info));
    EXPECT_EQ(info.name, "Third");
}

}  // namespace
