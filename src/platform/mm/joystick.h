// The joystick calls of the Windows multimedia library (winmm) in the
// platform layer. Same names, structures and result codes as the originals.
// Joysticks come from the host (platform/host/host.h): slots 0..15, each
// with a joystick or none; the headless host has fake ones that tests and
// scripts plug in and move (platform/mm/mm_layer.h).
//
// For each joystick the layer also keeps the registry entries under which
// the original driver named it, in HKEY_LOCAL_MACHINE:
//   "System\CurrentControlSet\Control\MediaResources\Joystick\<szRegKey>
//   \CurrentJoystickSettings", value "Joystick<slot + 1>OEMName": the OEM
//   key "VID_<vendor>&PID_<product>" (four upper-case hex digits each);
//   "System\CurrentControlSet\Control\MediaProperties\PrivateProperties
//   \Joystick\OEM\<OEM key>", value "OEMName": the product's name.
// They are written when joyGetDevCaps answers for the joystick.
#pragma once

#include "platform/mm/mmresult.h"
#include "platform/win/types.h"

namespace win {

inline constexpr MMRESULT JOYERR_NOERROR = 0;
inline constexpr MMRESULT JOYERR_PARMS = 165;
inline constexpr MMRESULT JOYERR_NOCANDO = 166;
inline constexpr MMRESULT JOYERR_UNPLUGGED = 167;

inline constexpr UINT JOYSTICKID1 = 0;
inline constexpr UINT JOYSTICKID2 = 1;

inline constexpr UINT JOY_BUTTON1 = 0x1;
inline constexpr UINT JOY_BUTTON2 = 0x2;
inline constexpr UINT JOY_BUTTON3 = 0x4;
inline constexpr UINT JOY_BUTTON4 = 0x8;

inline constexpr UINT JOYCAPS_HASZ = 0x1;

inline constexpr int MAX_JOYSTICKOEMVXDNAME = 260;

struct JOYCAPSA {
    WORD wMid;
    WORD wPid;
    CHAR szPname[MAXPNAMELEN];
    UINT wXmin;
    UINT wXmax;
    UINT wYmin;
    UINT wYmax;
    UINT wZmin;
    UINT wZmax;
    UINT wNumButtons;
    UINT wPeriodMin;
    UINT wPeriodMax;
    UINT wRmin;
    UINT wRmax;
    UINT wUmin;
    UINT wUmax;
    UINT wVmin;
    UINT wVmax;
    UINT wCaps;
    UINT wMaxAxes;
    UINT wNumAxes;
    UINT wMaxButtons;
    CHAR szRegKey[MAXPNAMELEN];
    CHAR szOEMVxD[MAX_JOYSTICKOEMVXDNAME];
};
using JOYCAPS = JOYCAPSA;

// Positions 0..65535. wButtons has a bit for every button the joystick has
// (bit n: button n + 1 down), not only JOY_BUTTON1..4.
struct JOYINFO {
    UINT wXpos;
    UINT wYpos;
    UINT wZpos;
    UINT wButtons;
};

// The number of joystick slots the driver has: 16, joysticks or not.
UINT joyGetNumDevs();
// Capabilities of the joystick in a slot: the product's name cut to 31
// characters in szPname, ranges 0..65535, szRegKey "DINPUT.DLL", no OEM
// driver name. JOYERR_PARMS for a slot beyond the last, JOYERR_UNPLUGGED
// for an empty one, MMSYSERR_INVALPARAM for no record or a size below
// sizeof(JOYCAPSA).
MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size);
inline MMRESULT joyGetDevCaps(UINT id, JOYCAPSA* caps, UINT size) { return joyGetDevCapsA(id, caps, size); }
// The joystick's reading; the same errors (MMSYSERR_INVALPARAM for no record).
MMRESULT joyGetPos(UINT id, JOYINFO* info);

}  // namespace win
