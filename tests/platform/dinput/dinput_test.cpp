// DirectInput's force feedback over the headless host's recording haptic
// fake: enumeration, the device's set-up and acquisition, effects made,
// reshaped, started and released, the parameter checks, and what the host
// gets in its own units.
#include "platform/dinput/dinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frc/frc_writer.h"
#include "platform/host/host_headless.h"
#include "support/headless.h"
#include "support/tempdir.h"

namespace {

using namespace win;
using Call = host::HeadlessHost::HapticCall;
using Op = Call::Op;

host::HeadlessHost& Fake() { return host::Headless(); }

// Plugs a four-button joystick into one slot of the fake. The name comes back from enumeration as
// the product name, and the last flag decides whether a search limited to force feedback finds the
// device.
void Plug(std::uint32_t slot, const char* name, bool forceFeedback) {
    host::JoystickInfo info;
    info.name = name;
    info.buttons = 4;
    info.forceFeedback = forceFeedback;
    Fake().PlugJoystick(slot, info);
}

// An enumeration callback: `ref` must point at a vector of device records. Each record is copied,
// so its GUID can still be used once EnumDevices has returned. The vector is only appended to, so
// one used for two enumerations holds the results of both.
BOOL Collect(LPCDIDEVICEINSTANCEA instance, void* ref) {
    static_cast<std::vector<DIDEVICEINSTANCEA>*>(ref)->push_back(*instance);
    return DIENUM_CONTINUE;
}

// Reduces the fake's record to the order of operations since it was last cleared. Slots, values
// and parameters are dropped, so a test that needs those reads HapticCalls itself.
std::vector<Op> Ops() {
    std::vector<Op> ops;
    for (const Call& c : Fake().HapticCalls()) ops.push_back(c.op);
    return ops;
}

// A spring's parameters on the x and y axes (or only x).
struct SpringParams {
    // The effect record points into these arrays of the same object. The object must therefore
    // outlive the calls given its record, and a copy of it would still point at the arrays of the
    // first.
    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    LONG directions[2] = {0, 0};
    // Offset, positive and negative coefficient, positive and negative saturation, dead band. The
    // y axis has six different values, so a member mixed up with another, or with the x axis,
    // shows in a comparison.
    DICONDITION conditions[2] = {{0, 5000, 5000, 10000, 10000, 0}, {-2000, 4000, 3000, 8000, 9000, 100}};
    DIEFFECT effect{};
    explicit SpringParams(DWORD count = 2) {
        effect.dwSize = sizeof effect;
        effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
        effect.dwDuration = DI_INFINITE;
        effect.dwGain = DI_FFNOMINALMAX;
        // The no-trigger value is all ones, so the zeroed record does not already say it.
        effect.dwTriggerButton = DIEB_NOTRIGGER;
        effect.cAxes = count;
        effect.rgdwAxes = axes;
        effect.rglDirection = directions;
        // One condition for each axis in use. With a count of 1 the second entries of the arrays
        // stay in place but lie outside what the record describes.
        effect.cbTypeSpecificParams = count * sizeof(DICONDITION);
        effect.lpvTypeSpecificParams = conditions;
    }
};

class DirectInputTest : public ::testing::Test {
protected:
    // The wheel sits in slot 3 but comes second in the enumeration. A test can thus tell a slot
    // number from a position in the list: haptic calls must name 3, not 1.
    void SetUp() override {
        ResetHeadlessHost(1000);
        Fake().ResetDisplay();
        Plug(0, "Plain Pad", false);
        Plug(3, "Force Wheel", true);
        ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &input, nullptr), DI_OK);
    }
    // The device goes before the DirectInput object that made it. A test that drops the device's
    // last reference itself must set `device` to null, or it would be released twice.
    void TearDown() override {
        if (device) device->Release();
        if (input) input->Release();
        Fake().ResetDisplay();
    }

    // The wheel's device, set up as a game sets it up (not acquired).
    void OpenWheel(bool exclusive = true) {
        // The force feedback filter leaves out the plain pad, so the single record found is the
        // wheel's.
        std::vector<DIDEVICEINSTANCEA> found;
        ASSERT_EQ(input->EnumDevices(DIDEVTYPE_JOYSTICK, Collect, &found, DIEDFL_FORCEFEEDBACK), DI_OK);
        ASSERT_EQ(found.size(), 1u);
        IDirectInputDeviceA* first = nullptr;
        ASSERT_EQ(input->CreateDevice(found[0].guidInstance, &first, nullptr), DI_OK);
        void* second = nullptr;
        // QueryInterface adds a reference to the same object. Releasing the first pointer then
        // leaves a count of 1, the one that `device` keeps and TearDown gives back.
        ASSERT_EQ(first->QueryInterface(IID_IDirectInputDevice2A, &second), S_OK);
        EXPECT_EQ(first->Release(), 1u);
        device = static_cast<IDirectInputDevice2A*>(second);
        ASSERT_EQ(device->SetDataFormat(&c_dfDIJoystick), DI_OK);
        // One access flag goes with one focus flag; other combinations are refused, as
        // DeviceSetUpChecks shows. Without exclusive access effects can be made but not played.
        ASSERT_EQ(device->SetCooperativeLevel(nullptr, (exclusive ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE) |
                                                           DISCL_BACKGROUND),
                  DI_OK);
    }

    IDirectInputA* input = nullptr;
    // The second version of the device interface, because the effect methods (CreateEffect,
    // SendForceFeedbackCommand, EnumCreatedEffectObjects) are not in the first.
    IDirectInputDevice2A* device = nullptr;
};

TEST_F(DirectInputTest, EnumeratesJoysticksOfTheHost) {
    std::vector<DIDEVICEINSTANCEA> all;
    ASSERT_EQ(input->EnumDevices(0, Collect, &all, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0].tszProductName, "Plain Pad");
    EXPECT_STREQ(all[1].tszProductName, "Force Wheel");
    EXPECT_EQ(GET_DIDEVICE_TYPE(all[1].dwDevType), DIDEVTYPE_JOYSTICK);
    EXPECT_FALSE(all[0].guidInstance == all[1].guidInstance);

    std::vector<DIDEVICEINSTANCEA> keyboards;
    // A device type the host has nothing of is no error: the call succeeds and the callback is not
    // run.
    EXPECT_EQ(input->EnumDevices(DIDEVTYPE_KEYBOARD, Collect, &keyboards, 0), DI_OK);
    EXPECT_TRUE(keyboards.empty());
    EXPECT_EQ(input->EnumDevices(0, Collect, &all, 0x8000), DIERR_INVALIDPARAM);
    EXPECT_EQ(input->EnumDevices(0, nullptr, nullptr, 0), DIERR_INVALIDPARAM);

    // A device of a GUID no slot has, or of an unplugged slot.
    IDirectInputDeviceA* made = nullptr;
    // This GUID names an effect type, so it is well formed but belongs to no joystick.
    EXPECT_EQ(input->CreateDevice(GUID_Spring, &made, nullptr), DIERR_DEVICENOTREG);
    // The GUID was valid when enumerated. Unplugging the pad must make it useless at once, without
    // another enumeration.
    Fake().UnplugJoystick(0);
    EXPECT_EQ(input->CreateDevice(all[0].guidInstance, &made, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(made, nullptr);
}

// An object made through COM starts without a version, unlike the fixture's, which
// DirectInputCreateA returns ready for use. Until Initialize succeeds, enumeration is refused.
TEST_F(DirectInputTest, ComObjectNeedsInitialize) {
    void* object = nullptr;
    // An interface's ID passed as the class to make: no such class is registered here.
    EXPECT_EQ(DirectInputCoCreate(IID_IDirectInputA, nullptr, 1, IID_IDirectInputA, &object), DIERR_DEVICENOTREG);
    ASSERT_EQ(DirectInputCoCreate(CLSID_DirectInput, nullptr, 1, IID_IDirectInputA, &object), S_OK);
    auto* made = static_cast<IDirectInputA*>(object);
    std::vector<DIDEVICEINSTANCEA> found;
    EXPECT_EQ(made->EnumDevices(0, Collect, &found, 0), DIERR_NOTINITIALIZED);
    // One version above the supported one and one below, each with its own error. Neither attempt
    // counts as initialization, since the right version is still accepted after them and only the
    // next call reports that it was already done.
    EXPECT_EQ(made->Initialize(nullptr, 0x0700), DIERR_BETADIRECTINPUTVERSION);
    EXPECT_EQ(made->Initialize(nullptr, 0x0200), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(made->Initialize(nullptr, DIRECTINPUT_VERSION), DI_OK);
    EXPECT_EQ(made->Initialize(nullptr, DIRECTINPUT_VERSION), DIERR_ALREADYINITIALIZED);
    EXPECT_EQ(made->EnumDevices(0, Collect, &found, 0), DI_OK);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(made->Release(), 0u);
}

TEST_F(DirectInputTest, DeviceSetUpChecks) {
    OpenWheel();
    struct Case {
        const char* name;
        DWORD flags;
        HRESULT expected;
    };
    // Just one of exclusive and nonexclusive, and just one of foreground and background, may be
    // given. The refused levels come after the good one and leave it standing: the Acquire further
    // down still opens the wheel's haptics, which shared access does not do.
    const Case levels[] = {
        {"exclusive background", DISCL_EXCLUSIVE | DISCL_BACKGROUND, DI_OK},
        {"no focus", DISCL_EXCLUSIVE, DIERR_INVALIDPARAM},
        {"both accesses", DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {"both focuses", DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
    };
    for (const Case& c : levels) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device->SetCooperativeLevel(nullptr, c.flags), c.expected);
    }

    DIPROPDWORD property{};
    // The header gives the size of the whole property, then its own size, then the object and how
    // it is named. For a property of the whole device the object is 0.
    property.diph = {sizeof property, sizeof property.diph, 0, DIPH_DEVICE};
    ASSERT_EQ(device->GetProperty(DIPROP_AUTOCENTER, &property.diph), DI_OK);
    EXPECT_EQ(property.dwData, DIPROPAUTOCENTER_ON) << "on until switched off";
    // Neither on nor off, so the value alone is at fault while both sizes are right.
    property.dwData = 7;
    EXPECT_EQ(device->SetProperty(DIPROP_AUTOCENTER, &property.diph), DIERR_INVALIDPARAM);
    property.dwData = DIPROPAUTOCENTER_OFF;
    // Now the value is good and only the size is wrong: it covers the header without the data
    // after it.
    property.diph.dwSize = sizeof property.diph;
    EXPECT_EQ(device->SetProperty(DIPROP_AUTOCENTER, &property.diph), DIERR_INVALIDPARAM);
    property.diph.dwSize = sizeof property;
    ASSERT_EQ(device->SetProperty(DIPROP_AUTOCENTER, &property.diph), DI_OK);

    ASSERT_EQ(device->Acquire(), DI_OK);
    // A second Acquire succeeds with S_FALSE and must not open the haptics again; the single
    // recorded call below proves it.
    EXPECT_EQ(device->Acquire(), S_FALSE);
    // Properties and the data format are fixed while the device is acquired. The same property was
    // accepted just before, so only the acquisition can be the reason.
    EXPECT_EQ(device->SetProperty(DIPROP_AUTOCENTER, &property.diph), DIERR_ACQUIRED);
    EXPECT_EQ(device->SetDataFormat(&c_dfDIJoystick), DIERR_ACQUIRED);
    const std::vector<Call> calls = Fake().HapticCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, Op::Open);
    EXPECT_EQ(calls[0].slot, 3u);
    // Auto-centring set before acquisition reaches the host as the value of the Open call, not as
    // a call of its own.
    EXPECT_EQ(calls[0].value, 0u) << "auto-centre off";

    EXPECT_EQ(device->Unacquire(), DI_OK);
    EXPECT_EQ(device->Unacquire(), DI_NOEFFECT);
    EXPECT_FALSE(Fake().HapticOpen(3));
    // A wheel that went away cannot be acquired.
    Fake().UnplugJoystick(3);
    EXPECT_EQ(device->Acquire(), DIERR_INPUTLOST);
}

TEST_F(DirectInputTest, SpringPlaysOnTheHostInItsUnits) {
    OpenWheel();
    ASSERT_EQ(device->Acquire(), DI_OK);
    // Drops the Open call that Acquire recorded, so that index 0 below is the effect's creation.
    Fake().ClearHapticCalls();
    SpringParams params;
    params.effect.dwGain = 5000;  // halves the coefficients
    IDirectInputEffect* spring = nullptr;
    ASSERT_EQ(device->CreateEffect(GUID_Spring, &params.effect, &spring, nullptr), DI_OK);
    ASSERT_EQ(Ops(), std::vector<Op>{Op::Create});
    const host::HapticEffect made = Fake().HapticCalls()[0].params;
    EXPECT_EQ(made.kind, host::HapticEffect::Kind::Spring);
    EXPECT_EQ(made.durationMs, host::kHapticInfinite);
    // The gain is 5000 of 10000, so x coefficients of 5000 become 2500, and y coefficients of 4000
    // and 3000 become 2000 and 1500. Offset, saturations and dead band pass unscaled.
    EXPECT_EQ(made.axes[0], (host::HapticCondition{0, 2500, 2500, 10000, 10000, 0}));
    EXPECT_EQ(made.axes[1], (host::HapticCondition{-2000, 2000, 1500, 8000, 9000, 100}));

    // Reading the parameters back: the block must be large enough.
    DICONDITION read[2] = {};
    DIEFFECT query{};
    query.dwSize = sizeof query;
    // Room for one condition where the effect holds two. The call fails with the HRESULT form of
    // ERROR_MORE_DATA and writes the needed size into the record, which is why the same record
    // works on the second try.
    query.cbTypeSpecificParams = sizeof(DICONDITION);
    query.lpvTypeSpecificParams = read;
    EXPECT_EQ(spring->GetParameters(&query, DIEP_TYPESPECIFICPARAMS), static_cast<HRESULT>(0x800700EAu));
    EXPECT_EQ(query.cbTypeSpecificParams, sizeof read);
    ASSERT_EQ(spring->GetParameters(&query, DIEP_TYPESPECIFICPARAMS | DIEP_GAIN | DIEP_DURATION), DI_OK);
    EXPECT_EQ(read[1].lOffset, -2000);
    EXPECT_EQ(query.dwGain, 5000u);
    EXPECT_EQ(query.dwDuration, DI_INFINITE);

    // New conditions go to the host's effect, which runs once per Start.
    read[0].lPositiveCoefficient = read[0].lNegativeCoefficient = 3000;
    Fake().ClearHapticCalls();
    // Only the flagged part of the record is taken, so its empty axis and direction members do no
    // harm. The host's effect is updated in place, not destroyed and made again.
    ASSERT_EQ(spring->SetParameters(&query, DIEP_TYPESPECIFICPARAMS), DI_OK);
    ASSERT_EQ(spring->Start(1, 0), DI_OK);
    std::vector<Call> calls = Fake().HapticCalls();
    ASSERT_EQ(Ops(), (std::vector<Op>{Op::Update, Op::Start}));
    EXPECT_EQ(calls[0].params.axes[0].positiveCoefficient, 1500);
    EXPECT_EQ(calls[1].value, 1u);
    DWORD status = 0;
    EXPECT_EQ(spring->GetEffectStatus(&status), DI_OK);
    EXPECT_EQ(status, DIEGES_PLAYING);

    // Stop-all stops it; unacquiring unloads it; a start downloads it again
    // only once acquired.
    EXPECT_EQ(device->SendForceFeedbackCommand(DISFFC_STOPALL), DI_OK);
    EXPECT_EQ(spring->GetEffectStatus(&status), DI_OK);
    EXPECT_EQ(status, 0u);
    Fake().ClearHapticCalls();
    // The host's effect is destroyed before its device is closed. The DirectInput effect lives on
    // with its parameters, ready to be downloaded again.
    EXPECT_EQ(device->Unacquire(), DI_OK);
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Destroy, Op::Close}));
    // Start fails for lack of access, because it would have to download the effect first. Stop
    // fails because nothing is on the host to stop.
    EXPECT_EQ(spring->Start(1, 0), DIERR_NOTEXCLUSIVEACQUIRED);
    EXPECT_EQ(spring->Stop(), DIERR_NOTDOWNLOADED);
    ASSERT_EQ(device->Acquire(), DI_OK);
    // Cleared after Acquire, so the Create that follows can only come from Start, which downloads
    // the effect before running it.
    Fake().ClearHapticCalls();
    EXPECT_EQ(spring->Start(DI_INFINITE, 0), DI_OK);
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Create, Op::Start}));
    // DirectInput's endless repeat count is turned into the host's own constant for it.
    EXPECT_EQ(Fake().HapticCalls()[1].value, host::kHapticInfinite);
    EXPECT_EQ(spring->Release(), 0u);
}

TEST_F(DirectInputTest, EffectParameterChecks) {
    OpenWheel();
    ASSERT_EQ(device->Acquire(), DI_OK);
    struct Case {
        const char* name;
        // Changes one thing in an otherwise good record. Every case starts from a fresh
        // SpringParams, so an expected error has a single cause.
        void (*spoil)(SpringParams&);
        HRESULT expected;
    };
    // For two axes the block may hold two conditions, or one shared by both; three fit neither.
    // The gain's limit is 10000, so 10001 is the first value refused.
    const Case cases[] = {
        {"a good spring", [](SpringParams&) {}, DI_OK},
        {"one condition for both axes", [](SpringParams& p) { p.effect.cbTypeSpecificParams = sizeof(DICONDITION); },
         DI_OK},
        {"a record of another size", [](SpringParams& p) { p.effect.dwSize = sizeof(DIEFFECT) - 4; },
         DIERR_INVALIDPARAM},
        {"three axes", [](SpringParams& p) { p.effect.cAxes = 3; }, DIERR_INVALIDPARAM},
        {"no axes", [](SpringParams& p) { p.effect.cAxes = 0; }, DIERR_INVALIDPARAM},
        {"an axis by id", [](SpringParams& p) { p.effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTIDS; },
         DIERR_INVALIDPARAM},
        {"an axis not x or y", [](SpringParams& p) { p.axes[1] = 8; }, DIERR_INVALIDPARAM},
        {"x twice", [](SpringParams& p) { p.axes[1] = DIJOFS_X; }, DIERR_INVALIDPARAM},
        {"a block of a wrong size", [](SpringParams& p) { p.effect.cbTypeSpecificParams = 3 * sizeof(DICONDITION); },
         DIERR_INVALIDPARAM},
        {"no block", [](SpringParams& p) { p.effect.lpvTypeSpecificParams = nullptr; }, DIERR_INVALIDPARAM},
        {"no direction flag", [](SpringParams& p) { p.effect.dwFlags = DIEFF_OBJECTOFFSETS; }, DIERR_INVALIDPARAM},
        {"a gain beyond the most", [](SpringParams& p) { p.effect.dwGain = 10001; }, DIERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpringParams params;
        c.spoil(params);
        // Releasing the previous case's effect recorded a Destroy, which must not be counted with
        // this case's calls.
        Fake().ClearHapticCalls();
        IDirectInputEffect* effect = nullptr;
        EXPECT_EQ(device->CreateEffect(GUID_Spring, &params.effect, &effect, nullptr), c.expected);
        EXPECT_EQ(effect != nullptr, c.expected == DI_OK);
        // A good effect is downloaded as it is made, by one call. A refused one must be turned
        // down before anything reaches the host.
        EXPECT_EQ(Fake().HapticCalls().size(), c.expected == DI_OK ? 1u : 0u);
        if (effect) effect->Release();
    }

    // Effect types the layer does not play (a sine of DirectInput's own).
    const GUID sine = {0x13541C23, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
    SpringParams params;
    IDirectInputEffect* effect = nullptr;
    EXPECT_EQ(device->CreateEffect(sine, &params.effect, &effect, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(effect, nullptr);
    // A force-file effect with a spring's block.
    EXPECT_EQ(device->CreateEffect(kDriverForceFileEffect, &params.effect, &effect, nullptr), DIERR_INVALIDPARAM);
    EXPECT_EQ(effect, nullptr);
    // With nowhere to put the result the call is refused, though the record itself is good.
    EXPECT_EQ(device->CreateEffect(GUID_Spring, &params.effect, nullptr, nullptr), DIERR_INVALIDPARAM);
}

// A force-file effect as the game makes one: both axes, polar, the file's
// name in its block.
struct ForceFileEffectParams {
    // As in SpringParams, the effect points into this object, here at the block as well. The file
    // name is held as a bare pointer, so the string must live as long as the object is in use; it
    // may be null.
    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    LONG directions[2] = {0, 0};
    ForceFileParams block{sizeof(ForceFileParams), {0, 0}, nullptr};
    DIEFFECT effect{};
    ForceFileEffectParams(const char* name, DWORD duration) {
        block.fileName = name;
        effect.dwSize = sizeof effect;
        effect.dwFlags = DIEFF_OBJECTOFFSETS | DIEFF_POLAR;
        effect.dwDuration = duration;
        effect.dwSamplePeriod = 10000;
        effect.dwGain = DI_FFNOMINALMAX;
        effect.dwTriggerButton = DIEB_NOTRIGGER;
        effect.cAxes = 2;
        effect.rgdwAxes = axes;
        effect.rglDirection = directions;
        effect.cbTypeSpecificParams = sizeof block;
        effect.lpvTypeSpecificParams = &block;
    }
};

// The driver's force-file effects play what their files describe: the
// file's force for the file's length (an effect made to last: until
// stopped), the gain scaling its levels and the effect's direction turning
// it; a file missing or not a force file makes no effect.
TEST_F(DirectInputTest, ForceFileEffectsPlayTheirFilesForces) {
    TempDir dir(true);
    using Effect = host::HapticEffect;
    // A ramp that crosses zero, with a direction close to a full turn, so that both a sign lost in
    // scaling and a turn past 36000 show in the result.
    Effect ramp;
    ramp.kind = Effect::Kind::Ramp;
    ramp.durationMs = 300;
    ramp.magnitude = 8000;
    ramp.endMagnitude = -2000;
    ramp.direction = 35000;
    Effect hum;
    hum.kind = Effect::Kind::Periodic;
    hum.wave = Effect::Wave::Square;
    hum.durationMs = 2000;
    hum.magnitude = 2500;
    hum.offset = 500;
    hum.periodMs = 25;
    hum.phase = 9000;
    hum.delayMs = 40;
    hum.envelope = host::HapticEnvelope{0, 400, 10000, 0};
    dir.MakeFile("Kick.frc", frc::BuildForceFile(ramp));
    dir.MakeFile("Hum.frc", frc::BuildForceFile(hum));
    // Same length, but the first byte is changed, so the contents no longer pass for a force file.
    std::vector<u8> damaged = frc::BuildForceFile(ramp);
    damaged[0] = 'X';
    dir.MakeFile("Damaged.frc", damaged);
    std::vector<u8> cut = frc::BuildForceFile(ramp);
    // The contents are good up to the end, which lacks one byte.
    cut.pop_back();
    dir.MakeFile("Short.frc", cut);

    OpenWheel();
    ASSERT_EQ(device->Acquire(), DI_OK);
    struct Case {
        const char* name;
        DWORD duration;
        DWORD gain;
        LONG direction;
        HRESULT expected;
        Effect played;
    };
    // 8000 and -2000 at a gain of 5000 of 10000 give 4000 and -1000. The direction is 35000 + 9000
    // = 44000, less a full turn of 36000, which is 8000.
    Effect halfRamp = ramp;  // half the gain, turned a quarter: round past north
    halfRamp.magnitude = 4000;
    halfRamp.endMagnitude = -1000;
    halfRamp.direction = 8000;
    // An infinite duration replaces the file's 2000 ms and nothing else: delay, period and
    // envelope stay as the file has them.
    Effect lastingHum = hum;
    lastingHum.durationMs = host::kHapticInfinite;
    // The finite duration of 1000 microseconds is far shorter than either file's force, yet the
    // played lengths are the files' 300 and 2000 ms. The second name differs from its file only in
    // case and must still find it.
    const Case cases[] = {
        {"Kick.frc", 1000, DI_FFNOMINALMAX, 0, DI_OK, ramp},
        {"kick.FRC", 1000, 5000, 9000, DI_OK, halfRamp},
        {"Hum.frc", 1000, DI_FFNOMINALMAX, 0, DI_OK, hum},
        {"Hum.frc", DI_INFINITE, DI_FFNOMINALMAX, 0, DI_OK, lastingHum},
        {"Missing.frc", 1000, DI_FFNOMINALMAX, 0, DIERR_NOTFOUND, {}},
        {"Damaged.frc", 1000, DI_FFNOMINALMAX, 0, DIERR_INVALIDPARAM, {}},
        {"Short.frc", 1000, DI_FFNOMINALMAX, 0, DIERR_INVALIDPARAM, {}},
        {nullptr, 1000, DI_FFNOMINALMAX, 0, DIERR_INVALIDPARAM, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "no name");
        ForceFileEffectParams params(c.name, c.duration);
        params.effect.dwGain = c.gain;
        params.directions[0] = c.direction;
        Fake().ClearHapticCalls();
        IDirectInputEffect* effect = nullptr;
        // An ASSERT, because the code after it uses the effect whenever success was expected.
        ASSERT_EQ(device->CreateEffect(kDriverForceFileEffect, &params.effect, &effect, nullptr), c.expected);
        if (c.expected != DI_OK) {
            EXPECT_EQ(effect, nullptr);
            EXPECT_TRUE(Fake().HapticCalls().empty());
            continue;
        }
        ASSERT_EQ(Fake().HapticCalls().size(), 1u);
        // A copy taken before Start adds to the record. Its effect number is what the fake is
        // asked about below.
        const Call made = Fake().HapticCalls()[0];
        EXPECT_EQ(made.op, Op::Create);
        EXPECT_EQ(made.params, c.played);
        ASSERT_EQ(effect->Start(1, 0), DI_OK);
        bool running = false;
        EXPECT_TRUE(Fake().HapticEffectState(3, made.effect, nullptr, &running));
        EXPECT_TRUE(running);
        EXPECT_EQ(effect->Release(), 0u);
    }
}

TEST_F(DirectInputTest, EffectsWaitForExclusiveAccess) {
    // Shared access: effects are made but never reach the host.
    OpenWheel(false);
    // Acquiring with shared access succeeds but does not open the haptics, so the record is still
    // empty at the end of the test.
    ASSERT_EQ(device->Acquire(), DI_OK);
    SpringParams params;
    IDirectInputEffect* spring = nullptr;
    // A success code, not an error: the effect object exists and must be released, but it was not
    // downloaded.
    ASSERT_EQ(device->CreateEffect(GUID_Spring, &params.effect, &spring, nullptr), DI_DOWNLOADSKIPPED);
    EXPECT_EQ(spring->Start(1, 0), DIERR_NOTEXCLUSIVEACQUIRED);
    EXPECT_EQ(device->SendForceFeedbackCommand(DISFFC_STOPALL), DIERR_NOTEXCLUSIVEACQUIRED);
    EXPECT_TRUE(Fake().HapticCalls().empty());
    EXPECT_EQ(spring->Release(), 0u);
}

TEST_F(DirectInputTest, ConstantForceAndItsDirection) {
    OpenWheel();
    ASSERT_EQ(device->Acquire(), DI_OK);
    struct Case {
        DWORD flags;
        LONG directions[2];
        int expected;  // hundredths of a degree
    };
    // Angles run clockwise from ahead, with y pointing towards the user. So (0, -1) is 0, (1, 0)
    // is a quarter turn, and (1, 1) lies halfway between right and behind: 9000 + 4500 = 13500.
    const Case cases[] = {
        {DIEFF_POLAR, {9000, 0}, 9000},
        {DIEFF_CARTESIAN, {1, 0}, 9000},    // from the right
        {DIEFF_CARTESIAN, {0, -1}, 0},      // from ahead
        {DIEFF_CARTESIAN, {-1, 0}, 27000},
        {DIEFF_CARTESIAN, {1, 1}, 13500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
        LONG directions[2] = {c.directions[0], c.directions[1]};
        // The sign must arrive as it is. A negative force is not made positive by turning the
        // direction half round.
        DICONSTANTFORCE force{-6000};
        DIEFFECT effect{};
        effect.dwSize = sizeof effect;
        effect.dwFlags = c.flags | DIEFF_OBJECTOFFSETS;
        // DirectInput counts in microseconds and the host in milliseconds: 2,000,000 becomes 2000.
        effect.dwDuration = 2 * DI_SECONDS;
        effect.dwGain = DI_FFNOMINALMAX;
        effect.cAxes = 2;
        effect.rgdwAxes = axes;
        effect.rglDirection = directions;
        effect.cbTypeSpecificParams = sizeof force;
        effect.lpvTypeSpecificParams = &force;
        Fake().ClearHapticCalls();
        IDirectInputEffect* made = nullptr;
        ASSERT_EQ(device->CreateEffect(GUID_ConstantForce, &effect, &made, nullptr), DI_OK);
        // `at` throws when no call was recorded, so the test fails there instead of reading past
        // the end.
        const host::HapticEffect sent = Fake().HapticCalls().at(0).params;
        EXPECT_EQ(sent.kind, host::HapticEffect::Kind::Constant);
        EXPECT_EQ(sent.magnitude, -6000);
        EXPECT_EQ(sent.durationMs, 2000u);
        EXPECT_EQ(sent.direction, c.expected);
        made->Release();
    }
}

TEST_F(DirectInputTest, CreatedEffectsCanBeReleasedWhileEnumerated) {
    OpenWheel();
    ASSERT_EQ(device->Acquire(), DI_OK);
    SpringParams params;
    IDirectInputEffect* effects[3] = {};
    for (IDirectInputEffect*& e : effects) ASSERT_EQ(device->CreateEffect(GUID_Spring, &params.effect, &e, nullptr), DI_OK);
    Fake().ClearHapticCalls();
    int seen = 0;
    // The callbacks capture nothing, as they must convert to plain function pointers, so the
    // counter reaches them through the `ref` argument.
    struct Ref {
        int* seen;
    } ref{&seen};
    EXPECT_EQ(device->EnumCreatedEffectObjects(
                  [](LPDIRECTINPUTEFFECT effect, void* r) {
                      ++*static_cast<Ref*>(r)->seen;
                      // Gives up the reference CreateEffect returned, which destroys the effect
                      // while the device is still going through its list. The walk must survive
                      // that and reach all three. The pointers in `effects` must not be used
                      // afterwards.
                      effect->Release();
                      return DIENUM_CONTINUE;
                  },
                  &ref, 0),
              DI_OK);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Destroy, Op::Destroy, Op::Destroy}));
    // None is left to enumerate, and the device goes with its last reference.
    EXPECT_EQ(device->EnumCreatedEffectObjects([](LPDIRECTINPUTEFFECT, void*) { return DIENUM_CONTINUE; }, nullptr, 1),
              DIERR_INVALIDPARAM);
    seen = 0;
    device->EnumCreatedEffectObjects(
        [](LPDIRECTINPUTEFFECT, void* r) {
            ++*static_cast<Ref*>(r)->seen;
            return DIENUM_CONTINUE;
        },
        &ref, 0);
    EXPECT_EQ(seen, 0);
    Fake().ClearHapticCalls();
    // The device is still acquired here. Its last release closes the host's haptics without an
    // Unacquire, and a count of 0 shows that the released effects hold no reference to it.
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    EXPECT_EQ(Ops(), std::vector<Op>{Op::Close});
}

}  // namespace
