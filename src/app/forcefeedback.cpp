// Force feedback through DirectInput: one device, the spring made at start
// and reshaped by the engine and the rod, and the driver's force-file
// effects (made when their files are there).
#include "app/forcefeedback.h"

#include <algorithm>

#include "app/mainwindow.h"
#include "applib/fixmath.h"
#include "base/random.h"
#include "platform/dinput/dinput.h"

using namespace win;

namespace {

// Drives one joystick through the shared State g. FF_InitSystem fills g by way of OpenDevice,
// CreateSpring and CreateFileEffect, then sets the spring to rest. After that
// FF_UpdateEngineEffect turns each level and angle into new spring conditions through
// ReshapeSpring and restarts the ramp effect. The calls that start, update or stop effects test
// the flags and pointers in g first, so they do nothing before FF_InitSystem or after
// FF_ExitSystem, which puts g back to its defaults.
constexpr DWORD kInprocServer = 1;  // CLSCTX_INPROC_SERVER

constexpr LONG kSpringCoefficient = 5000;
constexpr LONG kRestingCoefficient = 3000;
constexpr i32 kFullEngine = 8500;
constexpr i32 kQuietLevel = 10;           // below it the engine is idle
constexpr i32 kRampRestartChance = 40960;  // in 65536

// ReleaseAll resets this by assigning a fresh State, so the default of a new field must mean
// "nothing open".
struct State {
    IDirectInputA* input = nullptr;
    IDirectInputDevice2A* device = nullptr;
    bool initialised = false;
    bool started = false;
    IDirectInputEffect* spring = nullptr;
    IDirectInputEffect* ramp = nullptr;     // "Ramp.frc"
    IDirectInputEffect* engine1 = nullptr;  // "engine1.frc"
    IDirectInputEffect* engine2 = nullptr;  // "engine2.frc"
    i32 lastLevel = 0;
    u32 counter = 0;
};
State g;

struct FoundDevice {
    GUID instance{};
    bool found = false;
};

// The instance GUID is copied because the enumeration's record is only lent for the call. A
// successful EnumDevices may still have matched nothing, which is why the found flag exists.
BOOL TakeFirstJoystick(LPCDIDEVICEINSTANCEA instance, void* ref) {
    if (GET_DIDEVICE_TYPE(instance->dwDevType) != DIDEVTYPE_JOYSTICK) return DIENUM_CONTINUE;
    auto* found = static_cast<FoundDevice*>(ref);
    found->instance = instance->guidInstance;
    found->found = true;
    return DIENUM_STOP;
}

BOOL ReleaseEach(LPDIRECTINPUTEFFECT effect, void*) {
    effect->Release();
    return DIENUM_CONTINUE;
}

// Also cleans up after an OpenDevice that failed half way, hence the null tests. The effects are
// released through the device's own enumeration, so the pointers in g must not be released as
// well. They have to go before the device does.
void ReleaseAll() {
    if (g.device) {
        g.device->EnumCreatedEffectObjects(ReleaseEach, nullptr, 0);
        g.device->Unacquire();
        g.device->Release();
    }
    if (g.input) g.input->Release();
    g = State{};
}

// Opens the device: COM object, first force-feedback joystick, its set-up.
HRESULT OpenDevice(HINSTANCE instance) {
    // Every failure returns at once and leaves what was already opened in g; the caller must then
    // run ReleaseAll.
    void* object = nullptr;
    HRESULT r = DirectInputCoCreate(CLSID_DirectInput, nullptr, kInprocServer, IID_IDirectInputA, &object);
    if (FAILED(r)) return r;
    g.input = static_cast<IDirectInputA*>(object);
    r = g.input->Initialize(instance, DIRECTINPUT_VERSION);
    if (FAILED(r)) return r;

    FoundDevice found;
    r = g.input->EnumDevices(DIDEVTYPE_JOYSTICK, TakeFirstJoystick, &found, DIEDFL_FORCEFEEDBACK);
    if (FAILED(r)) return r;
    if (!found.found) return DIERR_DEVICENOTREG;

    IDirectInputDeviceA* first = nullptr;
    r = g.input->CreateDevice(found.instance, &first, nullptr);
    if (FAILED(r)) return r;
    void* second = nullptr;
    r = first->QueryInterface(IID_IDirectInputDevice2A, &second);
    // The query took its own reference on success, so the first interface is dropped whether or
    // not the query worked.
    first->Release();
    if (FAILED(r)) return r;
    g.device = static_cast<IDirectInputDevice2A*>(second);

    if (FAILED(r = g.device->SetDataFormat(&c_dfDIJoystick))) return r;
    // DirectInput plays force feedback only for an exclusive owner. Background access keeps the
    // device acquired when the window is not in front.
    if (FAILED(r = g.device->SetCooperativeLevel(gMainWindow.parentWindow, DISCL_EXCLUSIVE | DISCL_BACKGROUND)))
        return r;
    DIPROPDWORD autoCenter{};
    autoCenter.diph.dwSize = sizeof autoCenter;
    autoCenter.diph.dwHeaderSize = sizeof autoCenter.diph;
    autoCenter.diph.dwObj = 0;
    autoCenter.diph.dwHow = DIPH_DEVICE;
    autoCenter.dwData = DIPROPAUTOCENTER_OFF;
    // The device's own centring would add to the spring made here. This property can be changed
    // only before Acquire.
    if (FAILED(r = g.device->SetProperty(DIPROP_AUTOCENTER, &autoCenter.diph))) return r;
    return g.device->Acquire();
}

// The spring on x and y; an axis whose coefficient is 0 is left out.
HRESULT CreateSpring(LONG xCoefficient, LONG yCoefficient) {
    // The arrays are filled without gaps, so a lone y axis lands in slot 0. ReshapeSpring takes
    // slot 0 for x and slot 1 for y, which holds only while both coefficients are non-zero, as in
    // FF_InitSystem.
    DWORD axes[2];
    LONG directions[2] = {0, 0};
    DICONDITION conditions[2];
    DWORD count = 0;
    for (const auto& [offset, coefficient] : {std::pair{DIJOFS_X, xCoefficient}, std::pair{DIJOFS_Y, yCoefficient}}) {
        if (coefficient == 0) continue;
        axes[count] = offset;
        conditions[count] = DICONDITION{0, coefficient, coefficient, 10000, 10000, 0};
        ++count;
    }
    if (count == 0) return DIERR_INVALIDPARAM;
    DIEFFECT effect{};
    effect.dwSize = sizeof effect;
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    effect.dwDuration = DI_INFINITE;
    effect.dwGain = DI_FFNOMINALMAX;
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    effect.cAxes = count;
    effect.rgdwAxes = axes;
    effect.rglDirection = directions;
    effect.cbTypeSpecificParams = count * sizeof(DICONDITION);
    effect.lpvTypeSpecificParams = conditions;
    return g.device->CreateEffect(GUID_Spring, &effect, &g.spring, nullptr);
}

HRESULT CreateFileEffect(const char* fileName, DWORD duration, IDirectInputEffect** made) {
    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    LONG directions[2] = {0, 0};
    ForceFileParams params{sizeof(ForceFileParams), {0, 0}, fileName};
    DIEFFECT effect{};
    effect.dwSize = sizeof effect;
    effect.dwFlags = DIEFF_OBJECTOFFSETS | DIEFF_POLAR;
    effect.dwDuration = duration;
    effect.dwSamplePeriod = 10000;
    effect.dwGain = DI_FFNOMINALMAX;
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    effect.cAxes = 2;
    effect.rgdwAxes = axes;
    effect.rglDirection = directions;
    effect.lpEnvelope = nullptr;
    effect.cbTypeSpecificParams = sizeof params;
    effect.lpvTypeSpecificParams = &params;
    const HRESULT r = g.device->CreateEffect(kDriverForceFileEffect, &effect, made, nullptr);
    // A null pointer is how the later calls know that this effect was not made.
    if (FAILED(r)) *made = nullptr;
    return r;
}

// Reads the spring's two conditions, lets change them and writes them back.
template <typename Change>
HRESULT ReshapeSpring(Change change) {
    DICONDITION conditions[2] = {};
    DIEFFECT effect{};
    effect.dwSize = sizeof effect;
    effect.cbTypeSpecificParams = sizeof conditions;
    effect.lpvTypeSpecificParams = conditions;
    // Only the type-specific part is read and written, so the duration, gain and axes given at
    // creation stay. GetParameters may change the size field, which is therefore set again before
    // the write.
    HRESULT r = g.spring->GetParameters(&effect, DIEP_TYPESPECIFICPARAMS);
    if (FAILED(r)) return r;
    change(conditions);
    effect.cbTypeSpecificParams = sizeof conditions;
    return g.spring->SetParameters(&effect, DIEP_TYPESPECIFICPARAMS);
}

}  // namespace

i32 FF_InitSystem(HINSTANCE instance) {
    if (g.initialised) return DIERR_ALREADYINITIALIZED;
    const HRESULT opened = OpenDevice(instance);
    if (FAILED(opened)) {
        ReleaseAll();
        return opened;
    }
    // Must come before FF_StartRampEffect, which does nothing while this is false. A missing
    // effect is no error: the result can be 0 without a spring.
    g.initialised = true;

    // Each effect only after the one before it was made.
    if (SUCCEEDED(CreateSpring(kSpringCoefficient, kSpringCoefficient)) &&
        SUCCEEDED(CreateFileEffect("Ramp.frc", 1000, &g.ramp)) &&
        SUCCEEDED(CreateFileEffect("engine1.frc", DI_INFINITE, &g.engine1)))
        CreateFileEffect("engine2.frc", DI_INFINITE, &g.engine2);

    // On failure here the device stays open with started false, so engine updates do nothing and
    // another FF_InitSystem is refused until FF_ExitSystem.
    const HRESULT stopped = g.device->SendForceFeedbackCommand(DISFFC_STOPALL);
    if (FAILED(stopped)) return stopped;
    FF_StartRampEffect();
    g.started = true;
    return 0;
}

void FF_ExitSystem() {
    if (!g.initialised) return;
    // The effect pointers, the counter and the started flag go with the
    // device, so no later call reaches a released effect.
    ReleaseAll();
}

i32 FF_StartRampEffect() {
    if (!g.initialised || !g.spring) return 0;
    const HRESULT r = ReshapeSpring([](DICONDITION* c) {
        for (int axis = 0; axis < 2; ++axis) {
            c[axis].lOffset = 0;
            c[axis].lPositiveCoefficient = kRestingCoefficient;
            c[axis].lNegativeCoefficient = kRestingCoefficient;
        }
    });
    if (FAILED(r)) return r;
    return g.spring->Start(1, 0);
}

i32 FF_UpdateEngineEffect(i32 level, i32 angle, bool reset) {
    if (!g.started || !g.spring) return 0;
    if (level < 0) level = 0;
    if (reset) {
        g.lastLevel = level;
        if (level < kQuietLevel) g.counter = 0;
    } else {
        // Once the counter is above 2 and the level has not dropped, a draw below 40960 of 65536
        // (62.5%) sets it back to 0. A zero counter skips the ramp start in this call, and the
        // next call starts it again.
        if (level < kQuietLevel) {
            g.counter = 0;
        } else if (g.counter > 2 && level >= g.lastLevel && GetRandom() < kRampRestartChance) {
            g.counter = 0;
        }
        g.lastLevel = level;
    }

    // Level 40 gives 4000 on y and 2000 on x; from level 85 on it stays at 8500 and 4250.
    const i32 strength = std::min(level * 100, kFullEngine);
    // The cosine of a quarter turn minus the angle is its sine: angle 0 gives offset 0 and angle
    // 16384 gives 10000. Larger angles wrap in u32 without harm, since 2^32 is a whole number of
    // turns.
    const LONG xOffset = (FixedCos(static_cast<u32>(16384 - angle)) * 10000) >> 14;
    HRESULT r = ReshapeSpring([&](DICONDITION* c) {
        c[0].lOffset = xOffset;
        c[0].lPositiveCoefficient = c[0].lNegativeCoefficient = strength / 2;
        c[1].lOffset = -10000;
        c[1].lPositiveCoefficient = c[1].lNegativeCoefficient = strength;
    });
    if (SUCCEEDED(r)) r = g.spring->Start(1, 0);
    // The ramp starts even when the spring failed, and its own result is dropped; only the
    // spring's failure is returned.
    if (g.counter != 0 && g.ramp) g.ramp->Start(1, 0);
    ++g.counter;
    return FAILED(r) ? r : 0;
}

// The spring and the ramp are left as they are. Either pointer is null when its effect was not
// made.
void FF_StopEffects() {
    if (g.engine1) g.engine1->Stop();
    if (g.engine2) g.engine2->Stop();
}

FFEngineState FF_GetEngineState() {
    return FFEngineState{g.initialised, g.started, g.spring != nullptr, g.lastLevel, g.counter};
}
