// DirectInput force feedback in the platform layer (the version 5
// interfaces): the DirectInput object, joystick devices of the host's slots
// that have force feedback (platform/host/host.h), and their effects. The
// names, structures, flags and result codes are the originals'. Effects of
// the types GUID_Spring and GUID_ConstantForce, and the driver's effects
// described in a force file (kDriverForceFileEffect, platform/dinput/
// forcefile.h), play on the host's device; every other effect type is
// refused with DIERR_DEVICENOTREG. Device state reads are not offered:
// joysticks are read through the multimedia calls (platform/mm/joystick.h).
#pragma once

#include <cstdint>

#include "platform/win/com.h"
#include "platform/win/types.h"

namespace win {

inline constexpr DWORD DIRECTINPUT_VERSION = 0x0500;

inline constexpr HRESULT DI_OK = S_OK;
inline constexpr HRESULT DI_NOEFFECT = S_FALSE;
inline constexpr HRESULT DI_DOWNLOADSKIPPED = 3;
inline constexpr HRESULT DI_EFFECTRESTARTED = 4;
inline constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
inline constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);
inline constexpr HRESULT DIERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x8004050Eu);
inline constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
inline constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DIERR_NOINTERFACE = E_NOINTERFACE;
inline constexpr HRESULT DIERR_GENERIC = E_FAIL;
inline constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DIERR_NOAGGREGATION = CLASS_E_NOAGGREGATION;
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
inline constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_NOTEXCLUSIVEACQUIRED = static_cast<HRESULT>(0x80040205u);
inline constexpr HRESULT DIERR_INCOMPLETEEFFECT = static_cast<HRESULT>(0x80040206u);
inline constexpr HRESULT DIERR_NOTDOWNLOADED = static_cast<HRESULT>(0x80040203u);
inline constexpr HRESULT DIERR_DEVICEFULL = static_cast<HRESULT>(0x80040201u);
inline constexpr HRESULT DIERR_NOTFOUND = static_cast<HRESULT>(0x80070002u);

// Device types (the low byte of dwDevType).
inline constexpr DWORD DIDEVTYPE_DEVICE = 1;
inline constexpr DWORD DIDEVTYPE_MOUSE = 2;
inline constexpr DWORD DIDEVTYPE_KEYBOARD = 3;
inline constexpr DWORD DIDEVTYPE_JOYSTICK = 4;
inline constexpr DWORD DIDEVTYPEJOYSTICK_TRADITIONAL = 2;
constexpr DWORD GET_DIDEVICE_TYPE(DWORD devType) { return devType & 0xFF; }

// EnumDevices
inline constexpr DWORD DIEDFL_ALLDEVICES = 0x00000000;
inline constexpr DWORD DIEDFL_ATTACHEDONLY = 0x00000001;
inline constexpr DWORD DIEDFL_FORCEFEEDBACK = 0x00000100;
inline constexpr BOOL DIENUM_STOP = 0;
inline constexpr BOOL DIENUM_CONTINUE = 1;

// SetCooperativeLevel
inline constexpr DWORD DISCL_EXCLUSIVE = 0x00000001;
inline constexpr DWORD DISCL_NONEXCLUSIVE = 0x00000002;
inline constexpr DWORD DISCL_FOREGROUND = 0x00000004;
inline constexpr DWORD DISCL_BACKGROUND = 0x00000008;

// SendForceFeedbackCommand
inline constexpr DWORD DISFFC_RESET = 0x00000001;
inline constexpr DWORD DISFFC_STOPALL = 0x00000002;
inline constexpr DWORD DISFFC_PAUSE = 0x00000004;
inline constexpr DWORD DISFFC_CONTINUE = 0x00000008;
inline constexpr DWORD DISFFC_SETACTUATORSON = 0x00000010;
inline constexpr DWORD DISFFC_SETACTUATORSOFF = 0x00000020;

// DIEFFECT::dwFlags
inline constexpr DWORD DIEFF_OBJECTIDS = 0x00000001;
inline constexpr DWORD DIEFF_OBJECTOFFSETS = 0x00000002;
inline constexpr DWORD DIEFF_CARTESIAN = 0x00000010;
inline constexpr DWORD DIEFF_POLAR = 0x00000020;
inline constexpr DWORD DIEFF_SPHERICAL = 0x00000040;

// Which parameters GetParameters and SetParameters handle.
inline constexpr DWORD DIEP_DURATION = 0x00000001;
inline constexpr DWORD DIEP_SAMPLEPERIOD = 0x00000002;
inline constexpr DWORD DIEP_GAIN = 0x00000004;
inline constexpr DWORD DIEP_TRIGGERBUTTON = 0x00000008;
inline constexpr DWORD DIEP_TRIGGERREPEATINTERVAL = 0x00000010;
inline constexpr DWORD DIEP_AXES = 0x00000020;
inline constexpr DWORD DIEP_DIRECTION = 0x00000040;
inline constexpr DWORD DIEP_ENVELOPE = 0x00000080;
inline constexpr DWORD DIEP_TYPESPECIFICPARAMS = 0x00000100;
inline constexpr DWORD DIEP_ALLPARAMS = 0x000001FF;
inline constexpr DWORD DIEP_START = 0x20000000;
inline constexpr DWORD DIEP_NORESTART = 0x40000000;
inline constexpr DWORD DIEP_NODOWNLOAD = 0x80000000;

// Start; GetEffectStatus
inline constexpr DWORD DIES_SOLO = 0x00000001;
inline constexpr DWORD DIES_NODOWNLOAD = 0x80000000;
inline constexpr DWORD DIEGES_PLAYING = 0x00000001;

inline constexpr DWORD DIEB_NOTRIGGER = 0xFFFFFFFFu;
inline constexpr DWORD DI_FFNOMINALMAX = 10000;
inline constexpr DWORD DI_SECONDS = 1000000;  // durations are microseconds
inline constexpr DWORD DI_INFINITE = 0xFFFFFFFFu;

// Offsets of the axes in the joystick data format (DIEFF_OBJECTOFFSETS).
inline constexpr DWORD DIJOFS_X = 0;
inline constexpr DWORD DIJOFS_Y = 4;

// Properties are named by small numbers passed as GUID pointers.
using DIPROPID = const GUID*;
inline const DIPROPID DIPROP_AUTOCENTER = reinterpret_cast<DIPROPID>(static_cast<std::uintptr_t>(9));
inline constexpr DWORD DIPROPAUTOCENTER_OFF = 0;
inline constexpr DWORD DIPROPAUTOCENTER_ON = 1;
inline constexpr DWORD DIPH_DEVICE = 0;

struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};

struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const void* rgodf;
};
// The standard joystick format (an 80-byte state record).
extern const DIDATAFORMAT c_dfDIJoystick;

struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    CHAR tszInstanceName[260];
    CHAR tszProductName[260];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
using LPCDIDEVICEINSTANCEA = const DIDEVICEINSTANCEA*;
using LPDIENUMDEVICESCALLBACKA = BOOL (*)(LPCDIDEVICEINSTANCEA instance, void* ref);

// One axis of a condition effect (a spring), in DI_FFNOMINALMAX units.
struct DICONDITION {
    LONG lOffset;
    LONG lPositiveCoefficient;
    LONG lNegativeCoefficient;
    DWORD dwPositiveSaturation;
    DWORD dwNegativeSaturation;
    LONG lDeadBand;
};
struct DICONSTANTFORCE {
    LONG lMagnitude;
};
struct DIENVELOPE {
    DWORD dwSize;
    DWORD dwAttackLevel;
    DWORD dwAttackTime;
    DWORD dwFadeLevel;
    DWORD dwFadeTime;
};

struct DIEFFECT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDuration;  // microseconds, DI_INFINITE
    DWORD dwSamplePeriod;
    DWORD dwGain;
    DWORD dwTriggerButton;
    DWORD dwTriggerRepeatInterval;
    DWORD cAxes;
    DWORD* rgdwAxes;
    LONG* rglDirection;
    DIENVELOPE* lpEnvelope;
    DWORD cbTypeSpecificParams;
    void* lpvTypeSpecificParams;
};
using LPCDIEFFECT = const DIEFFECT*;

inline constexpr GUID CLSID_DirectInput = {0x25E609E0, 0xB259, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID IID_IDirectInputA = {0x89521360, 0xAA8A, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID IID_IDirectInputDeviceA = {0x5944E680, 0xC92E, 0x11CF,
                                                {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID IID_IDirectInputDevice2A = {0x5944E682, 0xC92E, 0x11CF,
                                                 {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr IID IID_IDirectInputEffect = {0xE7E1F7C0, 0x88D2, 0x11D0,
                                               {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
inline constexpr GUID GUID_ConstantForce = {0x13541C20, 0x8E33, 0x11D0,
                                            {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
inline constexpr GUID GUID_Spring = {0x13541C27, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
// The effect type a force-feedback joystick's driver offers for effects
// described in a force file. Its type-specific block is a ForceFileParams;
// the file is read when the block is set (a file that is missing:
// DIERR_NOTFOUND; one that is no force file: DIERR_INVALIDPARAM). The
// effect plays the file's force for the file's duration, or until stopped
// when the effect's duration is DI_INFINITE; the gain scales its levels and
// a polar direction turns it.
inline constexpr GUID kDriverForceFileEffect = {0xE84CD1C7, 0x81FA, 0x11D0,
                                                {0x94, 0xAB, 0x00, 0x80, 0xC7, 0x4C, 0x7E, 0x95}};
struct ForceFileParams {
    DWORD dwSize;  // sizeof(ForceFileParams)
    DWORD reserved[2];
    const char* fileName;  // a program path
};

class IDirectInputEffect : public IUnknown {
public:
    virtual HRESULT GetEffectGuid(GUID* type) = 0;
    // Copies the parameters the flags name into the record: the type-
    // specific block needs cbTypeSpecificParams large enough (it is set to
    // the size needed; DIERR_INVALIDPARAM when too small).
    virtual HRESULT GetParameters(DIEFFECT* effect, DWORD flags) = 0;
    // Takes the parameters the flags name; a downloaded effect is updated on
    // the device at once (DIEP_START also starts it).
    virtual HRESULT SetParameters(LPCDIEFFECT effect, DWORD flags) = 0;
    // Downloads the effect when needed and plays it iterations times
    // (DI_INFINITE: until stopped).
    virtual HRESULT Start(DWORD iterations, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetEffectStatus(DWORD* status) = 0;
    virtual HRESULT Download() = 0;
    virtual HRESULT Unload() = 0;

protected:
    ~IDirectInputEffect() = default;
};
using LPDIRECTINPUTEFFECT = IDirectInputEffect*;
using LPDIENUMCREATEDEFFECTOBJECTSCALLBACK = BOOL (*)(LPDIRECTINPUTEFFECT effect, void* ref);

class IDirectInputDeviceA : public IUnknown {
public:
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) = 0;
    virtual HRESULT GetProperty(DIPROPID property, DIPROPHEADER* header) = 0;
    // Takes the device's force feedback for the program (the host's device
    // opens); exclusive access is needed for effects.
    virtual HRESULT Acquire() = 0;
    // Gives it back: every effect is unloaded (and stopped).
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) = 0;

protected:
    ~IDirectInputDeviceA() = default;
};
using LPDIRECTINPUTDEVICEA = IDirectInputDeviceA*;

class IDirectInputDevice2A : public IDirectInputDeviceA {
public:
    // A new effect of a type; downloaded at once while the device is
    // acquired (else DI_DOWNLOADSKIPPED).
    virtual HRESULT CreateEffect(REFGUID type, LPCDIEFFECT effect, LPDIRECTINPUTEFFECT* made, IUnknown* outer) = 0;
    // Calls back with each effect made on the device and not yet released
    // (the callback may release it).
    virtual HRESULT EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK callback, void* ref,
                                             DWORD flags) = 0;
    virtual HRESULT SendForceFeedbackCommand(DWORD command) = 0;
    virtual HRESULT Poll() = 0;

protected:
    ~IDirectInputDevice2A() = default;
};
using LPDIRECTINPUTDEVICE2A = IDirectInputDevice2A*;

class IDirectInputA : public IUnknown {
public:
    // Versions 0x0300 to 0x0500; DIERR_ALREADYINITIALIZED the second time.
    virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;
    // Joysticks in the host's slots, in slot order: device type 0 (all) or
    // DIDEVTYPE_JOYSTICK; DIEDFL_FORCEFEEDBACK keeps those with force
    // feedback. Other device types have no devices here.
    virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, void* ref, DWORD flags) = 0;
    virtual HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICEA* device, IUnknown* outer) = 0;

protected:
    ~IDirectInputA() = default;
};
using LPDIRECTINPUTA = IDirectInputA*;

// An initialised DirectInput object.
HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, LPDIRECTINPUTA* object, IUnknown* outer);
// The COM way to the same object (CLSID_DirectInput, interface
// IID_IDirectInputA), not yet initialised: DIERR_NOTINITIALIZED from its
// calls until Initialize. Other classes: DIERR_DEVICENOTREG.
HRESULT DirectInputCoCreate(REFGUID classId, IUnknown* outer, DWORD context, REFIID iid, void** object);

}  // namespace win
